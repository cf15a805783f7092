// pes (version 1): a short header with one embroidery object whose stitch
// and jump segments describe the design for editing software, followed by
// the pec block that machines sew from.
#include <algorithm>
#include <cstring>

#include "embroidery/bytes.h"
#include "embroidery/pec.h"

namespace embroidery {

namespace {

constexpr std::uint32_t kMaxPoints = 0xFFFF;

struct Segment {
  std::uint16_t type = 0;  // 0 stitches, 1 jump
  std::uint16_t color = 0;
  std::vector<std::pair<int, int>> points;  // units, y up
};

// Stitch runs and jumps as segments; color changes and trims make none.
std::vector<Segment> segments_of(const RecordList& list, const std::vector<std::uint8_t>& indices) {
  std::vector<Segment> segs;
  std::size_t block = 0;
  int x = 0, y = 0;  // needle position before the record
  for (const Record& r : list.records) {
    const std::uint16_t color = indices[std::min(block, indices.size() - 1)];
    if (r.cmd == Cmd::Stitch || r.cmd == Cmd::Jump) {
      const std::uint16_t type = r.cmd == Cmd::Stitch ? 0 : 1;
      const bool extend = !segs.empty() && segs.back().type == type && segs.back().color == color &&
                          segs.back().points.back() == std::make_pair(x, y) &&
                          (type == 1 || segs.back().points.size() < kMaxPoints);
      if (!extend) segs.push_back({type, color, {{x, y}}});
      if (type == 1 && segs.back().points.size() == 2)
        segs.back().points.back() = {r.x, r.y};  // a jump segment keeps its two ends
      else
        segs.back().points.emplace_back(r.x, r.y);
    } else if (r.cmd == Cmd::ColorChange) {
      ++block;
    }
    x = r.x;
    y = r.y;
  }
  return segs;
}

void put_class_name(Bytes& out, const char* name) {
  put_u16le(out, static_cast<std::uint32_t>(std::strlen(name)));
  put_text(out, name);
}

}  // namespace

base::Status write_pes(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "pes", kPecMaxStitch, kPecMaxJump);
  if (!list) return list.error();
  const std::vector<std::uint8_t> indices = pec_block_indices(p, *list);
  const std::vector<Segment> segs = segments_of(*list, indices);
  const int w = list->width(), h = list->height();

  out.clear();
  std::size_t points = 0;
  for (const Segment& seg : segs) points += seg.points.size();
  out.reserve(1024 + 4 * points + 8 * segs.size() + 2 * list->records.size());
  put_text(out, "#PES0001");
  const std::size_t pec_offset_at = out.size();
  put_u32le(out, 0);  // back-filled
  put_u16le(out, 1);  // scale to fit
  put_u16le(out, 1);  // 130 x 180 mm hoop
  if (segs.empty() || segs.size() > 0xFFFF) {
    // Nothing to describe (or more than the object can count): no object.
    put_u16le(out, 0);
    put_fill(out, 4, 0);
  } else {
    put_u16le(out, 1);
    put_u8(out, 0xFF);
    put_u8(out, 0xFF);
    put_fill(out, 2, 0);
    put_class_name(out, "CEmbOne");
    put_fill(out, 16, 0);  // bounding rectangles
    for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 1000.0f - static_cast<float>(w) / 2.0f,
                    1000.0f + static_cast<float>(h) / 2.0f})
      put_f32le(out, v);
    put_u16le(out, 1);
    put_i16le(out, 0);
    put_i16le(out, 0);
    put_u16le(out, static_cast<std::uint32_t>(w));
    put_u16le(out, static_cast<std::uint32_t>(h));
    put_fill(out, 8, 0);
    put_u16le(out, static_cast<std::uint32_t>(segs.size()));
    put_u8(out, 0xFF);
    put_u8(out, 0xFF);
    put_fill(out, 2, 0);
    put_class_name(out, "CSewSeg");

    std::vector<std::pair<std::uint16_t, std::uint16_t>> color_log;  // segment, color
    for (std::size_t i = 0; i < segs.size(); ++i) {
      const Segment& s = segs[i];
      if (color_log.empty() || color_log.back().second != s.color)
        color_log.emplace_back(static_cast<std::uint16_t>(i), s.color);
      if (i > 0) put_u16le(out, 0x8003);
      put_u16le(out, s.type);
      put_u16le(out, s.color);
      put_u16le(out, static_cast<std::uint32_t>(s.points.size()));
      for (const auto& [px, py] : s.points) {
        put_i16le(out, px - list->min_x);
        put_i16le(out, list->min_y - py);  // y down, from the top edge
      }
    }
    put_u16le(out, static_cast<std::uint32_t>(color_log.size()));
    for (const auto& [seg, color] : color_log) {
      put_u16le(out, seg);
      put_u16le(out, color);
    }
    put_fill(out, 4, 0);  // no further objects
  }
  patch_u32le(out, pec_offset_at, static_cast<std::uint32_t>(out.size()));
  return append_pec_block(*list, indices, p.label, "pes", out);
}

namespace {

// Skips a string stored as a one-byte length and its bytes.
void skip_string(ByteReader& r) { r.skip(r.u8()); }
std::string read_string(ByteReader& r) { return std::string(r.text(r.u8())); }

// The thread list that version 5 and later headers carry before their
// objects, with exact colors. Empty when the version has none or the header
// holds something this reader does not follow (programmable fills, motifs).
std::vector<Thread> header_threads(ByteView in, int version) {
  std::vector<Thread> threads;
  if (version < 50) return threads;
  ByteReader r(in);
  r.seek(12);
  r.skip(4);
  for (int i = 0; i < 5; ++i) skip_string(r);  // name, category, author, keywords, comments
  if (version >= 90) {
    r.skip(14);
    skip_string(r);  // hoop name
    r.skip(version >= 100 ? 38 : 30);
    skip_string(r);  // image file
    r.skip(34);
  } else {
    r.skip(version >= 80 ? 38 : version >= 60 ? 36 : 24);
    skip_string(r);  // image file
    r.skip(version >= 80 ? 26 : 24);
  }
  for (int i = 0; i < 3; ++i)
    if (r.u16le() != 0) return threads;  // fills, motifs, feathers
  const std::uint16_t count = r.u16le();
  for (std::uint16_t i = 0; i < count && r.ok(); ++i) {
    Thread t;
    t.catalog_number = read_string(r);
    t.r = r.u8();
    t.g = r.u8();
    t.b = r.u8();
    r.skip(5);  // 0, then the color kind
    t.description = read_string(r);
    skip_string(r);  // brand
    skip_string(r);  // chart name
    if (r.ok()) threads.push_back(std::move(t));
  }
  return threads;
}

}  // namespace

base::Result<Decoded> read_pes(ByteView in) {
  ByteReader r(in);
  const std::string_view magic = r.text(4);
  const std::string_view digits = r.text(4);
  const std::uint32_t pec = r.u32le();
  if (!r.ok() || magic != "#PES") return read_error("pes", "it does not start with the format's signature");
  if (pec < 12 || pec >= in.size()) return read_error("pes", "its stitch block offset points outside the file");
  auto decoded = read_pec_block(in.subspan(pec), "pes");
  if (!decoded) return decoded;
  Pattern& p = decoded->pattern;

  int version = 0;
  for (char c : digits) version = c >= '0' && c <= '9' ? version * 10 + (c - '0') : -1000;
  const std::vector<Thread> listed = header_threads(in.first(pec), version);
  if (!listed.empty()) {
    // One color block per pec entry. With a full list the threads follow
    // it in order; with a shorter one each distinct chart color takes the
    // next unused listed thread.
    const std::size_t blocks = p.threads.size();
    if (listed.size() >= blocks) {
      std::copy(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(blocks), p.threads.begin());
    } else {
      std::vector<std::pair<Thread, Thread>> assigned;  // chart thread -> listed thread
      for (Thread& t : p.threads) {
        auto it = std::find_if(assigned.begin(), assigned.end(), [&](const auto& a) { return a.first == t; });
        if (it != assigned.end()) {
          t = it->second;
        } else if (assigned.size() < listed.size()) {
          assigned.emplace_back(t, listed[assigned.size()]);
          t = assigned.back().second;
        }
      }
    }
  }
  return decoded;
}

}  // namespace embroidery
