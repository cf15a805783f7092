// The object section's Name field in the assembled editor: a name longer
// than any fixed buffer is edited whole, never cut inside a character.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/gui/widgets.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

struct NameEditor : gui_test::Driver {
  explicit NameEditor(std::string name)
      : gui_test::Driver([name](engine::App& app) {
          objects::ObjectList l =
              model_ops_test::list_of({model_ops_test::object(1, {model_ops_test::square(0, 0, 20)})}, {1});
          l.objects[0].name = name;
          app.world().insert_resource(std::move(l));
          app.world().insert_resource(tools::ActiveTool::Select);
        }) {
    for (int i = 0; i < 3; ++i) frame();
  }
  const std::string& name() { return res<objects::ObjectList>().objects.at(0).name; }
};

TEST(ObjectNameField, LongMultiByteNamesAreEditedWhole) {
  struct Case {
    const char* what;
    std::string name;
  };
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";  // é: 600 bytes
  std::string mixed;
  for (int i = 0; i < 130; ++i) mixed += "a\xE2\x9C\x82";  // a✂: 520 bytes
  const Case cases[] = {
      {"600 bytes of two-byte characters", accents},
      {"520 bytes, a three-byte character across byte 511", mixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameEditor e(c.name);
    const auto field = gui::item_rect("ui_side_panel.object", "Name");
    ASSERT_TRUE(field);
    e.click(field->centre_x(), field->centre_y());
    e.type("!");
    e.key(engine::KeyCode::Enter);
    // The "!" went in where the click put the cursor; the rest of the name
    // is all there.
    std::string without = e.name();
    const auto at = without.find('!');
    ASSERT_NE(at, std::string::npos);
    without.erase(at, 1);
    EXPECT_EQ(without, c.name);
  }
}

}  // namespace
