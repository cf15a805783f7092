#pragma once
// The tatami designer's state and the edits its row canvas and panels make:
// a short list of rows, each a sorted list of needle penetrations (mm)
// inside one repeat of width `width_mm`. The stitch that starts at a
// penetration ends at the next one; the last one's stitch runs on to the
// first penetration of the next repeat. Gestures keep rows sorted and the
// penetrations they move inside [0, W - 0.001]; the pattern is normalised
// only when it is taken out (`current_pattern`).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/objects/style.h"

namespace tatami_authoring {

enum class TatamiTool : std::uint8_t { Pencil, Move, Cut };

namespace drag {
struct Draw {
  std::size_t row = 0;
  float from_mm = 0.0f;
  float to_mm = 0.0f;
};
struct MovePenetration {
  std::size_t row = 0;
  std::size_t index = 0;
};
struct SlideStitch {
  std::size_t row = 0;
  std::size_t index = 0;
  float anchor_mm = 0.0f;
};
struct ShiftRow {
  std::vector<float> start_offsets;
  std::size_t row = 0;
  float start_mm = 0.0f;
};
struct Pan {};
}  // namespace drag

using TatamiDrag = std::variant<drag::Draw, drag::MovePenetration, drag::SlideStitch, drag::ShiftRow, drag::Pan>;

// (row index, index of the penetration that starts the stitch)
using Selection = std::pair<std::size_t, std::size_t>;

struct TatamiDesignerState {
  std::optional<Selection> selected;
  std::string name = "MyTatami";
  std::vector<std::vector<float>> rows;
  std::optional<std::string> error;
  std::optional<std::string> notice;
  std::optional<TatamiDrag> drag;
  float pan_x_mm = -4.0f;
  float zoom = 60.0f;  // px per mm, 2..400
  float pan_y_rows = -1.0f;
  float row_height_px = 26.0f;  // 9..44
  float width_mm = 4.0f;
  float snap_mm = 0.1f;
  float row_spacing_mm = 0.3f;  // preview only, never saved
  float chrome_height_px = 240.0f;
  bool open = false;
  bool fit_pending = true;
  TatamiTool tool = TatamiTool::Move;
  objects::Rgb thread_colour{255, 135, 117};
  // Whether saving under `replace_checked_for` replaces a file of the
  // user's that holds the pattern under a name of another letter case; read
  // from the folder again only when the name changes or a save happened.
  std::optional<std::string> replace_checked_for;
  bool save_replaces = false;

  // Copies the pattern's name, width and rows in; clears the selection and
  // asks the canvas to frame the new repeat. Nothing else changes.
  void load_pattern(const objects::TatamiPattern& pattern);
};

// Shortest stitch a gesture leaves; closest a penetration comes to the next
// repeat; offsets closer than kSameMm are one penetration.
inline constexpr float kMinStitchMm = 0.2f;
inline constexpr float kEdgeMm = 0.001f;
inline constexpr float kSameMm = 0.0001f;

// The state's pattern: name trimmed of white space, rows and width copied,
// normalised. The state is not changed.
objects::TatamiPattern current_pattern(const TatamiDesignerState& state);

// The repeat width every edit works with: at least 0.2.
float repeat_width(const TatamiDesignerState& state);

// v rounded to the snap step (off at or below 0.000001).
float snap_value(float v, float snap_mm);

// Drops a penetration into the stitch at x of `row` when both parts stay at
// least 0.2 mm long, and selects it.
void cut_stitch(TatamiDesignerState& state, std::optional<std::size_t> row, float x);

// Moves every offset by d, clamped so that the row stays within
// [0, w - 0.001], and sorts the row.
void shift_row(std::vector<float>& row, float w, float d);

// The Rows field: at least one row; new rows copy the last one.
void set_row_count(TatamiDesignerState& state, std::size_t count);
// The Repeat field: the width clamped to [0.2, 60], every row wrapped into
// it, sorted, and offsets within 0.0001 of the last kept one dropped.
void set_repeat_width(TatamiDesignerState& state, float width);

// Delete or Backspace: the selected penetration goes (its stitch merges into
// the one before) unless it is its row's last; the selection is cleared.
void remove_selected(TatamiDesignerState& state);

// What a gesture on the canvas saw. `row` is the pattern row under the
// point (none above the rows or when there are no rows).
struct Modifiers {
  bool shift = false;
  bool command = false;  // Ctrl (Cmd on a Mac)
  bool alt = false;
  bool space = false;
};

// The penetration of `row` nearest x within `radius_mm` (circular in the
// repeat), lowest index on ties.
std::optional<std::size_t> nearest_penetration(const std::vector<float>& row, float w, float x, float radius_mm);
// The index of the penetration at or before x, going round the repeat.
std::size_t stitch_at(const std::vector<float>& row, float w, float x);

void drag_started(TatamiDesignerState& state, std::optional<std::size_t> row, float x, Modifiers mods,
                  float hit_radius_mm);
void dragged(TatamiDesignerState& state, float x);
void drag_stopped(TatamiDesignerState& state);
void primary_click(TatamiDesignerState& state, std::optional<std::size_t> row, float x);
// Right click or long touch: removes the penetration under (or before) x
// unless it is the row's last.
void secondary_click(TatamiDesignerState& state, std::optional<std::size_t> row, float x, float hit_radius_mm);

// Stitch lengths of pattern row i (modulo the row count), the wrap-around
// stitch last; one penetration gives one stitch of the full width.
std::vector<float> row_stitch_lengths(const objects::TatamiPattern& pattern, std::size_t i);

// The notes under a pattern: the range line and, when they apply, the
// split note and the warnings.
struct NoteLine {
  std::string text;
  bool warning = false;
};
std::vector<NoteLine> stitch_length_notes(const objects::TatamiPattern& pattern, std::optional<float> max_stitch_mm);

// How the designer's preview strip of w x h points is filled: none when the
// strip is under 2 points either way.
struct PreviewSizing {
  float spacing_mm = 0.0f;
  float scale = 0.0f;  // points per mm
  float width_mm = 0.0f;
  float height_mm = 0.0f;
};
std::optional<PreviewSizing> preview_sizing(float w, float h, float row_spacing_mm);

// The window's sizes for a screen of w x h points.
struct WindowSizes {
  float content_width = 0.0f;
  float strip_height = 0.0f;
  float canvas_height = 0.0f;
};
WindowSizes window_sizes(float screen_w, float screen_h, float chrome_height_px);

// Frames three repeats and one row of copies above and below the rows on a
// canvas `width` px wide whose row area is `row_area_height` px high.
void fit_view(TatamiDesignerState& state, float width, float row_area_height);

// The ruler's tick step for a zoom (px per mm).
float ruler_step(float zoom);

}  // namespace tatami_authoring
