// The pec block: header, color list, stitch section and thumbnails.
#include "embroidery/pec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "embroidery/bytes.h"
#include "embroidery/colors.h"

namespace embroidery {

namespace {

// Offsets count from the start of the block, which in append_pec_block need not be the start of
// out. The 16 bytes between the two hold two zeros, the 3-byte length, three fixed bytes and four
// 16-bit values.
constexpr std::size_t kListEnd = 512;       // the stitch section header starts here
constexpr std::size_t kStitchStart = 528;   // first stitch record
constexpr int kThumbH = 38, kThumbStride = 6;
constexpr std::size_t kThumbBytes = kThumbStride * kThumbH;
constexpr int kMaxBlocks = 255;
// Seven bits could hold -64 to 63; the writer stays one inside at both ends, while the reader
// accepts the full range.
constexpr int kShortMin = -63, kShortMax = 62;  // short form range used when writing
constexpr std::uint8_t kJumpFlag = 0x10, kTrimFlag = 0x20;

// The value is stored as 12-bit two's complement, high nibble first, under the form bit and flags.
// For example, -100 is 0xF9C, so with kJumpFlag it becomes 9F 9C. Values outside -2048 to 2047
// would wrap, so records must already respect the limits in pec.h.
void put_long(Bytes& out, int v, std::uint8_t flags) {
  const unsigned u = static_cast<unsigned>(v) & 0x0FFFu;
  put_u8(out, 0x80u | flags | (u >> 8));
  put_u8(out, u & 0xFFu);
}

// Both axes use the same form, so one value out of short range makes the record four bytes.
// Neither form can begin with 0xFE or 0xFF, which mark a color change and the end.
void put_stitch(Bytes& out, int dx, int dy) {
  if (dx >= kShortMin && dx <= kShortMax && dy >= kShortMin && dy <= kShortMax) {
    put_u8(out, static_cast<std::uint8_t>(dx) & 0x7Fu);
    put_u8(out, static_cast<std::uint8_t>(dy) & 0x7Fu);
  } else {
    put_long(out, dx, 0);
    put_long(out, dy, 0);
  }
}

void put_move(Bytes& out, int dx, int dy, std::uint8_t flags) {
  put_long(out, dx, flags);
  put_long(out, dy, flags);
}

// Appends the stitch stream (y down) and its end byte.
void put_stream(const RecordList& list, Bytes& out) {
  // Lead-in from the origin; some readers skip the first four bytes.
  put_move(out, 0, 0, kJumpFlag);
  // A Trim writes nothing at once; it waits for the next record. If that is not a jump, the cut
  // goes out first as a zero-length move with kTrimFlag.
  bool cut_pending = false;
  int change = 0;
  for (const Record& r : list.records) {
    switch (r.cmd) {
      case Cmd::Stitch:
        if (cut_pending) put_move(out, 0, 0, kTrimFlag);
        cut_pending = false;
        put_stitch(out, r.dx, -r.dy);
        break;
      case Cmd::Jump:
        // A cut travels with the first jump after it.
        put_move(out, r.dx, -r.dy, cut_pending ? kTrimFlag : kJumpFlag);
        cut_pending = false;
        break;
      case Cmd::Trim:
        if (cut_pending) put_move(out, 0, 0, kTrimFlag);
        cut_pending = true;
        break;
      case Cmd::ColorChange:
        if (cut_pending) put_move(out, 0, 0, kTrimFlag);
        cut_pending = false;
        put_u8(out, 0xFE);
        put_u8(out, 0xB0);
        // The third byte alternates 2, 1, 2 and so on; read_pec_block skips it.
        put_u8(out, change++ % 2 == 0 ? 2 : 1);
        break;
      case Cmd::End:
        if (cut_pending) put_move(out, 0, 0, kTrimFlag);
        cut_pending = false;
        put_u8(out, 0xFF);
        break;
    }
  }
}

// The frame drawn around every thumbnail.
void draw_frame(std::vector<std::uint8_t>& img) {
  // Bit 0 is the leftmost pixel of a byte: x = 10 sets bit 2 of byte 1 in its row.
  auto set = [&](int x, int y) { img[static_cast<std::size_t>(y * kThumbStride + x / 8)] |= static_cast<std::uint8_t>(1u << (x % 8)); };
  for (int x = 4; x <= 43; ++x) {
    set(x, 1);
    set(x, 36);
  }
  for (int y : {2, 35}) {
    set(3, y);
    set(44, y);
  }
  for (int y : {3, 34}) {
    set(2, y);
    set(45, y);
  }
  for (int y = 4; y <= 33; ++y) {
    set(1, y);
    set(46, y);
  }
}

}  // namespace

std::vector<std::uint8_t> pec_block_indices(const Pattern& p, const RecordList& list) {
  const auto chart = pec_chart();
  std::array<bool, 65> claimed{};
  // Entry 0 is never handed out, because read_pec_block takes index 0 as an unknown color.
  claimed[0] = true;
  std::vector<std::array<std::uint8_t, 4>> seen;  // r, g, b, index
  std::vector<std::uint8_t> out;
  for (std::size_t b = 0; b < list.block_threads.size(); ++b) {
    const Thread t = block_thread(p, list, b);
    // Only r, g and b are compared, so threads that differ just in name or number share an entry.
    // Red, blue, red gives the third block the first block's index.
    auto it = std::find_if(seen.begin(), seen.end(),
                           [&](const auto& s) { return s[0] == t.r && s[1] == t.g && s[2] == t.b; });
    if (it == seen.end()) {
      int idx = nearest_chart_index(chart, t.r, t.g, t.b, 1, claimed);
      // A negative result means no unclaimed entry was left; the search then runs without
      // exclusions, before idx is used as an array index.
      if (idx < 0) idx = nearest_chart_index(chart, t.r, t.g, t.b, 1);
      claimed[static_cast<std::size_t>(idx)] = true;
      seen.push_back({t.r, t.g, t.b, static_cast<std::uint8_t>(idx)});
      it = seen.end() - 1;
    }
    out.push_back((*it)[3]);
  }
  return out;
}

std::vector<std::uint8_t> pec_thumbnail(const RecordList& list, int block) {
  std::vector<std::uint8_t> img(kThumbBytes, 0);
  draw_frame(img);
  // The design, aspect kept, maps onto pixels 3 ... 44 across and 3 ... 34
  // down, which lie inside the frame; every picture uses the whole design's
  // extents, so a block appears where it sits in the design.
  constexpr double kLeft = 3, kTop = 3, kSpanX = 41, kSpanY = 31;
  // The floor of 1 keeps the scale finite for a design with no width or height.
  const double w = std::max(1, list.width()), h = std::max(1, list.height());
  // The tighter axis decides: 1000 by 310 units gives min(0.041, 0.1) = 0.041.
  const double scale = std::min(kSpanX / w, kSpanY / h);
  const double cx = (list.min_x + list.max_x) / 2.0, cy = (list.min_y + list.max_y) / 2.0;
  int current = 0;
  for (const Record& r : list.records) {
    // The count must advance before the filter below skips the record, or block numbers would not
    // match the color list.
    if (r.cmd == Cmd::ColorChange) ++current;
    if (r.cmd != Cmd::Stitch || (block >= 0 && current != block)) continue;
    // The design's centre lands on 23.5, 18.5. The write stays inside img only while the list's
    // extents cover every stitch drawn.
    const int px = static_cast<int>(std::lround(kLeft + kSpanX / 2 + (r.x - cx) * scale));
    const int py = static_cast<int>(std::lround(kTop + kSpanY / 2 - (r.y - cy) * scale));  // y down
    img[static_cast<std::size_t>(py * kThumbStride + px / 8)] |= static_cast<std::uint8_t>(1u << (px % 8));
  }
  return img;
}

base::Status append_pec_block(const RecordList& list, const std::vector<std::uint8_t>& indices,
                              std::string_view label, std::string_view format, Bytes& out) {
  const int n = static_cast<int>(indices.size());
  // These two checks come before anything is appended; the length check further down fails after
  // out has grown.
  if (n < 1 || n > kMaxBlocks) return write_error(format, "it has more than 255 color blocks");
  if (list.width() > 32767 || list.height() > 32767)
    return write_error(format, "the design is larger than the format can describe (3276.7 mm)");
  out.reserve(out.size() + kListEnd + 16 + 2 * list.records.size() + 64 + kThumbBytes * static_cast<std::size_t>(n + 1));
  const std::size_t start = out.size();
  put_text(out, "LA:" + label_field(label) + "\r");
  put_fill(out, 12, ' ');
  put_u8(out, 0xFF);
  put_u8(out, 0x00);
  put_u8(out, kThumbStride);
  put_u8(out, kThumbH);
  put_fill(out, 12, ' ');
  // Stored as count minus one, at offset 48: three blocks give 2. The limit of 255 keeps the byte
  // at 254 or less, as the reader takes 0xFF for an empty list.
  put_u8(out, static_cast<std::uint32_t>(n - 1));
  out.insert(out.end(), indices.begin(), indices.end());
  // At most 49 + 255 = 304 bytes are used here, so the subtraction cannot go below zero.
  put_fill(out, start + kListEnd - out.size(), ' ');

  put_fill(out, 2, 0);
  const std::size_t length_at = out.size();
  put_u24le(out, 0);  // back-filled
  put_u8(out, 0x31);
  put_u8(out, 0xFF);
  put_u8(out, 0xF0);
  put_u16le(out, static_cast<std::uint32_t>(list.width()));
  put_u16le(out, static_cast<std::uint32_t>(list.height()));
  put_u16le(out, 0x01E0);
  put_u16le(out, 0x01B0);
  put_stream(list, out);
  // The length includes the 16-byte section header, and is known only once the stream is written.
  const std::size_t length = out.size() - (start + kListEnd);
  if (length > 0xFFFFFF) return write_error(format, "its stitch data is longer than the format can hold");
  patch_u24le(out, length_at, static_cast<std::uint32_t>(length));

  // The whole design comes first (-1), then one picture per block, n + 1 in all.
  for (int b = -1; b < n; ++b) {
    const std::vector<std::uint8_t> img = pec_thumbnail(list, b);
    out.insert(out.end(), img.begin(), img.end());
  }
  return {};
}

base::Result<Decoded> read_pec_block(ByteView pec, std::string_view format) {
  ByteReader r(pec);
  r.seek(48);
  const std::uint8_t count_byte = r.u8();
  // Having kStitchStart bytes also guarantees the color list, at most 255 bytes from offset 49, so
  // the loop below needs no check.
  if (!r.ok() || pec.size() < kStitchStart) return read_error(format, "its stitch block is cut short");
  const std::size_t n = count_byte == 0xFF ? 0 : count_byte + 1u;

  Pattern p;
  // No record is shorter than two bytes, so this bounds how many can follow.
  PatternSink sink(p, (pec.size() - kStitchStart) / 2);
  const auto chart = pec_chart();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t idx = r.u8() % chart.size();
    if (idx == 0) {
      p.threads.push_back(default_thread(static_cast<int>(i)));  // unknown color
    } else {
      const ChartColor& c = chart[idx];
      p.threads.push_back({c.r, c.g, c.b, c.name, c.number});
    }
  }

  // One axis value: short (7-bit) or long (12-bit with flags). Returns false
  // for a long form with bit 6 set, which no valid record has, and at the end
  // of the data.
  auto axis = [&r](int& v, std::uint8_t& flags) {
    const std::uint8_t b = r.u8();
    if (!(b & 0x80)) {
      // Sign extension: 0x7B is 123, read as -5. The long form does the same with 0x1000.
      v = b >= 0x40 ? b - 0x80 : b;
      return r.ok();
    }
    // The reader is still ok here, which lets the caller tell a malformed record from data that
    // ran out.
    if (b & 0x40) return false;
    flags |= b & (kJumpFlag | kTrimFlag);
    int u = ((b & 0x0F) << 8) | r.u8();
    if (u >= 0x800) u -= 0x1000;
    v = u;
    return r.ok();
  };

  r.seek(kStitchStart);
  bool first = true;
  std::string_view fault = "its stitch data has no end mark";
  while (!r.at_end() && !sink.refused()) {
    // Marks are looked for only at a record's start, since 0xFF can also be the low byte of a long
    // value: -1 is 8F FF.
    const std::uint8_t b = r.peek();
    if (b == 0xFF) {
      fault = {};
      break;
    }
    if (b == 0xFE) {
      r.skip(3);  // FE B0 nn
      if (!r.ok()) break;
      sink.color_change();
      first = false;
      continue;
    }
    int dx = 0, dy = 0;
    std::uint8_t flags = 0;
    if (!axis(dx, flags) || !axis(dy, flags)) {
      if (r.ok()) fault = "its stitch data holds a malformed record";
      break;
    }
    dy = -dy;  // the stream runs y down
    // Only the very first record can be the lead-in; a later zero-length jump is passed on.
    if (first && flags == kJumpFlag && dx == 0 && dy == 0) {
      first = false;  // the lead-in record
      continue;
    }
    first = false;
    if (flags & kJumpFlag) {
      sink.jump(dx, dy);
    } else if (flags & kTrimFlag) {
      sink.trim();
      // A zero-length trim move is how put_stream writes a cut with no jump after it, so it adds
      // no jump here.
      if (dx != 0 || dy != 0) sink.jump(dx, dy);
    } else {
      sink.stitch(dx, dy);
    }
  }
  // This also runs after a fault, so the records read so far are closed before finish_read gets
  // them with the fault text.
  sink.end();
  add_default_threads(p);
  return finish_read(sink, format, std::move(p), fault);
}

}  // namespace embroidery
