/*
 * Turns JSON text into a palette record by parsing it once and then checking its shape by hand.
 * The fields helper reduces an object or an array record to the same ordered list of values, so
 * the later checks work by position and need not know which form was used. Nothing is repaired: a
 * single fault refuses the whole text, and the batch loader then goes on to the next path.
 */
#include "files/palettes/palette_file.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <set>
#include <string>

#include "files/disk/disk.h"
#include "files/io/document_text.h"

namespace palettes {

namespace {

using nlohmann::json;

// The keys of one record: an object's named members or an array's values in
// the declared order; nothing when the record has the wrong shape.
std::optional<std::vector<const json*>> fields(const json& record, std::initializer_list<const char*> keys) {
  // The pointers refer into `record`, so they hold only while the parsed document lives. Extra
  // members of an object are ignored, whereas an array must match the key count exactly.
  std::vector<const json*> out;
  if (record.is_array()) {
    if (record.size() != keys.size()) return std::nullopt;
    for (const auto& v : record) out.push_back(&v);
    return out;
  }
  if (!record.is_object()) return std::nullopt;
  for (const char* key : keys) {
    auto it = record.find(key);
    if (it == record.end()) return std::nullopt;
    out.push_back(&*it);
  }
  return out;
}

std::optional<PaletteColor> read_color(const json& record) {
  const auto f = fields(record, {"id", "name", "hex"});
  if (!f) return std::nullopt;
  const json& id = *(*f)[0];
  if (!id.is_number_integer()) return std::nullopt;
  std::int64_t value = 0;
  // Tested as unsigned first, since converting 18446744073709551615 straight to signed would give
  // -1 and pass the range check.
  if (id.is_number_unsigned()) {
    const auto u = id.get<std::uint64_t>();
    if (u > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    value = std::int64_t(u);
  } else {
    value = id.get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
  }
  if (!(*f)[1]->is_string() || !(*f)[2]->is_string()) return std::nullopt;
  return PaletteColor{std::int32_t(value), (*f)[1]->get<std::string>(), (*f)[2]->get<std::string>()};
}

base::Error unreadable() { return base::Error{"not a palette file"}; }

}  // namespace

base::Result<ThreadPalette> parse_palette(std::string_view text) {
  // The JSON library would skip a byte-order mark by itself, so it is refused before parsing.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    return unreadable();
  if (!io::nul_free(text)) return unreadable();
  // A key given twice in one object makes the file unreadable.
  std::vector<std::set<std::string>> keys;
  // The library keeps just one value for a repeated key without reporting it, so the callback
  // records names itself. `keys` holds one set per open object, so siblings may share names and a
  // nested object starts afresh.
  bool repeated = false;
  json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: keys.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!keys.empty()) keys.pop_back();
        break;
      case json::parse_event_t::key:
        if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) repeated = true;
        break;
      default: break;
    }
    return true;
  };
  json doc = json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (doc.is_discarded() || repeated) return unreadable();
  const auto f = fields(doc, {"name", "colors"});
  if (!f || !(*f)[0]->is_string() || !(*f)[1]->is_array()) return unreadable();
  ThreadPalette palette;
  palette.name = (*f)[0]->get<std::string>();
  for (const json& c : *(*f)[1]) {
    auto color = read_color(c);
    if (!color) return unreadable();
    palette.colors.push_back(std::move(*color));
  }
  return palette;
}

std::vector<ThreadPalette> load_palette_files(const std::vector<std::filesystem::path>& files) {
  std::vector<ThreadPalette> out;
  for (const auto& path : files) {
    auto bytes = disk::read_file(path, kMaxPaletteFileBytes);
    if (!bytes) continue;
    auto palette = parse_palette(*bytes);
    if (palette) out.push_back(std::move(*palette));
  }
  sort_by_name(out);
  return out;
}

}  // namespace palettes
