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
#include <vector>

#include "base/regular_file.h"
#include "base/result.h"

namespace disk {

using ReadFailure = base::ReadFailure;
using ReadError = base::ReadError;

// The whole file, or why not: base::read_regular_file, the one reader of
// files the user names (regular files only, opened without blocking, at
// most `max_bytes` bytes).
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

// The files directly in `folder` whose names equal `file_name` once letter
// case is set aside (Unicode simple case folding), in listing order; none
// when the folder cannot be read.
std::vector<std::filesystem::path> same_name_files(const std::filesystem::path& folder, std::string_view file_name);

// Where a library save goes, and the files of the same pattern it replaces.
struct LibraryTarget {
  std::filesystem::path path;
  // Files of the folder that hold the saved pattern under a name that
  // differs only in letter case ("Foo.x" for a save of "foo"): the save
  // removes them, so one file remains. The user is asked before a save
  // with any.
  std::vector<std::filesystem::path> replaced;
};

// Names a library file by what it holds: whether the file at the path holds
// a pattern of another name than the one being saved (a file that cannot be
// read counts as another's).
using HoldsOther = std::function<bool(const std::filesystem::path&)>;

// The file a library save of `stem` + "." + `extension` into `folder` takes.
// Files whose names differ only in case from it are the same pattern's when
// they hold the saved name (letter case aside) and are replaced; one that
// holds another pattern is never replaced: the save takes "<stem>_2",
// "<stem>_3"... up to "<stem>_99", the first name free of other patterns.
base::Result<LibraryTarget> library_target(const std::filesystem::path& folder, std::string_view stem,
                                           std::string_view extension, const HoldsOther& holds_other);

// Writes `bytes` to the target (atomically, creating the folder) and then
// removes the replaced files that are not the written file itself (on a file
// system that ignores case they are one file).
base::Status write_library_file(const LibraryTarget& target, std::string_view bytes);

}  // namespace disk
