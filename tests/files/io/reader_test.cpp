// Reading saved records: defaults of missing keys, old key names, the array
// form, repeated and unknown keys, unknown variants, wrong types and widths,
// and the exact error messages.

#include <gtest/gtest.h>

#include <string>

#include "files/io/codec.h"

namespace {

using namespace io;

// The message of the first error, without its position; empty on success.
template <class T>
std::string error_of(std::string_view text) {
  // Gives the message alone, so the tables of cases need no columns. Tests that care about the
  // place of an error use text(), which appends the line and column to the same message.
  auto r = read_json_text<T>(text);
  return r ? std::string() : r.error().message;
}

// A failed read is recorded as a non-fatal failure and a default T is returned, so the caller
// carries on. Later checks against default values may then pass, but the test is already marked as
// failed. T has to be default constructible.
template <class T>
T read_ok(std::string_view text) {
  auto r = read_json_text<T>(text);
  EXPECT_TRUE(r.ok()) << text << " -> " << (r ? "" : r.error().text());
  return r ? r.value() : T{};
}

// The reader is a plain function pointer, so one table can mix record types: each row names the
// error_of instance for the type its text should be read as.
struct ErrorCase {
  std::string text;
  std::string (*read)(std::string_view);
  std::string message;  // empty: the text reads
};

// Messages are compared whole, so a change of wording, quoting or element count in the reader
// shows up here. The input text is printed on failure because the rows carry no names.
void run(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.text;
}

// These are addresses of error_of instances, and their type matches ErrorCase::read, so a row can
// name its record type in one word. Tests that need further types declare their own in the same
// way.
constexpr auto Obj = &error_of<SavedObject>;
constexpr auto Style = &error_of<SavedStitchStyle>;
constexpr auto Doc = &error_of<SaveFile>;
constexpr auto Fill = &error_of<FillStyle>;
constexpr auto Algo = &error_of<SavedFillAlgorithm>;

// The order is part of the expected message. Motif stands last of thirteen, which agrees with
// index 12 for it in the KeyTables test, so a new variant means changing this text and the numbers
// there.
const std::string kAllStyles =
    "one of `Running`, `Bean`, `Redwork`, `Zigzag`, `WideRun`, `Fill`, `Guide`, `Stop`, "
    "`SatinColumn`, `Manual`, `Applique`, `Decorative`, `Motif`";

// The required keys of an object record, followed by the given keys.
std::string object_record(const std::string& more = "") {
  // The extra text is placed straight after the value of segments, so it has to bring its own
  // leading comma, as in object_record(R"(,"hoop_id":3)"). Without extra text the result is the
  // smallest object record that reads.
  return R"({"id":1,"name":"a","visible":true,"stitch_style":"Guide","segments":[])" + more +
         "}";
}

// Reads a record with only the five required keys and checks what the reader fills in for the
// rest. The same object is then expected from the array form and from shuffled keys, so neither
// the form nor the key order may influence the defaults.
TEST(CodecReader, ObjectRecordDefaults) {
  const SavedObject o = read_ok<SavedObject>(object_record());
  EXPECT_EQ(o.thread_color, (Rgb{200, 60, 60}));
  EXPECT_EQ(o.random_seed, 2654435769u);
  EXPECT_TRUE(o.node_modes.empty() && o.meta_nodes.empty() && o.anchor_props.empty());
  EXPECT_TRUE(o.extra_subpaths.empty() && o.manual_points.empty());
  // Each optional is tested for presence, not for its value, so a stored id of 0 would also fail
  // here. The members are joined into one check, and a failure therefore does not tell which of
  // them was set.
  EXPECT_FALSE(o.thread_color_source || o.fill_center || o.start_point || o.end_point ||
               o.shape || o.generator_id || o.tie_override || o.hoop_id);
  EXPECT_FALSE(o.closed || o.force_trim_after);
  // The array form of the five required values reads the same.
  EXPECT_TRUE(read_ok<SavedObject>(R"([1,"a",true,"Guide",[]])") == o);
  // Keys in another order read the same.
  EXPECT_TRUE(read_ok<SavedObject>(
                  R"({"segments":[],"stitch_style":"Guide","visible":true,"name":"a","id":1})") ==
              o);
}

// A missing key is found once the object has been read, and the first one in field order is named:
// a record lacking both name and segments reports name. A repeated key is reported as soon as it
// is met, so the row with two names reports the duplicate even though stitch_style and segments
// are absent. Key names are case sensitive, so ID counts as an unknown key and id is still
// missing.
TEST(CodecReader, ObjectRecordErrors) {
  // A null counts as a use of its key, so hoop_id given as null and then as 3 is a duplicate. Null
  // suits an optional such as generator_id but not a list such as node_modes. In the array form 22
  // values read, while a 23rd is met where the closing bracket should be and gives "trailing
  // characters", as does a fourth colour channel. Numbers have to fit the field: 256 is one past
  // u8, 2147483648 one past i32 and 4294967296 one past u32.
  run({
      {"{}", Obj, "missing field `id`"},
      {R"({"id":1,"visible":true,"stitch_style":"Guide"})", Obj, "missing field `name`"},
      {R"({"ID":1,"name":"a","visible":true,"stitch_style":"Guide","segments":[]})", Obj,
       "missing field `id`"},
      {R"({"id":1,"name":"a","name":"a","visible":true})", Obj, "duplicate field `name`"},
      {object_record(R"(,"hoop_id":null,"hoop_id":3)"), Obj, "duplicate field `hoop_id`"},
      {object_record(R"(,"generator_id":null)"), Obj, ""},
      {object_record(R"(,"node_modes":null)"), Obj, "invalid type: null, expected a sequence"},
      {R"([1,"a",true,"Guide"])", Obj,
       "invalid length 4, expected struct SavedObject with 22 elements"},
      {R"([1,"a",true,"Guide",[],[],[],[],[200,60,60],null,false,null,null,null,[],[],null,)"
       R"(5,null,null,false,null,7])",
       Obj, "trailing characters"},
      {R"([1,"a",true,"Guide",[],[],[],[],[200,60,60],null,false,null,null,null,[],[],null,)"
       R"(5,null,null,false,null])",
       Obj, ""},
      {object_record(R"(,"thread_color":[1,2])"), Obj,
       "invalid length 2, expected an array of length 3"},
      {object_record(R"(,"thread_color":[1,2,256])"), Obj,
       "invalid value: integer `256`, expected u8"},
      {object_record(R"(,"thread_color":[1,2,3,4])"), Obj, "trailing characters"},
      {object_record(R"(,"node_modes":["smooth"])"), Obj,
       "unknown variant `smooth`, expected one of `Smooth`, `Free`, `Sharp`"},
      {object_record(R"(,"node_modes":[{"Free":1}])"), Obj,
       "invalid type: integer `1`, expected unit"},
      {object_record(R"(,"node_modes":[{"Free":null,"Sharp":null}])"), Obj, "expected value"},
      {object_record(R"(,"anchor_props":[[]])"), Obj,
       "invalid length 0, expected struct SavedMetaNodeProps with 3 elements"},
      {object_record(R"(,"anchor_props":[{"interp":null}])"), Obj, "expected value"},
      {object_record(R"(,"anchor_props":[null])"), Obj,
       "invalid type: null, expected struct SavedMetaNodeProps"},
      {object_record(R"(,"meta_nodes":[{"seg_idx":-1,"seg_arc_t":0,"props":{}}])"), Obj,
       "invalid value: integer `-1`, expected usize"},
      {object_record(R"(,"meta_nodes":[{"seg_idx":1.0,"seg_arc_t":0,"props":{}}])"), Obj,
       "invalid type: floating point `1.0`, expected usize"},
      {object_record(R"(,"meta_nodes":[{"seg_idx":1,"seg_arc_t":0}])"), Obj,
       "missing field `props`"},
      {object_record(R"(,"thread_color_source":{"id":1,"name":"x"})"), Obj,
       "missing field `palette`"},
      {object_record(R"(,"thread_color_source":{"id":2147483648,"name":"x","palette":"p"})"),
       Obj, "invalid value: integer `2147483648`, expected i32"},
      {object_record(R"(,"extra_subpaths":[{}])"), Obj, "missing field `segments`"},
      {object_record(R"(,"extra_subpaths":[{"segments":[{"p0":[0,0],"p1":[0,0],"p2":[0,0]}]}])"),
       Obj, "missing field `p3`"},
      {object_record(R"(,"manual_points":[{"jump":true}])"), Obj, "missing field `p`"},
      {object_record(R"(,"manual_points":[[[1,2]]])"), Obj, ""},
      {object_record(R"(,"random_seed":4294967296)"), Obj,
       "invalid value: integer `4294967296`, expected u32"},
      {"5", Obj, "invalid type: integer `5`, expected struct SavedObject"},
  });
}

// Mixes the accepted spellings in one record: an enum as a bare name or as an object holding null,
// and a nested record as an object or an array. The unknown key carries nested arrays and objects,
// so skipping it has to consume the whole value before manual_points can be read.
TEST(CodecReader, ObjectRecordValues) {
  const SavedObject o = read_ok<SavedObject>(object_record(
      R"(,"node_modes":["Smooth",{"Free":null},"Sharp"],"anchor_props":[{},[null],)"
      R"([1,2,"Hold"]],"thread_color_source":null,"unknown":{"a":[1,{"b":[[]]}]},)"
      R"("manual_points":[{"p":[1,2.5]}],"hoop_id":3)"));
  EXPECT_EQ(o.node_modes, (std::vector<SavedNodeMode>{SavedNodeMode::Smooth, SavedNodeMode::Free,
                                                        SavedNodeMode::Sharp}));
  // A fatal check, because the next lines index the list and would read out of bounds if it were
  // shorter.
  ASSERT_EQ(o.anchor_props.size(), 3u);
  EXPECT_TRUE(o.anchor_props[0] == SavedMetaNodeProps{});
  // In the array form one null is enough: the first value is given as null and the two after it
  // fall back to their defaults. An empty array is refused with "invalid length 0" in
  // ObjectRecordErrors, while the empty object just above is fine.
  EXPECT_TRUE(o.anchor_props[1] == SavedMetaNodeProps{});
  EXPECT_TRUE(o.anchor_props[2] == (SavedMetaNodeProps{1.0f, 2.0f, SavedNodeInterp::Hold}));
  EXPECT_EQ(o.manual_points.at(0).p, (Point{1.0f, 2.5f}));
  EXPECT_EQ(o.hoop_id, 3u);
}

// A variant without data reads from its bare name or from an object with null under that name. A
// variant with data needs the object form, and its content may be keyed or positional; the Fill
// comparison checks that both give the same value, including the Satin algorithm nested inside.
TEST(CodecReader, StitchStyleValue) {
  EXPECT_TRUE(std::holds_alternative<GuideStyle>(read_ok<SavedStitchStyle>(R"("Guide")")));
  EXPECT_TRUE(std::holds_alternative<GuideStyle>(read_ok<SavedStitchStyle>(R"({"Guide":null})")));
  EXPECT_TRUE(std::holds_alternative<ManualStyle>(read_ok<SavedStitchStyle>(R"("Manual")")));
  EXPECT_TRUE(read_ok<SavedStitchStyle>(
                  R"({"Fill":{"algorithm":{"Satin":[1,2,3,4]},"inset_mm":1,"use_inset":true}})") ==
              read_ok<SavedStitchStyle>(R"({"Fill":[{"Satin":[1,2,3,4]},1,true]})"));
  // A bare name is looked up before its content is judged, so "Running" is known but lacks its
  // data, while "running" is an unknown variant. An object must hold exactly one variant: a second
  // key gives "expected value", and so does an empty object. Null, arrays and numbers are turned
  // away with the same message.
  run({
      {R"({"Stop":{}})", Style, "invalid type: map, expected unit"},
      {R"("Running")", Style, "invalid type: unit variant, expected struct variant"},
      {R"("running")", Style, "unknown variant `running`, expected " + kAllStyles},
      {R"({"running":{}})", Style, "unknown variant `running`, expected " + kAllStyles},
      {R"({"Running":{"spacing_mm":1},"Bean":{}})", Style, "expected value"},
      {"null", Style, "expected value"},
      {"[]", Style, "expected value"},
      {"5", Style, "expected value"},
      {"{}", Style, "expected value"},
      {"", Style, "EOF while parsing a value"},
      {R"({"Guide" null})", Style, "expected `:`"},
      {R"({"Running":{"spacing_mm":1})", Style, "EOF while parsing an object"},
  });
}

// Covers the defaults of the line styles and shows which fields have none. Where a style is
// compared with an aggregate such as WideRunStyle{3, 1.0f}, the members left out come from the
// struct itself, so the check holds the reader and the struct to the same defaults.
TEST(CodecReader, LineStyleRecords) {
  const auto running = std::get<RunningStyle>(read_ok<SavedStitchStyle>(
      R"({"Running":{"spacing_mm":2}})"));
  EXPECT_EQ(running.spacing_mm, 2.0f);
  EXPECT_EQ(running.random_fraction, 0.0f);
  EXPECT_TRUE(running.redwork == (SavedRedwork{false, 0.5f, true}));
  EXPECT_EQ(std::get<RunningStyle>(read_ok<SavedStitchStyle>(R"({"Running":[2.5]})")).spacing_mm,
            2.5f);
  const auto redwork = std::get<RedworkStyle>(
      read_ok<SavedStitchStyle>(R"({"Redwork":{"spacing_mm":1.8}})"));
  EXPECT_TRUE(redwork == (RedworkStyle{1.8f, 1, 0.0f, 0.5f, true}));
  const auto wide = std::get<WideRunStyle>(read_ok<SavedStitchStyle>(R"({"WideRun":[3,1.0]})"));
  EXPECT_TRUE(wide == (WideRunStyle{3, 1.0f}));
  // The comparison above would still pass if the struct and the reader changed together, so the
  // actual defaults are pinned here as numbers.
  EXPECT_EQ(wide.stitch_mm, 3.0f);
  EXPECT_EQ(wide.stagger_repeats, 2u);
  const auto zigzag = std::get<ZigzagStyle>(read_ok<SavedStitchStyle>(
      R"({"Zigzag":{"spacing_mm":1,"width_mm":2,"max_stitch_mm":null,"pattern":null}})"));
  EXPECT_FALSE(zigzag.max_stitch_mm || zigzag.pattern);
  // With a default for each field, both the empty object and the empty array read. This differs
  // from SavedMetaNodeProps, where the empty array is refused.
  EXPECT_TRUE(read_ok<SavedRedwork>("{}") == SavedRedwork{});
  EXPECT_TRUE(read_ok<SavedRedwork>("[]") == SavedRedwork{});
  // 255 is the largest value the field can hold; the table below shows 256 and -1 being refused
  // instead of wrapped.
  EXPECT_EQ(std::get<BeanStyle>(read_ok<SavedStitchStyle>(
                R"({"Bean":{"spacing_mm":1,"repeat_count":255}})"))
                .repeat_count,
            255);
  // The positional Bean needs its second value, since [2] stops at length 1. An integer field
  // refuses 2.0 although the value is whole. Null is refused for pull_comp_mm, a plain float,
  // whereas max_stitch_mm above accepts it. WideRun has nine places: a tenth value gives "trailing
  // characters", but a comma followed by the closing bracket gives "trailing comma". The type is
  // checked and not the sense of the number, so 0 rows read and -2 fails only because the field is
  // unsigned.
  run({
      {R"({"Running":[]})", Style,
       "invalid length 0, expected struct variant SavedStitchStyle::Running with 3 elements"},
      {R"({"Bean":[2]})", Style,
       "invalid length 1, expected struct variant SavedStitchStyle::Bean with 4 elements"},
      {R"({"Bean":{"repeat_count":2}})", Style, "missing field `spacing_mm`"},
      {R"({"Bean":{}})", Style, "missing field `spacing_mm`"},
      {R"({"Running":{"spacing_mm":1,"spacing_mm":1}})", Style, "duplicate field `spacing_mm`"},
      {R"({"Running":{"Spacing_mm":1}})", Style, "missing field `spacing_mm`"},
      {R"({"Bean":{"spacing_mm":1,"repeat_count":2.0}})", Style,
       "invalid type: floating point `2.0`, expected u8"},
      {R"({"Bean":{"spacing_mm":1,"repeat_count":256}})", Style,
       "invalid value: integer `256`, expected u8"},
      {R"({"Bean":{"spacing_mm":1,"repeat_count":-1}})", Style,
       "invalid value: integer `-1`, expected u8"},
      {R"({"Running":{"spacing_mm":"3"}})", Style, R"(invalid type: string "3", expected f32)"},
      {R"({"Running":{"spacing_mm":null}})", Style, "invalid type: null, expected f32"},
      {R"({"Zigzag":{"spacing_mm":1,"width_mm":2,"pull_comp_mm":null}})", Style,
       "invalid type: null, expected f32"},
      {R"({"WideRun":[3,1.0,3,0,2,null,1,1,null,5]})", Style, "trailing characters"},
      {R"({"WideRun":[3,1.0,3,0,2,null,1,1,null,]})", Style, "trailing comma"},
      {R"({"WideRun":{"rows":0,"row_spacing_mm":1}})", Style, ""},
      {R"({"WideRun":{"rows":-2,"row_spacing_mm":1}})", Style,
       "invalid value: integer `-2`, expected u32"},
      {R"({"Running":"x"})", Style,
       R"(invalid type: string "x", expected struct variant SavedStitchStyle::Running)"},
      {R"({"Running":5})", Style,
       "invalid type: integer `5`, expected struct variant SavedStitchStyle::Running"},
      {R"({"Running":null})", Style,
       "invalid type: null, expected struct variant SavedStitchStyle::Running"},
      {R"({"Running":{"spacing_mm":1,"redwork":null}})", Style,
       "invalid type: null, expected struct SavedRedwork"},
  });
}

// Checks one fill in keyed and positional form, then its parts on their own: fill rule, underlay,
// gradient and gradient stop. Leaving out the underlay of a fill gives a whole default one, but an
// underlay that is present has to name its fields, as the error rows for it show.
TEST(CodecReader, FillStyleRecord) {
  const char* three = R"({"algorithm":{"Spiral":{"spacing_mm":1}},"inset_mm":0.5,"use_inset":true})";
  const FillStyle fill = read_ok<FillStyle>(three);
  EXPECT_TRUE(fill.underlay == (SavedUnderlaySettings{false, false, 2.5f, 90.0f, 1.5f}));
  EXPECT_FALSE(fill.guide_id || fill.gradient);
  EXPECT_TRUE(fill.cut_guide_ids.empty());
  EXPECT_EQ(fill.fill_rule, SavedFillRule::EvenOdd);
  EXPECT_TRUE(read_ok<FillStyle>(R"([{"Spiral":{"spacing_mm":1}},0.5,true])") == fill);
  // Seven of the eight values are given here and the last is left to its default. The repeated
  // guide id is expected back as [3,3], so the reader must neither sort out duplicates nor merge
  // them.
  EXPECT_EQ(read_ok<FillStyle>(R"([{"Spiral":[1]},0.5,true,[false,false,2.5,90,1.5],null,[3,3],"NonZero"])")
                .cut_guide_ids,
            (std::vector<std::uint32_t>{3, 3}));
  EXPECT_EQ(read_ok<SavedFillRule>(R"({"NonZero":null})"), SavedFillRule::NonZero);
  // These are the old key names: zigzag, zigzag_spacing_mm and zigzag_angle_deg fill the same
  // members as the tatami keys. Files that use them must still load, so the old names cannot be
  // dropped from the key table.
  const auto underlay = read_ok<SavedUnderlaySettings>(
      R"({"contour":true,"zigzag":true,"zigzag_spacing_mm":3,"zigzag_angle_deg":45,"inset_mm":1})");
  EXPECT_TRUE(underlay == (SavedUnderlaySettings{true, true, 3.0f, 45.0f, 1.0f}));
  // An empty list of stops is accepted. The key itself is required, though, as the row for an
  // empty gradient object shows.
  const auto gradient = read_ok<SavedFillGradient>(R"({"stops":[]})");
  EXPECT_TRUE(gradient == (SavedFillGradient{{}, 0.0f, SavedGradientShape::Linear, 1.0f}));
  EXPECT_EQ(read_ok<SavedGradientShape>(R"({"Radial":null})"), SavedGradientShape::Radial);
  EXPECT_FALSE(read_ok<SavedGradientStop>(R"({"pos":0.5,"color":[1,2,3]})").source);

  // Local readers for the smaller records. Stop here reads a gradient stop and has nothing to do
  // with the stitch style variant of the same name.
  constexpr auto Under = &error_of<SavedUnderlaySettings>;
  constexpr auto Grad = &error_of<SavedFillGradient>;
  constexpr auto Stop = &error_of<SavedGradientStop>;
  constexpr auto Rule = &error_of<SavedFillRule>;
  // An old and a new key name count as one field, so tatami followed by zigzag is a duplicate,
  // reported under the new name. Missing underlay keys are likewise named in their new form. A
  // FillStyle read on its own still calls itself SavedStitchStyle::Fill in its length error. The
  // fill rule has a default when its key is absent, but an explicit null is not a substitute for
  // that and fails.
  run({
      {R"({"algorithm":{"Spiral":[1]}})", Fill, "missing field `inset_mm`"},
      {R"({"algorithm":{"Spiral":[1]},"inset_mm":1})", Fill, "missing field `use_inset`"},
      {R"([{"Spiral":[1]},1])", Fill,
       "invalid length 2, expected struct variant SavedStitchStyle::Fill with 8 elements"},
      {R"({"algorithm":"Parallel","inset_mm":1,"use_inset":true})", Fill,
       "invalid type: unit variant, expected struct variant"},
      {R"({"algorithm":{"Spiral":[1]},"inset_mm":1,"use_inset":true,"cut_guide_ids":null})",
       Fill, "invalid type: null, expected a sequence"},
      {R"({"algorithm":{"Spiral":[1]},"inset_mm":1,"use_inset":true,"cut_guide_ids":[-1]})",
       Fill, "invalid value: integer `-1`, expected u32"},
      {R"({"algorithm":{"Spiral":[1]},"inset_mm":1,"use_inset":true,"cut_guide_ids":[2.5]})",
       Fill, "invalid type: floating point `2.5`, expected u32"},
      {R"({"algorithm":{"Spiral":[1]},"inset_mm":1,"use_inset":true,"fill_rule":null})", Fill,
       "expected value"},
      {R"("nonzero")", Rule, "unknown variant `nonzero`, expected `EvenOdd` or `NonZero`"},
      {"1", Rule, "expected value"},
      {R"({"NonZero":0})", Rule, "invalid type: integer `0`, expected unit"},
      {"{}", Under, "missing field `contour`"},
      {R"({"contour":true,"tatami":true,"zigzag":true})", Under, "duplicate field `tatami`"},
      {R"({"contour":true,"tatami":true,"tatami_spacing_mm":1,"inset_mm":1})", Under,
       "missing field `tatami_angle_deg`"},
      {R"({"tatami":true,"tatami_spacing_mm":1,"tatami_angle_deg":1})", Under,
       "missing field `contour`"},
      {"[true,false]", Under, "invalid length 2, expected struct SavedUnderlaySettings with 5 elements"},
      {"null", Under, "invalid type: null, expected struct SavedUnderlaySettings"},
      {"{}", Grad, "missing field `stops`"},
      {"[]", Grad, "invalid length 0, expected struct SavedFillGradient with 4 elements"},
      {R"({"stops":[],"shape":"radial"})", Grad,
       "unknown variant `radial`, expected `Linear` or `Radial`"},
      {"{}", Stop, "missing field `pos`"},
      {"[0.5]", Stop, "invalid length 1, expected struct SavedGradientStop with 3 elements"},
      {R"({"pos":0,"color":[1,2]})", Stop, "invalid length 2, expected an array of length 3"},
  });
}

// Defaults belong to the single algorithm and not to a key name: max_link_mm falls back to 2 for
// Parallel and to 25 for Meander. Each expected struct is built from its leading members, so its
// own initialisers supply the rest.
TEST(CodecReader, FillAlgorithms) {
  const auto parallel = std::get<FillParallel>(
      read_ok<SavedFillAlgorithm>(R"({"Parallel":{"spacing_mm":0.4,"angle_deg":45}})"));
  EXPECT_TRUE(parallel == (FillParallel{0.4f, 45.0f}));
  EXPECT_EQ(parallel.max_link_mm, 2.0f);
  EXPECT_EQ(parallel.stagger_repeats, 2u);
  const auto meander = std::get<FillMeander>(
      read_ok<SavedFillAlgorithm>(R"({"Meander":{"spacing_mm":1,"stitch_mm":2,"wiggle":0.5}})"));
  EXPECT_EQ(meander.max_link_mm, 25.0f);
  EXPECT_FALSE(meander.pattern);
  EXPECT_TRUE(std::get<FillCircular>(read_ok<SavedFillAlgorithm>(
                  R"({"Circular":{"spacing_mm":1}})")) == (FillCircular{1.0f}));
  EXPECT_TRUE(std::get<FillSpiral>(read_ok<SavedFillAlgorithm>(R"({"Spiral":[0.5]})")) ==
              (FillSpiral{0.5f}));
  // Five positional values stop short of max_link_mm. The null lands in min_stitch_mm and the 8 in
  // max_stitch_mm, and max_link_mm keeps its default of 2, which pins the order of the fields.
  const auto five = std::get<FillParallel>(
      read_ok<SavedFillAlgorithm>(R"({"Parallel":[0.4,45,3,null,8]})"));
  EXPECT_FALSE(five.min_stitch_mm);
  EXPECT_EQ(five.max_stitch_mm, 8.0f);
  EXPECT_EQ(five.max_link_mm, 2.0f);
  // A negative spacing comes through unchanged. The reader checks types and widths but not whether
  // a length makes sense, so code that uses the value cannot rely on it being positive.
  EXPECT_EQ(std::get<FillParallel>(read_ok<SavedFillAlgorithm>(
                R"({"Parallel":{"spacing_mm":-2,"angle_deg":0}})"))
                .spacing_mm,
            -2.0f);
  // The optional wrapper reads the pattern as if it stood alone; null gives an empty optional, as
  // the next check shows.
  EXPECT_TRUE(read_ok<std::optional<SavedTatamiPattern>>(R"({"width":4,"rows":[[1]]})") ==
              (SavedTatamiPattern{"", 4.0f, {{1.0f}}}));
  EXPECT_FALSE(read_ok<std::optional<SavedTatamiPattern>>("null"));
  EXPECT_TRUE(read_ok<SavedMeanderPattern>(R"({"nodes":[],"row_pitch_mm":5})") ==
              (SavedMeanderPattern{"", {}, 5.0f, 0.0f, false}));

  constexpr auto Tatami = &error_of<SavedTatamiPattern>;
  constexpr auto Meander = &error_of<SavedMeanderPattern>;
  // Satin is fifth in this list and has index 4 in the KeyTables test. The order is part of the
  // message, just as with kAllStyles.
  const std::string five_names =
      "one of `Parallel`, `Circular`, `Spiral`, `Meander`, `Satin`";
  // Satin differs from Parallel in that max_stitch_mm is required and may not be null. A repeated
  // known key is an error even if its first value was null, and it is reported ahead of the
  // missing spacing_mm. An unknown key may be repeated: x appears twice with different types and
  // the text still reads.
  run({
      {R"({"Parallel":{}})", Algo, "missing field `spacing_mm`"},
      {R"({"Parallel":{"spacing_mm":1}})", Algo, "missing field `angle_deg`"},
      {R"({"Meander":{"spacing_mm":1,"stitch_mm":2}})", Algo, "missing field `wiggle`"},
      {R"({"Satin":{"spacing_mm":1,"angle_deg":2,"pull_comp_mm":3}})", Algo,
       "missing field `max_stitch_mm`"},
      {R"({"Satin":{"spacing_mm":1,"angle_deg":2,"pull_comp_mm":3,"max_stitch_mm":null}})", Algo,
       "invalid type: null, expected f32"},
      {R"({"Spiral":[]})", Algo,
       "invalid length 0, expected struct variant SavedFillAlgorithm::Spiral with 4 elements"},
      {R"({"Satin":[1,2,3,4,5]})", Algo, "trailing characters"},
      {R"("Parallel")", Algo, "invalid type: unit variant, expected struct variant"},
      {R"("Tatami")", Algo, "unknown variant `Tatami`, expected " + five_names},
      {R"({"parallel":{}})", Algo, "unknown variant `parallel`, expected " + five_names},
      {"null", Algo, "expected value"},
      {R"({"Parallel":[1,2],"Spiral":[1]})", Algo, "expected value"},
      {R"({"Parallel":5})", Algo,
       "invalid type: integer `5`, expected struct variant SavedFillAlgorithm::Parallel"},
      {R"({"Circular":{"spacing_mm":1,"spacing_mm":1}})", Algo, "duplicate field `spacing_mm`"},
      {R"({"Parallel":{"min_stitch_mm":null,"min_stitch_mm":1}})", Algo,
       "duplicate field `min_stitch_mm`"},
      {R"({"Circular":{"x":[1,"a",[null]],"spacing_mm":1,"x":5}})", Algo, ""},
      {R"({"Parallel":{"spacing_mm":1,"angle_deg":1,"stagger_repeats":2.0}})", Algo,
       "invalid type: floating point `2.0`, expected u32"},
      {R"({"Parallel":{"spacing_mm":1,"angle_deg":1,"stagger_repeats":-1}})", Algo,
       "invalid value: integer `-1`, expected u32"},
      {R"({"Parallel":{"spacing_mm":1,"angle_deg":1,"stagger_repeats":4294967296}})", Algo,
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"rows":[]})", Tatami, "missing field `width`"},
      {"{}", Tatami, "missing field `width`"},
      {"[]", Tatami, "invalid length 1, expected struct SavedTatamiPattern with 3 elements"},
      {R"(["n",4])", Tatami, "invalid length 2, expected struct SavedTatamiPattern with 3 elements"},
      {"7", Tatami, "invalid type: integer `7`, expected struct SavedTatamiPattern"},
      {R"({"width":1,"rows":[]})", Tatami, ""},
      {R"({"width":1,"rows":[1]})", Tatami, "invalid type: integer `1`, expected a sequence"},
      {R"({"width":1,"rows":[["a"]]})", Tatami, R"(invalid type: string "a", expected f32)"},
      {"{}", Meander, "missing field `nodes`"},
      {R"({"nodes":[]})", Meander, "missing field `row_pitch_mm`"},
      {R"(["n"])", Meander, "invalid length 1, expected struct SavedMeanderPattern with 5 elements"},
      {R"({"nodes":[{"h_in":null}],"row_pitch_mm":1})", Meander, "missing field `p`"},
  });
}

// Walks through the four styles with the largest records. The satin style is read from a keyed
// record, from a one-element array and with an explicit null motif, and the three have to compare
// equal, so absent and null mean the same for that optional.
TEST(CodecReader, SatinColumnAppliqueDecorativeAndMotif) {
  const auto satin = std::get<SatinColumnStyle>(
      read_ok<SavedStitchStyle>(R"({"SatinColumn":{"spacing_mm":0.4}})"));
  EXPECT_TRUE(satin == SatinColumnStyle{0.4f});
  EXPECT_TRUE(satin.underlay == (SavedSatinUnderlaySettings{false, false, false, false, 2.5f,
                                                              0.7f, 2.5f}));
  EXPECT_TRUE(read_ok<SavedStitchStyle>(R"({"SatinColumn":[0.4]})") == SavedStitchStyle{satin});
  EXPECT_TRUE(read_ok<SavedStitchStyle>(R"({"SatinColumn":{"spacing_mm":0.4,"motif":null}})") ==
              SavedStitchStyle{satin});
  // Six values are given for seven places, so the last field, border_pull_comp_mm, takes its
  // default of 0. The table below shows that five values are too few.
  EXPECT_EQ(std::get<AppliqueStyle>(
                read_ok<SavedStitchStyle>(R"({"Applique":[1,true,2,3,4,5]})"))
                .border_pull_comp_mm,
            0.0f);
  const auto deco = std::get<DecorativeStyle>(read_ok<SavedStitchStyle>(
      R"({"Decorative":{"pattern_name":"v","interpolate":false,"size_mm":1,"width_mult":2,)"
      R"("min_stitch_mm":null}})"));
  EXPECT_EQ(deco.curve_step_mm, 1.0f);
  EXPECT_TRUE(deco.pattern_points.empty() && deco.pattern.empty() && !deco.min_stitch_mm);
  EXPECT_TRUE(std::get<MotifStyle>(read_ok<SavedStitchStyle>(R"({"Motif":{"width_mm":4}})")) ==
              MotifStyle{4.0f});
  const auto motif = read_ok<SavedSatinMotif>(
      R"({"name":"m","length_mm":1,"width_mm":2,"objects":[],"fit":{"EvenLength":null},)"
      R"("color_overrides":[null,{"color":[255,0,0]}]})");
  EXPECT_EQ(motif.fit, SavedMotifFit::EvenLength);
  EXPECT_EQ(motif.length_scale, 1.0f);
  // The list keeps its null entry as an empty optional instead of dropping it, so the colour stays
  // at index 1. The size is checked fatally because both entries are indexed next.
  ASSERT_EQ(motif.color_overrides.size(), 2u);
  EXPECT_FALSE(motif.color_overrides[0]);
  EXPECT_TRUE(motif.color_overrides[1] == (SlotColor{{255, 0, 0}, std::nullopt}));
  EXPECT_EQ(read_ok<SavedSatinMotif>(R"(["m",1,2,[]])").fit, SavedMotifFit::Proportional);
  // Unlike SavedUnderlaySettings, this record has a default for each field, so one value is
  // enough. The seven-value line after it confirms the positions, using numbers that differ from
  // the defaults.
  EXPECT_TRUE(read_ok<SavedSatinUnderlaySettings>("[true]") ==
              (SavedSatinUnderlaySettings{true, false, false, false, 2.5f, 0.7f, 2.5f}));
  EXPECT_TRUE(read_ok<SavedSatinUnderlaySettings>("[true,true,true,true,3,1,2]") ==
              (SavedSatinUnderlaySettings{true, true, true, true, 3.0f, 1.0f, 2.0f}));
  // The capital letter makes this an unknown key, so the 3 is skipped and inset_mm keeps its
  // default of 0.7 without an error.
  EXPECT_EQ(read_ok<SavedSatinUnderlaySettings>(R"({"Inset_mm":3})").inset_mm, 0.7f);
  EXPECT_TRUE(read_ok<SavedSatinPattern>(R"({"offsets":[]})") == (SavedSatinPattern{"", {}, 1}));
  EXPECT_EQ(read_ok<SavedSatinPattern>(R"(["a",[1]])").repeat, 1u);
  // An explicit 0 is kept and not replaced by the default of 1, so code that uses repeat has to
  // expect 0.
  EXPECT_EQ(read_ok<SavedSatinPattern>(R"({"offsets":[],"repeat":0})").repeat, 0u);

  constexpr auto Motif = &error_of<SavedSatinMotif>;
  constexpr auto Slot = &error_of<SlotColor>;
  constexpr auto SatinPattern = &error_of<SavedSatinPattern>;
  constexpr auto SatinUnder = &error_of<SavedSatinUnderlaySettings>;
  // The length in these errors is the position of the first required value that is absent, which
  // can exceed the number of values given. For ["v"] the decorative style can fill places 1 and 2
  // from defaults and stops at place 3, hence "invalid length 3". An empty SavedSatinPattern array
  // reports 1 for the same reason, because only the name before offsets has a default, and so its
  // message equals that for ["a"].
  run({
      {R"({"SatinColumn":{}})", Style, "missing field `spacing_mm`"},
      {R"({"SatinColumn":[]})", Style,
       "invalid length 0, expected struct variant SavedStitchStyle::SatinColumn with 7 elements"},
      {R"({"SatinColumn":[1,0,0,false,{},null,null,5]})", Style, "trailing characters"},
      {R"({"SatinColumn":{"spacing_mm":1,"spacing_mm":1}})", Style, "duplicate field `spacing_mm`"},
      {R"({"Applique":{"tackdown_spacing_mm":1}})", Style, "missing field `placement_spacing_mm`"},
      {R"({"Applique":[1,true,2,3,4]})", Style,
       "invalid length 5, expected struct variant SavedStitchStyle::Applique with 7 elements"},
      {R"({"Decorative":["v"]})", Style,
       "invalid length 3, expected struct variant SavedStitchStyle::Decorative with 10 elements"},
      {R"({"Decorative":["v",[[1]],[],true,1,1]})", Style,
       "invalid length 1, expected an array of length 2"},
      {R"("Motif")", Style, "invalid type: unit variant, expected struct variant"},
      {R"({"satincolumn":{}})", Style, "unknown variant `satincolumn`, expected " + kAllStyles},
      {R"({"name":"m","length_mm":1,"width_mm":2})", Motif, "missing field `objects`"},
      {R"({"name":"m","length_mm":1,"width_mm":2,"objects":[],"fit":"evenlength"})", Motif,
       "unknown variant `evenlength`, expected `Proportional` or `EvenLength`"},
      {R"({"name":"m","length_mm":1,"width_mm":2,"objects":[],"color_overrides":null})", Motif,
       "invalid type: null, expected a sequence"},
      {R"(["m",1,2])", Motif, "invalid length 3, expected struct SavedSatinMotif with 11 elements"},
      {R"({"source":null})", Slot, "missing field `color`"},
      {R"({"color":[0,0,256]})", Slot, "invalid value: integer `256`, expected u8"},
      {"[]", Slot, "invalid length 0, expected struct SlotColor with 2 elements"},
      {R"({"inset_mm":1,"inset_mm":1})", SatinUnder, "duplicate field `inset_mm`"},
      {"null", SatinUnder, "invalid type: null, expected struct SavedSatinUnderlaySettings"},
      {R"({"name":"a","repeat":2})", SatinPattern, "missing field `offsets`"},
      {"[]", SatinPattern, "invalid length 1, expected struct SavedSatinPattern with 3 elements"},
      {R"(["a"])", SatinPattern, "invalid length 1, expected struct SavedSatinPattern with 3 elements"},
      {R"({"offsets":[],"repeat":-1})", SatinPattern, "invalid value: integer `-1`, expected u32"},
      {R"({"offsets":[],"repeat":1.5})", SatinPattern,
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"offsets":[],"x":{"y":[[[]]]},"x":1})", SatinPattern, ""},
  });
}

// Builds the text from the inside out and then follows it from the outside in. It checks that a
// motif can hold objects whose style is again a motif, and that the levels come back complete.
TEST(CodecReader, MotifsNestInsideMotifs) {
  std::string style = R"("Guide")";
  // Each pass puts the style built so far into a fresh object record, in place of "Guide"; 7 is
  // the length of that word with its quotes. A pass adds five open brackets: the variant object,
  // its record, the motif, the objects list and the object. Ten passes therefore need 52 open at
  // once at the deepest point, well under the limit of 127 in the NestingLimit test.
  for (int i = 0; i < 10; ++i)
    style = R"({"Motif":{"width_mm":1,"motif":{"name":"m","length_mm":1,"width_mm":1,"objects":[)" +
            object_record().replace(object_record().find(R"("Guide")"), 7, style) + "]}}}";
  // One last wrapping, so that the outermost text is an object record and not a bare style.
  const auto o = read_ok<SavedObject>(object_record().replace(object_record().find(R"("Guide")"), 7, style));
  int depth = 0;
  const SavedObject* at = &o;
  // The walk ends at the first object whose style is not a motif, which is the innermost one with
  // the Guide style. The check inside comes before the step down because the next line needs a
  // motif with one object in it.
  while (const auto* m = std::get_if<MotifStyle>(&at->stitch_style)) {
    ASSERT_TRUE(m->motif && m->motif->objects.size() == 1);
    at = &m->motif->objects[0];
    ++depth;
  }
  EXPECT_EQ(depth, 10);
}

// Shapes and tie settings are read both bare and inside an optional. The optional changes only the
// meaning of null: a wrong value still names the inner record in its message, as the row with 5
// for a shape shows.
TEST(CodecReader, ShapesAndTieSettings) {
  constexpr auto Shape = &error_of<std::optional<SavedShapeDef>>;
  constexpr auto Kind = &error_of<SavedShapeKind>;
  constexpr auto Ties = &error_of<TieSettings>;
  EXPECT_FALSE(read_ok<std::optional<SavedShapeDef>>("null"));
  EXPECT_TRUE(std::get<ShapeRectangle>(read_ok<SavedShapeKind>(R"({"Rectangle":{"w":1,"h":2}})")) ==
              (ShapeRectangle{1.0f, 2.0f, 0.0f}));
  EXPECT_TRUE(std::get<ShapeRectangle>(read_ok<SavedShapeKind>(R"({"Rectangle":[1,2]})")) ==
              (ShapeRectangle{1.0f, 2.0f, 0.0f}));
  // Zero points are accepted, while 5.5 is refused below for its type. Whether a star can be drawn
  // from the number is left to the code that uses it.
  EXPECT_EQ(std::get<ShapeStar>(read_ok<SavedShapeKind>(R"({"Star":[0,1,2]})")).points, 0u);
  EXPECT_TRUE(read_ok<std::optional<TieSettings>>("{}") == TieSettings{});
  // The empty array takes each default, and the values are spelled out so that a change to the
  // defaults of TieSettings is noticed. The comparison with TieSettings{} above would not notice
  // it.
  EXPECT_TRUE(read_ok<TieSettings>("[]") == (TieSettings{true, true, TiePattern::BackAndForth,
                                                         0.4f, 2}));
  EXPECT_FALSE(read_ok<std::optional<TieSettings>>("null"));
  EXPECT_EQ(read_ok<TieSettings>(R"({"pattern":{"Zigzag":null},"repeats":0})").pattern,
            TiePattern::Zigzag);
  EXPECT_EQ(read_ok<TieSettings>(R"({"pattern":"Cross","scale_mm":1})").scale_mm, 1.0f);
  const std::string shapes = "one of `Rectangle`, `Ellipse`, `Star`, `RegularPolygon`, `Heart`";
  // A point is a fixed pair: one value gives a length error, a third gives "trailing characters",
  // and a map or a number is refused by type. In the Heart row with an unclosed brace the variant
  // itself is complete, so the error is the end of the text inside an object. TieSettings takes an
  // empty record but not null, unlike its optional form above.
  run({
      {"{}", Shape, "missing field `kind`"},
      {R"({"kind":{"Heart":{"w":1,"h":1}}})", Shape, "missing field `center`"},
      {R"({"kind":{"Heart":{"w":1,"h":1}},"center":[0,0]})", Shape, "missing field `rotation`"},
      {R"([{"Ellipse":[1,1]},[0,0]])", Shape,
       "invalid length 2, expected struct SavedShapeDef with 3 elements"},
      {"5", Shape, "invalid type: integer `5`, expected struct SavedShapeDef"},
      {R"({"Heart":[1]})", Kind,
       "invalid length 1, expected struct variant SavedShapeKind::Heart with 2 elements"},
      {R"({"Star":{"points":5.5,"inner_r":1,"outer_r":2}})", Kind,
       "invalid type: floating point `5.5`, expected u32"},
      {R"("Star")", Kind, "invalid type: unit variant, expected struct variant"},
      {R"({"Hexagon":{}})", Kind, "unknown variant `Hexagon`, expected " + shapes},
      {R"({"Heart":[1,1],"Star":[1,1,1]})", Kind, "expected value"},
      {R"({"Heart":[1,1])", Kind, "EOF while parsing an object"},
      {R"({"kind":{"Heart":[1,1]},"center":[1],"rotation":0})", Shape,
       "invalid length 1, expected an array of length 2"},
      {R"({"kind":{"Heart":[1,1]},"center":[1,2,3],"rotation":0})", Shape, "trailing characters"},
      {R"({"kind":{"Heart":[1,1]},"center":{},"rotation":0})", Shape,
       "invalid type: map, expected an array of length 2"},
      {R"({"kind":{"Heart":[1,1]},"center":5,"rotation":0})", Shape,
       "invalid type: integer `5`, expected an array of length 2"},
      {"null", Ties, "invalid type: null, expected struct TieSettings"},
      {R"({"pattern":"cross"})", Ties,
       "unknown variant `cross`, expected one of `BackAndForth`, `Star`, `Cross`, `Triangle`, "
       "`Zigzag`"},
      {R"({"repeats":2.0})", Ties, "invalid type: floating point `2.0`, expected usize"},
      {R"({"repeats":-1})", Ties, "invalid value: integer `-1`, expected usize"},
      {"[true,true,\"Star\",1,2,3]", Ties, "trailing characters"},
  });
}

// Reads the document and the records that hang from it. The smallest document needs version and
// objects, and comparing it with SaveFile{} also ties the default version of the struct to 35;
// raising that number means changing the texts here.
TEST(CodecReader, DocumentRecords) {
  const auto minimal = read_ok<SaveFile>(R"({"version":35,"objects":[]})");
  EXPECT_TRUE(minimal == SaveFile{});
  EXPECT_TRUE(read_ok<SaveFile>(R"({"objects":[],"version":35,"settings":{},"references":[]})") ==
              SaveFile{});
  // The array form needs the null in second place. The keyed form may leave selected_idx out, but
  // an array of [35] fails below at length 1.
  EXPECT_TRUE(read_ok<SaveFile>("[35,null,[]]") == SaveFile{});
  // Scale with a capital is an unknown key, so its [3,3] is skipped and the scale remains (1, 1).
  const auto reference = read_ok<SavedReference>(
      R"({"path":"p","opacity":0.5,"position_mm":[1,2],"visible":true,"Scale":[3,3]})");
  EXPECT_EQ(reference.scale, (Point{1.0f, 1.0f}));
  EXPECT_EQ(reference.rotation, 0.0f);
  EXPECT_FALSE(reference.above_stitches);
  const auto hoop =
      read_ok<SavedHoop>(R"({"width_mm":100,"height_mm":80,"color":[1,2,3],"visible":true})");
  EXPECT_EQ(hoop.id, 0u);
  EXPECT_EQ(hoop.name, "Hoop Frame");
  EXPECT_EQ(hoop.center_mm, (Point{0.0f, 0.0f}));
  const auto group = read_ok<SavedBranchGroup>(R"([1,"g",[2,3],null,[1,1],true])");
  EXPECT_FALSE(group.entry_point);
  EXPECT_EQ(group.exit_point, (Point{1.0f, 1.0f}));
  // In the keyed form the entry point may be absent. In the array form its place has to be filled,
  // if only with null: [1,"g",[]] is refused below with length 3.
  EXPECT_FALSE(read_ok<SavedBranchGroup>(R"({"id":1,"name":"g","member_ids":[],"expanded":true})")
                   .entry_point);
  const auto trim = read_ok<TrimSettings>(R"({"after":"Never"})");
  EXPECT_EQ(trim.after, TrimAfter::Never);
  EXPECT_EQ(trim.jump_mm, 0.0f);
  EXPECT_EQ(read_ok<TrimAfter>(R"({"Always":null})"), TrimAfter::Always);
  EXPECT_TRUE(read_ok<ProjectSettings>("[]") == ProjectSettings{});

  constexpr auto Ref = &error_of<SavedReference>;
  constexpr auto Hoop = &error_of<SavedHoop>;
  constexpr auto Group = &error_of<SavedBranchGroup>;
  constexpr auto Trim = &error_of<TrimSettings>;
  // The hoop given as [0] reports length 2, since the id is present, the name has a default and
  // the width in place 2 has none. The reference with three values reports 5 in the same way,
  // because the two places before visible can be filled in. Settings may be an empty object, but
  // null for the ties within them is refused. Nested unknown values are skipped at this level too.
  run({
      {R"({"objects":[]})", Doc, "missing field `version`"},
      {R"({"version":35})", Doc, "missing field `objects`"},
      {"[35]", Doc, "invalid length 1, expected struct SaveFile with 11 elements"},
      {"[35,5]", Doc, "invalid length 2, expected struct SaveFile with 11 elements"},
      {"[35,null,[],[],null,[],[],[],[],[],{},1]", Doc, "trailing characters"},
      {R"({"version":-1,"objects":[]})", Doc, "invalid value: integer `-1`, expected u32"},
      {R"({"version":35,"objects":[],"selected_idx":-1})", Doc,
       "invalid value: integer `-1`, expected usize"},
      {R"({"version":35,"objects":[],"hoop":null,"hoop":{}})", Doc, "duplicate field `hoop`"},
      {R"({"version":35,"objects":null})", Doc, "invalid type: null, expected a sequence"},
      {R"({"version":35,"objects":[],"settings":{"ties":null}})", Doc,
       "invalid type: null, expected struct TieSettings"},
      {R"({"version":35,"objects":[],"x":[{"a":[[[{"b":null}]]]}]})", Doc, ""},
      {R"({"path":"p","position_mm":[0,0]})", Ref, "missing field `opacity`"},
      {R"(["p",1,[0,0]])", Ref, "invalid length 5, expected struct SavedReference with 7 elements"},
      {R"({"width_mm":1,"height_mm":1,"color":[255,255,256],"visible":true})", Hoop,
       "invalid value: integer `256`, expected u8"},
      {"[0]", Hoop, "invalid length 2, expected struct SavedHoop with 7 elements"},
      {R"({"id":1,"name":"g","member_ids":[]})", Group, "missing field `expanded`"},
      {R"([1,"g",[],null,null])", Group,
       "invalid length 5, expected struct SavedBranchGroup with 6 elements"},
      {R"([1,"g",[]])", Group,
       "invalid length 3, expected struct SavedBranchGroup with 6 elements"},
      {R"({"after":"never"})", Trim, "unknown variant `never`, expected one of `Auto`, `Always`, `Never`"},
  });
}

// A document can carry one hoop under the old key or a list under the new one, and effective_hoops
// settles which counts. The single hoop is used when the list is empty. If the list has entries
// the single one is not added, so two in the list plus one outside give 2, not 3.
TEST(CodecReader, LegacySingleHoop) {
  const char* hoop = R"({"width_mm":1,"height_mm":1,"color":[0,0,0],"visible":true})";
  auto with = [&](const std::string& more) {
    return read_ok<SaveFile>(R"({"version":35,"objects":[])" + more + "}");
  };
  EXPECT_EQ(effective_hoops(with(std::string(R"(,"hoops":[],"hoop":)") + hoop)).size(), 1u);
  EXPECT_EQ(effective_hoops(with(std::string(R"(,"hoops":[)") + hoop + "," + hoop +
                                 R"(],"hoop":)" + hoop))
                .size(),
            2u);
  EXPECT_TRUE(effective_hoops(with(R"(,"hoop":null)")).empty());
}

// Reading and the version check are separate steps: the text with version 36 parses without error,
// and only check_save_file_version refuses it. A caller that skips the second step would take a
// newer document for a good one. Version 12 passes, so older files are not held back here.
TEST(CodecReader, NewerVersionIsRefusedAfterReading) {
  const auto older = read_ok<SaveFile>(R"({"version":12,"objects":[]})");
  EXPECT_TRUE(check_save_file_version(older).ok());
  EXPECT_TRUE(check_save_file_version(read_ok<SaveFile>(R"({"version":35,"objects":[]})")).ok());
  const auto newer = read_ok<SaveFile>(R"({"version":36,"objects":[]})");
  EXPECT_EQ(check_save_file_version(newer).error().message,
            "Cannot open design: file format v36 is newer than supported v35");
}

TEST(CodecReader, TextBoxes) {
  constexpr auto Box = &error_of<SavedTextBox>;
  constexpr auto Boxes = &error_of<std::vector<SavedTextBox>>;
  constexpr auto FontRef = &error_of<SavedFontRef>;
  // The inside of an object without its braces, so that tests can append further keys. Whatever is
  // appended has to start with a comma.
  const std::string required =
      R"("id":1,"rect_origin":[0,0],"rect_size":[10,5],"text":"t","font":{"Bundled":"Inter"},"size_mm":8)";
  const auto box = read_ok<SavedTextBox>("{" + required + "}");
  EXPECT_EQ(box.rotation, 0.0f);
  EXPECT_EQ(box.align, 0);
  EXPECT_TRUE(box.wrap && box.use_font_colors);
  EXPECT_EQ(box.thread_color, (Rgb{0, 0, 0}));
  EXPECT_FALSE(box.thread_color_source || box.guide_id || box.lettering_index);
  EXPECT_TRUE(box.color_overrides.empty());
  // The alignment is kept as the plain number from the file, even 7, so its range has to be
  // handled where it is used.
  EXPECT_EQ(read_ok<SavedTextBox>("{" + required + R"(,"align":7})").align, 7);
  EXPECT_EQ(read_ok<SavedTextBox>("{" + required + R"(,"lettering_index":4})").lettering_index, 4u);
  EXPECT_FALSE(read_ok<SavedTextBox>("{" + required + R"(,"lettering_index":null})").lettering_index);
  // The array is not simply the required keys in order: the fourth value is the rotation, which is
  // optional in the keyed form. It has to be written out here because the text and the font come
  // after it.
  EXPECT_TRUE(read_ok<SavedTextBox>(R"([1,[0,0],[10,5],0,"t",{"Bundled":"Inter"},8])") == box);
  // The array form: the position is the last value.
  EXPECT_EQ(read_ok<SavedTextBox>(R"([1,[0,0],[10,5],0,"t",{"Bundled":"Inter"},8,0,0,0,0,true,[0,0,0],)"
                                  R"(null,true,[],null,3])")
                .lettering_index,
            3u);
  // A bundled font is an enum inside another variant, so it too may be written as a name or as an
  // object with null.
  EXPECT_TRUE(read_ok<SavedFontRef>(R"({"Bundled":{"Inter":null}})") ==
              read_ok<SavedFontRef>(R"({"Bundled":"Inter"})"));
  // For a file reference the path is what counts. The bundled font member still holds Inter as its
  // default, and equality compares it as well, so it has to be given here.
  EXPECT_TRUE(read_ok<SavedFontRef>(R"({"File":"/a.ttf"})") ==
              (SavedFontRef{SavedFontRef::Kind::File, SavedBundledFont::Inter, "/a.ttf"}));
  EXPECT_TRUE(read_ok<std::vector<SavedTextBox>>("[]").empty());
  // Names are checked before content, so "Bundled" is a known variant lacking its value, while
  // "Inter" is unknown at this level although it is valid one level down. Text with a capital is
  // skipped as unknown, which leaves text missing. Two variants in one object are refused, as they
  // are for stitch styles.
  run({
      {"null", Boxes, "invalid type: null, expected a sequence"},
      {R"({"id":1,"rect_origin":[0,0],"rect_size":[1,1],"size_mm":1})", Box,
       "missing field `text`"},
      {R"({"id":1,"rect_origin":[0,0],"rect_size":[1,1],"Text":"t","font":{"File":"f"},"size_mm":1})",
       Box, "missing field `text`"},
      {R"({"id":1,"rect_origin":[0,0],"rect_size":[1],"text":"t"})", Box,
       "invalid length 1, expected an array of length 2"},
      {("{" + required + R"(,"thread_color":[0,0,256]})"), Box,
       "invalid value: integer `256`, expected u8"},
      {R"([1,[0,0],[10,5],0,"t",{"Bundled":"Inter"}])", Box,
       "invalid length 6, expected struct SavedTextBox with 18 elements"},
      // A bare string is a variant name: every variant carries a value.
      {R"("Bundled")", FontRef, "invalid type: unit variant, expected newtype variant"},
      {R"("Inter")", FontRef, "unknown variant `Inter`, expected one of `Bundled`, `File`, `Custom`"},
      {R"("Sans")", FontRef, "unknown variant `Sans`, expected one of `Bundled`, `File`, `Custom`"},
      {R"({"Bundled":"Arial"})", FontRef, "unknown variant `Arial`, expected `InterBold` or `Inter`"},
      {R"({"Bundled":"inter"})", FontRef, "unknown variant `inter`, expected `InterBold` or `Inter`"},
      {R"({"Sans":"x"})", FontRef, "unknown variant `Sans`, expected one of `Bundled`, `File`, `Custom`"},
      {R"({"File":"a","Custom":"b"})", FontRef, "expected value"},
      {R"({"File":null})", FontRef, "invalid type: null, expected a string"},
      {"5", FontRef, "expected value"},
  });
}

// Generators are saved as an id with a source, and the source is a variant with a whole parameter
// record inside. Both kinds of record are read here without stitch and cross_passes, which then
// default to Satin and 2.
TEST(CodecReader, Generators) {
  constexpr auto Entry = &error_of<GeneratorEntry>;
  constexpr auto Entries = &error_of<std::vector<GeneratorEntry>>;
  constexpr auto Qr = &error_of<QrParams>;
  constexpr auto Art = &error_of<PixelArtParams>;
  constexpr auto Row = &error_of<PixelPaletteEntry>;
  constexpr auto Cell = &error_of<CellStitch>;
  // An object's inside without braces, shared between the entry test and the error table. The keys
  // stop at ec_level, so the defaults after it are exercised as well.
  const std::string qr =
      R"("text":"t","module_mm":1,"spacing_mm":0.2,"pull_comp_mm":0,"dark":[0,0,0],)"
      R"("light":[255,255,255],"stitch_light":true,"foreground_first":false,"ec_level":9)";
  const auto entry = read_ok<GeneratorEntry>(R"({"id":3,"source":{"Qr":{)" + qr + "}}}");
  const auto& params = std::get<QrParams>(entry.source);
  EXPECT_EQ(params.stitch, CellStitch::Satin);
  EXPECT_EQ(params.cross_passes, 2);
  EXPECT_EQ(params.ec_level, 9);
  // Nine positional values reach as far as ec_level, the last one required. With eight the read
  // fails at length 8, as the final row of the table shows.
  EXPECT_TRUE(read_ok<QrParams>(R"(["t",1,0.2,0,[0,0,0],[255,255,255],true,false,9])") == params);
  const auto art = read_ok<PixelArtParams>(
      R"({"w":1,"h":3,"rgba":[],"max_colors":18446744073709551615,"palette":[],)"
      R"("indices":[null,0,2],"module_mm":2,"spacing_mm":0.15,"pull_comp_mm":0,"checkerboard":true})");
  EXPECT_EQ(art.stitch, CellStitch::Satin);
  EXPECT_EQ(art.cross_passes, 2);
  // The largest 64-bit unsigned number has to come back exactly. A reader that went through double
  // would round it, since a double holds 53 bits of precision.
  EXPECT_EQ(art.max_colors, 18446744073709551615ull);
  // Null and 0 are different entries: null gives an empty optional, 0 is a real index. The record
  // is also accepted with a height of 3 and no rgba data, so the reader does not compare the size
  // of the image with its lists.
  EXPECT_EQ(art.indices, (std::vector<std::optional<std::uint8_t>>{std::nullopt, 0, 2}));
  EXPECT_TRUE(read_ok<PixelPaletteEntry>("[[0,0,0],[255,255,255],false]") ==
              (PixelPaletteEntry{{0, 0, 0}, {255, 255, 255}, false}));
  EXPECT_EQ(read_ok<CellStitch>(R"({"CrossPlus":null})"), CellStitch::CrossPlus);
  EXPECT_TRUE(read_ok<std::vector<GeneratorEntry>>("[]").empty());
  // Qr and QR are different names, and an unknown one is refused without looking at its content.
  // The second variant after a complete Qr record is an error even though its own content is
  // empty. Indices and rgba values are single bytes, so 256 fails in both lists.
  run({
      {"null", Entries, "invalid type: null, expected a sequence"},
      {R"({"module_mm":1})", Qr, "missing field `text`"},
      {R"({"h":1,"max_colors":1})", Art, "missing field `w`"},
      {R"({"id":1,"source":"Qr"})", Entry, "invalid type: unit variant, expected newtype variant"},
      {R"({"id":1,"source":{"QR":{}}})", Entry, "unknown variant `QR`, expected `Qr` or `PixelArt`"},
      {R"({"id":1,"source":{"Qr":{)" + qr + R"(},"PixelArt":{}}})", Entry, "expected value"},
      {R"({"id":1})", Entry, "missing field `source`"},
      {R"("crossplus")", Cell,
       "unknown variant `crossplus`, expected one of `Satin`, `Cross`, `Plus`, `CrossPlus`"},
      {"null", Cell, "expected value"},
      {R"({"w":1,"h":1,"rgba":"abc"})", Art, R"(invalid type: string "abc", expected a sequence)"},
      {R"({"w":1,"h":1,"rgba":[256]})", Art, "invalid value: integer `256`, expected u8"},
      {R"({"w":1,"h":1,"rgba":[],"max_colors":1,"palette":[],"indices":[256]})", Art,
       "invalid value: integer `256`, expected u8"},
      {R"({"source":[0,0,0],"target":[0,0,0]})", Row, "missing field `skip`"},
      {R"(["t",1,0.2,0,[0,0,0],[255,255,255],true,false])", Qr,
       "invalid length 8, expected struct QrParams with 11 elements"},
  });
}

// Covers fonts stored inside a document and the glyph values that need special reading. The two
// list entries write the same font as an object with an extra key and as an array, and must
// compare equal.
TEST(CodecReader, EmbeddedFontsAndGlyphValues) {
  constexpr auto Embedded = &error_of<SavedEmbeddedFont>;
  constexpr auto List = &error_of<std::vector<SavedEmbeddedFont>>;
  constexpr auto Form = &error_of<font::GlyphForm>;
  constexpr auto GlyphRecord = &error_of<font::Glyph>;
  const std::string font_text = R"({"name":"F","em_mm":10,"version":1,"glyphs":[]})";
  const auto list = read_ok<std::vector<SavedEmbeddedFont>>(
      R"([{"ref_path":"a","font":)" + font_text + R"(,"extra":1},["a",)" + font_text + "]]");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0] == list[1]);
  EXPECT_EQ(list[0].font.version, 1u);  // embedded fonts are kept as stored
  EXPECT_EQ(read_ok<font::GlyphForm>(R"({"Medial":null})"), font::GlyphForm::Medial);
  // The required glyph keys other than the character, without braces, so each row can supply its
  // own character.
  const std::string glyph = R"("objects":[],"left_bound":0,"right_bound":1,"baseline_y":0)";
  // Inside a raw string the compiler leaves the backslash alone, so it is the JSON reader that
  // decodes the escape.
  EXPECT_EQ(read_ok<font::Glyph>(R"({"character":"\u00e9",)" + glyph + "}").character, U'\u00e9');
  // Two escapes form a surrogate pair and must give one character: (0xD83D - 0xD800) * 0x400 +
  // (0xDE00 - 0xDC00) + 0x10000 = 0x1F600.
  EXPECT_EQ(read_ok<font::Glyph>(R"({"character":"\ud83d\ude00",)" + glyph + "}").character,
            U'\U0001F600');
  // A character is a string holding exactly one code point, so "ab" and the empty string are
  // refused by value and the number 5 by type. The detached list takes booleans only, not 1 for
  // true. Colour slots are 16-bit, and 65536 is the first number that does not fit.
  run({
      {"[]", List, ""},
      {"{}", List, "invalid type: map, expected a sequence"},
      {("{\"font\":" + font_text + "}"), Embedded, "missing field `ref_path`"},
      {"{}", Embedded, "missing field `ref_path`"},
      {R"({"ref_path":"a"})", Embedded, "missing field `font`"},
      {R"(["a"])", Embedded, "invalid length 1, expected struct SavedEmbeddedFont with 2 elements"},
      {"[]", Embedded, "invalid length 0, expected struct SavedEmbeddedFont with 2 elements"},
      {R"({"ref_path":"a","ref_path":"b"})", Embedded, "duplicate field `ref_path`"},
      {R"("medial")", Form,
       "unknown variant `medial`, expected one of `Isolated`, `Initial`, `Medial`, `Final`"},
      {("{\"character\":\"ab\"," + glyph + "}"), GlyphRecord,
       R"(invalid value: string "ab", expected a character)"},
      {("{\"character\":\"\"," + glyph + "}"), GlyphRecord,
       R"(invalid value: string "", expected a character)"},
      {("{\"character\":5," + glyph + "}"), GlyphRecord,
       "invalid type: integer `5`, expected a character"},
      {("{\"character\":\"a\"," + glyph + ",\"detached\":[1]}"), GlyphRecord,
       "invalid type: integer `1`, expected a boolean"},
      {("{\"character\":\"a\"," + glyph + ",\"color_slots\":[65536]}"), GlyphRecord,
       "invalid value: integer `65536`, expected u16"},
  });
}

// Positions: line from 1, column counted in bytes up to the place where the
// reader stopped.
TEST(CodecReader, ErrorPositions) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"version":35,"objects":[]} x)", "trailing characters at line 1 column 29"},
      {"{\"version\":35,\n\"objects\":[]}\n\n", ""},
      {"{\"version\":35\n}", "missing field `objects` at line 2 column 1"},
      {R"({"version":35)", "EOF while parsing an object at line 1 column 13"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"x", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"version":35,"objects":[],"version":35})", "duplicate field `version` at line 1 column 36"},
      {R"({"version":35,"objects":[],})", "trailing comma at line 1 column 28"},
      {R"({"version":35 "objects":[]})", "expected `,` or `}` at line 1 column 15"},
      {R"({"version":3.5,"objects":[]})", "invalid type: floating point `3.5`, expected u32 at line 1 column 14"},
      {R"({"version":01,"objects":[]})", "invalid number at line 1 column 13"},
      {R"({"version":35,"objects":[],"settings":{"trim":{"jump_mm":1e999}}})",
       "number out of range at line 1 column 62"},
      {R"({"version":35,"objects":[],"x":"a\qb"})", "invalid escape at line 1 column 35"},
      {"{\"version\":35,\"objects\":[],\"x\":\"a\nb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"version\":35,\"objects\":[],\"x\":\"\xC3(\"}", "invalid unicode code point at line 1 column 33"},
      {R"({"version":35,"objects":[],"x":"\ud800"})",
       "lone leading surrogate in hex escape at line 1 column 38"},
      {R"({"version":35,"objects":[],"x":tru})", "expected ident at line 1 column 35"},
      {R"({"version":35,"objects":[],1:2})", "key must be a string at line 1 column 28"},
  };
  for (const auto& [text, expected] : cases) {
    // Goes through read_save_file and compares text(), so message, line and column are checked
    // together. An empty expectation means the text reads, which also covers blank lines after the
    // document.
    auto r = read_save_file(text);
    EXPECT_EQ(r ? std::string() : r.error().text(), expected) << text;
  }
}

TEST(CodecReader, NestingLimit) {
  // Puts the arrays under an unknown key, so the limit has to hold for skipped values too. The
  // prefix is 31 bytes long, which the column check below relies on. The empty objects list is
  // closed before x and adds nothing to the depth.
  auto nested = [](int arrays) {
    return R"({"version":35,"objects":[],"x":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}";
  };
  // The document object plus 126 arrays: 127 open at once.
  EXPECT_TRUE(read_save_file(nested(126)).ok());
  // One more array makes 128 open at once. The error comes on opening it, before the closing
  // brackets are reached.
  auto deep = read_save_file(nested(127));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  EXPECT_EQ(deep.error().column, 31u + 127u);  // just after the 127th bracket
}

// Checks the lookup from key name to field number. A key that is not in the table yields the
// number of fields, so 22 for an object and 5 for a subpath mean unknown and must never be used as
// an index. Matching is on the whole name with its case: neither ID nor the shortened hoop_i is
// found.
TEST(CodecReader, KeyTables) {
  EXPECT_EQ(match_saved_object_field("id"), 0u);
  EXPECT_EQ(match_saved_object_field("hoop_id"), 21u);
  EXPECT_EQ(match_saved_object_field("ID"), 22u);
  EXPECT_EQ(match_saved_object_field("hoop_i"), 22u);
  EXPECT_EQ(match_subpath_field("closed"), 4u);
  EXPECT_EQ(match_subpath_field("x"), 5u);
  // The old name is found at the place of tatami_angle_deg. Both names leading to one number is
  // what lets the reader report an old and a new key together as a duplicate.
  EXPECT_EQ(match_field<SavedUnderlaySettings>("zigzag_angle_deg"), 3u);
  EXPECT_EQ(field_keys<SaveFile>().size(), 11u);
  // Variants are looked up differently from keys: an unknown name is an error carrying the list of
  // names, not a number past the end. The reason is that unknown keys are skipped while unknown
  // variants stop the read.
  EXPECT_EQ(match_stitch_style_variant("Motif").value(), 12u);
  EXPECT_EQ(match_stitch_style_variant("motif").error().message,
            "unknown variant `motif`, expected " + kAllStyles);
  EXPECT_EQ(match_fill_algorithm_variant("Satin").value(), 4u);
  // Thirteen names, in step with kAllStyles and with the index 12 for Motif above.
  EXPECT_EQ(stitch_style_variant_names().size(), 13u);
}

}  // namespace

namespace {

// Where an error is reported: every kind of value in the wrong place is
// placed just past its first token, and a lone carriage return ends a line.
TEST(CodecReaderPositions, WrongKindsAndOldLineEnds) {
  // The same mistake, a version that is not a number, is repeated with other kinds of value and
  // other line ends, so that only the position varies.
  struct Case {
    std::string text;
    std::size_t line, column;
  };
  const Case cases[] = {
      {R"({"version":[1],"objects":[]})", 1, 12},
      {R"({"version":{},"objects":[]})", 1, 12},
      {R"({"version":true,"objects":[]})", 1, 15},
      {"{\r\"version\":\r\"x\",\"objects\":[]}", 3, 3},
      {"{\r\n\"version\":\r\n\"x\",\"objects\":[]}", 3, 3},
      {"{\n\"version\":\n\"x\",\"objects\":[]}", 3, 3},
  };
  for (const auto& c : cases) {
    auto r = io::read_save_file(c.text);
    // Fatal for the whole test, because error() is read next and a successful result has none to
    // give.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().line, c.line) << c.text << ": " << r.error().text();
    EXPECT_EQ(r.error().column, c.column) << c.text << ": " << r.error().text();
  }
}

}  // namespace
