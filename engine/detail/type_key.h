#pragma once
// A unique key per C++ type (the address of a per-type static), with a
// readable type name for messages.

#include <string>
#include <string_view>

namespace engine::detail {

struct TypeInfo {
  const char* signature;  // the compiler's pretty signature of type_key<T>()
};
using TypeKey = const TypeInfo*;

template <class T>
TypeKey type_key() {
  static const TypeInfo info{__PRETTY_FUNCTION__};
  return &info;
}

// "objects::ObjectList" for type_key<objects::ObjectList>().
std::string type_name(TypeKey key);

}  // namespace engine::detail
