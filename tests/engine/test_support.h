#pragma once
// Helpers shared by the engine tests.

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/fatal.h"

namespace engine_test {

// Thrown by the test fatal handler so a broken invariant can be observed
// with EXPECT_THROW instead of ending the test program.
struct FatalCalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Replaces the fatal handler for the lifetime of the guard.
class ThrowOnFatal {
 public:
  ThrowOnFatal() : previous_(engine::set_fatal_handler(&handler)) {}
  ~ThrowOnFatal() { engine::set_fatal_handler(previous_); }

 private:
  static void handler(std::string_view message, const std::source_location&) {
    throw FatalCalled(std::string(message));
  }
  engine::FatalHandler previous_;
};

}  // namespace engine_test
