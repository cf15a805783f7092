// SVG files that parse and would then cost minutes, gigabytes or broken
// exports: arcs with absurd radii, coordinates far out, paths too long or too
// large to stitch, element and <use> bombs. Each is refused with a message or
// imported with the bad paths left out and a note saying so; no object holds
// a coordinate that is not finite or out of the loader's range.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "files/autosave/recovery.h"
#include "files/io/convert.h"
#include "files/io/design.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

namespace {

std::string svg_doc(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>" + body + "</svg>";
}

// A stroked zigzag path of n straight segments, 1 px apart.
std::string long_stroke(std::size_t n) {
  std::string d = "M0 0";
  d.reserve(n * 8);
  for (std::size_t i = 1; i <= n; ++i) d += " L" + std::to_string(i % 100) + " " + std::to_string(i % 7);
  return "<path fill='none' stroke='black' d='" + d + "'/>";
}

// Nested <use> copies: each level uses the level below ten times.
std::string use_bomb(int levels) {
  std::string body = "<defs><g id='l0'><rect width='1' height='1' fill='red'/></g>";
  for (int k = 1; k <= levels; ++k) {
    body += "<g id='l" + std::to_string(k) + "'>";
    for (int i = 0; i < 10; ++i) body += "<use href='#l" + std::to_string(k - 1) + "'/>";
    body += "</g>";
  }
  return body + "</defs><use href='#l" + std::to_string(levels) + "'/>";
}

std::string many_elements(std::size_t n) {
  std::string body;
  body.reserve(n * 6);
  for (std::size_t i = 0; i < n; ++i) body += "<g/>";
  return body;
}

bool all_coordinates_in_range(const objects::ObjectList& list) {
  for (const auto& o : list.objects)
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments)
        for (objects::Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3})
          if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > io::kMaxCoordinateMm ||
              std::abs(p.y) > io::kMaxCoordinateMm)
            return false;
  return true;
}

TEST(SvgImportHostile, BadPathsAreLeftOutWithANote) {
  const std::string good = "<rect width='10' height='10' fill='red'/>";
  struct Case {
    const char* what;
    std::string body;
    std::size_t objects;  // kept, the good rectangle included
    const char* note;     // part of the one note; empty for none
    bool ok;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a plain file", good, 1, "", true, ""},
      {"a lone move is no bad geometry", good + "<path fill='blue' d='M1 1'/>", 1, "", true, ""},
      {"arc radius 1e160", good + "<path fill='blue' d='M0 0 A1e160 1e160 0 0 1 10 10 Z'/>", 1, "not finite", true,
       ""},
      {"arc radius 1e308", good + "<path fill='blue' d='M0 0 A1e308 1e308 0 0 1 10 10 Z'/>", 1, "not finite", true,
       ""},
      {"arc radius 1e-200", good + "<path fill='blue' d='M0 0 A1e-200 1e-200 0 0 1 10 10 Z'/>", 1, "not finite",
       true, ""},
      {"centre at 6.7e52", good + "<circle cx='5' cy='6.7e52' r='3' fill='blue'/>", 1, "not finite or far out", true,
       ""},
      {"a 5e29 mm object", good + "<rect width='2e30' height='2e30' fill='none' stroke='blue'/>", 1,
       "not finite or far out", true, ""},
      {"a 200 m wide fill", good + "<rect x='0' y='0' width='755900' height='10' fill='blue'/>", 1,
       "larger than 10 m", true, ""},
      {"a fill scaled by 1e5", good + "<g transform='scale(1e5)'><rect width='10' height='10' fill='blue'/></g>", 1,
       "larger than 10 m", true, ""},
      {"a small rectangle 1 km away", good + "<rect x='3779500' width='10' height='10' fill='blue'/>", 0,
       "from the design's centre", true, ""},
      {"a fill scaled by 1e3", good + "<g transform='scale(1e3)'><rect width='10' height='10' fill='blue'/></g>", 1,
       "stitches each", true, ""},
      {"a stroke of 30,000 segments", good + long_stroke(30'000), 1, "segments", true, ""},
      {"a <use> bomb", use_bomb(7), 0, "", false, "too many elements"},
      {"600,000 elements", many_elements(600'000), 0, "", false, "too many elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects::ObjectList list;
    const auto r = io::import_svg(svg_doc(c.body), list, io::SvgCenterOn{{0, 0}}, {});
    ASSERT_EQ(r.ok(), c.ok) << (r ? "" : r.error().message);
    EXPECT_TRUE(all_coordinates_in_range(list));
    if (!r) {
      EXPECT_NE(r.error().message.find(c.error), std::string::npos) << r.error().message;
      EXPECT_TRUE(list.objects.empty());
      continue;
    }
    EXPECT_EQ(list.objects.size(), c.objects);
    if (std::string(c.note).empty()) {
      EXPECT_TRUE(r->notes.empty()) << (r->notes.empty() ? "" : r->notes.front());
    } else {
      ASSERT_EQ(r->notes.size(), 1u);
      EXPECT_NE(r->notes[0].find(c.note), std::string::npos) << r->notes[0];
    }
  }
}

// An import either fits in a design the editor opens again, whose recovery
// copy is offered, or is refused whole with the list as it was. The
// reader's cap lies above what the parser lets in: even its whole budget
// of segments makes a design that opens again.
TEST(SvgImportHostile, ImportsStayWithinWhatTheDesignReaderOpens) {
  struct Case {
    const char* what;
    int strokes;  // of 16,000 segments each, within the per-object bounds
    bool refused;
    std::size_t kept;  // strokes within the import's stitch budget
  };
  const Case cases[] = {
      {"the parser's whole budget: 60 strokes", 60, false, 27},
      {"112,000 segments in 7 strokes", 7, false, 7},
  };
  const std::string stroke = long_stroke(16'000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    for (int i = 0; i < c.strokes; ++i) body += stroke;
    objects::ObjectList list;
    list.objects.push_back(objects::new_object(3, "Existing"));
    list.next_id = 4;
    list.selected = {3};
    const objects::ObjectList before = list;
    const auto r = io::import_svg(svg_doc(body), list, io::SvgCenterOn{{0, 0}}, {});
    ASSERT_EQ(!r.ok(), c.refused);
    if (!r.ok()) {
      EXPECT_EQ(r.error().message.rfind("SVG import refused: ", 0), 0u) << r.error().message;
      EXPECT_EQ(list, before);
      continue;
    }
    EXPECT_EQ(list.objects.size(), c.kept + 1);
    const auto text = io::design_to_json(list, reference::ReferenceImageList{}, hoop::Hoops{}, font::FontStore{});
    ASSERT_TRUE(text.ok());
    EXPECT_TRUE(io::check_writable_design(text.value()).ok()) << text.value().size();
    const auto back = io::parse_save_file(text.value());
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back.value().objects.size(), list.objects.size());
    const std::filesystem::path folder = std::filesystem::path(TOLVANE_BINARY_DIR) / "svg_hostile_recovery";
    std::filesystem::remove_all(folder);
    const autosave::RecoveryFiles files{folder, "big1"};
    ASSERT_TRUE(autosave::write_copy(files, text.value(), {std::nullopt, 5}).ok());
    auto offer = autosave::find_orphan(folder, "mine");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->bytes.size(), text.value().size());
    offer.reset();
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
