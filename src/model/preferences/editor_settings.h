#pragma once
// Editor-wide settings (one record, inserted by the preferences plugin and
// loaded from the preferences file). Only the fields read so far are here;
// the preferences module adds the rest with the file.

#include <cstdint>

namespace preferences {

enum class UiMode : std::uint8_t { Auto, Desktop, Touch };

struct EditorSettings {
  UiMode ui_mode = UiMode::Auto;  // only Touch selects the touch layout
  float ui_scale = 1.0f;          // on top of the platform's scale factor
  bool vsync = false;             // the main window waits for the display
  bool fingers_pan_with_pencil = true;  // one finger pans once a pen touched the canvas
  bool defer_slow_restitch = true;      // slow objects wait while the button is held
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

}  // namespace preferences
