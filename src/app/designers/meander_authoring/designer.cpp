/*
 * Edits one repeating stitch tile, checks how its copies fit together, and moves it between the
 * design, the editor and the user's library. answer_request picks a starting tile and passes it
 * through open_designer to load_pattern; save_designer_pattern then writes the result and
 * apply_to_targets puts it into the chosen fills. The checks flatten the tile to a polyline, lay
 * out rows of copies with build_row and compare their segments through SegmentGrid. Selection,
 * free node and drag refer to nodes by index, so an edit that changes the node list has to reset
 * or re-check them. The first and last node are one seam between copies, which is why most tile
 * edits finish with join_tile_ends.
 */
#include "app/designers/meander_authoring/designer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "algo/stitches/fill/pantograph.h"
#include "files/io/meander_file.h"
#include "model/decorative/object_nodes.h"
#include "model/objects/path_ops.h"
#include "model/objects/object_list.h"

namespace meander_authoring {

using objects::Vec2;

namespace {

float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

struct Seg {
  Vec2 a, b;
};

// Proper intersection parameters of two segments, or nothing when they are
// parallel or miss each other.
std::optional<std::pair<float, float>> intersect(const Seg& p, const Seg& q) {
  // Solves p.a + t * da = q.a + s * db by cross products. For p from (0, 0) to (2, 0) and q from
  // (1, -1) to (1, 1), w is 4 and both t and s come out as 0.5.
  const Vec2 da = p.b - p.a, db = q.b - q.a;
  const float w = cross2(da, db);
  // Overlapping segments on one line also end here as "no intersection"; segment_distance still
  // gives 0 for them, because an end of one lies on the other.
  if (std::fabs(w) < 1e-9f) return std::nullopt;
  const Vec2 d = q.a - p.a;
  const float t = cross2(d, db) / w;
  const float s = cross2(d, da) / w;
  if (t < 0.0f || t > 1.0f || s < 0.0f || s > 1.0f) return std::nullopt;
  return std::pair{t, s};
}

float point_segment(Vec2 p, const Seg& s) {
  const Vec2 d = s.b - s.a;
  const float len2 = d.x * d.x + d.y * d.y;
  float t = 0.0f;
  // A segment of no length keeps t at 0, so the distance is taken to its start and nothing is
  // divided by zero.
  if (len2 > 1e-12f) t = std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / len2, 0.0f, 1.0f);
  const Vec2 q = s.a + d * t;
  return std::hypot(p.x - q.x, p.y - q.y);
}

float segment_distance(const Seg& a, const Seg& b) {
  if (intersect(a, b)) return 0.0f;
  // Two segments that do not cross are nearest at an end of one of them, so four point distances
  // are enough.
  return std::min({point_segment(a.a, b), point_segment(a.b, b), point_segment(b.a, a), point_segment(b.b, a)});
}

// Segments bucketed into square cells, so that a search looks only at the
// segments near the one it asks about.
class SegmentGrid {
 public:
  // The grid stores positions in `segs`, not the segments, so results of query must be looked up
  // in the same, unchanged vector.
  SegmentGrid(const std::vector<Seg>& segs, float side) : side_(side) {
    for (std::uint32_t i = 0; i < segs.size(); ++i) visit(segs[i], 0.0f, [&](std::uint64_t key) { cells_[key].push_back(i); });
  }
  std::vector<std::uint32_t> query(const Seg& s, float radius) const {
    std::vector<std::uint32_t> out;
    visit(s, radius, [&](std::uint64_t key) {
      auto it = cells_.find(key);
      if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    });
    // A segment that spans several cells is found once per cell; sorting and removing duplicates
    // gives each index once, in rising order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

 private:
  // Floors rather than truncates, so that -0.2 with a side of 0.5 falls in cell -1 and not in cell
  // 0. Values beyond the range are clamped first, because converting them to int32 would be
  // undefined.
  std::int32_t cell(float v) const {
    const double c = std::floor(static_cast<double>(v) / side_);
    if (!(c >= INT32_MIN)) return INT32_MIN;  // NaN too
    return c > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(c);
  }
  // Calls `f` with the key of each cell touched by the segment's bounding box grown by `r`. The
  // box covers more than the segment does, so callers still need an exact test. The key holds x in
  // its high 32 bits and y in its low 32; the loops count in 64 bits so that they can step past
  // INT32_MAX.
  template <class F>
  void visit(const Seg& s, float r, F&& f) const {
    const std::int32_t x0 = cell(std::min(s.a.x, s.b.x) - r), x1 = cell(std::max(s.a.x, s.b.x) + r);
    const std::int32_t y0 = cell(std::min(s.a.y, s.b.y) - r), y1 = cell(std::max(s.a.y, s.b.y) + r);
    // A segment spans a few cells at most; a runaway one is cut short.
    for (std::int64_t x = x0; x <= x1 && x - x0 < 4096; ++x)
      for (std::int64_t y = y0; y <= y1 && y - y0 < 4096; ++y)
        f((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y));
  }
  float side_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

std::vector<Vec2> tile_polyline(const Pattern& p) { return stitches::flatten_nodes(p.nodes, 1.0f, 0.25f); }

// Lays tile copies `lo` to `hi` end to end as row `j`, `pitch` apart from its neighbours.
std::vector<Vec2> build_row(const Pattern& p, const std::vector<Vec2>& tile, float pitch, int j, int lo, int hi) {
  const float w = meander_pattern::repeat_width(p);
  float frac = std::fmod(static_cast<float>(j) * p.row_shift, 1.0f);
  // fmod keeps the sign of its first argument, so a negative shift is brought into 0 to 1: row 1
  // with a row_shift of -0.25 gives 0.75 of a tile.
  if (frac < 0.0f) frac += 1.0f;
  const float shift = frac * w;
  const bool over = p.flip_alternate && (j % 2 != 0);
  std::vector<Vec2> row;
  for (int k = lo; k <= hi; ++k) {
    // Later copies skip their first point, which is the last point of the copy before; pushing it
    // twice would add a segment of no length.
    for (std::size_t i = (k == lo ? 0 : 1); i < tile.size(); ++i) {
      const float y = over ? -tile[i].y : tile[i].y;
      row.push_back(Vec2{tile[i].x + static_cast<float>(k) * w + shift, static_cast<float>(j) * pitch + y});
    }
  }
  return row;
}

std::vector<Seg> row_segments(const std::vector<Vec2>& line, float dy) {
  std::vector<Seg> out;
  for (std::size_t i = 1; i < line.size(); ++i)
    out.push_back({line[i - 1] + Vec2{0, dy}, line[i] + Vec2{0, dy}});
  return out;
}

// `side` affects the speed and not the answer: segments that meet share a point and so a cell,
// which is why a radius of 0 is enough.
bool rows_intersect(const std::vector<Vec2>& line, const std::vector<Seg>& segs, float side) {
  const SegmentGrid grid(segs, side);
  for (const Seg& s : row_segments(line, 0.0f))
    for (auto k : grid.query(s, 0.0f))
      if (intersect(s, segs[k])) return true;
  return false;
}

}  // namespace

void load_pattern(MeanderDesignerState& state, Pattern pattern, std::optional<meander_pattern::UserFile> loaded,
                  std::optional<std::string> notice) {
  meander_pattern::normalize_pattern(pattern);
  objects::join_tile_ends(pattern.nodes);
  // Copied after normalising and joining, so that a tile nobody has edited yet equals its
  // baseline.
  state.baseline = pattern;
  state.pattern = std::move(pattern);
  state.loaded = std::move(loaded);
  state.notice = std::move(notice);
  state.error.reset();
  state.remove_old = false;
  state.confirm_delete = false;
  state.selected.reset();
  state.free_node.reset();
  state.drag = {};
  state.zoom = 0.0f;
}

void open_designer(MeanderDesignerState& state, Pattern pattern, std::optional<meander_pattern::UserFile> loaded,
                   std::vector<std::uint32_t> targets, std::optional<std::string> notice) {
  // Starting from a new state drops the history, the targets and any half-finished edit of the
  // previous session; load_pattern alone would keep them.
  state = MeanderDesignerState{};
  load_pattern(state, std::move(pattern), std::move(loaded), std::move(notice));
  // Has to be read before `targets` is moved away on the next line.
  state.use_on_selection = !targets.empty();
  state.targets = std::move(targets);
  state.fit_gap = 1.5f;
  state.open = true;
}

// While an edit is in progress, pending_undo holds the tile as it was before the first change, and
// the later `before` values are ignored. In a drag from A through B to C, the first frame stores
// A, the next ones return early, and the committing call pushes A.
void push_designer_undo(MeanderDesignerState& state, Pattern before, bool commit) {
  std::optional<Pattern> candidate;
  if (meander_pattern::same_pattern(before, state.pattern) || state.pending_undo) {
    if (!commit || !state.pending_undo) return;
    candidate = std::move(state.pending_undo);
    // A moved-from optional still counts as filled, so without the reset the next edit would look
    // like part of this one.
    state.pending_undo.reset();
  } else {
    if (!commit) {
      state.pending_undo = std::move(before);
      return;
    }
    candidate = std::move(before);
  }
  // Leaving here also keeps the redo stack, so a drag that returns to its start costs no history.
  if (meander_pattern::same_pattern(*candidate, state.pattern)) return;
  state.undo_stack.push_back(std::move(*candidate));
  if (state.undo_stack.size() > kMaxUndo) state.undo_stack.erase(state.undo_stack.begin());
  state.redo_stack.clear();
}

void apply_history(MeanderDesignerState& state, HistoryRequest request) {
  if (request == HistoryRequest::None) return;
  // Closes an edit still in progress first. Passing the current tile as `before` records nothing
  // by itself. If a pending edit is recorded, the redo stack is cleared, so a Redo then finds
  // nothing to do.
  push_designer_undo(state, state.pattern, true);
  auto& from = request == HistoryRequest::Undo ? state.undo_stack : state.redo_stack;
  auto& to = request == HistoryRequest::Undo ? state.redo_stack : state.undo_stack;
  if (from.empty()) return;
  Pattern snapshot = std::move(from.back());
  from.pop_back();
  // The current tile must go onto the other stack before it is overwritten, or the step could not
  // be reversed.
  to.push_back(state.pattern);
  snapshot.name = state.pattern.name;
  state.pattern = std::move(snapshot);
  state.drag = {};
  state.free_node.reset();
  // The restored tile may have fewer nodes, so an index past its end is dropped.
  if (state.selected && *state.selected >= state.pattern.nodes.size()) state.selected.reset();
}

bool remove_selected_node(MeanderDesignerState& state) {
  auto& nodes = state.pattern.nodes;
  // The second test covers the last node as well as an index past the end. The ends stay because
  // they carry the seam.
  if (!state.selected || *state.selected == 0 || *state.selected + 1 >= nodes.size()) return false;
  nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*state.selected));
  // The selection keeps its index and so passes to the node that followed: removing node 1 of 3
  // selects the former last node, which cannot be removed in turn.
  state.drag = {};
  state.free_node.reset();
  return true;
}

std::optional<NodeKind> selected_kind(const MeanderDesignerState& state) {
  if (!state.selected || *state.selected >= state.pattern.nodes.size()) return std::nullopt;
  // `selected` is known to be set here, so an empty free_node cannot match it.
  if (state.free_node == state.selected) return NodeKind::Free;
  return objects::node_kind(state.pattern.nodes[*state.selected]);
}

void set_selected_kind(MeanderDesignerState& state, NodeKind kind) {
  auto& nodes = state.pattern.nodes;
  if (!state.selected || *state.selected >= nodes.size()) return;
  // The kind already shown is no change (a lone handle stays alone).
  if (selected_kind(state) == kind) return;
  const std::size_t i = *state.selected, n = nodes.size();
  if (n == 1) {
    objects::apply_node_kind(nodes[0], 0, kind, std::nullopt, std::nullopt, state.free_node, 0.3f, 1.0f);
    return;
  }
  if (i > 0 && i + 1 < n) {
    objects::apply_node_kind(nodes[i], i, kind, nodes[i - 1].p, nodes[i + 1].p, state.free_node, 0.3f, 1.0f);
    return;
  }
  // The ends are one junction: changed through the first node, with the
  // second-last node one tile to the left as its other neighbour; the last
  // node then carries the first node's handles one tile width on.
  const float w = nodes[n - 1].p.x - nodes[0].p.x;
  // With nodes at x = 0, 3 and 10, w is 10 and the left neighbour is placed at -7. The selected
  // index `i` is passed, not 0, since selected_kind compares free_node with the selection, which
  // may be the last node.
  objects::apply_node_kind(nodes[0], i, kind, Vec2{nodes[n - 2].p.x - w, nodes[n - 2].p.y}, nodes[1].p,
                           state.free_node, 0.3f, 1.0f);
  objects::copy_start_handles(nodes);
  // As the window does after every frame: the first node's incoming handle
  // is the last one's moved back, so the two agree to the last bit.
  objects::join_tile_ends(nodes);
}

void flip_up_down(std::vector<Node>& nodes) {
  for (auto& n : nodes) {
    n.p.y = -n.p.y;
    if (n.h_in) n.h_in->y = -n.h_in->y;
    if (n.h_out) n.h_out->y = -n.h_out->y;
  }
}

// Mapping x to w - x keeps the tile in place when it starts at x = 0: with a width of 10, a node
// at 3 moves to 7. Handles are positions in the tile, not offsets from their node, so they are
// mapped the same way.
void mirror_tile(std::vector<Node>& nodes) {
  if (nodes.empty()) return;
  const float w = nodes.back().p.x - nodes.front().p.x;
  for (auto& n : nodes) {
    n.p.x = w - n.p.x;
    if (n.h_in) n.h_in->x = w - n.h_in->x;
    if (n.h_out) n.h_out->x = w - n.h_out->x;
    // The path now runs the other way, so what came in goes out; reversing the list afterwards
    // restores left-to-right order.
    std::swap(n.h_in, n.h_out);
  }
  std::reverse(nodes.begin(), nodes.end());
  objects::join_tile_ends(nodes);
}

void append_tile_copy(Pattern& pattern, std::vector<Node> copy) {
  if (pattern.nodes.size() < 2 || copy.size() < 2) return;
  // Measured before nodes are added, because they widen the tile.
  const float w = meander_pattern::repeat_width(pattern);
  const auto& out = copy.front().h_out;
  // The old last node and the copy's first node become one: it keeps its own incoming handle and
  // takes the copy's outgoing one. The loop therefore starts at 1, and two tiles of 3 nodes give
  // 5.
  pattern.nodes.back().h_out = out ? std::optional<Vec2>(*out + Vec2{w, 0}) : std::nullopt;
  for (std::size_t i = 1; i < copy.size(); ++i) {
    objects::move_pattern_node(copy[i], Vec2{w, 0});
    pattern.nodes.push_back(copy[i]);
  }
  objects::join_tile_ends(pattern.nodes);
}

float row_distance(const Pattern& pattern, float pitch, float cap) {
  const auto tile = tile_polyline(pattern);
  const float side = std::max(cap, 0.5f);
  float result = cap;
  std::vector<std::pair<int, int>> pairs{{0, 1}};
  // Without flipping, each pair of neighbouring rows sits alike, so rows 0 and 1 stand for all.
  // With it, the gap above a flipped row differs from the gap below, so rows 1 and 2 are measured
  // too.
  if (pattern.flip_alternate) pairs.push_back({1, 2});
  for (auto [a, b] : pairs) {
    const auto row_a = build_row(pattern, tile, pitch, a, -1, 1);
    // Each row is shifted by less than one tile, so seven copies reach at least a tile width past
    // the three of row_a on both sides, and no part of row_a lacks its neighbours.
    const auto row_b = build_row(pattern, tile, pitch, b, -3, 3);
    // Rows that only touch meet one of the two nudged copies, not both.
    if (rows_intersect(row_a, row_segments(row_b, 0.001f), side) &&
        rows_intersect(row_a, row_segments(row_b, -0.001f), side))
      return -1.0f;
    const auto segs_b = row_segments(row_b, 0.0f);
    const SegmentGrid grid(segs_b, side);
    // Starting at `cap` matches the search radius below: segments farther away need not be found,
    // as they could not lower the result.
    float d = cap;
    for (const Seg& s : row_segments(row_a, 0.0f))
      for (auto k : grid.query(s, cap)) {
        const float e = segment_distance(s, segs_b[k]);
        if (e < d) d = e;
      }
    result = std::min(result, d);
  }
  return result;
}

float fit_row_pitch(const Pattern& pattern, float gap) {
  const float g = std::max(gap, 0.05f);
  float top = 0.0f, bottom = 0.0f;
  for (const Vec2& p : tile_polyline(pattern)) {
    top = std::max(top, p.y);
    bottom = std::min(bottom, p.y);
  }
  // A pitch at which the rows' height ranges cannot meet. Plain rows need the full height, flipped
  // pairs twice the top or twice the depth. With a top of 3, a bottom of -1 and a gap of 1.5 this
  // is 6 + 1.5 + 0.01 = 7.51.
  float hi = std::max({top - bottom, 2.0f * top, -2.0f * bottom}) + g + 0.01f;
  if (hi <= 0.5f) return 0.5f;
  // row_distance gives at most `g`, so the small tolerance keeps rounding from failing rows that
  // are far enough apart. Crossing rows give -1 and fail.
  const auto apart = [&](float pitch) { return row_distance(pattern, pitch, g) >= 0.999f * g; };
  if (apart(0.5f)) return 0.5f;
  float lo = 0.5f;
  // Halves the range while `lo` stays a pitch that failed and `hi` one that holds, so `hi` is the
  // one to use afterwards.
  for (int i = 0; i < 24; ++i) {
    const float m = (lo + hi) / 2.0f;
    (apart(m) ? hi : lo) = m;
  }
  // Rounded up, since rounding down could bring the rows nearer than the gap: 3.12 becomes 3.15.
  return std::max(std::ceil(hi / 0.05f) * 0.05f, 0.5f);
}

// The result refers into the state's cache and is replaced when a changed tile is checked, so it
// should not be held across edits. A tile that is not usable gets empty checks.
const PatternChecks& check_pattern(MeanderDesignerState& state) {
  if (state.checks_cache && meander_pattern::same_pattern(state.checks_cache->first, state.pattern))
    return state.checks_cache->second;
  PatternChecks out;
  const Pattern& p = state.pattern;
  if (meander_pattern::usable(p)) {
    // The cap of 0.5 doubles as the limit: a result of 0.5 means "at least that far" and leaves
    // `gap` empty.
    const float b = row_distance(p, p.row_pitch_mm, 0.5f);
    if (b >= 0.0f && b < 0.5f) out.gap = b;
    out.rows_cross = b < 0.0f;
    // The tile's own crossings, also with the start of the following tile.
    std::vector<Vec2> line;
    // Drops points that repeat the one before, so that neighbours in the index are neighbours on
    // the path.
    for (const Vec2& q : tile_polyline(p))
      if (line.empty() || std::hypot(q.x - line.back().x, q.y - line.back().y) > 0.00001f) line.push_back(q);
    const std::size_t n = line.size();
    const float w = meander_pattern::repeat_width(p);
    std::vector<Vec2> two = line;
    for (std::size_t i = 1; i < n; ++i) two.push_back(line[i] + Vec2{w, 0});
    const auto segs = row_segments(two, 0.0f);
    const SegmentGrid grid(segs, 1.0f);
    // Searches from the first tile's segments alone; crossings inside the second copy would repeat
    // the same points one tile on.
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (auto k : grid.query(segs[i], 0.0f)) {
        // Takes each pair once and skips the segment itself and the next one, which meets it at
        // their shared point.
        if (k < i + 2) continue;
        if (auto hit = intersect(segs[i], segs[k])) {
          auto [t, s] = *hit;
          // Hits at the very end of a segment are touches and are not listed.
          if (t > 0.0001f && t < 0.9999f && s > 0.0001f && s < 0.9999f)
            out.problem_points.push_back(segs[i].a + (segs[i].b - segs[i].a) * t);
        }
      }
  }
  state.checks_cache = std::pair{p, std::move(out)};
  return state.checks_cache->second;
}

std::optional<std::string> checks_line(const PatternChecks& checks) {
  if (checks.rows_cross) return "Rows cross";
  if (checks.gap) {
    // A gap this small would print as 0.00 or 0.01 mm, so it gets words instead.
    if (*checks.gap < 0.01f) return "Rows touch";
    return fmt::format("Rows {:.2f} mm apart", *checks.gap);
  }
  return std::nullopt;
}

std::string trim_name(std::string_view name) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  return std::string(name);
}

bool can_save(const Pattern& pattern) {
  return !trim_name(pattern.name).empty() && meander_pattern::usable(pattern);
}

std::optional<Pattern> save_designer_pattern(MeanderDesignerState& state,
                                             const meander_pattern::MeanderLibrary& library,
                                             const std::filesystem::path& user_dir) {
  // Trimming and normalising act on a copy; the tile in the editor stays as typed, and the caller
  // gets exactly what was written.
  Pattern copy = state.pattern;
  copy.name = trim_name(copy.name);
  if (copy.name.empty()) {
    state.error = "Name is required";
    return std::nullopt;
  }
  meander_pattern::normalize_pattern(copy);
  const meander_pattern::UserFile* replaced = library.user_file(copy.name);
  // The new file is written before the old one is removed, so a failed write leaves the loaded
  // tile's file in place.
  auto written = io::save_user_meander(user_dir, copy, replaced);
  if (!written) {
    state.error = written.error().message;
    return std::nullopt;
  }
  if (state.remove_old && state.loaded && !meander_pattern::same_name_ignoring_case(state.loaded->name, copy.name)) {
    std::error_code ec;
    // Two different paths can name one file, and removing it would lose the tile just saved. With
    // `ec` a failed comparison counts as "not the same" and does not throw.
    const bool just_written = std::filesystem::equivalent(state.loaded->path, *written, ec);
    const bool already_gone = replaced && replaced->path == state.loaded->path;
    if (!just_written && !already_gone) {
      auto removed = io::delete_user_meander(user_dir, state.loaded->path);
      if (!removed) {
        state.error = removed.error().message;
        return std::nullopt;
      }
    }
  }
  return copy;
}

bool delete_loaded_pattern(MeanderDesignerState& state, const std::filesystem::path& user_dir) {
  // The loaded tile is let go before the file is touched, so it is no longer attached even when
  // deleting fails, and a second call returns false.
  auto loaded = std::move(state.loaded);
  state.loaded.reset();
  state.confirm_delete = false;
  if (!loaded) return false;
  auto removed = io::delete_user_meander(user_dir, loaded->path);
  if (!removed) {
    state.error = removed.error().message;
    return false;
  }
  state.notice = "Deleted \u201c" + loaded->name + "\u201d.";
  return true;
}

namespace {

const objects::FillAlgorithm::Meander* meander_of(const objects::DesignObject& o) {
  const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  return fill ? fill->algorithm.get_if<objects::FillAlgorithm::Meander>() : nullptr;
}

objects::FillAlgorithm::Meander* meander_of(objects::DesignObject& o) {
  auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  return fill ? fill->algorithm.get_if<objects::FillAlgorithm::Meander>() : nullptr;
}

// A template, so that a const list gives a const pointer and a mutable list one that can be
// edited. The pointer leads into the list and lasts until its objects are moved.
template <class List>
auto* object_with_id(List& list, std::uint32_t id) {
  for (auto& o : list.objects)
    if (o.id == id) return &o;
  // The cast gives null the same type as &o, which the deduced return type needs; front() inside
  // decltype is not run, so an empty list is fine.
  return static_cast<decltype(&list.objects.front())>(nullptr);
}

}  // namespace

Pattern straight_line() { return Pattern{"", {Node{Vec2{0, 0}}, Node{Vec2{10, 0}}}, 4.0f, 0.0f, false}; }

void answer_request(MeanderDesignerState& state, MeanderDesignerRequest::Mode mode,
                    const objects::ObjectList& list, const meander_pattern::MeanderLibrary& library) {
  std::vector<std::uint32_t> targets;
  std::optional<Pattern> fill_pattern;
  for (std::uint32_t id : list.selected) {
    const auto* o = object_with_id(list, id);
    const auto* m = o ? meander_of(*o) : nullptr;
    if (!m) continue;
    targets.push_back(id);
    // The first selected fill that has a tile supplies the start, yet each selected meander fill
    // becomes a target.
    if (!fill_pattern && m->pattern) fill_pattern = *m->pattern;
  }
  Pattern start;
  std::optional<std::string> notice;
  std::optional<ObjectTile> line;
  std::vector<const objects::DesignObject*> chosen;
  for (std::uint32_t id : list.selected)
    if (const auto* o = object_with_id(list, id)) chosen.push_back(o);
  // A line is considered when it is the whole selection; one that cannot make a tile falls through
  // to the library's first tile.
  if (mode != MeanderDesignerRequest::Mode::New && !fill_pattern && targets.empty() && chosen.size() == 1)
    if (auto made = pattern_from_object(*chosen.front())) line = std::move(made.value());
  if (mode == MeanderDesignerRequest::Mode::New) {
    start = straight_line();
  } else if (fill_pattern) {
    start = std::move(*fill_pattern);
  } else if (line) {
    // One line selected: the tile starts from its shape.
    start = std::move(line->pattern);
    if (line->first_piece_only) notice = kFirstPieceNotice;
  } else {
    start = library.patterns.empty() ? meander_pattern::builtin_patterns().front() : library.patterns.front();
    if (mode == MeanderDesignerRequest::Mode::Design) targets.clear();
  }
  std::optional<meander_pattern::UserFile> loaded;
  // The name alone decides, so a tile taken from a fill or a drawn line is also tied to the user's
  // file of that name. The entry is copied because the library is reloaded after a save.
  if (const auto* own = library.user_file(trim_name(start.name))) loaded = *own;
  open_designer(state, std::move(start), std::move(loaded), std::move(targets), std::move(notice));
}

std::vector<std::string> target_names(const MeanderDesignerState& state, const objects::ObjectList& list) {
  std::vector<std::string> names;
  for (std::uint32_t id : state.targets) {
    const auto* o = object_with_id(list, id);
    if (o && meander_of(*o)) names.push_back(o->name);
  }
  return names;
}

void apply_to_targets(const MeanderDesignerState& state, const Pattern& saved, objects::ObjectList& list) {
  for (std::uint32_t id : state.targets) {
    auto* o = object_with_id(list, id);
    auto* m = o ? meander_of(*o) : nullptr;
    if (!m) continue;
    m->pattern = saved;
    o->stale = true;
  }
  if (!state.targets.empty()) list.changed = true;
}

base::Result<ObjectTile> pattern_from_object(const objects::DesignObject& object) {
  const std::string quoted = "\u201c" + object.name + "\u201d";
  // Objects with manual points skip this test; if their ends meet, the length check further down
  // refuses them.
  if (object.manual_points.empty() && !object.subpaths.empty()) {
    const objects::Subpath& first = object.subpaths.front();
    if (first.closed ||
        (!first.segments.empty() && geom::distance(first.segments.front().p0, first.segments.back().p3) < 1.0f))
      return base::error(quoted + " is a closed shape: a pantograph needs an open line");
  }
  std::vector<Node> nodes = decorative::object_to_pattern_nodes(object);
  ObjectTile out;
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (nodes[i].jump) {
      // Keeps the nodes before the jump: a jump at node 4 leaves nodes 0 to 3. The search starts
      // at 1, as a jump on the first node cuts nothing off.
      nodes.resize(i);
      out.first_piece_only = true;
      break;
    }
  if (nodes.size() < 2) return base::error(quoted + " has no line to use");
  // `a` must be a copy: the loop below overwrites the first node while `turn` still measures from
  // it.
  const Vec2 a = nodes.front().p, b = nodes.back().p - a;
  // Written as a negated comparison so that a length that is not a number is refused too.
  if (!(geom::length(b) >= 1.0f))
    return base::error("The two ends of " + quoted + " meet, so it has no direction to repeat in: use an open line");
  // Turn the line about its start so that its end lies on the x axis.
  const float angle = std::atan2(b.y, b.x), c = std::cos(angle), sn = std::sin(angle);
  auto turn = [&](Vec2 h) {
    const Vec2 d = h - a;
    // Turns by the opposite of the line's angle. For a line from (2, 1) to (5, 5), c is 0.6 and sn
    // is 0.8, and the end lands on (5, 0).
    return Vec2{c * d.x + sn * d.y, c * d.y - sn * d.x};
  };
  for (Node& n : nodes) {
    n.p = turn(n.p);
    if (n.h_in) n.h_in = turn(*n.h_in);
    if (n.h_out) n.h_out = turn(*n.h_out);
    n.jump = false;
  }
  out.pattern.name = object.name;
  out.pattern.nodes = std::move(nodes);
  out.pattern.row_pitch_mm = 4.0f;
  meander_pattern::normalize_pattern(out.pattern);
  objects::join_tile_ends(out.pattern.nodes);
  out.pattern.row_pitch_mm = fit_row_pitch(out.pattern, 1.5f);
  return out;
}

std::vector<LineStart> design_line_starts(const objects::ObjectList& list) {
  std::vector<LineStart> out;
  for (const auto& o : list.objects) {
    if (o.stitch_style.is<objects::StitchStyle::Fill>()) continue;
    auto made = pattern_from_object(o);
    // Objects that give no usable line are left out without a message.
    if (!made) continue;
    // No file is attached here, even when the object's name matches one of the user's tiles.
    StartChoice choice{std::move(made->pattern), std::nullopt, std::nullopt};
    if (made->first_piece_only) choice.notice = kFirstPieceNotice;
    out.push_back(LineStart{o.name, std::move(choice)});
  }
  return out;
}

StartChoice library_start(const meander_pattern::MeanderLibrary& library, const Pattern& pattern,
                          std::string* label) {
  StartChoice c{pattern, std::nullopt, std::nullopt};
  if (const auto* own = library.user_file(trim_name(pattern.name))) c.loaded = *own;
  if (label) *label = c.loaded ? pattern.name + "  (yours)" : pattern.name;
  return c;
}

}  // namespace meander_authoring
