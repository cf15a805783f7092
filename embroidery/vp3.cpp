// vp3: nested blocks with back-filled big-endian lengths. File header, one
// design block, then one color block per color (a stop is a new block with
// the same color), each holding its thread and a stitch block. Positions are
// in 0.001 mm with y up; stitch deltas are in 0.1 mm with y down.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "embroidery/bytes.h"
#include "embroidery/records.h"

namespace embroidery {

namespace {

constexpr std::string_view kMagic{"%vsm%\0", 6};
constexpr std::string_view kProducer = "Produced by Tolvane software";  // 28 characters
constexpr int kMaxShort = 127;  // a stitch record
constexpr int kMaxLong = 32767;  // a long-form record: one per travel
// Positions are written in 0.001 mm, deltas in 0.1 mm.
constexpr int kPositionScale = 100;
constexpr std::size_t kMaxBlocks = 255;  // the file header counts them in one byte

constexpr std::uint8_t kFileTag = 0x02, kDesignTag = 0x03, kColorTag = 0x05, kStitchTag = 0x01;

// Starts a block: its tag and a length to back-fill; returns where the length is.
std::size_t open_block(Bytes& out, std::uint8_t tag) {
  put_u8(out, 0);
  put_u8(out, tag);
  put_u8(out, 0);
  const std::size_t at = out.size();
  put_u32be(out, 0);
  return at;
}

void close_block(Bytes& out, std::size_t length_at) {
  patch_u32be(out, length_at, static_cast<std::uint32_t>(out.size() - (length_at + 4)));
}

// A string of the file header: byte length, then UTF-16BE (ASCII text here).
void put_wide(Bytes& out, std::string_view s) {
  put_u16be(out, static_cast<std::uint32_t>(2 * s.size()));
  for (char c : s) put_u16be(out, static_cast<std::uint8_t>(c));
}

// A string of a thread record: byte length, then the bytes.
void put_narrow(Bytes& out, std::string_view s) {
  s = s.substr(0, 0xFFFF);
  put_u16be(out, static_cast<std::uint32_t>(s.size()));
  put_text(out, s);
}

std::string hex_color(const Thread& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", t.r, t.g, t.b);
  return buf;
}

bool tag_is(ByteReader& rd, std::uint8_t tag) {
  const std::uint8_t a = rd.u8(), b = rd.u8(), c = rd.u8();
  return rd.ok() && a == 0 && b == tag && c == 0;
}

// Reads a block's tag and length; returns the offset of the block's end, or
// 0 when the tag is wrong or the block runs past `limit` (the end of the
// enclosing block: the file is cut short or damaged).
std::size_t enter_block(ByteReader& rd, std::uint8_t tag, std::size_t limit) {
  if (!tag_is(rd, tag)) return 0;
  const std::uint32_t length = rd.u32be();
  if (!rd.ok() || rd.pos() > limit || length > limit - rd.pos()) return 0;
  return rd.pos() + length;
}

std::string_view read_narrow(ByteReader& rd) { return rd.text(rd.u16be()); }

}  // namespace

base::Status write_vp3(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "vp3", kMaxShort, kMaxLong);
  if (!list) return list.error();
  const std::size_t blocks = list->block_threads.size();
  if (blocks > kMaxBlocks) return write_error("vp3", "it has more than 255 color blocks");
  // Positions in 0.001 mm must fit 32 bits; records hold at most 1 km.
  const long long scale = kPositionScale;
  const long long cx = (static_cast<long long>(list->min_x) + list->max_x) * scale / 2;
  const long long cy = (static_cast<long long>(list->min_y) + list->max_y) * scale / 2;
  const long long half_w = static_cast<long long>(list->width()) * scale / 2;
  const long long half_h = static_cast<long long>(list->height()) * scale / 2;
  auto i32 = [](long long v) { return static_cast<std::int32_t>(v); };

  Bytes& data = out;
  data.clear();
  data.reserve(256 + 3 * list->records.size() + 128 * blocks);
  put_text(data, kMagic);
  put_wide(data, kProducer);
  const std::size_t file_len = open_block(data, kFileTag);
  put_wide(data, "");
  put_i32be(data, i32(list->max_x * scale));
  put_i32be(data, i32(list->max_y * scale));
  put_i32be(data, i32(list->min_x * scale));
  put_i32be(data, i32(list->min_y * scale));
  const std::size_t count_at = data.size();
  put_u32be(data, 0);  // number of stitch records, back-filled
  for (std::uint8_t b : {std::uint8_t{0}, static_cast<std::uint8_t>(blocks), std::uint8_t{0x0C}, std::uint8_t{0},
                         std::uint8_t{1}})
    put_u8(data, b);

  const std::size_t design_len = open_block(data, kDesignTag);
  put_i32be(data, i32(cx));
  put_i32be(data, i32(cy));
  put_fill(data, 3, 0);
  put_i32be(data, i32(-half_w));
  put_i32be(data, i32(half_w));
  put_i32be(data, i32(-half_h));
  put_i32be(data, i32(half_h));
  put_i32be(data, i32(2 * half_w));
  put_i32be(data, i32(2 * half_h));
  put_wide(data, "");
  put_u8(data, 0x64);
  put_u8(data, 0x64);
  for (std::uint32_t v : {4096u, 0u, 0u, 4096u}) put_u32be(data, v);
  put_text(data, "xxPP");
  put_u8(data, 1);
  put_u8(data, 0);
  put_wide(data, kProducer);
  put_u16be(data, static_cast<std::uint32_t>(blocks));

  std::uint32_t records = 0;
  std::size_t next = 0;  // next record to write
  int x = 0, y = 0;      // needle position in units
  auto put_trim = [&] {
    put_u8(data, 0x80);
    put_u8(data, 0x03);
    ++records;
  };
  for (std::size_t b = 0; b < blocks; ++b) {
    // The block runs up to its color change (not written) or to the end.
    std::size_t stop = next;
    while (list->records[stop].cmd != Cmd::ColorChange && list->records[stop].cmd != Cmd::End) ++stop;
    // The block starts at its first needle position: the travel that opens
    // it is carried by the block's start position, not by stitch records
    // that other readers would sew.
    while (next < stop && list->records[next].cmd == Cmd::Jump) {
      x = list->records[next].x;
      y = list->records[next].y;
      ++next;
    }
    const int end_x = stop > next ? list->records[stop - 1].x : x;
    const int end_y = stop > next ? list->records[stop - 1].y : y;
    const Thread t = block_thread(p, *list, b);

    const std::size_t color_len = open_block(data, kColorTag);
    put_i32be(data, i32(x * scale - cx));
    put_i32be(data, i32(y * scale - cy));
    put_u8(data, 1);  // one color in this thread
    put_u8(data, 0);  // no transition
    put_u8(data, t.r);
    put_u8(data, t.g);
    put_u8(data, t.b);
    put_u8(data, 0);       // parts
    put_u16be(data, 0);    // color length
    put_u8(data, 5);       // thread type
    put_u8(data, 40);      // weight
    put_narrow(data, t.catalog_number);
    put_narrow(data, t.description.empty() ? hex_color(t) : t.description);
    put_narrow(data, "");  // brand
    put_i32be(data, i32(static_cast<long long>(end_x - x) * scale));
    put_i32be(data, i32(static_cast<long long>(end_y - y) * scale));

    const std::size_t stitch_len = open_block(data, kStitchTag);
    put_u8(data, 0x0A);
    put_u8(data, 0xF6);
    put_u8(data, 0);
    bool cut = false;  // a trim since the last stitch
    for (; next < stop; ++next) {
      const Record& r = list->records[next];
      if (r.cmd == Cmd::Stitch) {
        put_u8(data, static_cast<std::uint8_t>(r.dx));
        put_u8(data, static_cast<std::uint8_t>(-r.dy));
        ++records;
        cut = false;
      } else if (r.cmd == Cmd::Jump) {
        // No jump command exists: a long-form move after a trim stands for
        // one. Without the trim readers sew the move as a stitch, so every
        // travel is cut.
        if (!cut) put_trim();
        cut = true;
        put_u8(data, 0x80);
        put_u8(data, 0x01);
        put_i16be(data, r.dx);
        put_i16be(data, -r.dy);
        put_u8(data, 0x80);
        put_u8(data, 0x02);
        ++records;
      } else {
        put_trim();
        cut = true;
      }
    }
    if (list->records[stop].cmd == Cmd::End) {
      // The design always ends with a trim; readers take the last one as
      // the end mark, so a trim of the design's own stays apart from it.
      put_trim();
    }
    close_block(data, stitch_len);
    put_u8(data, 0);
    close_block(data, color_len);
    x = end_x;
    y = end_y;
    next = stop + 1;  // past the color change
  }
  close_block(data, design_len);
  close_block(data, file_len);
  patch_u32be(data, count_at, records);
  return {};
}

base::Result<Decoded> read_vp3(ByteView in) {
  ByteReader rd(in);
  if (rd.text(kMagic.size()) != kMagic) return read_error("vp3", "it does not start with the format's signature");
  rd.skip(rd.u16be());  // producer
  const std::size_t file_end = enter_block(rd, kFileTag, in.size());
  if (file_end == 0) return read_error("vp3", "its file block is missing or cut short");
  rd.skip(rd.u16be());  // notes
  rd.skip(16 + 4 + 5);  // extents, record count, color count and fixed bytes
  const std::size_t design_end = enter_block(rd, kDesignTag, file_end);
  if (design_end == 0) return read_error("vp3", "its design block is missing or cut short");
  const long long cx = rd.i32be();
  const long long cy = rd.i32be();
  rd.skip(3 + 16 + 8);  // fixed bytes, half extents, size
  rd.skip(rd.u16be());
  rd.skip(2 + 16 + 6);  // fixed bytes
  rd.skip(rd.u16be());  // producer again
  const std::uint16_t blocks = rd.u16be();
  if (!rd.ok()) return read_error("vp3", "its design header is cut short");

  Pattern p;
  PatternSink sink(p, (design_end - rd.pos()) / 2);
  bool pending_trim = false;  // a trim not yet followed by anything
  auto flush_trim = [&] {
    if (pending_trim) sink.trim();
    pending_trim = false;
  };
  for (std::uint16_t b = 0; b < blocks && !sink.refused(); ++b) {
    const std::size_t color_end = enter_block(rd, kColorTag, design_end);
    if (color_end == 0) return read_error("vp3", "a color block is missing or cut short");
    const long long sx = rd.i32be();
    const long long sy = rd.i32be();
    const std::uint8_t colors = rd.u8();
    rd.skip(1);  // transition
    Thread t;
    if (colors > 0) {
      t.r = rd.u8();
      t.g = rd.u8();
      t.b = rd.u8();
      rd.skip(3);
    }
    rd.skip(6 * static_cast<std::size_t>(colors > 0 ? colors - 1 : 0));
    rd.skip(2);  // thread type and weight
    t.catalog_number = std::string(read_narrow(rd));
    t.description = std::string(read_narrow(rd));
    rd.skip(rd.u16be());  // brand
    rd.skip(8);           // block shift
    const std::size_t stitch_end = enter_block(rd, kStitchTag, color_end);
    if (stitch_end == 0 || !rd.skip(3)) return read_error("vp3", "a stitch block is missing or cut short");
    p.threads.push_back(std::move(t));

    if (b > 0) {
      flush_trim();
      sink.color_change();
    }
    // The block starts at its own position; travel there when the needle is
    // elsewhere.
    const long long start_x = std::llround(static_cast<double>(cx + sx) / kPositionScale);
    const long long start_y = std::llround(static_cast<double>(cy + sy) / kPositionScale);
    if (start_x != sink.x() || start_y != sink.y()) {
      flush_trim();
      sink.jump(static_cast<int>(start_x - sink.x()), static_cast<int>(start_y - sink.y()));
    }

    // A long-form move after a trim (until the next stitch) is a travel;
    // anywhere else it is a long stitch.
    bool cut = false;
    while (rd.pos() + 2 <= stitch_end && !sink.refused()) {
      const std::uint8_t b0 = rd.u8();
      const std::uint8_t b1 = rd.u8();
      if (b0 != 0x80) {
        flush_trim();
        sink.stitch(static_cast<std::int8_t>(b0), -static_cast<std::int8_t>(b1));
        cut = false;
      } else if (b1 == 0x01) {
        if (rd.pos() + 4 > stitch_end) return read_error("vp3", "a long move is cut short");
        const int dx = rd.i16be();
        const int dy = rd.i16be();
        if (rd.pos() + 2 <= stitch_end && rd.peek() == 0x80 && rd.peek(1) == 0x02) rd.skip(2);
        flush_trim();
        sink.move(dx, -dy, cut ? JUMP : NORMAL);
      } else if (b1 == 0x03) {
        flush_trim();
        pending_trim = true;
        cut = true;
      }
      // 80 00, 80 02 and unknown codes carry nothing.
    }
    if (!rd.seek(color_end)) return read_error("vp3", "a color block is cut short");
  }
  // The trim that closes the design is its end marker.
  sink.end();
  add_default_threads(p);  // a file without color blocks
  return finish_read(sink, "vp3", std::move(p));
}

}  // namespace embroidery
