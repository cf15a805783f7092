/*
 * Fills the texture set from the built-in icon sources once a GUI context exists, then lends it to
 * the drawing helpers through one file-level pointer. IconsInUse sets that pointer for a scope and
 * puts the earlier one back; icon_texture looks names up through it and yields null when no set is
 * lent.
 */
#include "app/panel/ui_side_panel/stitch_icons.h"

#include <algorithm>
#include <span>
#include <string>

#include "base/fatal.h"
#include "engine/ctx.h"

namespace ui_side_panel {

namespace {

// The set the drawing helpers read, set by IconsInUse for one panel's
// drawing. Only the GUI thread draws.
const StitchStyleIcons* g_in_use = nullptr;

}  // namespace

const gui::Texture* StitchStyleIcons::get(std::string_view name) const {
  const auto i = icon_index(name);
  if (!i || !slots[*i]) return nullptr;
  return &slots[*i];
}

void load_stitch_icons(StitchStyleIcons& icons) {
  for (std::size_t i = 0; i < kIconCount; ++i) {
    auto image = rasterise_icon(i);
    if (!image) base::fatal("the built-in icon " + std::string(kIconNames[i]) + " does not draw: " + image.error().message);
    icons.slots[i] = gui::Texture();  // the old texture goes first
    icons.slots[i] = gui::Texture::create(std::string(kIconNames[i]), image.value().width, image.value().height,
                                          std::span<const std::uint8_t>(image.value().rgba),
                                          {gui::TextureFilter::Linear, gui::TextureFilter::Linear});
  }
}

void setup_stitch_icons(engine::Ctx& ctx) {
  auto icons = ctx.try_res_mut<StitchStyleIcons>();
  // Slot 0 stands for the whole set, because loading either fills the slots in order or ends in a
  // fatal error.
  if (!icons || icons.get().slots[0]) return;
  if (!gui::context_ready()) return;
  load_stitch_icons(icons.bypass_change_detection());
  icons.set_changed();
}

// The destructor restores the earlier pointer, so scopes must end in the reverse order of their
// start.
IconsInUse::IconsInUse(const StitchStyleIcons* icons) : previous_(g_in_use) { g_in_use = icons; }
IconsInUse::~IconsInUse() { g_in_use = previous_; }

const gui::Texture* icon_texture(std::string_view name) { return g_in_use ? g_in_use->get(name) : nullptr; }

void draw_icon_texture(const gui::Texture& tex, ImVec2 c, float side, ImU32 tint) {
  const ImVec2 size = tex.size();
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  // One factor for both axes keeps the aspect: a 64 by 32 texture with side 16 gives k = 0.25 and
  // is drawn 16 by 8.
  const float k = side / std::max(size.x, size.y);
  const ImVec2 half(size.x * k * 0.5f, size.y * k * 0.5f);
  ImGui::GetWindowDrawList()->AddImage(tex.id(), ImVec2(c.x - half.x, c.y - half.y), ImVec2(c.x + half.x, c.y + half.y),
                                       ImVec2(0, 0), ImVec2(1, 1), tint);
}

}  // namespace ui_side_panel
