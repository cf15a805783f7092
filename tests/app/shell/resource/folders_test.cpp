/*
 * Checks how the user data folder, the resource root and the files with a given extension are
 * found. The tests for the root and for file lists build real folder trees with TempDir and
 * compare the returned paths with paths put together in the same form. The main root test grows
 * one tree step by step, from the lowest-ranking candidate to the highest, so its blocks depend on
 * their order. The data folder rules take their environment values as arguments, and one test goes
 * through the real APPDATA variable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/shell/resource/resource.h"

namespace fs = std::filesystem;
using resource::app_data_dir_from;
using std::nullopt;

namespace {

// Scratch folder owned by one test and deleted with the object. Build it inside a test body: the
// path uses the running test's name, and current_test_info() is null when no test runs.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tolvane-folders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by a run that never reached the destructor would show up as extra candidates or
    // list entries.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path dir(const std::string& rel) const {
    fs::create_directories(path / rel);
    return path / rel;
  }
  void file(const std::string& rel) const {
    // An ofstream does not create missing folders, so the parent has to exist first.
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel) << "x";
  }
};

// Keeps just the last folder and the file name, so the wanted values do not depend on the scratch
// path.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.parent_path().filename().string() + "/" + p.filename().string());
  return out;
}

}  // namespace

TEST(AppDataDir, EnvironmentRules) {
  struct Case {
    std::optional<std::string> appdata, xdg, home;
    fs::path want;
  };
  // APPDATA wins whenever it is set, then a non-empty XDG value, then a non-empty home with
  // .local/share, then the current folder.
  const Case cases[] = {
      {"C:/Users/u/AppData/Roaming", "/x", "/home/u", fs::path("C:/Users/u/AppData/Roaming") / "tolvane"},
      {"", "/x", "/home/u", fs::path("tolvane")},  // set but empty: relative
      {nullopt, "/data", "/home/u", fs::path("/data/tolvane")},
      {nullopt, "", "/home/u", fs::path("/home/u/.local/share/tolvane")},  // empty XDG counts as unset
      {nullopt, nullopt, "/home/u", fs::path("/home/u/.local/share/tolvane")},
      {nullopt, nullopt, nullopt, fs::path("./tolvane")},
      {nullopt, nullopt, "", fs::path("./tolvane")},
  };
  for (const auto& c : cases) EXPECT_EQ(app_data_dir_from(c.appdata, c.xdg, c.home), c.want) << c.want;
}

TEST(AppDataDir, ReadsAppdata) {
  ::setenv("APPDATA", "/tmp/appdata-test", 1);
  // EXPECT instead of ASSERT, so a mismatch still reaches the unsetenv and the process-wide
  // variable does not leak into other tests.
  EXPECT_EQ(resource::app_data_dir(), fs::path("/tmp/appdata-test/tolvane"));
  ::unsetenv("APPDATA");
}

TEST(ResourceRoot, CandidatesInOrder) {
  TempDir t;
  // No executable file is ever created here; the lookup has to work from its path alone.
  const fs::path exe = t.dir("app/bin") / "tolvane";
  const std::string appdir = t.dir("appimage").string();

  // Nothing qualifies: the executable's folder.
  EXPECT_EQ(resource::resource_root(exe, appdir), exe.parent_path());
  EXPECT_EQ(resource::resource_root(exe, appdir) / "assets/fonts", exe.parent_path() / "assets/fonts");

  // APPDIR's lib/tolvane qualifies, and so later does the executable's.
  t.dir("appimage/usr/lib/tolvane/palettes");
  EXPECT_EQ(resource::resource_root(exe, appdir), fs::path(appdir) / "usr/lib/tolvane");
  EXPECT_EQ(resource::resource_root(exe, nullopt), exe.parent_path());  // APPDIR unset: not tried
  t.dir("app/lib/tolvane/palettes");
  // Path equality compares element by element without resolving "..", so the result must keep the
  // "../lib" spelling.
  EXPECT_EQ(resource::resource_root(exe, appdir), exe.parent_path() / "../lib/tolvane");

  // The alternative package name comes before tolvane.
  t.dir(std::string("app/lib/") + std::string(resource::kAlternativePackage) + "/palettes");
  EXPECT_EQ(resource::resource_root(exe, appdir),
            exe.parent_path() / (std::string("../lib/") + std::string(resource::kAlternativePackage)));

  // ../Resources, then the executable's own folder, win over the rest.
  t.dir("app/Resources/palettes");
  EXPECT_EQ(resource::resource_root(exe, appdir), exe.parent_path() / "../Resources");
  t.dir("app/bin/palettes");
  EXPECT_EQ(resource::resource_root(exe, appdir), exe.parent_path());
}

TEST(ResourceRoot, AFilePalettesDoesNotCount) {
  TempDir t;
  const fs::path exe = t.dir("bin") / "tolvane";
  t.file("bin/palettes");
  t.dir("Resources/palettes");
  EXPECT_EQ(resource::resource_root(exe, nullopt), exe.parent_path() / "../Resources");
}

TEST(ResourceRoot, UnknownExecutableMeansCurrentFolder) {
  EXPECT_EQ(resource::resource_root(nullopt, nullopt), fs::path("."));
  // A bare file name has an empty parent_path(), which has to turn into "." too.
  EXPECT_EQ(resource::resource_root(fs::path("tolvane"), nullopt), fs::path("."));  // no parent folder
}

TEST(ListFiles, UserFilesReplaceInstalledOnesAtTheirPlace) {
  TempDir t;
  const auto installed = t.dir("installed");
  const auto user = t.dir("user");
  t.file("installed/Heart.tolvdeco");
  t.file("user/heart.tolvdeco");
  t.file("user/star.tolvdeco");
  // Heart and heart share one lower-case key, so the user's file takes over slot 0 and star
  // follows: two entries, not three.
  const auto got = resource::list_files_with_extension({installed, user}, "tolvdeco");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], user / "heart.tolvdeco");
  EXPECT_EQ(got[1], user / "star.tolvdeco");
}

TEST(ListFiles, ExtensionRules) {
  TempDir t;
  const auto d = t.dir("lib");
  // Only a.b and plain match. The extension is case-sensitive, a name that is nothing but
  // ".tolvdeco" has no extension, and the name with the invalid UTF-8 byte is left out.
  for (const char* f : {"x.TOLVDECO", ".tolvdeco", "tolvdeco", "a.b.tolvdeco", "plain.tolvdeco", "plain.tolvdeco.bak",
                        "bad\xff.tolvdeco"})
    t.file(std::string("lib/") + f);
  t.dir("lib/folder.tolvdeco");  // the entry's type plays no part
  auto got = names(resource::list_files_with_extension({d, t.path / "missing"}, "tolvdeco"));
  // Directory iteration has no fixed order.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"lib/a.b.tolvdeco", "lib/folder.tolvdeco", "lib/plain.tolvdeco"}));
}

TEST(ListFiles, MissingFoldersDoNotStopTheOthers) {
  TempDir t;
  const auto d = t.dir("ok");
  t.file("ok/one.json");
  // A missing folder and a plain file given as a folder both add nothing, and neither ends the
  // search.
  const auto got = resource::list_files_with_extension({t.path / "nope", d, t.path / "ok/one.json"}, "json");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], d / "one.json");
}

TEST(ListFiles, KeysAreLowerCasedBeyondAscii) {
  EXPECT_EQ(resource::lower_key("HEART"), "heart");
  EXPECT_EQ(resource::lower_key("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ -> été
  EXPECT_EQ(resource::lower_key("\xCE\xA3"), "\xCF\x83");                  // Σ -> σ
}
