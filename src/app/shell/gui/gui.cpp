/*
 * Keeps the current style, the temporary memory and the hover timing in one record tied to the
 * host's context generation, and forwards fonts, repaints, input questions and textures to
 * engine::gui_host. Access goes through state(), which resets the whole record when the generation
 * changes, so a style set for an older context has to be set again. set_style() stores the style
 * before it looks up the body font, because font() reads the stored text styles. Textures live
 * outside the record: their handles share an owner whose destructor gives the key back to the
 * host.
 */
#include "app/shell/gui/gui.h"

#include <imgui_internal.h>

#include <algorithm>

namespace gui {

const TextStyleFont& TextStyles::of(TextStyle s) const {
  switch (s) {
    case TextStyle::Body: return body;
    case TextStyle::Button: return button;
    case TextStyle::Small: return small;
    case TextStyle::Heading: return heading;
    case TextStyle::Monospace: return monospace;
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer; it reads as
  // body text.
  return body;
}

// Reuses the const lookup. Casting const away is allowed here because this overload runs on a
// non-const object.
TextStyleFont& TextStyles::of(TextStyle s) { return const_cast<TextStyleFont&>(std::as_const(*this).of(s)); }

Style::Style() {
  imgui.ItemSpacing = ImVec2(8, 3);
  imgui.IndentSpacing = 18;
  imgui.ScrollbarSize = 10;
  imgui.GrabMinSize = 12;
  imgui.DisabledAlpha = 0.5f;
  // The member defaults are already in place when the constructor body runs, so this gives a
  // vertical frame padding of (18 - 13) / 2 = 2.5 and, with a radius of 5, no touch padding.
  derive();
}

// Has to be called again after a change to min_interactive, the body text size or interact_radius,
// since set_style() copies the record as it stands. A radius of 8 gives 3 points of touch padding;
// text taller than the minimum height gives a frame padding of 0, not a negative one.
void Style::derive() {
  imgui.FramePadding = ImVec2(4, std::max(0.0f, (min_interactive.y - text.body.size) / 2.0f));
  const float touch = std::max(0.0f, interact_radius - 5.0f);
  imgui.TouchExtraPadding = ImVec2(touch, touch);
}

namespace {

bool same(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }
bool same(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Field by field: the record has padding bytes between its members, which a
// byte comparison would read.
bool same(const ImGuiStyle& a, const ImGuiStyle& b) {
  for (int i = 0; i < ImGuiCol_COUNT; ++i)
    if (!same(a.Colors[i], b.Colors[i])) return false;
  // A field left out of this chain would let two styles that differ only there compare equal, so a
  // new toolkit field that matters belongs here.
  return a.Alpha == b.Alpha && a.DisabledAlpha == b.DisabledAlpha && same(a.WindowPadding, b.WindowPadding) &&
         a.WindowRounding == b.WindowRounding && a.WindowBorderSize == b.WindowBorderSize &&
         same(a.WindowMinSize, b.WindowMinSize) && same(a.WindowTitleAlign, b.WindowTitleAlign) &&
         a.WindowMenuButtonPosition == b.WindowMenuButtonPosition && a.ChildRounding == b.ChildRounding &&
         a.ChildBorderSize == b.ChildBorderSize && a.PopupRounding == b.PopupRounding &&
         a.PopupBorderSize == b.PopupBorderSize && same(a.FramePadding, b.FramePadding) &&
         a.FrameRounding == b.FrameRounding && a.FrameBorderSize == b.FrameBorderSize &&
         same(a.ItemSpacing, b.ItemSpacing) && same(a.ItemInnerSpacing, b.ItemInnerSpacing) &&
         same(a.CellPadding, b.CellPadding) && same(a.TouchExtraPadding, b.TouchExtraPadding) &&
         a.IndentSpacing == b.IndentSpacing && a.ColumnsMinSpacing == b.ColumnsMinSpacing &&
         a.ScrollbarSize == b.ScrollbarSize && a.ScrollbarRounding == b.ScrollbarRounding &&
         a.GrabMinSize == b.GrabMinSize && a.GrabRounding == b.GrabRounding &&
         a.LogSliderDeadzone == b.LogSliderDeadzone && a.TabRounding == b.TabRounding &&
         a.TabBorderSize == b.TabBorderSize && a.TabMinWidthForCloseButton == b.TabMinWidthForCloseButton &&
         a.ColorButtonPosition == b.ColorButtonPosition && same(a.ButtonTextAlign, b.ButtonTextAlign) &&
         same(a.SelectableTextAlign, b.SelectableTextAlign) && same(a.DisplayWindowPadding, b.DisplayWindowPadding) &&
         same(a.DisplaySafeAreaPadding, b.DisplaySafeAreaPadding) && a.MouseCursorScale == b.MouseCursorScale &&
         a.AntiAliasedLines == b.AntiAliasedLines && a.AntiAliasedLinesUseTex == b.AntiAliasedLinesUseTex &&
         a.AntiAliasedFill == b.AntiAliasedFill && a.CurveTessellationTol == b.CurveTessellationTol &&
         a.CircleTessellationMaxError == b.CircleTessellationMaxError;
}

}  // namespace

// The toolkit's record goes through same(), the layer's own sizes one by one. A field added to
// Style must be added here too.
bool operator==(const Style& a, const Style& b) {
  return same(a.imgui, b.imgui) && a.text == b.text &&
         a.button_margin.x == b.button_margin.x && a.button_margin.y == b.button_margin.y &&
         a.min_interactive.x == b.min_interactive.x && a.min_interactive.y == b.min_interactive.y &&
         a.slider_width == b.slider_width && a.combo_height == b.combo_height &&
         a.checkbox_icon == b.checkbox_icon && a.checkbox_mark == b.checkbox_mark &&
         a.checkbox_gap == b.checkbox_gap && a.interact_radius == b.interact_radius &&
         a.resize_grab_side == b.resize_grab_side && a.resize_grab_corner == b.resize_grab_corner &&
         a.floating_scroll_bars == b.floating_scroll_bars;
}

namespace {

// State that belongs to one GUI context; replaced when a new context
// appears.
// The item the pointer rests on: since when (GUI time) and the last frame
// it was seen hovered.
struct HoverTimer {
  ImGuiID item = 0;
  double since = 0.0;
  int last_frame = -1;
  std::string shown;  // the text drawn in pass shown_frame
  // -1 matches no frame count, so hover_text_shown() reports nothing before the first text is
  // drawn.
  int shown_frame = -1;
};

struct ContextState {
  std::uint64_t generation = 0;
  Style style;
  Memory memory;
  HoverTimer hover;
};

ContextState& state() {
  static ContextState s;
  const auto gen = engine::gui_host::context_generation();
  if (s.generation != gen) {
    // Assigned in place: references to the record stay valid but show default values, while
    // pointers to values held in the old memory dangle.
    s = ContextState{};
    s.generation = gen;
  }
  return s;
}

}  // namespace

const Style& style() { return state().style; }

void set_style(const Style& s) {
  // Stored even without a toolkit context, so style() and metrics() already answer with it.
  state().style = s;
  if (!ImGui::GetCurrentContext()) return;
  ImGui::GetStyle() = s.imgui;
  // Body text is the toolkit's default font: from the next pass on, and at
  // once for the windows still to be drawn in this one.
  if (ImFont* body = font(TextStyle::Body)) {
    ImGui::GetIO().FontDefault = body;
    // Only with an empty font stack: otherwise a pushed font is in use, and the switch would
    // change the text inside that push.
    if (context_ready() && GImGui->FontStack.empty()) ImGui::SetCurrentFont(body);
  }
}

void set_fonts(const FontDefinitions& defs) { engine::gui_host::set_fonts(defs); }
bool has_family(std::string_view family) { return engine::gui_host::has_family(family); }

ImFont* font(TextStyle s) {
  const TextStyleFont& f = style().text.of(s);
  return engine::gui_host::font(f.family, f.size);
}

void request_repaint() { engine::gui_host::request_repaint(); }
void request_repaint_after(double seconds) { engine::gui_host::request_repaint_after(seconds); }
bool wants_pointer() { return engine::gui_host::wants_pointer(); }
bool wants_keyboard() { return engine::gui_host::wants_keyboard(); }
bool context_ready() { return engine::gui_host::pass_open(); }

bool hover_text(std::string_view text, std::string_view disabled_text) {
  if (!context_ready() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return false;
  ImGuiContext& g = *GImGui;
  const ImGuiLastItemData& last = g.LastItemData;
  // Items without an id (plain text) are told apart by their place.
  ImGuiID item = last.ID;
  // The window's id seeds the hash, so equal rectangles in two windows differ. A text that moves
  // counts as a new item and waits again.
  if (item == 0) item = ImHashData(&last.Rect, sizeof last.Rect, ImGui::GetCurrentWindow()->ID);
  HoverTimer& timer = state().hover;
  const int frame = ImGui::GetFrameCount();
  const double now = ImGui::GetTime();
  // A new item, or the same one after the pointer left it, starts the wait.
  if (timer.item != item || timer.last_frame < frame - 1) {
    timer.item = item;
    timer.since = now;
  }
  // Written after the test above, which needs the old value. Last seen in frame 10, an item met
  // again in frame 11 keeps its wait, but one met in frame 12 starts over, because 10 < 11.
  timer.last_frame = frame;
  const double waited = now - timer.since;
  if (waited < kHoverDelay) {
    // A resting pointer need not cause another frame, so one is asked for when the wait ends:
    // after 0.1 s of rest, in 0.3 s.
    request_repaint_after(kHoverDelay - waited);
    return false;
  }
  const bool disabled = (last.InFlags & ImGuiItemFlags_Disabled) != 0;
  const std::string_view shown = disabled && !disabled_text.empty() ? disabled_text : text;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30.0f);
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
  // Copied, because the view may point at text that does not outlive this call.
  timer.shown.assign(shown);
  timer.shown_frame = frame;
  return true;
}

std::optional<std::string> hover_text_shown() {
  const HoverTimer& timer = state().hover;
  if (!ImGui::GetCurrentContext() || timer.shown_frame != ImGui::GetFrameCount()) return std::nullopt;
  return timer.shown;
}

ImGuiID id(std::string_view name) { return ImHashStr(name.data(), name.size()); }

ImGuiID id(std::string_view name, std::uint32_t object) {
  // The hash of the name seeds the hash of the object number, so one object can have separate ids
  // under several names.
  return ImHashData(&object, sizeof object, ImHashStr(name.data(), name.size()));
}

Memory& memory() { return state().memory; }

struct Texture::Owner {
  engine::gui_host::TextureKey key;
  std::string name;
  // Runs once, when the last handle lets go of the shared owner. A second Owner with the same key
  // would release the texture twice.
  ~Owner() { engine::gui_host::release_texture(key); }
};

Texture Texture::create(std::string name, int width, int height, std::span<const std::uint8_t> rgba,
                        TextureOptions options) {
  engine::gui_host::TextureDesc desc{name, width, height, options.mag, options.min};
  const auto key = engine::gui_host::create_texture(desc, rgba.data(), rgba.size());
  Texture t;
  // When the host gives no key, owner_ stays null and the handle is empty.
  if (key) {
    t.owner_ = std::make_shared<Owner>();  // built in place: a copy would release the texture
    t.owner_->key = key;
    t.owner_->name = std::move(name);
  }
  return t;
}

ImTextureID Texture::id() const {
  if (!owner_ || !engine::gui_host::texture(owner_->key)) return ImTextureID();
  return reinterpret_cast<ImTextureID>(owner_->key.id);
}

ImVec2 Texture::size() const {
  // Asked from the host rather than remembered, so the size follows replace() in each handle that
  // shares the texture.
  const auto* d = owner_ ? engine::gui_host::texture(owner_->key) : nullptr;
  return d ? ImVec2(float(d->width), float(d->height)) : ImVec2(0, 0);
}

const std::string& Texture::name() const {
  // Static, so the reference returned for an empty handle stays valid.
  static const std::string none;
  return owner_ ? owner_->name : none;
}

bool Texture::update(int x, int y, int w, int h, std::span<const std::uint8_t> rgba) {
  // An empty handle returns false without calling the host.
  return owner_ && engine::gui_host::update_texture(owner_->key, x, y, w, h, rgba.data(), rgba.size());
}

bool Texture::replace(int width, int height, std::span<const std::uint8_t> rgba) {
  return owner_ && engine::gui_host::replace_texture(owner_->key, width, height, rgba.data(), rgba.size());
}

int max_texture_side() { return engine::gui_host::max_texture_side(); }

}  // namespace gui

namespace gui {
void end_pointer_drag() {
  // Releases whatever item is active, which can also be a text field being edited.
  if (context_ready() && ImGui::GetCurrentContext() && ImGui::GetActiveID() != 0) ImGui::ClearActiveID();
}
}  // namespace gui
