#pragma once
// The objects plugin: inserts the design and the view, display, lighting and
// selection-tool resources, and registers the generator edit request.

#include "engine/app.h"

namespace objects {

class ObjectsPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace objects
