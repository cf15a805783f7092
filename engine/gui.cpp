#include "engine/gui.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "engine/gui_pass.h"
#include "engine/gui_plugin.h"
#include "engine/time.h"
#include "engine/window.h"

namespace engine {

FontDefinitions FontDefinitions::defaults() {
  FontDefinitions d;
  d.families = {{std::string(kProportional), {std::string(kBuiltinFont)}},
                {std::string(kMonospace), {std::string(kBuiltinFont)}}};
  d.sizes = {{std::string(kProportional), {13.0f}}, {std::string(kMonospace), {13.0f}}};
  return d;
}

const std::vector<std::string>* FontDefinitions::family(std::string_view name) const {
  for (const auto& [n, list] : families)
    if (n == name) return &list;
  return nullptr;
}

std::vector<std::string>* FontDefinitions::family_mut(std::string_view name) {
  for (auto& [n, list] : families)
    if (n == name) return &list;
  return nullptr;
}

bool operator==(const FontDefinitions& a, const FontDefinitions& b) {
  if (a.families != b.families || a.sizes != b.sizes || a.data.size() != b.data.size()) return false;
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    if (a.data[i].first != b.data[i].first) return false;
    const auto& x = a.data[i].second;
    const auto& y = b.data[i].second;
    if (x.size() != y.size() || (x.data() != y.data() && !std::equal(x.begin(), x.end(), y.begin()))) return false;
  }
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
  ImGuiContext* context = nullptr;
  gui_pass::Backend backend = gui_pass::Backend::Headless;
  bool pass_open = false;
  FontDefinitions current = FontDefinitions::defaults();
  FontDefinitions wanted = FontDefinitions::defaults();
  bool fonts_dirty = true;  // the atlas is built at the first install
  float baked_scale = 0.0f;
  // Whether the GL renderer has made its objects (at the first pass).
  bool renderer_ready = false;
  std::map<std::string, std::vector<std::pair<float, ImFont*>>, std::less<>> baked;
  bool repaint_now = false;
  std::optional<Clock::time_point> deadline;
  std::size_t window_hash = 0;
  // The window position of the last mouse motion event (SDL backend).
  std::optional<ImVec2> last_motion;
  // The mouse buttons as the events handed over so far leave them, and the
  // press or release handed over for the coming frame with its position and
  // time (SDL backend; the window loop hands over at most one a frame).
  bool buttons_down[3] = {};
  std::optional<ImVec2> button_at;
  std::uint32_t button_ms = 0;
  // The time of the press or release shown in the frame before, if it
  // showed one.
  std::optional<std::uint32_t> previous_button_ms;
  // Headless input for the next pass.
  std::optional<ImVec2> mouse;
  bool buttons[5] = {};
  ImVec2 wheel{0, 0};
  std::string text;
  bool ctrl = false, shift = false, alt = false, super = false;
  std::vector<std::pair<int, bool>> keys;
  std::uint64_t generation = 0;
  // User textures by id, and GL names waiting for the pass to be drawn.
  std::unordered_map<std::uintptr_t, gui_host::TextureDesc> textures;
  std::vector<unsigned> doomed;
  std::uintptr_t next_headless_texture = 0x10000;
  int max_texture_side = 16384;
};

std::uint64_t g_generation = 0;

Host& host() {
  static Host h;
  return h;
}

// Glyph ranges of the interface's own texts: Latin-1 and Latin Extended-A,
// Greek, punctuation, super- and subscripts, arrows, mathematical operators
// and miscellaneous technical symbols.
const ImWchar kRanges[] = {0x0020, 0x017F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2070, 0x209F,
                           0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x23FF, 0};
// The further ranges of names and typed text, as far as the font carries
// them: Latin Extended-B, IPA and spacing modifier letters, combining
// diacritical marks (names stored decomposed), Cyrillic and its supplement,
// Latin Extended Additional (Vietnamese), currency signs and the marks set
// over symbols, letterlike symbols and number forms. They are baked into
// every font, so a name shows the same wherever it is drawn; at two
// horizontal samples a pixel instead of three, which keeps the atlas within
// twice the size it has with the interface's ranges alone. What the font
// lacks (right-to-left scripts and scripts that need shaping, which the
// toolkit cannot lay out, CJK, emoji) draws as the fallback mark.
const ImWchar kTextRanges[] = {0x0180, 0x036F, 0x0400, 0x052F, 0x1E00, 0x1EFF,
                               0x20A0, 0x20FF, 0x2100, 0x218F, 0};
constexpr int kTextOversampleH = 2;

void add_font(ImFontAtlas* atlas, const FontDefinitions& defs, const std::string& name, float px, bool merge) {
  ImFontConfig cfg;
  cfg.MergeMode = merge;
  cfg.SizePixels = px;
  if (name == kBuiltinFont) {
    atlas->AddFontDefault(&cfg);
    return;
  }
  for (const auto& [n, bytes] : defs.data) {
    if (n != name) continue;
    cfg.FontDataOwnedByAtlas = false;  // compiled-in data lives for the run
    std::snprintf(cfg.Name, sizeof cfg.Name, "%s, %.1fpx", name.c_str(), px);
    auto* data = const_cast<std::uint8_t*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    atlas->AddFontFromMemoryTTF(data, size, px, &cfg, kRanges);
    ImFontConfig text = cfg;
    text.MergeMode = true;
    text.OversampleH = kTextOversampleH;
    atlas->AddFontFromMemoryTTF(data, size, px, &text, kTextRanges);
    return;
  }
}

bool rebuild_atlas(float scale) {
  Host& h = host();
  ImGuiIO& io = ImGui::GetIO();
  if (h.backend == gui_pass::Backend::SdlOpenGl) ImGui_ImplOpenGL3_DestroyFontsTexture();
  io.Fonts->Clear();
  // The texture is as tall as its glyphs, not rounded up to a power of two
  // (which would nearly double it for a few rows).
  io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  h.baked.clear();
  const FontDefinitions& d = h.wanted;
  for (const auto& [family, list] : d.families) {
    if (list.empty()) continue;
    std::vector<float> sizes{13.0f};
    for (const auto& [f, s] : d.sizes)
      if (f == family && !s.empty()) sizes = s;
    for (float pt : sizes) {
      const float px = std::max(1.0f, std::round(pt * scale * 100.0f) / 100.0f);
      const int first = io.Fonts->Fonts.Size;
      for (std::size_t i = 0; i < list.size(); ++i) add_font(io.Fonts, d, list[i], px, i > 0);
      if (io.Fonts->Fonts.Size > first) h.baked[family].push_back({pt, io.Fonts->Fonts[first]});
    }
  }
  if (io.Fonts->Fonts.Size == 0) io.Fonts->AddFontDefault();
  io.Fonts->Build();
  io.FontGlobalScale = 1.0f / scale;
  // The default font: the proportional family at its first size.
  if (auto it = h.baked.find(kProportional); it != h.baked.end() && !it->second.empty())
    io.FontDefault = it->second.front().second;
  if (h.backend == gui_pass::Backend::SdlOpenGl) {
    ImGui_ImplOpenGL3_CreateFontsTexture();
  } else {
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  }
  // The glyphs' pixels live in the texture; the atlas keeps only where each
  // glyph lies in it. Until the renderer has made its objects (in the first
  // pass) it uploads the atlas once more from them, so they stay till then.
  if (h.backend != gui_pass::Backend::SdlOpenGl || h.renderer_ready) io.Fonts->ClearTexData();
  h.current = h.wanted;
  h.fonts_dirty = false;
  h.baked_scale = scale;
  return true;
}

// The windows shown in the frame just ended, with their places and sizes.
// A window drawn for the first time counts in that frame (it is active now;
// it was not in the frame before), so a frame that opens a dialog asks for
// the next, in which an auto-sized window first shows.
std::size_t windows_hash() {
  ImGuiContext& g = *GImGui;
  std::size_t hash = 1469598103934665603ull;
  auto mix = [&](std::size_t v) { hash = (hash ^ v) * 1099511628211ull; };
  for (ImGuiWindow* w : g.Windows) {
    if (!w->Active || w->Hidden) continue;
    mix(w->ID);
    mix(static_cast<std::size_t>(std::lround(w->Pos.x * 8)));
    mix(static_cast<std::size_t>(std::lround(w->Pos.y * 8)));
    mix(static_cast<std::size_t>(std::lround(w->Size.x * 8)));
    mix(static_cast<std::size_t>(std::lround(w->Size.y * 8)));
    // What the window's contents reached this frame: an auto-sized window
    // takes its new size from it only in the next frame, so a change here
    // must be followed by one more pass even when nothing else moves.
    mix(static_cast<std::size_t>(std::lround((w->DC.IdealMaxPos.x - w->DC.CursorStartPos.x) * 8)));
    mix(static_cast<std::size_t>(std::lround((w->DC.IdealMaxPos.y - w->DC.CursorStartPos.y) * 8)));
    mix(static_cast<std::size_t>(std::lround((w->DC.CursorMaxPos.x - w->DC.CursorStartPos.x) * 8)));
    mix(static_cast<std::size_t>(std::lround((w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y) * 8)));
    mix(static_cast<std::size_t>(w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0));
  }
  return hash;
}

}  // namespace

namespace gui_host {

bool pass_open() { return host().context && host().pass_open; }

std::uint64_t context_generation() { return host().generation; }

void set_fonts(const FontDefinitions& defs) {
  Host& h = host();
  if (defs == h.wanted) return;
  h.wanted = defs;
  h.fonts_dirty = !(defs == h.current);
}

const FontDefinitions& fonts() { return host().current; }

std::vector<std::string> families() {
  std::vector<std::string> out;
  for (const auto& [name, list] : host().current.families) out.push_back(name);
  return out;
}

bool has_family(std::string_view family) { return host().current.family(family) != nullptr; }

ImFont* font(std::string_view family, float size) {
  Host& h = host();
  auto it = h.baked.find(family);
  if (it == h.baked.end() || it->second.empty()) return nullptr;
  ImFont* best = nullptr;
  float best_d = 0;
  bool exact = false;
  for (const auto& [pt, f] : it->second) {
    const float d = std::fabs(pt - size);
    if (!best || d < best_d) best = f, best_d = d;
    if (d < 0.005f) exact = true;
  }
  if (!exact) {
    // Queue the size for the next install.
    for (auto& [f, sizes] : h.wanted.sizes) {
      if (f != family) continue;
      if (std::find(sizes.begin(), sizes.end(), size) == sizes.end()) {
        sizes.push_back(size);
        h.fonts_dirty = true;
      }
      return best;
    }
    h.wanted.sizes.push_back({std::string(family), {size}});
    h.fonts_dirty = true;
  }
  return best;
}

void request_repaint() { host().repaint_now = true; }

void request_repaint_after(double seconds) {
  if (!(seconds > 0)) return request_repaint();
  const auto when = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  auto& d = host().deadline;
  if (!d || when < *d) d = when;
}

bool wants_pointer() {
  if (!host().context) return false;
  return ImGui::GetIO().WantCaptureMouse;
}

bool wants_keyboard() {
  if (!host().context) return false;
  const ImGuiID id = ImGui::GetActiveID();
  return id != 0 && ImGui::GetInputTextState(id) != nullptr;
}

namespace {

bool live(TextureKey key) {
  const Host& h = host();
  return h.context && key.id && key.generation == h.generation && h.textures.count(key.id);
}

bool windowed() { return host().backend == gui_pass::Backend::SdlOpenGl; }

GLint gl_filter(TextureFilter f) { return f == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR; }

void upload(GLuint name, const TextureDesc& d, const std::uint8_t* rgba) {
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, d.width, d.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter(d.mag));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter(d.min));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

bool size_ok(int w, int h, std::size_t bytes) {
  return w > 0 && h > 0 && w <= max_texture_side() && h <= max_texture_side() &&
         bytes == std::size_t(w) * std::size_t(h) * 4;
}

}  // namespace

TextureKey create_texture(const TextureDesc& desc, const std::uint8_t* rgba, std::size_t bytes) {
  Host& h = host();
  if (!h.context || !rgba || !size_ok(desc.width, desc.height, bytes)) return {};
  std::uintptr_t id = 0;
  if (windowed()) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return {};
    upload(name, desc, rgba);
    id = name;
  } else {
    id = h.next_headless_texture++;
  }
  h.textures[id] = desc;
  return TextureKey{id, h.generation};
}

bool update_texture(TextureKey key, int x, int y, int w, int h, const std::uint8_t* rgba, std::size_t bytes) {
  if (!live(key) || !rgba || w <= 0 || h <= 0 || bytes != std::size_t(w) * std::size_t(h) * 4) return false;
  const TextureDesc& d = host().textures.at(key.id);
  if (x < 0 || y < 0 || x > d.width - w || y > d.height - h) return false;
  if (windowed()) {
    glBindTexture(GL_TEXTURE_2D, GLuint(key.id));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }
  return true;
}

bool replace_texture(TextureKey key, int width, int height, const std::uint8_t* rgba, std::size_t bytes) {
  if (!live(key) || !rgba || !size_ok(width, height, bytes)) return false;
  TextureDesc& d = host().textures.at(key.id);
  d.width = width;
  d.height = height;
  if (windowed()) upload(GLuint(key.id), d, rgba);
  return true;
}

const TextureDesc* texture(TextureKey key) { return live(key) ? &host().textures.at(key.id) : nullptr; }

void release_texture(TextureKey key) {
  if (!live(key)) return;
  Host& h = host();
  h.textures.erase(key.id);
  if (windowed()) h.doomed.push_back(GLuint(key.id));
}

std::size_t texture_count() { return host().context ? host().textures.size() : 0; }

int max_texture_side() { return host().max_texture_side; }

}  // namespace gui_host

namespace gui_pass {

void create(Backend backend) {
  Host& h = host();
  if (h.context) return;
  IMGUI_CHECKVERSION();
  h = Host{};
  h.backend = backend;
  h.generation = ++g_generation;
  h.context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigDragClickToInputText = true;
  io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
  if (backend == Backend::Headless) {
    io.BackendPlatformName = "headless";
    // Nothing is drawn headless, so draw lists may grow past 65,536
    // vertices as the GL renderer (with its vertex offsets) lets them.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.DisplaySize = ImVec2(1280, 720);
    for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  }
}

void destroy() {
  Host& h = host();
  if (!h.context) return;
  if (h.backend == Backend::SdlOpenGl) {
    for (const auto& [id, desc] : h.textures) h.doomed.push_back(GLuint(id));
    if (!h.doomed.empty()) glDeleteTextures(GLsizei(h.doomed.size()), h.doomed.data());
  }
  if (h.backend == Backend::SdlOpenGl && ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
  if (h.backend == Backend::SdlOpenGl && ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(h.context);
  h = Host{};
}

bool exists() { return host().context != nullptr; }

bool init_backends(void* sdl_window, void* gl_context) {
  Host& h = host();
  if (!h.context || h.backend != Backend::SdlOpenGl) return false;
  if (!ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(sdl_window), gl_context)) return false;
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  if (side > 0) h.max_texture_side = side;
  return ImGui_ImplOpenGL3_Init("#version 330 core");
}

void process_event(const void* sdl_event) {
  Host& h = host();
  if (!h.context || h.backend != Backend::SdlOpenGl) return;
  const auto* e = static_cast<const SDL_Event*>(sdl_event);
  if (e->type == SDL_MOUSEMOTION) h.last_motion = ImVec2(float(e->motion.x), float(e->motion.y));
  if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
    const int b = e->button.button == SDL_BUTTON_LEFT    ? 0
                  : e->button.button == SDL_BUTTON_RIGHT ? 1
                  : e->button.button == SDL_BUTTON_MIDDLE ? 2
                                                          : -1;
    if (b >= 0) {
      h.buttons_down[b] = e->type == SDL_MOUSEBUTTONDOWN;
      h.button_at = ImVec2(float(e->button.x), float(e->button.y));
      h.button_ms = e->button.timestamp;
    }
  }
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
    for (bool& down : h.buttons_down) down = false;
  ImGui_ImplSDL2_ProcessEvent(e);
  // The backend takes the modifiers from the keyboard as it is now, which
  // may be ahead of the event when the frame before was slow; the event
  // carries its own.
  if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) {
    ImGuiIO& io = ImGui::GetIO();
    const Uint16 mod = e->key.keysym.mod;
    io.KeyShift = (mod & KMOD_SHIFT) != 0;
    io.KeyCtrl = (mod & KMOD_CTRL) != 0;
    io.KeyAlt = (mod & KMOD_ALT) != 0;
    io.KeySuper = (mod & KMOD_GUI) != 0;
  }
}

bool install_pending_fonts(float scale) {
  Host& h = host();
  if (!h.context || h.pass_open) return false;
  if (!h.fonts_dirty && std::fabs(scale - h.baked_scale) < 1e-4f) return false;
  return rebuild_atlas(scale);
}

void begin(const PassInput& in) {
  Host& h = host();
  if (!h.context || h.pass_open) return;
  ImGuiIO& io = ImGui::GetIO();
  if (h.backend == Backend::SdlOpenGl) {
    // The first call makes the renderer's objects, the font texture among
    // them; the atlas's pixels are not needed after that.
    ImGui_ImplOpenGL3_NewFrame();
    if (!h.renderer_ready) {
      h.renderer_ready = true;
      io.Fonts->ClearTexData();
    }
    ImGui_ImplSDL2_NewFrame();
    // The buttons are as the events handed over leave them, not as the
    // mouse is now, which can be frames ahead (see frame_share.h). A press
    // or release is shown where it happened. While frames show presses and
    // releases one after another, the GUI clock steps by the time between
    // them, so a double click stays one however slow the frames. Otherwise
    // the pointer is where the last motion event handed over put it: the
    // backend reads the global mouse state, which X servers that send no raw
    // motion events leave stale (during a capture, and also after a pointer
    // moved by synthetic input), so the GUI would go on seeing the pointer
    // over a button it has left; the motion events themselves are current.
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = h.buttons_down[b];
    if (h.button_at) {
      io.MousePos = *h.button_at;
      if (h.previous_button_ms && h.button_ms >= *h.previous_button_ms)
        io.DeltaTime = std::max(float(h.button_ms - *h.previous_button_ms) / 1000.0f, 1e-4f);
      h.previous_button_ms = h.button_ms;
      h.button_at.reset();
    } else {
      h.previous_button_ms.reset();
      if (h.last_motion && ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = *h.last_motion;
    }
    // The backend works in window coordinates; the GUI works in points of
    // the effective scale factor.
    const ImVec2 window_size = io.DisplaySize;
    const float fb_x = io.DisplayFramebufferScale.x * window_size.x;
    const float fb_y = io.DisplayFramebufferScale.y * window_size.y;
    if (in.scale > 0 && window_size.x > 0 && window_size.y > 0) {
      const float to_points_x = (fb_x / window_size.x) / in.scale;
      const float to_points_y = (fb_y / window_size.y) / in.scale;
      io.DisplaySize = ImVec2(fb_x / in.scale, fb_y / in.scale);
      io.DisplayFramebufferScale = ImVec2(in.scale, in.scale);
      if (ImGui::IsMousePosValid(&io.MousePos)) {
        io.MousePos.x *= to_points_x;
        io.MousePos.y *= to_points_y;
      }
    }
  } else {
    io.DisplaySize = ImVec2(in.logical_width, in.logical_height);
    io.DisplayFramebufferScale = ImVec2(in.scale, in.scale);
    io.DeltaTime = in.delta_seconds > 0 ? in.delta_seconds : 1.0f / 60.0f;
    io.MousePos = h.mouse ? *h.mouse : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int b = 0; b < 5; ++b) io.MouseDown[b] = h.buttons[b];
    io.MouseWheelH = h.wheel.x;
    io.MouseWheel = h.wheel.y;
    h.wheel = ImVec2(0, 0);
    if (!h.text.empty()) io.AddInputCharactersUTF8(h.text.c_str());
    h.text.clear();
    for (auto [k, down] : h.keys)
      if (k >= 0 && k < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[k] = down;
    h.keys.clear();
    io.KeyCtrl = h.ctrl;
    io.KeyShift = h.shift;
    io.KeyAlt = h.alt;
    io.KeySuper = h.super;
  }
  if (!io.Fonts->IsBuilt()) rebuild_atlas(in.scale > 0 ? in.scale : 1.0f);
  ImGui::NewFrame();
  h.pass_open = true;
}

bool end() {
  Host& h = host();
  if (!h.context || !h.pass_open) return false;
  bool again = h.repaint_now;
  h.repaint_now = false;
  if (ImGui::IsAnyItemActive()) again = true;
  if (gui_host::wants_keyboard()) gui_host::request_repaint_after(0.5);  // caret blink
  if (h.deadline && Clock::now() >= *h.deadline) {
    h.deadline.reset();
    again = true;
  }
  if (h.fonts_dirty) again = true;
  ImGui::Render();
  const std::size_t hash = windows_hash();
  if (hash != h.window_hash) {
    h.window_hash = hash;
    again = true;  // auto-sized windows settle a frame late
  }
  h.pass_open = false;
  return again;
}

void render() {
  Host& h = host();
  if (!h.context || h.backend != Backend::SdlOpenGl) return;
  if (ImDrawData* d = ImGui::GetDrawData()) ImGui_ImplOpenGL3_RenderDrawData(d);
  // Textures released during the pass were still used by its draw data.
  if (!h.doomed.empty()) glDeleteTextures(GLsizei(h.doomed.size()), h.doomed.data());
  h.doomed.clear();
}

std::optional<std::chrono::steady_clock::time_point> repaint_deadline() { return host().deadline; }

void feed_headless_mouse(std::optional<float> x, std::optional<float> y) {
  if (x && y) {
    host().mouse = ImVec2(*x, *y);
  } else {
    host().mouse.reset();
  }
}
void feed_headless_button(int button, bool down) {
  if (button >= 0 && button < 5) host().buttons[button] = down;
}
void feed_headless_wheel(float x, float y) {
  host().wheel.x += x;
  host().wheel.y += y;
}
void feed_headless_text(const char* utf8) { host().text += utf8; }
void feed_headless_key(int key_index, bool down) { host().keys.push_back({key_index, down}); }
void feed_headless_modifiers(bool ctrl, bool shift, bool alt, bool super) {
  Host& h = host();
  h.ctrl = ctrl, h.shift = shift, h.alt = alt, h.super = super;
}

}  // namespace gui_pass

GuiEnabled& GuiEnabled::operator=(GuiEnabled&& o) noexcept {
  if (this != &o) {
    if (owner) gui_pass::destroy();
    owner = o.owner;
    o.owner = false;
  }
  return *this;
}

GuiEnabled::~GuiEnabled() {
  if (owner) gui_pass::destroy();
}

namespace {

float primary_scale(World& w) {
  if (auto e = primary_window(w))
    if (const Window* win = w.get<Window>(*e)) return win->scale_factor();
  return 1.0f;
}

}  // namespace

void end_gui_pass(Ctx& ctx) {
  if (gui_pass::end()) ctx.write(RequestRedraw{});
}

void GuiPlugin::build(App& app) {
  World& w = app.world();
  const PlatformMode* mode = w.try_res<PlatformMode>();
  const bool headless = !mode || mode->headless;
  if (!w.contains_resource<GuiEnabled>()) {
    w.insert_resource(GuiEnabled{});
    // The windowed runner creates the context once the window exists.
    if (headless) gui_pass::create(gui_pass::Backend::Headless);
  }
  app.add_hook(FrameStage::BeginFrame, "engine::gui_install_fonts",
               [](App& a) { gui_pass::install_pending_fonts(primary_scale(a.world())); });
  app.add_hook(FrameStage::BeforePreUpdate, "engine::gui_begin_pass", [](App& a) {
    World& world = a.world();
    gui_pass::PassInput in;
    in.scale = primary_scale(world);
    if (auto e = primary_window(world)) {
      if (const Window* win = world.get<Window>(*e)) {
        in.logical_width = win->logical_size.x;
        in.logical_height = win->logical_size.y;
      }
    }
    if (const Time* t = world.try_res<Time>()) in.delta_seconds = t->delta_secs();
    gui_pass::begin(in);
  });
  app.add_systems(Schedule::PostUpdate, system("engine::end_gui_pass", &end_gui_pass).after("canvas::handle_zoom"));
}

}  // namespace engine
