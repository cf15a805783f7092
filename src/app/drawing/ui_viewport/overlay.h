#pragma once
// The viewport overlay: the floating panels over the canvas. At the top
// right the display options (a collapsing header in the desktop layout, a
// modal dialog in the touch layout); at the bottom the view-mode switch, or
// in the Simulation view the playback bar with its coloured timeline.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/shell/gui/areas.h"
#include "app/shell/hdri/hdri.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace engine {
class Ctx;
}

namespace ui_viewport {

// The selected tab of the display options, kept for the run.
enum class DisplayTab : std::uint8_t { Canvas, Stitches, Rendering };

// One stretch of the timeline: an opaque colour and a stitch count.
struct TimelineSegment {
  objects::Rgb color;
  std::uint64_t count = 0;
  bool operator==(const TimelineSegment&) const = default;
};

struct Timeline {
  std::vector<TimelineSegment> segments;
  std::uint64_t total = 0;
};

// The timeline in sewing order: loose visible objects from the back of the
// list (their colour blocks), then one segment per branch group counting its
// non-travel stitches.
Timeline build_timeline(const objects::ObjectList& list);

// What the playback bar's controls did this frame.
struct PlaybackClicks {
  bool step_back = false;
  bool step_forward = false;
  bool play_pause = false;
  std::optional<float> seek;  // pointer's share of the strip's width
};

// Pulls the position back to the total and the step up to 1 (done before
// the bar is drawn).
void settle_playback(objects::ViewSettings& view, std::uint64_t total);

// Applies the clicks in the order back, forward, play, seek; Play at the end
// of the timeline starts again from the first stitch.
void apply_playback(objects::ViewSettings& view, const PlaybackClicks& clicks, std::uint64_t total);

// The position text of the strip: "120 / 450".
std::string position_text(std::uint64_t position, std::uint64_t total);

// The rotation in degrees as the Rotation slider shows it (0 .. 360).
float rotation_degrees(float radians);

// One channel of the environment preview: scaled, tone-mapped, gamma
// encoded, as a byte.
std::uint8_t preview_channel(float value, float brightness);

// The 192 x 96 RGBA preview of the blurred environment map, panned by the
// rotation.
inline constexpr int kPreviewWidth = 192;
inline constexpr int kPreviewHeight = 96;
std::vector<std::uint8_t> environment_preview(const hdri::EnvironmentMap& map, float rotation);

// The environment status line: its text (empty for none) and whether it is
// the failure colour.
struct StatusLine {
  std::string text;
  bool failure = false;
};
StatusLine environment_status(const hdri::EnvironmentLighting& env);

// The closed text of the environment combo box.
std::string environment_combo_text(const hdri::EnvironmentLighting& env);

// The fixed texts.
inline constexpr const char* kTextureTip =
    "Give the thread its own surface \xe2\x80\x94 the plies twisting round          each other and the filaments "
    "inside them";
inline constexpr const char* kLightTip = "Tip: drag the \xe2\x98\x80 marker, or auto-move it over the design";
inline constexpr const char* kHdrResultKey = "viewport.load-hdr";

// The rectangle of the view-mode switch as it was last laid out (GUI
// points); none before it was first drawn. Panels over the canvas's
// lower-right corner stack above it.
std::optional<gui::Rect> view_switch_rect();

// The rectangle of the simulation playback bar as it was last laid out;
// none while the bar is not shown. Panels over the canvas's lower-left
// corner stack above it.
std::optional<gui::Rect> playback_bar_rect();

// GUI system.
void render_viewport_overlay(engine::Ctx& ctx);

}  // namespace ui_viewport
