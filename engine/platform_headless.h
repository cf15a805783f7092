#pragma once
// Driving a headless app from tests: events go in as the window shell would
// deliver them (message + GUI input), frames run with App::update().

#include <optional>
#include <string>

#include "engine/input_sdl.h"
#include "engine/window.h"

namespace engine {

struct RgbaImage;

// The shell of a headless app: it has a "native window" for the primary
// window entity and records what is asked of it.
class HeadlessShell final : public WindowShell {
 public:
  explicit HeadlessShell(Entity window) : window_(window) {}
  bool has_native_window(Entity window) const override { return native_window_ && window == window_; }
  std::optional<std::string> set_icon(Entity window, const RgbaImage& icon) override;
  std::string clipboard_text() const override { return clipboard_; }
  void set_clipboard_text(const std::string& text) override { clipboard_ = text; }

  // Test controls and observations.
  void set_native_window(bool present) { native_window_ = present; }
  int icons_set = 0;
  std::uint32_t icon_width = 0, icon_height = 0;

 private:
  Entity window_;
  bool native_window_ = true;
  std::string clipboard_;
};

namespace headless {

// Writes the event's message (read in the next frame) and hands pointer,
// wheel and text input to the GUI; window records follow resizes and focus.
void send(App& app, const PlatformEvent& event);
// The headless shell of the app, or nullptr.
HeadlessShell* shell(App& app);

}  // namespace headless
}  // namespace engine
