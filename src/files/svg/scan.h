#pragma once
// A cursor over attribute text that reads SVG numbers, separators and
// keywords. Shared by the value, transform and path-data readers.

#include <cstddef>
#include <optional>
#include <string_view>

namespace svg::scan {

struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i >= s.size(); }
  char peek() const { return i < s.size() ? s[i] : '\0'; }
  void skip_space();
  // White space with at most one comma.
  void skip_separator();
  // A number as SVG writes it: sign, digits, fraction, exponent. The cursor
  // stays put when there is none.
  std::optional<double> number();
  // An arc flag: a single 0 or 1.
  std::optional<bool> flag();
  // Consumes `word` (ASCII case ignored) when it comes next.
  bool keyword(std::string_view word);
};

bool is_space(char c);
std::string_view trim(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace svg::scan
