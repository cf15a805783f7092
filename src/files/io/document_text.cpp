/*
 * Scans a text's full length for a zero byte.
 */
#include "files/io/document_text.h"

namespace io {

bool nul_free(std::string_view text) { return text.find('\0') == std::string_view::npos; }

}  // namespace io
