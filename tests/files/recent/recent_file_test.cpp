/*
 * Checks the text form of a recent-files list and the editing of that list in memory. Reading is
 * tested alone against a table of texts, then writing is tested by feeding its output back to the
 * reader. The last test runs remember and forget on a plain vector of paths, which both change in
 * place. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "files/recent/recent_file.h"

namespace {

using recent::read_recent_files;
using Paths = std::vector<std::filesystem::path>;
using Strings = std::vector<std::string>;

TEST(RecentFile, ReadsExactlyOneArrayOfStrings) {
  std::string many = "[";
  Strings many_paths;
  for (int i = 0; i < 25; ++i) {
    many_paths.push_back("/d/" + std::to_string(i) + ".tlvds");
    // The comma goes before an entry, and i = 0 gets none, so the array has no trailing comma that
    // would make it invalid JSON.
    many += (i ? ",\"" : "\"") + many_paths.back() + "\"";
  }
  many += "]";
  struct Case {
    const char* name;
    std::string text;
    // nullopt means the whole text is refused; an empty list is a successful read, which is how
    // "[]" differs from "".
    std::optional<Strings> want;
  };
  const Case cases[] = {
      {"empty array", "[]", Strings{}},
      {"whitespace around", " \r\n\t[ \"a\" ]\n", Strings{"a"}},
      {"twenty-five in order", many, many_paths},
      {"duplicates and empty strings stay", R"(["/a", "", "/a"])", Strings{"/a", "", "/a"}},
      {"escaped backslashes", R"(["C:\\designs\\rose.tlvds"])", Strings{"C:\\designs\\rose.tlvds"}},
      {"empty text", "", std::nullopt},
      {"object holding the array", R"({"files": ["/a"]})", std::nullopt},
      {"number", "3", std::nullopt},
      {"null", "null", std::nullopt},
      {"a number among the strings", R"(["/a", 1, "/b"])", std::nullopt},
      {"nested array", R"([["/a"]])", std::nullopt},
      {"second array after it", R"(["/a"] ["/b"])", std::nullopt},
      {"text after it", R"(["/a"] x)", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF[\"/a\"]", std::nullopt},
      {"invalid UTF-8", "[\"\xC0\xAF\"]", std::nullopt},
      {"unterminated", R"(["/a")", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_recent_files(c.text), c.want) << c.name;
}

TEST(RecentFile, WrittenListReadsBack) {
  // Quotes and backslashes must be escaped in JSON, so these paths come back intact only if the
  // writer escapes them.
  const Paths paths{"/home/u/rose.tlvds", "/tmp/a \"quoted\" name.tlvds", "C:\\x\\y.tlvds"};
  const std::string text = recent::write_recent_files(paths);
  EXPECT_EQ(text.substr(0, 5), "[\n  \"");
  const auto back = read_recent_files(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (Strings{"/home/u/rose.tlvds", "/tmp/a \"quoted\" name.tlvds", "C:\\x\\y.tlvds"}));
  EXPECT_EQ(read_recent_files(recent::write_recent_files({})), Strings{});
}

TEST(RecentFile, RememberPutsThePathFirstOnceAndKeepsTen) {
  Paths list;
  for (int i = 0; i < 10; ++i) recent::remember(list, "/d/" + std::to_string(i));
  EXPECT_EQ(list.front(), "/d/9");
  EXPECT_EQ(list.size(), 10u);
  // An entry already present moves to the front; the same path spelled with
  // a doubled separator counts as equal.
  recent::remember(list, "/d//3");
  EXPECT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "/d//3");
  EXPECT_EQ(std::count(list.begin(), list.end(), std::filesystem::path("/d/3")), 1);  // paths compare by component
  // A new one pushes the oldest out.
  recent::remember(list, "/d/new");
  EXPECT_EQ(list.size(), 10u);
  // Before the new path went in, the order was 3, 9, 8, 7, 6, 5, 4, 2, 1, 0, so /d/0 is the entry
  // that falls off.
  EXPECT_EQ(std::find(list.begin(), list.end(), std::filesystem::path("/d/0")), list.end());
  Paths dup{"/a", "/b", "/a"};
  EXPECT_EQ(recent::forget(dup, "/a"), 2u);
  EXPECT_EQ(dup, Paths{"/b"});
}

}  // namespace
