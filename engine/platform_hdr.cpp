#include "engine/platform_hdr.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform_image.h"

namespace engine {

namespace {

// The memory limit is the tighter bound: it keeps a map well inside the
// pixel budget of the other pictures.
static_assert(kMaxHdrImageBytes / 12 <= kMaxPicturePixels);

// Header lines before the size line: a real header holds a few short ones.
constexpr std::size_t kMaxHeaderBytes = 64u << 10;

// Run-length scanlines are written for widths from 8 to 32767 pixels; other
// widths are always flat.
constexpr std::uint32_t kMinRunWidth = 8;
constexpr std::uint32_t kMaxRunWidth = 0x7fff;

const char* const kTooSmall = "the file is too small for the picture it declares";

// Reads the data one header line at a time.
struct LineReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  // The next line without its end (a carriage return before it dropped);
  // none when no line end comes before `limit`.
  std::optional<std::string_view> next(std::size_t limit) {
    const std::size_t end = std::min(bytes.size(), limit);
    for (std::size_t i = at; i < end; ++i) {
      if (bytes[i] != '\n') continue;
      std::string_view line(reinterpret_cast<const char*>(bytes.data()) + at, i - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      at = i + 1;
      return line;
    }
    return std::nullopt;
  }
};

// A size of the resolution line: decimal digits only, at most nine.
std::optional<std::uint32_t> parse_count(std::string_view s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint32_t(c - '0');
  }
  return v;
}

struct Resolution {
  std::uint32_t width = 0, height = 0;
};

// "-Y <height> +X <width>": rows from the top, pixels from the left. The
// other seven orientations the format allows are refused by name.
base::Result<Resolution> parse_resolution(std::string_view line) {
  std::string_view part[4];
  std::size_t n = 0;
  std::string_view rest = line;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) break;
    const std::size_t end = std::min(rest.find(' '), rest.size());
    if (n == 4) return base::error("HDR header: unreadable size line");
    part[n++] = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  const auto axis = [](std::string_view s) {
    return s.size() == 2 && (s[0] == '+' || s[0] == '-') && (s[1] == 'X' || s[1] == 'Y');
  };
  if (n != 4 || !axis(part[0]) || !axis(part[2]) || part[0][1] == part[2][1])
    return base::error("HDR header: unreadable size line");
  const auto first = parse_count(part[1]), second = parse_count(part[3]);
  if (!first || !second) return base::error("HDR header: unreadable size line");
  if (part[0] != "-Y" || part[2] != "+X")
    return base::error("HDR image orientation not supported (" + std::string(line) + ")");
  return Resolution{*second, *first};
}

// Appends the linear radiance of one RGBE pixel: each mantissa times
// 2^(exponent - 136); an exponent of 0 stands for black.
inline void put_rgbe(float* out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t e) {
  if (e == 0) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const float f = std::ldexp(1.0f, int(e) - 136);
  out[0] = float(r) * f;
  out[1] = float(g) * f;
  out[2] = float(b) * f;
}

std::string in_scanline(const char* what, std::uint32_t y) {
  return std::string("HDR data: ") + what + " in scanline " + std::to_string(y);
}

}  // namespace

base::Result<HdrImage> decode_hdr(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != '#' || bytes[1] != '?') return base::error("not a Radiance HDR image");
  LineReader lines{bytes};
  // The signature line, then variables up to an empty line. Only the pixel
  // format matters here; exposure and the rest are left as the file says.
  for (bool first = true;; first = false) {
    const auto line = lines.next(kMaxHeaderBytes);
    if (!line) {
      if (bytes.size() > kMaxHeaderBytes) return base::error("HDR header: longer than 64 KiB");
      return base::error("HDR header: ends before the picture size");
    }
    if (first) continue;
    if (line->empty()) break;
    constexpr std::string_view kFormat = "FORMAT=";
    if (line->substr(0, kFormat.size()) == kFormat && line->substr(kFormat.size()) != "32-bit_rle_rgbe")
      return base::error("HDR header: unsupported pixel format " + std::string(line->substr(kFormat.size())));
  }
  const auto size_line = lines.next(lines.at + 64);
  if (!size_line) return base::error("HDR header: unreadable size line");
  const auto res = parse_resolution(*size_line);
  if (!res) return res.error();
  const std::uint32_t w = res->width, h = res->height;
  if (w == 0 || h == 0) return base::error("empty HDR image");
  if (w > kMaxPictureSide || h > kMaxPictureSide) return base::error("HDR image larger than 16384 pixels a side");
  if (std::uint64_t{w} * h * 12u > kMaxHdrImageBytes) return base::error("HDR image needs more than 512 MiB of memory");

  // The fewest bytes a scanline can take: a run-length one its 4-byte start
  // and, in each of 4 channels, one run of up to 127 values per 2 bytes;
  // a flat one 4 bytes a pixel. Data shorter than that for every row
  // cannot hold the picture.
  const bool runs_allowed = w >= kMinRunWidth && w <= kMaxRunWidth;
  const std::uint64_t row_min = runs_allowed ? 4 + 8 * ((std::uint64_t{w} + 126) / 127) : 4 * std::uint64_t{w};
  const std::span<const std::uint8_t> data = bytes.subspan(lines.at);
  if (row_min * h > data.size()) return base::error(kTooSmall);

  HdrImage img;
  img.width = w;
  img.height = h;
  // Rows are added as they are decoded, so that a file that breaks off
  // early never touches the memory of the rows it does not hold.
  img.rgb.reserve(std::size_t{w} * h * 3);
  std::vector<std::uint8_t> planes;  // a run-length scanline: 4 channel planes of w bytes
  std::size_t at = 0;
  const std::size_t n = data.size();
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::size_t row_at = img.rgb.size();
    img.rgb.resize(row_at + std::size_t{w} * 3);
    float* out = img.rgb.data() + row_at;
    // A run-length scanline starts with 2, 2 and its width (high bit clear);
    // no flat pixel does, as one of its mantissas is 128 or more.
    const bool runs = runs_allowed && n - at >= 4 && data[at] == 2 && data[at + 1] == 2 && (data[at + 2] & 0x80) == 0;
    if (!runs) {
      if (n - at < std::size_t{w} * 4) return base::error(in_scanline("the data ends", y));
      const std::uint8_t* p = data.data() + at;
      for (std::uint32_t x = 0; x < w; ++x, p += 4) put_rgbe(out + std::size_t{x} * 3, p[0], p[1], p[2], p[3]);
      at += std::size_t{w} * 4;
      continue;
    }
    const std::uint32_t declared = (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
    if (declared != w)
      return base::error("HDR data: scanline " + std::to_string(y) + " is " + std::to_string(declared) +
                         " pixels wide, not " + std::to_string(w));
    at += 4;
    planes.resize(std::size_t{w} * 4);
    for (std::size_t c = 0; c < 4; ++c) {
      std::uint8_t* plane = planes.data() + c * w;
      std::uint32_t x = 0;
      while (x < w) {
        if (at >= n) return base::error(in_scanline("the data ends", y));
        const std::uint32_t code = data[at++];
        if (code == 0) return base::error(in_scanline("a run of no values", y));
        if (code > 128) {
          // One value repeated code - 128 times.
          const std::uint32_t count = code - 128;
          if (count > w - x) return base::error(in_scanline("a run past the end", y));
          if (at >= n) return base::error(in_scanline("the data ends", y));
          std::fill(plane + x, plane + x + count, data[at++]);
          x += count;
        } else {
          // `code` values as they stand.
          if (code > w - x) return base::error(in_scanline("a run past the end", y));
          if (code > n - at) return base::error(in_scanline("the data ends", y));
          std::copy(data.data() + at, data.data() + at + code, plane + x);
          at += code;
          x += code;
        }
      }
    }
    const std::uint8_t* r = planes.data();
    const std::uint8_t* g = r + w;
    const std::uint8_t* b = g + w;
    const std::uint8_t* e = b + w;
    for (std::uint32_t x = 0; x < w; ++x) put_rgbe(out + std::size_t{x} * 3, r[x], g[x], b[x], e[x]);
  }
  return img;
}

}  // namespace engine
