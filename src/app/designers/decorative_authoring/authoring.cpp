// The decorative library on disk and the windows' edits that draw nothing:
// opening, deleting and saving in the creation window, reading and placing
// a file in the import window, and the pattern canvas's hit test and drag.

#include <algorithm>
#include <cmath>
#include <system_error>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/shell/resource/resource.h"
#include "app/shell/ui_widgets/pattern_pick.h"
#include "base/case_fold.h"
#include "model/decorative/expand.h"
#include "model/decorative/object_nodes.h"
#include "model/objects/object_list.h"

namespace decorative {

std::filesystem::path user_decoratives_dir() { return resource::app_data_dir() / "decoratives"; }

std::vector<std::filesystem::path> library_folders() {
  return resource::list_files_with_extension({resource::resource_path("assets/decoratives"), user_decoratives_dir()},
                                             kDecoExtension);
}

DecoLibrary library_of_files(const std::vector<std::filesystem::path>& files) {
  DecoLibrary library;
  for (const auto& path : files) {
    auto file = load_deco_file(path);
    if (!file) continue;
    auto nodes = deco_file_nodes(*file);
    // A single node has no run to stitch or to chain, so such a file gives no pattern.
    if (nodes.size() < 2) continue;
    // Names that differ only in letter case are one stitch: the later file
    // (the user's folder comes after the bundled one) takes its place.
    DecoPattern pattern{std::move(file->name), std::move(nodes)};
    // The replacement goes into the slot of the pattern it replaces, so the library is ordered by
    // the first appearance of each name: files named A, B and a give a, B.
    const auto same = std::find_if(library.patterns.begin(), library.patterns.end(), [&](const DecoPattern& p) {
      return base::same_ignoring_case(p.name, pattern.name);
    });
    if (same != library.patterns.end())
      *same = std::move(pattern);
    else
      library.patterns.push_back(std::move(pattern));
  }
  return library;
}

void load_library(DecoLibrary& library) { library = library_of_files(library_folders()); }

}  // namespace decorative

namespace decorative_authoring {

namespace {

float span_of(Vec2 v) { return std::hypot(v.x, v.y); }

// In line: both handles at least 0.0001 long and pointing straight through
// the node (cosine above 0.9995).
bool handles_in_line(const PatternNode& n) {
  // Both handles must be set, which the caller checks. The two vectors follow the direction of
  // travel, into the node and out of it: in (-1,0), node (0,0) and out (2,0) give 2 / (2 * 1) = 1,
  // in line.
  const Vec2 a = *n.h_out - n.p, b = n.p - *n.h_in;
  const float la = span_of(a), lb = span_of(b);
  if (la < 1e-4f || lb < 1e-4f) return false;
  return (a.x * b.x + a.y * b.y) / (la * lb) > 0.9995f;
}

}  // namespace

void open_create(CreateDecorativeState& state, const objects::ObjectList& list) {
  std::vector<PatternNode> nodes;
  if (list.selected.size() == 1) {
    if (const auto i = list.index_of(list.selected.front()))
      nodes = decorative::object_to_pattern_nodes(list.objects[*i]);
  }
  // Covers no selection, several selected objects and an object that yields fewer than two nodes.
  if (nodes.size() < 2) nodes = {PatternNode{Vec2{0, 0}}, PatternNode{Vec2{0, 10}}};
  state.nodes = std::move(nodes);
  state.name = "MyStitch";
  // Makes the window look in the folder again even when the name is the same as last time.
  state.replace_checked_for.reset();
  state.selected.reset();
  state.free_node.reset();
  state.error.reset();
  state.drag.kind = TargetKind::None;
  state.pan = Vec2{0, 0};
  state.zoom = 0.0f;
  state.open = true;
}

bool delete_selected_node(CreateDecorativeState& state) {
  if (state.nodes.size() <= 2 || !state.selected || *state.selected >= state.nodes.size()) return false;
  state.nodes.erase(state.nodes.begin() + static_cast<std::ptrdiff_t>(*state.selected));
  // Deleting index 3 of four nodes leaves three, so the selection becomes min(3, 2) = 2.
  state.selected = std::min(*state.selected, state.nodes.size() - 1);
  // A drag stores a node index, which may mean another node after the erase.
  state.drag.kind = TargetKind::None;
  return true;
}

bool can_finish(const CreateDecorativeState& state) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  // all_of is true for an empty name, so that counts as blank as well.
  const bool named = !std::all_of(state.name.begin(), state.name.end(), blank);
  return named && decorative::ends_aligned(state.nodes);
}

std::optional<std::filesystem::path> save_creation(CreateDecorativeState& state,
                                                   const std::filesystem::path& user_dir) {
  auto saved = decorative::save_user_deco(user_dir, state.name, state.nodes);
  // Dropped whether or not the save worked, so that the next check reads the folder as it is now.
  state.replace_checked_for.reset();
  if (!saved) {
    state.error = saved.error().message;
    return std::nullopt;
  }
  return *saved;
}

void read_picked_file(ImportDecorativeState& state) {
  // Returns at once when a pattern is held, which makes it cheap to call on every frame.
  if (state.pattern || !state.selected || *state.selected >= state.files.size()) return;
  const auto& path = state.files[*state.selected];
  std::error_code size_ec, time_ec;
  const auto size = std::filesystem::file_size(path, size_ec);
  const auto time = std::filesystem::last_write_time(path, time_ec);
  std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> stamp;
  if (!size_ec && !time_ec) stamp = std::pair{size, time};
  // Skips only when a stamp was stored and is unchanged; the earlier error then stays on show.
  if (state.error && state.failed_stamp && stamp == state.failed_stamp) return;
  auto file = decorative::load_deco_file(path);
  if (file) {
    state.pattern = std::move(*file);
    state.error.reset();
    state.failed_stamp.reset();
    return;
  }
  state.error = file.error().message;
  // A file whose stamp cannot be read is tried again every frame: it may
  // appear at any moment.
  state.failed_stamp = stamp;
}

void import_pattern(const decorative::TolvDeco& file, objects::ObjectList& list) {
  const auto nodes = decorative::deco_file_nodes(file);
  objects::DesignObject o = objects::new_object(list.take_id(), file.name);
  const bool handles = std::any_of(nodes.begin(), nodes.end(), [](const PatternNode& n) { return n.h_in || n.h_out; });
  std::vector<objects::Subpath> paths;
  if (handles) paths = decorative::expand_pattern(nodes);
  // Empty without handles, or when the expansion gives no path. Each node then becomes a manual
  // point that keeps its jump flag.
  if (!paths.empty()) {
    o.subpaths = std::move(paths);
    objects::style::Running running;
    running.spacing_mm = 2.0f;
    o.stitch_style = running;
  } else {
    for (const auto& n : nodes) o.manual_points.push_back(objects::ManualPoint{n.p.x, n.p.y, n.jump});
    o.stitch_style = objects::StitchStyle::Manual{};
  }
  o.stale = true;
  // Copied first because o is moved from on the next line. Selecting by id also holds up when the
  // insertion shifts the other objects' indices.
  const std::uint32_t id = o.id;
  list.objects.insert(list.objects.begin(), std::move(o));
  list.reset_selection_to(id);
  list.changed = true;
}

PatternTarget pattern_target_at(const std::vector<PatternNode>& nodes, std::optional<std::size_t> selected,
                                std::optional<std::size_t> free_node, Vec2 centre, Vec2 pan, float zoom,
                                std::optional<Vec2> pointer, float scale) {
  if (!pointer) return {};
  // Pattern y grows upwards and screen y downwards. With centre (200,130), pan (0,5) and zoom 10,
  // pattern point (3,7) lands at (230,110).
  const auto screen = [&](Vec2 p) { return Vec2{centre.x + (p.x - pan.x) * zoom, centre.y - (p.y - pan.y) * zoom}; };
  const ui_widgets::PatternPick pick = ui_widgets::pick_pattern_point(nodes, selected, screen, *pointer, 14.0f * scale);
  switch (pick.kind) {
    case ui_widgets::PatternPick::Kind::None: return {};
    case ui_widgets::PatternPick::Kind::Node: return PatternTarget{TargetKind::Node, HandleSide::Out, false, pick.index};
    case ui_widgets::PatternPick::Kind::Handle: break;
  }
  // A handle mirrors unless the node was made Free, or both handles have
  // length and stand out of line.
  const PatternNode& n = nodes[pick.index];
  // A handle is offered only for the selected node, so equality here means that node was made Free
  // and its handles move apart.
  bool mirror = free_node != selected;
  if (mirror && n.h_in && n.h_out && span_of(*n.h_out - n.p) >= 1e-4f && span_of(*n.h_in - n.p) >= 1e-4f)
    mirror = handles_in_line(n);
  return PatternTarget{TargetKind::Handle, pick.incoming ? HandleSide::In : HandleSide::Out, mirror, pick.index};
}

void fit_view(CreateDecorativeState& state, float width, float height) {
  Vec2 lo{0, 0}, hi{0, 0};
  // Starts the box at a real node; starting at the origin would stretch it for a figure drawn
  // elsewhere.
  if (!state.nodes.empty()) lo = hi = state.nodes.front().p;
  for (const auto& n : state.nodes) {
    lo.x = std::min(lo.x, n.p.x), lo.y = std::min(lo.y, n.p.y);
    hi.x = std::max(hi.x, n.p.x), hi.y = std::max(hi.y, n.p.y);
  }
  // A 10 by 5 mm figure on a 548 by 248 canvas gives min(500/10, 200/5) = 40. A flat line has
  // almost no height, so its width decides.
  state.zoom = std::max(
      std::min((width - 48.0f) / std::max(hi.x - lo.x, 0.001f), (height - 48.0f) / std::max(hi.y - lo.y, 0.001f)),
      0.001f);
  state.pan = Vec2{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
}

void zoom_about(CreateDecorativeState& state, Vec2 centre, float factor, Vec2 at) {
  // The pattern point under `at` is pan.x + d.x / zoom and must stay equal. With d.x = 100 and
  // zoom going from 10 to 20, pan.x grows by 10 - 5 = 5. The clamped zoom is used, so nothing
  // drifts at the limits. The zoom must not be zero here.
  const float z0 = state.zoom, z1 = std::clamp(z0 * factor, kMinCanvasZoom, kMaxCanvasZoom);
  const Vec2 d = at - centre;
  state.pan.x += d.x / z0 - d.x / z1;
  state.pan.y += -d.y / z0 + d.y / z1;
  state.zoom = z1;
}

void drag_to(std::vector<PatternNode>& nodes, const PatternTarget& drag, Vec2 at, bool alt) {
  if (drag.kind == TargetKind::None || drag.index >= nodes.size()) return;
  PatternNode& n = nodes[drag.index];
  if (drag.kind == TargetKind::Node) {
    // Handles are stored as positions, not as offsets from the node, so they need the same shift
    // to keep the curve's shape.
    const Vec2 d = at - n.p;
    n.p = at;
    if (n.h_in) *n.h_in += d;
    if (n.h_out) *n.h_out += d;
    return;
  }
  auto& moved = drag.side == HandleSide::Out ? n.h_out : n.h_in;
  auto& other = drag.side == HandleSide::Out ? n.h_in : n.h_out;
  moved = at;
  if (!drag.mirror || alt || !other) return;
  // The opposite handle keeps its own length and only turns. With the node at (0,0), `at` (3,4)
  // and an opposite length of 10, it goes to (-6,-8). When `at` lies on the node there is no
  // direction, so (1,0) is used.
  Vec2 dir = at - n.p;
  const float l = span_of(dir);
  dir = std::isfinite(l) && l > 0.0f ? dir / l : Vec2{1, 0};
  *other = n.p - dir * span_of(*other - n.p);
}

}  // namespace decorative_authoring
