#pragma once
// UTF-8 encoding of Unicode code points.

#include <string>
#include <string_view>

namespace base {

// Appends the UTF-8 bytes of `cp`; a value that is no Unicode scalar value
// (a surrogate, or above U+10FFFF) cannot be read back and is written as
// U+FFFD, so the output is always well-formed.
void append_utf8(std::string& out, char32_t cp);

// The UTF-8 text of a string of code points, each as append_utf8 writes it.
std::string to_utf8(std::u32string_view text);

}  // namespace base
