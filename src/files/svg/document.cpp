// The document walk: the XML tree into drawn paths with their absolute
// transforms and resolved paint. The walk keeps its own stack, so deep
// nesting costs memory in proportion, never the call stack.

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/svg/scan.h"
#include "files/svg/style.h"
#include "files/svg/svg.h"

namespace svg {

namespace {

// The limit on references drawn inside references. The ancestor test in visit_use stops a <use>
// that points at its own container, but not two groups that each hold a <use> of the other; this
// count ends such a ring after 16 levels.
constexpr std::size_t kMaxUseDepth = 16;
// Selector tests over the whole document (rules times elements).
constexpr std::size_t kMaxSelectorWork = 20'000'000;
// Equals 4/3 * tan(pi/8), the factor arc_to_cubics arrives at for a quarter turn. With a radius of
// 10 the handles are about 5.52 long.
constexpr double kKappa = 0.5522847498307936;  // quarter-ellipse handle length

// None stands both for an explicit "none" and for a reference to a gradient or pattern, so shapes
// painted with those get no colour.
enum class PaintKind : unsigned char { None, Color };
struct Paint {
  PaintKind kind = PaintKind::None;
  objects::Rgb color;
};

// The inherited properties an element passes on.
struct Style {
  // The defaults here are the initial values of the whole drawing, since run starts the root from
  // Style{}: black fill, no stroke.
  Paint fill{PaintKind::Color, {0, 0, 0}};
  Paint stroke;
  double stroke_width = 1.0;
  // Never painted by itself; it is what currentColor in a fill or stroke resolves to.
  objects::Rgb color{0, 0, 0};
  // Unlike display, this is passed down and can be turned back on: a visible child of a hidden
  // group is still drawn, which is why visit tests it on shapes and not on groups.
  bool visible = true;
  LineCap line_cap = LineCap::Butt;
  LineJoin line_join = LineJoin::Miter;
  bool even_odd = false;
};

// The size that percentages refer to, in the units of the current coordinate system. Once a view
// box applies, this is the box's size and not the outer width and height.
struct Viewport {
  double width = 100.0;
  double height = 100.0;
  // The base for percentages that belong to neither axis, such as a circle's radius or a stroke
  // width. For 300 by 400 it is sqrt(125000), about 353.6, so 10% gives about 35.4.
  double diagonal() const { return std::sqrt((width * width + height * height) / 2.0); }
};

// One element still to be visited, with copies of all it inherits. Nothing is undone when a
// subtree ends, because siblings hold their own copies.
struct Frame {
  pugi::xml_node node;
  Style parent;
  Matrix transform;  // of the parent
  Viewport viewport;
  // Grows by one per child and per <use> followed, so content reached through references counts
  // against kMaxDepth too.
  std::size_t depth = 0;
  std::size_t use_depth = 0;
  bool from_use = false;  // the node is a <use>'s target, drawn in its place
};

// The element name without an "svg:" prefix; empty for other namespaces'
// elements (an editor's own records).
std::string_view local_name(const pugi::xml_node& n) {
  std::string_view name = n.name();
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return name;
  if (name.substr(0, colon) != "svg") return {};
  return name.substr(colon + 1);
}

// A missing attribute reads as empty text, so callers cannot tell it from one written as "".
std::string_view attr(const pugi::xml_node& n, const char* name) { return n.attribute(name).value(); }

// Missing, empty and unreadable lengths all give the fallback; percentages are taken of
// percent_base.
double length_attr(const pugi::xml_node& n, const char* name, double percent_base, double fallback) {
  const std::string_view text = attr(n, name);
  if (text.empty()) return fallback;
  return parse_length(text, percent_base).value_or(fallback);
}

struct ViewBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// Reads x, y, width and height. Fewer than four numbers mean no view box, and text after the
// fourth is ignored.
std::optional<ViewBox> parse_view_box(std::string_view text) {
  scan::Cursor c{text};
  double v[4];
  c.skip_space();
  for (double& x : v) {
    const auto n = c.number();
    if (!n) return std::nullopt;
    x = *n;
    c.skip_separator();
  }
  // Written as negated comparisons so that NaN is refused as well. view_box_transform divides by
  // both sizes and relies on this.
  if (!(v[2] > 0.0) || !(v[3] > 0.0)) return std::nullopt;
  return ViewBox{v[0], v[1], v[2], v[3]};
}

// Maps the view box onto a viewport of the given size as
// preserveAspectRatio asks (default xMidYMid meet).
Matrix view_box_transform(const ViewBox& vb, std::string_view aspect, double width, double height) {
  scan::Cursor c{aspect};
  c.skip_space();
  if (c.keyword("defer")) c.skip_space();
  double sx = width / vb.w, sy = height / vb.h;
  // Stretches each axis on its own, so the box fills the viewport and its proportions may change.
  if (c.keyword("none")) return {sx, 0, 0, sy, -vb.x * sx, -vb.y * sy};
  int ax = 1, ay = 1;  // 0 min, 1 mid, 2 max
  const std::size_t at = c.i;
  // The alignment word is eight characters, as in "xMidYMax": an x, three letters, a Y, three
  // letters. If either part is unknown, the centred default stays and the cursor does not move.
  if (c.s.size() - at >= 8 && c.s[at] == 'x') {
    const std::string_view a = c.s.substr(at, 8);
    auto part = [](std::string_view p) { return p == "Min" ? 0 : p == "Mid" ? 1 : p == "Max" ? 2 : -1; };
    const int x = part(a.substr(1, 3)), y = a[4] == 'Y' ? part(a.substr(5, 3)) : -1;
    if (x >= 0 && y >= 0) {
      ax = x;
      ay = y;
      c.i += 8;
    }
  }
  c.skip_space();
  const bool slice = c.keyword("slice");
  // "meet" takes the smaller scale so that the whole box fits, "slice" the larger so that the
  // viewport is covered. A 100 by 50 box in a 200 by 200 viewport has sx 2 and sy 4: meet gives 2,
  // slice gives 4.
  const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
  double tx = -vb.x * s, ty = -vb.y * s;
  // Shares out the space left over: none of it for min, half for mid, all for max. In the meet
  // case above the box is 100 high, so mid moves it down by 50; with slice the leftover width is
  // -200, and mid moves it left by 100.
  tx += (width - vb.w * s) * ax / 2.0;
  ty += (height - vb.h * s) * ay / 2.0;
  return {s, 0, 0, s, tx, ty};
}

// Points of a polyline or polygon; an odd number drops the last.
std::vector<Point> parse_points(std::string_view text) {
  std::vector<Point> out;
  scan::Cursor c{text};
  c.skip_space();
  // The first thing that is not a number ends the list, and the points before it are kept.
  while (!c.done()) {
    const auto x = c.number();
    if (!x) break;
    c.skip_separator();
    const auto y = c.number();
    if (!y) break;
    c.skip_separator();
    out.push_back({*x, *y});
  }
  return out;
}

// Turns one parsed document into a Drawing. index first collects ids and style rules from the
// whole tree, because a <use> or a class may refer to something further down; then run takes
// frames off stack_ and visit either pushes more frames or adds a path. The limits are counted
// over the whole walk, and run moves the result out, so a Walker serves for one run.
class Walker {
 public:
  explicit Walker(const pugi::xml_document& doc) : doc_(doc) {}

  base::Result<Drawing> run() {
    const pugi::xml_node root = doc_.document_element();
    if (!root || local_name(root) != "svg") return base::error("the root element is not svg");
    if (auto indexed = index(root); !indexed) return indexed.error();

    Viewport vp;
    const auto vb = parse_view_box(attr(root, "viewBox"));
    // A root size that is missing, a percentage, unreadable or not positive comes from the view
    // box, or is 100 without one, as there is no outer window to measure against.
    auto root_size = [&](const char* name, double from_box) {
      const std::string_view t = attr(root, name);
      if (t.empty() || t.back() == '%') return from_box;
      const auto v = parse_length(t, from_box);
      return v && *v > 0.0 ? *v : from_box;
    };
    vp.width = root_size("width", vb ? vb->w : 100.0);
    vp.height = root_size("height", vb ? vb->h : 100.0);
    // The drawing reports the outer size, so this is stored before vp is switched to the view
    // box's units. With width 200, height 100 and viewBox "0 0 50 25" the drawing is 200 by 100,
    // the content is scaled by 4, and 10% of the width inside means 5 units.
    drawing_.width = vp.width;
    drawing_.height = vp.height;
    Matrix m;
    if (vb) {
      m = view_box_transform(*vb, attr(root, "preserveAspectRatio"), vp.width, vp.height);
      vp = {vb->w, vb->h};
    }
    stack_.push_back({root, Style{}, m, vp, 0, 0, true});
    while (!stack_.empty()) {
      // Taken off the stack before the visit, since visit pushes onto stack_ and could move or
      // overwrite the frame while it is in use.
      Frame f = std::move(stack_.back());
      stack_.pop_back();
      // index counts a node once, but here a node counts again each time a <use> brings it in.
      // This is what bounds a small file whose references multiply.
      if (++visits_ > kMaxVisits) return base::error("the drawing has too many elements");
      if (f.depth > kMaxDepth)
        return base::error("elements are nested more than " + std::to_string(kMaxDepth) + " deep");
      if (auto r = visit(f); !r) return r.error();
      if (selector_work_ > kMaxSelectorWork) return base::error("the style sheets are too large for the drawing");
    }
    return std::move(drawing_);
  }

 private:
  // Element ids (the first of each wins) and the style sheets.
  base::Result<void> index(const pugi::xml_node& root) {
    // An explicit list in place of recursion, as in run.
    std::vector<pugi::xml_node> todo{root};
    std::size_t seen = 0;
    while (!todo.empty()) {
      const pugi::xml_node n = todo.back();
      todo.pop_back();
      if (++seen > kMaxVisits) return base::error("the drawing has too many elements");
      // emplace leaves an existing entry alone; together with the document order of this loop,
      // that lets the first element with an id keep it.
      if (const char* id = n.attribute("id").value(); *id) ids_.emplace(id, n);
      if (local_name(n) == "style") {
        std::string text;
        for (const pugi::xml_node& t : n.children())
          if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) text += t.value();
        auto rules = css::parse_sheet(text, rules_.size());
        rules_.insert(rules_.end(), std::make_move_iterator(rules.begin()), std::make_move_iterator(rules.end()));
      }
      // Pushed last to first, so that elements come off in document order. Both the first-id rule
      // and the order of the style rules depend on it.
      for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
        if (c.type() == pugi::node_element) todo.push_back(c);
    }
    // The sort must be stable: among rules of equal specificity the later one in the document has
    // to stay later, because compute lets later declarations win.
    std::stable_sort(rules_.begin(), rules_.end(), [](const css::Rule& a, const css::Rule& b) {
      return a.selector.specificity() < b.selector.specificity();
    });
    return {};
  }

  // The element's declarations in cascade order: later ones win.
  css::Declarations declarations(const pugi::xml_node& n, std::string_view name) const {
    css::Declarations out;
    // The properties that may also be written as plain attributes. They go in first, so a matching
    // rule or the style attribute overrides them.
    static constexpr const char* kProperties[] = {"fill",       "stroke",          "stroke-width", "color",
                                                 "visibility", "display",         "stroke-linecap",
                                                 "stroke-linejoin", "fill-rule"};
    for (const char* p : kProperties)
      if (const pugi::xml_attribute a = n.attribute(p)) out.emplace_back(p, scan::trim(a.value()));
    const std::string_view id = attr(n, "id"), classes = attr(n, "class");
    for (const css::Rule& r : rules_) {
      // Each test costs one step, and a class test a step per byte of
      // the element's class list.
      selector_work_ += 1 + (r.selector.classes.empty() ? 0 : classes.size());
      if (css::matches(r.selector, name, id, classes))
        out.insert(out.end(), r.declarations.begin(), r.declarations.end());
    }
    // Added after the sheet rules, so the element's own style attribute overrides them whatever
    // their specificity.
    if (const pugi::xml_attribute s = n.attribute("style")) {
      auto d = css::parse_declarations(s.value());
      out.insert(out.end(), d.begin(), d.end());
    }
    return out;
  }

  // A paint value; none when it is not understood (the inherited one stays).
  std::optional<Paint> paint(std::string_view v, const Paint& inherited, objects::Rgb current) const {
    v = scan::trim(v);
    if (v == "inherit") return inherited;
    // A default Paint has kind None. This differs from nullopt, which tells compute to leave the
    // paint as it was.
    if (v == "none") return Paint{};
    if (scan::iequals(v, "currentColor")) return Paint{PaintKind::Color, current};
    // In "url(#a) red" the reference is "#a" and the fallback "red". If an element has the id "a"
    // the result is no paint; if not, it is red.
    if (v.rfind("url(", 0) == 0) {
      const std::size_t close = v.find(')');
      // Without a closing parenthesis the value is not understood, and the paint set so far stays.
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view ref = scan::trim(v.substr(4, close - 4));
      if (ref.size() >= 2 && (ref.front() == '"' || ref.front() == '\'')) ref = ref.substr(1, ref.size() - 2);
      // Gradients and patterns are no plain colour; a missing server
      // takes the fallback after the reference.
      if (!ref.empty() && ref.front() == '#' && ids_.count(std::string(ref.substr(1)))) return Paint{};
      const std::string_view fallback = scan::trim(v.substr(close + 1));
      if (fallback.empty()) return Paint{};
      // The fallback is read as a paint in its own right, so it may be none, currentColor or
      // another reference.
      return paint(fallback, inherited, current);
    }
    if (auto c = parse_color(v)) return Paint{PaintKind::Color, *c};
    return std::nullopt;
  }

  // The element's style from its parent's and its declarations; false
  // when display is none.
  bool compute(const pugi::xml_node& n, std::string_view name, const Style& parent, const Viewport& vp,
               Style& out) const {
    // Starting from the parent's style is what makes properties inherit; the loops below change
    // just what is declared.
    out = parent;
    const css::Declarations decls = declarations(n, name);
    bool shown = true;
    // Values are applied in cascade order, each overwriting the one before. A value that is not
    // understood changes nothing, so an earlier good one survives: fill="red" with
    // style="fill:bogus" stays red.
    for (const auto& [key, value] : decls) {
      if (key == "color") {
        if (value == "inherit") out.color = parent.color;
        else if (auto c = parse_color(value)) out.color = *c;
      } else if (key == "display") {
        // Kept out of Style because display is not inherited. A later declaration can show the
        // element again.
        shown = value != "none";
      } else if (key == "visibility") {
        if (value == "inherit") out.visible = parent.visible;
        else if (value == "visible") out.visible = true;
        else if (value == "hidden" || value == "collapse") out.visible = false;
      } else if (key == "stroke-linecap") {
        if (value == "inherit") out.line_cap = parent.line_cap;
        else if (value == "butt") out.line_cap = LineCap::Butt;
        else if (value == "round") out.line_cap = LineCap::Round;
        else if (value == "square") out.line_cap = LineCap::Square;
      } else if (key == "stroke-linejoin") {
        if (value == "inherit") out.line_join = parent.line_join;
        else if (value == "miter" || value == "miter-clip" || value == "arcs") out.line_join = LineJoin::Miter;
        else if (value == "round") out.line_join = LineJoin::Round;
        else if (value == "bevel") out.line_join = LineJoin::Bevel;
      } else if (key == "fill-rule") {
        if (value == "inherit") out.even_odd = parent.even_odd;
        else if (value == "evenodd") out.even_odd = true;
        else if (value == "nonzero") out.even_odd = false;
      } else if (key == "stroke-width") {
        // Negative and unreadable widths are ignored; zero is kept, and visit then gives the path
        // no stroke.
        if (value == "inherit") {
          out.stroke_width = parent.stroke_width;
        } else if (auto w = parse_length(value, vp.diagonal()); w && *w >= 0.0) {
          out.stroke_width = *w;
        }
      }
    }
    // Paint after colour, so that currentColor sees this element's colour.
    for (const auto& [key, value] : decls) {
      if (key == "fill") {
        if (auto p = paint(value, parent.fill, out.color)) out.fill = *p;
      } else if (key == "stroke") {
        if (auto p = paint(value, parent.stroke, out.color)) out.stroke = *p;
      }
    }
    return shown;
  }

  // Pushes children last to first so that the first comes off next. Its whole subtree goes on top
  // of its siblings and is finished before them, which keeps the document's painting order.
  void push_children(const pugi::xml_node& n, const Style& s, const Matrix& m, const Viewport& vp,
                     const Frame& f) {
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack_.push_back({c, s, m, vp, f.depth + 1, f.use_depth, false});
  }

  // True for the node itself as well. It follows the parents in the tree, not the chain of <use>
  // elements that led here.
  bool is_ancestor(const pugi::xml_node& maybe, pugi::xml_node n) const {
    for (std::size_t k = 0; n && k <= kMaxDepth + 1; ++k, n = n.parent())
      if (n == maybe) return true;
    return false;
  }

  // Draws one element or queues its children. Elements that draw nothing still return success; an
  // error means that a limit was passed.
  base::Result<void> visit(const Frame& f) {
    const pugi::xml_node n = f.node;
    const std::string_view name = local_name(n);
    if (name.empty()) return {};
    Style s;
    // With display none the children are never pushed, so nothing below can turn itself back on.
    if (!compute(n, name, f.parent, f.viewport, s)) return {};
    Matrix m = f.transform;
    // The root's viewport mapping is already in the frame's transform.
    if (const pugi::xml_attribute t = n.attribute("transform")) {
      const auto parsed = parse_transform(t.value());
      // The element's own transform goes on the right, so it acts inside the parent's coordinates.
      // One that cannot be read is skipped and the element is drawn without it.
      if (parsed) m = multiply(m, *parsed);
    }
    const bool is_root = n == doc_.document_element();
    if (name == "svg") {
      Viewport vp = f.viewport;
      if (!is_root) {
        const double x = length_attr(n, "x", f.viewport.width, 0.0), y = length_attr(n, "y", f.viewport.height, 0.0);
        const double w = length_attr(n, "width", f.viewport.width, f.viewport.width);
        const double h = length_attr(n, "height", f.viewport.height, f.viewport.height);
        // A nested svg without a positive size draws nothing, its children included.
        if (!(w > 0.0) || !(h > 0.0)) return {};
        // The position is applied outside the view box mapping. With x 10, y 0, size 100 by 100
        // and viewBox "0 0 50 50", the inner point (5, 5) is doubled to (10, 10) and then moved to
        // (20, 10).
        m = multiply(m, translation(x, y));
        vp = {w, h};
        if (const auto vb = parse_view_box(attr(n, "viewBox"))) {
          m = multiply(m, view_box_transform(*vb, attr(n, "preserveAspectRatio"), w, h));
          vp = {vb->w, vb->h};
        }
      }
      push_children(n, s, m, vp, f);
      return {};
    }
    if (name == "g" || name == "a") {
      push_children(n, s, m, f.viewport, f);
      return {};
    }
    if (name == "symbol") {
      // Drawn only in the place of a <use>.
      if (f.from_use) push_children(n, s, m, f.viewport, f);
      return {};
    }
    if (name == "switch") {
      // Takes the first child element that is not from another namespace and ignores the rest;
      // conditions on the children are not evaluated.
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !local_name(c).empty()) {
          stack_.push_back({c, s, m, f.viewport, f.depth + 1, f.use_depth, false});
          break;
        }
      return {};
    }
    if (name == "use") return visit_use(f, n, s, m);
    // What remains is a shape or something not drawn. Children are not pushed from here on, so the
    // contents of <defs>, for instance, appear just where a <use> names them.
    std::vector<Command> commands;
    bool fill_allowed = true;
    if (auto r = shape_commands(n, name, f.viewport, commands, fill_allowed); !r) return r.error();
    // Visibility is tested after the commands are built, so hidden shapes count towards the
    // segment limit too.
    if (commands.empty() || !s.visible) return {};
    DrawnPath p;
    p.commands = std::move(commands);
    // The commands stay in the element's own coordinates and the transform travels beside them;
    // stroke_width is likewise unscaled.
    p.transform = m;
    if (fill_allowed && s.fill.kind == PaintKind::Color) p.fill = s.fill.color;
    // A stroke of zero width leaves p.stroke unset. The path is still added, even with neither
    // fill nor stroke.
    if (s.stroke.kind == PaintKind::Color && s.stroke_width > 0.0) p.stroke = s.stroke.color;
    p.stroke_width = s.stroke_width;
    p.line_cap = s.line_cap;
    p.line_join = s.line_join;
    p.even_odd = s.even_odd;
    drawing_.paths.push_back(std::move(p));
    return {};
  }

  base::Result<void> visit_use(const Frame& f, const pugi::xml_node& n, const Style& s, Matrix m) {
    // The plain href wins; the older xlink:href is read when it is missing or empty.
    std::string_view href = attr(n, "href");
    if (href.empty()) href = attr(n, "xlink:href");
    href = scan::trim(href);
    // Only references inside this document; files and URLs are never read.
    if (href.size() < 2 || href.front() != '#') return {};
    const auto it = ids_.find(std::string(href.substr(1)));
    if (it == ids_.end()) return {};
    const pugi::xml_node target = it->second;
    // A reference that would loop or nest too deeply is dropped quietly, and the rest of the
    // drawing goes on.
    if (f.use_depth >= kMaxUseDepth || is_ancestor(target, n)) return {};
    // x and y act as a translation inside the <use>'s own transform.
    m = multiply(m, translation(length_attr(n, "x", f.viewport.width, 0.0), length_attr(n, "y", f.viewport.height, 0.0)));
    Viewport vp = f.viewport;
    // A symbol's view box is mapped here because this is where the width and height of the <use>
    // are known; visit's symbol branch merely pushes the children.
    if (local_name(target) == "symbol") {
      if (const auto vb = parse_view_box(attr(target, "viewBox"))) {
        const double w = length_attr(n, "width", f.viewport.width, f.viewport.width);
        const double h = length_attr(n, "height", f.viewport.height, f.viewport.height);
        if (!(w > 0.0) || !(h > 0.0)) return {};
        m = multiply(m, view_box_transform(*vb, attr(target, "preserveAspectRatio"), w, h));
        vp = {vb->w, vb->h};
      }
    }
    // The target inherits from the <use> and not from its own parents in the tree, so one shape
    // can be drawn in several colours.
    stack_.push_back({target, s, m, vp, f.depth + 1, f.use_depth + 1, true});
    return {};
  }

  // Fills `out` with the shape's commands in its own coordinates and charges them to segments_. A
  // shape with no size leaves `out` empty, which visit takes as nothing to draw.
  base::Result<void> shape_commands(const pugi::xml_node& n, std::string_view name, const Viewport& vp,
                                    std::vector<Command>& out, bool& fill_allowed) {
    const double w = vp.width, h = vp.height, diag = vp.diagonal();
    if (name == "path") {
      bool over = false;
      // The parser gets what is left of the drawing's budget, so an oversized path stops there
      // instead of being built in full first.
      out = parse_path_data(attr(n, "d"), kMaxSegments - segments_, &over);
      if (over) return too_many_segments();
    } else if (name == "rect") {
      const double x = length_attr(n, "x", w, 0.0), y = length_attr(n, "y", h, 0.0);
      const double rw = length_attr(n, "width", w, 0.0), rh = length_attr(n, "height", h, 0.0);
      if (!(rw > 0.0) || !(rh > 0.0)) return {};
      const bool has_rx = !attr(n, "rx").empty(), has_ry = !attr(n, "ry").empty();
      double rx = length_attr(n, "rx", w, 0.0), ry = length_attr(n, "ry", h, 0.0);
      // A corner radius given alone serves for both axes.
      if (has_rx && !has_ry) ry = rx;
      if (has_ry && !has_rx) rx = ry;
      // Limits each radius to half its side, and a negative one to zero. A 40 by 20 rectangle with
      // rx 15 gets ry 15 too, cut to 10. The sizes are positive by now, so the bounds are in
      // order.
      rx = std::clamp(rx, 0.0, rw / 2.0);
      ry = std::clamp(ry, 0.0, rh / 2.0);
      if (rx <= 0.0 || ry <= 0.0) {
        out = {{Verb::Move, {{x, y}, {}, {}}},
               {Verb::Line, {{x + rw, y}, {}, {}}},
               {Verb::Line, {{x + rw, y + rh}, {}, {}}},
               {Verb::Line, {{x, y + rh}, {}, {}}},
               {Verb::Close, {}}};
      } else {
        // r and b are the right and bottom edges. The outline starts after the top left corner and
        // runs along the top first; a side fully used up by its corners remains as a line of zero
        // length.
        const double kx = rx * kKappa, ky = ry * kKappa, r = x + rw, b = y + rh;
        out = {{Verb::Move, {{x + rx, y}, {}, {}}},
               {Verb::Line, {{r - rx, y}, {}, {}}},
               {Verb::Cubic, {{r - rx + kx, y}, {r, y + ry - ky}, {r, y + ry}}},
               {Verb::Line, {{r, b - ry}, {}, {}}},
               {Verb::Cubic, {{r, b - ry + ky}, {r - rx + kx, b}, {r - rx, b}}},
               {Verb::Line, {{x + rx, b}, {}, {}}},
               {Verb::Cubic, {{x + rx - kx, b}, {x, b - ry + ky}, {x, b - ry}}},
               {Verb::Line, {{x, y + ry}, {}, {}}},
               {Verb::Cubic, {{x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y}}},
               {Verb::Close, {}}};
      }
    } else if (name == "circle") {
      const double r = length_attr(n, "r", diag, 0.0);
      if (r > 0.0) ellipse_commands(out, length_attr(n, "cx", w, 0.0), length_attr(n, "cy", h, 0.0), r, r);
    } else if (name == "ellipse") {
      const bool has_rx = !attr(n, "rx").empty(), has_ry = !attr(n, "ry").empty();
      double rx = length_attr(n, "rx", w, 0.0), ry = length_attr(n, "ry", h, 0.0);
      if (has_rx && !has_ry) ry = rx;
      if (has_ry && !has_rx) rx = ry;
      if (rx > 0.0 && ry > 0.0)
        ellipse_commands(out, length_attr(n, "cx", w, 0.0), length_attr(n, "cy", h, 0.0), rx, ry);
    } else if (name == "line") {
      // A line has no inside: its fill paints nothing.
      fill_allowed = false;
      out = {{Verb::Move, {{length_attr(n, "x1", w, 0.0), length_attr(n, "y1", h, 0.0)}, {}, {}}},
             {Verb::Line, {{length_attr(n, "x2", w, 0.0), length_attr(n, "y2", h, 0.0)}, {}, {}}}};
    } else if (name == "polyline" || name == "polygon") {
      const std::vector<Point> pts = parse_points(attr(n, "points"));
      if (pts.size() < 2) return {};
      // Checked before the commands are built; the extra one leaves room for a polygon's close.
      if (pts.size() + 1 > kMaxSegments - segments_) return too_many_segments();
      out.push_back({Verb::Move, {pts[0], {}, {}}});
      for (std::size_t k = 1; k < pts.size(); ++k) out.push_back({Verb::Line, {pts[k], {}, {}}});
      if (name == "polygon") out.push_back({Verb::Close, {}});
    }
    // Everything else (text, images, gradients, clip paths, ...) draws no path.
    if (out.size() > kMaxSegments - segments_) return too_many_segments();
    // Added after the check above, so segments_ never passes kMaxSegments and the subtractions
    // from it cannot wrap. A shape is charged again for each <use> that draws it.
    segments_ += out.size();
    return {};
  }

  static base::Error too_many_segments() {
    return base::error("the drawing has more than " + std::to_string(kMaxSegments) + " path segments");
  }

  // Must outlive the walker: the nodes in ids_ and stack_ are handles into this document.
  const pugi::xml_document& doc_;
  std::unordered_map<std::string, pugi::xml_node> ids_;
  std::vector<css::Rule> rules_;
  std::vector<Frame> stack_;
  Drawing drawing_;
  std::size_t visits_ = 0;
  std::size_t segments_ = 0;
  // Mutable because the const methods compute and declarations add to it; run checks it after each
  // visit.
  mutable std::size_t selector_work_ = 0;
};

}  // namespace

// Four quarter curves from the rightmost point, first towards larger y. Around (0, 0) with both
// radii 10, the first ends at (0, 10) with handles at (10, 5.52) and (5.52, 10).
void ellipse_commands(std::vector<Command>& out, double cx, double cy, double rx, double ry) {
  const double kx = rx * kKappa, ky = ry * kKappa;
  out.push_back({Verb::Move, {{cx + rx, cy}, {}, {}}});
  out.push_back({Verb::Cubic, {{cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry}}});
  out.push_back({Verb::Cubic, {{cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy}}});
  out.push_back({Verb::Cubic, {{cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry}}});
  out.push_back({Verb::Cubic, {{cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy}}});
  out.push_back({Verb::Close, {}});
}

// The cheap limits on bytes and tags come before the parser, so an oversized text is refused
// before memory is spent on a tree. Parser errors carry their byte offset.
base::Result<Drawing> parse(std::string_view text) {
  if (text.size() > kMaxBytes)
    return base::error("the file is larger than " + std::to_string(kMaxBytes >> 20) + " MiB");
  // Every element starts with '<': counted before the parser builds its tree.
  if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) > kMaxTags)
    return base::error("the drawing has too many elements");
  pugi::xml_document doc;
  // Entities other than XML's own are never expanded; the document type
  // declaration is skipped.
  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return base::error(std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
  return Walker(doc).run();
}

}  // namespace svg
