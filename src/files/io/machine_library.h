#pragma once
// The one place where machine files are written and read through the
// embroidery library, with failures turned into readable messages.

#include <string>

#include "base/result.h"
#include "embroidery/pattern.h"

namespace io {

// Writes the pattern in the format the path's extension names (a tap also
// writes its .edr color file). Fails with "libembroidery could not write
// {path}" followed by the library's reason; the target is then left as it
// was.
base::Status write_machine_file(const embroidery::Pattern& pattern, const std::string& path);

// Reads a machine file: the pattern, and a warning for a damaged file whose
// beginning could still be read. Fails with "Failed to read embroidery file:
// {path}" followed by the library's reason for an unknown, unreadable or
// malformed file.
base::Result<embroidery::Decoded> read_machine_file(const std::string& path);

}  // namespace io
