/*
 * Checks how a picked swatch reaches the selected objects and how swatch lists are built. A pick
 * goes first to the selected gradient stop, falls back to the thread colours, and in either case
 * enters the view's recent list. The swatch tests collect the colours a design sews with, motif
 * colours included, and turn a library's text colours into swatches. The objects are built in
 * memory, so no file or window is needed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/document/palettes/palettes.h"
#include "model/objects/object_list.h"

using objects::ColorSource;
using objects::DesignObject;
using objects::ObjectList;
using objects::Rgb;
using objects::SlotColor;
using objects::StitchStyle;

namespace {

// Both fills are selected but have 3 and 1 gradient stops, so stop index 2 exists in the first
// alone and index 7 in neither. The gradient tests depend on that difference.
ObjectList two_fills() {
  ObjectList l;
  for (std::uint32_t id = 0; id < 2; ++id) {
    DesignObject o = objects::new_object(l.take_id(), "f");
    StitchStyle::Fill fill;
    fill.gradient = objects::FillGradient{};
    fill.gradient->stops.resize(id == 0 ? 3 : 1);
    o.stitch_style = fill;
    l.objects.push_back(o);
  }
  l.selected = {0, 1};
  return l;
}

const SlotColor kGold{{200, 160, 0}, ColorSource{12, "Gold", "Brand"}};

}  // namespace

TEST(PalettePick, ThreadColoursAndRecent) {
  ObjectList l = two_fills();
  palettes::PaletteView view;
  EXPECT_TRUE(palettes::apply_pick(l, view, kGold));
  for (const auto& o : l.objects) {
    // Colour and source travel together, and the object is marked stale by the pick.
    EXPECT_EQ(o.thread_color, kGold.color);
    EXPECT_EQ(o.thread_color_source, kGold.source);
    EXPECT_TRUE(o.stale);
  }
  ASSERT_EQ(view.recent.size(), 1u);
  // A swatch without a source clears the receivers' sources.
  EXPECT_TRUE(palettes::apply_pick(l, view, SlotColor{{1, 2, 3}, std::nullopt}));
  EXPECT_FALSE(l.objects[0].thread_color_source.has_value());
  // Nothing selected: no object changes, the recent list still does.
  l.selected.clear();
  EXPECT_FALSE(palettes::apply_pick(l, view, SlotColor{{9, 9, 9}, std::nullopt}));
  EXPECT_EQ(view.recent.front().color, (Rgb{9, 9, 9}));
}

TEST(PalettePick, GradientStopFirst) {
  ObjectList l = two_fills();
  l.selected_gradient_stop = 2;  // only the first fill has three stops
  palettes::PaletteView view;
  EXPECT_TRUE(palettes::apply_pick(l, view, kGold));
  EXPECT_EQ(l.objects[0].stitch_style.get_if<StitchStyle::Fill>()->gradient->stops[2].color, kGold.color);
  EXPECT_EQ(l.objects[0].thread_color, (Rgb{0, 0, 0}));  // thread colours untouched
  // The second fill is selected too, but it has no stop 2, so it must be skipped entirely and not
  // even marked stale.
  EXPECT_FALSE(l.objects[1].stale);
  // No selected object has the stop: the thread colours change instead.
  l.selected_gradient_stop = 7;
  EXPECT_TRUE(palettes::apply_pick(l, view, kGold));
  EXPECT_EQ(l.objects[1].thread_color, kGold.color);
}

TEST(PalettePick, RecentKeepsOnePerColourAndThe32Newest) {
  palettes::PaletteView view;
  view.push_recent(kGold);
  view.push_recent(SlotColor{{1, 1, 1}, std::nullopt});
  // Same colour as kGold but without its source: duplicates are judged by colour alone, so the old
  // entry gives way and the new one moves to the front, leaving two.
  view.push_recent(SlotColor{kGold.color, std::nullopt});
  ASSERT_EQ(view.recent.size(), 2u);
  EXPECT_EQ(view.recent.front().color, kGold.color);
  // Forty distinct colours exceed the limit of 32, so the entries for k = 8 to 39 remain, with 39
  // in front.
  for (std::uint8_t k = 0; k < 40; ++k) view.push_recent(SlotColor{{k, 0, 100}, std::nullopt});
  EXPECT_EQ(view.recent.size(), 32u);
  EXPECT_EQ(view.recent.front().color, (Rgb{39, 0, 100}));
}

TEST(PaletteSwatches, UsedAndLibrary) {
  ObjectList l;
  DesignObject a = objects::new_object(l.take_id(), "a");
  a.thread_color = {5, 5, 5};
  a.thread_color_source = ColorSource{1, "Front", "P"};
  // The copy shares the colour {5, 5, 5} but gets another source, so the two must merge into one
  // swatch.
  DesignObject b = a;
  b.id = l.take_id();
  b.thread_color_source = ColorSource{2, "Back", "P"};
  // A Motif band whose motif sews red and blue, blue overridden by green.
  auto motif_objects = std::make_shared<std::vector<DesignObject>>();
  DesignObject red = objects::new_object(90, "r"), blue = objects::new_object(91, "b");
  red.thread_color = {255, 0, 0};
  blue.thread_color = {0, 0, 255};
  motif_objects->push_back(red);
  motif_objects->push_back(blue);
  StitchStyle::Motif m;
  m.motif = objects::SatinMotif{};
  m.motif->objects = motif_objects;
  // Overrides go by the motif object's position: the empty entry 0 keeps red, entry 1 turns blue
  // into green.
  m.motif->color_overrides = {std::nullopt, SlotColor{{0, 255, 0}, std::nullopt}};
  b.stitch_style = m;
  l.objects = {a, b};
  const auto used = palettes::used_swatches(l);
  ASSERT_EQ(used.size(), 3u);
  EXPECT_EQ(used[0].source->name, "Front");  // the object nearer the front wins
  EXPECT_EQ(used[1].color, (Rgb{255, 0, 0}));
  EXPECT_EQ(used[2].color, (Rgb{0, 255, 0}));

  palettes::PaletteLibrary lib;
  // Each pair of hex digits is read by itself: 12 gives 18, 34 gives 52, and the unreadable 5Z
  // gives 0 instead of dropping the swatch.
  lib.palettes.push_back({"Brand", {{-5, "Odd", "#12345Z"}}});
  const auto swatches = palettes::library_swatches(lib);
  ASSERT_EQ(swatches.size(), 1u);
  EXPECT_EQ(swatches[0].color, (Rgb{18, 52, 0}));
  EXPECT_EQ(swatches[0].source->palette, "Brand");
  EXPECT_EQ(palettes::hex_text({10, 127, 255}), "#0A7FFF");
}
