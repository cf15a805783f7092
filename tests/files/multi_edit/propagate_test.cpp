// Carrying an edit of the primary object to the other selected objects.

#include <gtest/gtest.h>

#include "files/multi_edit/multi_edit.h"
#include "model/objects/object_list.h"

namespace {

using objects::DesignObject;
using objects::ObjectList;
using objects::StitchStyle;

// Objects 1, 2, 3 with the given styles, all selected, 1 primary.
ObjectList selected(std::vector<StitchStyle> styles) {
  ObjectList l;
  std::uint32_t id = 1;
  for (auto& s : styles) {
    DesignObject o = objects::new_object(id, "o");
    o.stitch_style = s;
    l.objects.push_back(o);
    l.selected.push_back(id++);
  }
  l.next_id = id;
  return l;
}

float running_spacing(const DesignObject& o) { return o.stitch_style.get_if<StitchStyle::Running>()->spacing_mm; }

}  // namespace

TEST(MultiEditPropagate, SpacingReachesTheSameKindOnly) {
  ObjectList l = selected({StitchStyle::Running{}, StitchStyle::Running{}, StitchStyle::Zigzag{}});
  l.objects[1].thread_color = {1, 2, 3};
  const auto zigzag = l.objects[2].stitch_style;
  const auto cap = multi_edit::capture(l, true);
  ASSERT_TRUE(cap);
  l.objects[0].stitch_style.get_if<StitchStyle::Running>()->spacing_mm = 1.5f;
  multi_edit::propagate(l, cap);
  EXPECT_FLOAT_EQ(running_spacing(l.objects[1]), 1.5f);
  EXPECT_EQ(l.objects[1].thread_color, (objects::Rgb{1, 2, 3}));  // its own colour stays
  EXPECT_EQ(l.objects[2].stitch_style, zigzag);
}

TEST(MultiEditPropagate, KindSwitch) {
  struct Case {
    const char* what;
    StitchStyle to;
    bool copied;  // the other Running becomes a copy of the primary's style
  };
  StitchStyle::Fill fill;
  fill.inset_mm = 2.5f;
  const Case cases[] = {
      {"to Fill", fill, true},
      {"to Bean", StitchStyle::Bean{}, true},
      {"to SatinColumn", StitchStyle::SatinColumn{}, false},
      {"to Stop", StitchStyle::Stop{}, false},
      {"to Manual", StitchStyle::Manual{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = selected({StitchStyle::Running{}, StitchStyle::Running{}, StitchStyle::Zigzag{}});
    const auto zigzag = l.objects[2].stitch_style;
    const auto cap = multi_edit::capture(l, true);
    l.objects[0].stitch_style = c.to;
    l.objects[0].thread_color = {9, 9, 9};  // carried in every case
    multi_edit::propagate(l, cap);
    EXPECT_EQ(l.objects[1].stitch_style == c.to, c.copied);
    EXPECT_EQ(l.objects[1].stitch_style.is<StitchStyle::Running>(), !c.copied);
    EXPECT_EQ(l.objects[2].stitch_style, zigzag);
    EXPECT_EQ(l.objects[1].thread_color, (objects::Rgb{9, 9, 9}));
    EXPECT_EQ(l.objects[2].thread_color, (objects::Rgb{9, 9, 9}));
    EXPECT_TRUE(l.objects[1].stale);
  }
}

TEST(MultiEditPropagate, SourceIsCarriedWhole) {
  ObjectList l = selected({StitchStyle::Running{}, StitchStyle::Running{}, StitchStyle::Running{}});
  l.objects[0].thread_color_source = objects::ColorSource{1, "Red", "A"};
  l.objects[1].thread_color_source = objects::ColorSource{5, "Scarlet", "A"};
  const auto cap = multi_edit::capture(l, true);
  // Palette B's colour of the same name: only the id and palette differ.
  l.objects[0].thread_color_source = objects::ColorSource{7, "Red", "B"};
  multi_edit::propagate(l, cap);
  EXPECT_EQ(l.objects[1].thread_color_source, (objects::ColorSource{7, "Red", "B"}));
  EXPECT_EQ(l.objects[2].thread_color_source, (objects::ColorSource{7, "Red", "B"}));
}

TEST(MultiEditPropagate, NothingWithoutCapture) {
  ObjectList l = selected({StitchStyle::Running{}, StitchStyle::Running{}});
  EXPECT_FALSE(multi_edit::capture(l, false));  // a section that does not take part
  l.selected = {1};
  EXPECT_FALSE(multi_edit::capture(l, true));  // one object selected
  l.selected = {9, 1};
  EXPECT_FALSE(multi_edit::capture(l, true));  // no primary object

  // No edit in the frame: nothing written, stale flags kept.
  l.selected = {1, 2};
  const auto cap = multi_edit::capture(l, true);
  multi_edit::propagate(l, cap);
  EXPECT_FALSE(l.objects[1].stale);
  // Ties, trim and hoop alone leave the stale flag.
  l.objects[0].hoop_id = 4;
  l.objects[0].force_trim_after = true;
  multi_edit::propagate(l, cap);
  EXPECT_EQ(l.objects[1].hoop_id, 4u);
  EXPECT_TRUE(l.objects[1].force_trim_after);
  EXPECT_FALSE(l.objects[1].stale);
}
