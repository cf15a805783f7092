#pragma once
// Saved records as in-memory JSON values: multi-object editing snapshots an
// object's editable fields as values and reads a changed field back; motif
// definitions and stitch presets travel in the same form.
//
// Reading follows the design-file reader's rules (same keys, aliases,
// defaults and error texts) with one stricter rule: the content of a variant
// with named fields must be an object. Writing gives every field of a record,
// absent optional values as null (an absent "motif" or "hoop_id" is left
// out); floats hold the exact value of the 32-bit float, and objects list
// their members by name.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/result.h"

namespace io {

// Reads a saved record (or a list or optional of one) from a value. The
// failure's message is the reader's own; nothing else is changed.
// Defined for the record types of the design file: styles and their nested
// records, objects, paths, colours, colour sources and tie settings.
template <class T>
base::Result<T> from_value(const nlohmann::json& value);

// The value of a saved record. Never fails.
template <class T>
nlohmann::json to_value(const T& record);

// The record as pretty-printed JSON text at nesting level `level`, with
// `indent` spaces a level: each member and array element on its own line,
// members in declared order, "[]" for an empty array. The stitch presets
// file writes a style as the member "style" this way.
template <class T>
std::string to_pretty_text(const T& record, int indent, int level);

}  // namespace io
