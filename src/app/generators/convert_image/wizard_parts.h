#pragma once
// The pieces of the wizard's window that wizard.cpp lays out: the preview
// pane (picture, overlays, pointer tools) and the panel of the current step.

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "app/generators/convert_image/brush.h"
#include "app/generators/convert_image/state.h"
#include "app/shell/gui/gui.h"

namespace engine {
class Ctx;
}

namespace convert_image {

// Name under which the wizard's widgets are recorded for the window tests.
inline constexpr const char* kWizardId = "convert_image";

// Textures of the open wizard; they follow the state's versions.
struct WizardTextures {
  gui::Texture preview;
  std::uint64_t preview_version = 0;
  // The preview's texels while a worker scales the picture down.
  struct PreviewTexels {
    std::mutex mutex;
    std::optional<RgbaImage> image;
  };
  std::shared_ptr<PreviewTexels> preview_texels;
  engine::BackgroundTask preview_task;
  // The working grid as the preview shows it ("Original", and dimmed under
  // the labels).
  gui::Texture work;
  std::optional<std::uint64_t> work_version;
  // The colour labels over the picture on the Refine step: rebuilt whole
  // when the labels changed otherwise than by the brush, patched where the
  // brush went.
  gui::Texture paint;
  std::optional<std::uint64_t> paint_labels_version;
  std::uint32_t paint_step = 1, paint_work_width = 0, paint_work_height = 0;
  // A whole rebuild of the labels' texels under way on a worker: the grid
  // and step it was made for, and its texels once they are in. The texture
  // on screen stays until they are.
  struct PaintRebuild {
    std::uint64_t labels_version = 0;
    std::uint32_t step = 1, work_width = 0, work_height = 0, width = 0, height = 0;
    std::mutex mutex;
    std::optional<std::vector<std::uint8_t>> rgba;
  };
  std::shared_ptr<PaintRebuild> paint_rebuild;
  engine::BackgroundTask paint_task;
  PaintRebuildWatch paint_watch;
};


// The picture at the view's pan and zoom with the step's overlays, in one
// pane or (from the second step on, with split view) beside the working
// picture, over panes filled with `background`; under them the split switch
// and the step's hint, all within `size`. Applies the pointer input of the
// step's tools.
void preview_pane(engine::Ctx& ctx, ConvertImageState& s, const WizardTextures& tex, ImVec2 size,
                  ImU32 background, Instant now);
// A pane's caption: small light text in a dark box at its top-left corner.
void pane_tag(ImVec2 pane_min, std::string_view text);

// The current step's sections beside the preview; edits go straight into
// the state.
void step_panel(ConvertImageState& s, Instant now);

}  // namespace convert_image
