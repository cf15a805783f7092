#include "base/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace base {
namespace {
std::atomic<FatalHandler> g_handler{nullptr};
}

void default_fatal_handler(std::string_view message, const std::source_location& where) {
  std::fprintf(stderr, "fatal at %s:%u:%u: %.*s\n", where.file_name(), unsigned(where.line()), unsigned(where.column()),
               int(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

FatalHandler set_fatal_handler(FatalHandler handler) { return g_handler.exchange(handler); }

FatalHandler fatal_handler() {
  FatalHandler h = g_handler.load();
  return h ? h : &default_fatal_handler;
}

void fatal(std::string_view message, const std::source_location& where) {
  fatal_handler()(message, where);
  // A handler that returns still ends the program: the invariant is broken.
  std::abort();
}

}  // namespace base
