// hus: a 42-byte header, one chart index per color block, then three coded
// streams (see hus_codec) of one byte per record each: attribute, x delta and
// y delta (0.1 mm, y up).
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "embroidery/bytes.h"
#include "embroidery/colors.h"
#include "embroidery/hus_codec.h"
#include "embroidery/records.h"

namespace embroidery {

namespace {

// Stored least significant byte first, so a file begins with the bytes 5B AF C8 00.
constexpr std::uint32_t kMagic = 0x00C8AF5B;
// Three 32-bit fields, four 16-bit extents, three 32-bit offsets and ten zero bytes: 12 + 8 + 12 +
// 10 = 42. The stream offsets are computed from this, so it must match what write_hus puts out.
constexpr std::size_t kHeaderSize = 42;
// A move has to fit one signed byte per axis.
constexpr int kMaxMove = 127;

// The writer stores these whole values, while read_hus tests only the low bits (0x10, 0x04, 0x08,
// 0x01), so a new value must keep those bits distinct.
enum Attribute : std::uint8_t {
  kStitch = 0x80,
  kJump = 0x81,
  kColorChange = 0x84,
  kTrim = 0x88,
  kEnd = 0x90,
};

// Files store positions in this table, so reordering or inserting entries would change the colors
// of existing designs.
constexpr std::array<ChartColor, 29> kChart = {{
    {0, 0, 0, "Black", "026"},
    {0, 0, 231, "Blue", "005"},
    {0, 198, 0, "Green", "002"},
    {255, 0, 0, "Red", "014"},
    {132, 0, 132, "Purple", "008"},
    {255, 255, 0, "Yellow", "020"},
    {132, 132, 132, "Grey", "024"},
    {132, 132, 231, "Light Blue", "006"},
    {0, 255, 132, "Light Green", "003"},
    {255, 123, 49, "Orange", "017"},
    {255, 140, 165, "Pink", "011"},
    {132, 82, 0, "Brown", "028"},
    {255, 255, 255, "White", "022"},
    {0, 0, 132, "Dark Blue", "004"},
    {0, 132, 0, "Dark Green", "001"},
    {123, 0, 0, "Dark Red", "013"},
    {255, 99, 132, "Light Red", "015"},
    {82, 41, 82, "Dark Purple", "007"},
    {255, 0, 255, "Light Purple", "009"},
    {255, 222, 0, "Dark Yellow", "019"},
    {255, 255, 156, "Light Yellow", "021"},
    {82, 82, 82, "Dark Grey", "025"},
    {214, 214, 214, "Light Grey", "023"},
    {255, 82, 8, "Dark Orange", "016"},
    {255, 156, 90, "Light Orange", "018"},
    {255, 82, 181, "Dark Pink", "010"},
    {255, 198, 222, "Light Pink", "012"},
    {82, 49, 0, "Dark Brown", "027"},
    {181, 165, 132, "Light Brown", "029"},
}};

// Extents are stored as signed 16-bit counts of 0.1 mm, hence the 3276.7 mm in the error message.
bool fits_i16(int v) { return v >= -32768 && v <= 32767; }

std::uint8_t attribute_of(Cmd cmd) {
  switch (cmd) {
    case Cmd::Stitch: return kStitch;
    case Cmd::Jump: return kJump;
    case Cmd::Trim: return kTrim;
    case Cmd::ColorChange: return kColorChange;
    case Cmd::End: return kEnd;
  }
  return kStitch;
}

}  // namespace

// The streams are compressed before the header is written, because the header holds offsets that
// depend on their compressed sizes.
base::Status write_hus(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "hus", kMaxMove);
  if (!list) return list.error();
  if (!fits_i16(list->min_x) || !fits_i16(list->max_x) || !fits_i16(list->min_y) || !fits_i16(list->max_y))
    return write_error("hus", "the design is larger than the format can describe (3276.7 mm)");
  const std::size_t colors = list->block_threads.size();
  if (colors > 0xFFFF) return write_error("hus", "it has more than 65535 color blocks");

  Bytes attributes, xs, ys;
  attributes.reserve(list->records.size());
  xs.reserve(list->records.size());
  ys.reserve(list->records.size());
  // Each record adds one byte to all three arrays, even when it has no move, so that index i means
  // the same record in each of them.
  for (const Record& r : list->records) {
    attributes.push_back(attribute_of(r.cmd));
    // The cast keeps the two's complement bits: -5 is stored as 0xFB, and the reader's cast to
    // int8_t gives -5 again.
    xs.push_back(static_cast<std::uint8_t>(r.dx));
    ys.push_back(static_cast<std::uint8_t>(r.dy));
  }
  Bytes attr_stream, x_stream, y_stream;
  hus_compress(attributes, attr_stream);
  hus_compress(xs, x_stream);
  hus_compress(ys, y_stream);

  Bytes& data = out;
  data.clear();
  data.reserve(kHeaderSize + 2 * colors + attr_stream.size() + x_stream.size() + y_stream.size());
  put_u32le(data, kMagic);
  put_u32le(data, static_cast<std::uint32_t>(list->records.size()));
  put_u32le(data, static_cast<std::uint32_t>(colors));
  put_i16le(data, list->max_x);
  put_i16le(data, list->max_y);
  put_i16le(data, list->min_x);
  put_i16le(data, list->min_y);
  // With 3 colors the attribute stream starts at 42 + 6 = 48. Ten records compress to 45 + 80
  // bits, padded to 16 bytes, so the x stream starts at 64 and the y stream at 80.
  const std::size_t attr_at = kHeaderSize + 2 * colors;
  put_u32le(data, static_cast<std::uint32_t>(attr_at));
  put_u32le(data, static_cast<std::uint32_t>(attr_at + attr_stream.size()));
  put_u32le(data, static_cast<std::uint32_t>(attr_at + attr_stream.size() + x_stream.size()));
  put_fill(data, 8, 0);
  put_u16le(data, 0);
  for (std::size_t b = 0; b < colors; ++b) {
    const Thread t = block_thread(p, *list, b);
    // Only the chart index is kept, so a color outside the chart reads back as its nearest entry.
    put_u16le(data, static_cast<std::uint32_t>(nearest_chart_index(kChart, t.r, t.g, t.b)));
  }
  // The order must match the three offsets written above.
  data.insert(data.end(), attr_stream.begin(), attr_stream.end());
  data.insert(data.end(), x_stream.begin(), x_stream.end());
  data.insert(data.end(), y_stream.begin(), y_stream.end());
  return {};
}

// Counts and offsets are all checked before anything is expanded or indexed, since the later steps
// rely on them without checking again.
base::Result<Decoded> read_hus(ByteView in) {
  ByteReader rd(in);
  if (rd.u32le() != kMagic) return read_error("hus", "it does not start with the format's signature");
  const std::uint32_t count = rd.u32le();
  const std::uint32_t colors = rd.u32le();
  rd.skip(8);  // extents: recomputed from the records by whoever needs them
  const std::uint32_t attr_at = rd.u32le();
  const std::uint32_t x_at = rd.u32le();
  const std::uint32_t y_at = rd.u32le();
  if (!rd.ok()) return read_error("hus", "it is shorter than its header");
  if (count == 0) return read_error("hus", "it holds no records");
  // Every record becomes at most two stitches; refuse before decoding.
  if (count > kMaxReadStitches)
    return read_error("hus", "it declares " + std::to_string(count) + " records, more than the " +
                                 std::to_string(kMaxReadStitches) + " any design could have");
  // This ordering keeps the subtractions below from wrapping and also rejects a file that ends
  // between the offsets and byte 42.
  if (attr_at < kHeaderSize || attr_at > x_at || x_at > y_at || y_at > in.size())
    return read_error("hus", "its stream offsets point outside the file");
  // The color list lies between the header and the first stream.
  if (colors > (attr_at - kHeaderSize) / 2) return read_error("hus", "its color list overlaps the stitch data");
  if (colors > kMaxReadColorBlocks)
    return read_error("hus", "it lists more than " + std::to_string(kMaxReadColorBlocks) + " colors");

  Bytes attributes, xs, ys;
  // Success means exactly count bytes in each array, which is what lets the loop below index all
  // three by i.
  if (!hus_expand(in.subspan(attr_at, x_at - attr_at), count, attributes) ||
      !hus_expand(in.subspan(x_at, y_at - x_at), count, xs) || !hus_expand(in.subspan(y_at), count, ys))
    return read_error("hus", "a compressed stitch stream is damaged or shorter than the record count");

  Pattern p;
  PatternSink sink(p, count);
  for (std::size_t i = 0; i < count && !sink.refused(); ++i) {
    const std::uint8_t a = attributes[i];
    const int dx = static_cast<std::int8_t>(xs[i]);
    const int dy = static_cast<std::int8_t>(ys[i]);
    // The bits are tested in a fixed order and the first match wins: 0x85 is a color change, not a
    // jump. Any move in an end record is dropped.
    if (a & 0x10) break;  // end
    if (a & 0x04) {
      // A color change that also moves: travel first, then change.
      if (dx != 0 || dy != 0) sink.jump(dx, dy);
      sink.color_change();
    } else if (a & 0x08) {
      // Here the cut comes before the travel, the reverse of a color change.
      sink.trim();
      if (dx != 0 || dy != 0) sink.jump(dx, dy);
    } else if (a & 0x01) {
      sink.jump(dx, dy);
    } else {
      sink.stitch(dx, dy);
    }
  }
  sink.end();

  // The direct indexing stays in bounds because the color list was checked to end at or before
  // attr_at. An index of 40 becomes 28, the last entry.
  for (std::uint32_t c = 0; c < colors; ++c) {
    // Indices beyond the chart are clamped to its last entry.
    const std::uint16_t index = std::min<std::uint16_t>(
        static_cast<std::uint16_t>(in[kHeaderSize + 2 * c] | (in[kHeaderSize + 2 * c + 1] << 8)), kChart.size() - 1);
    const ChartColor& cc = kChart[index];
    p.threads.push_back({cc.r, cc.g, cc.b, cc.name, cc.number});
  }
  add_default_threads(p);
  return finish_read(sink, "hus", std::move(p));
}

}  // namespace embroidery
