#pragma once
// The "Convert to satin column" window: one filled object is cut into
// sections with a knife, every section is traced into a satin column with a
// rung across each end, the user adds, slides and removes rungs under a
// stitched preview that shows the sewing order, and "Convert" writes the
// columns into the object. The editing model here is plain functions on the
// window's state; the window (render.cpp) draws it and maps gestures onto
// them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "algo/satin_convert/cut.h"
#include "algo/satin_convert/raster.h"
#include "algo/satin_convert/rails.h"
#include "algo/satin_convert/records.h"
#include "app/shell/thread_preview/thread_preview.h"
#include "app/panel/ui_side_panel/requests.h"
#include "app/shell/ui_widgets/long_touch.h"
#include "engine/app.h"
#include "model/objects/object.h"
#include "model/objects/resources.h"

namespace objects {
struct ObjectList;
}
namespace hdri {
struct EnvironmentLighting;
}

namespace satin_modal {

using objects::Vec2;
// A closed polyline in mm (the last point joins the first).
using Ring = satin_convert::Polygon;
// A rail pair: first rail, second rail.
using RailPair = satin_convert::SatinColumn;

// Opens the window for the primary selected object (the side panel's
// "Convert fill to satin column").
using SatinConvertRequest = ui_side_panel::ConvertFillToSatinRequest;

struct KnifeCut {
  Vec2 start;
  Vec2 end;
  bool operator==(const KnifeCut&) const = default;
};

// One rung of a column: its ends on the section's edge and the loops they
// lie on; serial 0 for traced rungs, else the order in which it was drawn.
struct Rung {
  Vec2 a;
  Vec2 b;
  std::uint64_t loop_a = 0;
  std::uint64_t loop_b = 0;
  std::uint32_t serial = 0;
  bool operator==(const Rung&) const = default;
};

// One traced section.
struct SectionColumn {
  satin_convert::DistanceField shape;
  std::vector<Rung> rungs;
  objects::DesignObject preview;
  std::optional<RailPair> rails;
  // The rails as the canvas draws them: each rail cut into the runs of
  // segments that join end to end, each run flattened.
  std::vector<std::vector<Vec2>> rail_lines;
};

// A trace of every section running off the frame: the count of sections
// traced so far, whether it was called off, and the columns, written before
// `finished` is set.
struct TraceWork {
  std::size_t total = 0;
  std::atomic<std::size_t> done{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  std::vector<SectionColumn> columns;
};

// Starts work off the frame; an empty launcher traces at once.
using TraceLauncher = std::function<void(std::function<void()>)>;

enum class RungEnd : std::uint8_t { A, B };
// A rung end being slid along its loop.
struct HandleDrag {
  std::size_t column = 0;
  std::size_t rung = 0;
  RungEnd end = RungEnd::A;
  bool operator==(const HandleDrag&) const = default;
};
// A new rung being drawn.
struct StrokeDrag {
  Vec2 start;
  Vec2 end;
  bool operator==(const StrokeDrag&) const = default;
};
using RungDrag = std::variant<HandleDrag, StrokeDrag>;

struct Bounds {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// The stitched thread of every column shaded into one mesh in canvas
// pixels (x right, y down, the design origin at 0), kept from frame to
// frame: it is shaded again only when the columns' previews, the thread
// width or the lighting changed, and each frame places it on the screen.
struct ThreadMeshCache {
  thread_preview::RibbonMesh mesh;
  std::uint64_t revision = 0;  // the previews' revision it was shaded from
  std::size_t columns = 0;
  float thread_width_mm = 0.0f;
  objects::LightingSettings lighting;
  bool valid = false;
  std::uint64_t builds = 0;  // times it was shaded
};

inline constexpr std::size_t kMaxCuts = 256;
inline constexpr std::size_t kMaxRungs = 64;
inline constexpr float kShortestStroke = 0.2f;  // mm
inline constexpr float kSidePanelWidth = 236.0f;
inline constexpr float kMinZoom = 0.02f;
inline constexpr float kMaxZoom = 5000.0f;

struct SatinConvertState {
  std::string source_name;
  std::vector<Ring> outline;
  std::vector<satin_convert::Section> sections;
  std::vector<KnifeCut> cuts;
  std::vector<SectionColumn> columns;
  std::vector<RailPair> ordered_rails;
  std::optional<std::uint32_t> target;
  std::optional<RungDrag> rung_drag;
  Vec2 pan;
  std::optional<Bounds> bounds;
  std::optional<std::pair<Vec2, Vec2>> knife_line;
  // The press that acted as a long touch on the canvas.
  ui_widgets::LongTouch long_touch;
  std::uint32_t next_rung_serial = 0;
  float taper_floor_mm = 0.0f;
  float zoom = 0.0f;  // points per mm; 0 or less: fit on the next frame
  float header_height = 0.0f;
  bool open = false;
  bool rung_step = false;
  bool sections_dirty = false;
  bool colour_sections = false;
  bool show_rails = false;
  bool show_sewing_order = false;
  objects::Rgb thread_colour;
  // The trace under way, while the window waits for its columns, and
  // whether a newer one waits for it to end (one runs at a time).
  std::shared_ptr<TraceWork> tracing;
  bool trace_again = false;
  // Counts changes to the columns' stitched previews (traced, re-seeded,
  // a rung added, slid or taken back, recoloured, dropped).
  std::uint64_t preview_revision = 0;
  ThreadMeshCache thread_mesh;

  // Traces every section afresh (every drawn rung is lost).
  void seed_columns();
  // The same off the frame through `launch`: the columns stay empty until
  // take_trace() finds the work finished. While a trace runs it is called
  // off and the new one waits for its end.
  void start_trace(const TraceLauncher& launch);
  // Takes the columns of a finished trace, or starts the trace that waited
  // for it; true when columns landed.
  bool take_trace(const TraceLauncher& launch);
  // Calls off the trace under way (its columns never land).
  void stop_trace();
  // Takes back the last cut, then the newest drawn rung (never a traced
  // one, and never below two rungs in a column).
  void undo_last();
  // The rails and the stitched preview of column i from its rungs.
  void rebuild_column_preview(std::size_t i);
  // The rails of every column that has them, in sewing order.
  void reorder_columns();
};

// The shaded thread of every column (see ThreadMeshCache), shaded again
// only when what it shows changed: the previews' revision or column count,
// the thread width, the lighting, or the environment map (`env_changed`).
const thread_preview::RibbonMesh& column_thread_mesh(SatinConvertState& state, float thread_width_mm,
                                                     const objects::LightingSettings& lighting,
                                                     const hdri::EnvironmentLighting& env, bool env_changed);

// The section palette, entry i mod 8 for column i.
objects::Rgb section_colour(std::size_t i);

// Opens the window for the primary selected object of the list: false
// (state unchanged) when nothing is selected, the object is a guide, satin
// column or manual object, or none of its subpaths has a segment.
bool open_for_primary(SatinConvertState& state, const objects::ObjectList& list);

// The outline cut by the knife cuts: each cut widened into a thin quad
// reaching 0.4 mm past both ends, taken away from the outline; without a
// usable cut, each separate piece of the outline (outer contour and holes)
// as a section of its own.
std::vector<satin_convert::Section> compute_sections(const std::vector<Ring>& outline,
                                                     const std::vector<KnifeCut>& cuts);

// A section traced into a column with its two end rungs (none when the
// section cannot be rasterised; no rungs when no column was found).
std::optional<SectionColumn> trace_section(const satin_convert::Section& rings, float taper_floor);

// Every section traced, with its rails and stitched preview (column i named
// "Section i+1", in the thread colour given), in order; sections that cannot
// be rasterised are left out. `go_on(done)` is asked after each section and
// stops the work early when it answers false.
std::vector<SectionColumn> trace_columns(const std::vector<satin_convert::Section>& sections, float taper_floor,
                                         objects::Rgb colour, const std::function<bool(std::size_t)>& go_on);

// A rail's segments in runs that join end to end (within 1e-4 mm), each
// flattened; no line joins two runs.
std::vector<std::vector<Vec2>> rail_runs(const objects::Subpath& rail);

// (loop index, distance) of the loop of the rings nearest to p; the earlier
// loop on equal distances.
std::optional<std::pair<std::size_t, float>> nearest_loop(const std::vector<Ring>& rings, Vec2 p);
// The point of that loop nearest to p.
std::optional<Vec2> snap_to_loop(const std::vector<Ring>& rings, std::size_t loop, Vec2 p);
// Whether the rungs with `added` inserted at k still run along two rails.
bool insert_keeps_order(const std::vector<satin_convert::rails::AnchoredRung>& rungs,
                        const satin_convert::rails::AnchoredRung& added, std::size_t k,
                        const std::vector<satin_convert::ring::Ring>& loops);

// A stroke's end with Shift held: the angle rounded to a multiple of 15°,
// the length kept.
Vec2 snapped_end(Vec2 start, Vec2 p);

// Knife gestures (step 1). Radii are in mm.
void begin_cut(SatinConvertState& state, Vec2 p);
void move_cut(SatinConvertState& state, Vec2 p, bool shift);
void end_cut(SatinConvertState& state);
void remove_cut_near(SatinConvertState& state, Vec2 p, float radius);

// Rung gestures (step 2).
void begin_rung_gesture(SatinConvertState& state, Vec2 p, float radius);
void move_rung_gesture(SatinConvertState& state, Vec2 p, bool shift);
void end_rung_gesture(SatinConvertState& state);
void remove_rung_near(SatinConvertState& state, Vec2 p, float radius);

// The step buttons.
void enter_rung_step(SatinConvertState& state);
// The same with the trace off the frame (see start_trace).
void begin_rung_step(SatinConvertState& state, const TraceLauncher& launch);
void back_to_knife(SatinConvertState& state);
// Whether "Undo" has something to take back.
bool can_undo(const SatinConvertState& state);
// "Colour the sections" changed: every preview gets its colour again.
void recolour_previews(SatinConvertState& state);
// Writes the ordered rail pairs into the target object (when it still
// exists); returns the number of columns written.
std::size_t apply_conversion(const SatinConvertState& state, objects::ObjectList& list);
// Closes the window and drops its lists.
void close_window(SatinConvertState& state);

// The window's key presses of one frame, taken from the keyboard before the
// editor behind the window sees them (it takes no input while the window is
// open): undo presses (Delete, Backspace, Ctrl+Z) and Escape.
struct SatinWindowKeys {
  int undo = 0;
  bool escape = false;
};

// Systems.
void take_window_keys(engine::Ctx& ctx);
void handle_open_satin_convert(engine::Ctx& ctx);
void render_satin_convert_modal(engine::Ctx& ctx);

class SatinConvertPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace satin_modal
