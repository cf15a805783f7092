/*
 * Shows the progress of a wait from the number of jobs left and the largest number seen, and
 * reports a wish to cancel; ending the wait is up to the caller.
 */
#include "app/stitches/wait_row.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/gui/gui.h"
#include "app/gui/widgets.h"

namespace stitches {

float StitchWait::fraction(std::size_t left) {
  // Raising `most` first keeps the unsigned subtraction from wrapping: with most 8, left 6 gives
  // 0.25, while left 10 raises most to 10 and gives 0.
  most = std::max(most, left);
  return most == 0 ? 1.0f : static_cast<float>(most - left) / static_cast<float>(most);
}

std::string stitching_caption(const StitchWait& wait, std::size_t left) {
  const std::size_t most = std::max(wait.most, left);
  return "Stitching\u2026 " + std::to_string(most - left) + " of " + std::to_string(most);
}

bool stitching_wait_row(std::string_view id, std::string_view heading, StitchWait& wait, std::size_t left) {
  // Comes before the context check so that `most` is kept up even when nothing is drawn.
  const float fraction = wait.fraction(left);
  if (!gui::context_ready()) return false;
  gui::ModalOptions options;
  options.min_width = 340.0f;
  bool should_close = false;
  gui::begin_modal(id, options, &should_close);
  gui::text(gui::TextStyle::Heading, heading);
  gui::space(10.0f);
  ImGui::ProgressBar(fraction, {340.0f, 0.0f}, stitching_caption(wait, left).c_str());
  gui::space(14.0f);
  const bool cancel = gui::button("Cancel");
  gui::record_item(id, "Cancel");
  gui::end_modal();
  return cancel || should_close;
}

}  // namespace stitches
