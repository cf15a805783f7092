#pragma once
// The crash-recovery copy of the open design. Each running editor owns one
// copy in the recovery folder, named by an instance id and guarded by a lock
// file that the editor holds while it runs, so that two editors never
// overwrite or delete each other's copy; a copy whose lock nobody holds was
// left by an editor that is no longer running and is offered for recovery.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace autosave {

// The "recovery" folder inside the per-user data folder. Copies are never
// kept in the shared temporary folder: other users could read them there,
// or plant one.
std::filesystem::path recovery_dir_from(const std::filesystem::path& app_data_dir);

// Whether a folder is this user's alone: owned by the user, and no one else
// may add or replace files in it. Only then is a copy's meta record (which
// names the file the next save writes) believed.
bool folder_is_private(const std::filesystem::path& folder);

// What "…meta.json" records beside a copy.
struct RecoveryMeta {
  std::optional<std::string> original_path;  // the design's file, if it had one
  std::int64_t saved_at = 0;                 // seconds since 1970 (UTC)
  bool operator==(const RecoveryMeta&) const = default;
};

// The indented two-key object ("{", one key a line indented by two spaces,
// "}" without a line break after it).
std::string write_meta(const RecoveryMeta& meta);
// An object (keys in any order, `saved_at` required and an integer, a
// repeated key refused, other keys skipped) or an array of exactly the two
// values; none for anything else.
std::optional<RecoveryMeta> read_meta(std::string_view text);

// Seconds since 1970 by the system clock; 0 before that.
std::int64_t now_seconds();

// The dialog's texts.
// " (from “name”)" with the last component of the path, or empty.
std::string from_text(const std::optional<std::string>& original_path);
// "Last autosaved {phrase}." or, for saved_at <= 0, "Restore it, or discard
// and start fresh."
std::string last_autosaved_line(std::int64_t now, std::int64_t saved_at);
// "less than a minute ago", "about N minutes ago", "about N hours ago".
std::string age_phrase(std::int64_t age_seconds);

// A lock on a file, held until destroyed. Where the platform has no file
// locks every lock is granted.
class FileLock {
 public:
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // None when another process holds the lock (or the file cannot be made).
  static std::unique_ptr<FileLock> try_acquire(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return path_; }

 private:
  FileLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

// The files of one instance's copy.
struct RecoveryFiles {
  std::filesystem::path folder;
  std::string id;  // instance id: letters and digits
  std::filesystem::path design() const;  // recovery-<id>.tlvds
  std::filesystem::path meta() const;    // recovery-<id>.meta.json
  std::filesystem::path lock() const;    // recovery-<id>.lock
};

// A fresh instance id (process id and random bits, hexadecimal).
std::string new_instance_id();

// Writes the copy: the folder with its parents (the folder made 0700), the
// bytes to a temporary sibling flushed and renamed over the copy (0600),
// then the meta record. Errors
// carry the standard-error lines ("[autosave] could not create {}: {}",
// "[autosave] write failed: {}", "[autosave] rename failed: {}"); a failed
// meta write is ignored.
base::Status write_copy(const RecoveryFiles& files, std::string_view bytes, const RecoveryMeta& meta);
// Deletes the copy and its meta record; failures are ignored.
void clear_copy(const RecoveryFiles& files);

// A copy left behind by an editor that is no longer running.
struct Orphan {
  RecoveryFiles files;
  std::string bytes;
  std::optional<RecoveryMeta> meta;  // none when missing or refused
  std::unique_ptr<FileLock> lock;    // held while the copy is on offer
};

// The newest orphaned copy in the folder (by its meta record's time, then
// the file's), its lock taken; copies of running editors, and `own_id`'s, are
// passed over, and so are symbolic links. Every copy a save could have
// written is read (the design reader's cap). The meta record is read only
// when the folder is private and the record a regular file of this user.
// Stray lock files of copies already gone are removed.
std::optional<Orphan> find_orphan(const std::filesystem::path& folder, std::string_view own_id);

}  // namespace autosave
