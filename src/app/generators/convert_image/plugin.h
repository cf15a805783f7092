#pragma once
// The picture-to-stitches wizard's systems and plugin.

#include "engine/app.h"

namespace convert_image {

// Answers ConvertImageRequest: the picture dialog, then the decode.
void handle_open_convert_image(engine::Ctx& ctx);
// Runs the wizard's pipeline once a frame.
void handle_pipeline(engine::Ctx& ctx);
// Draws the wizard and applies what was clicked.
void render_convert_modal(engine::Ctx& ctx);

class ConvertImagePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace convert_image
