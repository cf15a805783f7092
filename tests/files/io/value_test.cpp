// Saved records read from and written to in-memory JSON values: the reading
// rules case by case, the value form's shape, and agreement with the design
// file's text form.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "files/io/codec.h"
#include "files/io/value.h"

namespace {

using nlohmann::json;
using namespace io;

// Reduces a read to accepted or refused, which gives every record type the same function signature
// for the case table. json::parse throws on malformed text, so a case must be well-formed JSON; a
// false result then comes from the record reader and not from the parser.
template <class T>
bool reads(const char* text) {
  return from_value<T>(json::parse(text)).ok();
}

// For tests that go on to look at the record. It uses EXPECT because gtest's ASSERT macros need a
// function returning void; after a failed read the caller gets a default-constructed T, so T must
// have a default constructor.
template <class T>
T from_value_ok(const std::string& text) {
  auto r = from_value<T>(json::parse(text));
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().message);
  return r.ok() ? r.value() : T{};
}

// Must stay above kReadCases. Both are built at run time in order of definition, and the table's
// rows read this string while they are being built.
const std::string kRunning = R"({"Running":{"spacing_mm":2.5}})";

// The extra fields go in last and must be empty or start with a comma. The text opens with
// {"id":1, which is exactly eight characters; the negative id case replaces those eight with a
// brace so that its own id is the only one. Changing the opening breaks that case.
std::string object_json_with(const std::string& fields) {
  return R"({"id":1,"name":"A","visible":true,"stitch_style":)" + kRunning +
         R"(,"segments":[])" + fields + "}";
}

// Holds just the three members a fill cannot do without: algorithm, inset_mm and use_inset. Extra
// fields land inside the Fill object, before the two closing braces, and need a leading comma:
// ,"guide_id":null gives a fill with four members.
std::string fill_json_with(const std::string& fields) {
  return R"({"Fill":{"algorithm":{"Parallel":{"spacing_mm":0.4,"angle_deg":0}},"inset_mm":0.2,)"
         R"("use_inset":false)" +
         fields + "}}";
}

// The reader is a plain function pointer, so rows for different record types can share one array.
// The text is a std::string because many rows are put together by the helpers above.
struct ReadCase {
  const char* what;
  bool (*read)(const char*);
  std::string text;
  bool ok;
};

// Each row becomes a test of its own, so one wrong row does not hide the rows after it.
class ValueReadRules : public ::testing::TestWithParam<ReadCase> {};

// Checks acceptance alone. Which values a shortened document ends up with is the subject of the
// ValueRead tests below.
TEST_P(ValueReadRules, AcceptsOrRefuses) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(c.read(c.text.c_str()), c.ok) << c.what << ": " << c.text;
}

using OptSource = std::optional<ColorSource>;
using OptTies = std::optional<TieSettings>;
using Points = std::vector<SavedStitchPoint>;
using OptShape = std::optional<SavedShapeDef>;
using Nodes = std::vector<SavedPatternNode>;
using Objects = std::vector<SavedObject>;
using OptMotif = std::optional<SavedSatinMotif>;

// The rows pin a few rules across the records. Integer fields refuse 3.0, while real fields take
// 20. Unknown object keys are skipped, but surplus array elements are refused. A record may be an
// array in field order, though the content of a stitch style, fill algorithm or shape kind may
// not. How short an array may be depends on the record: ties take two of five elements, the fill
// underlay needs all five. A name without content may be written bare or tagged with null, and its
// case must match.
const ReadCase kReadCases[] = {
    // Colour sources, ties and the three-byte colour.
    {"source without palette", reads<OptSource>, R"({"id":1,"name":"Red"})", false},
    {"source with extra key", reads<OptSource>, R"({"id":1,"name":"Red","palette":"P","x":0})", true},
    {"source null", reads<OptSource>, "null", true},
    {"source id above i32", reads<OptSource>, R"({"id":2147483648,"name":"","palette":""})", false},
    {"source id negative", reads<OptSource>, R"({"id":-5,"name":"","palette":""})", true},
    {"source id float", reads<OptSource>, R"({"id":3.0,"name":"","palette":""})", false},
    {"source array form", reads<OptSource>, R"([4,"Red","P"])", true},
    {"ties two-element array", reads<OptTies>, "[true,false]", true},
    {"ties six-element array", reads<OptTies>, R"([true,false,"Star",0.4,2,1])", false},
    {"ties pattern tagged null", reads<OptTies>, R"({"pattern":{"Star":null}})", true},
    {"ties pattern tagged 1", reads<OptTies>, R"({"pattern":{"Star":1}})", false},
    {"ties pattern empty object", reads<OptTies>, R"({"pattern":{}})", false},
    {"ties pattern lower case", reads<OptTies>, R"({"pattern":"star"})", false},
    {"ties pattern number", reads<OptTies>, R"({"pattern":2})", false},
    {"ties repeats float", reads<OptTies>, R"({"repeats":2.0})", false},
    {"ties repeats negative", reads<OptTies>, R"({"repeats":-1})", false},
    {"colour", reads<Rgb>, "[255,0,0]", true},
    {"colour above 255", reads<Rgb>, "[256,0,0]", false},
    {"colour two channels", reads<Rgb>, "[255,0]", false},
    {"colour four channels", reads<Rgb>, "[1,2,3,4]", false},
    {"colour as object", reads<Rgb>, R"({"r":1,"g":2,"b":3})", false},
    // Manual points and shapes.
    {"points empty", reads<Points>, "[]", true},
    {"points null", reads<Points>, "null", false},
    {"point without p", reads<Points>, R"([{"jump":true}])", false},
    {"point of three numbers", reads<Points>, R"([{"p":[1,2,3]}])", false},
    {"point empty array", reads<Points>, "[[]]", false},
    {"rectangle", reads<OptShape>,
     R"({"kind":{"Rectangle":{"w":20,"h":10}},"center":[0,0],"rotation":0})", true},
    {"star with float count", reads<OptShape>,
     R"({"kind":{"Star":{"points":5.0,"inner_r":4,"outer_r":10}},"center":[0,0],"rotation":0})",
     false},
    {"heart without h", reads<OptShape>,
     R"({"kind":{"Heart":{"w":30}},"center":[0,0],"rotation":0})", false},
    {"shape without rotation", reads<OptShape>,
     R"({"kind":{"Heart":{"w":30,"h":2}},"center":[0,0]})", false},
    {"shape kind with two entries", reads<OptShape>,
     R"({"kind":{"Ellipse":{"rx":5,"ry":3},"Heart":{"w":1,"h":1}},"center":[0,0],"rotation":0})",
     false},
    {"shape kind bare name", reads<OptShape>, R"({"kind":"Ellipse","center":[0,0],"rotation":0})",
     false},
    {"shape kind content as array", reads<OptShape>,
     R"({"kind":{"Ellipse":[10,5]},"center":[0,0],"rotation":0})", false},
    {"shape null", reads<OptShape>, "null", true},
    // Stitch styles.
    {"Guide bare", reads<SavedStitchStyle>, R"("Guide")", true},
    {"Guide tagged null", reads<SavedStitchStyle>, R"({"Guide":null})", true},
    {"Guide with object", reads<SavedStitchStyle>, R"({"Guide":{}})", false},
    {"Guide with zero", reads<SavedStitchStyle>, R"({"Guide":0})", false},
    {"Running bare", reads<SavedStitchStyle>, R"("Running")", false},
    {"Running null content", reads<SavedStitchStyle>, R"({"Running":null})", false},
    {"Running array content", reads<SavedStitchStyle>, R"({"Running":[]})", false},
    {"Running array content with spacing", reads<SavedStitchStyle>, R"({"Running":[2]})", false},
    {"Bean without repeat", reads<SavedStitchStyle>, R"({"Bean":{"spacing_mm":2}})", false},
    {"Bean repeat 256", reads<SavedStitchStyle>, R"({"Bean":{"spacing_mm":2,"repeat_count":256}})", false},
    {"Bean repeat -1", reads<SavedStitchStyle>, R"({"Bean":{"spacing_mm":2,"repeat_count":-1}})", false},
    {"Bean repeat 3.0", reads<SavedStitchStyle>, R"({"Bean":{"spacing_mm":2,"repeat_count":3.0}})", false},
    {"Bean repeat 3", reads<SavedStitchStyle>, R"({"Bean":{"spacing_mm":2,"repeat_count":3}})", true},
    {"SatinColumn null maximum", reads<SavedStitchStyle>,
     R"({"SatinColumn":{"spacing_mm":0.4,"max_stitch_mm":null}})", false},
    {"WideRun fractional rows", reads<SavedStitchStyle>,
     R"({"WideRun":{"rows":2.5,"row_spacing_mm":1}})", false},
    {"WideRun negative rows", reads<SavedStitchStyle>,
     R"({"WideRun":{"rows":-1,"row_spacing_mm":1}})", false},
    {"satin underlay null", reads<SavedStitchStyle>,
     R"({"SatinColumn":{"spacing_mm":0.4,"underlay":null}})", false},
    {"redwork four elements", reads<SavedStitchStyle>,
     R"({"Running":{"spacing_mm":2,"redwork":[true,1,true,1]}})", false},
    {"satin pattern without offsets", reads<SavedStitchStyle>,
     R"({"Zigzag":{"spacing_mm":0.4,"width_mm":3,"pattern":{"name":"x"}}})", false},
    {"satin pattern empty array", reads<SavedStitchStyle>,
     R"({"Zigzag":{"spacing_mm":0.4,"width_mm":3,"pattern":[]}})", false},
    {"satin pattern one element", reads<SavedStitchStyle>,
     R"({"Zigzag":{"spacing_mm":0.4,"width_mm":3,"pattern":["x"]}})", false},
    {"tatami pattern without rows", reads<SavedStitchStyle>,
     R"({"WideRun":{"rows":3,"row_spacing_mm":1,"pattern":{"width":2}}})", false},
    {"tatami pattern two elements", reads<SavedStitchStyle>,
     R"({"WideRun":{"rows":3,"row_spacing_mm":1,"pattern":["x",2]}})", false},
    {"Decorative without interpolate", reads<SavedStitchStyle>,
     R"({"Decorative":{"pattern_name":"a","size_mm":4,"width_mult":1}})", false},
    {"Decorative null name", reads<SavedStitchStyle>,
     R"({"Decorative":{"pattern_name":null,"interpolate":true,"size_mm":4,"width_mult":1}})", false},
    {"Decorative null nodes", reads<SavedStitchStyle>,
     R"({"Decorative":{"pattern_name":"a","pattern":null,"interpolate":true,"size_mm":4,"width_mult":1}})",
     false},
    {"Decorative point of three", reads<SavedStitchStyle>,
     R"({"Decorative":{"pattern_name":"a","pattern_points":[[1,2,3]],"interpolate":true,"size_mm":4,"width_mult":1}})",
     false},
    {"Applique without tackdown", reads<SavedStitchStyle>,
     R"({"Applique":{"placement_spacing_mm":2,"tackdown_spacing_mm":1,"tackdown_width_mm":2,"border_spacing_mm":0.4,"border_width_mm":3}})",
     false},
    {"Applique without pull compensation", reads<SavedStitchStyle>,
     R"({"Applique":{"placement_spacing_mm":2,"tackdown":true,"tackdown_spacing_mm":1,"tackdown_width_mm":2,"border_spacing_mm":0.4,"border_width_mm":3}})",
     true},
    {"two variant keys", reads<SavedStitchStyle>, R"({"Guide":null,"Stop":null})", false},
    {"empty object", reads<SavedStitchStyle>, "{}", false},
    {"number", reads<SavedStitchStyle>, "5", false},
    {"unknown variant", reads<SavedStitchStyle>, R"("Cross")", false},
    {"variant in lower case", reads<SavedStitchStyle>, R"({"running":{"spacing_mm":2}})", false},
    {"extra content keys", reads<SavedStitchStyle>, R"({"Running":{"spacing_mm":2,"colour":1}})", true},
    // Fill content.
    {"fill", reads<SavedStitchStyle>, fill_json_with(""), true},
    {"fill without use_inset", reads<SavedStitchStyle>,
     R"({"Fill":{"algorithm":{"Parallel":{"spacing_mm":0.4,"angle_deg":0}},"inset_mm":0.2}})", false},
    {"fill without inset", reads<SavedStitchStyle>,
     R"({"Fill":{"algorithm":{"Parallel":{"spacing_mm":0.4,"angle_deg":0}},"use_inset":false}})", false},
    {"fill algorithm bare name", reads<SavedStitchStyle>,
     R"({"Fill":{"algorithm":"Parallel","inset_mm":0.2,"use_inset":false}})", false},
    {"fill algorithm two entries", reads<SavedStitchStyle>,
     R"({"Fill":{"algorithm":{"Parallel":{"spacing_mm":0.4},"Satin":{"spacing_mm":0.4}},"inset_mm":0.2,"use_inset":false}})",
     false},
    {"fill algorithm empty", reads<SavedStitchStyle>,
     R"({"Fill":{"algorithm":{},"inset_mm":0.2,"use_inset":false}})", false},
    {"fill as array content", reads<SavedStitchStyle>,
     R"({"Fill":[{"Parallel":{"spacing_mm":0.4,"angle_deg":0}},0.2,false]})", false},
    {"fill underlay key and alias", reads<SavedStitchStyle>,
     fill_json_with(R"(,"underlay":{"contour":true,"tatami":true,"zigzag":true,"tatami_spacing_mm":2.5,"tatami_angle_deg":90,"inset_mm":1.5})"),
     false},
    {"fill underlay empty", reads<SavedStitchStyle>, fill_json_with(R"(,"underlay":{})"), false},
    {"fill underlay five", reads<SavedStitchStyle>, fill_json_with(R"(,"underlay":[true,false,2.5,90,1.5])"), true},
    {"fill underlay four", reads<SavedStitchStyle>, fill_json_with(R"(,"underlay":[true,false,2.5,90])"), false},
    {"fill underlay six", reads<SavedStitchStyle>, fill_json_with(R"(,"underlay":[true,false,2.5,90,1.5,1])"), false},
    {"fill underlay null", reads<SavedStitchStyle>, fill_json_with(R"(,"underlay":null)"), false},
    {"fill guide null", reads<SavedStitchStyle>, fill_json_with(R"(,"guide_id":null)"), true},
    {"fill guide -1", reads<SavedStitchStyle>, fill_json_with(R"(,"guide_id":-1)"), false},
    {"fill guide 7.0", reads<SavedStitchStyle>, fill_json_with(R"(,"guide_id":7.0)"), false},
    {"fill cut guides empty", reads<SavedStitchStyle>, fill_json_with(R"(,"cut_guide_ids":[])"), true},
    {"fill cut guides null", reads<SavedStitchStyle>, fill_json_with(R"(,"cut_guide_ids":null)"), false},
    {"fill cut guides float", reads<SavedStitchStyle>, fill_json_with(R"(,"cut_guide_ids":[1,2.5])"), false},
    {"fill rule tagged", reads<SavedStitchStyle>, fill_json_with(R"(,"fill_rule":{"NonZero":null})"), true},
    {"fill rule lower case", reads<SavedStitchStyle>, fill_json_with(R"(,"fill_rule":"nonzero")"), false},
    {"fill rule tagged 1", reads<SavedStitchStyle>, fill_json_with(R"(,"fill_rule":{"NonZero":1})"), false},
    {"fill rule number", reads<SavedStitchStyle>, fill_json_with(R"(,"fill_rule":1)"), false},
    {"gradient without stops", reads<SavedStitchStyle>, fill_json_with(R"(,"gradient":{"angle_deg":30})"), false},
    {"gradient empty array", reads<SavedStitchStyle>, fill_json_with(R"(,"gradient":[])"), false},
    {"gradient all four", reads<SavedStitchStyle>,
     fill_json_with(R"(,"gradient":[[{"pos":0,"color":[1,2,3]}],45,"Radial",0.5])"), true},
    // Motif definitions.
    {"motif without objects", reads<OptMotif>, R"({"name":"Leaf","length_mm":6,"width_mm":4})", false},
    {"motif null objects", reads<OptMotif>,
     R"({"name":"Leaf","length_mm":6,"width_mm":4,"objects":null})", false},
    {"motif short array", reads<OptMotif>, R"(["Leaf",6,4])", false},
    {"motif full array", reads<OptMotif>,
     R"(["Leaf",6,4,[],1.5,0.5,"EvenLength",true,false,true,[]])", true},
    {"motif twelve elements", reads<OptMotif>,
     R"(["Leaf",6,4,[],1.5,0.5,"EvenLength",true,false,true,[],1])", false},
    {"motif fit lower case", reads<OptMotif>,
     R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"fit":"evenlength"})", false},
    {"motif fit tagged true", reads<OptMotif>,
     R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"fit":{"EvenLength":true}})", false},
    {"motif fit null", reads<OptMotif>,
     R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"fit":null})", false},
    {"override as bare colour", reads<OptMotif>,
     R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"color_overrides":[[0,0,255]]})", false},
    {"override without colour", reads<OptMotif>,
     R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"color_overrides":[{"source":null}]})",
     false},
    {"overrides null", reads<OptMotif>,
     R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"color_overrides":null})", false},
    // Pattern nodes.
    {"node with extra key", reads<Nodes>,
     R"([{"p":[1,2],"h_in":null,"h_out":null,"jump":false,"kind":"Corner"}])", true},
    {"node without p", reads<Nodes>, R"([{"h_in":[1,1]}])", false},
    {"node point of three", reads<Nodes>, R"([{"p":[0,0,0]}])", false},
    {"node point of one", reads<Nodes>, R"([{"p":[0]}])", false},
    {"node jump as number", reads<Nodes>, R"([{"p":[1,2],"jump":1}])", false},
    {"node of five fields", reads<Nodes>, "[[[0,0],null,null,false,1]]", false},
    {"nodes null", reads<Nodes>, "null", false},
    // Objects.
    {"objects empty", reads<Objects>, "[]", true},
    {"object id -1", reads<Objects>, "[" + object_json_with(R"(,"id":-1)").replace(0, 8, "{") + "]", false},
    {"object colour two", reads<Objects>, "[" + object_json_with(R"(,"thread_color":[255,0])") + "]", false},
    {"object colour 256", reads<Objects>, "[" + object_json_with(R"(,"thread_color":[256,0,0])") + "]", false},
    {"object fill centre object", reads<Objects>, "[" + object_json_with(R"(,"fill_center":{})") + "]", false},
    {"object seed null", reads<Objects>, "[" + object_json_with(R"(,"random_seed":null)") + "]", false},
    {"object closed text", reads<Objects>, "[" + object_json_with(R"(,"closed":"true")") + "]", false},
    {"object array form short", reads<Objects>, "[[7,\"A\",true," + kRunning + "]]", false},
    {"second element a number", reads<Objects>, "[" + object_json_with("") + ",3]", false},
    // Paths.
    {"segment of three points", reads<std::vector<SavedSegment>>, "[[[0,0],[1,0],[2,0]]]", false},
    {"point as object", reads<std::vector<SavedSegment>>,
     R"([{"p0":{"x":1,"y":2},"p1":[1,1],"p2":[2,2],"p3":[3,3]}])", false},
    {"segment extra key", reads<std::vector<SavedSegment>>,
     R"([{"p0":[0,0],"p1":[1,1],"p2":[2,2],"p3":[3,3],"weight":5}])", true},
    {"node mode lower case", reads<std::vector<SavedNodeMode>>, R"(["sharp"])", false},
    {"node mode tagged 1", reads<std::vector<SavedNodeMode>>, R"([{"Free":1}])", false},
    {"node mode empty", reads<std::vector<SavedNodeMode>>, R"([{}])", false},
    {"props empty array", reads<std::vector<SavedMetaNodeProps>>, "[[]]", false},
    {"props width text", reads<std::vector<SavedMetaNodeProps>>, R"([{"width_mm":"2"}])", false},
    {"props null element", reads<std::vector<SavedMetaNodeProps>>, "[null]", false},
    {"meta node negative index", reads<std::vector<SavedMetaNode>>,
     R"([{"seg_idx":-1,"seg_arc_t":0.5,"props":{}}])", false},
    {"meta node fractional index", reads<std::vector<SavedMetaNode>>,
     R"([{"seg_idx":1.5,"seg_arc_t":0.5,"props":{}}])", false},
    {"meta node without props", reads<std::vector<SavedMetaNode>>,
     R"([{"seg_idx":1,"seg_arc_t":0.5}])", false},
    {"meta node null props", reads<std::vector<SavedMetaNode>>,
     R"([{"seg_idx":1,"seg_arc_t":0.5,"props":null}])", false},
    {"subpath null segments", reads<SavedSubpath>, R"({"segments":null})", false},
    {"subpath without segments", reads<SavedSubpath>, R"({"closed":true})", false},
    {"subpath closed as 1", reads<SavedSubpath>, R"({"segments":[],"closed":1})", false},
};

// gtest numbers these tests by their position in the array, so a row inserted in the middle shifts
// the numbers of those after it. The row's description is in the failure message for that reason.
INSTANTIATE_TEST_SUITE_P(Cases, ValueReadRules, ::testing::ValuesIn(kReadCases));

// An absent field takes its default whether the object form leaves the key out or the array form
// ends early. The whole record is compared, so a changed default shows up here.
TEST(ValueRead, TiesAndSourcesFillDefaults) {
  const auto ties = from_value_ok<OptTies>(R"({"tie_in":false})");
  ASSERT_TRUE(ties);
  EXPECT_EQ(*ties, (TieSettings{false, true, TiePattern::BackAndForth, 0.4f, 2}));
  // Array elements go to fields by position: true is the tie-in and false the second flag, which
  // the object above left at its default of true. The remaining three fields are filled in as
  // before.
  const auto pair = from_value_ok<OptTies>("[true,false]");
  EXPECT_EQ(*pair, (TieSettings{true, false, TiePattern::BackAndForth, 0.4f, 2}));
  EXPECT_EQ(from_value_ok<OptTies>(R"({"pattern":"Star"})")->pattern, TiePattern::Star);
  // A whole number is accepted for a real field; the reverse, 2.0 for the integer repeats, is
  // refused in the case table.
  EXPECT_EQ(from_value_ok<OptTies>(R"({"scale_mm":1})")->scale_mm, 1.0f);
  // The read itself succeeds here, since from_value_ok would report a failure. What is empty is
  // the optional inside the result.
  EXPECT_FALSE(from_value_ok<OptTies>("null"));
  EXPECT_EQ(from_value_ok<OptSource>(R"({"id":-5,"name":"n","palette":"p"})")->id, -5);
  EXPECT_EQ(from_value_ok<Rgb>("[0,128,255]"), (Rgb{0, 128, 255}));
}

// Covers both spellings of a manual point and shows what becomes of a key the shape reader does
// not know.
TEST(ValueRead, ManualPointsAndShapes) {
  const auto sewn = from_value_ok<Points>(R"([{"p":[1.5,2]}])");
  ASSERT_EQ(sewn.size(), 1u);
  EXPECT_EQ(sewn[0].p.x, 1.5f);
  EXPECT_FALSE(sewn[0].jump);
  // The brackets are, from the outside in, the list of points, one point in array form, and its
  // position. The jump flag follows the position as the second element.
  const auto jump = from_value_ok<Points>("[[[1.5,2],true]]");
  ASSERT_EQ(jump.size(), 1u);
  EXPECT_TRUE(jump[0].jump);
  // The rx key is not a field of the rectangle, so it is skipped like any other unknown key and
  // its 3 does not reach corner_radius, which stays at 0.
  const auto rect =
      from_value_ok<OptShape>(R"({"kind":{"Rectangle":{"w":20,"h":10,"rx":3}},"center":[0,0],"rotation":0})");
  ASSERT_TRUE(rect);
  const auto& r = std::get<ShapeRectangle>(rect->kind);
  EXPECT_EQ(r.w, 20.0f);
  EXPECT_EQ(r.h, 10.0f);
  EXPECT_EQ(r.corner_radius, 0.0f);
}

// Each document gives little more than the members its style requires, so the checks below pin the
// defaults of the rest. std::get throws if the reader chose another variant, which fails the test
// as well.
TEST(ValueRead, StitchStyleDefaults) {
  const auto running = std::get<RunningStyle>(from_value_ok<SavedStitchStyle>(R"({"Running":{"spacing_mm":2}})"));
  EXPECT_EQ(running.spacing_mm, 2.0f);
  EXPECT_EQ(running.random_fraction, 0.0f);
  EXPECT_EQ(running.redwork, (SavedRedwork{false, 0.5f, true}));

  // Redwork is also a style of its own, besides being a group of settings inside Running and Bean.
  // Here the gap and crossing settings are direct members and there is no enabled flag.
  const auto red = std::get<RedworkStyle>(from_value_ok<SavedStitchStyle>(R"({"Redwork":{"spacing_mm":2}})"));
  EXPECT_EQ(red.repeat_count, 1);
  EXPECT_EQ(red.join_gap_mm, 0.5f);
  EXPECT_TRUE(red.split_at_crossings);

  // Null is an accepted way to say unset for these two members. The same null for max_stitch_mm in
  // a SatinColumn is refused, because there the field is a plain number.
  const auto zig = std::get<ZigzagStyle>(from_value_ok<SavedStitchStyle>(
      R"({"Zigzag":{"spacing_mm":0.4,"width_mm":3,"max_stitch_mm":null,"pattern":null}})"));
  EXPECT_FALSE(zig.max_stitch_mm || zig.pattern);
  EXPECT_EQ(zig.pull_comp_mm, 0.0f);
  EXPECT_EQ(zig.align, 0.0f);

  // A one-element array sets the first underlay flag and leaves the other six fields at their
  // defaults. This is more lenient than the fill underlay, which refuses four of its five
  // elements.
  const auto satin = std::get<SatinColumnStyle>(
      from_value_ok<SavedStitchStyle>(R"({"SatinColumn":{"spacing_mm":0.4,"underlay":[true]}})"));
  EXPECT_EQ(satin.max_stitch_mm, 0.0f);
  EXPECT_FALSE(satin.short_stitches || satin.pattern || satin.motif);
  EXPECT_EQ(satin.underlay, (SavedSatinUnderlaySettings{true, false, false, false, 2.5f, 0.7f, 2.5f}));

  // Zero rows is accepted: the reader asks for a non-negative integer and sets no lower bound
  // above that, so code using the record must cope with zero.
  const auto wide = std::get<WideRunStyle>(
      from_value_ok<SavedStitchStyle>(R"({"WideRun":{"rows":0,"row_spacing_mm":1}})"));
  EXPECT_EQ(wide.rows, 0u);
  EXPECT_EQ(wide.stitch_mm, 3.0f);
  EXPECT_EQ(wide.stagger_repeats, 2u);
  EXPECT_EQ(wide.pattern_scale, 1.0f);
  EXPECT_EQ(wide.pattern_row_repeat, 1u);
  EXPECT_FALSE(wide.pattern || wide.max_stitch_mm);

  // Two of three elements are given. The integer 1 becomes a gap of 1.0 and the missing third
  // takes its default of true; a fourth element would be refused.
  const auto bean =
      std::get<BeanStyle>(from_value_ok<SavedStitchStyle>(R"({"Bean":{"spacing_mm":2,"repeat_count":3,"redwork":[true,1]}})"));
  EXPECT_EQ(bean.redwork, (SavedRedwork{true, 1.0f, true}));

  // Offsets are the one member a satin pattern must have. A missing name reads as empty text and a
  // missing repeat as 1.
  const auto zp = std::get<ZigzagStyle>(from_value_ok<SavedStitchStyle>(
      R"({"Zigzag":{"spacing_mm":0.4,"width_mm":3,"pattern":{"offsets":[0,0.5]}}})"));
  ASSERT_TRUE(zp.pattern);
  EXPECT_EQ(zp.pattern->name, "");
  EXPECT_EQ(zp.pattern->repeat, 1u);

  // The four members given here are all required; dropping interpolate alone gets the style
  // refused in the case table.
  const auto deco = std::get<DecorativeStyle>(from_value_ok<SavedStitchStyle>(
      R"({"Decorative":{"pattern_name":"a","interpolate":true,"size_mm":4,"width_mult":1}})"));
  EXPECT_TRUE(deco.pattern_points.empty() && deco.pattern.empty());
  EXPECT_EQ(deco.curve_step_mm, 1.0f);
  EXPECT_FALSE(deco.min_stitch_mm || deco.flip);

  // A missing motif and a null one must read the same, since the value form leaves the key out
  // when no motif is set.
  for (const char* text : {R"({"Motif":{"width_mm":5}})", R"({"Motif":{"width_mm":5,"motif":null}})"}) {
    const auto motif = std::get<MotifStyle>(from_value_ok<SavedStitchStyle>(text));
    EXPECT_EQ(motif.align, 0.0f);
    EXPECT_FALSE(motif.motif);
  }
}

// Starts from the smallest fill that reads and pins what the absent members become.
TEST(ValueRead, FillContentDefaults) {
  const auto fill = std::get<FillStyle>(from_value_ok<SavedStitchStyle>(fill_json_with("")));
  // Leaving the underlay out gives the default settings, but writing it as an empty object is
  // refused, so the two are not interchangeable.
  EXPECT_EQ(fill.underlay, SavedUnderlaySettings{});
  EXPECT_FALSE(fill.guide_id || fill.gradient);
  EXPECT_TRUE(fill.cut_guide_ids.empty());
  EXPECT_EQ(fill.fill_rule, SavedFillRule::EvenOdd);

  // Stops are required once a gradient is present, and the other three members have defaults. The
  // stop's own source may be missing too and is then unset.
  const auto grad = std::get<FillStyle>(
      from_value_ok<SavedStitchStyle>(fill_json_with(R"(,"gradient":{"stops":[{"pos":0,"color":[1,2,3]}]})")));
  ASSERT_TRUE(grad.gradient);
  EXPECT_EQ(grad.gradient->angle_deg, 0.0f);
  EXPECT_EQ(grad.gradient->shape, SavedGradientShape::Linear);
  EXPECT_EQ(grad.gradient->blend, 1.0f);
  EXPECT_FALSE(grad.gradient->stops[0].source);
}

TEST(ValueRead, MotifOverridesAndObjects) {
  // A null entry means no override and still takes up its place in the list. Dropping it would
  // shift the red override from the second slot to the first, so the size is checked before the
  // entries.
  const auto motif = from_value_ok<OptMotif>(
      R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"color_overrides":[null,{"color":[255,0,0]}]})");
  ASSERT_TRUE(motif);
  ASSERT_EQ(motif->color_overrides.size(), 2u);
  EXPECT_FALSE(motif->color_overrides[0]);
  EXPECT_EQ(motif->color_overrides[1]->color, (Rgb{255, 0, 0}));
  // Three levels of brackets: the list, one override in array form, and its colour. With one level
  // fewer the entry would be a bare colour, which the case table refuses.
  const auto blue = from_value_ok<OptMotif>(
      R"({"name":"L","length_mm":6,"width_mm":4,"objects":[],"color_overrides":[[[0,0,255]]]})");
  EXPECT_EQ(blue->color_overrides.at(0)->color, (Rgb{0, 0, 255}));

  // The smallest object that reads, kept as the reference for the unknown-key check at the end.
  // Its default seed is above the signed 32-bit maximum of 2147483647, so the field has to be
  // unsigned.
  const auto one = from_value_ok<Objects>("[" + object_json_with("") + "]");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].thread_color, (Rgb{200, 60, 60}));
  EXPECT_EQ(one[0].random_seed, 2654435769u);
  EXPECT_FALSE(one[0].hoop_id || one[0].tie_override || one[0].shape);
  // In array form the colour is the ninth element, after id, name, visibility, style and four
  // empty lists. Reordering the record's fields would change what such an array means.
  const auto arr = from_value_ok<Objects>("[[7,\"A\",true," + kRunning + ",[],[],[],[],[10,20,30]]]");
  EXPECT_EQ(arr.at(0).thread_color, (Rgb{10, 20, 30}));
  EXPECT_EQ(arr.at(0).id, 7u);
  // Whole lists are compared, so an unknown key must neither cause a refusal nor change a field.
  EXPECT_EQ(from_value_ok<Objects>("[" + object_json_with(R"(,"comment":"x")") + "]"), one);
}

// The value form: the shape multi-object editing compares.
TEST(ValueWrite, StylesHaveThePartsKeys) {
  // Styles without content are written as a plain string. The reader also takes the form tagged
  // with null, but the writer does not produce it.
  EXPECT_EQ(to_value(SavedStitchStyle{GuideStyle{}}), json("Guide"));
  EXPECT_EQ(to_value(SavedStitchStyle{StopStyle{}}), json("Stop"));
  EXPECT_EQ(to_value(SavedStitchStyle{ManualStyle{}}), json("Manual"));

  // Two unset members are written differently: motif disappears while pattern stays as null. The
  // maximum stitch length is a number even by default, because in this style it is not optional.
  const json satin = to_value(SavedStitchStyle{SatinColumnStyle{}})["SatinColumn"];
  EXPECT_FALSE(satin.contains("motif"));
  ASSERT_TRUE(satin.contains("pattern"));
  EXPECT_TRUE(satin["pattern"].is_null());
  EXPECT_TRUE(satin["max_stitch_mm"].is_number());

  // Two keys are left because the unset motif is omitted here as well.
  const json motif = to_value(SavedStitchStyle{MotifStyle{}})["Motif"];
  EXPECT_EQ(motif.size(), 2u);
  EXPECT_TRUE(motif.contains("width_mm") && motif.contains("align"));

  // Here the maximum is optional, so unset shows as null, in contrast to the satin column above.
  const json zig = to_value(SavedStitchStyle{ZigzagStyle{}})["Zigzag"];
  EXPECT_TRUE(zig["max_stitch_mm"].is_null());

  FillStyle fill;
  // Meander is chosen because it has an optional pattern, which shows that unset members are also
  // written as null one level further down.
  fill.algorithm = FillMeander{};
  const json f = to_value(SavedStitchStyle{fill})["Fill"];
  EXPECT_TRUE(f["gradient"].is_null());
  // An empty list is written as an empty array. Null would not read back, as the case table
  // refuses null for cut_guide_ids.
  EXPECT_EQ(f["cut_guide_ids"], json::array());
  EXPECT_TRUE(f["algorithm"]["Meander"]["pattern"].is_null());
  EXPECT_EQ(f["fill_rule"], json("EvenOdd"));

  // Floats hold the 32-bit value exactly; members are listed by name.
  RunningStyle run;
  // 0.1 has no exact binary form: the 32-bit value widened to double is about 0.10000000149, not
  // the double 0.1. Comparing with the widened value catches a writer that goes through rounded
  // decimal text.
  run.spacing_mm = 0.1f;
  const json r = to_value(SavedStitchStyle{run});
  EXPECT_EQ(r["Running"]["spacing_mm"].get<double>(), static_cast<double>(0.1f));
  std::vector<std::string> keys;
  for (const auto& item : r["Running"].items()) keys.push_back(item.key());
  // The json object sorts its members, so spacing_mm comes last although the record declares it
  // first. Output that needs the declared order has to come from the text writers.
  EXPECT_EQ(keys, (std::vector<std::string>{"random_fraction", "redwork", "spacing_mm"}));
}

// A default object shows how each unset member is written: hoop_id is left out, the other optional
// members are null and the lists are empty arrays.
TEST(ValueWrite, ObjectsAndRecords) {
  SavedObject o;
  const json v = to_value(o);
  EXPECT_FALSE(v.contains("hoop_id"));
  for (const char* key : {"generator_id", "tie_override", "shape", "thread_color_source",
                          "fill_center", "start_point", "end_point"})
    EXPECT_TRUE(v.at(key).is_null()) << key;
  for (const char* key : {"segments", "node_modes", "meta_nodes", "anchor_props", "extra_subpaths"})
    EXPECT_EQ(v.at(key), json::array()) << key;
  // Zero is a real hoop id. The key is written because the optional holds a value, not because
  // that value is non-zero.
  o.hoop_id = 0;
  EXPECT_EQ(to_value(o).at("hoop_id"), json(0));

  EXPECT_TRUE(to_value(OptSource{}).is_null());
  EXPECT_EQ(to_value(OptSource{ColorSource{-3, "n", "p"}}).at("id").get<int>(), -3);
  EXPECT_EQ(to_value(OptTies{TieSettings{}}).at("pattern"), json("BackAndForth"));

  SavedSatinMotif m;
  // One empty slot and one red override without a source. The empty slot must come out as null to
  // keep the positions, and the missing source is written as null instead of being dropped.
  m.color_overrides = {std::nullopt, SlotColor{{255, 0, 0}, std::nullopt}};
  EXPECT_EQ(to_value(m).at("color_overrides"),
            json::parse(R"([null,{"color":[255,0,0],"source":null}])"));
  // Comparing json objects ignores the order in which the keys were written, so this checks names
  // and values alone.
  EXPECT_EQ(to_value(std::vector<SavedMetaNodeProps>{SavedMetaNodeProps{}}),
            json::parse(R"([{"angle_deg":null,"interp":"Linear","width_mm":null}])"));
  SavedMetaNode meta;
  // The largest 64-bit unsigned value. It does not fit a signed 64-bit integer, and a double would
  // round it up to 18446744073709551616, so this shows that the index stays an unsigned integer
  // all the way.
  meta.seg_idx = 18446744073709551615ull;
  EXPECT_EQ(to_value(std::vector<SavedMetaNode>{meta})[0].at("seg_idx").get<std::uint64_t>(),
            18446744073709551615ull);
}

// Every stitch style and fill algorithm survives record → value → record,
// and its value form reads back to the same record as its file text.
TEST(ValueRoundTrip, EveryVariant) {
  // Holds one default record for each style except Fill, which the loop below adds once per
  // algorithm. A new style has to be added by hand, as nothing here lists the variants by itself.
  std::vector<SavedStitchStyle> styles = {RunningStyle{}, BeanStyle{}, RedworkStyle{}, ZigzagStyle{},
                                          WideRunStyle{}, GuideStyle{}, StopStyle{}, SatinColumnStyle{},
                                          ManualStyle{}, AppliqueStyle{}, DecorativeStyle{}, MotifStyle{}};
  for (SavedFillAlgorithm a : {SavedFillAlgorithm{FillParallel{}}, SavedFillAlgorithm{FillCircular{}},
                               SavedFillAlgorithm{FillSpiral{}}, SavedFillAlgorithm{FillMeander{}},
                               SavedFillAlgorithm{FillSatin{}}}) {
    FillStyle f;
    f.algorithm = a;
    // The values differ from the defaults of angle 0, Linear and blend 1. A member lost on the way
    // would read back as its default and break the equality, which a default gradient could not
    // show.
    f.gradient = SavedFillGradient{{SavedGradientStop{0.5f, {1, 2, 3}, ColorSource{-1, "a", "b"}}}, 30.0f,
                                   SavedGradientShape::Radial, 0.25f};
    f.cut_guide_ids = {4, 5};
    styles.push_back(f);
  }
  // Sets the optional members that the default zigzag in the list leaves empty. Neither 0.1 nor
  // 0.3 is exact in binary, so the text form must carry enough digits to give back the same 32-bit
  // values.
  ZigzagStyle zig;
  zig.spacing_mm = 0.1f;
  zig.max_stitch_mm = 7.0f;
  zig.pattern = SavedSatinPattern{"p", {0.0f, 0.3f}, 2};
  styles.push_back(zig);
  SatinColumnStyle satin;
  SavedSatinMotif m;
  m.name = "Leaf";
  // Makes the record recursive: a satin style holds a motif, the motif an object, and that object
  // a stitch style again. The hoop id is set so that the key normally left out is written and read
  // at that depth too.
  SavedObject inner;
  inner.id = 9;
  inner.stitch_style = zig;
  inner.hoop_id = 1;
  m.objects = {inner};
  satin.motif = m;
  styles.push_back(satin);

  for (const auto& s : styles) {
    // The path through the value form. The assertion has to stop the test because value() is used
    // next; the text streamed after it, including the call to error(), is evaluated only on
    // failure.
    const auto back = from_value<SavedStitchStyle>(to_value(s));
    ASSERT_TRUE(back.ok()) << write_json_text(s) << ": " << back.error().message;
    EXPECT_EQ(back.value(), s) << write_json_text(s);
    // The same record by way of the design file's text. Since the value result was already
    // compared with the original, the last check shows that all three are equal.
    const auto from_text = read_json_text<SavedStitchStyle>(write_json_text(s));
    ASSERT_TRUE(from_text.ok());
    EXPECT_EQ(from_text.value(), back.value());
  }
}

TEST(ValuePrettyText, DeclaredOrderOneItemPerLine) {
  RunningStyle run;
  run.spacing_mm = 2.5f;
  // The 2 is the number of spaces per level and the 1 the level the text starts at. The variant
  // name is at level two, so it gets four spaces, and the last brace is at level one with two. The
  // opening brace gets none, so the text can follow a key already on the line.
  const std::string text = to_pretty_text(SavedStitchStyle{run}, 2, 1);
  // Members come in declared order, with spacing_mm first, unlike the sorted value form. A whole
  // real number keeps its decimal part, as in 0.0, and there is no line feed at the end.
  EXPECT_EQ(text,
            "{\n"
            "    \"Running\": {\n"
            "      \"spacing_mm\": 2.5,\n"
            "      \"random_fraction\": 0.0,\n"
            "      \"redwork\": {\n"
            "        \"enabled\": false,\n"
            "        \"join_gap_mm\": 0.5,\n"
            "        \"split_at_crossings\": true\n"
            "      }\n"
            "    }\n"
            "  }");
  // Indentation must not change the meaning: the ordinary text reader gives back the same record.
  EXPECT_EQ(read_json_text<SavedStitchStyle>(text).value(), SavedStitchStyle{run});
}

}  // namespace
