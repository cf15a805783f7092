/*
 * Turns style text into rules and name-value pairs, and tests a selector against one element. For
 * a sheet, comments go first; then each rule set is cut at its braces, its body is parsed once and
 * its selector list is split at commas. Text that cannot be understood is dropped without an
 * error. Choosing between several matching rules is left to the caller, which can compare
 * specificity and order.
 */
#include "files/svg/style.h"

#include <algorithm>
#include <optional>

#include "files/svg/scan.h"

namespace svg::css {

namespace {

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string strip_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      // A comment that is never closed swallows the rest of the text.
      if (end == std::string_view::npos) break;
      i = end + 2;
      out.push_back(' ');
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

std::optional<Selector> parse_selector(std::string_view text) {
  text = scan::trim(text);
  if (text.empty()) return std::nullopt;
  Selector s;
  std::size_t i = 0;
  auto ident = [&]() {
    const std::size_t start = i;
    while (i < text.size() && ident_char(text[i])) ++i;
    return std::string(text.substr(start, i - start));
  };
  if (text[i] == '*') {
    ++i;
  } else if (ident_char(text[i])) {
    s.type = ident();
  }
  while (i < text.size()) {
    const char kind = text[i++];
    const std::string name = ident();
    // Also ends "a > b": the space is taken as the kind, and no name follows it.
    if (name.empty()) return std::nullopt;
    if (kind == '.')
      s.classes.push_back(name);
    else if (kind == '#')
      s.ids.push_back(name);
    else
      return std::nullopt;  // combinators, pseudo-classes, attribute tests
  }
  return s;
}

// Skips a block that starts at text[i] == '{', nested braces included.
std::size_t skip_block(std::string_view text, std::size_t i) {
  int depth = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    // The caller passes the index of a '{', so the depth is at least 1 before the first '}' is
    // met. Text that ends inside the block counts as skipped to its end.
    if (text[i] == '}' && --depth == 0) return i + 1;
  }
  return text.size();
}

}  // namespace

Declarations parse_declarations(std::string_view text) {
  Declarations out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(';', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view decl = text.substr(i, end - i);
    // May step one past the end when the last declaration has no semicolon; the loop condition
    // then stops.
    i = end + 1;
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(scan::trim(decl.substr(0, colon)));
    std::string_view value = scan::trim(decl.substr(colon + 1));
    if (const std::size_t bang = value.find('!'); bang != std::string_view::npos)
      value = scan::trim(value.substr(0, bang));
    if (name.empty()) continue;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    out.emplace_back(std::move(name), std::string(value));
  }
  return out;
}

std::vector<Rule> parse_sheet(std::string_view input, std::size_t first_order) {
  const std::string text = strip_comments(input);
  std::vector<Rule> rules;
  std::size_t i = 0;
  std::size_t order = first_order;
  while (i < text.size()) {
    while (i < text.size() && (scan::is_space(text[i]) || text[i] == ';' || text[i] == '}')) ++i;
    if (i >= text.size()) break;
    if (text[i] == '@') {
      // At-rules: a statement up to ';' or a whole block, never followed.
      const std::size_t semi = text.find(';', i);
      const std::size_t brace = text.find('{', i);
      // Whichever comes first decides. In "@import x; a{}" the semicolon wins and the rule after
      // it survives; in "@media p { a{b:c;} }" the brace wins and the whole block goes.
      if (brace != std::string::npos && (semi == std::string::npos || brace < semi))
        i = skip_block(text, brace);
      else
        i = semi == std::string::npos ? text.size() : semi + 1;
      continue;
    }
    const std::size_t open = text.find('{', i);
    if (open == std::string::npos) break;
    const std::size_t close = text.find('}', open);
    // Both views point into the local text, so whatever is kept in a rule has to be copied into
    // strings, as the two parsers do.
    const std::string_view selectors = std::string_view(text).substr(i, open - i);
    const std::string_view body =
        std::string_view(text).substr(open + 1, (close == std::string::npos ? text.size() : close) - open - 1);
    i = close == std::string::npos ? text.size() : close + 1;
    const Declarations decls = parse_declarations(body);
    std::size_t start = 0;
    while (start <= selectors.size()) {
      std::size_t comma = selectors.find(',', start);
      if (comma == std::string_view::npos) comma = selectors.size();
      // The order rises only for selectors that are kept: "a, b > c, d" gives two rules with
      // consecutive numbers and equal declarations. Passing first_order plus the number of rules
      // returned keeps the numbers distinct across sheets.
      if (auto sel = parse_selector(selectors.substr(start, comma - start)))
        rules.push_back({std::move(*sel), decls, order++});
      start = comma + 1;
    }
  }
  return rules;
}

bool matches(const Selector& s, std::string_view name, std::string_view id, std::string_view classes) {
  if (!s.type.empty() && s.type != name) return false;
  // An element has one id, so a selector asking for two different ids cannot match.
  for (const std::string& want : s.ids)
    if (want != id) return false;
  for (const std::string& want : s.classes) {
    bool found = false;
    scan::Cursor c{classes};
    while (!c.done() && !found) {
      c.skip_space();
      const std::size_t start = c.i;
      while (!c.done() && !scan::is_space(c.peek())) ++c.i;
      // Compares a whole word, so class "big" is not found in "bigger". At the end of the list the
      // word may be empty, which no parsed class name equals.
      found = classes.substr(start, c.i - start) == want;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace svg::css
