#pragma once
// The file commands' plugin: the design resources, the request messages
// and the file-command systems, chained in the Menu GUI set so that a
// request written by a shortcut or a menu is carried out in the same frame.

#include "engine/app.h"

namespace io {

class IoPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace io
