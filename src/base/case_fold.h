#pragma once
// Letter case set aside: Unicode simple case folding, one code point to one
// code point ("Ä" and "ä", "Σ", "σ" and "ς", "K" and the Kelvin sign all
// fold to one letter; "ß" stays "ß", as simple folding never changes a
// text's length in code points). The fold is the same on every system and
// in every locale, so two names compare alike everywhere.

#include <string>
#include <string_view>

namespace base {

// The simple case fold of one code point (itself when it has none).
char32_t fold_case(char32_t cp);

// The folded UTF-8 text of `utf8`: each code point folded. Bytes that are
// no well-formed UTF-8 are kept as they are.
std::string fold_case(std::string_view utf8);

// Whether two UTF-8 names are the same once case is set aside.
bool same_ignoring_case(std::string_view a, std::string_view b);

}  // namespace base
