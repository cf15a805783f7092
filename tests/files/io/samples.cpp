/*
 * Builds the designs and fonts that the codec tests write and read back, some fixed and some
 * random. The fixed ones come from small helpers that take one flag: true fills the optional
 * parts, false leaves them out. Lists with one value per style, fill algorithm and shape are
 * wrapped in plain_object and collected by sample_design. The random ones come from Gen, whose
 * methods all draw from one seeded generator, so the order of calls decides the result. Its
 * object, style and satin_motif methods call each other in a loop that a depth argument ends.
 */
#include "samples.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace codec_test {

using namespace io;

namespace {

Point pt(float x, float y) { return {x, y}; }

// The two middle points lie one unit to the right of the start and one to the left of the end. For
// example, seg(0, 0, 10, 0) gives x values 0, 1, 9 and 10, so the four points differ and a swapped
// pair would show.
SavedSegment seg(float x0, float y0, float x3, float y3) {
  return {pt(x0, y0), pt(x0 + 1.0f, y0), pt(x3 - 1.0f, y3), pt(x3, y3)};
}

// The quotes and the backslash have to be escaped in JSON, so each use of a colour source also
// tests string escaping.
ColorSource source(std::int32_t id) { return {id, "Red \"A\"", "Pal\\one"}; }

// The rows have two, zero and one entries, so an empty row between filled ones must survive.
SavedTatamiPattern tatami() { return {"brick", 4.0f, {{0.0f, 0.5f}, {}, {0.25f}}}; }

// The first node leaves both optional points empty even when opt is true, so that list mixes nodes
// with and without them.
std::vector<SavedPatternNode> nodes(bool opt) {
  SavedPatternNode a{pt(0, 0), std::nullopt, std::nullopt, false};
  SavedPatternNode b{pt(1, 2), opt ? std::optional<Point>(pt(0.5f, 1)) : std::nullopt,
                     opt ? std::optional<Point>(pt(1.5f, 3)) : std::nullopt, opt};
  return {a, b};
}

// Declared early because motif, defined next, builds its inner object with it.
SavedObject plain_object(std::uint32_t id, SavedStitchStyle style, bool opt);

// The inner object is a zigzag without optional parts, which ends the nesting after one level.
// With opt true, the override list holds an empty entry followed by a filled one, so the position
// of the gap has to be kept, and the source has a negative id.
SavedSatinMotif motif(bool opt) {
  SavedSatinMotif m;
  m.name = "leaf";
  m.length_mm = 6.0f;
  m.width_mm = 3.0f;
  m.objects.push_back(plain_object(900, ZigzagStyle{0.4f, 2.0f}, false));
  m.length_scale = 1.5f;
  m.spacing_mm = 0.5f;
  m.fit = SavedMotifFit::EvenLength;
  m.flip = true;
  m.alternate = true;
  m.base_satin = true;
  if (opt) m.color_overrides = {std::nullopt, SlotColor{{1, 2, 3}, source(-1)}};
  return m;
}

// Wraps a style in an object whose other fields are fixed or follow from id. For example, id 3
// gives the name "object 3", visible false and random seed 12348, so neighbouring objects differ.
// With opt false the optional fields and the extra lists keep their defaults.
SavedObject plain_object(std::uint32_t id, SavedStitchStyle style, bool opt) {
  SavedObject o;
  o.id = id;
  o.name = "object " + std::to_string(id);
  o.visible = id % 2 == 0;
  o.stitch_style = std::move(style);
  o.segments = {seg(0, 0, 10, 0), seg(10, 0, 10, 10)};
  o.node_modes = {SavedNodeMode::Smooth, SavedNodeMode::Free, SavedNodeMode::Sharp};
  o.thread_color = {10, 20, 30};
  o.closed = opt;
  o.random_seed = 12345 + id;
  o.force_trim_after = opt;
  if (opt) {
    // The first fields run 1 then 0, so a codec that sorted the entries would fail the comparison.
    // Each entry fills a different one of the two optional numbers, which shows if the two are
    // mixed up.
    o.meta_nodes = {SavedMetaNode{1, 0.25f, {2.0f, std::nullopt, SavedNodeInterp::Ease}},
                    SavedMetaNode{0, 0.5f, {std::nullopt, 45.0f, SavedNodeInterp::Hold}}};
    o.anchor_props = {{}, {1.5f, -30.0f, SavedNodeInterp::Smooth}};
    o.thread_color_source = source(7);
    o.fill_center = pt(5, 5);
    o.start_point = pt(0, 0);
    o.end_point = pt(10, 10);
    SavedSubpath hole;
    hole.segments = {seg(2, 2, 4, 4)};
    hole.node_modes = {SavedNodeMode::Sharp};
    hole.anchor_props = {{std::nullopt, std::nullopt, SavedNodeInterp::Linear}};
    hole.meta_nodes = {SavedMetaNode{0, 1.0f, {}}};
    hole.closed = true;
    // A filled subpath is followed by a default one, so empty lists inside a list element are
    // covered as well.
    o.extra_subpaths = {hole, SavedSubpath{}};
    o.manual_points = {{pt(1, 1), false}, {pt(2, 2), true}};
    o.shape = SavedShapeDef{ShapeStar{5, 2.0f, 5.0f}, pt(3, 4), 0.5f};
    // In sample_design this id belongs to the QR generator, and hoop id 2 below belongs to the
    // second hoop.
    o.generator_id = 77;
    o.tie_override = TieSettings{false, true, TiePattern::Cross, 0.8f, 3};
    o.hoop_id = 2;
  }
  return o;
}

// Returns one value for each of the 13 styles that Gen::style can choose. Styles with optional
// parts are set up first without them and completed in the opt block; the others are built
// directly in the return list. A new style needs an entry here and a case in Gen::style, with its
// bound raised.
std::vector<SavedStitchStyle> every_style(bool opt) {
  // The two flags are opposites for either value of opt, so exchanging them would be noticed.
  SavedRedwork redwork{opt, 0.75f, !opt};
  ZigzagStyle zigzag{0.4f, 3.0f, 0.2f, std::nullopt, std::nullopt, 0.5f};
  WideRunStyle wide{3, 1.0f, 2.5f, 0.25f, 4, std::nullopt, 1.0f, 1, std::nullopt};
  FillStyle fill;
  fill.algorithm = FillParallel{};
  fill.inset_mm = 0.3f;
  fill.use_inset = true;
  fill.underlay = {true, true, 3.0f, 45.0f, 1.0f};
  fill.fill_rule = SavedFillRule::NonZero;
  SatinColumnStyle satin{0.4f, 0.1f, 7.0f, true, {true, false, true, false, 2.0f, 0.5f, 1.5f},
                         std::nullopt, std::nullopt};
  DecorativeStyle deco;
  deco.pattern_name = "vine";
  deco.interpolate = true;
  deco.size_mm = 4.0f;
  deco.width_mult = 1.25f;
  deco.curve_step_mm = 0.5f;
  deco.flip = opt;
  deco.gap_mm = 0.25f;
  MotifStyle motif_style{5.0f, -0.5f, std::nullopt};
  if (opt) {
    zigzag.max_stitch_mm = 6.0f;
    zigzag.pattern = SavedSatinPattern{"wave", {0.0f, 0.25f, -0.25f}, 3};
    wide.pattern = tatami();
    wide.max_stitch_mm = 4.0f;
    fill.guide_id = 9;
    // The repeated 3 checks that the list is kept as a list, with its order and duplicates, and
    // not treated as a set.
    fill.cut_guide_ids = {3, 3, 4};
    // One stop has a colour source and the other has none, so both forms occur in the same list.
    fill.gradient = SavedFillGradient{
        {{0.0f, {255, 0, 0}, source(1)}, {1.0f, {0, 0, 255}, std::nullopt}},
        30.0f,
        SavedGradientShape::Radial,
        0.0f};
    // Present but empty, which must read back differently from an absent pattern.
    satin.pattern = SavedSatinPattern{"", {}, 0};
    // This motif has colour overrides, while the one given to motif_style below has none, so a
    // single design covers both.
    satin.motif = motif(true);
    deco.pattern_points = {pt(0, 0), pt(1, 2)};
    deco.pattern = nodes(true);
    deco.min_stitch_mm = 0.3f;
    motif_style.motif = motif(false);
  }
  return {RunningStyle{2.5f, 0.1f, redwork},
          BeanStyle{2.0f, 3, 0.0f, redwork},
          RedworkStyle{1.8f, 2, 0.05f, 0.4f, false},
          zigzag,
          wide,
          fill,
          GuideStyle{},
          StopStyle{},
          satin,
          ManualStyle{},
          AppliqueStyle{2.0f, opt, 1.5f, 2.5f, 0.35f, 3.0f, 0.1f},
          deco,
          motif_style};
}

// Returns one value for each of the five algorithms in Gen::algorithm. The satin fill has no
// optional fields, so it is the same for both values of opt.
std::vector<SavedFillAlgorithm> every_algorithm(bool opt) {
  FillParallel parallel{0.4f, 45.0f, 3.5f, std::nullopt, std::nullopt, 0.3f, 3, 0.1f,
                        std::nullopt, 1.0f, 2, 2.5f};
  FillCircular circular{0.5f, 3.0f, std::nullopt, std::nullopt, 10.0f};
  FillSpiral spiral{0.6f, 2.0f, std::nullopt, std::nullopt};
  FillMeander meander{1.0f, 2.0f, 0.5f, std::nullopt, 1.0f, 15.0f, 25.0f};
  if (opt) {
    parallel.min_stitch_mm = 0.5f;
    parallel.max_stitch_mm = 8.0f;
    parallel.pattern = tatami();
    circular.min_stitch_mm = 1.0f;
    circular.max_stitch_mm = 4.0f;
    spiral.min_stitch_mm = 0.25f;
    spiral.max_stitch_mm = 5.0f;
    meander.pattern = SavedMeanderPattern{"loops", nodes(true), 5.0f, 0.5f, true};
  }
  return {parallel, circular, spiral, meander, FillSatin{0.4f, 90.0f, 0.2f, 7.0f}};
}

// Takes no flag because these shapes have no optional fields. The five entries match the cases of
// Gen::shape_kind.
std::vector<SavedShapeKind> every_shape() {
  return {ShapeRectangle{20.0f, 10.0f, 1.5f}, ShapeEllipse{3.0f, 2.0f}, ShapeStar{6, 1.0f, 3.0f},
          ShapeRegularPolygon{7, 4.0f}, ShapeHeart{5.0f, 6.0f}};
}

}  // namespace

// With opt false the font has a single glyph and no id, licence, palette or joins. With opt true
// those are added along with a second glyph that fills the fields the first leaves at their
// defaults.
font::TolvFont sample_font(bool opt) {
  font::TolvFont f;
  f.name = "Script \u00e9";
  f.em_mm = 12.5f;
  f.version = 2;
  font::Glyph a;
  a.character = U'a';
  a.objects = {plain_object(1, RunningStyle{2.0f}, false)};
  a.left_bound = 0.0f;
  a.right_bound = 6.5f;
  a.baseline_y = 0.0f;
  f.glyphs.push_back(a);
  if (opt) {
    font::Uuid id;
    // Gives the bytes 0x00, 0x11, 0x22 and so on up to 15 * 17 = 255, or 0xff. All 16 differ, so a
    // lost or misplaced byte changes the id.
    for (std::size_t i = 0; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(i * 17);
    f.id = id;
    f.license = "Free for \"any\" use";
    f.palette = {{"Main", {1, 2, 3}, std::nullopt}, {"Accent", {250, 0, 9}, source(4)}};
    font::Glyph b;
    // This character lies above U+FFFF, so it takes four bytes in UTF-8 and does not fit in a
    // single 16-bit unit.
    b.character = U'\U0001F600';
    b.objects = {plain_object(2, ZigzagStyle{0.2f, 2.0f}, true)};
    b.left_bound = -1.0f;
    b.right_bound = 5.0f;
    b.baseline_y = 0.5f;
    b.connector_in = pt(0, 1);
    b.connector_out = pt(5, 1);
    b.form = font::GlyphForm::Medial;
    b.entry_class = "low";
    b.exit_class = "high";
    b.after = "o";
    b.detached = {false};
    b.color_slots = {1};
    f.glyphs.push_back(b);
    // The first join runs from "high" to "low", the exit and entry classes of the second glyph.
    // The next one has empty lists and a zero advance.
    f.joins = {font::JoinGlyph{"high", "low", {plain_object(3, StopStyle{}, false)}, {0}, 0.5f},
               font::JoinGlyph{"low", "low", {}, {}, 0.0f}};
  }
  return f;
}

// Numbers the objects from 1: the 13 styles get ids 1 to 13, the fill algorithms 14 to 18 and the
// shapes 19 to 23. The id keeps counting across the three loops, so no two of these objects share
// one.
SaveFile sample_design(bool opt) {
  SaveFile f;
  std::uint32_t id = 1;
  for (auto& style : every_style(opt)) f.objects.push_back(plain_object(id++, style, opt));
  for (auto& algorithm : every_algorithm(opt)) {
    FillStyle fill;
    fill.algorithm = algorithm;
    fill.inset_mm = 0.1f;
    f.objects.push_back(plain_object(id++, fill, opt));
  }
  for (auto& kind : every_shape()) {
    SavedObject o = plain_object(id++, GuideStyle{}, opt);
    // Replaces the star that plain_object sets when opt is true. When opt is false, these objects
    // still carry a shape, because the shape is what they are here to cover.
    o.shape = SavedShapeDef{kind, pt(1, 2), -1.0f};
    f.objects.push_back(o);
  }
  // Without optional parts the file ends here, with objects only and defaults for the rest. Those
  // objects have no generator or hoop id either, so nothing refers to a missing entry.
  if (!opt) return f;

  f.selected_idx = 3;
  f.references = {{"C:\\images\\cat.png", 0.5f, pt(-5, 5), pt(1.5f, 0.5f), 0.25f, false, true},
                  {"/tmp/b.jpg", 1.0f, pt(0, 0), pt(1, 1), 0.0f, true, false}};
  f.hoops = {{1, "Hoop \u2116 1", 100.0f, 100.0f, pt(0, 0), {0, 0, 0}, true},
             {2, "", 130.0f, 180.0f, pt(50, -20), {255, 128, 0}, false}};
  // The first group has an entry point and no exit point, the second the reverse, so a mix-up of
  // the two would show. The members 1, 2 and 3 are the first three objects above.
  f.branch_groups = {{5, "Group", {1, 2, 3}, pt(0, 0), std::nullopt, true},
                     {6, "", {}, std::nullopt, pt(1, 1), false}};
  SavedTextBox bundled;
  bundled.id = 40;
  bundled.rect_origin = pt(0, 0);
  bundled.rect_size = pt(50, -20);
  // Mixes quotes, a newline, a backslash, a tab and a non-ASCII letter in one string.
  bundled.text = "Line \"one\"\nline\\two\t\u00e9";
  bundled.font = {SavedFontRef::Kind::Bundled, SavedBundledFont::InterBold, ""};
  bundled.size_mm = 10.0f;
  bundled.align = 7;
  bundled.wrap = false;
  bundled.use_font_colors = false;
  // Id 0 is a real value here and must not be read back as a missing source.
  bundled.thread_color_source = source(0);
  bundled.guide_id = 12;
  // The other two boxes start as copies, so they differ only in the lines below. This one drops
  // the colour source and the guide; custom is copied from bundled and keeps them.
  SavedTextBox file = bundled;
  file.id = 41;
  file.font = {SavedFontRef::Kind::File, SavedBundledFont::Inter, "/fonts/Sans.ttf"};
  file.thread_color_source.reset();
  file.guide_id.reset();
  SavedTextBox custom = bundled;
  custom.id = 42;
  custom.font = {SavedFontRef::Kind::Custom, SavedBundledFont::Inter, "/fonts/script.tolvfont"};
  custom.color_overrides = {SlotColor{{9, 9, 9}, std::nullopt}, std::nullopt};
  f.text_boxes = {bundled, file, custom};
  // The first path is the one the custom text box names. Both forms of the sample font are
  // embedded, so font records are also tested inside a save file.
  f.embedded_fonts = {{"/fonts/script.tolvfont", sample_font(true)},
                      {"/fonts/plain.tolvfont", sample_font(false)}};
  QrParams qr{"https://example.org/?a=1&b=\"2\"", 1.5f, 0.2f, 0.1f, {0, 0, 0}, {255, 255, 255},
              true, false, 3, CellStitch::CrossPlus, 4};
  // The sizes agree: 2 by 1 pixels with four bytes each make the 8 bytes of rgba, and there are
  // two indices. The red pixel has index 0, the first palette entry, and the transparent one has
  // no index.
  PixelArtParams art{2, 1, {255, 0, 0, 255, 0, 0, 0, 0}, 16,
                     {{{255, 0, 0}, {250, 10, 10}, false}, {{0, 0, 0}, {0, 0, 0}, true}},
                     {std::uint8_t{0}, std::nullopt}, 2.0f, 0.15f, 0.0f, true,
                     CellStitch::Plus, 2};
  f.generators = {{77, qr}, {78, art}};
  f.settings = {TieSettings{false, false, TiePattern::Zigzag, 1.0f, 0},
                TrimSettings{TrimAfter::Never, 3.5f}, true};
  return f;
}

// ------------------------------------------------------------------ random designs

namespace {

// Fills records with random values, including ones that make no sense as a design, since the codec
// only has to preserve them. Adding, removing or moving a draw changes everything drawn after it,
// so a seed noted from an earlier failure then gives a different design.
class Gen {
 public:
  explicit Gen(std::uint32_t seed) : rng_(seed) {}

  // Returns 0 to n - 1. For n = 0 it returns 0 without dividing and without using up a draw.
  std::uint32_t below(std::uint32_t n) { return n ? rng_() % n : 0; }
  bool coin() { return below(2) == 0; }

  float f32() {
    // Values that are easily lost in decimal text: both zeros, fractions with no exact binary
    // form, very large and very small magnitudes, and the limits of the type. 16777216 is 2^24,
    // from where neighbouring floats are 2 apart, so 16777218 is the next one.
    static const float awkward[] = {0.0f,
                                    -0.0f,
                                    0.1f,
                                    1.0f / 3.0f,
                                    2.0f,
                                    -3.25f,
                                    1e-7f,
                                    1e-5f,
                                    123456.789f,
                                    16777216.0f,
                                    16777218.0f,
                                    1e16f,
                                    1e17f,
                                    3.4028235e38f,
                                    std::numeric_limits<float>::min(),
                                    std::numeric_limits<float>::denorm_min(),
                                    -1e-30f};
    if (coin()) return awkward[below(std::size(awkward))];
    // Any finite bit pattern.
    for (;;) {
      // Only infinities and NaNs are rejected, about one pattern in 256, so the loop rarely
      // repeats. They have to be left out because they are written as 0.0 and would not compare
      // equal after reading.
      std::uint32_t bits = rng_();
      float v;
      static_assert(sizeof v == sizeof bits);
      std::memcpy(&v, &bits, sizeof v);
      if (std::isfinite(v)) return v;
    }
  }
  std::optional<float> opt_f32() { return coin() ? std::optional<float>(f32()) : std::nullopt; }
  Point point() { return {f32(), f32()}; }
  std::optional<Point> opt_point() { return coin() ? std::optional<Point>(point()) : std::nullopt; }
  Rgb rgb() {
    return {static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
            static_cast<std::uint8_t>(below(256))};
  }
  std::uint32_t u32() { return rng_(); }
  // Uses all 64 bits. Most results are above 2^53, where a codec that went through double would
  // lose the low digits.
  std::uint64_t u64() { return (static_cast<std::uint64_t>(rng_()) << 32) | rng_(); }

  // Joins zero to five pieces, so the empty string occurs too. The pieces include characters that
  // JSON must escape, control characters, multi-byte characters and text that looks like JSON
  // itself. Each piece is a whole character or word, so joining them does not split a multi-byte
  // sequence.
  std::string text() {
    static const char* pieces[] = {"a",  "Z",   " ",      "\"",     "\\",     "/",    "\n",
                                   "\t", "\b",  "\f",     "\r",     "\x01",   "\x1f", "\x7f",
                                   "é",  "€",   "\U0001F600", "null", "{}",   "[",    "\u2028"};
    std::string s;
    const std::uint32_t n = below(6);
    for (std::uint32_t i = 0; i < n; ++i) s += pieces[below(std::size(pieces))];
    return s;
  }

  ColorSource color_source() {
    // The cast maps the upper half of the unsigned range to negative ids.
    return {static_cast<std::int32_t>(rng_()), text(), text()};
  }
  std::optional<ColorSource> opt_source() {
    return coin() ? std::optional<ColorSource>(color_source()) : std::nullopt;
  }
  // Gives up to two entries, and about half of them stay empty.
  ColorOverrides overrides() {
    ColorOverrides v(below(3));
    for (auto& e : v)
      if (coin()) e = SlotColor{rgb(), opt_source()};
    return v;
  }
  std::vector<float> floats() {
    std::vector<float> v(below(4));
    for (auto& x : v) x = f32();
    return v;
  }
  std::vector<SavedPatternNode> pattern_nodes() {
    std::vector<SavedPatternNode> v(below(3));
    for (auto& n : v) n = {point(), opt_point(), opt_point(), coin()};
    return v;
  }
  std::optional<SavedTatamiPattern> tatami() {
    if (coin()) return std::nullopt;
    SavedTatamiPattern p{text(), f32(), {}};
    p.rows.resize(below(3));
    for (auto& row : p.rows) row = floats();
    return p;
  }
  std::optional<SavedSatinPattern> satin_pattern() {
    if (coin()) return std::nullopt;
    return SavedSatinPattern{text(), floats(), u32()};
  }
  SavedMetaNodeProps props() {
    // The bound has to match the number of enumerators, here and in the other enum casts of this
    // class. A new enumerator is not covered until its bound is raised.
    return {opt_f32(), opt_f32(), static_cast<SavedNodeInterp>(below(4))};
  }
  // Fills the four lists that objects and subpaths have in common. Their lengths are drawn
  // separately, so there may be three node modes and no segments, and the codec has to keep such a
  // path as it is.
  void path(std::vector<SavedSegment>& segs, std::vector<SavedNodeMode>& modes,
            std::vector<SavedMetaNode>& metas, std::vector<SavedMetaNodeProps>& anchors) {
    segs.resize(below(3));
    for (auto& s : segs) s = {point(), point(), point(), point()};
    modes.resize(below(4));
    for (auto& m : modes) m = static_cast<SavedNodeMode>(below(3));
    metas.resize(below(3));
    for (auto& m : metas) m = {u64(), f32(), props()};
    anchors.resize(below(3));
    for (auto& a : anchors) a = props();
  }

  // Closes the loop from object through style and back to object. At depth 3 it returns before
  // drawing a coin, so a design that starts at depth 0 has at most three motifs inside one
  // another, fewer than the 20 levels the round-trip test expects to work.
  std::optional<SavedSatinMotif> satin_motif(int depth) {
    if (depth >= 3 || coin()) return std::nullopt;
    SavedSatinMotif m;
    m.name = text();
    m.length_mm = f32();
    m.width_mm = f32();
    m.objects.resize(below(3));
    for (auto& o : m.objects) o = object(depth + 1);
    m.length_scale = f32();
    m.spacing_mm = f32();
    m.fit = static_cast<SavedMotifFit>(below(2));
    m.flip = coin();
    m.alternate = coin();
    m.base_satin = coin();
    m.color_overrides = overrides();
    return m;
  }

  SavedFillAlgorithm algorithm() {
    switch (below(5)) {
      case 0:
        return FillParallel{f32(), f32(), f32(), opt_f32(), opt_f32(), f32(), u32(),
                            f32(), tatami(), f32(), u32(), f32()};
      case 1: return FillCircular{f32(), f32(), opt_f32(), opt_f32(), f32()};
      case 2: return FillSpiral{f32(), f32(), opt_f32(), opt_f32()};
      case 3: {
        std::optional<SavedMeanderPattern> p;
        if (coin()) p = SavedMeanderPattern{text(), pattern_nodes(), f32(), f32(), coin()};
        return FillMeander{f32(), f32(), f32(), p, f32(), f32(), f32()};
      }
      default: return FillSatin{f32(), f32(), f32(), f32()};
    }
  }

  // The depth is only handed on to satin_motif, for the satin column and motif styles.
  SavedStitchStyle style(int depth) {
    // Drawn before the switch, so it uses up draws even for styles that have no redwork part.
    SavedRedwork redwork{coin(), f32(), coin()};
    switch (below(13)) {
      case 0: return RunningStyle{f32(), f32(), redwork};
      case 1: return BeanStyle{f32(), static_cast<std::uint8_t>(below(256)), f32(), redwork};
      case 2: return RedworkStyle{f32(), static_cast<std::uint8_t>(below(256)), f32(), f32(), coin()};
      case 3: return ZigzagStyle{f32(), f32(), f32(), opt_f32(), satin_pattern(), f32()};
      case 4:
        return WideRunStyle{u32(), f32(), f32(), f32(), u32(), tatami(), f32(), u32(), opt_f32()};
      case 5: {
        FillStyle s;
        s.algorithm = algorithm();
        s.inset_mm = f32();
        s.use_inset = coin();
        s.underlay = {coin(), coin(), f32(), f32(), f32()};
        if (coin()) s.guide_id = u32();
        s.cut_guide_ids.resize(below(3));
        for (auto& g : s.cut_guide_ids) g = u32();
        s.fill_rule = static_cast<SavedFillRule>(below(2));
        if (coin()) {
          SavedFillGradient g;
          // There may be no stops at all, and their positions are not sorted, so reading must keep
          // both as they are.
          g.stops.resize(below(3));
          for (auto& st : g.stops) st = {f32(), rgb(), opt_source()};
          g.angle_deg = f32();
          g.shape = static_cast<SavedGradientShape>(below(2));
          g.blend = f32();
          s.gradient = g;
        }
        return s;
      }
      case 6: return GuideStyle{};
      case 7: return StopStyle{};
      case 8:
        return SatinColumnStyle{f32(), f32(), f32(), coin(),
                                {coin(), coin(), coin(), coin(), f32(), f32(), f32()},
                                satin_pattern(), satin_motif(depth)};
      case 9: return ManualStyle{};
      case 10: return AppliqueStyle{f32(), coin(), f32(), f32(), f32(), f32(), f32()};
      case 11: {
        DecorativeStyle d;
        d.pattern_name = text();
        d.pattern_points.resize(below(3));
        for (auto& p : d.pattern_points) p = point();
        d.pattern = pattern_nodes();
        d.interpolate = coin();
        d.size_mm = f32();
        d.width_mult = f32();
        d.curve_step_mm = f32();
        d.min_stitch_mm = opt_f32();
        d.flip = coin();
        d.gap_mm = f32();
        return d;
      }
      default: return MotifStyle{f32(), f32(), satin_motif(depth)};
    }
  }

  SavedShapeKind shape_kind() {
    switch (below(5)) {
      case 0: return ShapeRectangle{f32(), f32(), f32()};
      case 1: return ShapeEllipse{f32(), f32()};
      case 2: return ShapeStar{u32(), f32(), f32()};
      case 3: return ShapeRegularPolygon{u32(), f32()};
      default: return ShapeHeart{f32(), f32()};
    }
  }

  // Generator, hoop and guide ids are plain random numbers that need not match any entry in the
  // file. Reading therefore has to succeed without resolving them.
  SavedObject object(int depth) {
    SavedObject o;
    o.id = u32();
    o.name = text();
    o.visible = coin();
    o.stitch_style = style(depth);
    path(o.segments, o.node_modes, o.meta_nodes, o.anchor_props);
    o.thread_color = rgb();
    o.thread_color_source = opt_source();
    o.closed = coin();
    o.fill_center = opt_point();
    o.start_point = opt_point();
    o.end_point = opt_point();
    o.extra_subpaths.resize(below(3));
    for (auto& sp : o.extra_subpaths) {
      path(sp.segments, sp.node_modes, sp.meta_nodes, sp.anchor_props);
      sp.closed = coin();
    }
    o.manual_points.resize(below(3));
    for (auto& p : o.manual_points) p = {point(), coin()};
    if (coin()) o.shape = SavedShapeDef{shape_kind(), point(), f32()};
    o.random_seed = u32();
    if (coin()) o.generator_id = u32();
    if (coin())
      o.tie_override = TieSettings{coin(), coin(), static_cast<TiePattern>(below(5)), f32(), u64()};
    o.force_trim_after = coin();
    if (coin()) o.hoop_id = u32();
    return o;
  }

  // Objects in glyphs and joins start at depth 1, so they hold at most two levels of motifs.
  font::TolvFont font_record() {
    font::TolvFont f;
    f.name = text();
    f.em_mm = f32();
    f.version = u32();
    if (coin()) {
      font::Uuid id;
      for (auto& b : id.bytes) b = static_cast<std::uint8_t>(below(256));
      f.id = id;
    }
    if (coin()) f.license = text();
    f.palette.resize(below(3));
    for (auto& c : f.palette) c = {text(), rgb(), opt_source()};
    f.glyphs.resize(below(3));
    for (auto& g : f.glyphs) {
      static const char32_t chars[] = {U'a', U'"', U'\\', U'\n', U'\u00e9', U'\U0001F600', 0x7F};
      g.character = chars[below(std::size(chars))];
      g.objects.resize(below(2));
      for (auto& o : g.objects) o = object(1);
      g.left_bound = f32();
      g.right_bound = f32();
      g.baseline_y = f32();
      g.connector_in = opt_point();
      g.connector_out = opt_point();
      g.form = static_cast<font::GlyphForm>(below(4));
      if (coin()) g.entry_class = text();
      if (coin()) g.exit_class = text();
      if (coin()) g.after = text();
      g.detached.resize(below(3));
      // Filled by index, which also works for std::vector<bool>, whose elements cannot be bound
      // with auto&.
      for (std::size_t i = 0; i < g.detached.size(); ++i) g.detached[i] = coin();
      g.color_slots.resize(below(3));
      for (auto& s : g.color_slots) s = static_cast<std::uint16_t>(below(65536));
    }
    f.joins.resize(below(2));
    for (auto& j : f.joins) {
      j.from = text();
      j.to = text();
      j.objects.resize(below(2));
      for (auto& o : j.objects) o = object(1);
      j.color_slots.resize(below(2));
      // Exactly zero in at least half of the joins, since f32 can return zero as well.
      j.advance = coin() ? 0.0f : f32();
    }
    return f;
  }

  // There are one to six objects, while each of the other lists may be empty. The version is 0 to
  // 39.
  SaveFile design() {
    SaveFile f;
    f.version = below(40);
    if (coin()) f.selected_idx = u64();
    f.objects.resize(1 + below(6));
    for (auto& o : f.objects) o = object(0);
    f.references.resize(below(3));
    for (auto& r : f.references)
      r = {text(), f32(), point(), point(), f32(), coin(), coin()};
    f.hoops.resize(below(3));
    for (auto& h : f.hoops) h = {u32(), text(), f32(), f32(), point(), rgb(), coin()};
    f.branch_groups.resize(below(3));
    for (auto& g : f.branch_groups) {
      g.id = u32();
      g.name = text();
      g.member_ids.resize(below(4));
      for (auto& m : g.member_ids) m = u32();
      g.entry_point = opt_point();
      g.exit_point = opt_point();
      g.expanded = coin();
    }
    f.text_boxes.resize(below(3));
    for (auto& t : f.text_boxes) {
      t.id = u32();
      t.rect_origin = point();
      t.rect_size = point();
      t.rotation = f32();
      t.text = text();
      // Only the field that goes with the chosen kind is filled, and the other keeps its default.
      t.font.kind = static_cast<SavedFontRef::Kind>(below(3));
      if (t.font.kind == SavedFontRef::Kind::Bundled)
        t.font.bundled = static_cast<SavedBundledFont>(below(2));
      else
        t.font.path = text();
      t.size_mm = f32();
      t.align = static_cast<std::uint8_t>(below(256));
      t.line_spacing_mm = f32();
      t.letter_spacing_mm = f32();
      t.pull_comp_mm = f32();
      t.wrap = coin();
      t.thread_color = rgb();
      t.thread_color_source = opt_source();
      t.use_font_colors = coin();
      t.color_overrides = overrides();
      if (coin()) t.guide_id = u32();
    }
    f.embedded_fonts.resize(below(2));
    for (auto& e : f.embedded_fonts) e = {text(), font_record()};
    f.generators.resize(below(3));
    for (auto& g : f.generators) {
      g.id = u32();
      // Drawn before the branch because both kinds of generator use it.
      auto stitch = static_cast<CellStitch>(below(4));
      if (coin()) {
        g.source = QrParams{text(), f32(), f32(), f32(), rgb(), rgb(), coin(), coin(),
                            static_cast<std::uint8_t>(below(256)), stitch,
                            static_cast<std::uint8_t>(below(256))};
      } else {
        PixelArtParams p;
        // Width, height and the lengths of the pixel and index lists are unrelated here, unlike in
        // the fixed sample, so the codec must accept sizes that do not agree.
        p.w = u32();
        p.h = u32();
        p.rgba.resize(below(9));
        for (auto& b : p.rgba) b = static_cast<std::uint8_t>(below(256));
        p.max_colors = u64();
        p.palette.resize(below(3));
        for (auto& e : p.palette) e = {rgb(), rgb(), coin()};
        p.indices.resize(below(4));
        for (auto& i : p.indices)
          if (coin()) i = static_cast<std::uint8_t>(below(256));
        p.module_mm = f32();
        p.spacing_mm = f32();
        p.pull_comp_mm = f32();
        p.checkerboard = coin();
        p.stitch = stitch;
        p.cross_passes = static_cast<std::uint8_t>(below(256));
        g.source = p;
      }
    }
    f.settings = {TieSettings{coin(), coin(), static_cast<TiePattern>(below(5)), f32(), u64()},
                  TrimSettings{static_cast<TrimAfter>(below(3)), f32()}, coin()};
    return f;
  }

 private:
  // The standard fixes the output of mt19937 for a given seed. The class takes remainders of that
  // output directly, because the results of the standard distributions may differ between
  // libraries.
  std::mt19937 rng_;
};

}  // namespace

// Each call starts a new generator, so a design does not depend on which seeds were used before
// it.
SaveFile random_design(std::uint32_t seed) { return Gen(seed).design(); }

}  // namespace codec_test
