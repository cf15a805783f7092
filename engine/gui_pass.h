#pragma once
// The runner's side of the GUI host (engine/gui.h): context life, font
// installation between frames, the pass itself. Used by the windowed and
// the headless runners only.

#include <chrono>
#include <optional>

namespace engine::gui_pass {

enum class Backend { Headless, SdlOpenGl };

// Creates the context (no ini file, keyboard navigation off, drag-click
// turns into text input).
void create(Backend backend);
// Windowed: binds the platform and renderer backends to the SDL window and
// its current OpenGL context (after create(SdlOpenGl)).
bool init_backends(void* sdl_window, void* gl_context);
// Windowed: hands one SDL event to the platform backend.
void process_event(const void* sdl_event);
void destroy();
bool exists();

// Between frames: installs pending fonts for `scale` (pixels per point);
// returns whether anything was rebuilt.
bool install_pending_fonts(float scale);

struct PassInput {
  float logical_width = 0, logical_height = 0;  // display size in points
  float scale = 1.0f;                           // pixels per point
  float delta_seconds = 1.0f / 60.0f;
};

// Opens the pass (platform backends' new-frame, then the toolkit's). The
// headless backend takes its input from the engine's input records before
// this call (see feed_headless_*).
void begin(const PassInput& input);
// Closes the pass (ImGui::Render). Returns whether the GUI wants another
// frame at once.
bool end();
// Draws the last pass's draw data (windowed backend only).
void render();

// The time of the earliest pending delayed repaint, if any.
std::optional<std::chrono::steady_clock::time_point> repaint_deadline();

// Headless input, applied at the next begin().
void feed_headless_mouse(std::optional<float> x, std::optional<float> y);
void feed_headless_button(int button, bool down);
void feed_headless_wheel(float x, float y);
void feed_headless_text(const char* utf8);
void feed_headless_key(int key_index, bool down);
void feed_headless_modifiers(bool ctrl, bool shift, bool alt, bool super);

}  // namespace engine::gui_pass
