#pragma once
// The declarative description of saved records: a table of fields per record
// (key, alias, whether it is required, when the writer leaves it out) and a
// table of cases per enumeration. One generic reader and one generic writer
// walk these tables, so every record follows the same rules.
// Internal to the codec's source files.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "files/io/codec.h"

namespace io::detail {

using ReadFn = bool (*)(JsonReader&, void*);
using WriteFn = void (*)(JsonWriter&, const void*);
using OmitFn = bool (*)(const void*);

enum class Need : std::uint8_t {
  Default,          // a missing key keeps the record's default value
  Required,         // "missing field" / "invalid length" when absent
  RequiredInArray,  // optional in the object form, required in the array form
};

struct Field {
  std::string_view key;
  ReadFn read = nullptr;
  WriteFn write = nullptr;
  OmitFn omit = nullptr;  // true: the writer leaves the key out
  Need need = Need::Default;
  std::string_view alias;  // an older name of the same key
  bool read_only = false;  // accepted when reading, never written

  constexpr Field required() const {
    Field f = *this;
    f.need = Need::Required;
    return f;
  }
  constexpr Field required_in_array() const {
    Field f = *this;
    f.need = Need::RequiredInArray;
    return f;
  }
  constexpr Field alias_of(std::string_view old_name) const {
    Field f = *this;
    f.alias = old_name;
    return f;
  }
  constexpr Field never_written() const {
    Field f = *this;
    f.read_only = true;
    return f;
  }
  constexpr Field omit_when(OmitFn fn) const {
    Field f = *this;
    f.omit = fn;
    return f;
  }
};

struct RecordDesc {
  std::string_view expected;  // "struct SavedObject", "struct variant SavedStitchStyle::Fill"
  std::span<const Field> fields;
};

bool read_record(JsonReader& r, const RecordDesc& d, void* rec);
void write_record(JsonWriter& w, const RecordDesc& d, const void* rec);
std::size_t match_key(const RecordDesc& d, std::string_view key);

// ---- field thunks built from member pointers

template <class M>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
  using record = C;
  using type = T;
};

// The value kind of a field: by default the read_json / write_json overloads
// of the member's type.
struct Auto {
  template <class T>
  static bool read(JsonReader& r, T& v) {
    return read_json(r, v);
  }
  template <class T>
  static void write(JsonWriter& w, const T& v) {
    write_json(w, v);
  }
};

template <auto M, class Kind>
bool read_member(JsonReader& r, void* rec) {
  using R = typename member_of<decltype(M)>::record;
  return Kind::read(r, static_cast<R*>(rec)->*M);
}

template <auto M, class Kind>
void write_member(JsonWriter& w, const void* rec) {
  using R = typename member_of<decltype(M)>::record;
  Kind::write(w, static_cast<const R*>(rec)->*M);
}

template <class T>
bool is_empty_value(const std::optional<T>& v) {
  return !v.has_value();
}
template <class T>
bool is_empty_value(const std::vector<T>& v) {
  return v.empty();
}
template <class T>
bool is_empty_value(const T& v) {
  return v == T{};
}
// A float that is not finite is written as 0.0, so it counts as zero.
inline bool is_empty_value(float v) { return !std::isfinite(v) || v == 0.0f; }

// Leaves the key out when the value is absent, empty or at its zero value.
template <auto M>
bool omit_if_empty(const void* rec) {
  using R = typename member_of<decltype(M)>::record;
  return is_empty_value(static_cast<const R*>(rec)->*M);
}

template <auto M, class Kind = Auto>
constexpr Field field(std::string_view key) {
  Field f;
  f.key = key;
  f.read = &read_member<M, Kind>;
  f.write = &write_member<M, Kind>;
  return f;
}

// ---- enumerations and tagged unions

enum class CaseKind : std::uint8_t {
  Unit,     // a bare name, or a one-key object whose value is null
  Record,   // a one-key object whose value is the variant's record
  Newtype,  // a one-key object whose value is the variant's single value
};

struct VariantCase {
  std::string_view name;
  CaseKind kind = CaseKind::Unit;
  // Unit: makes the variant current. Record and Newtype: makes it current and
  // reads its value.
  ReadFn read = nullptr;
  WriteFn write = nullptr;  // the value of a Record or Newtype case
};

struct VariantDesc {
  std::span<const VariantCase> cases;
  // What a bare name of a case with data is refused against: "struct
  // variant" or "newtype variant".
  std::string_view bare_expected = "struct variant";
};

// Reads an enumeration value; the matched case's read function stores it.
bool read_variant(JsonReader& r, const VariantDesc& d, void* out);
void write_variant(JsonWriter& w, const VariantDesc& d, std::size_t index, const void* value);
// The "unknown variant" message, or the case's position.
base::Result<std::size_t> match_case(const VariantDesc& d, std::string_view name);

// A plain enumeration: every case is a unit case.
bool read_unit_enum(JsonReader& r, std::span<const std::string_view> names, std::size_t& index);
void write_unit_enum(JsonWriter& w, std::span<const std::string_view> names, std::size_t index);

// Cases of a std::variant: alternative I's read thunk emplaces it and reads
// its value; the write thunk writes it.
template <class V, std::size_t I>
bool read_alternative(JsonReader& r, void* p) {
  auto& item = static_cast<V*>(p)->template emplace<I>();
  return read_json(r, item);
}
template <class V, std::size_t I>
bool set_alternative(JsonReader&, void* p) {
  static_cast<V*>(p)->template emplace<I>();
  return true;
}
template <class V, std::size_t I>
void write_alternative(JsonWriter& w, const void* p) {
  write_json(w, std::get<I>(*static_cast<const V*>(p)));
}

template <class V, std::size_t I>
constexpr VariantCase record_case(std::string_view name) {
  return {name, CaseKind::Record, &read_alternative<V, I>, &write_alternative<V, I>};
}
template <class V, std::size_t I>
constexpr VariantCase newtype_case(std::string_view name) {
  return {name, CaseKind::Newtype, &read_alternative<V, I>, &write_alternative<V, I>};
}
template <class V, std::size_t I>
constexpr VariantCase unit_case(std::string_view name) {
  return {name, CaseKind::Unit, &set_alternative<V, I>, nullptr};
}

}  // namespace io::detail

// Defines read_json / write_json of a record type from its field table.
#define IO_CODEC_RECORD_CODEC(T, EXPECTED, FIELDS)                                   \
  namespace {                                                                        \
  constexpr ::io::detail::RecordDesc k_desc_##T{EXPECTED, FIELDS};                   \
  }                                                                                  \
  bool read_json(::io::JsonReader& r, T& v) {                                        \
    return ::io::detail::read_record(r, k_desc_##T, &v);                             \
  }                                                                                  \
  void write_json(::io::JsonWriter& w, const T& v) {                                 \
    ::io::detail::write_record(w, k_desc_##T, &v);                                   \
  }

// The same with the key-table queries; used inside namespace io.
#define IO_CODEC_RECORD(T, EXPECTED, FIELDS)                                         \
  IO_CODEC_RECORD_CODEC(T, EXPECTED, FIELDS)                                         \
  template <>                                                                        \
  std::size_t match_field<T>(std::string_view key) {                                 \
    return ::io::detail::match_key(k_desc_##T, key);                                 \
  }                                                                                  \
  template <>                                                                        \
  std::vector<std::string_view> field_keys<T>() {                                    \
    std::vector<std::string_view> keys;                                              \
    for (const auto& f : k_desc_##T.fields) keys.push_back(f.key);                   \
    return keys;                                                                     \
  }

// Defines read_json / write_json of a plain enumeration from its names.
#define IO_CODEC_ENUM(T, ...)                                                        \
  namespace {                                                                        \
  constexpr std::string_view k_names_##T[] = {__VA_ARGS__};                          \
  }                                                                                  \
  bool read_json(::io::JsonReader& r, T& v) {                                        \
    std::size_t index = 0;                                                           \
    if (!::io::detail::read_unit_enum(r, k_names_##T, index)) return false;          \
    v = static_cast<T>(index);                                                       \
    return true;                                                                     \
  }                                                                                  \
  void write_json(::io::JsonWriter& w, const T& v) {                                 \
    ::io::detail::write_unit_enum(w, k_names_##T, static_cast<std::size_t>(v));      \
  }
