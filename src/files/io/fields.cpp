/*
 * Reads and writes JSON records and enumerations by walking descriptor tables. The record reader
 * picks the object or array form from the first character of the value, then hands each value to
 * its field's read thunk, which gets the record as an untyped pointer. Enumeration readers share
 * one head routine that turns a name into a case index; for a variant, that case's thunk then
 * reads the data and the object is closed. A false return ends the read, and the target may by
 * then be partly filled.
 */
#include "files/io/fields.h"

namespace io::detail {

// Returns the table size when nothing matches, so callers must compare before indexing. A key and
// its alias give the same index, so an object holding both counts as a duplicate.
std::size_t match_key(const RecordDesc& d, std::string_view key) {
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const Field& f = d.fields[i];
    if (f.key.size() == key.size() && f.key == key) return i;
    if (!f.alias.empty() && f.alias.size() == key.size() && f.alias == key) return i;
  }
  return d.fields.size();
}

namespace {

bool read_object_form(JsonReader& r, const RecordDesc& d, void* rec) {
  if (!r.begin_object()) return false;
  // One bit per table position, which limits a table to 64 fields.
  std::uint64_t seen = 0;
  for (bool first = true;; first = false) {
    std::string_view key;
    bool has;
    if (!r.next_key(key, has, first)) return false;
    if (!has) break;
    const std::size_t i = match_key(d, key);
    if (i == d.fields.size()) {
      // The value of an unknown key still has to be consumed, or the next key would be looked for
      // in the middle of it. Unknown keys set no bit, so they may repeat.
      if (!r.colon() || !r.skip_value()) return false;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (seen & bit) return r.fail("duplicate field `" + std::string(d.fields[i].key) + "`");
    seen |= bit;
    if (!r.colon() || !d.fields[i].read(r, rec)) return false;
  }
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    // RequiredInArray fields may be missing here; only the array form insists on them.
    if (d.fields[i].need == Need::Required && !(seen & (std::uint64_t{1} << i)))
      return r.fail("missing field `" + std::string(d.fields[i].key) + "`");
  }
  return true;
}

bool read_array_form(JsonReader& r, const RecordDesc& d, void* rec) {
  if (!r.begin_array()) return false;
  const std::size_t n = d.fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    bool has;
    if (!r.next_element(has, i == 0)) return false;
    if (!has) {
      // The array ended: later fields keep their defaults unless one of them
      // must be given.
      for (std::size_t j = i; j < n; ++j) {
        // The length reported is the position of the first absent field that must be given. With
        // five fields, an array ending after two, and only the last field required, it is 4.
        if (d.fields[j].need != Need::Default)
          return r.fail("invalid length " + std::to_string(j) + ", expected " +
                        std::string(d.expected) + " with " + std::to_string(n) + " elements");
      }
      return true;
    }
    if (!d.fields[i].read(r, rec)) return false;
  }
  return r.end_array();
}

template <class NameAt>
std::string unknown_variant(std::string_view name, std::size_t count, NameAt name_at) {
  std::vector<std::string_view> names(count);
  for (std::size_t i = 0; i < count; ++i) names[i] = name_at(i);
  return "unknown variant `" + std::string(name) + "`, expected " +
         expected_one_of(names.data(), names.size());
}

// Reads an enumeration value up to its data. Sets index to the matched case;
// with_data is true when the reader stands before the value of a one-key
// object, which the caller reads before closing the object.
template <class NameAt, class KindAt>
bool read_enum_head(JsonReader& r, std::size_t count, NameAt name_at, KindAt kind_at,
                    std::string_view bare_expected, std::size_t& index, bool& with_data) {
  auto match = [&](std::string_view name) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view n = name_at(i);
      if (n.size() == name.size() && n == name) {
        index = i;
        return true;
      }
    }
    return r.fail(unknown_variant(name, count, name_at));
  };
  with_data = false;
  int c;
  if (!r.expect_value(c)) return false;
  if (c == '"') {
    std::string_view name;
    if (!r.read_string_view(name, "variant identifier") || !match(name)) return false;
    // The name is known but its data is absent, so a bare string will not do for a Record or
    // Newtype case.
    if (kind_at(index) != CaseKind::Unit)
      return r.fail("invalid type: unit variant, expected " + std::string(bare_expected));
    return true;
  }
  if (c != '{') return r.unexpected_value();
  if (!r.begin_object()) return false;
  std::string_view name;
  bool has;
  if (!r.next_key(name, has, true)) return false;
  if (!has) return r.fail("expected value");
  if (!match(name) || !r.colon()) return false;
  // The form {"Name": null} is consumed here up to its closing brace. with_data stays false, so
  // the caller does not close the object a second time.
  if (kind_at(index) == CaseKind::Unit) return r.read_null() && r.end_variant_object();
  with_data = true;
  return true;
}

}  // namespace

bool read_record(JsonReader& r, const RecordDesc& d, void* rec) {
  int c;
  if (!r.expect_value(c)) return false;
  if (c == '{') return read_object_form(r, d, rec);
  if (c == '[') return read_array_form(r, d, rec);
  return r.invalid_type(d.expected);
}

void write_record(JsonWriter& w, const RecordDesc& d, const void* rec) {
  w.begin_object();
  for (const Field& f : d.fields) {
    if (f.read_only) continue;
    // In value form an omit rule is overridden for these two keys: they are written even when
    // empty.
    if (f.omit && f.omit(rec) && (!w.value_form() || f.key == "motif" || f.key == "hoop_id"))
      continue;
    w.key(f.key);
    f.write(w, rec);
  }
  w.end_object();
}

bool read_variant(JsonReader& r, const VariantDesc& d, void* out) {
  std::size_t index = 0;
  bool with_data = false;
  auto name_at = [&](std::size_t i) { return d.cases[i].name; };
  auto kind_at = [&](std::size_t i) { return d.cases[i].kind; };
  if (!read_enum_head(r, d.cases.size(), name_at, kind_at, d.bare_expected, index, with_data))
    return false;
  // In value form a Record case must hold an object, although read_record itself would take an
  // array. Newtype cases are not tested, since their single value may be an array.
  if (with_data && r.value_form() && d.cases[index].kind == CaseKind::Record && r.peek() == '[')
    return r.invalid_type(d.bare_expected);
  // A std::variant thunk emplaces its alternative before reading it, so a failed read has already
  // replaced the old value of out.
  if (!d.cases[index].read(r, out)) return false;
  return !with_data || r.end_variant_object();
}

void write_variant(JsonWriter& w, const VariantDesc& d, std::size_t index, const void* value) {
  const VariantCase& c = d.cases[index];
  // Must return early: unit_case leaves the write pointer null.
  if (c.kind == CaseKind::Unit) {
    w.string(c.name);
    return;
  }
  w.begin_object();
  w.key(c.name);
  c.write(w, value);
  w.end_object();
}

base::Result<std::size_t> match_case(const VariantDesc& d, std::string_view name) {
  for (std::size_t i = 0; i < d.cases.size(); ++i)
    if (d.cases[i].name == name) return i;
  return base::error(unknown_variant(name, d.cases.size(), [&](std::size_t i) { return d.cases[i].name; }));
}

bool read_unit_enum(JsonReader& r, std::span<const std::string_view> names, std::size_t& index) {
  bool with_data = false;
  // Each case is reported as Unit, so with_data stays false and nothing is left to close after the
  // call.
  return read_enum_head(
      r, names.size(), [&](std::size_t i) { return names[i]; },
      [](std::size_t) { return CaseKind::Unit; }, "unit", index, with_data);
}

void write_unit_enum(JsonWriter& w, std::span<const std::string_view> names, std::size_t index) {
  // The index is not checked and must be below names.size().
  w.string(names[index]);
}

}  // namespace io::detail
