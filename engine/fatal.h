#pragma once
// The engine reports broken invariants through the shared fatal handler.

#include "base/fatal.h"

namespace engine {
using base::default_fatal_handler;
using base::fatal;
using base::fatal_handler;
using base::FatalHandler;
using base::set_fatal_handler;
}  // namespace engine
