#pragma once
// Text boxes in the editor: the re-layout each frame, the edited box
// following the selection, placing a box with "Create Text", moving and
// resizing boxes with the Select tool, their frames and handles, and the
// side panel's "Text box" section.

#include <array>
#include <cstdint>

#include "engine/app.h"
#include "model/objects/path.h"

namespace text_box {

// Moving or resizing a box with the Select tool. kind 0: idle, 1: moving,
// 2: resizing with `handle`.
struct TextBoxDrag {
  std::uint8_t kind = 0;
  std::uint8_t handle = 0;
  std::uint32_t box = 0;
  objects::Vec2 last;
  std::array<float, 4> start{};  // min x, min y, max x, max y at the press
  bool operator==(const TextBoxDrag&) const = default;
};

void regenerate_text_boxes_system(engine::Ctx& ctx);
void sync_text_box_selection_system(engine::Ctx& ctx);
void handle_text_box_placement(engine::Ctx& ctx);
void handle_text_box_interaction(engine::Ctx& ctx);
void draw_text_box_handles(engine::Ctx& ctx);

class TextBoxPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace text_box
