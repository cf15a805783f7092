#pragma once
// The one way a file the user names is read: only a regular file, opened
// without waiting, whole, up to a size cap. A FIFO, a socket, a device such
// as /dev/zero or a folder is refused with its reason before a byte is read,
// so a named pipe nobody writes to cannot stall the program.

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace base {

// Why a read gave no bytes.
enum class ReadFailure : unsigned char { Unreadable, NotRegular, TooLarge };

struct ReadError {
  ReadFailure kind = ReadFailure::Unreadable;
  std::string message;
};

// The whole file, or why not: it cannot be opened ("No such file or
// directory"...), it is no regular file ("it is a folder", "it is a named
// pipe", "it is a socket", "it is a device"), or it holds more than
// `max_bytes` bytes (only max_bytes + 1 bytes are ever read). The file is
// opened without blocking and judged by the open descriptor, so a path
// swapped between a check and the open cannot slip a special file in. A
// symbolic link is followed to the file it names.
Result<std::string, ReadError> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace base
