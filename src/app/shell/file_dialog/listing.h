#pragma once
// The in-window file chooser's listing, apart from its drawing: a folder's
// entries read in slices (off the frame), kept in the chooser's order, the
// rows a dialog offers, and the small text rules of its fields (filters,
// the extension a save name gets, typed paths, type-ahead).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/shell/file_dialog/native.h"

namespace file_dialog {

enum class ChooserMode : unsigned char { Open, Save, Folder };

// What an entry is. Special files (named pipes, sockets, devices) are read
// but never offered: the readers take regular files only.
enum class EntryKind : unsigned char { Folder, File, Special };

struct Entry {
  std::string name;            // the file name's bytes
  EntryKind kind = EntryKind::File;
  std::uint64_t size = 0;      // bytes, for files
  std::int64_t modified = 0;   // seconds since the epoch
  std::string unreadable;      // why it cannot be read or entered; empty when it can
  bool hidden() const { return !name.empty() && name[0] == '.'; }
};

// The chooser's order: folders first, then by name without regard to ASCII
// case, the bytes breaking ties.
bool entry_before(const Entry& a, const Entry& b);

// Adds a slice of entries in any order to a list kept in entry_before
// order.
void merge_slice(std::vector<Entry>& sorted, std::vector<Entry> slice);

// Whether a file name ends in "." and one of the filter's extensions,
// compared without regard to ASCII case; an empty extension list takes
// every name.
bool matches_filter(std::string_view name, const Filter& filter);

// A save name with the filter's first extension added when it ends in none
// of the filter's extensions ("rose" and "rose." -> "rose.tlvds";
// "rose.TLVDS" stays).
std::string with_extension(std::string name, const Filter& filter);
// The same rule for a whole path a save pick answered: its file name gets
// the extension ("/d/rose" -> "/d/rose.tlvds"); a path without a file name
// stays as it is.
std::filesystem::path path_with_extension(const std::filesystem::path& chosen, const Filter& filter);

// The places a pick may start in, in the order they are tried.
struct StartPlaces {
  std::optional<std::filesystem::path> asked;   // the folder the request names
  std::optional<std::filesystem::path> last;    // the folder of the last pick this session
  std::optional<std::filesystem::path> design;  // the current design's folder
  std::filesystem::path home;
};
// The folder a pick opens in, the in-window chooser's and the desktop
// helpers' alike: the first of the places that `is_folder` takes (an
// empty path never), else "/".
std::filesystem::path starting_folder(const StartPlaces& places,
                                      const std::function<bool(const std::filesystem::path&)>& is_folder);

// The indices of the entries a dialog offers, in list order: folders (also
// for the folder pick), the files matching the filter (none for the folder
// pick), hidden ones only when asked; special files never.
std::vector<std::size_t> offered_rows(const std::vector<Entry>& entries, const Filter& filter, ChooserMode mode,
                                      bool show_hidden);

// A path typed or pasted into a field, made absolute: surrounding white
// space and line ends dropped, "file://" addresses decoded, "~" and
// "~/..." taken from `home`, a relative path read in `folder`, then
// normalised ("a/./b/../c" -> "a/c"). Nothing for an empty text.
std::optional<std::filesystem::path> resolve_typed_path(std::string_view text, const std::filesystem::path& folder,
                                                        const std::filesystem::path& home);

// Type-ahead: letters typed within a second of each other make one prefix.
struct TypeAhead {
  std::string typed;
  double last = -1e9;
  // Adds the text typed at `now` (seconds) and returns the prefix to find.
  const std::string& add(std::string_view text, double now);
};

// The first of `rows` (indices into `entries`), from position `from` on
// and then from the top, whose name starts with `prefix` without regard to
// ASCII case; its position in `rows`.
std::optional<std::size_t> find_prefix(const std::vector<Entry>& entries, const std::vector<std::size_t>& rows,
                                       std::string_view prefix, std::size_t from);

// "512 B", "12.3 KB", "4.0 MB", "1.2 GB" (1 KB = 1024 bytes).
std::string size_text(std::uint64_t bytes);
// "2026-12-19 14:05" in local time; empty for 0.
std::string date_text(std::int64_t seconds);

// Reads a folder's entries a slice at a time on the calling thread.
class FolderReader {
 public:
  explicit FolderReader(const std::filesystem::path& folder);
  // Why the folder cannot be listed; empty when it can.
  const std::string& error() const { return error_; }
  // Up to `max` further entries; empty once every entry was read.
  std::vector<Entry> next_slice(std::size_t max);

 private:
  std::filesystem::path folder_;
  std::filesystem::directory_iterator it_;
  std::string error_;
};

// One folder listed on a thread of its own: the reader's slices wait until
// the frame takes them, a bounded number of entries at a time, into the
// sorted list. `on_slice` is called (on the reading thread) after each
// slice and at the end, to wake the loop. The thread stops early and is
// joined when the listing goes.
class FolderListing {
 public:
  FolderListing(std::filesystem::path folder, std::size_t slice, std::function<void()> on_slice);
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Moves read entries into entries(): whole slices, up to `max_entries`
  // in all but at least one slice when one waits; true when any arrived.
  bool take(std::size_t max_entries);
  const std::vector<Entry>& entries() const { return entries_; }
  // Every entry was read and taken.
  bool complete() const;
  // Why the folder cannot be listed; empty when it can (known once read).
  std::string error() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<std::vector<Entry>> slices;
    bool done = false;
    std::string error;
    std::atomic<bool> stop{false};
  };
  std::filesystem::path folder_;
  std::shared_ptr<Shared> shared_;
  std::vector<Entry> entries_;
  std::thread thread_;
};

}  // namespace file_dialog
