/*
 * Checks how a preset's display name is made from its file name, and how choosing a path either
 * selects a listed preset or appends a new one and selects that.
 */
#include <gtest/gtest.h>

#include "model/hdri/environment_lighting.h"

namespace {

TEST(PresetDisplayName, FromTheFileName) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/a/studio_small_2k.hdr", "Studio Small"},
      {"/a/sunset-park_4K.hdr", "Sunset Park"},
      {"/a/venice_sunset_1k.hdr", "Venice Sunset"},
      {"/a/room.hdr", "Room"},
      {"/a/room_2.hdr", "Room 2"},  // no size suffix
      {"/a/k_2k.hdr", "K"},
      {"/a/plain", "Plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(hdri::preset_display_name(c.path), c.name) << c.path;
}

TEST(EnvironmentLighting, SelectOrAddComparesPathsByComponent) {
  hdri::EnvironmentLighting env{{{"Park", "/assets/hdri/park.hdr"}, {"Room", "/assets/hdri/room.hdr"}}, 0};
  // The doubled slash makes this string differ from the stored one, but the path components match,
  // so entry 1 is selected and nothing is appended.
  env.select_or_add_preset("/assets//hdri/room.hdr");
  EXPECT_EQ(env.selected, 1u);
  EXPECT_EQ(env.presets.size(), 2u);
  env.select_or_add_preset("/home/u/hdri/night_sky_2k.hdr");
  ASSERT_EQ(env.presets.size(), 3u);
  EXPECT_EQ(env.selected, 2u);
  EXPECT_EQ(env.presets[2].name, "Night Sky");
}

}  // namespace
