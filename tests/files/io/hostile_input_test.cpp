// Malformed and hostile input fails cleanly: truncated documents, random
// changes to valid ones, deep nesting, huge numbers and random bytes. Every
// case runs a fixed number of deterministic iterations.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "files/io/codec.h"
#include "samples.h"

namespace {

// Reads the text; when it reads, what is written from it reads back, and
// from then on reading and writing change nothing. (The first writing may
// change values: a non-finite value held in memory is written as 0.0.)
void read_cleanly(const std::string& text) {
  // Both outcomes are accepted here, since a random change can leave a text valid. What counts is
  // that a refusal carries a message and a line number counted from 1.
  auto r = io::read_save_file(text);
  if (!r) {
    EXPECT_FALSE(r.error().message.empty());
    EXPECT_GE(r.error().line, 1u);
    return;
  }
  auto written = io::write_save_file(r.value());
  // ASSERT_TRUE leaves only this helper, so a caller's loop goes on with its next text after a
  // failure.
  ASSERT_TRUE(written.ok());
  auto again = io::read_save_file(written.value());
  ASSERT_TRUE(again.ok()) << again.error().text();
  const std::string rewritten = io::write_save_file(again.value()).value();
  EXPECT_EQ(rewritten, written.value());
  auto third = io::read_save_file(rewritten);
  ASSERT_TRUE(third.ok());
  // The comparison starts from the second reading, not from r, because only values that have been
  // written once are expected to stay the same.
  EXPECT_TRUE(third.value() == again.value());
}

std::string small_document() {
  io::SaveFile f = codec_test::random_design(7);
  // Cuts the fonts to one at most and leaves an empty list empty. The truncation test parses each
  // prefix, so its work grows with the square of this document's length.
  f.embedded_fonts.resize(std::min<std::size_t>(f.embedded_fonts.size(), 1));
  return io::write_save_file(f).value();
}

TEST(CodecHostileInput, EveryTruncationFails) {
  const std::string doc = small_document();
  // Runs from the empty text to the document without its last byte. The document must therefore
  // end in a byte that it needs: after a trailing line break, for instance, the longest prefix
  // would still be complete JSON.
  for (std::size_t n = 0; n < doc.size(); ++n) {
    auto r = io::read_save_file(std::string_view(doc).substr(0, n));
    ASSERT_FALSE(r.ok()) << n;
    // The error has to lie at the cut itself: a text cut after 12 bytes reports column 12, the
    // empty text column 0.
    EXPECT_EQ(r.error().column, n) << r.error().text();
  }
  EXPECT_TRUE(io::read_save_file(doc).ok());
}

TEST(CodecHostileInput, RandomChangesToAValidDocument) {
  const std::string doc = small_document();
  // The standard fixes the sequence of mt19937, and plain remainders are used instead of the
  // library's distributions, whose results may differ between implementations. A failing iteration
  // can thus be repeated anywhere.
  std::mt19937 rng(20240611u);
  // The characters of JSON's structure, escapes, numbers and the words true, false and null, so
  // that many changes get past the first syntax check.
  const char alphabet[] = "{}[]:,\"\\0123456789-+.eEtrufalsn u";
  for (int i = 0; i < 3000; ++i) {
    std::string text = doc;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, which is valid for inserting at the end; the overwrite
      // below has to exclude it. The added 1 also avoids a remainder by zero should the text
      // become empty.
      const std::size_t at = rng() % (text.size() + 1);
      // About one draw in four is an arbitrary byte, including zero and bytes that are not valid
      // UTF-8. The subtraction keeps the array's terminating zero out of the other draws.
      const char c = (rng() % 4 == 0) ? static_cast<char>(rng() % 256)
                                      : alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 3) {
        case 0:
          if (at < text.size()) text[at] = c;
          break;
        case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        default:
          // Erases 1 to 8 bytes; erase stops at the end of the text, so a count of 8 with two
          // bytes left removes two.
          if (at < text.size()) text.erase(at, 1 + rng() % 8);
      }
    }
    read_cleanly(text);
  }
}

TEST(CodecHostileInput, RandomBytes) {
  std::mt19937 rng(7u);
  for (int i = 0; i < 3000; ++i) {
    std::string text(rng() % 64, '\0');
    for (auto& c : text) c = static_cast<char>(rng() % 256);
    // Odd iterations put the random bytes inside the objects list of a valid opening; otherwise
    // nearly all texts would fail at their first byte.
    if (i % 2) text = R"({"version":35,"objects":[)" + text;
    read_cleanly(text);
  }
}

TEST(CodecHostileInput, DeepNesting) {
  const std::string opens[] = {"[", R"({"a":)", R"({"version":35,"objects":[],"x":)"};
  for (const auto& open : opens) {
    std::string text;
    // Nothing is ever closed, so the text is sure to fail. The message check below shows that the
    // reader stopped at its depth limit or at a wrong type, not at the end of the input.
    for (int i = 0; i < 200000; ++i) text += open;
    auto r = io::read_save_file(text);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message == "recursion limit exceeded" ||
                r.error().message.rfind("invalid type", 0) == 0)
        << r.error().text();
  }
  // Motifs nested inside motifs through the records themselves.
  std::string style = R"("Guide")";
  // Builds from the inside out. Each pass adds five levels (three objects, the list and the record
  // in it), so 60 passes give 300. The brackets are balanced, which leaves depth as the only
  // expected reason to refuse.
  for (int i = 0; i < 60; ++i)
    style = R"({"Motif":{"width_mm":1,"motif":{"name":"m","length_mm":1,"width_mm":1,"objects":[)"
            R"({"id":1,"name":"a","visible":true,"segments":[],"stitch_style":)" +
            style + "}]}}}";
  auto r = io::read_save_file(R"({"version":35,"objects":[{"id":1,"name":"a","visible":true,)"
                              R"("segments":[],"stitch_style":)" +
                              style + "}]}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "recursion limit exceeded");
}

TEST(CodecHostileInput, HugeNumbersAndLongTokens) {
  const std::string digits(100000, '9');
  // Each text is paired with the start of its expected error, where an empty string means that it
  // must be read. Thirty nines still fit a double and fail by type, while 100,000 nines exceed its
  // range. The 100,000 backslashes form 50,000 escaped pairs; an odd number would escape the
  // closing quote. The references entry is used again below by its index, 9, so an insertion
  // before it must adjust that index.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version":)" + digits + R"(,"objects":[]})", "number out of range"},
      {R"({"version":)" + std::string(30, '9') + R"(,"objects":[]})",
       "invalid type: floating point"},
      {R"({"version":35,"objects":[],"settings":{"trim":{"jump_mm":1e)" + digits + "}}}",
       "number out of range"},
      {R"({"version":35,"objects":[],"settings":{"trim":{"jump_mm":1e-)" + digits + "}}}", ""},
      {R"({"version":35,"objects":[],"settings":{"trim":{"jump_mm":0.)" + digits + "}}}", ""},
      // Skipped values are only scanned, whatever their size.
      {R"({"version":35,"objects":[],"x":1e)" + digits + "}", ""},
      {R"({"version":35,"objects":[],"x":-)" + digits + "}", ""},
      {R"({"version":35,"objects":[],"x":")" + std::string(100000, 'a') + R"("})", ""},
      {R"({"version":35,"objects":[],"x":")" + std::string(100000, '\\') + R"("})", ""},
      {R"({"version":35,"objects":[],"references":[{"path":"p","opacity":1e39,)"
       R"("position_mm":[-1e39,1)" + std::string(300, '0') + R"(],"visible":true}]})",
       ""},
      {R"({"version":35,"objects":[],"selected_idx":18446744073709551616})",
       "invalid type: floating point"},
      {R"({"version":35,"objects":[],"x":-})", "invalid number"},
      {R"({"version":35,"objects":[],"x":1.})", "invalid number"},
      {R"({"version":35,"objects":[],"x":1e+})", "invalid number"},
  };
  for (const auto& [text, prefix] : cases) {
    auto r = io::read_save_file(text);
    const std::string message = r ? std::string() : r.error().message;
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << text.substr(0, 80);
    // The prefix comparison holds for any message when the prefix is empty, so success needs its
    // own check.
    if (prefix.empty()) {
      EXPECT_TRUE(r.ok()) << message;
    }
  }
  // Out-of-range floats read as the largest finite value of their sign, so
  // writing them back keeps them.
  auto r = io::read_save_file(std::get<0>(cases[9]));
  ASSERT_TRUE(r.ok());
  const float max = std::numeric_limits<float>::max();
  const auto& ref = r.value().references.at(0);
  // 1e39 lies above the largest float, about 3.4e38; the y value, 1 followed by 300 zeros, fits a
  // double but not a float.
  EXPECT_EQ(ref.opacity, max);
  EXPECT_EQ(ref.position_mm.x, -max);
  EXPECT_EQ(ref.position_mm.y, max);
  auto again = io::read_save_file(io::write_save_file(r.value()).value());
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again.value() == r.value());
}

TEST(CodecHostileInput, LongListsAreReadInOnePass) {
  std::string rgba = "[0";
  for (int i = 0; i < 200000; ++i) rgba += ",255";
  rgba += "]";
  auto r = io::read_save_file(
      R"({"version":35,"objects":[],"generators":[{"id":1,"source":{"PixelArt":{"w":4000000000,)"
      R"("h":4000000000,"rgba":)" + rgba + R"(,"max_colors":1,"palette":[],"indices":[],)"
      R"("module_mm":1,"spacing_mm":1,"pull_comp_mm":0,"checkerboard":false}}}]})");
  ASSERT_TRUE(r.ok()) << r.error().text();
  // The sizes stay as stored; the lists hold what the file held.
  const auto& art = std::get<io::PixelArtParams>(r.value().generators[0].source);
  // One leading 0 and 200,000 repeats of 255 make 200,001 entries. The list's length comes from
  // the file's list, not from w and h, whose product would be 1.6e19.
  EXPECT_EQ(art.rgba.size(), 200001u);
  EXPECT_EQ(art.w, 4000000000u);
}

}  // namespace
