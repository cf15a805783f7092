/*
 * Sets the GUI's look in steps that configure_step takes over successive calls: fonts and colors
 * go out first, and the text styles follow once the bold family is reported live. The font list
 * takes its sizes from theme_text_styles, so the sizes requested at the first step are the ones
 * the styles name at the second. The touch layout is a separate calculation that copies a base
 * style and enlarges it, without touching the stage or the context.
 */
#include "app/shell/theme/theme.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/ctx.h"

// The spans made in font_definitions refer to these bytes without copying them, which works
// because the arrays have static storage and outlive every definition.
extern const unsigned char tolvane_font_inter_regular[];
extern const std::size_t tolvane_font_inter_regular_size;
extern const unsigned char tolvane_font_inter_bold[];
extern const std::size_t tolvane_font_inter_bold_size;

namespace theme {
namespace {

// Channels run from 0 to 255 and alpha from 0 to 1, so rgb(255, 135, 117) gives about (1.0, 0.53,
// 0.46, 1.0).
ImVec4 rgb(int r, int g, int b, float a = 1.0f) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a); }

}  // namespace

void apply_visuals(ImGuiStyle& s) {
  const ImVec4 panel = rgb(251, 246, 238);
  const ImVec4 recessed = rgb(245, 239, 230);
  const ImVec4 outline = rgb(190, 190, 190);
  const ImVec4 text = rgb(32, 25, 20);
  const ImVec4 selection = rgb(255, 135, 117);
  ImVec4* c = s.Colors;
  // StyleColorsLight writes the whole color table, so it has to run before the assignments below;
  // after them it would undo the theme.
  ImGui::StyleColorsLight(&s);
  c[ImGuiCol_WindowBg] = panel;
  c[ImGuiCol_PopupBg] = panel;
  c[ImGuiCol_MenuBarBg] = panel;
  // Zero alpha lets the parent window's panel color show through child regions.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Border] = outline;
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_Separator] = outline;
  c[ImGuiCol_SeparatorHovered] = rgb(105, 105, 105);
  c[ImGuiCol_SeparatorActive] = rgb(0, 0, 0);
  // The three frame states share one color, so fields do not change their background under the
  // pointer; the buttons below follow the same rule.
  c[ImGuiCol_FrameBg] = recessed;
  c[ImGuiCol_FrameBgHovered] = recessed;
  c[ImGuiCol_FrameBgActive] = recessed;
  c[ImGuiCol_ScrollbarBg] = recessed;
  c[ImGuiCol_ScrollbarGrab] = rgb(190, 190, 190);
  c[ImGuiCol_ScrollbarGrabHovered] = rgb(160, 160, 160);
  c[ImGuiCol_ScrollbarGrabActive] = rgb(110, 103, 96);
  c[ImGuiCol_Button] = recessed;
  c[ImGuiCol_ButtonHovered] = recessed;
  c[ImGuiCol_ButtonActive] = recessed;
  c[ImGuiCol_Text] = text;
  c[ImGuiCol_TextDisabled] = ImVec4(text.x, text.y, text.z, 0.6f);
  c[ImGuiCol_Header] = selection;
  c[ImGuiCol_HeaderActive] = selection;
  c[ImGuiCol_HeaderHovered] = recessed;
  c[ImGuiCol_TextSelectedBg] = selection;
  c[ImGuiCol_CheckMark] = text;
  c[ImGuiCol_SliderGrab] = rgb(110, 103, 96);
  c[ImGuiCol_SliderGrabActive] = text;
  c[ImGuiCol_TitleBg] = panel;
  c[ImGuiCol_TitleBgActive] = recessed;
  c[ImGuiCol_TitleBgCollapsed] = panel;
  c[ImGuiCol_Tab] = recessed;
  c[ImGuiCol_TabHovered] = selection;
  c[ImGuiCol_TabActive] = selection;
  c[ImGuiCol_TableRowBgAlt] = ImVec4(5 / 255.0f, 5 / 255.0f, 5 / 255.0f, 0.02f);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.25f);
  s.WindowBorderSize = 1.0f;
  s.PopupBorderSize = 1.0f;
  s.WindowRounding = 6.0f;
  s.PopupRounding = 6.0f;
  s.ChildRounding = 6.0f;
  s.FrameRounding = 5.0f;
  s.GrabRounding = 2.0f;
  // ImGui multiplies this into the alpha of disabled items, so TextDisabled text at 0.6 inside a
  // disabled block is drawn at 0.3.
  s.DisabledAlpha = 0.5f;
  s.FrameBorderSize = 0.0f;
}

gui::FontDefinitions font_definitions() {
  gui::FontDefinitions d = gui::FontDefinitions::defaults();
  d.data.push_back({"Inter", std::span<const std::uint8_t>(tolvane_font_inter_regular,
                                                           tolvane_font_inter_regular_size)});
  d.data.push_back({"InterBold", std::span<const std::uint8_t>(tolvane_font_inter_bold,
                                                               tolvane_font_inter_bold_size)});
  // Both family pointers are used directly, so the defaults must already contain the proportional
  // and monospace families.
  auto* prop = d.family_mut(engine::kProportional);
  prop->insert(prop->begin(), "Inter");
  auto* mono = d.family_mut(engine::kMonospace);
  // The minimum keeps the insert position valid: with one or more fonts Inter goes second, and in
  // an empty list it goes to the front.
  mono->insert(mono->begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(mono->size())), "Inter");
  // configure_step waits for this family name before it sets the text styles, so the two places
  // must use the same constant.
  d.families.push_back({std::string(gui::kBoldFamily), {"InterBold"}});
  // The sizes of the text styles, desktop and touch.
  const gui::TextStyles base = theme_text_styles();
  d.sizes.clear();
  // Besides the text styles: bold titles at the body size and the 11-point
  // notes of the dialogs.
  const gui::TextStyleFont extra[] = {{std::string(gui::kBoldFamily), base.body.size},
                                      {std::string(engine::kProportional), 11.0f}};
  std::vector<gui::TextStyleFont> faces;
  for (gui::TextStyle ts : {gui::TextStyle::Body, gui::TextStyle::Button, gui::TextStyle::Small,
                            gui::TextStyle::Heading, gui::TextStyle::Monospace})
    faces.push_back(base.of(ts));
  faces.insert(faces.end(), std::begin(extra), std::end(extra));
  // Collects each distinct size once per family, in normal and touch scale. Body at 13.5 adds 13.5
  // and 15.93 to the proportional family; Button has the same family and size and adds nothing.
  // The exact float comparison works for such repeats because equal inputs go through the same
  // multiplication.
  for (const gui::TextStyleFont& f : faces) {
    for (float size : {f.size, f.size * kTouchTextScale}) {
      auto it = std::find_if(d.sizes.begin(), d.sizes.end(), [&](const auto& p) { return p.first == f.family; });
      if (it == d.sizes.end()) {
        d.sizes.push_back({f.family, {size}});
      } else if (std::find(it->second.begin(), it->second.end(), size) == it->second.end()) {
        it->second.push_back(size);
      }
    }
  }
  return d;
}

// The heading names the bold family, so these styles must not be set before that family is live.
gui::TextStyles theme_text_styles() {
  gui::TextStyles t;
  t.body = {std::string(engine::kProportional), 13.5f};
  t.button = {std::string(engine::kProportional), 13.5f};
  t.small = {std::string(engine::kProportional), 10.5f};
  t.heading = {std::string(gui::kBoldFamily), 15.0f};
  t.monospace = {std::string(engine::kMonospace), 13.0f};
  return t;
}

gui::Style touch_style(const gui::Style& base) {
  gui::Style s = base;
  s.imgui.ItemSpacing = ImVec2(10, 8);
  s.button_margin = ImVec2(14, 8);
  // The width is a minimum that a wider base keeps, while the height is always 34. The other
  // std::max lines likewise only raise the base value.
  s.min_interactive = ImVec2(std::max(base.min_interactive.x, 56.0f), 34.0f);
  s.imgui.IndentSpacing = std::max(base.imgui.IndentSpacing, 24.0f);
  s.slider_width = std::max(base.slider_width, 160.0f);
  s.checkbox_icon = 22.0f;
  s.checkbox_mark = 13.0f;
  s.checkbox_gap = 8.0f;
  s.combo_height = std::max(base.combo_height, 320.0f);
  s.floating_scroll_bars = false;
  s.imgui.ScrollbarSize = 12.0f;
  s.interact_radius = 10.0f;
  s.resize_grab_side = 12.0f;
  s.resize_grab_corner = 18.0f;
  s.imgui.GrabMinSize = std::max(base.imgui.GrabMinSize, 20.0f);
  // Sizes are read from the base: 13.5 becomes 15.93. Passing in a style that is already enlarged
  // would scale it again, to about 18.8.
  for (gui::TextStyle ts : {gui::TextStyle::Body, gui::TextStyle::Button, gui::TextStyle::Small,
                            gui::TextStyle::Heading, gui::TextStyle::Monospace})
    s.text.of(ts).size = base.text.of(ts).size * kTouchTextScale;
  // Called after the last field change, so that it works from the final values.
  s.derive();
  return s;
}

// Each call advances at most one stage, and the stage stays as it was while no GUI context is
// ready.
bool configure_step(ThemeStage& st) {
  if (!gui::context_ready()) return false;
  switch (st.stage) {
    case 0: {
      gui::set_fonts(font_definitions());
      gui::Style s = gui::style();
      apply_visuals(s.imgui);
      s.button_margin = ImVec2(10, 5);
      gui::set_style(s);
      st.stage = 1;
      return false;
    }
    case 1: {
      // Stage 1 repeats on later calls until the requested fonts have arrived.
      if (!gui::has_family(gui::kBoldFamily)) return false;
      gui::Style s = gui::style();
      s.text = theme_text_styles();
      s.derive();
      gui::set_style(s);
      st.stage = 2;
      return true;
    }
    // A finished theme is not applied again, so style changes made later are not overwritten from
    // here.
    default: return true;
  }
}

}  // namespace theme

bool configure_gui_theme(engine::Ctx& ctx) { return theme::configure_step(ctx.local<theme::ThemeStage>()); }
