#pragma once
// The GUI host: one Dear ImGui context, one GUI pass per frame (opened
// before the pre-update schedule, closed in post-update), fonts handed over
// as definitions and installed between frames, repaint requests and the
// "GUI owns the pointer / keyboard" answers. Panels include <imgui.h> and
// draw with the current context while the pass is open.
//
// Everything here runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImFont;

namespace engine {

// The name that stands for the toolkit's own built-in font in a family.
inline constexpr std::string_view kBuiltinFont = "builtin";
inline constexpr std::string_view kProportional = "Proportional";
inline constexpr std::string_view kMonospace = "Monospace";

// Font data by name and font families as ordered lists of font names (the
// first font of a family is its main font; the rest fill in missing glyphs).
// Font bytes must stay alive for the whole run (compiled-in data).
struct FontDefinitions {
  std::vector<std::pair<std::string, std::span<const std::uint8_t>>> data;
  std::vector<std::pair<std::string, std::vector<std::string>>> families;
  // Sizes (in points) baked for each family.
  std::vector<std::pair<std::string, std::vector<float>>> sizes;

  // The toolkit's defaults: Proportional and Monospace with the built-in
  // font, baked at 13 points.
  static FontDefinitions defaults();
  const std::vector<std::string>* family(std::string_view name) const;
  std::vector<std::string>* family_mut(std::string_view name);
  friend bool operator==(const FontDefinitions& a, const FontDefinitions& b);
};

namespace gui_host {

// True between the pass's begin and end (panels draw only then).
bool pass_open();
// Raised every time a context is created, so per-context state kept
// outside the toolkit can tell a new context from the old one.
std::uint64_t context_generation();
// Hands font definitions to the context. When they differ from the fonts in
// use, they are installed at the start of the next pass.
void set_fonts(const FontDefinitions& defs);
// The fonts in use.
const FontDefinitions& fonts();
// Family names of the fonts in use.
std::vector<std::string> families();
bool has_family(std::string_view family);
// The baked font of `family` nearest to `size` points, or nullptr when the
// family is not live. A size that is not baked is queued for the next
// install.
ImFont* font(std::string_view family, float size);

// The pass asks the loop for another frame now, or after `seconds`.
void request_repaint();
void request_repaint_after(double seconds);

// Whether the GUI owns the pointer (a widget is held, the pointer is over a
// window, or a popup is open) and the keyboard (a text field is being
// edited) this frame.
bool wants_pointer();
bool wants_keyboard();

// ----- user textures -----
// Straight-alpha RGBA8 pixels, rows from the top, drawn as they are (the
// GUI blends in gamma space); clamped at the edges, no mip levels. Without
// a renderer (headless) the textures are kept as records only.

enum class TextureFilter : std::uint8_t { Nearest, Linear };

struct TextureDesc {
  std::string name;
  int width = 0;
  int height = 0;
  TextureFilter mag = TextureFilter::Linear;
  TextureFilter min = TextureFilter::Linear;
};

// A texture of the context of `generation` (see context_generation()).
struct TextureKey {
  std::uintptr_t id = 0;  // the toolkit's texture id; 0 = none
  std::uint64_t generation = 0;
  explicit operator bool() const { return id != 0; }
};

// Creates a texture from width * height * 4 bytes. Nothing when there is
// no context, the size is empty or above max_texture_side(), or the byte
// count does not match.
TextureKey create_texture(const TextureDesc& desc, const std::uint8_t* rgba, std::size_t bytes);
// Replaces a rectangle of the texture (w * h * 4 bytes); false when the
// texture is gone or the rectangle does not lie inside it.
bool update_texture(TextureKey key, int x, int y, int w, int h, const std::uint8_t* rgba, std::size_t bytes);
// Replaces the whole texture, possibly with a new size; the id stays.
bool replace_texture(TextureKey key, int width, int height, const std::uint8_t* rgba, std::size_t bytes);
// The texture's record; nullptr when it is gone (released, or its context
// was destroyed).
const TextureDesc* texture(TextureKey key);
// Frees the texture once the current pass has been drawn. A key of an
// earlier context is ignored.
void release_texture(TextureKey key);
// Textures alive in the current context.
std::size_t texture_count();
// The largest texture side the renderer accepts.
int max_texture_side();

}  // namespace gui_host
}  // namespace engine
