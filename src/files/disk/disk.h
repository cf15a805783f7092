#pragma once
// Whole-file reads with a size cap and atomic replacement of a file: the
// text goes to a temporary sibling, is flushed, and is renamed over the
// target, so a failed write leaves the old file as it was.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace disk {

// Why a read gave no bytes.
enum class ReadFailure : unsigned char { Unreadable, TooLarge };

struct ReadError {
  ReadFailure kind = ReadFailure::Unreadable;
  std::string message;
};

// The whole file, or why not: it cannot be opened or read, or it holds more
// than `max_bytes` bytes (only max_bytes + 1 bytes are ever read).
base::Result<std::string, ReadError> read_file(const std::filesystem::path& path, std::size_t max_bytes);

// Called after the temporary file is written and flushed, before the rename;
// an error returned here stops the write (tests inject failures with it).
using BeforeRename = std::function<base::Status(const std::filesystem::path& temporary)>;

// The temporary sibling a write goes through: "." + file name + "." +
// process id + ".tmp" in the target's folder.
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

// Replaces `path` with `bytes`: write a temporary sibling, flush it, rename it
// over the target. A path without a file name fails with "no file name"; an
// existing target without any write permission is refused and kept. On any failure the temporary file is removed and the old
// file is left byte for byte as it was. The folder must exist.
base::Status write_atomically(const std::filesystem::path& path, std::string_view bytes,
                              const BeforeRename& before_rename = {});

// A free name beside `path` for keeping a file aside: path + suffix, then
// path + suffix + "-2" ... up to "-99"; none when all are taken.
std::optional<std::filesystem::path> free_sibling_name(const std::filesystem::path& path, std::string_view suffix);

// Whether a library or font file name made from outside input is safe to
// use inside one folder: not empty, no path separators, no "..", no colon,
// no control characters, no trailing dot or space, and no reserved device
// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool valid_file_name(std::string_view name);

}  // namespace disk
