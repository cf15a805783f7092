#pragma once
// The shared GUI layer over Dear ImGui: the style record (colors, spacing,
// text styles and the sizes panels read through metrics()), fonts by text
// style, repaint requests, the pointer and keyboard questions, and the
// per-context temporary memory. Only this layer includes imgui_internal.h.

#include <imgui.h>

#include <any>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/gui.h"

namespace gui {

using FontDefinitions = engine::FontDefinitions;
inline constexpr std::string_view kBoldFamily = "Bold";

enum class TextStyle : std::uint8_t { Body, Button, Small, Heading, Monospace };

struct TextStyleFont {
  std::string family;
  float size = 13.0f;
  friend bool operator==(const TextStyleFont&, const TextStyleFont&) = default;
};

struct TextStyles {
  TextStyleFont body{std::string(engine::kProportional), 13.0f};
  TextStyleFont button{std::string(engine::kProportional), 13.0f};
  TextStyleFont small{std::string(engine::kProportional), 9.0f};
  TextStyleFont heading{std::string(engine::kProportional), 18.0f};
  TextStyleFont monospace{std::string(engine::kMonospace), 13.0f};
  const TextStyleFont& of(TextStyle s) const;
  TextStyleFont& of(TextStyle s);
  friend bool operator==(const TextStyles&, const TextStyles&) = default;
};

// The whole GUI style. The defaults are the toolkit's base layout; the
// theme sets colors, the button margin and the text styles on top.
struct Style {
  ImGuiStyle imgui;
  TextStyles text;
  ImVec2 button_margin{4, 1};
  ImVec2 min_interactive{40, 18};
  float slider_width = 100.0f;
  float combo_height = 200.0f;
  float checkbox_icon = 14.0f, checkbox_mark = 8.0f, checkbox_gap = 4.0f;
  float interact_radius = 5.0f;
  float resize_grab_side = 5.0f, resize_grab_corner = 10.0f;
  bool floating_scroll_bars = true;

  Style();
  // The ImGui fields that depend on the sizes above (frame padding from the
  // minimum height, touch padding from the interaction radius).
  void derive();
};

bool operator==(const Style& a, const Style& b);

// The style in use (the toolkit's own record follows it).
const Style& style();
void set_style(const Style& s);
// The sizes panels read (the current style).
inline const Style& metrics() { return style(); }

// Fonts: handed to the context, live at the start of the next pass.
void set_fonts(const FontDefinitions& defs);
bool has_family(std::string_view family);
ImFont* font(TextStyle s);

// Asks for another frame now / after a delay.
void request_repaint();
void request_repaint_after(double seconds);

// Whether the GUI owns the pointer / the keyboard this frame.
bool wants_pointer();
bool wants_keyboard();

// True while a GUI pass is open (panels return early otherwise).
bool context_ready();

// Seconds the pointer rests on one item before its hover text shows.
inline constexpr double kHoverDelay = 0.4;

// The hover text of the last item, called right after it: shown while the
// pointer is on the item (disabled items included) once it has rested there
// for kHoverDelay seconds. A disabled item shows `disabled_text` when one is
// given. Returns whether the text was drawn this frame.
bool hover_text(std::string_view text, std::string_view disabled_text = {});
// The hover text drawn in the latest pass, if one was (read back by tests
// and tools).
std::optional<std::string> hover_text_shown();

// Ids that ignore the id stack.
ImGuiID id(std::string_view name);
ImGuiID id(std::string_view name, std::uint32_t object);

// Temporary per-context storage: values by id, not persisted, dropped with
// the context.
class Memory {
 public:
  template <class T>
  T* get(ImGuiID key) {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  template <class T>
  void insert(ImGuiID key, T value) {
    values_[key] = std::move(value);
  }
  void remove(ImGuiID key) { values_.erase(key); }
  void clear() { values_.clear(); }

 private:
  std::unordered_map<ImGuiID, std::any> values_;
};
Memory& memory();

// A user texture: straight-alpha RGBA8 pixels (rows from the top) under a
// name, clamped at the edges, no mip levels, with its own magnification and
// minification filters. Handles share the texture; it is freed (after the
// pass that may still draw it) when the last handle goes. Main thread only.
using TextureFilter = engine::gui_host::TextureFilter;

struct TextureOptions {
  TextureFilter mag = TextureFilter::Linear;
  TextureFilter min = TextureFilter::Linear;
};

class Texture {
 public:
  Texture() = default;  // empty
  // Nothing (an empty handle) when there is no GUI context, the size is
  // empty or above max_texture_side(), or `rgba` is not width * height * 4
  // bytes.
  static Texture create(std::string name, int width, int height, std::span<const std::uint8_t> rgba,
                        TextureOptions options = {});

  explicit operator bool() const { return id() != ImTextureID(); }
  // The toolkit's id (for ImGui::Image and draw lists); null when empty or
  // when its context is gone.
  ImTextureID id() const;
  // Size in pixels; zero when empty.
  ImVec2 size() const;
  const std::string& name() const;

  // Replaces the rectangle at (x, y) of w x h pixels.
  bool update(int x, int y, int w, int h, std::span<const std::uint8_t> rgba);
  // Replaces the whole picture, possibly with a new size; the id stays.
  bool replace(int width, int height, std::span<const std::uint8_t> rgba);

  friend bool operator==(const Texture& a, const Texture& b) { return a.owner_ == b.owner_; }

 private:
  struct Owner;
  std::shared_ptr<Owner> owner_;
};

// The largest texture side the renderer accepts.
int max_texture_side();

// Colors of texts that carry a meaning.
namespace theme {
inline constexpr ImU32 kLink = IM_COL32(0, 155, 255, 255);
inline constexpr ImU32 kWarning = IM_COL32(255, 100, 0, 255);
inline constexpr ImU32 kError = IM_COL32(255, 0, 0, 255);
}  // namespace theme

}  // namespace gui

namespace gui {
// Ends the pointer drag a widget holds, if any (a two-finger gesture that a
// canvas takes over must not also drag a widget).
void end_pointer_drag();
}  // namespace gui
