#pragma once
// Broken invariants. `fatal` ends the program through a replaceable handler:
// the application shell installs its crash hook here before any engine thread
// exists; the default handler prints the message and its source location to
// standard error and aborts.

#include <source_location>
#include <string_view>

namespace base {

// Called with the failure's message and where `fatal` was called. A handler
// is expected not to return (end the process, or throw in a test); when it
// does return, `fatal` aborts.
using FatalHandler = void (*)(std::string_view message, const std::source_location& where);

// Installs `handler` (nullptr restores the default) and returns the previous
// one. Safe to call from any thread.
FatalHandler set_fatal_handler(FatalHandler handler);
FatalHandler fatal_handler();

// The default handler: prints "fatal at FILE:LINE:COL: MESSAGE" to stderr and
// calls std::abort().
void default_fatal_handler(std::string_view message, const std::source_location& where);

// Reports a broken invariant and does not return.
[[noreturn]] void fatal(std::string_view message,
                        const std::source_location& where = std::source_location::current());

}  // namespace base
