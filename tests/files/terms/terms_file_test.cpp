// The terms-of-use record: what the reader takes as a record and what it
// refuses, the exact written text, and the write into a missing folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "files/terms/terms_file.h"

namespace {

using terms::StoredTerms;

struct RecordCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string text;
  // Empty when the text has to be refused.
  std::optional<StoredTerms> expected;
};

// Holds no state; it only ties the cases to the TEST_P body.
class TermsRecordRead : public testing::TestWithParam<RecordCase> {};

TEST_P(TermsRecordRead, ReadsOrRefuses) {
  const RecordCase& c = GetParam();
  // Comparing optionals covers both outcomes: two empty ones are equal, and two filled ones are
  // equal when their records are.
  EXPECT_EQ(terms::parse_stored_terms(c.text), c.expected) << c.text;
}

// Shared by the cases that spell the same record in different ways.
const StoredTerms kOne{1, 1700000000};

// The limits come in pairs. Version is unsigned 32-bit, so 4294967295 is read and 4294967296
// refused; seconds are signed 64-bit, so the lowest value is read and 9223372036854775808, one
// past the highest, refused. Even 1.0 is no version, as a fraction part is refused whatever its
// value. A "version" nested inside a skipped key doesn't count as a repeat, but bad UTF-8 in a key
// that would be skipped still refuses the whole text.
INSTANTIATE_TEST_SUITE_P(
    Texts, TermsRecordRead,
    testing::Values(
        RecordCase{"written_form", "{\n  \"version\": 1,\n  \"accepted_at\": 1700000000\n}", kOne},
        RecordCase{"keys_swapped_compact", "{\"accepted_at\":1700000000,\"version\":1}", kOne},
        RecordCase{"whitespace_everywhere", " \t\r\n{ \"version\" :\t1 ,\r\n\"accepted_at\": 1700000000 }\n \t\r\n",
                   kOne},
        RecordCase{"extra_keys_skipped_at_any_depth",
                   "{\"note\": {\"version\": \"x\", \"a\": [1, {\"b\": null}]}, \"version\": 1, \"list\": [true],"
                   " \"accepted_at\": 1700000000, \"more\": 2.5}",
                   kOne},
        RecordCase{"version_zero", "{\"version\": 0, \"accepted_at\": 5}", StoredTerms{0, 5}},
        RecordCase{"version_five", "{\"version\": 5, \"accepted_at\": 5}", StoredTerms{5, 5}},
        RecordCase{"version_largest", "{\"version\": 4294967295, \"accepted_at\": 0}", StoredTerms{4294967295u, 0}},
        RecordCase{"negative_seconds", "{\"version\": 1, \"accepted_at\": -86400}", StoredTerms{1, -86400}},
        RecordCase{"seconds_extremes", "[1, -9223372036854775808]",
                   StoredTerms{1, std::numeric_limits<std::int64_t>::min()}},
        RecordCase{"array_form", "[1, 0]", StoredTerms{1, 0}},
        RecordCase{"empty_text", "", std::nullopt},
        RecordCase{"not_json", "version=1", std::nullopt},
        RecordCase{"missing_seconds", "{\"version\": 1}", std::nullopt},
        RecordCase{"missing_version", "{\"accepted_at\": 1}", std::nullopt},
        RecordCase{"version_twice", "{\"version\": 1, \"version\": 1, \"accepted_at\": 1}", std::nullopt},
        RecordCase{"seconds_twice", "{\"version\": 1, \"accepted_at\": 1, \"accepted_at\": 1}", std::nullopt},
        RecordCase{"fractional_seconds", "{\"version\": 1, \"accepted_at\": 1.5}", std::nullopt},
        RecordCase{"fractional_version", "{\"version\": 1.0, \"accepted_at\": 1}", std::nullopt},
        RecordCase{"negative_version", "{\"version\": -1, \"accepted_at\": 1}", std::nullopt},
        RecordCase{"version_too_large", "{\"version\": 4294967296, \"accepted_at\": 1}", std::nullopt},
        RecordCase{"seconds_too_large", "{\"version\": 1, \"accepted_at\": 9223372036854775808}", std::nullopt},
        RecordCase{"version_as_text", "{\"version\": \"1\", \"accepted_at\": 1}", std::nullopt},
        RecordCase{"seconds_as_object", "{\"version\": 1, \"accepted_at\": {}}", std::nullopt},
        RecordCase{"version_as_array", "{\"version\": [1], \"accepted_at\": 1}", std::nullopt},
        RecordCase{"trailing_text", "{\"version\": 1, \"accepted_at\": 1} x", std::nullopt},
        RecordCase{"second_value", "{\"version\": 1, \"accepted_at\": 1}{}", std::nullopt},
        RecordCase{"array_too_short", "[1]", std::nullopt},
        RecordCase{"array_too_long", "[1, 0, 0]", std::nullopt},
        RecordCase{"array_nested", "[[1], 0]", std::nullopt},
        RecordCase{"array_text_element", "[\"1\", 0]", std::nullopt},
        RecordCase{"bare_number", "1", std::nullopt},
        RecordCase{"invalid_utf8_in_key", "{\"versi\xff\": 2, \"version\": 1, \"accepted_at\": 1}", std::nullopt},
        RecordCase{"invalid_utf8_after", "{\"version\": 1, \"accepted_at\": 1}\xc3", std::nullopt}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The same text is used for writing and reading, so the two sides can't drift apart unnoticed.
TEST(TermsRecordWrite, FourLinesWithoutFinalLineFeedAndReadBack) {
  const struct {
    StoredTerms record;
    const char* text;
  } cases[] = {
      {{1, 1700000000}, "{\n  \"version\": 1,\n  \"accepted_at\": 1700000000\n}"},
      {{1, 0}, "{\n  \"version\": 1,\n  \"accepted_at\": 0\n}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terms::format_stored_terms(c.record), c.text);
    EXPECT_EQ(terms::parse_stored_terms(c.text), c.record);
  }
  // A clock before 1970 records 0.
  EXPECT_EQ(terms::acceptance_seconds(-5), 0);
  // Only negative clock values are changed. The reader itself doesn't clamp: a stored -86400 is
  // read as it is.
  EXPECT_EQ(terms::acceptance_seconds(1700000000), 1700000000);
}

TEST(TermsRecordWrite, MakesTheMissingFolderAndReplacesAnOldRecord) {
  // The name holds the process id but no test name, so another test in this program needs a
  // different folder name.
  const auto root = std::filesystem::temp_directory_path() / ("tolvane-terms-file-" + std::to_string(::getpid()));
  // Root itself must be absent too, so that the first write has to make all three levels: root,
  // "a" and "tolvane".
  std::filesystem::remove_all(root);
  const auto path = root / "a" / "tolvane" / "terms.json";
  ASSERT_TRUE(terms::write_terms_file(path, {1, 42}).ok());
  // The parentheses around the record are needed: the macro would otherwise split its arguments at
  // the comma inside the braces.
  EXPECT_EQ(terms::read_terms_file(path), (StoredTerms{1, 42}));
  // The seconds go from 42 to 43, so the check below can tell the new record from the old one.
  ASSERT_TRUE(terms::write_terms_file(path, {1, 43}).ok());
  // Read as raw bytes and not through read_terms_file, which accepts other spacing and would hide
  // a change in the written form.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "{\n  \"version\": 1,\n  \"accepted_at\": 43\n}");
  // A folder that cannot be made fails the write with a message.
  const auto blocked = root / "file";
  // A regular file stands where a folder is needed, so "tolvane" can't be created below it. Unlike
  // permission bits, this stops root as well.
  std::ofstream(blocked) << "x";
  const auto failed = terms::write_terms_file(blocked / "tolvane" / "terms.json", {1, 1});
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().message.empty());
  // A missing file is no record.
  EXPECT_EQ(terms::read_terms_file(root / "none.json"), std::nullopt);
  std::filesystem::remove_all(root);
}

}  // namespace
