#include "engine/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <string>

#include "engine/frame_share.h"
#include "engine/gui_pass.h"
#include "engine/gui_plugin.h"
#include "engine/input.h"
#include "engine/input_sdl.h"
#include "engine/platform_headless.h"
#include "engine/platform_image.h"
#include "engine/quit_signals.h"
#include "engine/render.h"
#include "engine/render_gl.h"
#include "engine/tasks.h"
#include "engine/timed_redraw.h"

namespace engine {

Vec2 Window::logical() const {
  const float s = scale_factor() > 0 ? scale_factor() : 1.0f;
  return Vec2{float(physical_width) / s, float(physical_height) / s};
}

bool event_wakes(const UpdateMode& mode, EventClass kind) {
  switch (kind) {
    case EventClass::Window: return mode.react_to_window_events;
    case EventClass::User: return mode.react_to_user_events;
    case EventClass::Device: return mode.react_to_device_events;
  }
  return false;
}

std::optional<std::chrono::milliseconds> wait_budget(const UpdateMode& mode, bool redraw_pending,
                                                     std::chrono::steady_clock::duration since_last_frame) {
  using std::chrono::milliseconds;
  if (redraw_pending) return milliseconds(0);
  if (!mode.wait) return std::nullopt;
  const auto since = std::chrono::duration_cast<milliseconds>(since_last_frame);
  if (since.count() < 0) return mode.wait;
  return since >= *mode.wait ? milliseconds(0) : *mode.wait - since;
}

std::optional<std::chrono::milliseconds> until_deadline(std::optional<std::chrono::milliseconds> budget,
                                                        std::chrono::steady_clock::time_point now,
                                                        std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  const auto left = deadline > now ? std::chrono::ceil<milliseconds>(deadline - now) : milliseconds(0);
  return budget ? std::min(*budget, left) : left;
}

std::optional<std::string> validate_icon(const RgbaImage& icon) {
  if (icon.width == 0 || icon.height == 0) return std::string("icon has no pixels");
  if (icon.pixels.size() != std::size_t{icon.width} * icon.height * 4)
    return "icon has " + std::to_string(icon.pixels.size()) + " bytes for " + std::to_string(icon.width) + "x" +
           std::to_string(icon.height) + " RGBA pixels";
  return std::nullopt;
}

std::optional<std::chrono::nanoseconds> take_redraw_after(World& world, MessageCursor& cursor) {
  std::optional<std::chrono::nanoseconds> out;
  auto reader = world.read_messages<RequestRedrawAfter>(cursor);
  for (const RequestRedrawAfter& r : reader) {
    const auto delay = std::max(r.delay, std::chrono::nanoseconds::zero());
    if (!out || delay < *out) out = delay;
  }
  return out;
}

std::optional<Entity> primary_window(World& world) { return world.query<const Window>().with<PrimaryWindow>().single_entity(); }

std::optional<std::string> HeadlessShell::set_icon(Entity window, const RgbaImage& icon) {
  if (auto err = validate_icon(icon)) return err;
  if (!has_native_window(window)) return std::string("no native window");
  ++icons_set;
  icon_width = icon.width;
  icon_height = icon.height;
  return std::nullopt;
}

namespace {

// Follows the shell's observations in the window record.
void observe(World& world, const PlatformEvent& ev) {
  auto e = primary_window(world);
  if (!e) return;
  Mut<Window> win = world.get_mut<Window>(*e);
  if (!win) return;
  if (auto* r = std::get_if<WindowResized>(&ev)) {
    win->logical_size = Vec2{r->width, r->height};
  } else if (auto* f = std::get_if<WindowFocused>(&ev)) {
    win->focused = f->focused;
  }
}

// ----- the SDL window shell -----

class SdlShell final : public WindowShell {
 public:
  SdlShell(SDL_Window* window, Entity entity) : window_(window), entity_(entity) {}
  bool has_native_window(Entity window) const override { return window_ && window == entity_; }
  std::optional<std::string> set_icon(Entity window, const RgbaImage& icon) override {
    if (auto err = validate_icon(icon)) return err;
    if (!has_native_window(window)) return std::string("no native window");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.pixels.data()),
                                                        int(icon.width), int(icon.height), 32, int(icon.width * 4),
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return std::string(SDL_GetError());
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
    return std::nullopt;
  }
  std::string clipboard_text() const override {
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
  }
  void set_clipboard_text(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }

 private:
  SDL_Window* window_;
  Entity entity_;
};

struct Geometry {
  int window_w = 0, window_h = 0;  // SDL window coordinates
  int drawable_w = 0, drawable_h = 0;
};

Geometry geometry_of(SDL_Window* w) {
  Geometry g;
  SDL_GetWindowSize(w, &g.window_w, &g.window_h);
  SDL_GL_GetDrawableSize(w, &g.drawable_w, &g.drawable_h);
  return g;
}

// Writes the shell's observations into the window record and returns the
// translation geometry.
sdl_input::WindowGeometry refresh_window(World& world, Entity e, SDL_Window* sdl) {
  const Geometry g = geometry_of(sdl);
  sdl_input::WindowGeometry out;
  out.window = e;
  out.sdl_window_id = SDL_GetWindowID(sdl);
  Mut<Window> win = world.get_mut<Window>(e);
  if (!win) return out;
  Window& w = win.bypass_change_detection();
  const float platform = g.window_w > 0 ? float(g.drawable_w) / float(g.window_w) : 1.0f;
  w.platform_scale = platform > 0 ? platform : 1.0f;
  w.physical_width = std::uint32_t(std::max(0, g.drawable_w));
  w.physical_height = std::uint32_t(std::max(0, g.drawable_h));
  w.logical_size = w.logical();
  out.coords_to_logical = g.window_w > 0 ? (float(g.drawable_w) / float(g.window_w)) / w.scale_factor() : 1.0f;
  out.logical_size = w.logical_size;
  return out;
}

// Window titles are UTF-8. The X11 backend converts them through the
// character-type locale, which is "C" until the program picks one: titles
// beyond ASCII (the em dash of "rose.tlvds — Tolvane") would then not reach
// the window manager. The user's locale is taken when it is UTF-8, else
// C.UTF-8; number formatting (LC_NUMERIC) stays "C".
void use_utf8_text_locale() {
  auto utf8 = [](const char* name) {
    if (!name) return false;
    const std::string n(name);
    return n.find("UTF-8") != std::string::npos || n.find("utf8") != std::string::npos ||
           n.find("UTF8") != std::string::npos || n.find("utf-8") != std::string::npos;
  };
  if (utf8(std::setlocale(LC_CTYPE, ""))) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

void apply_window_changes(SDL_Window* sdl, const Window& want, Window& applied) {
  if (want.title != applied.title) SDL_SetWindowTitle(sdl, want.title.c_str());
  if (want.min_size != applied.min_size)
    SDL_SetWindowMinimumSize(sdl, int(want.min_size.x), int(want.min_size.y));
  if (want.resizable != applied.resizable) SDL_SetWindowResizable(sdl, want.resizable ? SDL_TRUE : SDL_FALSE);
  if (want.present_mode != applied.present_mode) {
    // Reconfigured only on a real change of the setting.
    SDL_GL_SetSwapInterval(want.present_mode == PresentMode::AutoVsync ? 1 : 0);
  }
  applied = want;
}

// Replaces the file's text with the count (a small whole write: a reader
// sees the old or the new number).
void write_frame_count(const char* path, std::uint64_t frames) {
  const std::string tmp = std::string(path) + ".tmp";
  if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%llu\n", static_cast<unsigned long long>(frames));
    if (std::fclose(f) == 0) std::rename(tmp.c_str(), path);
  }
}

// Starts SDL's video on a display the user can see. When no display answers,
// SDL falls through to drivers that show nothing (an off-screen or dummy
// display) and the editor would run with its window nowhere; unless one of
// those was asked for by name (SDL_VIDEODRIVER), a display that refused the
// first connection (a server still busy starting) is asked again a few
// times, then the start ends with the reason.
static void open_display() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool any_driver = asked && *asked;
  std::string why;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) SDL_Delay(400);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      why = SDL_GetError();
      continue;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (any_driver || (name != "offscreen" && name != "dummy" && name != "evdev")) return;
    why = "no display could be reached (only the \"" + name + "\" driver started)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  fatal("window shell: " + why);
}

int run_windowed(App& app) {
  World& world = app.world();
  const auto entity = primary_window(world);
  if (!entity) fatal("window shell: no primary window entity");
  Window start = *world.get<Window>(*entity);

  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Termination signals are counted by our own handlers (below), so that a
  // close request can tell a signal from the platform's quit. A close click
  // gives one close request, not a window event and a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  use_utf8_text_locale();
  open_display();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (start.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!start.decorated) flags |= SDL_WINDOW_BORDERLESS;
  if (!start.visible) flags |= SDL_WINDOW_HIDDEN;
  SDL_Window* sdl = SDL_CreateWindow(start.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     int(start.logical_size.x), int(start.logical_size.y), flags);
  if (!sdl) fatal(std::string("window shell: cannot create the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(sdl, int(start.min_size.x), int(start.min_size.y));
  SDL_GLContext gl = SDL_GL_CreateContext(sdl);
  if (!gl) fatal(std::string("window shell: cannot create an OpenGL 3.3 context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(sdl, gl);
  SDL_GL_SetSwapInterval(start.present_mode == PresentMode::AutoVsync ? 1 : 0);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);

  // SIGTERM and SIGINT become close requests. After a signal, the handler's
  // helper thread posts an event so that a wait for events ends at once.
  std::shared_ptr<QuitSignals> signals;
  if (const auto* ref = world.try_res<QuitSignalsRef>()) signals = ref->signals;
  if (const Uint32 signal_event = SDL_RegisterEvents(1); signals && signal_event != static_cast<Uint32>(-1)) {
    signals->set_wake([signal_event] {
      SDL_Event wake{};
      wake.type = signal_event;
      SDL_PushEvent(&wake);
    });
  }

  // Jobs that end on other threads post an event, so their result is taken
  // by a frame at once.
  const LoopWake* loop_wake = world.try_res<LoopWake>();
  if (const Uint32 wake_event = SDL_RegisterEvents(1); loop_wake && wake_event != static_cast<Uint32>(-1)) {
    loop_wake->connect([wake_event] {
      SDL_Event wake{};
      wake.type = wake_event;
      SDL_PushEvent(&wake);
    });
  }
  if (const Uint32 job_event = SDL_RegisterEvents(1); job_event != static_cast<Uint32>(-1)) {
    set_job_end_wake([job_event] {
      SDL_Event wake{};
      wake.type = job_event;
      SDL_PushEvent(&wake);
    });
  }

  world.insert_resource(WindowShellRef{std::make_shared<SdlShell>(sdl, *entity)});
  sdl_input::Translator translator(refresh_window(world, *entity, sdl));
  Window applied = *world.get<Window>(*entity);

  GlRenderer renderer;
  if (!renderer.init()) fatal("renderer: the shaders could not be built");
  const bool gui = world.contains_resource<GuiEnabled>();
  if (gui) {
    gui_pass::create(gui_pass::Backend::SdlOpenGl);
    if (!gui_pass::init_backends(sdl, gl)) fatal("GUI: the toolkit's backends could not start");
  }

  using Clock = std::chrono::steady_clock;
  auto last_frame = Clock::now() - std::chrono::hours(1);  // the first frame runs at once
  bool redraw_pending = true;
  // When a frame asked to be followed by another after a delay.
  std::optional<Clock::time_point> timed_redraw;
  MessageCursor redraw_after_cursor = world.cursor_at_end<RequestRedrawAfter>();
  // TOLVANE_FRAME_COUNT_FILE names a file that holds the number of frames
  // drawn so far, rewritten after each one: scripts read it to see that an
  // idle editor draws nothing.
  const char* frame_count_file = std::getenv("TOLVANE_FRAME_COUNT_FILE");
  std::uint64_t frames_drawn = 0;
  bool running = true;
  std::vector<PlatformEvent> pending;
  // Platform events not yet handed to a frame, in arrival order (see
  // frame_share.h).
  std::deque<SDL_Event> waiting;
  const auto describe = [](const SDL_Event& e) {
    using frame_share::Event;
    Event d;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      d.kind = Event::Kind::Button;
    } else if (e.type == SDL_MOUSEMOTION) {
      d.kind = Event::Kind::Motion;
    } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      d.kind = Event::Kind::Key;
      d.code = int(e.key.keysym.scancode);
      d.down = e.type == SDL_KEYDOWN;
      d.repeat = e.key.repeat != 0;
    }
    return d;
  };
  while (running) {
    const Window* cur = world.get<Window>(*entity);
    const bool focused = cur ? cur->focused : true;
    const auto* modes = world.try_res<UpdateModeSettings>();
    const UpdateMode mode = modes ? (focused ? modes->focused : modes->unfocused) : UpdateMode{};
    const auto now = Clock::now();
    auto budget = wait_budget(mode, redraw_pending || !waiting.empty(), now - last_frame);
    if (auto deadline = gui_pass::repaint_deadline()) budget = until_deadline(budget, now, *deadline);
    if (timed_redraw) budget = until_deadline(budget, now, *timed_redraw);

    // Without a budget the loop sleeps until an event comes: input, a job's
    // wake-up or a signal.
    bool wake = budget && budget->count() == 0;
    SDL_Event ev;
    bool have = !budget                ? SDL_WaitEvent(&ev) != 0
                : budget->count() > 0 ? SDL_WaitEventTimeout(&ev, int(std::min<std::int64_t>(budget->count(), 1 << 30))) != 0
                                      : SDL_PollEvent(&ev) != 0;
    if (!have) wake = true;  // the wait time has passed
    while (have) {
      const EventClass kind = ev.type >= SDL_USEREVENT ? EventClass::User : EventClass::Window;
      if (event_wakes(mode, kind)) wake = true;
      waiting.push_back(ev);
      have = SDL_PollEvent(&ev) != 0;
    }
    // This frame's share of the waiting events goes to the GUI toolkit and
    // to the editor's input in the same order.
    for (std::size_t n = frame_share::share_length(waiting, describe); n > 0; --n) {
      SDL_Event& e = waiting.front();
      if (gui) gui_pass::process_event(&e);
      if (e.type == SDL_WINDOWEVENT &&
          (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED))
        translator.set_geometry(refresh_window(world, *entity, sdl));
      translator.translate(e, pending);
      if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
      waiting.pop_front();
    }
    for (int n = QuitSignals::take(); n > 0; --n) {
      pending.emplace_back(WindowCloseRequested{*entity, CloseSource::Signal});
      wake = true;
    }
    if (!wake) continue;

    bool close_now = false;
    for (const auto& p : pending) {
      observe(world, p);
      write_platform_event(world, p);
      if (std::holds_alternative<WindowCloseRequested>(p) && world.res<WindowSettings>().close_when_requested)
        close_now = true;
    }
    pending.clear();

    last_frame = Clock::now();
    const FrameResult result = app.update();
    redraw_pending = result.redraw_requested;
    timed_redraw.reset();
    if (const auto after = take_redraw_after(world, redraw_after_cursor))
      timed_redraw = last_frame + std::chrono::duration_cast<Clock::duration>(*after);
    if (result.exit) break;

    // Apply what systems wrote into the window record, then draw.
    if (const Window* want = world.get<Window>(*entity)) {
      const bool scale_changed = want->scale_override != applied.scale_override;
      apply_window_changes(sdl, *want, applied);
      if (scale_changed) translator.set_geometry(refresh_window(world, *entity, sdl));
    }
    const Geometry g = geometry_of(sdl);
    const Window* win = world.get<Window>(*entity);
    renderer.draw_canvas(world, g.drawable_w, g.drawable_h, win ? win->logical_size.x : float(g.window_w),
                         win ? win->logical_size.y : float(g.window_h));
    if (gui) gui_pass::render();
    SDL_GL_SwapWindow(sdl);
    ++frames_drawn;
    if (frame_count_file && *frame_count_file) write_frame_count(frame_count_file, frames_drawn);

    if (close_now && world.res<WindowSettings>().exit_when_all_closed) running = false;
  }

  for (SDL_Event& e : waiting)
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  // No wake-up may reach the event queue once it is gone; signals from now
  // on are counted only.
  if (signals) signals->set_wake({});
  if (const LoopWake* w = world.try_res<LoopWake>()) w->connect({});
  set_job_end_wake({});
  if (gui) gui_pass::destroy();
  world.remove_resource<WindowShellRef>();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(sdl);
  SDL_Quit();
  return 0;
}

}  // namespace

void WindowPlugin::build(App& app) {
  if (!app.has_plugin<InputPlugin>()) app.add_plugin<InputPlugin>();
  World& world = app.world();
  world.insert_resource(settings);
  world.insert_resource(PlatformMode{headless});
  world.insert_resource_if_absent(UpdateModeSettings{});
  app.add_message<RequestRedrawAfter>();
  init_render_resources(world);
  // Gizmo lines last one frame: the runner draws them after the frame, and
  // the next frame starts with none (headless too, where nothing draws).
  app.add_hook(FrameStage::BeginFrame, "engine::clear_gizmos", [](App& a) {
    if (auto g = a.world().try_res_mut<Gizmos>(); g && !g.get().lines.empty()) g.bypass_change_detection().lines.clear();
  });
  const Entity e = world.spawn(settings.primary, PrimaryWindow{});
  if (headless) {
    Mut<Window> w = world.get_mut<Window>(e);
    Window& win = w.bypass_change_detection();
    win.physical_width = std::uint32_t(win.logical_size.x * win.scale_factor());
    win.physical_height = std::uint32_t(win.logical_size.y * win.scale_factor());
    world.insert_resource(WindowShellRef{std::make_shared<HeadlessShell>(e)});
  } else {
    world.insert_resource(QuitSignalsRef{std::make_shared<QuitSignals>()});
    app.set_runner(&run_windowed);
  }
}

namespace headless {

void send(App& app, const PlatformEvent& event) {
  World& world = app.world();
  observe(world, event);
  write_platform_event(world, event);
  if (auto* c = std::get_if<CursorMoved>(&event)) {
    gui_pass::feed_headless_mouse(c->position.x, c->position.y);
  } else if (std::holds_alternative<CursorLeft>(event)) {
    gui_pass::feed_headless_mouse(std::nullopt, std::nullopt);
  } else if (auto* b = std::get_if<MouseButtonInput>(&event)) {
    const int index = b->button == MouseButton::Left ? 0 : b->button == MouseButton::Right ? 1
                      : b->button == MouseButton::Middle ? 2 : -1;
    if (index >= 0) gui_pass::feed_headless_button(index, b->state == ButtonState::Pressed);
  } else if (auto* w = std::get_if<MouseWheel>(&event)) {
    gui_pass::feed_headless_wheel(w->x, w->y);
  } else if (auto* k = std::get_if<KeyboardInput>(&event)) {
    if (k->state == ButtonState::Pressed && !k->text.empty()) gui_pass::feed_headless_text(k->text.c_str());
  }
}

HeadlessShell* shell(App& app) {
  const auto* ref = app.world().try_res<WindowShellRef>();
  return ref ? dynamic_cast<HeadlessShell*>(ref->shell.get()) : nullptr;
}

}  // namespace headless
}  // namespace engine
