#pragma once
// The picture-to-stitches wizard's whole state and the per-frame pipeline
// that keeps its derived data current: the working grid, the colour labels,
// the cleaned labels and the trace. Panels only edit settings and arm due
// instants; the pipeline starts each debounced stage once the last arming is
// 220 ms old. The regrid, the colour assignment, the clean-up, the trace and
// the satin check run on worker threads, one job of a kind at a time with
// only the newest waiting; a result lands only when it comes from the newest
// job of its kind (the satin check: when it has the current key) and what it
// was computed from is still current. Quitting joins the jobs.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "algo/convert_image/trace_job.h"
#include "algo/convert_image/types.h"
#include "algo/convert_image/working_grid.h"
#include "app/generators/convert_image/outline_view.h"
#include "app/generators/convert_image/satin_check.h"
#include "base/result.h"
#include "engine/tasks.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}  // namespace objects

namespace convert_image {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
inline constexpr std::chrono::milliseconds kDebounce{220};

// Longest side of the preview texture of an opened picture.
inline constexpr std::uint32_t kPreviewLongSide = 1024;
// Canvas units (SVG pixels) a millimetre.
inline constexpr double kUnitsPerMm = 3.7795;

enum class WizardStep : std::uint8_t { Prepare = 0, Colours = 1, Refine = 2, Stitching = 3 };

// Where a reference image lies on the canvas: centre in millimetres, scale
// (one picture pixel shows as scale / 3.7795 mm), rotation counter-clockwise.
struct Placement {
  double centre_x = 0.0;
  double centre_y = 0.0;
  double scale_x = 1.0;
  double scale_y = 1.0;
  double rotation = 0.0;
};

// Opens the wizard: without a path the picture dialog is shown first.
struct ConvertImageRequest {
  std::optional<std::string> path;
  std::optional<Placement> placement;
};

// At most one job of a kind runs; of the jobs asked for meanwhile only the
// newest waits (an older waiting one is dropped unstarted). Finished threads
// are joined when the next job starts or when the lane goes away. A job that
// ends wakes the event loop, so its result is taken at once without frames
// being drawn while it runs.
template <class Job>
class JobLane {
 public:
  JobLane(void (*run)(Job), const char* name) : run_(run), name_(name) {}
  void submit(Job job) { waiting_ = std::move(job); }
  // Where jobs started from now on report their end.
  void set_wake(std::optional<engine::LoopWake> wake) { wake_ = std::move(wake); }
  // Starts the waiting job when nothing runs. True when one started.
  bool pump() {
    if (!waiting_ || running()) return false;
    Job job = std::move(*waiting_);
    waiting_.reset();
    // Assigning joins the previous, finished thread.
    task_ = engine::BackgroundTask(name_, [run = run_, wake = wake_, job = std::move(job)]() mutable {
      run(std::move(job));
      if (wake) wake->wake();
    });
    return true;
  }
  void drop_waiting() { waiting_.reset(); }
  bool running() const { return task_.started() && !task_.finished(); }
  bool waiting() const { return waiting_.has_value(); }
  // The job that waits, for inspection.
  const std::optional<Job>& waiting_job() const { return waiting_; }

 private:
  void (*run_)(Job);
  const char* name_;
  std::optional<engine::LoopWake> wake_;
  std::optional<Job> waiting_;
  engine::BackgroundTask task_;
};

class TraceLane : public JobLane<TraceJob> {
 public:
  // `run` is the worker body; the tracer unless a test stands in for it.
  explicit TraceLane(void (*run)(TraceJob) = &trace_to_svg) : JobLane(run, "trace") {}
};

// Results of the grid, colour and clean-up jobs, each tagged with the
// generation of its job. Workers only append; the pipeline takes them all.
struct RegridOutput {
  RgbaImage work;
  CropRect crop;
};
struct AssignOutput {
  std::vector<PixelLabel> labels;
  std::vector<Rgb> palette;     // the palette the labels index
  std::uint64_t work_version = 0;  // the grid they were assigned on
};
struct CleanupOutput {
  std::vector<PixelLabel> labels;
  std::uint64_t labels_version = 0;  // the labels they were cleaned from
};
struct StageInbox {
  std::mutex mutex;
  // An empty optional: the job failed and changes nothing.
  std::vector<std::pair<std::uint64_t, std::optional<RegridOutput>>> regrid;
  std::vector<std::pair<std::uint64_t, std::optional<AssignOutput>>> assign;
  std::vector<std::pair<std::uint64_t, std::optional<CleanupOutput>>> cleanup;
};

struct RegridJob {
  std::shared_ptr<const RgbaImage> source;
  CropRect crop;
  std::uint32_t long_side = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<StageInbox> inbox;
};
struct AssignJob {
  std::vector<std::uint8_t> pixels;  // RGBA of the working grid
  std::vector<Rgb> palette;
  std::uint64_t work_version = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<StageInbox> inbox;
};
struct CleanupJob {
  std::vector<PixelLabel> labels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t area = 0;
  std::uint64_t labels_version = 0;
  std::uint64_t generation = 0;
  std::shared_ptr<StageInbox> inbox;
};

// Results of satin checks, each carrying the key of its inputs.
struct SatinInbox {
  std::mutex mutex;
  std::vector<SatinCheckResult> results;
};
struct SatinJob {
  SatinCheckJob check;
  std::shared_ptr<SatinInbox> inbox;
};

// Worker bodies: each posts exactly one result tagged with its job's
// generation (an empty one when the work failed).
void run_satin_job(SatinJob job);
void run_regrid_job(RegridJob job);
void run_assign_job(AssignJob job);
void run_cleanup_job(CleanupJob job);

// The lanes of the stages that run off the frame besides tracing.
struct StageLanes {
  JobLane<RegridJob> regrid{&run_regrid_job, "regrid"};
  JobLane<AssignJob> assign{&run_assign_job, "assign"};
  JobLane<CleanupJob> cleanup{&run_cleanup_job, "cleanup"};
  JobLane<SatinJob> satin{&run_satin_job, "satin check"};
  void set_wake(const std::optional<engine::LoopWake>& wake) {
    satin.set_wake(wake);
    regrid.set_wake(wake);
    assign.set_wake(wake);
    cleanup.set_wake(wake);
  }
  void drop_waiting() {
    regrid.drop_waiting();
    assign.drop_waiting();
    cleanup.drop_waiting();
    satin.drop_waiting();
  }
};

// One pixel a stroke changed: its index in the grid and the label it had
// before (after an undo: the label the undo replaced).
using LabelChange = std::pair<std::uint32_t, PixelLabel>;
using Stroke = std::vector<LabelChange>;

// Working pixels [x0, x1) × [y0, y1).
struct DirtyRect {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const DirtyRect&, const DirtyRect&) = default;
};

// The brushed labels of the grid before a change of resolution, laid onto
// the new grid once its assignment lands.
struct EditsToCarry {
  std::vector<PixelLabel> labels;
  std::vector<PixelLabel> base_labels;
  std::uint32_t width = 0, height = 0;
};

struct ConvertImageState {
  // Wizard.
  bool open = false;
  WizardStep step = WizardStep::Prepare;
  std::optional<std::string> error;

  // Picture.
  std::shared_ptr<const RgbaImage> source = std::make_shared<const RgbaImage>();  // empty when no picture is loaded
  bool has_source = false;
  GridSize preview_size;
  std::uint64_t preview_version = 0;  // bumped when the preview must be rebuilt
  std::optional<Placement> placement;
  CropRect crop;
  // The preview: the source point at the pane's centre and screen points
  // per source pixel (0: fit on the next frame).
  std::pair<float, float> view_pan{0.0f, 0.0f};
  float view_zoom = 0.0f;
  std::optional<std::pair<float, float>> crop_drag_start;  // source pixels

  // Settings.
  float width_mm = 100.0f;
  float height_mm = 100.0f;
  bool keep_proportions = true;
  std::uint32_t suggest_count = 8;
  float smallest_feature_mm = 1.0f;
  float smoothing = 40.0f;
  float overlap_mm = 0.3f;
  bool remove_overlaps = false;
  // The Refine step shows the picture without the colour labels over it.
  bool show_original = false;
  // The original beside the result in the preview.
  bool split_view = true;
  bool narrow_to_satin = false;
  float satin_max_width_mm = 5.0f;
  std::uint32_t selected_colour = 0;

  // Working grid.
  RgbaImage work;
  CropRect grid_crop;
  std::uint64_t work_version = 0;  // bumped on every regrid

  // Colours and labels.
  std::vector<Rgb> palette;
  std::vector<ColourEntry> colours;
  std::vector<ConvertRole> colour_roles;
  std::vector<float> colour_angles;
  std::map<std::uint32_t, ConvertRole> layer_roles;
  std::vector<PixelLabel> base_labels;
  std::vector<PixelLabel> labels;
  std::vector<PixelLabel> clean_labels;
  bool clean_valid = false;
  std::vector<Stroke> undo_strokes;
  std::vector<Stroke> redo_strokes;
  std::optional<EditsToCarry> edits_to_carry;

  // Brush.
  BrushMode brush_mode = BrushMode::Erase;
  float brush_mm = 3.0f;  // diameter
  Stroke stroke_changes;  // the stroke under way
  std::vector<std::uint8_t> stroke_mask;  // 1: recorded in the stroke under way
  std::optional<std::pair<float, float>> brush_last;  // working pixels
  std::optional<DirtyRect> dirty_rect;  // changed since the labels were last shown
  std::uint64_t labels_version = 0;  // bumped whenever labels or colours change wholesale

  // Pipeline. Regrid, assignment and clean-up run off the frame: each kind
  // has the generation of its newest job and whether that job's result is
  // still to come.
  std::optional<Instant> regrid_due, assign_due, cleanup_due, trace_due;
  std::uint64_t regrid_generation = 0, assign_generation = 0, cleanup_generation = 0;
  bool regrid_pending = false, assign_pending = false, cleanup_pending = false;
  std::shared_ptr<StageInbox> stage_inbox = std::make_shared<StageInbox>();
  std::shared_ptr<StageLanes> stage_lanes = std::make_shared<StageLanes>();
  bool suggest_requested = false;
  std::optional<TraceResult> trace;
  std::uint64_t trace_generation = 0;
  bool trace_pending = false;
  std::shared_ptr<TraceInbox> trace_inbox = std::make_shared<TraceInbox>();
  std::optional<std::uint32_t> selected_layer;
  // The traced outlines as the Stitching step's pane shows them.
  OutlineView outline_view;
  // The most vertices the overlay drew in one frame, and whether the last
  // frame drew less of it than there was: a frame draws at most a step more
  // than any before it (the draw list's memory is first written a share a
  // frame).
  std::size_t overlay_vertices = 0;
  bool overlay_cut = false;
  // With narrow shapes turned into satin, on the fourth step: which traced
  // regions convert, for the inputs of `satin_key`.
  std::optional<Instant> satin_due;
  std::optional<std::uint64_t> satin_key;
  bool satin_pending = false;
  std::optional<SatinCheckResult> satin;
  std::shared_ptr<SatinInbox> satin_inbox = std::make_shared<SatinInbox>();
  // Shared with every state that replaces this one, so that a job still
  // running when the wizard closes is joined at the end of the run, never
  // inside a frame.
  std::shared_ptr<TraceLane> trace_lane = std::make_shared<TraceLane>();
};

// A fresh state: every default, new empty inbox; the trace lane is kept by
// the caller when it replaces a state.
ConvertImageState reset_state();

// Closes the wizard: a fresh state whose trace generation continues from
// the old one plus one. A job still running keeps running and reports into
// the old inbox, which nobody reads.
void close_wizard(ConvertImageState& state);

// Replaces the state by a fresh open one holding the decoded picture, or
// (on failure) opens the wizard without a picture and with the error
// "Could not open that image: " and the decoder's text.
void open_picture(ConvertImageState& state, base::Result<RgbaImage> decoded, std::optional<Placement> placement,
                  Instant now);

// Reads and decodes a picture file.
base::Result<RgbaImage> load_picture(const std::string& path);

// Finished size of a picture w × h: from a reference image as it shows on
// the canvas, else the longer side 100 mm; never below 1 mm.
std::pair<float, float> finished_size(std::uint32_t w, std::uint32_t h, const std::optional<Placement>& placement);

// Effective role of traced layer `layer` of colour `colour`.
ConvertRole layer_role(const ConvertImageState& state, std::uint32_t layer, std::uint8_t colour);

// One frame of the pipeline at instant `now`.
void run_pipeline(ConvertImageState& state, Instant now);

// A hash of what the satin check reads: the trace's generation, the role of
// every traced layer, the overlap option, the width limit and the finished
// size.
std::uint64_t satin_key(const ConvertImageState& state);
// Whether the satin result shown belongs to the current inputs.
bool satin_current(const ConvertImageState& state);

// The line under the satin option: what the check found, or that it runs;
// empty with narrowing off or while there is nothing current to tell.
std::string satin_status(const ConvertImageState& state);

// Whether frames should keep coming for debounced work. A running job asks
// for none: its end wakes the loop.
bool wants_redraw(const ConvertImageState& state);

// The edits of the panels, each arming what it invalidates.
void set_finished_width(ConvertImageState& state, float width_mm, Instant now);
void set_crop(ConvertImageState& state, const CropRect& crop, Instant now);
// The most colours a palette takes: a picked colour beyond it, or one
// already in the palette, is not added.
inline constexpr std::size_t kPaletteLimit = 24;
void add_palette_colour(ConvertImageState& state, Rgb colour, Instant now);
void set_colour_skip(ConvertImageState& state, std::size_t index, bool skip, Instant now);
void go_to_step(ConvertImageState& state, WizardStep step, Instant now);
// A traced region's own role: choosing its colour's role drops the region's
// override, so it follows the colour again; any other role overrides it.
void set_layer_role(ConvertImageState& state, std::uint32_t layer, ConvertRole role);
// A click on the Stitching step at working position (`x`, `y`): selects the
// traced region under it, or none where no region owns the pixel. A click
// outside the grid, or with no trace, changes nothing.
void pick_region(ConvertImageState& state, float x, float y);
// What the satin check says about the selected region, e.g. "Becomes a satin
// column."; empty while narrowing is off, the check is not current or has
// not looked at that region.
std::string_view region_satin_text(const ConvertImageState& state);
// A colour's stitch direction, 0 to 179 degrees; an index beyond the list
// is ignored. Read when the objects are created, so it arms nothing.
void set_colour_angle(ConvertImageState& state, std::size_t colour, float angle_deg);

// Step navigation: whether Next on `step` may be pressed.
bool next_enabled(const ConvertImageState& state, WizardStep step);
// "Create stitches" is offered only for a current trace: one exists, none is
// due or running, and some region is sewn.
bool create_enabled(const ConvertImageState& state);

// The footer's summary, e.g. "100 × 67 mm · 4 colours · 12 regions".
std::string status_line(const ConvertImageState& state);

// The stitch style a traced region gets for its role (not for Skip): a
// running outline, or a fill sewn at `angle_deg`.
void apply_role(objects::DesignObject& object, ConvertRole role, float angle_deg);

// Imports the trace at the finished size, centred on `centre_mm` (or on the
// reference image's spot), styles the objects by role and removes skipped
// ones; then, when asked, trims the parts hidden under later regions and
// turns the narrow fills into satin columns. Returns the number of objects
// added.
std::size_t create_objects(const ConvertImageState& state, objects::ObjectList& list,
                           std::pair<float, float> centre_mm);

}  // namespace convert_image
