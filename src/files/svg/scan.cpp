/*
 * Reads attribute text from left to right through a cursor made of a view and an index. A reader
 * that finds its item moves the index past it; one that fails leaves the index alone, so a caller
 * can try another reader at the same place. Looking past the end gives a zero character instead of
 * reading out of range.
 */
#include "files/svg/scan.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace svg::scan {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (lower(a[k]) != lower(b[k])) return false;
  return true;
}

void Cursor::skip_space() {
  while (i < s.size() && is_space(s[i])) ++i;
}

void Cursor::skip_separator() {
  skip_space();
  if (peek() == ',') {
    ++i;
    skip_space();
  }
}

std::optional<double> Cursor::number() {
  const std::size_t start = i;
  std::size_t k = i;
  auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
  bool any = false;
  while (digit(k)) ++k, any = true;
  // A dot needs a digit on at least one side: ".5" and "5." are read, a lone "." is not.
  if (k < s.size() && s[k] == '.' && digit(k + 1)) {
    ++k;
    while (digit(k)) ++k;
    any = true;
  } else if (k < s.size() && s[k] == '.' && any) {
    ++k;  // "5." is a number
  }
  if (!any) return std::nullopt;
  // An exponent only when digits follow, so "1em" keeps its unit.
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    std::size_t e = k + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    if (digit(e)) {
      while (digit(e)) ++e;
      k = e;
    }
  }
  std::string text(s.substr(start, k - start));
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end == text.data()) return std::nullopt;
  // from_chars leaves the value untouched when out of range, so strtod decides: 1e999 becomes
  // infinity and is refused below, while 1e-999 collapses to zero or nearly so and is kept.
  if (ec == std::errc::result_out_of_range) value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  i = k;
  return value;
}

std::optional<bool> Cursor::flag() {
  if (peek() == '0' || peek() == '1') return s[i++] == '1';
  return std::nullopt;
}

bool Cursor::keyword(std::string_view word) {
  if (s.size() - i < word.size() || !iequals(s.substr(i, word.size()), word)) return false;
  i += word.size();
  return true;
}

}  // namespace svg::scan
