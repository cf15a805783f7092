#pragma once
// The window shell's records: the main window as a component on the window
// entity (written by systems, applied by the shell), the reactive update
// mode and the shell services that need the native window.

#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/app.h"
#include "engine/entity.h"
#include "engine/math.h"

namespace engine {

struct RgbaImage;

// Marks the main window's entity.
struct PrimaryWindow {};

enum class PresentMode : std::uint8_t {
  AutoVsync,    // presentation waits for the display's vertical blank
  AutoNoVsync,  // presentation does not wait where the platform allows it
};

// The window component. Systems write title, size request, present mode and
// scale override; the shell applies changes and writes the observed fields.
struct Window {
  std::string title = "Tolvane";
  Vec2 logical_size{1280, 720};  // requested at creation; updated by resizes
  Vec2 min_size{180, 120};
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  PresentMode present_mode = PresentMode::AutoNoVsync;
  // Scale factors: the platform's, and an optional override; the effective
  // factor (override, else platform) scales the GUI and the canvas.
  float platform_scale = 1.0f;
  std::optional<float> scale_override;
  // Observed by the shell.
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  bool focused = true;

  float scale_factor() const { return scale_override.value_or(platform_scale); }
  // Logical size = physical size / effective scale factor.
  Vec2 logical() const;

  friend bool operator==(const Window&, const Window&) = default;
};

// One reactive mode: the loop runs a frame when an enabled event arrives,
// when a redraw request is pending or falls due, or when `wait` has passed
// since the last frame. Without a `wait` the loop sleeps until one of the
// others wakes it.
struct UpdateMode {
  std::optional<std::chrono::milliseconds> wait{std::chrono::milliseconds(250)};
  bool react_to_window_events = true;
  bool react_to_user_events = true;   // wake-ups posted to the loop
  bool react_to_device_events = true; // raw device input
  friend bool operator==(const UpdateMode&, const UpdateMode&) = default;
};

// Resource: the mode for a focused and for an unfocused window.
struct UpdateModeSettings {
  UpdateMode focused{std::chrono::milliseconds(250), true, true, true};
  UpdateMode unfocused{std::chrono::milliseconds(1000), true, true, false};
  friend bool operator==(const UpdateModeSettings&, const UpdateModeSettings&) = default;
};

enum class EventClass : std::uint8_t { Window, User, Device };

// Whether an event of `kind` wakes the loop in `mode`.
bool event_wakes(const UpdateMode& mode, EventClass kind);

// How long the loop may sleep: zero when a redraw is pending, else what is
// left of the mode's wait since the last frame started; nothing (sleep until
// an event) for a mode without a wait.
std::optional<std::chrono::milliseconds> wait_budget(const UpdateMode& mode, bool redraw_pending,
                                                     std::chrono::steady_clock::duration since_last_frame);

// The budget shortened to end no later than `deadline` (a timed redraw);
// never below zero. Rounded up to whole milliseconds, so that a wake-up
// never comes before the deadline and spins.
std::optional<std::chrono::milliseconds> until_deadline(std::optional<std::chrono::milliseconds> budget,
                                                        std::chrono::steady_clock::time_point now,
                                                        std::chrono::steady_clock::time_point deadline);

// Resource: what the window plugin is told at assembly.
struct WindowSettings {
  Window primary;
  // When false, a close click only writes `WindowCloseRequested`; the
  // program decides. When true the shell closes the window itself.
  bool close_when_requested = false;
  // The app exits when no window is left.
  bool exit_when_all_closed = true;
};

// Services of the native window shell that systems reach through the
// `WindowShell` resource (set by the windowed runner, or by the headless
// runner, which records instead of showing).
class WindowShell {
 public:
  virtual ~WindowShell() = default;
  // Whether the shell holds a native window for `window`.
  virtual bool has_native_window(Entity window) const = 0;
  // Sets the window's icon from straight RGBA pixels. Returns an error text,
  // or nothing on success.
  virtual std::optional<std::string> set_icon(Entity window, const RgbaImage& icon) = 0;
  // System clipboard text.
  virtual std::string clipboard_text() const = 0;
  virtual void set_clipboard_text(const std::string& text) = 0;
};

// Resource holding the shell (set by the runner when the window exists; by
// the window plugin in headless mode).
struct WindowShellRef {
  std::shared_ptr<WindowShell> shell;
};

// The window shell's plugin: the primary window entity (spawned at once with
// the settings' window record and PrimaryWindow), the input plugin, the
// update-mode settings (kept when already present), the renderer's
// resources, and the runner: the SDL event loop with the reactive wake-up
// rules, or no runner at all in headless mode, where tests run frames with
// App::update() and feed events with headless::send().
class WindowPlugin final : public Plugin {
 public:
  WindowPlugin() = default;
  explicit WindowPlugin(WindowSettings s, bool headless_mode = false)
      : settings(std::move(s)), headless(headless_mode) {}
  void build(App& app) override;

  WindowSettings settings;
  bool headless = false;
};

// Resource: whether the app runs without a window and GPU.
struct PlatformMode {
  bool headless = false;
};

// The primary window's entity, if exactly one exists.
std::optional<Entity> primary_window(World& world);

// Checks an icon before it is handed to the native window: a non-empty
// size and exactly width * height * 4 bytes. Returns an error text.
std::optional<std::string> validate_icon(const RgbaImage& icon);

}  // namespace engine
