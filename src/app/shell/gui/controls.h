#pragma once
// Controls that take the style's sizes into account where the toolkit's
// own would not: a slider whose value stays readable beside its grab and
// a combo box whose open list follows the style's combo height.

#include <imgui.h>

#include <cstdint>

namespace gui {

// A slider with its value written to its right rather than inside the
// frame, where the grab (wide at touch sizes) covers it. `width` is the
// slider's and the value's together (0: the current item width); a label
// before "##" in `id` follows the value. The slider is the last item after
// the call.
bool slider_float(const char* id, float* v, float min, float max, const char* format, float width = 0.0f,
                  ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp);
// The same for a whole count; `format` takes one unsigned long long.
bool slider_u64(const char* id, std::uint64_t* v, std::uint64_t min, std::uint64_t max, const char* format,
                float width = 0.0f, ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp);

// A combo box whose open list is at most the style's combo height (taller
// in the touch layout) and at least as wide as the box.
bool begin_combo(const char* id, const char* preview, ImGuiComboFlags flags = 0);

}  // namespace gui
