// Placing a library motif, opening the creation window on the selection,
// cutting the motif with the frame and saving it; the frame canvas's view
// fit and edge pick. Nothing here draws.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>

#include "app/designers/motif_authoring/motif_authoring.h"
#include "app/shell/resource/resource.h"
#include "files/io/convert.h"
#include "model/objects/object_list.h"
#include "model/objects/translate.h"

namespace motif_authoring {

namespace {

// Copies motifs into the design and cuts new ones from it. place_motif inserts a library motif's
// objects and records what it placed; open_create copies the selection under a frame, and reads
// that record to take an earlier name and frame back; build_motif cuts the repeat from the copies.
// Creating works on CreateMotifState's own copies, so the design's objects stay as they are. The
// canvas functions share that state's view, in which fit_view has to set a positive zoom before
// the others can convert pixels to millimetres.
constexpr float kMinFrame = 0.1f;   // mm: a smaller frame cuts no motif
constexpr float kMinOpen = 0.5f;    // mm: a thinner box is widened at opening
constexpr float kFitMargin = 28.0f;  // pixels on every side
constexpr float kPickRadius = 12.0f;
constexpr float kMinZoom = 0.05f;
constexpr float kMaxZoom = 5000.0f;

// Plain comparisons do not depend on the locale and accept a negative char, which std::isspace
// does not. A string of spaces alone comes back empty.
std::string trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// An independent copy through the saved form, as a file would give it.
objects::DesignObject through_saved_form(const objects::DesignObject& o) {
  return io::saved_to_object(io::object_to_saved(o));
}

}  // namespace

std::filesystem::path user_motifs_dir() { return resource::app_data_dir() / "motifs"; }

void load_library(motif::MotifLibrary& library) {
  // The result replaces the library whole, so a position kept from before the call may name
  // another motif or none.
  const auto files = resource::list_files_with_extension(
      {resource::resource_path("assets/motifs"), user_motifs_dir()}, io::kMotifExtension);
  library = io::load_motif_library(files);
}

// Works in two passes, first giving out ids and then rewriting guide links, as a fill can refer to
// a part that comes later in the motif. A motif without objects inserts nothing and leaves the
// selection empty.
LastImportedMotif place_motif(objects::ObjectList& list, const objects::SatinMotif& motif) {
  std::vector<objects::DesignObject> copies;
  std::unordered_map<std::uint32_t, std::uint32_t> new_ids;
  if (motif.objects) {
    std::size_t n = 0;
    for (const objects::DesignObject& source : *motif.objects) {
      objects::DesignObject copy = through_saved_form(source);
      copy.id = list.take_id();
      copy.name = motif.name + " part " + std::to_string(++n);
      // Links into the design the motif was made in mean nothing here.
      copy.text_box_id.reset();
      copy.generator_id.reset();
      copy.hoop_id.reset();
      // If the stored ids are 3 and 8 and the list hands out 41 and 42, a guide_id of 8 becomes 42
      // below.
      new_ids.emplace(source.id, copy.id);
      copies.push_back(std::move(copy));
    }
  }
  // A fill guided by another part of the motif follows that part's copy; a
  // guide outside the motif would be whatever object of this design has its
  // old id, so it is dropped.
  for (objects::DesignObject& copy : copies) {
    auto* fill = copy.stitch_style.get_if<objects::StitchStyle::Fill>();
    if (!fill) continue;
    if (fill->guide_id) {
      const auto to = new_ids.find(*fill->guide_id);
      if (to != new_ids.end()) fill->guide_id = to->second;
      else fill->guide_id.reset();
    }
    // Cut guides keep their order, and ids that belong to no part of the motif fall out.
    std::vector<std::uint32_t> cuts;
    for (std::uint32_t g : fill->cut_guide_ids)
      if (const auto to = new_ids.find(g); to != new_ids.end()) cuts.push_back(to->second);
    fill->cut_guide_ids = std::move(cuts);
  }
  // Parts 1, 2, 3 go in as 3, 2, 1 ahead of the existing objects. open_create reads the list from
  // the back, which gives 1, 2, 3 again.
  std::reverse(copies.begin(), copies.end());
  LastImportedMotif record{motif.name, {}, motif.length_mm, motif.width_mm};
  // The ids are read before the insert moves the copies away.
  for (const auto& c : copies) record.object_ids.push_back(c.id);
  list.objects.insert(list.objects.begin(), std::make_move_iterator(copies.begin()),
                      std::make_move_iterator(copies.end()));
  // Fresh editing state as for every insertion, then the copies alone are
  // selected, the front one primary.
  list.reset_selection_to(0);
  list.selected = record.object_ids;
  list.editing_text_box.reset();
  list.changed = true;
  return record;
}

std::string size_summary(const objects::SatinMotif& motif) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f \u00d7 %.1f mm", static_cast<double>(motif.length_mm),
                static_cast<double>(motif.width_mm));
  return text;
}

// Works on locals until a finite point is found, so a selection without one leaves the state as it
// was.
void open_create(CreateMotifState& state, const objects::ObjectList& list, const LastImportedMotif& last) {
  std::vector<std::size_t> positions = objects::selected_indices(list);
  // The bottom of the list sews first, so a selection of 0, 2 and 5 is copied as 5, 2, 0.
  std::sort(positions.begin(), positions.end(), std::greater<>());
  std::vector<objects::DesignObject> copies;
  for (std::size_t i : positions)
    if (!list.objects[i].is_stop()) copies.push_back(list.objects[i].clone());

  Bounds box{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool any = false;
  const auto add = [&](float x, float y) {
    // One infinite coordinate would stretch the box without end, so such points are passed over.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    box.min_x = std::min(box.min_x, x), box.max_x = std::max(box.max_x, x);
    box.min_y = std::min(box.min_y, y), box.max_y = std::max(box.max_y, y);
    any = true;
  };
  for (const auto& o : copies) {
    for (const auto& sp : o.subpaths)
      for (const auto& s : sp.segments) add(s.p0.x, s.p0.y), add(s.p3.x, s.p3.y);
    for (const auto& m : o.manual_points) add(m.x, m.y);
    for (const auto& s : o.stitches) add(s.x, s.y);
  }
  if (!any) return;

  state.objects = std::move(copies);
  state.bounds = box;
  state.left = box.min_x, state.right = box.max_x, state.bottom = box.min_y, state.top = box.max_y;
  state.name.clear();
  state.active_edge = Edge::None;
  // Zero makes the canvas call fit_view at its next draw, when its size is known.
  state.zoom = 0.0f;
  state.error.reset();
  state.preview.reset();

  if (!last.object_ids.empty()) {
    const std::set<std::uint32_t> placed(last.object_ids.begin(), last.object_ids.end());
    const std::set<std::uint32_t> selected(list.selected.begin(), list.selected.end());
    // Compared as sets, so the order of selection plays no part. The frame returns to 0, 0 because
    // build_motif puts its corner there and place_motif keeps the stored coordinates.
    if (placed == selected) {
      state.name = last.name;
      state.left = 0.0f, state.bottom = 0.0f;
      state.right = last.length_mm, state.top = last.width_mm;
    }
  }
  if (state.top - state.bottom < kMinOpen) state.bottom -= 1.0f, state.top += 1.0f;
  if (state.right - state.left < kMinOpen) state.left -= 1.0f, state.right += 1.0f;
  state.open = true;
}

std::optional<objects::SatinMotif> build_motif(const CreateMotifState& state) {
  // Edges can be dragged past each other, so each pair is sorted: left 30 and right 6 give a start
  // of 6 and a length of 24.
  const float lo = std::min(state.left, state.right), hi = std::max(state.left, state.right);
  const float lo_y = std::min(state.bottom, state.top), hi_y = std::max(state.bottom, state.top);
  const float length = hi - lo, width = hi_y - lo_y;
  // The negated comparison also refuses a length that is NaN.
  if (!(length >= kMinFrame) || !(width >= kMinFrame)) return std::nullopt;
  std::vector<objects::DesignObject> moved;
  moved.reserve(state.objects.size());
  for (const auto& o : state.objects) {
    // A clone is moved, so the state's copies stay in place and can be cut again with another
    // frame.
    objects::DesignObject copy = o.clone();
    objects::translate(copy, -lo, -lo_y);
    moved.push_back(through_saved_form(copy));
  }
  objects::SatinMotif motif;
  motif.name = trimmed(state.name);
  motif.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::move(moved));
  motif.length_mm = length;
  motif.width_mm = width;
  return motif;
}

std::string contents_caption(const std::vector<objects::DesignObject>& objects) {
  // Threads count by packed RGB value, so equal colours count once; 60, 60, 60 packs to 0x3C3C3C.
  std::set<std::uint32_t> colours;
  for (const auto& o : objects)
    colours.insert((std::uint32_t{o.thread_color.r} << 16) | (std::uint32_t{o.thread_color.g} << 8) |
                   o.thread_color.b);
  const std::size_t n = objects.size(), c = colours.size();
  return std::to_string(n) + " object" + (n == 1 ? "" : "s") + ", " + std::to_string(c) + " colour" +
         (c == 1 ? "" : "s") + " \u2014 sewn bottom of the layer list first, one colour across every repeat at a time.";
}

std::optional<std::filesystem::path> save_created_motif(CreateMotifState& state, const motif::MotifLibrary& library,
                                                        const std::filesystem::path& user_dir) {
  const auto motif = build_motif(state);
  if (!motif) {
    state.error = "The frame is empty";
    return std::nullopt;
  }
  auto saved = io::save_user_motif(user_dir, *motif, library);
  if (!saved) {
    state.error = saved.error().message;
    return std::nullopt;
  }
  return *saved;
}

void fit_view(CreateMotifState& s, float width, float height) {
  const float lo_x = std::min(s.bounds.min_x, s.left), lo_y = std::min(s.bounds.min_y, s.bottom);
  const float hi_x = std::max(s.bounds.max_x, s.right), hi_y = std::max(s.bounds.max_y, s.top);
  // The tighter direction decides: 24 by 8 mm on a 560 by 260 canvas allows 504 / 24 = 21 and 204
  // / 8 = 25.5, so the zoom is 21.
  const float sx = (width - 2.0f * kFitMargin) / std::max(hi_x - lo_x, 0.001f);
  const float sy = (height - 2.0f * kFitMargin) / std::max(hi_y - lo_y, 0.001f);
  // On a canvas narrower than its two margins sx is negative. The floor keeps the zoom positive,
  // as the canvas divides by it.
  s.zoom = std::max(std::min(sx, sy), 0.001f);
  s.view_center = objects::Vec2{(lo_x + hi_x) / 2.0f, (lo_y + hi_y) / 2.0f};
}

void zoom_about(CreateMotifState& s, float factor, float dx, float dy) {
  const float z0 = s.zoom, z1 = std::clamp(z0 * factor, kMinZoom, kMaxZoom);
  if (!(z1 > 0.0f) || !(z0 > 0.0f)) return;
  // Keeps centre + dx / zoom constant. At dx = 100, going from zoom 10 to 20 brings the point from
  // 10 mm to 5 mm off the centre, so the centre moves 5 mm towards it. The signs for y are
  // reversed because screen y grows downwards.
  s.view_center.x += dx / z0 - dx / z1;
  s.view_center.y += -dy / z0 + dy / z1;
  s.zoom = z1;
}

Edge pick_edge(const CreateMotifState& s, float px, float py) {
  // Screen offsets from the canvas centre of each edge line.
  const float d[4] = {std::fabs(px - (s.left - s.view_center.x) * s.zoom),
                      std::fabs(px - (s.right - s.view_center.x) * s.zoom),
                      std::fabs(py + (s.bottom - s.view_center.y) * s.zoom),
                      std::fabs(py + (s.top - s.view_center.y) * s.zoom)};
  Edge best = Edge::None;
  // The first hit may lie at exactly 12 pixels, but a later edge must be strictly nearer: with
  // Left and Right both 5 pixels away, Left stays.
  float best_d = kPickRadius;
  for (int e = 0; e < 4; ++e)
    if (best == Edge::None ? d[e] <= best_d : d[e] < best_d) {
      // Relies on the distances standing in the order of Edge's values 0 to 3.
      best = static_cast<Edge>(e);
      best_d = d[e];
    }
  return best;
}

}  // namespace motif_authoring
