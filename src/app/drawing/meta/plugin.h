#pragma once
// The Meta tool's plugin: the placing mode and the per-frame canvas input of
// the tool on the primary object.

#include "engine/app.h"

namespace engine {
class Ctx;
}

namespace meta {

// System: one frame of the Meta tool.
void handle_meta_input(engine::Ctx& ctx);

class MetaPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace meta
