// Which guides the canvas shows: the referenced ones of the primary object,
// or all visible guides on the Guides tab or with "show all".

#include <gtest/gtest.h>

#include "model/objects/guides.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

using objects::StitchStyle;

// Guides 1, 2 (hidden) and 3; fill 4 follows guide 2 and is cut by 3; a
// running line 5.
objects::ObjectList design(std::vector<std::uint32_t> selected) {
  std::vector<objects::DesignObject> objs;
  // Ids run from 1 while indices run from 0, so objs[1] is guide 2 and objs[3] is fill 4.
  for (std::uint32_t id = 1; id <= 5; ++id) objs.push_back(model_ops_test::object(id, {model_ops_test::square(0, 0, 5)}));
  objs[0].stitch_style = StitchStyle::Guide{};
  objs[1].stitch_style = StitchStyle::Guide{};
  // Hidden yet referenced by the fill, which separates being referenced from being shown.
  objs[1].visible = false;
  objs[2].stitch_style = StitchStyle::Guide{};
  StitchStyle::Fill fill;
  fill.guide_id = 2;
  fill.cut_guide_ids = {3};
  objs[3].stitch_style = fill;
  return model_ops_test::list_of(std::move(objs), std::move(selected));
}

// The first selected id decides: {4, 1} gives the guides of fill 4 and not guide 1. The hidden
// guide 2 is still listed, since visibility plays no part here, and a selected guide refers to
// itself.
TEST(Guides, ReferencedByThePrimaryObject) {
  EXPECT_EQ(objects::referenced_guide_ids(design({})), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(objects::referenced_guide_ids(design({1})), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(objects::referenced_guide_ids(design({4, 1})), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(objects::referenced_guide_ids(design({5})), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(objects::referenced_guide_ids(design({99})), (std::vector<std::uint32_t>{}));
}

TEST(Guides, ShownOnlyWhenVisibleAndAskedFor) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    bool show_all, tab;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"nothing selected, another tab", {}, false, false, {}},
      {"a fill whose guide is hidden: only its visible cut guide", {4}, false, false, {3}},
      {"a selected guide alone", {1}, false, false, {1}},
      {"the Guides tab: every visible guide", {}, false, true, {1, 3}},
      {"show all", {5}, true, false, {1, 3}},
      {"a primary id naming no object", {99}, false, false, {}},
  };
  // Either flag widens the choice to guides outside the references: object 5 refers to none, yet
  // show_all gives 1 and 3. Hidden guide 2 is left out in both cases.
  for (const auto& c : cases)
    EXPECT_EQ(objects::shown_guide_ids(design(c.selected), c.show_all, c.tab), c.want) << c.what;
}

}  // namespace
