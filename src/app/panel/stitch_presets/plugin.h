#pragma once
// The stitch presets while the editor runs: the library is read from
// stitch_presets.json in the per-user folder when the application is
// assembled, before the first frame.

#include "engine/app.h"

namespace stitch_presets {

class StitchPresetsPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace stitch_presets
