#include "files/io/value.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "files/io/codec.h"

namespace io {
namespace {

// The shortest text of a 32-bit float reads back as the nearest double; the
// value form holds the float's exact value instead. Every float of a saved
// record is a 32-bit float, so each one is narrowed and widened again.
void widen_floats(nlohmann::json& v) {
  if (v.is_number_float()) {
    v = static_cast<double>(static_cast<float>(v.get<double>()));
  } else if (v.is_structured()) {
    for (auto& item : v) widen_floats(item);
  }
}

template <class T>
std::string value_form_text(const T& record) {
  std::string text;
  JsonWriter w(text);
  w.set_value_form(true);
  write_json(w, record);
  return text;
}

}  // namespace

template <class T>
base::Result<T> from_value(const nlohmann::json& value) {
  // Strings with bytes that are not UTF-8 are read with U+FFFD in their
  // place, as the design file reads them.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  JsonReader r(text);
  r.set_value_form(true);
  T record{};
  if (!read_json(r, record) || !r.finish()) return base::error(r.error().message);
  return record;
}

template <class T>
nlohmann::json to_value(const T& record) {
  nlohmann::json v = nlohmann::json::parse(value_form_text(record));
  widen_floats(v);
  return v;
}

template <class T>
std::string to_pretty_text(const T& record, int indent, int level) {
  // Parsed in declared order and printed again; the numbers keep their
  // shortest text because a double prints as the shortest text that reads
  // back as it, and that text is the float's own.
  const auto tree = nlohmann::ordered_json::parse(value_form_text(record));
  std::string text = tree.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  if (level <= 0 || indent <= 0) return text;
  const std::string pad(static_cast<std::size_t>(level * indent), ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out += pad;
  }
  return out;
}

#define IO_VALUE_CODEC(T)                                                      \
  template base::Result<T> from_value<T>(const nlohmann::json&);               \
  template nlohmann::json to_value<T>(const T&);                               \
  template std::string to_pretty_text<T>(const T&, int, int);

IO_VALUE_CODEC(Rgb)
IO_VALUE_CODEC(Point)
IO_VALUE_CODEC(std::optional<Point>)
IO_VALUE_CODEC(std::optional<ColorSource>)
IO_VALUE_CODEC(ColorSource)
IO_VALUE_CODEC(std::optional<TieSettings>)
IO_VALUE_CODEC(TieSettings)
IO_VALUE_CODEC(TiePattern)
IO_VALUE_CODEC(SavedStitchStyle)
IO_VALUE_CODEC(FillStyle)
IO_VALUE_CODEC(SavedFillAlgorithm)
IO_VALUE_CODEC(SavedFillRule)
IO_VALUE_CODEC(SavedGradientShape)
IO_VALUE_CODEC(std::optional<SavedFillGradient>)
IO_VALUE_CODEC(std::vector<SavedGradientStop>)
IO_VALUE_CODEC(SavedUnderlaySettings)
IO_VALUE_CODEC(SavedRedwork)
IO_VALUE_CODEC(SavedSatinUnderlaySettings)
IO_VALUE_CODEC(std::optional<SavedSatinPattern>)
IO_VALUE_CODEC(std::optional<SavedTatamiPattern>)
IO_VALUE_CODEC(std::optional<SavedSatinMotif>)
IO_VALUE_CODEC(SavedSatinMotif)
IO_VALUE_CODEC(SavedMotifFit)
IO_VALUE_CODEC(std::vector<std::optional<SlotColor>>)
IO_VALUE_CODEC(std::vector<SavedPatternNode>)
IO_VALUE_CODEC(std::vector<SavedStitchPoint>)
IO_VALUE_CODEC(std::optional<SavedShapeDef>)
IO_VALUE_CODEC(SavedShapeKind)
IO_VALUE_CODEC(SavedObject)
IO_VALUE_CODEC(std::vector<SavedObject>)
IO_VALUE_CODEC(SavedSubpath)
IO_VALUE_CODEC(std::vector<SavedSubpath>)
IO_VALUE_CODEC(std::vector<SavedSegment>)
IO_VALUE_CODEC(std::vector<SavedNodeMode>)
IO_VALUE_CODEC(std::vector<SavedMetaNode>)
IO_VALUE_CODEC(std::vector<SavedMetaNodeProps>)
IO_VALUE_CODEC(std::vector<float>)
IO_VALUE_CODEC(std::vector<std::vector<float>>)
IO_VALUE_CODEC(std::vector<std::uint32_t>)

#undef IO_VALUE_CODEC

}  // namespace io
