#pragma once
// The pattern pickers' shared state: whether they show a list or a grid,
// and the swatch caches, which live for the whole run.

#include "engine/app.h"

namespace swatch_picker {

class SwatchPickerPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace swatch_picker
