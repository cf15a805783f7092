// Motif swatches: real motif stitches (every part in its thread, the plain
// band in the object's), and the cache that keeps a swatch until what it
// shows changes.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "app/pickers/motif_preview/motif_preview.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"

namespace {

using objects::Rgb;
using object_preview::ColorImage;

constexpr Rgb kThread{40, 60, 220};
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kGreen{0, 150, 0};

objects::CubicSegment line(objects::Vec2 a, objects::Vec2 b) {
  return {a, {a.x + (b.x - a.x) / 3.0f, a.y + (b.y - a.y) / 3.0f},
          {a.x + (b.x - a.x) * 2.0f / 3.0f, a.y + (b.y - a.y) * 2.0f / 3.0f}, b};
}

objects::DesignObject running(std::uint32_t id, objects::Vec2 a, objects::Vec2 b, Rgb colour) {
  objects::DesignObject o = objects::new_object(id, "part");
  objects::Subpath sp;
  sp.segments = {line(a, b)};
  o.subpaths = {sp};
  objects::StitchStyle::Running r;
  r.spacing_mm = 0.5f;
  o.stitch_style = r;
  o.thread_color = colour;
  return o;
}

// A 10 x 5 mm motif: a red line along it and a green one across.
objects::SatinMotif two_colour_motif() {
  objects::SatinMotif m;
  m.name = "Leaf";
  m.length_mm = 10.0f;
  m.width_mm = 5.0f;
  m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector<objects::DesignObject>{
      running(1, {0.5f, 2.5f}, {9.5f, 2.5f}, kRed), running(2, {5.0f, 0.5f}, {5.0f, 4.5f}, kGreen)});
  return m;
}

Rgb pixel(const ColorImage& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)) * 4u;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2]};
}

int count_near(const ColorImage& im, Rgb c, int tol = 12) {
  int n = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const Rgb p = pixel(im, x, y);
      if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol) ++n;
    }
  return n;
}

// The stitch engine places whole copies of the motif, each part in its own
// thread (or its override); without a motif the band is a plain zigzag in
// the object's thread.
TEST(MotifSwatch, RealMotifStitchesInTheirThreads) {
  const objects::SatinMotif leaf = two_colour_motif();
  objects::SatinMotif overridden = leaf;
  overridden.color_overrides = {std::nullopt, objects::SlotColor{kThread, std::nullopt}};
  struct Case {
    const char* what;
    std::optional<objects::SatinMotif> motif;
    std::vector<Rgb> present;  // colours with real stitching in the swatch
    std::vector<Rgb> absent;
  };
  const std::vector<Case> cases = {
      {"plain band", std::nullopt, {kThread}, {kRed, kGreen}},
      {"two-colour motif", leaf, {kRed, kGreen}, {}},
      {"green part in the column's thread", overridden, {kRed, kThread}, {kGreen}},
  };
  for (const Case& c : cases) {
    std::set<std::uint32_t> run_colours;
    for (const auto& r : motif_preview::swatch_runs(c.motif, kThread)) {
      EXPECT_GE(r.points.size(), 2u) << c.what;
      run_colours.insert(r.colour.r << 16 | r.colour.g << 8 | r.colour.b);
    }
    const ColorImage im = motif_preview::render_swatch(c.motif, kThread);
    ASSERT_EQ(im.width, 200) << c.what;
    ASSERT_EQ(im.height, 88) << c.what;
    EXPECT_EQ(pixel(im, 1, 1), (Rgb{245, 239, 230})) << c.what;
    for (Rgb p : c.present) {
      EXPECT_TRUE(run_colours.count(p.r << 16 | p.g << 8 | p.b)) << c.what;
      EXPECT_GT(count_near(im, p), 60) << c.what << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
    for (Rgb p : c.absent) EXPECT_EQ(count_near(im, p, 2), 0) << c.what;
  }
  // Two copies of the 2:1 motif: the green cross line twice, left and right.
  const ColorImage im = motif_preview::render_swatch(leaf, kThread);
  int left = 0, right = 0;
  for (int y = 0; y < 88; ++y)
    for (int x = 0; x < 200; ++x) {
      const Rgb p = pixel(im, x, y);
      if (std::abs(p.r - kGreen.r) <= 12 && std::abs(p.g - kGreen.g) <= 12 && std::abs(p.b - kGreen.b) <= 12)
        (x < 100 ? left : right) += 1;
    }
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
  // A light thread puts the plain band on the dark background.
  EXPECT_EQ(pixel(motif_preview::render_swatch(std::nullopt, {250, 250, 240}), 1, 1), (Rgb{32, 25, 20}));
  // A motif with nothing that sews, or a broken size, still gives a swatch.
  objects::SatinMotif broken = leaf;
  broken.width_mm = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(motif_preview::render_swatch(broken, kThread).rgba.size(), 200u * 88u * 4u);
}

// A cached swatch is current while the key text, the thread and what the
// swatch shows are unchanged; repeat length and spacing do not change the
// picture and keep it.
TEST(MotifSwatch, CacheKeepsASwatchUntilWhatItShowsChanges) {
  const objects::SatinMotif leaf = two_colour_motif();
  const std::string current("\0current", 8), plain("\0none", 5);
  motif_preview::MotifSwatchCache cache;
  cache.swatches[current] = motif_preview::MotifSwatch{{}, kThread, motif_preview::fingerprint(leaf)};
  cache.swatches[plain] = motif_preview::MotifSwatch{{}, kThread, std::nullopt};

  struct Case {
    const char* what;
    std::function<void(objects::SatinMotif&)> edit;
    bool current;
  };
  const auto nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"unchanged", [](objects::SatinMotif&) {}, true},
      {"repeat length", [](objects::SatinMotif& m) { m.length_scale = 2.0f; }, true},
      {"spacing", [](objects::SatinMotif& m) { m.spacing_mm = 1.5f; }, true},
      {"same objects, copied list", [](objects::SatinMotif& m) {
         m.objects = std::make_shared<const std::vector<objects::DesignObject>>(*m.objects);
       }, false},
      {"name", [](objects::SatinMotif& m) { m.name = "Vine"; }, false},
      {"length", [](objects::SatinMotif& m) { m.length_mm = 12.0f; }, false},
      {"width", [](objects::SatinMotif& m) { m.width_mm = 4.0f; }, false},
      {"fit", [](objects::SatinMotif& m) { m.fit = objects::MotifFit::EvenLength; }, false},
      {"flip", [](objects::SatinMotif& m) { m.flip = true; }, false},
      {"alternate", [](objects::SatinMotif& m) { m.alternate = true; }, false},
      {"base satin", [](objects::SatinMotif& m) { m.base_satin = true; }, false},
      {"colour override", [](objects::SatinMotif& m) { m.color_overrides = {objects::SlotColor{kRed, std::nullopt}}; },
       false},
  };
  for (const Case& c : cases) {
    objects::SatinMotif m = leaf;
    c.edit(m);
    EXPECT_EQ(motif_preview::swatch_is_current(cache, current, m, kThread), c.current) << c.what;
  }
  EXPECT_FALSE(motif_preview::swatch_is_current(cache, current, leaf, {40, 60, 221})) << "thread";
  EXPECT_FALSE(motif_preview::swatch_is_current(cache, current, std::nullopt, kThread)) << "motif removed";
  EXPECT_FALSE(motif_preview::swatch_is_current(cache, "current", leaf, kThread)) << "another key";
  EXPECT_TRUE(motif_preview::swatch_is_current(cache, plain, std::nullopt, kThread)) << "plain";
  EXPECT_FALSE(motif_preview::swatch_is_current(cache, plain, leaf, kThread)) << "plain key, a motif";
  // A NaN size is not a change from itself.
  objects::SatinMotif odd = leaf;
  odd.width_mm = nan;
  cache.swatches[current].motif = motif_preview::fingerprint(odd);
  EXPECT_TRUE(motif_preview::swatch_is_current(cache, current, odd, kThread));
}

}  // namespace
