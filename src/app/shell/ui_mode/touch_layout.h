#pragma once
// The touch layout's lasting flags, the user's UI scale applied as the
// window's scale-factor override, and the orientation rule that shows the
// side panel in landscape and tucks it away in portrait (with a one-time
// hint asking to turn the device).

#include <cstdint>
#include <optional>

#include "engine/math.h"

namespace engine {
class Ctx;
}

namespace ui_mode {

struct TouchLayout {
  bool panel_visible = true;          // the properties side panel is shown
  bool keep_ratio = false;            // an on-screen held Shift key
  bool display_options_open = false;  // the display-options dialog is open
  bool operator==(const TouchLayout&) const = default;
};

enum class Orientation : std::uint8_t { Unknown, Landscape, Portrait };

struct OrientationWatch {
  bool hint_shown_once = false;
  bool hint_visible = false;
  Orientation last_orientation = Orientation::Unknown;
  bool operator==(const OrientationWatch&) const = default;
};

// The factor `ui_scale` asks for on a display of platform factor `platform`:
// nothing while the preference is 1 (within 0.001 of the platform factor),
// else their product. A non-finite or non-positive preference counts as 1.
std::optional<float> wanted_scale_override(float platform, float ui_scale);

// The override to write, or nothing when `current` already does: an
// override within 0.001 of the wanted one stays.
struct OverrideChange {
  std::optional<float> value;
};
std::optional<OverrideChange> scale_override_change(std::optional<float> current, float platform, float ui_scale);

// One frame of the orientation rule. `logical_size` is the window's size in
// logical points (nothing without exactly one primary window).
void follow_orientation_step(TouchLayout& layout, OrientationWatch& watch, bool touch,
                             std::optional<engine::Vec2> logical_size);

// The hint's texts.
inline constexpr const char* kLandscapeHeading = "Tolvane works best in landscape";
inline constexpr const char* kLandscapeBody =
    "Turn your device sideways to see the canvas and the properties panel together. In portrait the panel is "
    "tucked away \xe2\x80\x94 tap Panel at the top right whenever you need it.";
inline constexpr const char* kLandscapeButton = "Got it";

// Systems.
void apply_ui_scale(engine::Ctx& ctx);
void follow_orientation(engine::Ctx& ctx);

}  // namespace ui_mode
