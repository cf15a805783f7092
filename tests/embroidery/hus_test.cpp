// hus: the stream coding (literal-only writer form and the full decoder) and
// the file layout.
#include <gtest/gtest.h>

#include <string>

#include "embroidery/bytes.h"
#include "embroidery/formats.h"
#include "embroidery/hus_codec.h"
#include "format_testing.h"

namespace embroidery {
namespace {

// Bits most significant first, zero-padded to whole bytes.
class BitWriter {
 public:
  BitWriter& put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> used_);
      used_ = (used_ + 1) % 8;
    }
    return *this;
  }
  // Bits given as text, e.g. "0110".
  BitWriter& bits(const std::string& s) {
    for (char c : s) put(c == '1' ? 1 : 0, 1);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  int used_ = 0;
};

Bytes to_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- the literal-only form the writer uses ----

// The block header of the literal-only form: the token count, then tables
// that code each byte as itself.
BitWriter& literal_header(BitWriter& w, std::uint32_t count) {
  w.put(count, 16);
  w.put(0, 5).put(10, 5);  // length table: single value 10 (= length 8)
  w.put(256, 9);           // literal/length table: 256 entries, no bits each
  w.put(0, 5).put(0, 5);   // distance table: single value 0
  return w;
}

TEST(HusCodecTest, LiteralFormIsHeaderThenEightBitsPerByte) {
  BitWriter w;
  literal_header(w, 3).put('A', 8).put('B', 8).put('C', 8);
  Bytes out;
  hus_compress(to_bytes("ABC"), out);
  EXPECT_EQ(out, w.bytes());
  EXPECT_EQ(out.size(), 9u);  // 45 + 24 bits
}

TEST(HusCodecTest, LiteralFormSplitsLongDataIntoBlocksOf65535) {
  Bytes data(65536 + 10, 0x55);
  BitWriter w;
  literal_header(w, 65535);
  for (int i = 0; i < 65535; ++i) w.put(0x55, 8);
  literal_header(w, 11);
  for (int i = 0; i < 11; ++i) w.put(0x55, 8);
  Bytes out;
  hus_compress(data, out);
  EXPECT_EQ(out, w.bytes());
}

TEST(HusCodecTest, DecodesTheByteAlignedLiteralFormOfOtherWriters) {
  // Per block: length high byte first, 02 A0 01 FE (length table single
  // value 10, 256 literal entries of length 8, one distance entry of length
  // 11), then the bytes. 256 and 513 are sizes whose length bytes differ in
  // order of size.
  for (std::size_t n : {3u, 256u, 513u}) {
    Bytes data(n), coded;
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 13);
    // Two blocks: the first n / 2 bytes, then the rest.
    for (auto [from, to] : {std::pair{std::size_t{0}, n / 2}, std::pair{n / 2, n}}) {
      put_u16be(coded, static_cast<std::uint32_t>(to - from));
      for (std::uint8_t b : {0x02, 0xA0, 0x01, 0xFE}) put_u8(coded, b);
      coded.insert(coded.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                   data.begin() + static_cast<std::ptrdiff_t>(to));
    }
    Bytes back;
    ASSERT_TRUE(hus_expand(coded, n, back)) << n;
    EXPECT_EQ(back, data) << n;
  }
}

TEST(HusCodecTest, LiteralFormDecodesAtSizesWhoseLengthBytesDiffer) {
  // 256 and 512 are where a length written low byte first would misread.
  for (std::size_t n : {1u, 2u, 255u, 256u, 257u, 512u, 513u, 4095u, 65535u, 65536u, 140000u}) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    Bytes coded, back;
    hus_compress(data, coded);
    ASSERT_TRUE(hus_expand(coded, n, back)) << n;
    EXPECT_EQ(back, data) << n;
  }
}

// ---- the decoder on hand-coded blocks ----

// One block with real code tables: the length table (with its skip field),
// literal/length lengths sent with all three zero-run codes, and a distance
// table; then literals and two overlapping back-references.
Bytes coded_block() {
  BitWriter w;
  w.put(5, 16);  // tokens
  // Length table: 6 entries: 3, 3, 2, then skip 1 (entry 3 is 0), 2, 2.
  // Codes: 2 -> 00, 4 -> 01, 5 -> 10, 0 -> 110, 1 -> 111.
  w.put(6, 5).bits("011").bits("011").bits("010").put(1, 2).bits("010").bits("010");
  // Literal/length table: 260 entries. 97 zeros ('2' + 9 bits: 20 + 77),
  // 'a' and 'b' length 2 ('4'), 160 zeros ('0': 1, '1' + 4 bits: 3 + 15,
  // '2' + 9 bits: 20 + 121), symbol 259 (a 6-byte copy) length 3 ('5').
  // Codes: 'a' -> 00, 'b' -> 01, 259 -> 100.
  w.put(260, 9);
  w.bits("00").put(77, 9).bits("01").bits("01");
  w.bits("110").bits("111").put(15, 4).bits("00").put(121, 9).bits("10");
  // Distance table: 4 entries: 2, 2, 0, 2. Codes: 0 -> 00, 1 -> 01, 3 -> 10.
  w.put(4, 5).bits("010").bits("010").bits("000").bits("010");
  // 'a', 'b', copy 6 from distance 2, 'b', copy 6 from distance 4 + 1 + 1.
  w.bits("00").bits("01").bits("100").bits("01").bits("01").bits("100").bits("10").put(1, 2);
  return w.bytes();
}

TEST(HusCodecTest, DecodesCodeTablesLiteralsAndOverlappingCopies) {
  Bytes out;
  ASSERT_TRUE(hus_expand(coded_block(), 15, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "ababababbbababb");
}

// A literal-only block holding `first`, then a block whose tables each have
// a single value (no bits per token): two copies of 5 bytes from distance 1.
Bytes two_blocks(std::uint8_t first = 'z') {
  BitWriter w;
  literal_header(w, 1).put(first, 8);
  w.put(2, 16).put(0, 5).put(0, 5).put(0, 9).put(258, 9).put(0, 5).put(0, 5);
  return w.bytes();
}

TEST(HusCodecTest, SingleValueTablesAcrossBlocksAndStopAtTheCount) {
  struct Case {
    std::size_t count;
    bool ok;
  };
  for (const Case& c : {Case{11, true}, Case{8, true}, Case{1, true}, Case{12, false}}) {
    Bytes out;
    EXPECT_EQ(hus_expand(two_blocks(), c.count, out), c.ok) << c.count;
    if (c.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), std::string(c.count, 'z'));
    }
  }
}

TEST(HusCodecTest, RejectsMalformedStreams) {
  struct Case {
    const char* name;
    Bytes coded;
    std::size_t count;
  };
  auto single_tables = [](int symbol, int distance) {
    BitWriter w;
    w.put(1, 16).put(0, 5).put(0, 5).put(0, 9).put(static_cast<std::uint32_t>(symbol), 9).put(0, 5);
    w.put(static_cast<std::uint32_t>(distance), 5);
    return w.bytes();
  };
  Bytes truncated = coded_block();
  truncated.pop_back();
  BitWriter oversubscribed;  // three codes of length 1
  oversubscribed.put(1, 16).put(3, 5).bits("001").bits("001").bits("001").put(0, 2);
  BitWriter too_long;  // a distance code of 20 bits
  too_long.put(1, 16).put(0, 5).put(0, 5).put(0, 9).put('x', 9).put(1, 5).bits("111").bits("1111111111111");
  BitWriter unassigned;  // the literal table of coded_block() leaves codes 101-111 unused
  {
    unassigned.put(1, 16);
    unassigned.put(6, 5).bits("011").bits("011").bits("010").put(1, 2).bits("010").bits("010");
    unassigned.put(260, 9).bits("00").put(77, 9).bits("01").bits("01");
    unassigned.bits("110").bits("111").put(15, 4).bits("00").put(121, 9).bits("10");
    unassigned.put(4, 5).bits("010").bits("010").bits("000").bits("010");
    unassigned.bits("111");
  }
  const Case cases[] = {
      {"copy before the start", single_tables(258, 0), 5},
      {"distance beyond the output", [&] {
         BitWriter w;  // after "ab", a copy from distance 2^4 + 1
         literal_header(w, 2).put('a', 8).put('b', 8);
         w.put(1, 16).put(0, 5).put(0, 5).put(0, 9).put(256, 9).put(0, 5).put(5, 5).put(0, 4);
         return w.bytes();
       }(), 5},
      {"truncated data", truncated, 15},
      {"empty input", {}, 1},
      {"over-subscribed code", oversubscribed.bytes(), 1},
      {"code longer than 16 bits", too_long.bytes(), 1},
      {"unassigned code", unassigned.bytes(), 1},
      {"end symbol before the count", single_tables(510, 0), 1},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_FALSE(hus_expand(c.coded, c.count, out)) << c.name;
  }
}

// ---- the file ----

Bytes literal_stream(const Bytes& data) {
  Bytes out;
  hus_compress(data, out);
  return out;
}

TEST(HusFileTest, HeaderColorListAndStreams) {
  Bytes file;
  ASSERT_TRUE(write_hus(testing::small_pattern(), file));
  const Bytes attributes{0x81, 0x80, 0x88, 0x84, 0x81, 0x80, 0x90};
  const Bytes xs{10, 15, 0, 0, static_cast<std::uint8_t>(-55), 0, 0};
  const Bytes ys{20, static_cast<std::uint8_t>(-30), 0, 0, 50, 10, 0};
  Bytes expected;
  put_u32le(expected, 0x00C8AF5B);
  put_u32le(expected, 7);   // records, end included
  put_u32le(expected, 2);   // colors
  put_i16le(expected, 25);  // max x
  put_i16le(expected, 50);  // max y
  put_i16le(expected, -30); // min x
  put_i16le(expected, -10); // min y
  put_u32le(expected, 46);  // 42 + 2 colors
  put_u32le(expected, 46 + 13);
  put_u32le(expected, 46 + 26);
  put_fill(expected, 10, 0);
  put_u16le(expected, 3);  // red
  put_u16le(expected, 0);  // black
  for (const Bytes& s : {attributes, xs, ys}) {
    const Bytes coded = literal_stream(s);
    expected.insert(expected.end(), coded.begin(), coded.end());
  }
  EXPECT_EQ(file, expected);
}

TEST(HusFileTest, ReadsBackRecordsAndChartColors) {
  Bytes file;
  ASSERT_TRUE(write_hus(testing::small_pattern(), file));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_hus, file, p));
  EXPECT_EQ(p.stitches, testing::small_pattern_read_back());
  ASSERT_EQ(p.threads.size(), 2u);
  EXPECT_EQ(p.threads[0], (Thread{255, 0, 0, "Red", "014"}));
  EXPECT_EQ(p.threads[1], (Thread{0, 0, 0, "Black", "026"}));
}

TEST(HusFileTest, MovesAreSplitAtTheFormatsLimitOf127) {
  Pattern p;
  p.add_thread({0, 0, 0, "", ""});
  p.add_stitch_abs(25.4, -25.4, NORMAL, true);  // 254 units: two steps of 127
  p.add_stitch_abs(-10.0, 0.0, JUMP, true);     // 354 units: three steps
  p.add_stitch_abs(-10.0, 0.0, END, true);
  Bytes file;
  ASSERT_TRUE(write_hus(p, file));
  ByteReader rd(file);
  rd.skip(4);
  const std::uint32_t n = rd.u32le();
  rd.skip(16);  // color count, extents, attribute stream offset
  const std::uint32_t x_at = rd.u32le(), y_at = rd.u32le();
  Bytes xs, ys;
  ASSERT_TRUE(hus_expand(ByteView(file).subspan(x_at, y_at - x_at), n, xs));
  ASSERT_TRUE(hus_expand(ByteView(file).subspan(y_at), n, ys));
  EXPECT_EQ(xs, (Bytes{127, 127, 0x8A, 0x8A, 0x8A, 0}));  // -118 three times
  EXPECT_EQ(ys, (Bytes{0x81, 0x81, 85, 84, 85, 0}));       // -127, -127, then thirds of 254
}

TEST(HusFileTest, NearestChartColor) {
  struct Case {
    std::uint8_t r, g, b;
    std::uint16_t index;
  };
  const Case cases[] = {
      {0, 0, 0, 0},       {250, 250, 250, 12}, {10, 10, 10, 0},    {130, 85, 5, 11},
      {0, 0, 200, 1},     {255, 0, 0, 3},      {255, 220, 5, 19},  {200, 200, 200, 22},
      {180, 160, 130, 28}, {0, 120, 10, 14},   {255, 190, 220, 26}, {90, 90, 90, 21},
  };
  for (const Case& c : cases) {
    Pattern p;
    p.add_thread({c.r, c.g, c.b, "", ""});
    p.add_stitch_abs(1.0, 1.0, NORMAL, true);
    Bytes file;
    ASSERT_TRUE(write_hus(p, file));
    EXPECT_EQ(file[42] | (file[43] << 8), c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

// A file from raw streams.
Bytes hus_file(std::uint32_t count, const Bytes& indices, const Bytes& attr, const Bytes& xs, const Bytes& ys) {
  Bytes f;
  put_u32le(f, 0x00C8AF5B);
  put_u32le(f, count);
  put_u32le(f, static_cast<std::uint32_t>(indices.size() / 2));
  put_fill(f, 8, 0);
  const std::size_t a = 42 + indices.size();
  put_u32le(f, static_cast<std::uint32_t>(a));
  put_u32le(f, static_cast<std::uint32_t>(a + attr.size()));
  put_u32le(f, static_cast<std::uint32_t>(a + attr.size() + xs.size()));
  put_fill(f, 10, 0);
  for (const Bytes* b : {&indices, &attr, &xs, &ys}) f.insert(f.end(), b->begin(), b->end());
  return f;
}

TEST(HusFileTest, ReadsCompressedStreams) {
  // x stream: one literal 5, then two 5-byte copies: eleven steps of +0.5 mm.
  const Bytes xs = two_blocks(5);
  Bytes attr(10, 0x80);
  attr.push_back(0x90);
  const Bytes file = hus_file(11, {0x01, 0x00}, literal_stream(attr), xs, literal_stream(Bytes(11, 0)));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_hus, file, p));
  ASSERT_EQ(p.stitches.size(), 12u);  // home, 10 stitches, end
  EXPECT_DOUBLE_EQ(p.stitches[10].x, 5.0);
  EXPECT_EQ(p.stitches[11].flags, END);
  EXPECT_EQ(p.threads.at(0), (Thread{0, 0, 231, "Blue", "005"}));
}

TEST(HusFileTest, ReaderClampsChartIndexAndHandlesCommandsThatMove) {
  // Index 40 is beyond the chart; a color change carrying (3, 4) travels
  // first; a trim carrying (1, 0) cuts first.
  const Bytes file = hus_file(4, {40, 0, 2, 0}, literal_stream({0x84, 0x88, 0x80, 0x90}),
                              literal_stream({3, 1, 1, 0}), literal_stream({4, 0, 0, 0}));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_hus, file, p));
  const std::vector<Stitch> expected{
      {JUMP, 0.0, 0.0, 0}, {JUMP, 0.3, 0.4, 0},   {STOP, 0.3, 0.4, 0},   {TRIM, 0.3, 0.4, 1},
      {JUMP, 0.4, 0.4, 1}, {NORMAL, 0.5, 0.4, 1}, {END, 0.5, 0.4, 1},
  };
  ASSERT_EQ(p.stitches.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.stitches[i].flags, expected[i].flags) << i;
    EXPECT_NEAR(p.stitches[i].x, expected[i].x, 1e-9) << i;
    EXPECT_NEAR(p.stitches[i].y, expected[i].y, 1e-9) << i;
    EXPECT_EQ(p.stitches[i].color, expected[i].color) << i;
  }
  EXPECT_EQ(p.threads.at(0).description, "Light Brown");  // index 28
  EXPECT_EQ(p.threads.at(1).description, "Green");
}

TEST(HusFileTest, ReaderRejectsMalformedFiles) {
  const Bytes attr = literal_stream({0x80, 0x90}), zero = literal_stream({0, 0});
  Bytes good = hus_file(2, {0, 0}, attr, zero, zero);
  {
    Pattern p;
    ASSERT_TRUE(testing::read_into(read_hus, good, p));
  }
  auto with = [&](std::size_t at, std::uint32_t v) {
    Bytes b = good;
    patch_u32le(b, at, v);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"bad magic", with(0, 0x00C8AF5C)},
      {"no records", with(4, 0)},
      {"more records than the streams hold", with(4, 3)},
      {"absurd record count", with(4, 0xFFFFFFF0)},
      {"colour list runs into the streams", with(8, 5)},
      {"attribute stream inside the header", with(20, 40)},
      {"streams out of order", with(24, 70)},
      {"stream beyond the end", with(28, 5000)},
      {"header only", Bytes(good.begin(), good.begin() + 42)},
      {"cut in the last stream", Bytes(good.begin(), good.end() - 1)},
  };
  for (const Case& c : cases) {
    Pattern p;
    EXPECT_FALSE(testing::read_into(read_hus, c.file, p)) << c.name;
  }
}

TEST(HusFileTest, ReaderSurvivesDamagedInput) {
  Bytes file;
  ASSERT_TRUE(write_hus(testing::small_pattern(), file));
  testing::fuzz_reader(read_hus, file, 0x4855u, 2 * (1u << 21) + 2);
  // A file whose streams use code tables, not only literals.
  const Bytes block = coded_block();
  Bytes attributes(14, 0x80);
  attributes.push_back(0x90);
  const Bytes attr = literal_stream(attributes);
  const Bytes coded = hus_file(15, {0x05, 0x00}, attr, block, block);
  {
    Pattern p;
    ASSERT_TRUE(testing::read_into(read_hus, coded, p));
  }
  testing::fuzz_reader(read_hus, coded, 0x4856u, 2 * (1u << 21) + 2);
}

}  // namespace
}  // namespace embroidery
