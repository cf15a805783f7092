// Every writer checked by decoders written here from the formats' layouts,
// apart from the library's own readers: framing, offsets and block lengths,
// counts, geometry (the decoded deltas reach every intended position, each
// record within its format's limit), header values recomputed from the
// decoded records, control records without movement, one end marker, and
// colors. The design walks the per-record limits of every format (62/63 and
// -63/-64 for pec, 121/122 for dst, 123/124 for xxx, 127/128 and -128 for
// the signed-byte formats), has a stitch and a jump longer than any record,
// trims, a pause on one color and two color changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "embroidery/colors.h"
#include "support/dst_decode.h"
#include "embroidery/formats.h"

namespace embroidery {
namespace {

using dst_test::Rec;
using dst_test::add;
using dst_test::decode_dst_body;
using dst_test::kTernary;
using dst_test::TernaryBit;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

constexpr Rgb kRedRgb{200, 30, 40}, kGreenRgb{30, 160, 60}, kBlueRgb{20, 40, 200};

// What the design asks for, in whole units: the kind and target of every
// node after the home node.
struct Intended {
  Pattern pattern;
  std::vector<Rec> nodes;
  std::vector<Rgb> blocks;  // color of each color block, in sewing order
};

Intended design() {
  Intended d;
  auto at = [&](char kind, int x, int y) {
    const int flags = kind == 'S' ? NORMAL : kind == 'J' ? JUMP : kind == 'T' ? TRIM : kind == 'C' ? STOP : END;
    d.pattern.add_stitch_abs(x / 10.0, y / 10.0, flags, true);
    d.nodes.push_back({kind, x, y});
  };
  auto thread = [&](Rgb c) {
    d.pattern.add_thread({c.r, c.g, c.b, "", ""});
    d.blocks.push_back(c);
  };
  thread(kRedRgb);
  at('J', -300, 200);   // from the origin: 360 units on the diagonal
  at('S', -238, 200);   // +62
  at('S', -175, 200);   // +63
  at('S', -238, 137);   // -63, -63
  at('S', -302, 73);    // -64, -64
  at('S', -181, 73);    // +121
  at('S', -59, 73);     // +122
  at('S', 64, 73);      // +123
  at('S', 188, 73);     // +124
  at('S', 315, 73);     // +127
  at('S', 443, 73);     // +128
  at('S', 315, -55);    // -128, -128
  at('S', 765, -55);    // a 45 mm stitch
  at('T', 765, -55);
  at('J', -1735, 400);  // a 250 mm jump
  at('S', -1735, 390);
  at('C', -1735, 390);  // pause on the same color
  thread(kRedRgb);
  at('S', -1700, 390);
  at('J', -1650, 390);  // a 5 mm travel without a cut
  at('S', -1640, 380);
  at('T', -1640, 380);
  at('C', -1640, 380);
  thread(kGreenRgb);
  at('J', 0, -600);
  at('S', 10, -590);
  at('S', 20, -600);
  at('T', 20, -600);
  at('C', 20, -600);
  thread(kBlueRgb);
  at('J', 600, 500);
  at('S', 610, 510);
  at('E', 610, 510);
  return d;
}

// Per-record limits of a format (units, per axis).
struct Limits {
  int stitch;
  int jump;
};

// Checks that `got` is `want` with long moves split: every intended move
// target is reached in order by a record of its kind; the records before it
// are pieces of that move (same kind, on the line from the previous target);
// control records match one to one and do not move; END comes once, last.
void expect_path(const std::vector<Rec>& got, std::vector<Rec> want, Limits lim, const char* fmt) {
  ASSERT_FALSE(got.empty()) << fmt;
  std::size_t next = 0;
  int px = 0, py = 0;  // previous decoded position
  int tx = 0, ty = 0;  // previous target
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Rec& r = got[i];
    ASSERT_LT(next, want.size()) << fmt << ": record " << i << " (" << r.kind << ") beyond the design";
    const Rec& w = want[next];
    ASSERT_EQ(r.kind, w.kind) << fmt << ": record " << i << " at intended node " << next;
    const int dx = r.x - px, dy = r.y - py;
    if (r.kind == 'S' || r.kind == 'J') {
      const int limit = r.kind == 'S' ? lim.stitch : lim.jump;
      EXPECT_LE(std::abs(dx), limit) << fmt << ": record " << i;
      EXPECT_LE(std::abs(dy), limit) << fmt << ": record " << i;
      if (r.x == w.x && r.y == w.y) {
        tx = w.x;
        ty = w.y;
        ++next;
      } else {
        // A piece of a split move: within one unit of the straight line.
        const long long cross = static_cast<long long>(w.x - tx) * (r.y - ty) -
                                static_cast<long long>(w.y - ty) * (r.x - tx);
        const double len = std::hypot(w.x - tx, w.y - ty);
        EXPECT_LE(std::abs(static_cast<double>(cross)) / len, 1.0) << fmt << ": record " << i << " off the line";
      }
    } else {
      EXPECT_EQ(dx, 0) << fmt << ": control record " << i << " moves";
      EXPECT_EQ(dy, 0) << fmt << ": control record " << i << " moves";
      ++next;
      if (r.kind == 'E') {
        EXPECT_EQ(i + 1, got.size()) << fmt << ": END is not last";
      }
    }
    px = r.x;
    py = r.y;
  }
  EXPECT_EQ(next, want.size()) << fmt << ": design not reached to its end";
}

std::vector<Rec> without(std::vector<Rec> v, char kind) {
  std::erase_if(v, [&](const Rec& r) { return r.kind == kind; });
  return v;
}

struct Extents {
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

// Extents over the positions of the stitches and jumps.
Extents extents_of(const std::vector<Rec>& recs) {
  Extents e;
  bool first = true;
  for (const Rec& r : recs) {
    if (r.kind != 'S' && r.kind != 'J') continue;
    if (first) e = {r.x, r.x, r.y, r.y};
    first = false;
    e.min_x = std::min(e.min_x, r.x);
    e.max_x = std::max(e.max_x, r.x);
    e.min_y = std::min(e.min_y, r.y);
    e.max_y = std::max(e.max_y, r.y);
  }
  return e;
}

int count_of(const std::vector<Rec>& recs, char kind) {
  return static_cast<int>(std::count_if(recs.begin(), recs.end(), [&](const Rec& r) { return r.kind == kind; }));
}

Bytes write_as(const char* ext, const Pattern& p) {
  Bytes b;
  EXPECT_TRUE(format_for_extension(ext)->write(p, b)) << ext;
  return b;
}

std::uint32_t le(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}
std::uint32_t be(const Bytes& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}
int sle(const Bytes& b, std::size_t at, int n) {
  const std::uint32_t v = le(b, at, n);
  return n == 4 ? static_cast<std::int32_t>(v) : n == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int8_t>(v);
}
int sbe(const Bytes& b, std::size_t at, int n) {
  const std::uint32_t v = be(b, at, n);
  return n == 4 ? static_cast<std::int32_t>(v) : n == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int8_t>(v);
}

// ---- dst and tap ----

// Extents over every needle position the records reach, the moves of the
// trim marks included.
Extents dst_reach(const Bytes& b, std::size_t from) {
  Extents e;
  int x = 0, y = 0;
  for (std::size_t at = from; at + 3 <= b.size(); at += 3) {
    if (b[at + 2] == 0xF3) break;
    for (const TernaryBit& t : kTernary)
      if (b[at + static_cast<std::size_t>(t.byte)] >> t.bit & 1) (t.is_x ? x : y) += t.weight;
    e = {std::min(e.min_x, x), std::max(e.max_x, x), std::min(e.min_y, y), std::max(e.max_y, y)};
  }
  return e;
}

// The value of a "TAG:" field of the dst header, parsed up to its CR.
std::string dst_field(const Bytes& b, const std::string& tag) {
  const std::string head(b.begin(), b.begin() + 512);
  const std::size_t at = head.find(tag + ":");
  if (at == std::string::npos) return "missing";
  const std::size_t cr = head.find('\r', at);
  return head.substr(at + tag.size() + 1, cr - at - tag.size() - 1);
}

// A number of the header: optional sign, spaces, digits.
int dst_number(const Bytes& b, const std::string& tag) {
  std::string v = dst_field(b, tag);
  std::erase(v, ' ');
  EXPECT_FALSE(v.empty()) << tag;
  EXPECT_TRUE(std::all_of(v.begin() + (v[0] == '+' || v[0] == '-'), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
      << tag << ": " << v;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

TEST(WriterCheckTest, Dst) {
  const Intended d = design();
  const Bytes b = write_as("dst", d.pattern);
  ASSERT_GT(b.size(), 512u);
  const std::vector<Rec> recs = decode_dst_body(b, 512, "dst");
  expect_path(recs, d.nodes, {121, 121}, "dst");
  // Fields at the offsets of the usual layout, then 0x1A and spaces.
  const std::pair<const char*, std::size_t> offsets[] = {{"LA:", 0},  {"ST:", 20}, {"CO:", 31},  {"+X:", 38},
                                                         {"-X:", 47}, {"+Y:", 56}, {"-Y:", 65},  {"AX:", 74},
                                                         {"AY:", 84}, {"MX:", 94}, {"MY:", 104}, {"PD:", 114}};
  for (const auto& [tag, at] : offsets) EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 3), tag);
  EXPECT_EQ(b[124], 0x1A);
  EXPECT_TRUE(std::all_of(b.begin() + 125, b.begin() + 512, [](std::uint8_t c) { return c == ' '; }));
  // The extents cover every position the records reach: the trim marks
  // move 0.2 mm past the stitches at the right and bottom edges here.
  const Extents e = dst_reach(b, 512);
  const Extents sewn = extents_of(recs);
  EXPECT_EQ(e.max_x, sewn.max_x + 2);
  EXPECT_EQ(e.min_y, sewn.min_y - 2);
  EXPECT_EQ(dst_number(b, "ST"), static_cast<int>((b.size() - 512) / 3) - 1);
  EXPECT_EQ(dst_number(b, "CO"), count_of(recs, 'C'));
  EXPECT_EQ(dst_number(b, "+X"), e.max_x);
  EXPECT_EQ(dst_number(b, "-X"), -e.min_x);
  EXPECT_EQ(dst_number(b, "+Y"), e.max_y);
  EXPECT_EQ(dst_number(b, "-Y"), -e.min_y);
  EXPECT_EQ(dst_number(b, "AX"), recs.back().x);
  EXPECT_EQ(dst_number(b, "AY"), recs.back().y);
  EXPECT_EQ(dst_field(b, "MX"), "+    0");
  EXPECT_EQ(dst_field(b, "PD"), "******");
}

TEST(WriterCheckTest, TapAndItsColorFile) {
  const Intended d = design();
  const Bytes b = write_as("tap", d.pattern);
  const std::vector<Rec> recs = decode_dst_body(b, 0, "tap");
  expect_path(recs, d.nodes, {121, 121}, "tap");
  const Bytes edr = write_as("edr", d.pattern);
  ASSERT_EQ(edr.size(), 4 * static_cast<std::size_t>(count_of(recs, 'C') + 1));
  for (std::size_t i = 0; i < d.blocks.size(); ++i) {
    EXPECT_EQ((Rgb{edr[4 * i], edr[4 * i + 1], edr[4 * i + 2]}), d.blocks[i]) << i;
    EXPECT_EQ(edr[4 * i + 3], 0) << i;
  }
}

// ---- exp and jef: signed byte pairs with 0x80 escapes ----

// Decodes a stream of `dx dy` pairs and escaped records; `codes` maps an
// escape code to its kind (and whether it carries a move).
std::vector<Rec> decode_byte_pairs(const Bytes& b, std::size_t from, std::size_t to,
                                   const std::map<int, char>& codes, const char* fmt) {
  std::vector<Rec> recs;
  std::size_t at = from;
  while (at + 2 <= to) {
    const int b0 = b[at], b1 = b[at + 1];
    at += 2;
    if (b0 != 0x80) {
      add(recs, 'S', static_cast<std::int8_t>(b0), static_cast<std::int8_t>(b1));
      continue;
    }
    const auto it = codes.find(b1);
    if (it == codes.end()) {
      ADD_FAILURE() << fmt << ": unknown escape " << b1 << " at " << at - 2;
      return recs;
    }
    if (it->second == 'E') {
      add(recs, 'E', 0, 0);
      break;
    }
    EXPECT_LE(at + 2, to) << fmt;
    const int dx = static_cast<std::int8_t>(b.at(at)), dy = static_cast<std::int8_t>(b.at(at + 1));
    at += 2;
    if (it->second != 'J') {
      // The trim of exp is 80 80 07 00; other control records end 00 00.
      EXPECT_EQ(dx, it->second == 'T' ? 7 : 0) << fmt << ": control record bytes at " << at - 4;
      EXPECT_EQ(dy, 0) << fmt << ": control record bytes at " << at - 4;
      add(recs, it->second, 0, 0);
    } else {
      add(recs, 'J', dx, dy);
    }
  }
  EXPECT_EQ(at, to) << fmt << ": bytes left after the stream";
  return recs;
}

TEST(WriterCheckTest, Exp) {
  const Intended d = design();
  const Bytes b = write_as("exp", d.pattern);
  // No end record: the file ends after the last stitch.
  std::vector<Rec> recs = decode_byte_pairs(b, 0, b.size(), {{0x04, 'J'}, {0x80, 'T'}, {0x01, 'C'}}, "exp");
  recs.push_back({'E', recs.back().x, recs.back().y});
  expect_path(recs, d.nodes, {127, 127}, "exp");
}

TEST(WriterCheckTest, Jef) {
  const Intended d = design();
  const Bytes b = write_as("jef", d.pattern);
  const std::uint32_t n = le(b, 24, 4);
  ASSERT_EQ(le(b, 0, 4), 116 + 8 * n);
  const std::vector<Rec> recs = decode_byte_pairs(b, 116 + 8 * n, b.size(), {{0x02, 'J'}, {0x01, 'C'}, {0x10, 'E'}}, "jef");
  expect_path(recs, without(d.nodes, 'T'), {127, 127}, "jef");
  EXPECT_EQ(n, static_cast<std::uint32_t>(count_of(recs, 'C') + 1));
  EXPECT_EQ(le(b, 28, 4), (b.size() - (116 + 8 * n)) / 2);  // stream length in words
  const Extents e = extents_of(recs);
  const int w = e.max_x - e.min_x, h = e.max_y - e.min_y;
  // 250 x 111 mm: wider than every listed hoop: code 0, and no hoop fits.
  ASSERT_EQ(w, 2500);
  ASSERT_EQ(h, 1110);
  EXPECT_EQ(le(b, 32, 4), 0u);
  // From the design centre: left, top, right, bottom.
  const int ext[4] = {w / 2, h / 2, w - w / 2, h - h / 2};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sle(b, 36 + 4 * i, 4), ext[i]) << i;
  for (std::size_t i = 52; i < 116; i += 4) EXPECT_EQ(sle(b, i, 4), -1) << i;
  // One chart entry per block, the pause repeating its entry, then 0x0D.
  const auto chart = jef_chart();
  std::vector<int> idx;
  for (std::size_t i = 0; i < n; ++i) idx.push_back(sle(b, 116 + 4 * i, 4));
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(le(b, 116 + 4 * n + 4 * i, 4), 0x0Du);
  ASSERT_EQ(idx.size(), d.blocks.size());
  EXPECT_EQ(idx[0], idx[1]);
  for (std::size_t i = 0; i < idx.size(); ++i) {
    ASSERT_GT(idx[i], 0);
    ASSERT_LT(idx[i], 79);
    EXPECT_EQ(idx[i], nearest_chart_index(chart, d.blocks[i].r, d.blocks[i].g, d.blocks[i].b, 1)) << i;
  }
}

// ---- pes and its pec block ----

std::vector<Rec> decode_pec_stream(const Bytes& b, std::size_t from, std::size_t& end) {
  std::vector<Rec> recs;
  std::size_t at = from;
  // The lead-in: a jump of 0, 0 in the long form.
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)),
            (Bytes{0x90, 0x00, 0x90, 0x00}));
  at += 4;
  int changes = 0;
  while (at < b.size()) {
    if (b[at] == 0xFF) {
      add(recs, 'E', 0, 0);
      end = at + 1;
      return recs;
    }
    if (b[at] == 0xFE) {
      EXPECT_EQ(b.at(at + 1), 0xB0);
      EXPECT_EQ(b.at(at + 2), changes++ % 2 == 0 ? 2 : 1) << "colour change tag";
      add(recs, 'C', 0, 0);
      at += 3;
      continue;
    }
    int v[2];
    int flags[2];
    bool long_form[2];
    for (int axis = 0; axis < 2; ++axis) {
      const int c = b.at(at++);
      long_form[axis] = (c & 0x80) != 0;
      if (!long_form[axis]) {
        v[axis] = c >= 0x40 ? c - 0x80 : c;
        flags[axis] = 0;
        continue;
      }
      EXPECT_EQ(c & 0x40, 0) << "bit 6 in a long form";
      flags[axis] = c & 0x30;
      int u = ((c & 0x0F) << 8) | b.at(at++);
      v[axis] = u >= 0x800 ? u - 0x1000 : u;
    }
    EXPECT_EQ(flags[0], flags[1]) << "axes with different flags";
    const int dx = v[0], dy = -v[1];  // the stream runs y down
    if (flags[0] == 0x20) {
      add(recs, 'T', 0, 0);
      if (dx != 0 || dy != 0) add(recs, 'J', dx, dy);
    } else if (flags[0] == 0x10) {
      add(recs, 'J', dx, dy);
    } else {
      // Plain stitches use the short form whenever the move allows it.
      const bool short_fits = dx >= -63 && dx <= 62 && -dy >= -63 && -dy <= 62;
      EXPECT_EQ(long_form[0] || long_form[1], !short_fits) << "stitch " << dx << "," << dy;
      add(recs, 'S', dx, dy);
    }
  }
  ADD_FAILURE() << "no end byte";
  end = b.size();
  return recs;
}

TEST(WriterCheckTest, PesAndPec) {
  const Intended d = design();
  const Bytes b = write_as("pes", d.pattern);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "#PES0001");
  const std::size_t pec = le(b, 8, 4);
  ASSERT_LT(pec + 528, b.size());
  EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(pec), b.begin() + static_cast<std::ptrdiff_t>(pec + 3)),
            "LA:");
  std::size_t end = 0;
  const std::vector<Rec> recs = decode_pec_stream(b, pec + 528, end);
  expect_path(recs, d.nodes, {127, 2047}, "pec");
  const Extents e = extents_of(recs);
  const int w = e.max_x - e.min_x, h = e.max_y - e.min_y;
  EXPECT_EQ(le(b, pec + 514, 3), end - (pec + 512));
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(pec + 517), b.begin() + static_cast<std::ptrdiff_t>(pec + 520)),
            (Bytes{0x31, 0xFF, 0xF0}));
  EXPECT_EQ(static_cast<int>(le(b, pec + 520, 2)), w);
  EXPECT_EQ(static_cast<int>(le(b, pec + 522, 2)), h);
  // Color list: one entry per block; distinct colors, distinct entries.
  const std::size_t n = b[pec + 48] + 1u;
  ASSERT_EQ(n, static_cast<std::size_t>(count_of(recs, 'C') + 1));
  ASSERT_EQ(n, d.blocks.size());
  std::vector<int> idx(b.begin() + static_cast<std::ptrdiff_t>(pec + 49), b.begin() + static_cast<std::ptrdiff_t>(pec + 49 + n));
  EXPECT_EQ(idx[0], idx[1]);
  EXPECT_NE(idx[1], idx[2]);
  EXPECT_NE(idx[2], idx[3]);
  EXPECT_NE(idx[1], idx[3]);
  for (int i : idx) EXPECT_TRUE(i >= 1 && i <= 64) << i;
  // The thumbnails follow the stitch section exactly and end the file.
  EXPECT_EQ(b.size(), end + 228 * (n + 1));
  for (std::size_t t = 0; t <= n; ++t) EXPECT_EQ(b[end + 228 * t], 0x00) << "thumbnail " << t;

  // The pes object: size and segments that end where the stitches are.
  EXPECT_EQ(static_cast<int>(le(b, 77, 2)), w);
  EXPECT_EQ(static_cast<int>(le(b, 79, 2)), h);
  const std::size_t segments = le(b, 89, 2);
  std::size_t at = 104;
  std::vector<std::pair<int, int>> seg_ends;  // design units, y up
  std::vector<int> seg_colors;
  for (std::size_t s = 0; s < segments; ++s) {
    if (s > 0) {
      EXPECT_EQ(le(b, at, 2), 0x8003u) << s;
      at += 2;
    }
    const std::uint32_t type = le(b, at, 2), count = le(b, at + 4, 2);
    seg_colors.push_back(static_cast<int>(le(b, at + 2, 2)));
    EXPECT_TRUE(type == 0 || type == 1) << s;
    if (type == 1) {
      EXPECT_EQ(count, 2u) << "jump segment " << s;
    }
    at += 6;
    for (std::uint32_t k = 0; k < count; ++k) {
      const int x = sle(b, at, 2), y = sle(b, at + 2, 2);
      EXPECT_TRUE(x >= 0 && x <= w && y <= 0 && y >= -h) << s << " point " << k;
      if (k + 1 == count) seg_ends.emplace_back(x + e.min_x, e.min_y - y);
      at += 4;
    }
  }
  ASSERT_FALSE(seg_ends.empty());
  EXPECT_EQ(seg_ends.back(), std::make_pair(recs.back().x, recs.back().y));
  // Color log: an entry where a segment's color differs from the one before.
  const std::size_t log = le(b, at, 2);
  std::size_t expected_log = 0;
  for (std::size_t s = 0; s < seg_colors.size(); ++s)
    if (s == 0 || seg_colors[s] != seg_colors[s - 1]) {
      EXPECT_EQ(le(b, at + 2 + 4 * expected_log, 2), s);
      EXPECT_EQ(static_cast<int>(le(b, at + 4 + 4 * expected_log, 2)), seg_colors[s]);
      ++expected_log;
    }
  EXPECT_EQ(log, expected_log);
  EXPECT_EQ(le(b, at + 2 + 4 * log, 4), 0u);
  EXPECT_EQ(pec, at + 2 + 4 * log + 4);
}

// ---- vp3 ----

// Enters a block at `at`: checks its tag and returns its end.
std::size_t vp3_block(const Bytes& b, std::size_t at, int tag, std::size_t limit) {
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 3)),
            (Bytes{0, static_cast<std::uint8_t>(tag), 0}))
      << "tag at " << at;
  const std::size_t end = at + 7 + be(b, at + 3, 4);
  EXPECT_LE(end, limit) << "block at " << at << " runs past its parent";
  return end;
}

std::size_t skip_string(const Bytes& b, std::size_t at) { return at + 2 + be(b, at, 2); }

TEST(WriterCheckTest, Vp3) {
  const Intended d = design();
  const Bytes b = write_as("vp3", d.pattern);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{'%', 'v', 's', 'm', '%', 0}));
  std::size_t at = skip_string(b, 6);
  const std::size_t file_end = vp3_block(b, at, 2, b.size());
  EXPECT_EQ(file_end, b.size());
  at = skip_string(b, at + 7);
  const int hdr_max_x = sbe(b, at, 4), hdr_max_y = sbe(b, at + 4, 4), hdr_min_x = sbe(b, at + 8, 4),
            hdr_min_y = sbe(b, at + 12, 4);
  const std::uint32_t record_count = be(b, at + 16, 4);
  const std::size_t header_blocks = b[at + 21];
  EXPECT_EQ(b[at + 20], 0);
  EXPECT_EQ(b[at + 22], 0x0C);
  EXPECT_EQ(b[at + 23], 0);
  EXPECT_EQ(b[at + 24], 1);
  at += 25;
  const std::size_t design_end = vp3_block(b, at, 3, file_end);
  EXPECT_EQ(design_end, file_end);
  const int cx = sbe(b, at + 7, 4), cy = sbe(b, at + 11, 4);
  const int half[4] = {sbe(b, at + 18, 4), sbe(b, at + 22, 4), sbe(b, at + 26, 4), sbe(b, at + 30, 4)};
  const int size[2] = {sbe(b, at + 34, 4), sbe(b, at + 38, 4)};
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at + 62), b.begin() + static_cast<std::ptrdiff_t>(at + 68)),
            (Bytes{'x', 'x', 'P', 'P', 1, 0}));
  at = skip_string(b, at + 68);
  const std::size_t blocks = be(b, at, 2);
  EXPECT_EQ(blocks, header_blocks);
  at += 2;

  std::vector<Rec> recs;
  std::vector<Rgb> colors;
  std::uint32_t records = 0;
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::size_t color_end = vp3_block(b, at, 5, design_end);
    const int sx = sbe(b, at + 7, 4), sy = sbe(b, at + 11, 4);
    EXPECT_EQ(b[at + 15], 1);
    colors.push_back({b[at + 17], b[at + 18], b[at + 19]});
    EXPECT_EQ(b[at + 23], 5);
    EXPECT_EQ(b[at + 24], 40);
    std::size_t p = at + 25;
    for (int s = 0; s < 3; ++s) p = skip_string(b, p);
    const int shift_x = sbe(b, p, 4), shift_y = sbe(b, p + 4, 4);
    const std::size_t stitch_end = vp3_block(b, p + 8, 1, color_end);
    EXPECT_EQ(stitch_end + 1, color_end) << "one zero byte after the stitch data";
    EXPECT_EQ(b.at(stitch_end), 0);
    p += 15;
    EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(p), b.begin() + static_cast<std::ptrdiff_t>(p + 3)),
              (Bytes{0x0A, 0xF6, 0x00}));
    p += 3;
    if (k > 0) add(recs, 'C', 0, 0);
    // The block starts at its first needle position (relative to the design
    // centre, 0.001 mm): the travel that opens the block.
    EXPECT_EQ(sx % 100, 0) << "block " << k;
    EXPECT_EQ(sy % 100, 0) << "block " << k;
    const int start_x = (sx + cx) / 100, start_y = (sy + cy) / 100;
    const Rec here = recs.empty() ? Rec{'S', 0, 0} : recs.back();
    if (start_x != here.x || start_y != here.y) recs.push_back({'J', start_x, start_y});
    // Read as a reader that knows no jump does: a long move is a travel
    // only after a trim, otherwise a stitch.
    bool cut = false;
    while (p < stitch_end) {
      ++records;
      if (b[p] != 0x80) {
        add(recs, 'S', static_cast<std::int8_t>(b[p]), -static_cast<std::int8_t>(b.at(p + 1)));
        cut = false;
        p += 2;
      } else if (b.at(p + 1) == 0x01) {
        add(recs, cut ? 'J' : 'S', sbe(b, p + 2, 2), -sbe(b, p + 4, 2));
        EXPECT_EQ(b.at(p + 6), 0x80);
        EXPECT_EQ(b.at(p + 7), 0x02);
        p += 8;
      } else {
        EXPECT_EQ(b.at(p + 1), 0x03) << "at " << p;
        add(recs, 'T', 0, 0);
        cut = true;
        p += 2;
      }
    }
    EXPECT_EQ(p, stitch_end);
    EXPECT_EQ(shift_x, (recs.back().x - start_x) * 100) << "block " << k;
    EXPECT_EQ(shift_y, (recs.back().y - start_y) * 100) << "block " << k;
    at = color_end;
  }
  EXPECT_EQ(at, design_end);
  EXPECT_EQ(record_count, records);
  // The design closes with a trim, which is its end mark.
  ASSERT_EQ(recs.back().kind, 'T');
  recs.back().kind = 'E';
  // Every travel inside a block is cut, so that no reader sews it; the
  // travels that open a block (the first one included) are its start.
  std::vector<Rec> want;
  for (std::size_t i = 0; i < d.nodes.size(); ++i) {
    const char before = i == 0 ? 'C' : d.nodes[i - 1].kind;
    if (d.nodes[i].kind == 'J' && before != 'T' && before != 'C' && before != 'J')
      want.push_back({'T', want.back().x, want.back().y});
    want.push_back(d.nodes[i]);
  }
  expect_path(recs, want, {127, 32767}, "vp3");
  // No stitch is longer than the design's longest, 45 mm split into
  // pieces of at most 12.7 mm per axis.
  for (std::size_t i = 1; i < recs.size(); ++i)
    if (recs[i].kind == 'S') {
      EXPECT_LE(std::abs(recs[i].x - recs[i - 1].x), 127) << "record " << i;
      EXPECT_LE(std::abs(recs[i].y - recs[i - 1].y), 127) << "record " << i;
    }
  const Extents e = extents_of(recs);
  EXPECT_EQ(hdr_max_x, e.max_x * 100);
  EXPECT_EQ(hdr_max_y, e.max_y * 100);
  EXPECT_EQ(hdr_min_x, e.min_x * 100);
  EXPECT_EQ(hdr_min_y, e.min_y * 100);
  EXPECT_EQ(cx, (e.min_x + e.max_x) * 50);
  EXPECT_EQ(cy, (e.min_y + e.max_y) * 50);
  const int w = (e.max_x - e.min_x) * 100, h = (e.max_y - e.min_y) * 100;
  EXPECT_EQ(half[0], -w / 2);
  EXPECT_EQ(half[1], w / 2);
  EXPECT_EQ(half[2], -h / 2);
  EXPECT_EQ(half[3], h / 2);
  EXPECT_EQ(size[0], w);
  EXPECT_EQ(size[1], h);
  EXPECT_EQ(colors, d.blocks);
}

// ---- xxx ----

TEST(WriterCheckTest, Xxx) {
  const Intended d = design();
  const Bytes b = write_as("xxx", d.pattern);
  const std::size_t end_at = le(b, 0xFC, 4);
  ASSERT_LT(end_at + 6, b.size());
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(end_at), b.begin() + static_cast<std::ptrdiff_t>(end_at + 4)),
            (Bytes{0x7F, 0x7F, 0x02, 0x14}));
  std::vector<Rec> recs;
  std::size_t at = 0x100;
  std::uint32_t records = 0;
  while (at < end_at) {
    ++records;
    const int b0 = b[at];
    EXPECT_NE(b0, 0x7D) << "long form at " << at;
    EXPECT_NE(b0, 0x7E) << "long form at " << at;
    if (b0 != 0x7F) {
      add(recs, 'S', static_cast<std::int8_t>(b0), static_cast<std::int8_t>(b[at + 1]));
      at += 2;
      continue;
    }
    const int code = b[at + 1];
    const int dx = static_cast<std::int8_t>(b[at + 2]), dy = static_cast<std::int8_t>(b[at + 3]);
    at += 4;
    if (code == 0x01) {
      add(recs, 'J', dx, dy);
      continue;
    }
    EXPECT_TRUE(code == 0x03 || code == 0x08) << "code " << code;
    EXPECT_EQ(dx | dy, 0) << "control record with movement at " << at - 4;
    add(recs, code == 0x03 ? 'T' : 'C', 0, 0);
  }
  EXPECT_EQ(at, end_at);
  add(recs, 'E', 0, 0);
  expect_path(recs, d.nodes, {123, 127}, "xxx");
  const Extents e = extents_of(recs);
  EXPECT_EQ(le(b, 0x17, 4), records);
  const std::size_t n = le(b, 0x27, 4);
  EXPECT_EQ(n, static_cast<std::size_t>(count_of(recs, 'C') + 1));
  EXPECT_EQ(le(b, 0x2B, 2), 0u);
  EXPECT_EQ(static_cast<int>(le(b, 0x2D, 2)), e.max_x - e.min_x);
  EXPECT_EQ(static_cast<int>(le(b, 0x2F, 2)), e.max_y - e.min_y);
  EXPECT_EQ(sle(b, 0x31, 2), recs.back().x);
  EXPECT_EQ(sle(b, 0x33, 2), recs.back().y);
  EXPECT_EQ(sle(b, 0x35, 2), -e.min_x);
  EXPECT_EQ(sle(b, 0x37, 2), -e.min_y);
  EXPECT_EQ(le(b, 0xF2, 2), 0x20u);
  // Trailer: 00 00, an entry 00 R G B per block, padding to 21, 00 FF FF FF, 00 01.
  at = end_at + 4;
  EXPECT_EQ(le(b, at, 2), 0u);
  at += 2;
  for (std::size_t i = 0; i < n; ++i, at += 4) {
    EXPECT_EQ(b[at], 0);
    EXPECT_EQ((Rgb{b[at + 1], b[at + 2], b[at + 3]}), d.blocks.at(i)) << i;
  }
  for (std::size_t i = n; i < 21; ++i, at += 4) EXPECT_EQ(le(b, at, 4), 0u) << i;
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.end()), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01}));
}

// ---- hus ----

// Reads the literal-only coding the writer uses: per block a 16-bit count,
// the fixed 29-bit table header, then each byte as 8 bits; zero bits pad the
// last byte. Fails the test on anything else.
Bytes hus_literal(const Bytes& b, std::size_t from, std::size_t to, std::size_t count) {
  std::size_t bit = from * 8;
  auto take = [&](int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      EXPECT_LT(bit / 8, to) << "stream runs past its end";
      if (bit / 8 >= to) return v;
      v = (v << 1) | ((b[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return v;
  };
  Bytes out;
  while (out.size() < count) {
    const std::uint32_t n = take(16);
    EXPECT_GT(n, 0u);
    EXPECT_EQ(take(5), 0u);
    EXPECT_EQ(take(5), 10u);
    EXPECT_EQ(take(9), 256u);
    EXPECT_EQ(take(5), 0u);
    EXPECT_EQ(take(5), 0u);
    if (::testing::Test::HasFailure()) return out;
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(take(8)));
  }
  EXPECT_EQ(out.size(), count);
  EXPECT_EQ((bit + 7) / 8, to) << "bytes left after the stream";
  return out;
}

TEST(WriterCheckTest, Hus) {
  const Intended d = design();
  const Bytes b = write_as("hus", d.pattern);
  EXPECT_EQ(le(b, 0, 4), 0x00C8AF5Bu);
  const std::size_t count = le(b, 4, 4), n = le(b, 8, 4);
  const std::size_t a_at = le(b, 20, 4), x_at = le(b, 24, 4), y_at = le(b, 28, 4);
  EXPECT_EQ(a_at, 42 + 2 * n);
  ASSERT_TRUE(a_at < x_at && x_at < y_at && y_at < b.size());
  for (std::size_t i = 32; i < 42; ++i) EXPECT_EQ(b[i], 0) << i;
  const Bytes attr = hus_literal(b, a_at, x_at, count);
  const Bytes xs = hus_literal(b, x_at, y_at, count);
  const Bytes ys = hus_literal(b, y_at, b.size(), count);
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::vector<Rec> recs;
  const std::map<int, char> kinds = {{0x80, 'S'}, {0x81, 'J'}, {0x84, 'C'}, {0x88, 'T'}, {0x90, 'E'}};
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(kinds.count(attr[i])) << "attribute " << int(attr[i]) << " of record " << i;
    add(recs, kinds.at(attr[i]), static_cast<std::int8_t>(xs[i]), static_cast<std::int8_t>(ys[i]));
  }
  expect_path(recs, d.nodes, {127, 127}, "hus");
  EXPECT_EQ(n, static_cast<std::size_t>(count_of(recs, 'C') + 1));
  const Extents e = extents_of(recs);
  EXPECT_EQ(sle(b, 12, 2), e.max_x);
  EXPECT_EQ(sle(b, 14, 2), e.max_y);
  EXPECT_EQ(sle(b, 16, 2), e.min_x);
  EXPECT_EQ(sle(b, 18, 2), e.min_y);
  ASSERT_EQ(n, d.blocks.size());
  for (std::size_t i = 0; i < n; ++i) EXPECT_LT(le(b, 42 + 2 * i, 2), 29u) << i;
  EXPECT_EQ(le(b, 42, 2), le(b, 44, 2));  // the pause repeats its color
}

}  // namespace
}  // namespace embroidery
