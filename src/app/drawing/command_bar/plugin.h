#pragma once
// The command bar's plugin: the touch layout's flags, the command bar and
// the two per-frame UI-mode systems (UI scale, orientation).

#include "engine/app.h"

namespace command_bar {

class CommandBarPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace command_bar
