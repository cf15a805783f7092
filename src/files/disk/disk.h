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

// Who may read a written file: `Shared` leaves it to the user's umask (and
// keeps an existing target's permission bits), `Private` makes it 0600.
enum class Access : unsigned char { Shared, Private };

// Whether `name` is a temporary file of an atomic write: "." + file name +
// "." + process id + "." + random letters + ".tmp" (the older form without
// the random part counts too). Gives the writer's process id.
std::optional<long> temporary_owner(std::string_view name);

// The file a write to `path` replaces: `path` itself, or, when it is a
// symbolic link, the file the link finally names (the link is kept). Fails
// for a chain of links that does not end.
base::Result<std::filesystem::path> write_target(const std::filesystem::path& path);

// Replaces `path` with `bytes`: create a temporary sibling with a fresh
// random name (exclusively, never through a symbolic link), write and flush
// it, rename it over the target. A `path` that is a symbolic link writes the
// file it names and keeps the link. A path without a file name fails with
// "no file name"; an existing target without any write permission is refused
// and kept. On any failure the temporary file is removed and the old file is
// left byte for byte as it was. The folder must exist.
base::Status write_atomically(const std::filesystem::path& path, std::string_view bytes,
                              const BeforeRename& before_rename = {}, Access access = Access::Shared);

// Removes the temporary files of atomic writes in `folder` (not below it)
// whose writing process is no longer running; gives how many went.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder);

// A free name beside `path` for keeping a file aside: path + suffix, then
// path + suffix + "-2" ... up to "-99"; none when all are taken.
std::optional<std::filesystem::path> free_sibling_name(const std::filesystem::path& path, std::string_view suffix);

// Whether a library or font file name made from outside input is safe to
// use inside one folder: not empty, no path separators, no "..", no colon,
// no control characters, no trailing dot or space, and no reserved device
// name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool valid_file_name(std::string_view name);

}  // namespace disk
