// Hostile machine files: files made only of color changes, more stitches
// than any design, hus streams that declare huge record counts or start a
// new code table for every byte. Each read ends with a clear error (or, for
// the table-heavy hus stream, a plain result) after work bounded by the
// caps, whatever the file asks for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "embroidery/bytes.h"
#include "embroidery/formats.h"
#include "format_testing.h"

namespace embroidery {
namespace {

using testing::Outcome;

// `n` copies of a record.
Bytes repeated(std::initializer_list<int> record, std::size_t n) {
  Bytes out;
  out.reserve(record.size() * n + 16);
  for (std::size_t i = 0; i < n; ++i) put_bytes(out, record);
  return out;
}

Bytes dst_of(const Bytes& body) {
  Bytes f(512 + body.size(), ' ');
  std::copy(body.begin(), body.end(), f.begin() + 512);
  put_bytes(f, {0x00, 0x00, 0xF3});
  return f;
}

Bytes tap_of(Bytes body) {
  put_bytes(body, {0x00, 0x00, 0xF3});
  return body;
}

Bytes jef_of(const Bytes& stream) {
  Bytes f;
  put_u32le(f, 116);
  put_fill(f, 112, 0);  // no colors listed
  f.insert(f.end(), stream.begin(), stream.end());
  put_bytes(f, {0x80, 0x10});
  return f;
}

Bytes xxx_of(const Bytes& stream) {
  Bytes f(0x100 + stream.size(), 0);
  std::copy(stream.begin(), stream.end(), f.begin() + 0x100);
  put_bytes(f, {0x7F, 0x7F, 0x02, 0x14, 0, 0});
  return f;
}

// A pes file whose pec block lists one color and holds `stream`.
Bytes pes_of(const Bytes& stream) {
  Bytes f;
  put_text(f, "#PES0001");
  put_u32le(f, 12);
  Bytes pec(528, ' ');
  pec[48] = 0;  // one color entry
  pec[49] = 1;
  f.insert(f.end(), pec.begin(), pec.end());
  f.insert(f.end(), stream.begin(), stream.end());
  put_u8(f, 0xFF);
  return f;
}

// A vp3 file with `blocks` color blocks of one stitch each.
Bytes vp3_of(std::size_t blocks) {
  auto tag = [](Bytes& f, std::uint8_t t) {
    put_bytes(f, {0, t, 0});
    const std::size_t at = f.size();
    put_u32be(f, 0);
    return at;
  };
  auto close = [](Bytes& f, std::size_t at) { patch_u32be(f, at, static_cast<std::uint32_t>(f.size() - at - 4)); };
  Bytes f;
  put_text(f, std::string_view("%vsm%\0", 6));
  put_u16be(f, 0);
  const std::size_t file_len = tag(f, 0x02);
  put_u16be(f, 0);
  put_fill(f, 16 + 4, 0);
  put_bytes(f, {0x00, 0xFF, 0x0C, 0x00, 0x01});
  const std::size_t design_len = tag(f, 0x03);
  put_fill(f, 8 + 3 + 24, 0);
  put_u16be(f, 0);
  put_fill(f, 2 + 16 + 6, 0);
  put_u16be(f, 0);
  put_u16be(f, static_cast<std::uint32_t>(blocks));
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t color_len = tag(f, 0x05);
    put_fill(f, 8, 0);
    put_bytes(f, {1, 0, 9, 9, 9, 0, 0, 0, 5, 40});
    put_fill(f, 6 + 8, 0);
    const std::size_t stitch_len = tag(f, 0x01);
    put_bytes(f, {0x0A, 0xF6, 0x00, 0x01, 0x00});
    close(f, stitch_len);
    put_u8(f, 0);
    close(f, color_len);
  }
  close(f, design_len);
  close(f, file_len);
  return f;
}

// Bits, most significant first, as the hus streams are read.
class HusStreamBits {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) out_.push_back(0);
      if (value >> i & 1) out_.back() |= static_cast<std::uint8_t>(0x80u >> (used_ % 8));
      ++used_;
    }
  }
  const Bytes& bytes() const { return out_; }

 private:
  Bytes out_;
  std::size_t used_ = 0;
};

// A hus stream of `n` blocks of one token each. Every block sends a
// literal table whose codes are 16 bits long (a decoder that builds a
// 2^16-entry lookup table per block does 65,536 steps per 8 input bytes),
// then the literal 0.
Bytes one_literal_blocks(std::size_t n) {
  HusStreamBits w;
  for (std::size_t i = 0; i < n; ++i) {
    w.put(1, 16);   // one token
    w.put(0, 5);    // length table: a single value,
    w.put(18, 5);   //   18, so every literal/length code is 16 bits long
    w.put(2, 9);    // two literal/length symbols (0 and 1)
    w.put(0, 5);    // distance table: a single value,
    w.put(0, 5);    //   0
    w.put(0, 16);   // the token: symbol 0, the byte 0
  }
  return w.bytes();
}

// A hus file whose three streams are `stream`, declaring `count` records
// and `colors` colors (the color list itself is left out unless it fits).
Bytes hus_of(std::uint32_t count, std::uint32_t colors, const Bytes& stream) {
  Bytes f;
  put_u32le(f, 0x00C8AF5B);
  put_u32le(f, count);
  put_u32le(f, colors);
  put_fill(f, 8, 0);
  const std::size_t at = 42;
  for (std::size_t k = 0; k < 3; ++k) put_u32le(f, static_cast<std::uint32_t>(at + k * stream.size()));
  put_fill(f, 10, 0);
  for (int k = 0; k < 3; ++k) f.insert(f.end(), stream.begin(), stream.end());
  return f;
}

struct HostileCase {
  const char* name;
  testing::Reader read;
  std::function<Bytes()> make;
  Outcome outcome;
  const char* message;  // a part of the error
};

TEST(HostileFileTest, EveryReadEndsWithinTheCapsWithAClearError) {
  const std::size_t blocks = kMaxReadColorBlocks + 10;
  const std::size_t stitches = kMaxReadStitches + 10;
  const HostileCase cases[] = {
      {"dst_only_color_changes", read_dst, [&] { return dst_of(repeated({0x00, 0x00, 0xC3}, blocks)); },
       Outcome::Refused, "color blocks"},
      {"dst_more_stitches_than_any_design", read_dst, [&] { return dst_of(repeated({0x01, 0x00, 0x03}, stitches)); },
       Outcome::Refused, "stitches"},
      {"dst_only_jumps", read_dst, [&] { return dst_of(repeated({0x01, 0x00, 0x83}, stitches)); }, Outcome::Refused,
       "stitches"},
      {"tap_only_color_changes", read_tap, [&] { return tap_of(repeated({0x00, 0x00, 0xC3}, blocks)); },
       Outcome::Refused, "color blocks"},
      {"exp_only_color_changes", read_exp, [&] { return repeated({0x80, 0x01, 0x00, 0x00}, blocks); },
       Outcome::Refused, "color blocks"},
      {"exp_more_stitches_than_any_design", read_exp, [&] { return repeated({0x01, 0x00}, stitches); },
       Outcome::Refused, "stitches"},
      {"jef_only_color_changes", read_jef, [&] { return jef_of(repeated({0x80, 0x01, 0x00, 0x00}, blocks)); },
       Outcome::Refused, "color blocks"},
      {"xxx_only_color_changes", read_xxx, [&] { return xxx_of(repeated({0x7F, 0x08, 0x00, 0x00}, blocks)); },
       Outcome::Refused, "color blocks"},
      {"pes_only_color_changes", read_pes, [&] { return pes_of(repeated({0xFE, 0xB0, 0x02}, blocks)); },
       Outcome::Refused, "color blocks"},
      {"vp3_more_color_blocks_than_any_design", read_vp3, [&] { return vp3_of(blocks); }, Outcome::Refused,
       "color blocks"},
      {"hus_record_count_beyond_the_cap", read_hus,
       [&] { return hus_of(static_cast<std::uint32_t>(stitches), 0, one_literal_blocks(4)); }, Outcome::Refused,
       "records"},
      {"hus_color_count_beyond_the_cap", read_hus,
       [&] {
         Bytes f = hus_of(4, static_cast<std::uint32_t>(blocks), one_literal_blocks(4));
         // Make room for the listed colors before the streams.
         const std::uint32_t at = 42 + 2 * static_cast<std::uint32_t>(blocks);
         Bytes g(f.begin(), f.begin() + 42);
         patch_u32le(g, 20, at);
         const std::size_t stream = (f.size() - 42) / 3;
         patch_u32le(g, 24, static_cast<std::uint32_t>(at + stream));
         patch_u32le(g, 28, static_cast<std::uint32_t>(at + 2 * stream));
         put_fill(g, 2 * blocks, 0);
         g.insert(g.end(), f.begin() + 42, f.end());
         return g;
       },
       Outcome::Refused, "colors"},
      // Thousands of blocks, each with a 16-bit code: read in time
      // proportional to the input, not to 2^16 per block.
      {"hus_one_literal_blocks", read_hus, [] { return hus_of(20000, 0, one_literal_blocks(20000)); }, Outcome::Clean,
       ""},
      {"edr_more_colors_than_any_design", read_edr, [&] { return Bytes(4 * blocks, 0); }, Outcome::Refused,
       "colors"},
  };
  for (const HostileCase& c : cases) {
    const Bytes file = c.make();
    const auto r = c.read(file);
    ASSERT_EQ(testing::outcome_of(r), c.outcome) << c.name;
    if (c.outcome == Outcome::Refused) {
      EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.name << ": " << r.error().message;
      EXPECT_NE(r.error().message.find("cannot be read"), std::string::npos) << c.name << ": " << r.error().message;
    } else {
      EXPECT_LE(r->pattern.stitches.size(), kMaxReadStitches) << c.name;
    }
  }
}

TEST(HostileFileTest, AFileJustWithinTheCapsIsRead) {
  Pattern p;
  const Bytes file = dst_of(repeated({0x00, 0x00, 0xC3}, kMaxReadColorBlocks - 1));
  ASSERT_EQ(testing::read_outcome(read_dst, file, p), Outcome::Clean);
  EXPECT_EQ(p.threads.size(), kMaxReadColorBlocks);
}

}  // namespace
}  // namespace embroidery
