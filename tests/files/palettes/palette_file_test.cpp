/*
 * Tests that palette JSON is read in full or refused in full, and that loading a list of files
 * drops the ones that fail. Parsing is tested on text alone, loading on files in a temporary
 * directory and on the chart in the source tree. Loading sorts what it returns by palette name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/palettes/palette_file.h"

TEST(PaletteFile, Reads) {
  // A colour may be an object or an array in the order id, name, hex, and one list may mix both.
  // Unknown keys are skipped, and the hex text is kept as written, with or without the #.
  auto p = palettes::parse_palette(
      R"({"name":"Brand","extra":1,"colors":[{"id":-5,"name":"Red","hex":"#FF0000","x":[]},[7,"Blue","0000FF"]]})");
  ASSERT_TRUE(p.ok()) << p.error().message;
  EXPECT_EQ(p->name, "Brand");
  ASSERT_EQ(p->colors.size(), 2u);
  EXPECT_EQ(p->colors[0], (palettes::PaletteColor{-5, "Red", "#FF0000"}));
  EXPECT_EQ(p->colors[1], (palettes::PaletteColor{7, "Blue", "0000FF"}));
  auto empty = palettes::parse_palette(R"(["Empty", []] )");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->colors.empty());
}

TEST(PaletteFile, RefusesWholeFile) {
  // A single bad colour refuses the file. Ids must be written as integers, so 12.0 and 1e3 fail,
  // and 2147483648 and -2147483649 lie one step outside the signed 32-bit range.
  const char* cases[] = {
      R"({"name":"A","colors":[{"id":12.0,"name":"x","hex":"000000"}]})",
      R"({"name":"A","colors":[{"id":1e3,"name":"x","hex":"000000"}]})",
      R"({"name":"A","colors":[{"id":2147483648,"name":"x","hex":"000000"}]})",
      R"({"name":"A","colors":[{"id":-2147483649,"name":"x","hex":"000000"}]})",
      R"({"name":"A","colors":[{"id":1,"name":"x"}]})",
      R"({"name":"A","colors":[[1,"x"]]})",
      R"({"name":"A","colors":[[1,"x","000000",4]]})",
      R"({"name":"A","name":"B","colors":[]})",
      R"({"name":"A","colors":[{"id":1,"id":2,"name":"x","hex":"000000"}]})",
      R"({"colors":[]})",
      "\xEF\xBB\xBF{\"name\":\"A\",\"colors\":[]}",
      R"({"name":"A","colors":[]} {})",
      R"(not json)",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(palettes::parse_palette(text).ok());
  }
  EXPECT_TRUE(palettes::parse_palette(" \t\r\n{\"name\":\"A\",\"colors\":[]}\n ").ok());
}

TEST(PaletteFile, LoadsFilesSortedAndSkipsBadOnes) {
  const auto dir = std::filesystem::temp_directory_path() / "palette_file_test";
  // Clears what an interrupted earlier run may have left behind.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const char* text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(dir / name) << text;
    return dir / name;
  };
  // Zebra comes before Apple here to show the sorting, and missing.json is never written.
  const auto files = std::vector<std::filesystem::path>{
      write("z.json", R"({"name":"Zebra","colors":[]})"), write("bad.json", "{"),
      write("a.json", R"({"name":"Apple","colors":[]})"), dir / "missing.json"};
  const auto loaded = palettes::load_palette_files(files);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].name, "Apple");
  EXPECT_EQ(loaded[1].name, "Zebra");
  std::filesystem::remove_all(dir);
}

// The palette that ships with the editor reads whole: the 64 colours of the
// PES machine chart, numbered 1 to 64 as the format numbers them.
TEST(PaletteFile, TheShippedChartReads) {
  const auto loaded = palettes::load_palette_files(
      {std::filesystem::path(TOLVANE_SOURCE_DIR) / "resources" / "palettes" / "pes_machine_chart.json"});
  ASSERT_EQ(loaded.size(), 1u);
  const auto& p = loaded[0];
  EXPECT_EQ(p.name, "PES machine chart (64 colours)");
  ASSERT_EQ(p.colors.size(), 64u);
  EXPECT_EQ(p.colors.front().id, 1);
  EXPECT_EQ(p.colors.front().name, "Prussian Blue");
  EXPECT_EQ(p.colors.front().hex, "#0E1F7C");
  EXPECT_EQ(p.colors.back().id, 64);
  EXPECT_EQ(p.colors.back().name, "Applique");
}
