/*
 * Renders font samples as small stitched pictures and checks their pixels, then follows the cache
 * through changes of colour, stored font and font file. The cache test is one long sequence on a
 * shared cache and store: each step relies on what the earlier ones left there. The builds counter
 * tells a reused swatch from a new one, and the label shows which content the swatch was made
 * from.
 */
#include "app/drawing/font_preview/cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/font/store.h"

namespace {

using namespace font_preview;
using text_box::FontRef;
namespace tf = text_box::font;

// Pixels that differ from the ground.
std::size_t inked(const std::vector<std::uint8_t>& px, Rgb8 thread) {
  // The ground is worked out from the thread colour, so the thread passed here must be the one the
  // swatch was rendered with. Pixels are four bytes each, and the fourth is not compared.
  const Rgb8 g = swatch_ground(thread);
  std::size_t n = 0;
  for (std::size_t i = 0; i < px.size(); i += 4) n += px[i] != g.r || px[i + 1] != g.g || px[i + 2] != g.b;
  return n;
}

TEST(FontSwatchRender, BuiltInFontsAreStitchedInTheThreadColour) {
  const ::font::FontStore store;
  EXPECT_EQ(outline_sample(tf::Bundled{true}), U"Abg");
  for (const Rgb8 thread : {Rgb8{0, 0, 0}, Rgb8{255, 255, 255}}) {
    const auto px = render_font_swatch(tf::Bundled{true}, store, U"Abg", thread);
    ASSERT_EQ(px.size(), std::size_t(kSwatchWidth) * kSwatchHeight * 4);
    EXPECT_GT(inked(px, thread), 200u);
    // Thread pixels are the thread colour.
    bool thread_seen = false;
    for (std::size_t i = 0; i < px.size(); i += 4)
      thread_seen |= px[i] == thread.r && px[i + 1] == thread.g && px[i + 2] == thread.b;
    EXPECT_TRUE(thread_seen);
  }
  // Without any text to stitch, the swatch is bare ground in every pixel.
  EXPECT_EQ(inked(render_font_swatch(tf::Bundled{false}, store, U"", {0, 0, 0}), {0, 0, 0}), 0u);
}

TEST(FontSwatchCache, RebuildsOnlyForANewColourOrNewContent) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("tolvane_swatch_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // No file is ever written at this path. The first lookup therefore fails to read it, and the
  // later ones find the font that put() stores under the same name.
  const std::string missing = (dir / "gone.tolvfont").string();
  FontSwatchCache cache;
  ::font::FontStore store;
  const FontSwatch bold = font_swatch(cache, tf::Bundled{true}, store, {0, 0, 0});
  EXPECT_EQ(bold.info.label, "Outline font \xC2\xB7 auto-stitched");
  EXPECT_EQ(cache.builds, 1u);
  font_swatch(cache, tf::Bundled{true}, store, {0, 0, 0});
  EXPECT_EQ(cache.builds, 1u);
  font_swatch(cache, tf::Bundled{true}, store, {255, 255, 255});
  EXPECT_EQ(cache.builds, 2u);
  // A stitch font that cannot be read.
  EXPECT_EQ(font_swatch(cache, tf::Custom{missing}, store, {0, 0, 0}).info.label, "Font file could not be read");
  // A stored font without an id: new content, new swatch; with an id, the
  // id decides.
  ::font::TolvFont f;
  f.name = "Mine";
  f.em_mm = 10;
  ::font::Glyph g;
  g.character = U'b';
  f.glyphs.push_back(g);
  store.put(missing, f);
  EXPECT_EQ(font_swatch(cache, tf::Custom{missing}, store, {0, 0, 0}).info.label,
            "Stitch font \xC2\xB7 1 characters");
  // Taken after the one-glyph swatch was built, so the builds counted from here belong to the
  // changes below.
  const auto builds = cache.builds;
  g.character = U'g';
  f.glyphs.push_back(g);
  store.put(missing, f);
  EXPECT_EQ(font_swatch(cache, tf::Custom{missing}, store, {0, 0, 0}).info.label,
            "Stitch font \xC2\xB7 2 characters");
  EXPECT_EQ(cache.builds, builds + 1);
  f.id = ::font::Uuid{};
  f.id->bytes[0] = 1;
  store.put(missing, f);
  font_swatch(cache, tf::Custom{missing}, store, {0, 0, 0});
  // The store now holds one glyph under an unchanged id, yet the label still says 2 characters:
  // the swatch built for that id is reused and the count stays at builds + 2.
  f.glyphs.pop_back();
  store.put(missing, f);
  EXPECT_EQ(font_swatch(cache, tf::Custom{missing}, store, {0, 0, 0}).info.label,
            "Stitch font \xC2\xB7 2 characters");
  EXPECT_EQ(cache.builds, builds + 2);
  // A replaced font file (another size) gets a new swatch.
  const std::string ttf = (dir / "x.ttf").string();
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the swatch is asked for.
  std::ofstream(ttf) << "not a font";
  EXPECT_EQ(font_swatch(cache, tf::File{ttf}, store, {0, 0, 0}).info.label, "TTF file \xC2\xB7 auto-stitched");
  const auto before = cache.builds;
  font_swatch(cache, tf::File{ttf}, store, {0, 0, 0});
  EXPECT_EQ(cache.builds, before);
  std::ofstream(ttf) << "still not a font, longer";
  font_swatch(cache, tf::File{ttf}, store, {0, 0, 0});
  EXPECT_EQ(cache.builds, before + 1);
  // These bytes are no font, so there are no letters to sample, although the label above was given
  // for the same kind of content.
  EXPECT_TRUE(outline_sample(tf::File{ttf}).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
