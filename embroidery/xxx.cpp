// xxx: a 256-byte header, a stream of 2-, 4- and 5-byte records (0.1 mm,
// y up, little-endian), the end marker 7F 7F 02 14 and an RGB color table.
#include <algorithm>
#include <string>
#include <utility>

#include "embroidery/bytes.h"
#include "embroidery/records.h"

namespace embroidery {

namespace {

constexpr std::size_t kHeaderSize = 0x100;
// Plain stitches stay within +-123 so that their first byte never reads as
// one of the escapes 7D, 7E, 7F.
constexpr int kMaxMove = 123;
constexpr std::size_t kTableEntries = 21;  // the color table is padded to this
// Offsets of the header fields.
constexpr std::size_t kRecordCountAt = 0x17;
// Stored as 32 bits but read back as 16; little-endian order puts the low half first, so both
// agree up to 65535.
constexpr std::size_t kColorCountAt = 0x27;
// First of six adjacent 16-bit fields, 0x2D to 0x38: width, height, last x, last y, negated min x,
// negated min y.
constexpr std::size_t kWidthAt = 0x2D;
constexpr std::size_t kEndOffsetAt = 0xFC;

bool fits_i16(int v) { return v >= -32768 && v <= 32767; }

}  // namespace

// Appends the records first and patches the header last, because the record count and the end
// marker's offset are known only after the loop. Both checks come before out is touched, so a
// refused design leaves its old contents alone.
base::Status write_xxx(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "xxx", kMaxMove);
  if (!list) return list.error();
  const Record& last = list->records.back();
  // The minimum is tested after negation, since that is what gets stored: -32768 would fit, but
  // its negation 32768 does not and is refused.
  if (list->width() > 0xFFFF || list->height() > 0xFFFF || !fits_i16(last.x) || !fits_i16(last.y) ||
      !fits_i16(-list->min_x) || !fits_i16(-list->min_y))
    return write_error("xxx", "the design is larger than the format can describe (3276.7 mm)");

  Bytes& data = out;
  data.assign(kHeaderSize, 0);
  data.reserve(kHeaderSize + 2 * list->records.size() + 4 * (kTableEntries + list->block_threads.size()) + 64);
  std::uint32_t records = 0;
  std::size_t end_at = 0;
  for (const Record& r : list->records) {
    switch (r.cmd) {
      case Cmd::Stitch:
        // Negative moves go out in two's complement: -5 becomes FB, which read_xxx casts back to a
        // signed byte.
        put_u8(data, static_cast<std::uint8_t>(r.dx));
        put_u8(data, static_cast<std::uint8_t>(r.dy));
        break;
      case Cmd::Jump:
        put_u8(data, 0x7F);
        put_u8(data, 0x01);
        put_u8(data, static_cast<std::uint8_t>(r.dx));
        put_u8(data, static_cast<std::uint8_t>(r.dy));
        break;
      case Cmd::Trim: put_be(data, 0x7F030000, 4); break;
      case Cmd::ColorChange: put_be(data, 0x7F080000, 4); break;
      case Cmd::End:
        // Offset of the marker's first byte: a single stitch before it gives 0x100 + 2 = 0x102.
        end_at = data.size();
        put_be(data, 0x7F7F0214, 4);
        continue;  // the end marker is not counted
    }
    ++records;
  }

  const std::size_t colors = list->block_threads.size();
  put_u16le(data, 0);
  for (std::size_t b = 0; b < colors; ++b) {
    const Thread t = block_thread(p, *list, b);
    put_u8(data, 0);
    put_u8(data, t.r);
    put_u8(data, t.g);
    put_u8(data, t.b);
  }
  // Three blocks are followed by 18 zero entries; with 21 or more the loop adds nothing and the
  // table simply grows.
  for (std::size_t b = colors; b < kTableEntries; ++b) put_u32le(data, 0);
  put_be(data, 0x00FFFFFF, 4);
  put_be(data, 0x0001, 2);

  patch_u32le(data, kRecordCountAt, records);
  patch_u32le(data, kColorCountAt, static_cast<std::uint32_t>(colors));
  patch_u16le(data, kWidthAt, static_cast<std::uint32_t>(list->width()));
  patch_u16le(data, kWidthAt + 2, static_cast<std::uint32_t>(list->height()));
  patch_u16le(data, kWidthAt + 4, static_cast<std::uint16_t>(last.x));
  patch_u16le(data, kWidthAt + 6, static_cast<std::uint16_t>(last.y));
  patch_u16le(data, kWidthAt + 8, static_cast<std::uint16_t>(-list->min_x));
  patch_u16le(data, kWidthAt + 10, static_cast<std::uint16_t>(-list->min_y));
  patch_u16le(data, 0xF2, 0x20);
  patch_u32le(data, kEndOffsetAt, static_cast<std::uint32_t>(end_at));
  return {};
}

// Takes only the color count from the header and finds the end by walking the records. A truncated
// stream sets fault, which finish_read receives along with what was decoded up to there.
base::Result<Decoded> read_xxx(ByteView in) {
  if (in.size() < kHeaderSize) return read_error("xxx", "it is shorter than the 256-byte header");
  ByteReader rd(in);
  rd.seek(kColorCountAt);
  const std::uint16_t colors = rd.u16le();
  rd.seek(kHeaderSize);

  Pattern p;
  // The shortest record takes two bytes, so this quotient is the most records the stream can hold.
  PatternSink sink(p, (in.size() - kHeaderSize) / 2);
  std::string fault;
  while (!sink.ended() && !sink.refused()) {
    // Two bytes cover a whole stitch; long moves and control records are checked with rd.ok() once
    // their fields are read, before they reach the sink.
    if (!rd.has(2)) {
      fault = "it has no end marker";
      break;
    }
    const std::uint8_t b0 = rd.u8();
    if (b0 == 0x7D || b0 == 0x7E) {
      // Long move: taken as a jump.
      const int dx = rd.i16le();
      const int dy = rd.i16le();
      if (!rd.ok()) {
        fault = "it ends inside a long move";
        break;
      }
      sink.jump(dx, dy);
      continue;
    }
    if (b0 != 0x7F) {
      const int dy = rd.i8();
      sink.stitch(static_cast<std::int8_t>(b0), dy);
      continue;
    }
    const std::uint8_t code = rd.u8();
    if (code == 0x7F) {
      // Passes over the marker's last two bytes without comparing them, leaving the reader at the
      // two zero bytes.
      rd.skip(2);
      sink.end();
      break;
    }
    const int dx = rd.i8();
    const int dy = rd.i8();
    if (!rd.ok()) {
      fault = "it ends inside a control record";
      break;
    }
    if (code == 0x01) {
      sink.jump(dx, dy);
    } else if (code == 0x03) {
      sink.trim();
    } else if (code == 0x08 || (code >= 0x0A && code <= 0x17)) {
      sink.color_change();
    }
    // Other codes are not commands this reader knows; they are skipped.
  }
  sink.end();

  // The color table follows the end marker and two zero bytes.
  if (fault.empty() && rd.skip(2)) {
    // The count is capped, and has(4) stops at the end of the input, so a short table yields fewer
    // threads.
    const std::size_t listed = std::min<std::size_t>(colors, kMaxReadColorBlocks);
    for (std::size_t c = 0; c < listed && rd.has(4); ++c) {
      const std::uint32_t rgb = rd.u32be();
      p.threads.push_back({static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb), "", ""});
    }
  }
  add_default_threads(p);
  return finish_read(sink, "xxx", std::move(p), fault);
}

}  // namespace embroidery
