/*
 * Draws the controls that float over the canvas: the display options, the view-mode switch and the
 * simulation's playback bar. Each frame render_viewport_overlay copies the settings into an Edits
 * value, lets the page functions change that copy, and writes it back after the drawing is
 * finished. The functions before the drawing part take plain values and hold the arithmetic: the
 * timeline, playback steps, the environment preview and its status texts. Playback clicks are
 * gathered while the bar is drawn and applied after its window ends, so a frame shows the position
 * it started with. Window rectangles and the measured page height stay in GUI memory, where later
 * frames and the two rectangle getters find them.
 */
#include "app/drawing/ui_viewport/overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/theme/fabric_color.h"
#include "app/drawing/tools/icons.h"
#include "app/shell/ui_mode/touch_layout.h"
#include "engine/ctx.h"
#include "engine/input.h"
#include "model/objects/playback.h"
#include "model/preferences/editor_settings.h"

namespace ui_viewport {

using objects::ViewMode;
using objects::ViewSettings;

// ---------------------------------------------------------------- pure parts

Timeline build_timeline(const objects::ObjectList& list) {
  // Segments follow the object list from back to front, then the branch groups in their own order.
  // The total is the sum of the segment counts, so the shares drawn on the bar add up to its full
  // width.
  Timeline t;
  std::unordered_set<std::uint32_t> grouped;
  // Members of a branch group are left out of the object pass, because the group's combined
  // stitches stand for them further down.
  for (const auto& g : list.branch_groups) grouped.insert(g.member_ids.begin(), g.member_ids.end());
  for (auto it = list.objects.rbegin(); it != list.objects.rend(); ++it) {
    const auto& o = *it;
    if (!o.visible || grouped.count(o.id) || o.is_guide()) continue;
    const std::uint64_t n = o.stitches.size();
    // Without colour blocks the whole object is one segment in its thread colour, even when it has
    // no stitches.
    if (o.color_blocks.empty()) {
      t.segments.push_back({o.thread_color, n});
      continue;
    }
    // p is the number of stitches already given to a segment. Each block adds only what lies
    // beyond p, so overlapping blocks are not counted twice, and a gap before a block goes to that
    // block's colour. With 100 stitches and blocks 0+40 and 50+30, the ends are 40 and 80 and the
    // segments get 40 and 40.
    std::uint64_t p = 0;
    bool appended = false;
    for (const auto& b : o.color_blocks) {
      // first + count saturates rather than wrapping on a damaged block.
      const std::uint64_t end = b.stitch_count > n - std::min(n, b.first_stitch) ? n : b.first_stitch + b.stitch_count;
      const std::uint64_t e = std::min(end, n);
      if (e > p) {
        t.segments.push_back({b.color, e - p});
        p = e;
        appended = true;
      }
    }
    // Stitches after the last block join the last segment, so in the example above it grows from
    // 40 to 60 and the object still adds up to 100. If no block added anything, p is still 0 and
    // the object becomes one segment in its thread colour.
    if (p < n) {
      if (appended) t.segments.back().count += n - p;
      else t.segments.push_back({o.thread_color, n});
    }
  }
  for (const auto& g : list.branch_groups) {
    // The group takes the thread colour of its first member; this red stays when the group has no
    // members or that id is not in the list.
    objects::Rgb color{204, 51, 51};
    if (!g.member_ids.empty()) {
      for (const auto& o : list.objects) {
        if (o.id == g.member_ids.front()) {
          color = o.thread_color;
          break;
        }
      }
    }
    std::uint64_t count = 0;
    // Travel stitches of a group are left out of its count, whereas an ordinary object counts its
    // whole stitch list.
    for (const auto& s : g.combined_stitches)
      if (!s.travel) ++count;
    t.segments.push_back({color, count});
  }
  for (const auto& s : t.segments) t.total += s.count;
  return t;
}

// Brings the stored position and step into range for the current design, which may have become
// shorter since the last frame. playback_bar runs this before it draws or applies clicks, so a
// step moves by at least one stitch.
void settle_playback(ViewSettings& view, std::uint64_t total) {
  if (view.sim_position > total) view.sim_position = total;
  if (view.sim_step == 0) view.sim_step = 1;
}

// Clicks are handled in a fixed order, each working on the position the one before left. A seek
// comes last and therefore decides the position, but it leaves the playing state alone.
void apply_playback(ViewSettings& view, const PlaybackClicks& clicks, std::uint64_t total) {
  if (clicks.step_back) {
    view.sim_playing = false;
    // The comparison comes first because the position is unsigned: at 3 with a step of 10 the
    // result is 0 instead of a wrapped, huge number.
    view.sim_position = view.sim_position < view.sim_step ? 0 : view.sim_position - view.sim_step;
  }
  if (clicks.step_forward) {
    view.sim_playing = false;
    // Compares the step with the stitches that remain, since position plus step could overflow
    // with a very large step. At 95 of 100 with a step of 10, 10 is more than the remaining 5 and
    // the position becomes 100.
    view.sim_position = view.sim_step > total - std::min(total, view.sim_position) ? total
                                                                                    : view.sim_position + view.sim_step;
  }
  if (clicks.play_pause) {
    const objects::PlayPress press = objects::press_play(view.sim_playing, view.sim_position, total);
    // The carry belongs to the old position, so it is dropped only when the press moved the
    // position; a plain pause or resume keeps it.
    if (press.position != view.sim_position) view.sim_carry = 0.0f;
    view.sim_playing = press.playing;
    view.sim_position = press.position;
  }
  if (clicks.seek && total > 0) {
    // The share can lie outside 0 to 1 when the mouse is dragged past the bar's ends, so it is
    // clamped here; a value that is not finite counts as the start.
    const float share = std::isfinite(*clicks.seek) ? std::clamp(*clicks.seek, 0.0f, 1.0f) : 0.0f;
    // Worked out in double, because a float cannot hold every whole number above 16,777,216. A
    // share of 0.5 of 101 stitches gives 50.5, which rounds to 51.
    view.sim_position = static_cast<std::uint64_t>(std::llround(double(share) * double(total)));
  }
}

std::string position_text(std::uint64_t position, std::uint64_t total) {
  return std::to_string(position) + " / " + std::to_string(total);
}

// Turns any angle in radians into degrees for a slider that runs from 0 to 360. The remainder
// keeps the sign of the input, so -90 degrees needs the added turn to become 270. Input that is
// not finite gives 0.
float rotation_degrees(float radians) {
  float d = std::fmod(radians * 180.0f / std::numbers::pi_v<float>, 360.0f);
  if (d < 0) d += 360.0f;
  return std::isfinite(d) ? d : 0.0f;
}

// Compresses an unbounded light value into a byte: x / (x + 1) maps it below 1, then the power of
// 1/2.2 applies display gamma. A product of 1 becomes 0.5, then about 0.73, and is cut to 186.
std::uint8_t preview_channel(float value, float brightness) {
  float x = value * brightness;
  // Written as a negated comparison so that NaN also ends here, along with zero and negative
  // values.
  if (!(x > 0.0f)) return 0;
  // Infinity must be caught before the division, where infinity over infinity would give NaN.
  if (std::isinf(x)) return 255;
  x = x / (x + 1.0f);
  const float byte = 255.0f * std::pow(x, 0.45454544f);
  return static_cast<std::uint8_t>(std::clamp(byte, 0.0f, 255.0f));
}

std::vector<std::uint8_t> environment_preview(const hdri::EnvironmentMap& map, float rotation) {
  // Filling with 255 sets the alpha of each pixel once; the loop writes only the three colour
  // bytes. It also makes the picture plain white when neither texel set has the full size.
  std::vector<std::uint8_t> px(std::size_t(kPreviewWidth) * kPreviewHeight * 4, 255);
  const float turn = std::isfinite(rotation) ? rotation / (2.0f * std::numbers::pi_v<float>) : 0.0f;
  // Prefers the blurred texels and falls back to the plain ones until the blurred set has its full
  // size. The chosen set's size is checked again before sampling.
  const auto& texels = map.blurred.size() == hdri::kMapTexels ? map.blurred : map.texels;
  if (texels.size() != hdri::kMapTexels) return px;
  for (int j = 0; j < kPreviewHeight; ++j) {
    const float v = (float(j) + 0.5f) / float(kPreviewHeight);
    for (int i = 0; i < kPreviewWidth; ++i) {
      // Samples at pixel centres and shifts by the rotation as a share of a full turn. Subtracting
      // the floor wraps both ways: 0.75 with half a turn gives 1.25 and then 0.25, and -0.25 gives
      // 0.75.
      float u = (float(i) + 0.5f) / float(kPreviewWidth) + turn;
      u -= std::floor(u);
      const hdri::Rgb3 s = hdri::sample_environment(texels, u, v);
      std::uint8_t* out = &px[(std::size_t(j) * kPreviewWidth + i) * 4];
      for (int c = 0; c < 3; ++c) out[c] = preview_channel(s[c], map.normalizer);
    }
  }
  return px;
}

// The order of the tests matters. The error is looked at only once the loaded index equals the
// selected one, so a message from an earlier preset does not show while a newly chosen one is
// still baking. An empty text means there is nothing to report.
StatusLine environment_status(const hdri::EnvironmentLighting& env) {
  if (env.presets.empty()) return {"No HDRIs found \xe2\x80\x94 load one above.", false};
  if (!env.loaded || *env.loaded != env.selected) return {"Baking environment\xe2\x80\xa6", false};
  if (env.error) return {"Failed to load: " + *env.error, true};
  return {};
}

std::string environment_combo_text(const hdri::EnvironmentLighting& env) {
  // The selected index may lie past the end of the list, for example when there are no presets;
  // the combo then shows a dash.
  if (env.selected < env.presets.size()) return env.presets[env.selected].name;
  return "\xe2\x80\x94";
}

// ---------------------------------------------------------------- drawing

namespace {

// Where the view-mode switch's rectangle is kept in GUI memory.
constexpr char kViewSwitchKey[] = "ui_viewport.view_mode.area";
// Where the playback bar's rectangle is kept. It is removed when the view-mode switch is drawn in
// the bar's place, so playback_bar_rect then returns nothing.
constexpr char kPlaybackBarKey[] = "ui_viewport.playback.area";

// Snaps a coordinate to the nearest 1/32 of a point: 10.02 times 32 is 320.64, which rounds to 321
// and gives 10.03125.
float round32(float v) { return std::round(v * 32.0f) / 32.0f; }

// The resources the panels edit, copied in and written back on change.
struct Edits {
  // Settings whose resource is missing keep their default values here; the controls still work on
  // them, but the result is not written back.
  ViewSettings view;
  objects::DisplaySettings display;
  objects::LightingSettings lighting;
  objects::ThreadTextureSettings texture;
  theme::FabricColor fabric;
  std::optional<std::size_t> select_env;  // a preset chosen in the combo
  // Set from a finished file pick and handed to the environment resource after all drawing is
  // done.
  std::optional<std::filesystem::path> load_env;
};

// State the overlay keeps between frames: the open tab and the preview texture, which is created
// at first use and refilled afterwards.
struct OverlayLocal {
  DisplayTab tab = DisplayTab::Canvas;
  gui::Texture preview;
};

// Leaves the cursor on the same row, so the caller must draw the control that belongs to the label
// next. The text is lowered by the frame padding to line up with that control.
void label(const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine();
}

// The explicit size matters: a Selectable without a width fills the rest of the row, and several
// could not stand side by side. The text is measured without any part after a double hash, which
// ImGui does not display.
bool selectable(const char* text, bool selected) {
  const ImVec2 size = ImGui::CalcTextSize(text, nullptr, true);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImGui::Selectable(text, selected, 0, {size.x + 2 * pad.x, size.y + 2 * pad.y});
}

bool slider(const char* id, float* v, float lo, float hi, const char* fmt, float step, float width) {
  const bool changed = gui::slider_float(id, v, lo, hi, fmt, width);
  // Rounds to the step only after a change, so drawing the slider does not alter a stored value
  // that lies between steps. Dragging to 0.337 with a step of 0.01 stores 0.34; a step of 0 turns
  // the rounding off.
  if (changed && step > 0.0f) *v = std::round(*v / step) * step;
  return changed;
}

float theme_slider_width() { return gui::metrics().slider_width; }

// The play / pause toggle of the orbit and the spin.
void toggle_button(const char* id, bool* flag) {
  const ImVec2 size{40, 22};
  const bool clicked = ImGui::InvisibleButton(id, size);
  // The invisible button only handles the input, so the face is painted here, and skipped while
  // scrolled out of sight.
  if (ImGui::IsItemVisible()) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const ImGuiCol fill = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                          : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                   : ImGuiCol_Button;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, ImGui::GetColorU32(fill), 4.0f);
    const ImU32 fg = ImGui::GetColorU32(ImGuiCol_Text);
    const float x = (a.x + b.x) / 2, y = (a.y + b.y) / 2;
    // Two bars while the flag is on, a triangle while it is off. The flag flips after the
    // painting, so a click changes the symbol in the next frame.
    if (*flag) {
      dl->AddRectFilled({x - 5.5f, y - 5}, {x - 2.0f, y + 5}, fg, 1.0f);
      dl->AddRectFilled({x + 2.0f, y - 5}, {x + 5.5f, y + 5}, fg, 1.0f);
    } else {
      dl->AddTriangleFilled({x - 4.4f, y - 5.5f}, {x - 4.4f, y + 5.5f}, {x + 6.05f, y}, fg);
    }
  }
  gui::hover_text("Play / pause auto-rotation");
  if (clicked) *flag = !*flag;
}

void canvas_page(Edits& e) {
  ViewSettings& v = e.view;
  gui::checkbox("Rulers", &v.show_rulers);
  gui::space(0);
  // An 18 point spacer indents the row beneath the checkbox it belongs to.
  ImGui::Dummy({18, 0});
  ImGui::SameLine(0, 0);
  label("Units");
  if (selectable("mm", v.ruler_unit == objects::RulerUnit::Mm)) v.ruler_unit = objects::RulerUnit::Mm;
  ImGui::SameLine();
  if (selectable("in", v.ruler_unit == objects::RulerUnit::Inch)) v.ruler_unit = objects::RulerUnit::Inch;
  gui::checkbox("Grid lines", &v.show_grid);
  if (v.show_grid) {
    ImGui::Dummy({18, 0});
    ImGui::SameLine(0, 0);
    label("Spacing");
    gui::drag_value("##grid_spacing", &v.grid_spacing_mm, 0.1, 0.5f, 100.0f, " mm", -1, 90.0f);
    ImGui::SameLine();
    // The part after the double hash is only an identifier; it keeps the two Reset buttons on this
    // page apart.
    if (gui::button("Reset##spacing")) v.grid_spacing_mm = 5.0f;
  }
  gui::checkbox("Axis lines", &v.show_axes);
  gui::checkbox("Show all guides", &v.show_all_guides);
  label("Fabric colour");
  // The picker works on a byte version of the colour. The fabric is overwritten only when the
  // picker reports a change, so showing this page does not round the stored colour to bytes.
  const auto rgb = e.fabric.color.to_srgba_u8();
  float f[3] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
  if (ImGui::ColorEdit3("##fabric_colour", f,
                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_Uint8 |
                            ImGuiColorEditFlags_DisplayRGB | ImGuiColorEditFlags_InputRGB)) {
    auto byte = [](float x) { return std::uint8_t(std::clamp(std::round(x * 255.0f), 0.0f, 255.0f)); };
    e.fabric.color = engine::Color::srgb_u8(byte(f[0]), byte(f[1]), byte(f[2]), 255);
  }
  ImGui::SameLine();
  if (gui::button("Reset##fabric")) e.fabric = theme::FabricColor{};
}

void stitches_page(Edits& e) {
  ViewSettings& v = e.view;
  gui::checkbox("Path lines", &v.show_path_lines);
  gui::checkbox("Bezier outlines", &v.show_path_outline);
  gui::checkbox("Needle crosses", &v.show_needle_crosses);
  gui::checkbox("Jump stitches", &v.show_jump_stitches);
  // This option is offered only in the Technical view; the stored value is kept in the others.
  if (v.view_mode == ViewMode::Technical) gui::checkbox("Opaque fills", &v.opaque_fills);
}

void environment_controls(Edits& e, const hdri::EnvironmentLighting& env, OverlayLocal& local,
                          file_dialog::NativeDialogs* dialogs) {
  objects::LightingSettings& l = e.lighting;
  label("Environment");
  ImGui::SetNextItemWidth(160.0f);
  const std::string closed = environment_combo_text(env);
  if (gui::begin_combo("##environment", closed.c_str())) {
    for (std::size_t i = 0; i < env.presets.size(); ++i) {
      // The index serves as the identifier, so presets that share a name remain separate entries.
      ImGui::PushID(int(i));
      if (ImGui::Selectable(env.presets[i].name.c_str(), i == env.selected)) e.select_env = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // The button comes first in the condition so that it is drawn even without native dialogs; a
  // click then does nothing.
  if (gui::button("Load .hdr\xe2\x80\xa6") && dialogs) {
    file_dialog::pick_file_for_key(*dialogs, {"Radiance HDR", {"hdr"}}, kHdrResultKey);
  }
  // The pick's answer is collected under its key, apart from the click that opened the dialog.
  // This runs each time these controls are drawn, so the answer may come in a later frame.
  if (auto taken = file_dialog::take_result(kHdrResultKey)) e.load_env = *taken;
  const StatusLine status = environment_status(env);
  if (!status.text.empty()) {
    if (status.failure) ImGui::TextColored(ImVec4(1.0f, 128 / 255.0f, 128 / 255.0f, 1.0f), "%s", status.text.c_str());
    else ImGui::TextUnformatted(status.text.c_str());
  }
  toggle_button("##env_spin", &l.lighting_env_spin);
  ImGui::SameLine();
  slider("##spin_speed", &l.lighting_env_spin_speed, -90.0f, 90.0f, "%.0f\xc2\xb0/s", 0.0f, theme_slider_width());
  gui::hover_text("Spin speed (negative reverses)");
  label("Rotation");
  {
    // The slider edits a copy in degrees, and the radians are stored only when it changes. A
    // stored angle of -90 degrees is shown as 270 but stays as it is until the user moves the
    // slider.
    float deg = rotation_degrees(l.lighting_env_rotation);
    // While the spin runs, the angle is shown but cannot be edited by hand.
    ImGui::BeginDisabled(l.lighting_env_spin);
    if (slider("##rotation", &deg, 0.0f, 360.0f, "%.0f\xc2\xb0", 0.0f, 100.0f))
      l.lighting_env_rotation = deg * std::numbers::pi_v<float> / 180.0f;
    ImGui::EndDisabled();
  }
  label("Diffuse");
  slider("##diffuse", &l.lighting_env_diffuse, 0.0f, 2.0f, "%.2f", 0.01f, 100.0f);
  label("Specular");
  slider("##specular", &l.lighting_env_specular, 0.0f, 2.0f, "%.2f", 0.01f, 100.0f);
  label("Softness");
  slider("##softness", &l.lighting_env_roughness, 0.0f, 1.0f, "%.2f", 0.01f, 100.0f);
  gui::hover_text("Blur the reflection: sharp/glossy \xe2\x86\x94 soft/matte");
  if (env.map) {
    gui::space(4.0f);
    // The picture is computed again in each frame that shows it, so its cost grows with the
    // preview's size. Only the texture object is kept and refilled.
    const auto pixels = environment_preview(*env.map, l.lighting_env_rotation);
    if (!local.preview)
      local.preview = gui::Texture::create("hdri_preview", kPreviewWidth, kPreviewHeight, pixels);
    else
      local.preview.replace(kPreviewWidth, kPreviewHeight, pixels);
    // Creating the texture can leave it empty, so it is tested again before it is drawn.
    if (local.preview) {
      ImGui::Image(local.preview.id(), {float(kPreviewWidth), float(kPreviewHeight)});
      // With the spin stopped, a dark disc with two bars is laid over the picture as a pause mark.
      // The bars run from 7.7 to 2.8 points on either side of the centre.
      if (!l.lighting_env_spin) {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        const ImVec2 c{(a.x + b.x) / 2, (a.y + b.y) / 2};
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddCircleFilled(c, 14.0f, IM_COL32(0, 0, 0, 130));
        const ImU32 bar = IM_COL32(230, 230, 230, 230);
        dl->AddRectFilled({c.x - 7.7f, c.y - 7}, {c.x - 7.7f + 4.9f, c.y + 7}, bar, 1.0f);
        dl->AddRectFilled({c.x + 2.8f, c.y - 7}, {c.x + 2.8f + 4.9f, c.y + 7}, bar, 1.0f);
      }
    }
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted("Preview pans as it rotates, blurs with softness");
    ImGui::PopTextWrapPos();
  }
}

// The tip under the point-light controls (kLightTip). The interface fonts
// have no sun glyph, so the marker is drawn in the line as a small sun; the
// rest wraps inside the panel rather than running past its edge.
void light_tip() {
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted("Tip: drag the");
  ImGui::SameLine(0.0f, 4.0f);
  const float h = ImGui::GetTextLineHeight();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  // Reserves a square as tall as the text line, which the sun is then painted into.
  ImGui::Dummy({h, h});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
  const ImVec2 c{p.x + h / 2, p.y + h / 2};
  dl->AddCircleFilled(c, h * 0.2f, ink);
  // Eight rays, 45 degrees apart, run from 0.3 to 0.46 of the line height. They start outside the
  // disc of 0.2 and end within the square's half width of 0.5.
  for (int k = 0; k < 8; ++k) {
    const float a = float(k) * std::numbers::pi_v<float> / 4;
    const ImVec2 d{std::cos(a), std::sin(a)};
    dl->AddLine({c.x + d.x * h * 0.3f, c.y + d.y * h * 0.3f}, {c.x + d.x * h * 0.46f, c.y + d.y * h * 0.46f}, ink,
                1.0f);
  }
  const char* rest = "marker, or auto-move it over the design";
  ImGui::SameLine(0.0f, 4.0f);
  // When the rest does not fit beside the sun, it starts on a new row, so its wrapped lines have
  // the panel's full width.
  if (ImGui::CalcTextSize(rest).x > ImGui::GetContentRegionAvail().x) ImGui::NewLine();
  ImGui::TextWrapped("%s", rest);
  ImGui::PopTextWrapPos();
}

void point_light_controls(Edits& e) {
  objects::LightingSettings& l = e.lighting;
  label("Light intensity");
  slider("##intensity", &l.lighting_intensity, 0.0f, 2.0f, "%.2f", 0.01f, 100.0f);
  // The position fields are locked while the automatic movement is on.
  ImGui::BeginDisabled(l.lighting_point_orbit);
  label("Light position");
  gui::drag_value("##light_x", &l.lighting_position_x, 0.5, -FLT_MAX, FLT_MAX, " mm", -1, 80.0f);
  ImGui::SameLine();
  gui::drag_value("##light_y", &l.lighting_position_y, 0.5, -FLT_MAX, FLT_MAX, " mm", -1, 80.0f);
  ImGui::EndDisabled();
  label("Auto-move");
  toggle_button("##orbit", &l.lighting_point_orbit);
  ImGui::SameLine();
  slider("##orbit_speed", &l.lighting_point_orbit_speed, -2.0f, 2.0f, "%.2f", 0.05f, theme_slider_width());
  gui::hover_text("Trace the light over the design (negative reverses)");
  label("Path freq");
  {
    ImGui::SetNextItemWidth(80.0f);
    // The clamp flag makes the limits of 0.5 and 8 hold for typed numbers too, not just for
    // dragging.
    ImGui::DragFloat("##freq_x", &l.lighting_point_orbit_freq_x, 0.05f, 0.5f, 8.0f, "x %.2f",
                     ImGuiSliderFlags_AlwaysClamp);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80.0f);
    ImGui::DragFloat("##freq_y", &l.lighting_point_orbit_freq_y, 0.05f, 0.5f, 8.0f, "y %.2f",
                     ImGuiSliderFlags_AlwaysClamp);
  }
  label("Path phase");
  float deg = l.lighting_point_orbit_phase * 180.0f / std::numbers::pi_v<float>;
  if (slider("##phase", &deg, 0.0f, 360.0f, "%.0f\xc2\xb0", 0.0f, 100.0f))
    l.lighting_point_orbit_phase = deg * std::numbers::pi_v<float> / 180.0f;
  gui::checkbox("Show orbit path", &l.lighting_point_orbit_show_path);
  gui::checkbox("Show light marker", &l.lighting_light_show_marker);
  light_tip();
}

void rendering_page(Edits& e, const hdri::EnvironmentLighting* env, OverlayLocal& local,
                    file_dialog::NativeDialogs* dialogs) {
  label("Thread thickness");
  slider("##thickness", &e.display.thread_thickness_mm, 0.1f, 0.6f, "%.2f mm", 0.01f, 100.0f);
  gui::checkbox("Thread texture", &e.texture.enabled);
  gui::hover_text(kTextureTip);
  ImGui::Separator();
  gui::checkbox("Realistic lighting", &e.lighting.lighting_enabled);
  // With lighting off, the mode choice and both sets of light controls are hidden; their values
  // stay untouched.
  if (!e.lighting.lighting_enabled) return;
  label("Mode");
  if (selectable("Point light", !e.lighting.lighting_env_mode)) e.lighting.lighting_env_mode = false;
  ImGui::SameLine();
  if (selectable("Environment", e.lighting.lighting_env_mode)) e.lighting.lighting_env_mode = true;
  if (e.lighting.lighting_env_mode) {
    // Stands in when there is no environment resource, so the controls can be drawn without
    // testing a pointer.
    static const hdri::EnvironmentLighting kNone;
    environment_controls(e, env ? *env : kNone, local, dialogs);
  } else {
    point_light_controls(e);
  }
}

// The tab strip and the current page in a scroll area at most `max_h` tall.
void display_body(Edits& e, OverlayLocal& local, float max_h, const hdri::EnvironmentLighting* env,
                  file_dialog::NativeDialogs* dialogs) {
  const std::pair<const char*, DisplayTab> tabs[] = {
      {"Canvas", DisplayTab::Canvas}, {"Stitches", DisplayTab::Stitches}, {"Rendering", DisplayTab::Rendering}};
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) ImGui::SameLine();
    if (selectable(tabs[i].first, local.tab == tabs[i].second)) local.tab = tabs[i].second;
  }
  ImGui::Separator();
  const ImGuiID height_key = gui::id("ui_viewport.display_page_height");
  // The scroll area needs a height before its content is laid out, so it uses the one measured in
  // the last frame, limited to max_h. With a limit of 500, a page measured at 180 gets 180 and one
  // measured at 700 gets 500 and scrolls. The first frame has no measurement and takes the limit.
  const float* last = gui::memory().get<float>(height_key);
  const float h = std::max(1.0f, std::min(max_h, last ? *last : max_h));
  const float w = std::max(ImGui::GetContentRegionAvail().x, 280.0f);
  ImGui::BeginChild("ui_viewport.display_page", {w, h}, false);
  switch (local.tab) {
    case DisplayTab::Canvas: canvas_page(e); break;
    case DisplayTab::Stitches: stitches_page(e); break;
    case DisplayTab::Rendering: rendering_page(e, env, local, dialogs); break;
  }
  // Must run before EndChild, while the cursor still belongs to the child and marks the end of the
  // page. All tabs share this one value, so after a switch the new page has the old height for one
  // frame.
  gui::memory().insert(height_key, ImGui::GetCursorPos().y + ImGui::GetStyle().WindowPadding.y);
  ImGui::EndChild();
}

void view_mode_button(ViewSettings& v, const char* text, ViewMode mode) {
  if (selectable(text, v.view_mode == mode)) v.view_mode = mode;
}

// Shared by the overlay's own windows, which get a fixed position each frame and therefore can
// neither be moved nor have a place saved between sessions.
constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                        ImGuiWindowFlags_NoFocusOnAppearing;

// A playback button: its icon (16 x 16, tinted like idle text) and, when
// `label` is given, the label after it; the text alone while the icon is not
// loaded. Recorded under `record` for the window tests.
bool playback_button(const gui::Texture* icon, const char* text, bool show_text, const char* record) {
  constexpr float kSide = 16.0f;
  bool clicked = false;
  if (!icon || !*icon) {
    clicked = gui::button(text);
  } else {
    const ImGuiStyle& st = ImGui::GetStyle();
    const ImVec2 label = show_text ? ImGui::CalcTextSize(text) : ImVec2(0, 0);
    const float content_w = kSide + (show_text ? st.ItemInnerSpacing.x + label.x : 0.0f);
    // The button is at least as large as the smallest interactive size, so it grows with touch
    // controls even when only the small icon is inside.
    const ImVec2 size{std::max(content_w + 2 * st.FramePadding.x, gui::metrics().min_interactive.x),
                      std::max(ImGui::GetFrameHeight(), gui::metrics().min_interactive.y)};
    // The icon buttons all use the same label, so the record name is what tells them apart.
    ImGui::PushID(record);
    clicked = ImGui::Button("##icon", size);
    ImGui::PopID();
    const ImVec2 mn = ImGui::GetItemRectMin();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    // Centres icon and text as one block: an icon of 16 in a button 40 wide starts 12 points from
    // its left edge.
    float x = mn.x + (size.x - content_w) / 2;
    const float cy = mn.y + size.y / 2;
    dl->AddImage(icon->id(), {x, cy - kSide / 2}, {x + kSide, cy + kSide / 2}, {0, 0}, {1, 1}, ink);
    x += kSide + st.ItemInnerSpacing.x;
    if (show_text) dl->AddText({x, cy - label.y / 2}, ink, text);
  }
  gui::record_item("ui_viewport.playback", record);
  return clicked;
}

// Gives null both when the icon resource is missing and when this icon is not loaded, which makes
// playback_button fall back to text. The index is not checked and must be one of the icon
// constants.
const gui::Texture* tool_icon(const tools::ActiveToolIcons* icons, std::size_t index) {
  return icons && icons->icons[index] ? &icons->icons[index] : nullptr;
}

void playback_bar(ViewSettings& v, const objects::ObjectList* list, const tools::ActiveToolIcons* icons,
                  const gui::Rect& R, float l, float b) {
  const Timeline tl = list ? build_timeline(*list) : Timeline{};
  const std::uint64_t total = tl.total;
  // Has to come before the drawing and before apply_playback, which both rely on a position within
  // the total.
  settle_playback(v, total);
  ImGui::SetNextWindowPos({l, b}, ImGuiCond_Always, {0.0f, 1.0f});
  // Tall enough for both rows at the current control size (touch controls
  // are taller than the desktop's 68 points would hold).
  {
    const ImGuiStyle& st = ImGui::GetStyle();
    const float row = std::max({ImGui::GetFrameHeight(), gui::metrics().min_interactive.y, 22.0f});
    // Two rows, the gap between them, the padding and 2 spare points. With rows of 22, a gap of 4
    // and padding of 8 that is 66, so the minimum of 68 applies; rows of 44 need 110.
    const float h = std::max(68.0f, 2 * row + st.ItemSpacing.y + 2 * st.WindowPadding.y + 2.0f);
    ImGui::SetNextWindowSize({R.width() - 16.0f, h}, ImGuiCond_Always);
  }
  // The width is part of the identifier, so a bar of another width is a new window to ImGui and
  // takes over no layout from the old one.
  const std::string id = "##ui_viewport.playback." + std::to_string(int(R.width()));
  PlaybackClicks clicks;
  if (ImGui::Begin(id.c_str(), nullptr, kAreaFlags)) {
    {
      const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      gui::memory().insert(gui::id(kPlaybackBarKey), gui::Rect{pos.x, pos.y, pos.x + size.x, pos.y + size.y});
    }
    ImGui::Dummy({R.width() - 28.0f, 0.0f});
    clicks.step_back = playback_button(tool_icon(icons, tools::kIconStepBack), "Back", false, "back");
    gui::hover_text("Step back");
    ImGui::SameLine();
    // The step can be as large as the type allows, which is why the step forward compares before
    // it adds.
    gui::drag_value("##sim_step", &v.sim_step, 1.0, 1, std::numeric_limits<std::uint64_t>::max(), {}, 70.0f);
    gui::hover_text("Stitches per step");
    ImGui::SameLine();
    clicks.step_forward = playback_button(tool_icon(icons, tools::kIconStepForward), "Fwd", false, "forward");
    gui::hover_text("Step forward");
    ImGui::SameLine();
    gui::drag_value("##sim_speed", &v.sim_speed, 0.05, 0.01f, 10.0f, "\xc3\x97", 2, 70.0f);
    gui::hover_text("Playback speed");
    // The view-mode switch at the right end of the row.
    {
      const ImGuiStyle& st = ImGui::GetStyle();
      float width = 0;
      for (const char* t : {"Technical", "Preview", "Simulation"})
        width += ImGui::CalcTextSize(t).x + 2 * st.FramePadding.x;
      width += 2 * st.ItemSpacing.x;
      ImGui::SameLine();
      const float right = ImGui::GetWindowContentRegionMax().x;
      // Moves the cursor only to the right. On a narrow bar the switch follows the speed field
      // directly and does not cover it.
      if (right - width > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right - width);
      view_mode_button(v, "Technical", ViewMode::Technical);
      ImGui::SameLine();
      view_mode_button(v, "Preview", ViewMode::Preview);
      ImGui::SameLine();
      view_mode_button(v, "Simulation", ViewMode::Simulation);
    }
    const char* play = v.sim_playing ? "Pause" : "Play";
    clicks.play_pause =
        playback_button(tool_icon(icons, v.sim_playing ? tools::kIconPause : tools::kIconPlay), play, true, "play");
    gui::hover_text(play);
    ImGui::SameLine();
    const float W = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::InvisibleButton("##timeline", {W, 22.0f});
    gui::record_item("ui_viewport.playback", "timeline");
    const ImVec2 a = ImGui::GetItemRectMin(), bb = ImGui::GetItemRectMax();
    // The active state lasts while the button is held, so a drag goes on seeking outside the
    // strip. Without stitches there is nothing to seek in.
    if (total > 0 && (ImGui::IsItemActive() || ImGui::IsItemClicked(ImGuiMouseButton_Left)) &&
        ImGui::IsMousePosValid())
      clicks.seek = (ImGui::GetIO().MousePos.x - a.x) / W;
    if (ImGui::IsItemVisible()) {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->PushClipRect(a, bb, true);
      dl->AddRectFilled(a, bb, IM_COL32(30, 30, 30, 255), 3.0f);
      // The shares below divide by the total, so an empty design shows just the dark strip.
      if (total > 0) {
        float x = a.x;
        for (const auto& s : tl.segments) {
          // Each segment is as wide as its share of the stitches: 60 of 200 on a strip of 400
          // points takes 120.
          const float w = float(double(s.count) / double(total) * W);
          dl->AddRectFilled({x, a.y}, {x + w, bb.y}, IM_COL32(s.color.r, s.color.g, s.color.b, 255));
          x += w;
        }
        const float mx = a.x + W * float(std::min(1.0, double(v.sim_position) / double(total)));
        const float my = (a.y + bb.y) / 2;
        dl->AddLine({mx, a.y}, {mx, bb.y}, IM_COL32(255, 255, 255, 255), 2.0f);
        dl->AddCircleFilled({mx, my}, 6.0f, IM_COL32(0, 0, 0, 120));
        dl->AddCircleFilled({mx, my}, 4.5f, IM_COL32(255, 255, 255, 255));
        const std::string text = position_text(v.sim_position, total);
        ImFont* font = ImGui::GetFont();
        const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.c_str());
        // At the right end, unless the marker's disc covers it: then just
        // left of the marker, or right of it when there is no room left.
        float tx = bb.x - 4 - size.x;
        // The marker covers 8 points to each side. On a strip from 0 to 400, a text 50 wide starts
        // at 346; a marker at 360 overlaps it, so the text moves to 300, which leaves it 10 points
        // clear of the marker.
        if (mx + 8.0f > tx && mx - 8.0f < tx + size.x)
          tx = mx - 10.0f - size.x >= a.x + 4.0f ? mx - 10.0f - size.x : mx + 10.0f;
        dl->AddText(font, 11.0f, {tx, my - size.y / 2}, IM_COL32(255, 255, 255, 180), text.c_str());
      }
      dl->PopClipRect();
    }
  }
  ImGui::End();
  // Runs after the window has ended, so the changes show in the next frame; the caller writes the
  // view settings back.
  apply_playback(v, clicks, total);
}

}  // namespace

std::optional<gui::Rect> playback_bar_rect() {
  if (!gui::context_ready()) return std::nullopt;
  if (const auto* r = gui::memory().get<gui::Rect>(gui::id(kPlaybackBarKey))) return *r;
  return std::nullopt;
}

// Gives the rectangle stored when the switch had its own window, which is the case outside the
// Simulation view.
std::optional<gui::Rect> view_switch_rect() {
  if (!gui::context_ready()) return std::nullopt;
  if (const auto* r = gui::memory().get<gui::Rect>(gui::id(kViewSwitchKey))) return *r;
  return std::nullopt;
}

// Draws nothing without a GUI context, a free area or the view settings; the other resources are
// optional.
void render_viewport_overlay(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  const auto area = gui::free_rect();
  if (!area) return;
  const auto* view_in = ctx.try_res<ViewSettings>();
  if (!view_in) return;
  const gui::Rect R{round32(area->min_x), round32(area->min_y), round32(area->max_x), round32(area->max_y)};
  Edits e;
  e.view = *view_in;
  if (const auto* d = ctx.try_res<objects::DisplaySettings>()) e.display = *d;
  if (const auto* l = ctx.try_res<objects::LightingSettings>()) e.lighting = *l;
  if (const auto* t = ctx.try_res<objects::ThreadTextureSettings>()) e.texture = *t;
  if (const auto* f = ctx.try_res<theme::FabricColor>()) e.fabric = *f;
  const auto* env = ctx.try_res<hdri::EnvironmentLighting>();
  const auto* dialogs_res = ctx.try_res<file_dialog::Dialogs>();
  file_dialog::NativeDialogs* dialogs = dialogs_res ? dialogs_res->native.get() : nullptr;
  OverlayLocal& local = ctx.local<OverlayLocal>();

  // Starts 16 points lower when the rulers are shown, so the panel does not cover the top one.
  const float t = R.min_y + 8.0f + (e.view.show_rulers ? 16.0f : 0.0f);
  const float r = R.max_x - 8.0f, b = R.max_y - 8.0f, l = R.min_x + 8.0f;
  // The page's height limit: with the area's bottom at 800 and t at 24 it is 636. A low window
  // still gets 120, and the page scrolls.
  const float H = std::max(R.max_y - t - 140.0f, 120.0f);

  const auto* settings = ctx.try_res<preferences::EditorSettings>();
  const bool touch = settings && settings->ui_mode == preferences::UiMode::Touch;
  const auto* layout = ctx.try_res<ui_mode::TouchLayout>();
  if (!touch) {
    // The open flag belongs to the touch dialog. Clearing it here keeps the dialog from
    // reappearing when the user returns to touch mode.
    if (layout && layout->display_options_open) {
      ui_mode::TouchLayout next = *layout;
      next.display_options_open = false;
      ctx.set_if_neq(next);
    }
    ImGui::SetNextWindowPos({r, t}, ImGuiCond_Always, {1.0f, 0.0f});
    if (ImGui::Begin("##ui_viewport.display_options", nullptr, kAreaFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
      // Applies once per session, so the section starts closed and afterwards stays as the user
      // leaves it.
      ImGui::SetNextItemOpen(false, ImGuiCond_Once);
      if (ImGui::CollapsingHeader("Display options")) display_body(e, local, H, env, dialogs);
      // The command bar keeps clear of this area. A window's first frame
      // only measures it, so its place is known from the second frame on.
      if (!ImGui::IsWindowAppearing())
        gui::memory().insert(gui::id("ui_viewport.display_options_left"), ImGui::GetWindowPos().x);
    }
    ImGui::End();
  } else if (layout && layout->display_options_open) {
    const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
    gui::ModalOptions opts;
    opts.escape = keys && keys->just_pressed(engine::KeyCode::Escape);
    opts.min_width = std::min(R.width() - 32.0f, 460.0f);
    bool should_close = false;
    bool done = false;
    gui::begin_modal("ui_viewport.display_dialog", opts, &should_close);
    {
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + opts.min_width);
      gui::text(gui::TextStyle::Heading, "Display options");
      gui::space(8.0f);
      // The dialog's page may take 60 percent of the area's height, 540 of 900, but is allowed at
      // least 160 points.
      display_body(e, local, std::max(0.6f * R.height(), 160.0f), env, dialogs);
      gui::space(8.0f);
      ImGui::Separator();
      const float w = ImGui::CalcTextSize("Done").x + 2 * gui::metrics().button_margin.x;
      const float right = ImGui::GetCursorPosX() + opts.min_width;
      // Puts the button at the right edge, measured with its minimum touch width, and never left
      // of the row's start.
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - std::max(w, gui::metrics().min_interactive.x)));
      done = gui::button("Done");
      ImGui::PopTextWrapPos();
    }
    gui::end_modal();
    if (done || should_close) {
      // The resource is read-only here, so a changed copy is handed back.
      ui_mode::TouchLayout next = *layout;
      next.display_options_open = false;
      ctx.set_if_neq(next);
    }
  }

  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5.0f);
  // Tests the mode as the panel above left it. A click on the switch itself comes later, so it
  // changes the layout in the next frame.
  if (e.view.view_mode == ViewMode::Simulation) {
    playback_bar(e.view, ctx.try_res<objects::ObjectList>(), ctx.try_res<tools::ActiveToolIcons>(), R, l, b);
  } else {
    gui::memory().remove(gui::id(kPlaybackBarKey));
    ImGui::SetNextWindowPos({r, b}, ImGuiCond_Always, {1.0f, 1.0f});
    if (ImGui::Begin("##ui_viewport.view_mode", nullptr, kAreaFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
      view_mode_button(e.view, "Technical", ViewMode::Technical);
      gui::record_item("ui_viewport.view_mode", "Technical");
      ImGui::SameLine();
      view_mode_button(e.view, "Preview", ViewMode::Preview);
      gui::record_item("ui_viewport.view_mode", "Preview");
      ImGui::SameLine();
      view_mode_button(e.view, "Simulation", ViewMode::Simulation);
      gui::record_item("ui_viewport.view_mode", "Simulation");
      const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      gui::memory().insert(gui::id(kViewSwitchKey), gui::Rect{pos.x, pos.y, pos.x + size.x, pos.y + size.y});
    }
    ImGui::End();
  }
  ImGui::PopStyleVar();

  // Everything is written back here, after the last control has been drawn, and only where the
  // copy differs from the resource.
  ctx.set_if_neq(e.view);
  // The copy of a missing resource holds only defaults, so it is dropped and no resource is set
  // from it.
  if (ctx.contains_resource<objects::DisplaySettings>()) ctx.set_if_neq(e.display);
  if (ctx.contains_resource<objects::LightingSettings>()) ctx.set_if_neq(e.lighting);
  if (ctx.contains_resource<objects::ThreadTextureSettings>()) ctx.set_if_neq(e.texture);
  if (ctx.contains_resource<theme::FabricColor>()) ctx.set_if_neq(e.fabric);
  if (e.select_env || e.load_env) {
    if (auto m = ctx.try_res_mut<hdri::EnvironmentLighting>()) {
      // Compares through the read access first, so choosing the preset that is already selected
      // writes nothing.
      if (e.select_env && *e.select_env != m.get().selected) m->selected = *e.select_env;
      // Comes after the combo's choice, so a file loaded in the same frame is handled last.
      if (e.load_env) m->select_or_add_preset(*e.load_env);
    }
  }
}

}  // namespace ui_viewport
