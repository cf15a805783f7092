/*
 * Picks tick spacings from the camera scale, formats lengths, and paints both bands, the selection
 * extent, the pointer marker and the readout into the GUI's background draw list. render_rulers
 * runs the whole path: ruler_steps fixes the two steps, format_ruler_label words each labelled
 * tick, and readout_lines builds the box text. The readout's rectangle then goes through
 * merge_readout into GUI memory, the only state this code keeps between frames. The camera works
 * in world pixels, so millimetres are multiplied by kPx on the way to the screen and divided by it
 * on the way back.
 */
#include "app/drawing/ui_viewport/rulers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/document/canvas/canvas.h"
#include "app/shell/gui/gui.h"
#include "app/document/objects/design_memo.h"
#include "app/document/pointer/pointer.h"
#include "engine/components.h"
#include "engine/ctx.h"
#include "engine/render_camera.h"
#include "engine/window.h"
#include "model/objects/object_list.h"

namespace ui_viewport {

namespace {

constexpr float kPx = canvas::kPixelsPerMm;
// Both tables must ascend: ruler_steps takes the first entry that is wide enough and falls back to
// the last.
constexpr std::array<float, 9> kMmTable{5, 10, 25, 50, 100, 250, 500, 1000, 2500};
constexpr std::array<float, 10> kInchTable{0.125f, 0.25f, 0.5f, 1, 2, 5, 10, 25, 50, 100};
struct MinorCandidate {
  float inches;
  float mm;
};
// Each pair is one length in both units, mm = inches * 25.4, so 0.0625 goes with 1.5875. The order
// matters because the first match wins.
constexpr std::array<MinorCandidate, 8> kInchMinor{{{0.0625f, 1.5875f},
                                                     {0.125f, 3.175f},
                                                     {0.25f, 6.35f},
                                                     {0.5f, 12.7f},
                                                     {1, 25.4f},
                                                     {5, 127},
                                                     {10, 254},
                                                     {50, 1270}}};
constexpr ImU32 kEdge = IM_COL32(220, 215, 207, 255);
constexpr ImU32 kExtentFill = IM_COL32(89, 166, 255, 48);
constexpr ImU32 kExtentLine = IM_COL32(89, 166, 255, 255);

float unit_mm(objects::RulerUnit unit) { return unit == objects::RulerUnit::Inch ? 25.4f : 1.0f; }

// Snaps to 1/32 of a point, so 10.02 becomes 10.03125. merge_readout compares box corners with ==,
// and the snapping absorbs most smaller jitter in the canvas area.
float ruler_round32(float v) { return std::round(v * 32.0f) / 32.0f; }

std::string trimmed_decimals(double n, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, n);
  std::string s = buf;
  // Zeros are stripped only behind a decimal point, otherwise "100" would shrink to "1". "10.500"
  // becomes "10.5", and a tiny negative goes from "-0.000" to "-0" and then to "0".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// A ruler label at 9 points. The font's hyphen at that size is thinner than
// a pixel and faded out on a desktop display, so a negative value's sign is
// drawn as a crisp one-pixel bar of the hyphen's width instead.
void ruler_label(ImDrawList* dl, ImFont* font, ImVec2 at, ImU32 col, const std::string& label) {
  constexpr float kSize = 9.0f;
  if (label.empty() || label.front() != '-') {
    dl->AddText(font, kSize, at, col, label.c_str());
    return;
  }
  // The bar stops one point short of minus_w, which leaves a gap before the digits.
  const float minus_w = std::max(3.0f, font->CalcTextSizeA(kSize, FLT_MAX, 0.0f, "-").x);
  const float y = std::floor(at.y + kSize * 0.55f);
  const float x = std::round(at.x + 0.5f);
  dl->AddRectFilled({x, y}, {x + minus_w - 1.0f, y + 1.0f}, col);
  dl->AddText(font, kSize, {at.x + minus_w, at.y}, col, label.c_str() + 1);
}

}  // namespace

RulerSteps ruler_steps(float points_per_mm, objects::RulerUnit unit, float grid_spacing_mm) {
  const float u = unit_mm(unit);
  const bool inch = unit == objects::RulerUnit::Inch;
  const float* begin = inch ? kInchTable.data() : kMmTable.data();
  const std::size_t n = inch ? kInchTable.size() : kMmTable.size();
  // Stays at the largest step when the view is zoomed out so far that no entry reaches 55 points.
  float g = begin[n - 1];
  for (std::size_t i = 0; i < n; ++i) {
    if (u * begin[i] * points_per_mm >= 55.0f) {
      g = begin[i];
      break;
    }
  }
  RulerSteps steps;
  steps.label_mm = u * g;
  if (!inch) {
    // std::clamp hands a NaN straight back, so a non-finite spacing is replaced by 5 mm first.
    const float spacing = std::isfinite(grid_spacing_mm) ? grid_spacing_mm : 5.0f;
    steps.minor_mm = std::clamp(spacing, 0.5f, 100.0f);
  } else {
    // Starting at the label step means no minor ticks unless a candidate fits, since minor_drawn
    // needs a strictly smaller step.
    steps.minor_mm = steps.label_mm;
    for (const auto& c : kInchMinor) {
      const float ratio = g / c.inches;
      // The label step must be a whole multiple of the minor step so that labels fall on the minor
      // grid: 1 / 0.125 = 8 passes, while 25 / 10 = 2.5 would not.
      if (c.mm * points_per_mm >= 7.0f && c.inches < g && std::fabs(ratio - std::round(ratio)) < 0.001f) {
        steps.minor_mm = c.mm;
        break;
      }
    }
  }
  steps.minor_drawn = steps.minor_mm * points_per_mm >= 7.0f && steps.minor_mm < steps.label_mm;
  return steps;
}

std::string format_ruler_label(float value_mm, objects::RulerUnit unit) {
  const double n = double(value_mm) / double(unit_mm(unit));
  if (std::isnan(n)) return "0";
  const double r = std::round(n);
  // Tick positions carry float noise, so anything within 0.001 of a whole number prints as that
  // number. Infinities also come here, because inf - inf is NaN and fails the first test. The
  // limits are checked before the cast, which is undefined for values out of range. 3.175 mm in
  // inches is 0.125 and takes the decimal path below.
  if (std::fabs(n - r) < 0.001 || !std::isfinite(n)) {
    long long whole = 0;
    if (r >= double(INT_MAX)) whole = INT_MAX;
    else if (r <= double(INT_MIN)) whole = INT_MIN;
    else whole = static_cast<long long>(r);
    return std::to_string(whole);
  }
  return trimmed_decimals(n, 3);
}

std::string format_length(float length_mm, objects::RulerUnit unit) {
  char buf[64];
  if (unit == objects::RulerUnit::Inch) std::snprintf(buf, sizeof buf, "%.2f", double(length_mm) / 25.4);
  else std::snprintf(buf, sizeof buf, "%.1f", double(length_mm));
  return buf;
}

std::vector<std::string> readout_lines(std::optional<objects::Vec2> pointer_mm, bool mouse_input,
                                       const std::optional<objects::Bounds>& selection, objects::RulerUnit unit) {
  const std::string u = unit == objects::RulerUnit::Inch ? "in" : "mm";
  auto num = [&](float v) { return format_length(v, unit) + u; };
  std::vector<std::string> lines;
  if (pointer_mm && mouse_input) lines.push_back("X " + num(pointer_mm->x) + "   Y " + num(pointer_mm->y));
  if (selection) {
    const float cx = (selection->min_x + selection->max_x) / 2, cy = (selection->min_y + selection->max_y) / 2;
    lines.push_back("Selected:");
    lines.push_back("X " + num(cx) + "   Y " + num(cy));
    lines.push_back("W " + num(selection->max_x - selection->min_x) + "   H " + num(selection->max_y - selection->min_y));
  }
  return lines;
}

ReadoutRecord merge_readout(const std::optional<ReadoutRecord>& recorded, const gui::Rect& current, bool selection) {
  // A box recorded up to x = 120 stays that wide when the current text ends at 110, so the
  // recorded area does not shrink and grow with the digits. A changed selection flag or a moved
  // corner starts afresh, which lets the box become smaller again.
  if (recorded && recorded->selection == selection && recorded->box.min_x == current.min_x &&
      recorded->box.min_y == current.min_y) {
    gui::Rect r = recorded->box;
    r.max_x = std::max(r.max_x, current.max_x);
    r.max_y = std::max(r.max_y, current.max_y);
    return {r, selection};
  }
  return {current, selection};
}

unsigned readout_memory_key() { return gui::id("ui_viewport.ruler_readout"); }

std::optional<ReadoutRecord> recorded_readout() {
  if (!gui::context_ready()) return std::nullopt;
  if (const auto* r = gui::memory().get<ReadoutRecord>(readout_memory_key())) return *r;
  return std::nullopt;
}

void erase_recorded_readout() {
  if (gui::context_ready()) gui::memory().remove(readout_memory_key());
}

void render_rulers(engine::Ctx& ctx) {
  const auto* view_settings = ctx.try_res<objects::ViewSettings>();
  if (!view_settings || !view_settings->show_rulers) return;
  if (!gui::context_ready()) return;
  auto cams = ctx.query<const engine::Transform, const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto cam = cams.single();
  if (!cam) return;
  auto wins = ctx.query<const engine::Window>().with<engine::PrimaryWindow>();
  auto win = wins.single();
  if (!win) return;
  const auto area = gui::free_rect();
  if (!area) return;
  const gui::Rect c{ruler_round32(area->min_x), ruler_round32(area->min_y), ruler_round32(area->max_x), ruler_round32(area->max_y)};
  // The negated form also returns for NaN sizes, which a plain <= test would let through.
  if (!(c.width() > 32.0f) || !(c.height() > 32.0f)) return;
  const auto& [ce, t, proj] = *cam;
  const engine::CameraView view{{t.translation.x, t.translation.y}, proj.scale, std::get<1>(*win).logical()};
  // Guards the division below. A larger scale means zoomed out: scale 2 halves the points per
  // millimetre.
  const float s = proj.scale > 0 ? proj.scale : 1.0f;
  const float points_per_mm = kPx / s;
  const objects::RulerUnit unit = view_settings->ruler_unit;
  const RulerSteps steps = ruler_steps(points_per_mm, unit, view_settings->grid_spacing_mm);
  const float B = kRulerBand;

  const ImU32 fill = ImGui::GetColorU32(ImGuiCol_WindowBg);
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  const ImU32 marker = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ImFont* font = ImGui::GetFont();

  // The corner square is filled on its own and the bands start beyond it, so a translucent window
  // colour is not laid twice.
  dl->AddRectFilled({c.min_x + B, c.min_y}, {c.max_x, c.min_y + B}, fill);
  dl->AddRectFilled({c.min_x, c.min_y + B}, {c.min_x + B, c.max_y}, fill);
  dl->AddRectFilled({c.min_x, c.min_y}, {c.min_x + B, c.min_y + B}, fill);
  dl->AddLine({c.min_x + B, c.min_y + B}, {c.max_x, c.min_y + B}, kEdge, 1.0f);
  dl->AddLine({c.min_x + B, c.min_y + B}, {c.min_x + B, c.max_y}, kEdge, 1.0f);

  auto screen_x = [&](float mm) -> std::optional<float> {
    const auto p = engine::world_to_viewport(view, {mm * kPx, 0});
    return p ? std::optional<float>(p->x) : std::nullopt;
  };
  auto screen_y = [&](float mm) -> std::optional<float> {
    const auto p = engine::world_to_viewport(view, {0, mm * kPx});
    return p ? std::optional<float>(p->y) : std::nullopt;
  };
  // Iterates whole multiples of `step` over [a, b], bounded so that a
  // degenerate camera cannot make the loop long.
  auto each_multiple = [](float a, float b, float step, auto&& fn) {
    // Rounding outwards includes the multiple just outside each end, whose label can still reach
    // into view; the clip rectangle cuts the rest. A range of 12 to 61 with step 25 visits 0, 25,
    // 50 and 75. Multiplying the index by the step avoids a running sum's drift.
    const double lo = std::floor(double(a) / step), hi = std::ceil(double(b) / step);
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi - lo > 100000.0) return;
    for (double i = lo; i <= hi; i += 1.0) fn(float(i * step));
  };
  auto is_major = [&](float v) {
    // Measures the distance to the nearest label multiple on either side, so noise just below a
    // multiple counts too. With a label step of 25, -5 becomes 20 and lies 5 away, while 24.999
    // lies 0.001 away and is major.
    float r = std::fmod(v, steps.label_mm);
    if (r < 0) r += steps.label_mm;
    return std::min(r, steps.label_mm - r) < 0.01f;
  };

  for (int axis = 0; axis < 2; ++axis) {
    const bool horizontal = axis == 0;
    const auto w0 = horizontal ? engine::viewport_to_world(view, {c.min_x + B, c.min_y})
                               : engine::viewport_to_world(view, {c.min_x, c.min_y + B});
    const auto w1 = horizontal ? engine::viewport_to_world(view, {c.max_x, c.min_y})
                               : engine::viewport_to_world(view, {c.min_x, c.max_y});
    if (horizontal) dl->PushClipRect({c.min_x + B, c.min_y}, {c.max_x, c.min_y + B}, true);
    else dl->PushClipRect({c.min_x, c.min_y + B}, {c.min_x + B, c.max_y}, true);
    if (w0 && w1) {
      const float v0 = (horizontal ? w0->x : w0->y) / kPx, v1 = (horizontal ? w1->x : w1->y) / kPx;
      // The ends are sorted because each_multiple visits nothing when its range runs backwards.
      const float a = std::min(v0, v1), b = std::max(v0, v1);
      auto tick = [&](float at, float from, ImU32 col) {
        if (horizontal) dl->AddLine({at, c.min_y + from}, {at, c.min_y + B}, col, 1.0f);
        else dl->AddLine({c.min_x + from, at}, {c.min_x + B, at}, col, 1.0f);
      };
      if (steps.minor_drawn)
        each_multiple(a, b, steps.minor_mm, [&](float v) {
          // Skipped because the labelled pass below draws its own longer tick at this spot.
          if (is_major(v)) return;
          if (const auto at = horizontal ? screen_x(v) : screen_y(v)) tick(*at, 13.0f, weak);
        });
      each_multiple(a, b, steps.label_mm, [&](float v) {
        const auto at = horizontal ? screen_x(v) : screen_y(v);
        if (!at) return;
        tick(*at, 9.0f, text);
        const std::string label = format_ruler_label(v, unit);
        if (horizontal) {
          ruler_label(dl, font, {*at + 3, c.min_y + 1}, text, label);
        } else {
          // The left band's labels sit above their tick, so the text height is needed to end them
          // one point over it.
          const ImVec2 size = font->CalcTextSizeA(9.0f, FLT_MAX, 0.0f, label.c_str());
          ruler_label(dl, font, {c.min_x + 2, *at - 1 - size.y}, text, label);
        }
      });
    }
    // Outside the test above, so that the pushed clip rectangle is popped even when the camera
    // conversion fails.
    dl->PopClipRect();
  }

  const std::optional<objects::Bounds> sel = objects::memo_selection_bounds(ctx.world());
  if (sel) {
    const auto x0 = screen_x(sel->min_x), x1 = screen_x(sel->max_x);
    if (x0 && x1) {
      dl->PushClipRect({c.min_x + B, c.min_y}, {c.max_x, c.min_y + B}, true);
      dl->AddRectFilled({std::min(*x0, *x1), c.min_y}, {std::max(*x0, *x1), c.min_y + B}, kExtentFill);
      for (float x : {*x0, *x1}) dl->AddLine({x, c.min_y}, {x, c.min_y + B}, kExtentLine, 1.0f);
      dl->PopClipRect();
    }
    const auto y0 = screen_y(sel->min_y), y1 = screen_y(sel->max_y);
    if (y0 && y1) {
      dl->PushClipRect({c.min_x, c.min_y + B}, {c.min_x + B, c.max_y}, true);
      dl->AddRectFilled({c.min_x, std::min(*y0, *y1)}, {c.min_x + B, std::max(*y0, *y1)}, kExtentFill);
      for (float y : {*y0, *y1}) dl->AddLine({c.min_x, y}, {c.min_x + B, y}, kExtentLine, 1.0f);
      dl->PopClipRect();
    }
  }

  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  std::optional<objects::Vec2> pointer_mm;
  bool mouse = true;
  if (ptr && ptr->screen) {
    const float px = ptr->screen->x, py = ptr->screen->y;
    if (c.min_x + B <= px && px <= c.max_x) dl->AddLine({px, c.min_y}, {px, c.min_y + B}, marker, 1.0f);
    if (c.min_y + B <= py && py <= c.max_y) dl->AddLine({c.min_x, py}, {c.min_x + B, py}, marker, 1.0f);
    if (const auto w = engine::viewport_to_world(view, *ptr->screen)) pointer_mm = objects::Vec2(w->x / kPx, w->y / kPx);
    // Touch input still gets the marker lines, but readout_lines leaves out its X/Y line.
    mouse = ptr->source == pointer::PointerSource::Mouse;
  }

  const auto lines = readout_lines(pointer_mm, mouse, sel, unit);
  if (lines.empty()) {
    // Without this the command bar would go on avoiding a box that is no longer drawn.
    erase_recorded_readout();
    return;
  }
  std::string joined;
  for (const auto& l : lines) joined += (joined.empty() ? "" : "\n") + l;
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, joined.c_str());
  // 22 is the 16-point band plus a gap of 6. Text of 80 x 26 points in an area starting at 0, 0
  // gives a box from 22, 22 to 114, 54.
  const gui::Rect box{c.min_x + 22, c.min_y + 22, c.min_x + 22 + size.x + 12, c.min_y + 22 + size.y + 6};
  // Only the record grows; the box painted below keeps the size of the current text.
  gui::memory().insert(readout_memory_key(), merge_readout(recorded_readout(), box, sel.has_value()));
  dl->AddRectFilled({box.min_x, box.min_y}, {box.max_x, box.max_y}, fill, 4.0f);
  dl->AddRect({box.min_x + 0.5f, box.min_y + 0.5f}, {box.max_x - 0.5f, box.max_y - 0.5f}, kEdge, 4.0f, 0, 1.0f);
  dl->AddText(font, 11.0f, {box.min_x + 6, box.min_y + 3}, text, joined.c_str());
}

}  // namespace ui_viewport
