#include "engine/platform_image.h"

#include <gif_lib.h>
#include <png.h>
#include <stb/stb_image.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace engine {
namespace {

std::uint32_t rd16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t rd32(std::span<const std::uint8_t> b, std::size_t at) {
  return rd16(b, at) | (rd16(b, at + 2) << 16);
}
std::uint32_t rd32be(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxSide = kMaxPictureSide;

bool is_png(std::span<const std::uint8_t> d) {
  return d.size() >= 8 && std::memcmp(d.data(), kPngSignature, 8) == 0;
}

// A bitmap entry: BITMAPINFOHEADER, then 32-bit BGRA rows bottom-up (the
// height field counts the color rows and the mask rows together).
base::Result<RgbaImage> decode_dib(std::span<const std::uint8_t> d) {
  if (d.size() < 40) return base::error("bitmap header truncated");
  const std::uint32_t header = rd32(d, 0);
  const auto w = static_cast<std::int32_t>(rd32(d, 4));
  const auto h2 = static_cast<std::int32_t>(rd32(d, 8));
  const std::uint32_t bpp = rd16(d, 14);
  const std::uint32_t compression = rd32(d, 16);
  if (bpp != 32 || compression != 0) return base::error("only uncompressed 32-bit bitmaps are supported");
  if (w <= 0 || h2 <= 0 || static_cast<std::uint32_t>(w) > kMaxSide) return base::error("bad bitmap size");
  const auto width = static_cast<std::uint32_t>(w);
  const auto height = static_cast<std::uint32_t>(h2 / 2);
  if (height == 0) return base::error("bad bitmap size");
  const std::size_t need = std::size_t{header} + std::size_t{width} * height * 4;
  if (header < 40 || d.size() < need) return base::error("bitmap pixels truncated");
  RgbaImage img{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = d.data() + header + std::size_t{height - 1 - y} * width * 4;
    std::uint8_t* dst = img.pixels.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      dst[x * 4 + 0] = src[x * 4 + 2];
      dst[x * 4 + 1] = src[x * 4 + 1];
      dst[x * 4 + 2] = src[x * 4 + 0];
      dst[x * 4 + 3] = src[x * 4 + 3];
    }
  }
  return img;
}

bool is_webp(std::span<const std::uint8_t> d) {
  return d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 && std::memcmp(d.data() + 8, "WEBP", 4) == 0;
}
bool is_jpeg(std::span<const std::uint8_t> d) { return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }
bool is_gif(std::span<const std::uint8_t> d) {
  return d.size() >= 6 && (std::memcmp(d.data(), "GIF87a", 6) == 0 || std::memcmp(d.data(), "GIF89a", 6) == 0);
}
bool is_bmp(std::span<const std::uint8_t> d) { return d.size() >= 2 && d[0] == 'B' && d[1] == 'M'; }

const char* const kTooLarge = "picture too large";
const char* const kTooSmall = "the file is too small for the picture it declares";

// The side and pixel-budget checks every format passes before a pixel is
// decoded; nothing when the size is acceptable.
const char* size_refusal(std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0) return "picture without pixels";
  if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) return kTooLarge;
  return nullptr;
}

// Whether a file of `file_bytes` bytes cannot hold a w x h picture when one
// byte holds at most `pixels_per_byte` pixels.
bool claims_beyond_file(std::uint64_t w, std::uint64_t h, std::size_t file_bytes, std::uint64_t pixels_per_byte) {
  return w * h > std::uint64_t{file_bytes} * pixels_per_byte;
}

base::Result<RgbaImage> blank_image(std::uint32_t w, std::uint32_t h) {
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(std::size_t{w} * h * 4);
  return img;
}

// A lossy WebP codes every 16 x 16 block with at least one bit (its
// prediction modes have fixed odds on a key frame).
constexpr std::uint64_t kWebPLossyPixelsPerByte = 16 * 16 * 8;
// A lossless WebP can code a one-colour area in no bits at all, so no ratio
// bounds it exactly. One byte for every 8192 pixels (a thousandth of a bit a
// pixel) is far less than any picture with something on it to trace needs,
// and keeps a file of a few kilobytes from claiming the whole pixel budget.
constexpr std::uint64_t kWebPLosslessPixelsPerByte = 1u << 13;

// A lossless WebP decoded by libwebp into memory of its own. libwebp reads
// the whole bitstream header (transforms, colour cache, prefix codes) before
// it reserves the picture, and its fresh pages are only taken as rows are
// written, so a file damaged in its header or early rows is refused holding
// little more than the file. The rows move into the picture once the whole
// of it decoded.
base::Result<RgbaImage> decode_webp_lossless(std::span<const std::uint8_t> bytes, std::uint32_t w, std::uint32_t h) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return base::error("damaged WebP picture");
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 0;
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  const std::size_t row = std::size_t{w} * 4;
  if (status != VP8_STATUS_OK || !rgba.rgba || config.output.width != int(w) || config.output.height != int(h) ||
      rgba.stride < int(row)) {
    WebPFreeDecBuffer(&config.output);
    return base::error("damaged WebP picture");
  }
  RgbaImage img;
  img.width = w;
  img.height = h;
  img.pixels.reserve(row * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* from = rgba.rgba + std::size_t{y} * std::size_t(rgba.stride);
    img.pixels.insert(img.pixels.end(), from, from + row);
  }
  WebPFreeDecBuffer(&config.output);
  return img;
}

// WebP through libwebp: the size comes from the headers alone, so an
// oversized picture, or one its file cannot hold, is refused before any
// pixel is decoded.
base::Result<RgbaImage> decode_webp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) return base::error("damaged WebP picture");
  if (f.width <= 0 || f.height <= 0) return base::error("damaged WebP picture");
  if (const char* why = size_refusal(std::uint64_t(f.width), std::uint64_t(f.height))) return base::error(why);
  if (f.has_animation) return base::error("animated WebP pictures are not supported");
  // format 1 is lossy; lossless and undetermined ones get the looser ratio.
  const bool lossy = f.format == 1;
  const std::uint64_t per_byte = lossy ? kWebPLossyPixelsPerByte : kWebPLosslessPixelsPerByte;
  if (claims_beyond_file(std::uint64_t(f.width), std::uint64_t(f.height), bytes.size(), per_byte))
    return base::error(kTooSmall);
  // The lossless ratio lets a small file claim a large picture: its header
  // is checked before the picture's memory is taken.
  if (!lossy) return decode_webp_lossless(bytes, std::uint32_t(f.width), std::uint32_t(f.height));
  // A lossy picture decodes into our own buffer: its file holds every block,
  // and the decoder checks the stride and the buffer size against the
  // picture's real size.
  auto img = blank_image(std::uint32_t(f.width), std::uint32_t(f.height));
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), img->pixels.data(), img->pixels.size(), f.width * 4))
    return base::error("damaged WebP picture");
  return img;
}

// ---- PNG (libpng). libpng reports errors by longjmp, so the functions that
// call it hold no object with a destructor; buffers come from the caller.

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  char why[160];
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->size - src->at) png_error(png, "file ends early");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

void png_fail(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(src->why, sizeof src->why, "%s", message);
  png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

struct PngHeader {
  std::uint32_t width, height;
  std::uint64_t raw_bytes;  // the filtered rows the compressed data stands for
};

// libpng takes a chunk's buffer at the length the chunk declares before it
// reads the data (text chunks ignore the chunk memory limit), so the
// lengths are walked first: every chunk up to the end chunk must lie inside
// the file. Nothing when they do.
const char* png_chunk_refusal(std::span<const std::uint8_t> bytes) {
  std::size_t at = sizeof kPngSignature;
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = rd32be(bytes, at);
    if (length > 0x7FFFFFFFu) return "damaged PNG picture: chunk length out of range";
    if (std::uint64_t{length} + 12 > bytes.size() - at) return "damaged PNG picture: a chunk runs past the end of the file";
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return nullptr;
    at += std::size_t{length} + 12;
  }
  return nullptr;  // libpng reports the missing end
}

// Reads the header, sets the transforms to 8-bit RGBA and, when `rows` is
// given, decodes the picture into them.
bool png_run(PngSource* src, PngHeader* header, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(png, 8u << 20);
  png_set_chunk_cache_max(png, 64);
  // Only the picture is read: text, profiles and the other ancillary chunks
  // are skipped unread (tRNS, which makes alpha, stays).
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_read_fn(png, src, png_read_bytes);
  png_read_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->raw_bytes = (std::uint64_t{png_get_rowbytes(png, info)} + 1) * header->height;
  if (rows) {
    const int color = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{header->width} * 4) png_error(png, "unexpected row layout");
    png_read_image(png, rows);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Deflate turns at most 1032 bytes into one: a file smaller than its rows
// divided by that cannot hold them.
constexpr std::uint64_t kDeflateRatio = 1032;

base::Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  // The size the header declares is judged before libpng reads it: its own
  // side limits would otherwise refuse an intact over-size picture as
  // damaged. The header follows the signature: length, "IHDR", width,
  // height (big endian).
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    if (const char* why = size_refusal(rd32be(bytes, 16), rd32be(bytes, 20)); why == kTooLarge)
      return base::error(why);
  }
  if (const char* why = png_chunk_refusal(bytes)) return base::error(why);
  PngSource src{bytes.data(), bytes.size(), 0, {}};
  PngHeader header{};
  if (!png_run(&src, &header, nullptr)) return base::error(std::string("damaged PNG picture: ") + src.why);
  if (const char* why = size_refusal(header.width, header.height)) return base::error(why);
  if (header.raw_bytes > std::uint64_t{bytes.size()} * kDeflateRatio) return base::error(kTooSmall);
  auto img = blank_image(header.width, header.height);
  std::vector<png_bytep> rows(header.height);
  for (std::uint32_t y = 0; y < header.height; ++y) rows[y] = img->pixels.data() + std::size_t{y} * header.width * 4;
  src = PngSource{bytes.data(), bytes.size(), 0, {}};
  if (!png_run(&src, &header, rows.data())) return base::error(std::string("damaged PNG picture: ") + src.why);
  return img;
}

// ---- JPEG (libjpeg-turbo), the same way: errors longjmp out of the
// library, so the calling function holds plain data only.

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int warnings;
  char why[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->why);
  std::longjmp(e->jump, 1);
}

// Damaged data is reported as warnings; a file full of them is refused
// rather than decoded into noise.
void jpeg_note(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level < 0 && ++e->warnings > 64) {
    std::snprintf(e->why, sizeof e->why, "too many damaged parts");
    std::longjmp(e->jump, 1);
  }
}

// Progressive pictures may carry any number of scans; each costs a pass over
// the whole picture.
constexpr int kMaxJpegScans = 256;

void jpeg_progress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
      auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
      std::snprintf(e->why, sizeof e->why, "too many scans");
      std::longjmp(e->jump, 1);
    }
  }
}

struct JpegHeader {
  std::uint32_t width, height;
};

// Each 8x8 block of the first component costs at least one bit.
constexpr std::uint64_t kJpegPixelsPerByte = 512;

// The memory the library may take for its own buffers (the coefficients of
// a progressive picture).
constexpr long kJpegWorkBytes = 384l << 20;

bool jpeg_run(const std::uint8_t* data, std::size_t size, JpegErrors* errors, JpegHeader* header, std::uint8_t* out) {
  jpeg_decompress_struct cinfo{};
  jpeg_progress_mgr progress{};
  cinfo.err = jpeg_std_error(&errors->mgr);
  errors->mgr.error_exit = jpeg_fail;
  errors->mgr.emit_message = jpeg_note;
  errors->warnings = 0;
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kJpegWorkBytes;
  progress.progress_monitor = jpeg_progress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  header->width = cinfo.image_width;
  header->height = cinfo.image_height;
  if (out) {
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != header->width || cinfo.output_height != header->height || cinfo.output_components != 4)
      ERREXIT(&cinfo, JERR_BAD_LENGTH);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out + std::size_t{cinfo.output_scanline} * header->width * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
      if (cmyk) {
        // Stored inverted (as Adobe writes it): C' M' Y' K' to RGB.
        for (std::uint32_t x = 0; x < header->width; ++x) {
          std::uint8_t* p = row + std::size_t{x} * 4;
          const unsigned k = p[3];
          p[0] = std::uint8_t(p[0] * k / 255);
          p[1] = std::uint8_t(p[1] * k / 255);
          p[2] = std::uint8_t(p[2] * k / 255);
          p[3] = 255;
        }
      }
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

base::Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes) {
  JpegErrors errors{};
  JpegHeader header{};
  if (!jpeg_run(bytes.data(), bytes.size(), &errors, &header, nullptr))
    return base::error(std::string("damaged JPEG picture: ") + errors.why);
  if (const char* why = size_refusal(header.width, header.height)) return base::error(why);
  if (claims_beyond_file(header.width, header.height, bytes.size(), kJpegPixelsPerByte)) return base::error(kTooSmall);
  auto img = blank_image(header.width, header.height);
  if (!jpeg_run(bytes.data(), bytes.size(), &errors, &header, img->pixels.data()))
    return base::error(std::string("damaged JPEG picture: ") + errors.why);
  return img;
}

// ---- GIF (giflib): the first picture of the file on the logical screen,
// read line by line into the result (no frame is held twice).

struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

int gif_read_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), src->size - src->at);
  std::memcpy(out, src->data + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

// A LZW code is at least three bits and stands for at most 4096 pixels.
constexpr std::uint64_t kGifPixelsPerByte = 4096 * 8 / 3;

struct GifCloser {
  GifFileType* gif = nullptr;
  ~GifCloser() {
    int err = 0;
    if (gif) DGifCloseFile(gif, &err);
  }
};

base::Result<RgbaImage> decode_gif(std::span<const std::uint8_t> bytes) {
  GifSource src{bytes.data(), bytes.size(), 0};
  int err = 0;
  GifCloser file{DGifOpen(&src, gif_read_bytes, &err)};
  GifFileType* gif = file.gif;
  auto failed = [&gif](const char* what) {
    const char* why = gif ? GifErrorString(gif->Error) : nullptr;
    return base::error(std::string("damaged GIF picture: ") + (why ? why : what));
  };
  if (!gif) return base::error(std::string("damaged GIF picture: ") + (GifErrorString(err) ? GifErrorString(err) : ""));
  const auto sw = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
  const auto sh = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
  if (const char* why = size_refusal(sw, sh)) return base::error(why);
  if (claims_beyond_file(sw, sh, bytes.size(), kGifPixelsPerByte)) return base::error(kTooSmall);
  int transparent = -1;
  for (int records = 0; records < 100000; ++records) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return failed("damaged record");
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return failed("damaged extension");
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return failed("damaged extension");
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failed("damaged image header");
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return base::error("damaged GIF picture: no colour table");
    const auto fw = static_cast<std::uint32_t>(std::max(desc.Width, 0));
    const auto fh = static_cast<std::uint32_t>(std::max(desc.Height, 0));
    if (fw == 0 || fh == 0) return base::error("damaged GIF picture: empty frame");
    if (size_refusal(fw, fh) || claims_beyond_file(fw, fh, bytes.size(), kGifPixelsPerByte))
      return base::error(kTooSmall);
    auto img = blank_image(sw, sh);
    std::vector<GifPixelType> line(fw);
    auto put_row = [&](std::uint32_t row) {
      const std::int64_t y = std::int64_t{desc.Top} + row;
      if (y < 0 || y >= sh) return;
      std::uint8_t* out = img->pixels.data() + std::size_t(y) * sw * 4;
      for (std::uint32_t x = 0; x < fw; ++x) {
        const std::int64_t sx = std::int64_t{desc.Left} + x;
        if (sx < 0 || sx >= sw) continue;
        const int index = line[x];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType c = map->Colors[index];
        std::uint8_t* p = out + std::size_t(sx) * 4;
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
        p[3] = 255;
      }
    };
    if (desc.Interlace) {
      constexpr std::uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (std::uint32_t row = start[pass]; row < fh; row += step[pass]) {
          if (DGifGetLine(gif, line.data(), static_cast<int>(fw)) == GIF_ERROR) return failed("damaged pixels");
          put_row(row);
        }
    } else {
      for (std::uint32_t row = 0; row < fh; ++row) {
        if (DGifGetLine(gif, line.data(), static_cast<int>(fw)) == GIF_ERROR) return failed("damaged pixels");
        put_row(row);
      }
    }
    return img;
  }
  return base::error("damaged GIF picture: no image in the file");
}

// ---- BMP through the single-header decoder, after checking that the file
// holds every row its header declares (compressed bitmaps are refused).
base::Result<RgbaImage> decode_bmp(std::span<const std::uint8_t> d) {
  if (d.size() < 26) return base::error("bitmap header truncated");
  const std::uint32_t offset = rd32(d, 10);
  const std::uint32_t header = rd32(d, 14);
  std::int64_t w = 0, h = 0;
  std::uint32_t bpp = 0, compression = 0;
  if (header == 12) {
    w = rd16(d, 18);
    h = rd16(d, 20);
    bpp = rd16(d, 24);
  } else {
    if (header < 40 || d.size() < 34) return base::error("bitmap header truncated");
    w = static_cast<std::int32_t>(rd32(d, 18));
    h = static_cast<std::int32_t>(rd32(d, 22));
    bpp = rd16(d, 28);
    compression = rd32(d, 30);
  }
  if (compression != 0 && compression != 3 && compression != 6)
    return base::error("compressed bitmaps are not supported");
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || bpp == 0 || bpp > 32) return base::error("bad bitmap size");
  if (const char* why = size_refusal(std::uint64_t(w), std::uint64_t(h))) return base::error(why);
  const std::uint64_t stride = (std::uint64_t(w) * bpp + 31) / 32 * 4;
  if (std::uint64_t{offset} + stride * std::uint64_t(h) > d.size()) return base::error(kTooSmall);
  int sw = 0, sh = 0, comp = 0;
  unsigned char* px = stbi_load_from_memory(d.data(), static_cast<int>(d.size()), &sw, &sh, &comp, 4);
  if (!px) return base::error(stbi_failure_reason() ? stbi_failure_reason() : "decode failed");
  if (std::int64_t{sw} != w || std::int64_t{sh} != h) {
    stbi_image_free(px);
    return base::error("bad bitmap size");
  }
  RgbaImage img{static_cast<std::uint32_t>(sw), static_cast<std::uint32_t>(sh), {}};
  img.pixels.assign(px, px + std::size_t(sw) * std::size_t(sh) * 4);
  stbi_image_free(px);
  return img;
}

}  // namespace

base::Result<RgbaImage> decode_picture(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return base::error("no picture data");
  if (is_webp(bytes)) return decode_webp(bytes);
  if (is_png(bytes)) return decode_png(bytes);
  if (is_jpeg(bytes)) return decode_jpeg(bytes);
  if (is_gif(bytes)) return decode_gif(bytes);
  if (is_bmp(bytes)) return decode_bmp(bytes);
  return base::error("unknown format");
}

base::Result<std::vector<IcoImage>> read_ico_directory(std::span<const std::uint8_t> b) {
  if (b.size() < 6) return base::error("file shorter than the ICO header");
  if (rd16(b, 0) != 0 || rd16(b, 2) != 1) return base::error("not an icon file");
  const std::uint32_t count = rd16(b, 4);
  if (b.size() < 6 + std::size_t{count} * 16) return base::error("icon directory truncated");
  std::vector<IcoImage> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + std::size_t{i} * 16;
    const std::uint32_t size = rd32(b, e + 8);
    const std::uint32_t offset = rd32(b, e + 12);
    if (offset > b.size() || size > b.size() - offset)
      return base::error("icon image " + std::to_string(i) + " lies outside the file");
    IcoImage img;
    img.data = b.subspan(offset, size);
    img.png = is_png(img.data);
    if (img.png) {
      // IHDR follows the signature: length, "IHDR", width, height (big endian).
      if (img.data.size() < 24) return base::error("icon image " + std::to_string(i) + " truncated");
      img.width = rd32be(img.data, 16);
      img.height = rd32be(img.data, 20);
    } else {
      if (img.data.size() < 40) return base::error("icon image " + std::to_string(i) + " truncated");
      img.width = rd32(img.data, 4);
      img.height = rd32(img.data, 8) / 2;
    }
    out.push_back(img);
  }
  return out;
}

base::Result<RgbaImage> decode_ico_image(const IcoImage& image) {
  if (image.png) return decode_picture(image.data);
  return decode_dib(image.data);
}

}  // namespace engine
