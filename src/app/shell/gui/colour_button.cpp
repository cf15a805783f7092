/*
 * Edits an 8-bit colour through the toolkit's float picker and reports a change only when the
 * stored bytes differ.
 */
#include "app/shell/gui/colour_button.h"

#include <imgui.h>

#include <cmath>
#include <cstdint>

namespace gui {

bool colour_button(const char* id, objects::Rgb& c) {
  float v[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
  if (!ImGui::ColorEdit3(id, v, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                    ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_DisplayRGB |
                                    ImGuiColorEditFlags_InputRGB))
    return false;
  // Rounding, not truncating, brings an untouched channel back to its byte: 128 divided and
  // multiplied by 255 might land just under 128.
  const objects::Rgb next{static_cast<std::uint8_t>(std::lround(v[0] * 255.0f)),
                          static_cast<std::uint8_t>(std::lround(v[1] * 255.0f)),
                          static_cast<std::uint8_t>(std::lround(v[2] * 255.0f))};
  if (next == c) return false;
  c = next;
  return true;
}

}  // namespace gui
