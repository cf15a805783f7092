#pragma once
// The style sheet of a document (<style> elements) and the cascade that
// gives each element its declared properties: presentation attributes
// first, then matching rules by specificity and order, then the style
// attribute.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svg::css {

// One compound selector: an element name (empty for any) and the ids and
// classes it asks for.
struct Selector {
  std::string type;
  std::vector<std::string> ids;
  std::vector<std::string> classes;
  std::array<int, 3> specificity() const {
    return {static_cast<int>(ids.size()), static_cast<int>(classes.size()), type.empty() ? 0 : 1};
  }
};

using Declarations = std::vector<std::pair<std::string, std::string>>;

struct Rule {
  Selector selector;
  Declarations declarations;
  std::size_t order = 0;
};

// The rules of a style sheet, one per selector of each rule set. Selectors
// with combinators, pseudo-classes or attribute tests are left out, and so
// are at-rules (an @import is never followed).
std::vector<Rule> parse_sheet(std::string_view text, std::size_t first_order);

// "name: value; ..." into pairs (names lower-cased, values trimmed,
// "!important" dropped).
Declarations parse_declarations(std::string_view text);

// Whether the selector matches an element of that name, id and class list
// (classes separated by white space).
bool matches(const Selector& s, std::string_view name, std::string_view id, std::string_view classes);

}  // namespace svg::css
