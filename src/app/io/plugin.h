#pragma once
// File commands. So far only the answer to the window's close request.

#include "engine/app.h"

namespace io {

// Reads the window's close requests. The design cannot have unsaved
// changes yet, so a close request ends the application at once with exit
// status 0.
void handle_close_requested(engine::Ctx& ctx);

class IoPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace io
