#pragma once
// The validation plugin: keeps the design statistics up to date and draws
// the overlays over the canvas (rulers, display options, playback bar).

#include "engine/app.h"

namespace validation {

// Rebuilds ValidationResults whenever the object list was written since the
// last run (on its first run always).
void run_validation(engine::Ctx& ctx);

class ValidationPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace validation
