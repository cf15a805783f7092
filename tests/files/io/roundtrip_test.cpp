// Writing a record and reading it back gives the same record, and writing
// that again gives the same bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "files/io/codec.h"
#include "samples.h"

namespace {

// A failed write is recorded but does not stop the test. The caller then gets an empty string and
// carries on with that.
std::string write(const io::SaveFile& f) {
  auto out = io::write_save_file(f);
  EXPECT_TRUE(out.ok());
  return out ? out.value() : std::string();
}

// Compares twice: the records through operator==, then the text of a second write, which also
// catches a difference that operator== does not see, such as -0.0 against 0.0. A failed ASSERT
// leaves only this helper, so a calling loop goes on to its next case.
void expect_round_trip(const io::SaveFile& original) {
  const std::string bytes = write(original);
  auto read = io::read_save_file(bytes);
  ASSERT_TRUE(read.ok()) << read.error().text() << "\n" << bytes;
  EXPECT_TRUE(read.value() == original) << bytes;
  EXPECT_EQ(write(read.value()), bytes);
}

TEST(CodecRoundTrip, EveryRecordKindWithEveryOptionalPresent) {
  expect_round_trip(codec_test::sample_design(true));
}

TEST(CodecRoundTrip, EveryRecordKindWithEveryOptionalAbsent) {
  expect_round_trip(codec_test::sample_design(false));
}

TEST(CodecRoundTrip, RandomDesigns) {
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    // Adds the seed to a failure message, so the failing design can be built again on its own with
    // random_design(seed).
    SCOPED_TRACE(seed);
    expect_round_trip(codec_test::random_design(seed));
  }
}

TEST(CodecRoundTrip, FontsWithAndWithoutOptionalParts) {
  for (bool with_optionals : {true, false}) {
    const font::TolvFont original = codec_test::sample_font(with_optionals);
    std::string bytes;
    font::serialize_font_file(bytes, original);
    io::JsonReader r(bytes);
    font::TolvFont back;
    ASSERT_TRUE(font::deserialize_font_file(r, back) && r.finish()) << r.error().text();
    EXPECT_TRUE(back == original) << bytes;
    std::string again;
    font::serialize_font_file(again, back);
    EXPECT_EQ(again, bytes);
  }
}

// Every finite float reads back as the same bits; non-finite values are
// written as 0.0 so that the file stays readable.
TEST(CodecRoundTrip, FloatsKeepTheirBits) {
  std::uint32_t bits = 0x12345678u;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, and this multiplier and increment visit each 32-bit
    // value once before repeating, so the 20000 patterns are distinct and the same on each run.
    bits = bits * 1664525u + 1013904223u;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    std::string text;
    io::append_f32(text, v);
    float back = 0.0f;
    io::JsonReader r(text);
    ASSERT_TRUE(io::read_json(r, back)) << text;
    std::uint32_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    // Comparing bits instead of floats tells -0.0 from 0.0.
    ASSERT_EQ(back_bits, bits) << text;
  }
}

// A plain round trip cannot be used here, because the zeros that come back differ from the values
// that went in.
TEST(CodecRoundTrip, NonFiniteNumbersAreWrittenAsZero) {
  io::SaveFile f;
  io::SavedObject o;
  o.stitch_style = io::RunningStyle{std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity()};
  o.start_point = io::Point{-std::numeric_limits<float>::infinity(), 1.0f};
  f.objects.push_back(o);
  const std::string bytes = write(f);
  EXPECT_NE(bytes.find("\"spacing_mm\":0.0,\"random_fraction\":0.0"), std::string::npos);
  EXPECT_NE(bytes.find("\"start_point\":[0.0,1.0]"), std::string::npos);
  auto back = io::read_save_file(bytes);
  ASSERT_TRUE(back.ok()) << back.error().text();
  EXPECT_EQ(std::get<io::RunningStyle>(back.value().objects[0].stitch_style).spacing_mm, 0.0f);
}

TEST(CodecRoundTrip, LegacyHoopIsReadButNeverWritten) {
  io::SaveFile f;
  f.hoop = io::SavedHoop{};
  const std::string bytes = write(f);
  // The closing quote in the search text keeps a "hoops" key from matching.
  EXPECT_EQ(bytes.find("\"hoop\""), std::string::npos);
}

// Motifs nest objects inside stitch styles; a design nested deeper than the
// reader accepts is refused by the writer instead of producing a file that
// cannot be opened.
TEST(CodecRoundTrip, TooDeeplyNestedMotifsAreNotWritten) {
  // Each pass wraps the previous object in a motif inside a new object, so nested(20) holds 21
  // objects with a guide at the centre.
  auto nested = [](int levels) {
    io::SavedObject o;
    o.stitch_style = io::GuideStyle{};
    for (int i = 0; i < levels; ++i) {
      io::SavedSatinMotif m;
      m.objects.push_back(o);
      io::SavedObject outer;
      outer.stitch_style = io::MotifStyle{1.0f, 0.0f, m};
      o = outer;
    }
    io::SaveFile f;
    f.objects.push_back(o);
    return f;
  };
  expect_round_trip(nested(20));
  auto deep = io::write_save_file(nested(30));
  ASSERT_FALSE(deep.ok());
  // Checks the reason too, so a refusal for some other cause does not pass.
  EXPECT_NE(deep.error().message.find("recursion limit exceeded"), std::string::npos);
}

}  // namespace
