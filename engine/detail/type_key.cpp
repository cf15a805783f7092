#include "engine/detail/type_key.h"

namespace engine::detail {

std::string type_name(TypeKey key) {
  // The signature reads "... type_key() [with T = NAME; ...]" (GCC) or
  // "... type_key() [T = NAME]" (Clang).
  std::string_view s = key->signature;
  for (std::string_view marker : {std::string_view("T = ")}) {
    auto at = s.find(marker);
    if (at == std::string_view::npos) continue;
    s.remove_prefix(at + marker.size());
    auto end = s.find_first_of(";]");
    return std::string(s.substr(0, end));
  }
  return std::string(s);
}

}  // namespace engine::detail
