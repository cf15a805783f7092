// Writing fonts into the user's library: identities, the bytes written, and
// what a refused or failed save leaves behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/font/library.h"
#include "files/io/codec.h"

namespace {

namespace fs = std::filesystem;

// Clears what an earlier run left behind but does not create the folder again, so a save into it
// has to make the folder itself.
fs::path fresh_library_dir(const std::string& name) {
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "font_library_test" / name;
  fs::remove_all(dir);
  return dir;
}

// Reads in binary so that no platform changes line ends and a byte comparison stays exact. A file
// that cannot be opened gives an empty string, which then fails against any non-empty expectation.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

font::TolvFont probe_font() {
  font::TolvFont f;
  f.name = "Probe";
  f.em_mm = 10.0f;
  font::Glyph g;
  g.character = U'a';
  g.right_bound = 6.0f;
  f.glyphs.push_back(g);
  return f;
}

// Reads the identity back through the real loader. A failed load or an absent id is recorded
// without stopping the test, and the default Uuid returned then keeps the optional from being
// dereferenced while empty.
font::Uuid id_in(const fs::path& p) {
  auto loaded = font::load_font_file(p.string());
  EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message);
  EXPECT_TRUE(loaded.ok() && loaded.value().id.has_value());
  return loaded.ok() && loaded.value().id ? *loaded.value().id : font::Uuid{};
}

TEST(SaveUserFont, IdentityIsGivenToTheWrittenCopyOnly) {
  const fs::path dir = fresh_library_dir("identity");
  const font::TolvFont without = probe_font();
  ASSERT_TRUE(font::save_user_font(without, dir / "a.tolvfont").ok());
  ASSERT_TRUE(font::save_user_font(without, dir / "b.tolvfont").ok());
  EXPECT_FALSE(without.id.has_value());
  const font::Uuid first = id_in(dir / "a.tolvfont");
  const font::Uuid second = id_in(dir / "b.tolvfont");
  EXPECT_NE(first, second);
  for (const font::Uuid& id : {first, second}) {
    // A random UUID carries version 4 in the high half of byte 6 and the bits 10 at the top of
    // byte 8. For example, 0x46 >> 4 is 4 and 0x88 >> 6 is 2.
    EXPECT_EQ(id.bytes[6] >> 4, 4) << font::format_uuid(id);
    EXPECT_EQ(id.bytes[8] >> 6, 2) << font::format_uuid(id);
  }

  font::TolvFont with = probe_font();
  with.id = first;
  ASSERT_TRUE(font::save_user_font(with, dir / "c.tolvfont").ok());
  // Saving again to the same path must replace the existing file and keep the id the font already
  // has.
  ASSERT_TRUE(font::save_user_font(with, dir / "c.tolvfont").ok());
  EXPECT_EQ(id_in(dir / "c.tolvfont"), first);
}

TEST(SaveUserFont, WritesTheCompactRecordIntoNewFolders) {
  const fs::path dir = fresh_library_dir("compact");
  font::TolvFont f;
  f.name = "Empty";
  f.em_mm = 10.0f;
  // A fixed id makes the whole output predictable; without one the save would write a new id each
  // time.
  f.id = font::parse_uuid("0f1e2d3c-4b5a-4697-8877-665544332211").value();
  const fs::path target = dir / "deep" / "er" / "Empty.tolvfont";
  ASSERT_TRUE(font::save_user_font(f, target).ok());
  EXPECT_EQ(bytes_of(target),
            R"({"name":"Empty","em_mm":10.0,"version":2,"id":"0f1e2d3c-4b5a-4697-8877-665544332211",)"
            R"("license":null,"glyphs":[]})");
  // Nothing but the font is left in the folder: no temporary sibling.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(SaveUserFont, ARefusedSaveLeavesTheOldFile) {
  struct Case {
    const char* what;
    float em_mm;
    bool folder_is_a_file;
  };
  const Case cases[] = {
      {"an em size the reader refuses", 0.0f, false},
      {"a folder that cannot be made", 10.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = fresh_library_dir("refused");
    fs::create_directories(dir);
    const fs::path old = dir / "Probe.tolvfont";
    // The temporary stream closes at the end of this statement, so the old bytes are on disk
    // before the save is tried.
    std::ofstream(old) << "old bytes";
    font::TolvFont f = probe_font();
    f.em_mm = c.em_mm;
    // In the second case the regular file stands where the target's parent folder should be, so
    // that folder cannot be created.
    const fs::path target = c.folder_is_a_file ? old / "Probe.tolvfont" : old;
    const auto saved = font::save_user_font(f, target);
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().message.empty());
    EXPECT_EQ(bytes_of(old), "old bytes");
  }
}

}  // namespace
