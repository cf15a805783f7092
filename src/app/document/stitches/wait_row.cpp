/*
 * Polls the number of stitching jobs still out and turns it into a progress row and a WaitStep. A
 * wait opens by storing the current count; each later step counts again and ends the wait once the
 * count is zero or the row reports a cancel. StitchWait carries the state between frames, so the
 * caller passes the same one to start and to each step.
 */
#include "app/document/stitches/wait_row.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/stitches/plugin.h"

namespace stitches {

float StitchWait::fraction(std::size_t left) {
  // The peak is raised before the subtraction, which is unsigned and would wrap if jobs were
  // added: begun with 4, a count of 6 gives 0, and then 3 gives 0.5.
  most = std::max(most, left);
  return most == 0 ? 1.0f : static_cast<float>(most - left) / static_cast<float>(most);
}

std::string stitching_caption(const StitchWait& wait, std::size_t left) {
  const std::size_t most = std::max(wait.most, left);
  return "Stitching\u2026 " + std::to_string(most - left) + " of " + std::to_string(most);
}

bool stitching_wait_row(const WaitRow& row, StitchWait& wait, std::size_t left) {
  // Taken before the GUI check, so the peak is kept up even when nothing is drawn.
  const float fraction = wait.fraction(left);
  if (!gui::context_ready()) return false;
  bool should_close = false;
  if (!row.in_open_window) {
    gui::ModalOptions options;
    options.min_width = row.width;
    gui::begin_modal(row.id, options, &should_close);
  }
  if (!row.heading.empty()) gui::text(gui::TextStyle::Heading, row.heading);
  // A string view need not end in a zero byte, so both ends are passed.
  if (!row.detail.empty()) ImGui::TextUnformatted(row.detail.data(), row.detail.data() + row.detail.size());
  gui::space(10.0f);
  ImGui::ProgressBar(fraction, {row.width, 0.0f}, stitching_caption(wait, left).c_str());
  gui::space(14.0f);
  const bool cancel = gui::button("Cancel");
  gui::record_item(row.id, "Cancel");
  if (!row.in_open_window) gui::end_modal();
  return cancel || should_close;
}

bool start_stitch_wait(engine::World& world, StitchWait& wait) {
  const std::size_t left = stitching_jobs(world);
  if (left == 0) return false;
  wait.begin(left);
  return true;
}

WaitStep step_stitch_wait(engine::World& world, StitchWait& wait, const WaitRow& row) {
  if (!wait.waiting) return WaitStep::Cancelled;
  const std::size_t left = stitching_jobs(world);
  if (left == 0) {
    wait.waiting = false;
    return WaitStep::Ready;
  }
  if (stitching_wait_row(row, wait, left)) {
    wait.waiting = false;
    return WaitStep::Cancelled;
  }
  return WaitStep::Waiting;
}

WaitStep step_stitch_wait(engine::World& world, StitchWait& wait, std::string_view id, std::string_view heading,
                          std::string_view detail) {
  return step_stitch_wait(world, wait, WaitRow{id, heading, detail});
}

}  // namespace stitches
