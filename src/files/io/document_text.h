#pragma once
// Checks on the text of a document read from outside before it is parsed.

#include <string_view>

namespace io {

// Whether a text holds no NUL byte. A NUL is never part of a JSON text (not
// white space, and raw inside a string a control character), but
// nlohmann's parser takes one for the end of its input, so a value followed
// by a NUL and anything at all would read as a whole document. Every reader
// built on that parser refuses such a text before parsing it; the parser's
// strict mode refuses any other character but space, tab, line feed and
// carriage return after the value.
bool nul_free(std::string_view text);

}  // namespace io
