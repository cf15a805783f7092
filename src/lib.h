#pragma once

namespace lib {
// Assembles the application and runs it until the window closes.
// Returns the process exit status.
int run(int argc, char** argv);
}  // namespace lib
