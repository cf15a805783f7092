/*
 * Checks kerning lookups against GPOS tables assembled byte by byte in memory, so no font file is
 * needed. Small builders nest: coverage and class definitions go into pair subtables, those into
 * lookups, and gpos joins lookups and features under one header. Offsets are computed from the
 * sizes of the parts already built, so the order of appending must match the order in which
 * offsets were written. The tests then query GposKerning with intact, damaged and oversized
 * tables.
 */
#include "files/font/gpos.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using font::GposKerning;

// Appends big-endian, as OpenType stores numbers: 0x0102 becomes 01 02. Only the low 16 bits are
// kept, so an offset above 65535 would wrap silently; the tables built here have to stay small.
void u16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}
void u32(Bytes& b, std::uint32_t v) {
  u16(b, v >> 16);
  u16(b, v & 0xFFFF);
}
void append(Bytes& b, const Bytes& tail) { b.insert(b.end(), tail.begin(), tail.end()); }

// Feature tags are four ASCII letters packed into one number, first letter highest: 6B 65 72 6E
// spells "kern".
constexpr std::uint32_t kKern = 0x6B65726E, kLiga = 0x6C696761;

// Coverage format 1, a plain glyph list. A glyph's position in it is its coverage index, which
// selects the pair set, so the list must be ascending and in the same order as the sets.
Bytes coverage_list(const std::vector<std::uint16_t>& glyphs) {
  Bytes b;
  u16(b, 1);
  u16(b, std::uint32_t(glyphs.size()));
  for (auto g : glyphs) u16(b, g);
  return b;
}
// One range of glyphs from `first` to `last`.
Bytes coverage_range(std::uint16_t first, std::uint16_t last) {
  Bytes b;
  u16(b, 2);
  u16(b, 1);
  u16(b, first);
  u16(b, last);
  // Coverage index of the range's first glyph.
  u16(b, 0);
  return b;
}

struct Pair {
  std::uint16_t second;
  std::int16_t advance;
};

// Single pairs: one pair set per covered first glyph. With `placement` the
// first value also holds an x placement of 99 before the advance.
Bytes pair_format1(const std::vector<std::uint16_t>& firsts, const std::vector<std::vector<Pair>>& sets,
                   bool placement = false) {
  // Value format bits: 0x0001 is x placement and 0x0004 is x advance. Fields are stored in bit
  // order, so a reader must step over the placement to reach the advance.
  const std::uint16_t vf1 = placement ? 0x0005 : 0x0004;
  Bytes b;
  u16(b, 1);
  // Five fixed words, then one offset per pair set. For single_pairs that is 10 + 2 * 2 = 14; the
  // coverage takes 8 bytes, so the first set starts at 22 and, being 10 bytes long, puts the
  // second at 32.
  const std::size_t head = 10 + 2 * sets.size();
  Bytes cov = coverage_list(firsts);
  u16(b, std::uint32_t(head));
  u16(b, vf1);
  u16(b, 0);
  u16(b, std::uint32_t(sets.size()));
  std::size_t at = head + cov.size();
  std::vector<Bytes> bodies;
  for (const auto& set : sets) {
    Bytes s;
    u16(s, std::uint32_t(set.size()));
    for (const auto& p : set) {
      u16(s, p.second);
      if (placement) u16(s, 99);
      // A negative advance is stored as two's complement: -80 becomes 0xFFB0.
      u16(s, std::uint16_t(p.advance));
    }
    u16(b, std::uint32_t(at));
    at += s.size();
    bodies.push_back(s);
  }
  append(b, cov);
  for (const auto& s : bodies) append(b, s);
  return b;
}

// Class pairs: first glyphs `first`..`first + classes1.size() - 1` in the
// classes given (class definition format 1), second glyphs by ranges
// (format 2: start, end, class); values[c1][c2] is the advance change.
struct Range {
  std::uint16_t start, end, cls;
};
Bytes pair_format2(std::uint16_t first, const std::vector<std::uint16_t>& classes1, const std::vector<Range>& ranges2,
                   const std::vector<std::vector<std::int16_t>>& values) {
  Bytes def1, def2;
  u16(def1, 1);
  u16(def1, first);
  u16(def1, std::uint32_t(classes1.size()));
  for (auto c : classes1) u16(def1, c);
  u16(def2, 2);
  u16(def2, std::uint32_t(ranges2.size()));
  for (const auto& r : ranges2) {
    u16(def2, r.start);
    u16(def2, r.end);
    u16(def2, r.cls);
  }
  // The rows of values must be non-empty and equally long, since the first row alone sets the
  // class count for second glyphs.
  const std::size_t count1 = values.size(), count2 = values.front().size();
  // Eight header words, then the matrix with one 16-bit advance per class pair. A 3 x 3 matrix
  // gives 16 + 18 = 34, where the coverage starts; its 10 bytes put the first class definition at
  // 44.
  const std::size_t head = 16 + count1 * count2 * 2;
  Bytes cov = coverage_range(first, std::uint16_t(first + classes1.size() - 1));
  Bytes b;
  u16(b, 2);
  u16(b, std::uint32_t(head));
  u16(b, 0x0004);
  u16(b, 0);
  u16(b, std::uint32_t(head + cov.size()));
  u16(b, std::uint32_t(head + cov.size() + def1.size()));
  u16(b, std::uint32_t(count1));
  u16(b, std::uint32_t(count2));
  for (const auto& row : values)
    for (auto v : row) u16(b, std::uint16_t(v));
  append(b, cov);
  append(b, def1);
  append(b, def2);
  return b;
}

// Wraps a pair subtable (type 2) for a lookup of type 9. The 32-bit offset counts from the start
// of this wrapper, whose header is 8 bytes, so the inner table follows directly.
Bytes extension(const Bytes& inner) {
  Bytes b;
  u16(b, 1);
  u16(b, 2);
  u32(b, 8);
  append(b, inner);
  return b;
}

struct Lookup {
  std::uint16_t type;
  std::vector<Bytes> subtables;
};
struct Feature {
  std::uint32_t tag;
  std::vector<std::uint16_t> lookups;
};

// Builds the whole table. Each offset is relative to the structure holding it: features to the
// feature list, lookups to the lookup list, subtables to their lookup. Feature entries name
// lookups by index and nothing checks the index here, which lets a test name one that does not
// exist.
Bytes gpos(const std::vector<Feature>& features, const std::vector<Lookup>& lookups) {
  Bytes features_b;
  u16(features_b, std::uint32_t(features.size()));
  // A feature record is a 4-byte tag and a 2-byte offset, after the 2-byte count.
  std::size_t at = 2 + 6 * features.size();
  Bytes tables;
  for (const auto& f : features) {
    u32(features_b, f.tag);
    u16(features_b, std::uint32_t(at + tables.size()));
    u16(tables, 0);
    u16(tables, std::uint32_t(f.lookups.size()));
    for (auto l : f.lookups) u16(tables, l);
  }
  append(features_b, tables);
  Bytes lookups_b;
  u16(lookups_b, std::uint32_t(lookups.size()));
  Bytes bodies;
  const std::size_t first = 2 + 2 * lookups.size();
  for (const auto& l : lookups) {
    u16(lookups_b, std::uint32_t(first + bodies.size()));
    Bytes body;
    u16(body, l.type);
    u16(body, 0);
    u16(body, std::uint32_t(l.subtables.size()));
    std::size_t sub = 6 + 2 * l.subtables.size();
    for (const auto& s : l.subtables) {
      u16(body, std::uint32_t(sub));
      sub += s.size();
    }
    for (const auto& s : l.subtables) append(body, s);
    append(bodies, body);
  }
  append(lookups_b, bodies);
  Bytes b;
  u16(b, 1);
  u16(b, 0);
  u16(b, 10);  // script list: empty
  // The header's 10 bytes and the 2-byte empty script list put the feature list at 12.
  u16(b, 12);
  u16(b, std::uint32_t(12 + features_b.size()));
  u16(b, 0);
  append(b, features_b);
  append(b, lookups_b);
  return b;
}

constexpr std::uint16_t A = 36, V = 57, W = 58, T = 55, o = 82, e = 72, x = 91;

Bytes single_pairs(bool placement = false) {
  return pair_format1({A, T}, {{{V, -80}, {W, -60}}, {{o, -120}}}, placement);
}
// Rows are first classes, columns second classes: T and o are both class 1, giving -90, and V with
// A is class 2 with class 2, giving -70. Glyph 56 is covered but has class 0, so its pairs yield
// 0, not an absent value.
Bytes class_pairs() {
  // First glyphs 55..57 (T, U, V) in classes 1, 0, 2; second glyphs A in
  // class 2, e and o in class 1, the rest in class 0.
  return pair_format2(T, {1, 0, 2}, {{A, A, 2}, {e, e, 1}, {o, o, 1}}, {{0, 0, 0}, {0, -90, -10}, {0, 5, -70}});
}

// An empty want means that no subtable holds the pair, which differs from a pair held with an
// adjustment of 0.
struct Case {
  const char* what;
  std::vector<Feature> features;
  std::vector<Lookup> lookups;
  std::uint32_t left, right;
  std::optional<std::int32_t> want;
};

TEST(GposKerning, PairAdjustmentsOfTheKernFeature) {
  // Within one lookup the first matching subtable ends the search, so -5 wins over a later -80;
  // separate lookups add up, -80 and -5 giving -85. The last row would wrongly find A if the glyph
  // id were cut to 16 bits, because 0x10000 + 36 becomes 36.
  const std::vector<Case> cases = {
      {"single pair", {{kKern, {0}}}, {{2, {single_pairs()}}}, A, V, -80},
      {"second pair of the set", {{kKern, {0}}}, {{2, {single_pairs()}}}, A, W, -60},
      {"second set", {{kKern, {0}}}, {{2, {single_pairs()}}}, T, o, -120},
      {"pair not in the set", {{kKern, {0}}}, {{2, {single_pairs()}}}, A, o, std::nullopt},
      {"first glyph not covered", {{kKern, {0}}}, {{2, {single_pairs()}}}, V, A, std::nullopt},
      {"advance after a placement", {{kKern, {0}}}, {{2, {single_pairs(true)}}}, A, V, -80},
      {"class pair", {{kKern, {0}}}, {{2, {class_pairs()}}}, T, o, -90},
      {"class pair, range class", {{kKern, {0}}}, {{2, {class_pairs()}}}, V, A, -70},
      {"unlisted second glyph is class 0", {{kKern, {0}}}, {{2, {class_pairs()}}}, T, x, 0},
      {"covered first glyph of class 0", {{kKern, {0}}}, {{2, {class_pairs()}}}, 56, o, 0},
      {"first glyph outside the classes' coverage", {{kKern, {0}}}, {{2, {class_pairs()}}}, A, o, std::nullopt},
      {"behind an extension lookup", {{kKern, {0}}}, {{9, {extension(single_pairs())}}}, A, V, -80},
      {"other features are not kerning", {{kLiga, {0}}}, {{2, {single_pairs()}}}, A, V, std::nullopt},
      {"the first subtable holding the pair applies",
       {{kKern, {0}}},
       {{2, {pair_format1({A}, {{{V, -5}}}), single_pairs()}}},
       A, V, -5},
      {"lookups add up", {{kKern, {1, 0}}}, {{2, {single_pairs()}}, {2, {pair_format1({A}, {{{V, -5}}})}}}, A, V, -85},
      {"lookups not named by kern stay out",
       {{kKern, {1}}, {kLiga, {0}}},
       {{2, {single_pairs()}}, {2, {pair_format1({A}, {{{V, -5}}})}}},
       A, V, -5},
      {"a lookup of another type is skipped", {{kKern, {0, 1}}}, {{1, {single_pairs()}}, {2, {class_pairs()}}}, T, o, -90},
      {"a lookup index past the list", {{kKern, {7}}}, {{2, {single_pairs()}}}, A, V, std::nullopt},
      {"glyph ids past 16 bits", {{kKern, {0}}}, {{2, {single_pairs()}}}, 0x10000u + A, V, std::nullopt},
  };
  for (const auto& c : cases) {
    const GposKerning k(gpos(c.features, c.lookups));
    EXPECT_EQ(k.pair_adjustment(c.left, c.right), c.want) << c.what;
  }
}

TEST(GposKerning, ATableWithoutKerningKernsNothing) {
  EXPECT_FALSE(GposKerning().has_kerning());
  EXPECT_FALSE(GposKerning(gpos({{kLiga, {0}}}, {{2, {single_pairs()}}})).has_kerning());
  EXPECT_FALSE(GposKerning(Bytes{0, 2, 0, 0, 0, 10, 0, 12, 0, 14}).has_kerning());  // version 2
  EXPECT_TRUE(GposKerning(gpos({{kKern, {0}}}, {{2, {single_pairs()}}})).has_kerning());
}

// Every cut of a table and every word set to 0xFFFF reads within the bytes
// (the sanitizer checks) and gives no adjustment the table does not hold.
TEST(GposKerning, DamagedTablesStayInBounds) {
  const Bytes good = gpos({{kKern, {0, 1}}}, {{2, {single_pairs(), class_pairs()}}, {9, {extension(single_pairs())}}});
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {{A, V}, {T, o}, {V, A}, {T, e}, {56, x}};
  for (std::size_t n = 0; n < good.size(); ++n) {
    // The copy holds exactly n bytes, so a read past the cut leaves the allocation, where a
    // sanitizer can see it.
    const GposKerning k(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)));
    for (const auto& [l, r] : pairs) (void)k.pair_adjustment(l, r);
  }
  for (std::size_t i = 0; i + 1 < good.size(); i += 2) {
    Bytes bad = good;
    // The table consists of 16-bit words, so stepping by two hits every field. A damaged advance
    // reads as -1 and is still a legal value, which is why the results are checked for range and
    // not for absence.
    bad[i] = bad[i + 1] = 0xFF;
    const GposKerning k(bad);
    for (const auto& [l, r] : pairs) {
      const auto v = k.pair_adjustment(l, r);
      if (v) {
        // An advance lies within -32768..32767, so the two lookups of the intact table sum to at
        // most 65536 in size; the bound is twice that.
        EXPECT_GE(*v, -0x20000) << "word " << i;
        EXPECT_LE(*v, 0x20000) << "word " << i;
      }
    }
  }
}

TEST(GposKerning, HugeCountsInASmallTableAreRefused) {
  // Single pairs whose pair set claims 65535 records in a few bytes.
  Bytes sub = pair_format1({A}, {{{V, -80}}});
  // Bytes 10 and 11 follow the five fixed words and hold the offset of the only pair set, which
  // begins with its record count.
  const std::size_t set = std::size_t(sub[10] << 8 | sub[11]);
  sub[set] = sub[set + 1] = 0xFF;
  EXPECT_EQ(GposKerning(gpos({{kKern, {0}}}, {{2, {sub}}})).pair_adjustment(A, V), std::nullopt);
  // Class pairs claiming 65535 x 65535 class records.
  Bytes cls = class_pairs();
  // Bytes 12 to 15 are the two class counts. At two bytes per record the claimed matrix exceeds 8
  // billion bytes, more than a 32-bit size can express.
  cls[12] = cls[13] = cls[14] = cls[15] = 0xFF;
  EXPECT_EQ(GposKerning(gpos({{kKern, {0}}}, {{2, {cls}}})).pair_adjustment(T, o), std::nullopt);
}

// The subtables taken are capped, however many a lookup lists.
TEST(GposKerning, SubtablesAreCapped) {
  // These fill the cap exactly and hold only the pair A, W, so the subtable added next is the
  // first one beyond it. Were it read, A, V would give -80.
  std::vector<Bytes> many(GposKerning::kMaxSubtables, pair_format1({A}, {{{W, -1}}}));
  many.push_back(single_pairs());
  const GposKerning k(gpos({{kKern, {0}}}, {{2, many}}));
  EXPECT_EQ(k.pair_adjustment(A, W), -1);
  EXPECT_EQ(k.pair_adjustment(A, V), std::nullopt);
}

}  // namespace
