#pragma once
// Editor-wide settings (one record, inserted by the preferences plugin and
// loaded from the preferences file under the keys of the same names).

#include <cstdint>

namespace preferences {

enum class UiMode : std::uint8_t { Auto, Desktop, Touch };

struct EditorSettings {
  UiMode ui_mode = UiMode::Auto;  // only Touch selects the touch layout
  float ui_scale = 1.0f;          // on top of the platform's scale factor
  bool vsync = false;             // the main window waits for the display
  bool pen_new_object_per_path = false;  // a pen path away from open ends is an object of its own
  bool pen_match_last_style = false;     // new pen objects take the last selected object's stitch
  bool fingers_pan_with_pencil = true;  // one finger pans once a pen touched the canvas
  bool defer_slow_restitch = true;      // slow objects wait while the button is held
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

}  // namespace preferences
