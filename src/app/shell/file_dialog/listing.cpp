/*
 * Turns a folder on disk into the sorted entries and the row indices a chooser shows, and holds
 * the text rules for names, typed paths, sizes and dates. A FolderListing starts a thread whose
 * FolderReader examines entries in slices and queues them under a mutex. The owner calls take() to
 * merge waiting slices into the sorted list, then offered_rows picks indices from it and
 * find_prefix searches those. Only the queue, the done flag, the error and the stop flag are
 * shared between the threads; the sorted list belongs to the caller of take() and has no lock.
 */
#include "app/shell/file_dialog/listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

namespace file_dialog {

namespace fs = std::filesystem;

namespace {

// Folds ASCII only and ignores the locale, so the bytes of a UTF-8 character pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i])) return false;
  return true;
}

bool ends_with_folded(std::string_view text, std::string_view suffix) {
  return suffix.size() <= text.size() && starts_with_folded(text.substr(text.size() - suffix.size()), suffix);
}

// -1, 0 or 1 as a is before, equal to or after b without regard to case.
int compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
    const auto ca = static_cast<unsigned char>(lower(a[i]));
    const auto cb = static_cast<unsigned char>(lower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" becomes "A", while a cut-off "%4" or a malformed
    // "%zz" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// One directory entry as the chooser shows it. The entry is judged by what
// it names (a link to a folder is a folder); a link that names nothing, or
// an entry that cannot be examined, is kept with its reason.
Entry examine(const fs::path& folder, std::string name) {
  Entry e;
  e.name = std::move(name);
  const fs::path full = folder / e.name;
  struct stat st {};
  if (::stat(full.c_str(), &st) != 0) {
    // Saved before lstat, which may overwrite errno.
    const int err = errno;
    struct stat link {};
    // stat follows links and lstat does not, so a link that lstat finds but stat could not follow
    // is reported as broken. The entry keeps its defaults: kind File, size 0, modified 0.
    e.unreadable = ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? "broken link" : std::strerror(err);
    return e;
  }
  e.modified = static_cast<std::int64_t>(st.st_mtime);
  if (S_ISDIR(st.st_mode)) {
    e.kind = EntryKind::Folder;
    // Listing a folder needs read permission, and reaching the entries inside needs search
    // permission, so both are asked for.
    if (::access(full.c_str(), R_OK | X_OK) != 0) e.unreadable = std::strerror(errno);
  } else if (S_ISREG(st.st_mode)) {
    e.kind = EntryKind::File;
    e.size = static_cast<std::uint64_t>(st.st_size);
    if (::access(full.c_str(), R_OK) != 0) e.unreadable = std::strerror(errno);
  } else {
    e.kind = EntryKind::Special;
  }
  return e;
}

}  // namespace

bool entry_before(const Entry& a, const Entry& b) {
  const bool fa = a.kind == EntryKind::Folder;
  const bool fb = b.kind == EntryKind::Folder;
  if (fa != fb) return fa;
  if (const int c = compare_folded(a.name, b.name); c != 0) return c < 0;
  // Without this tie-break "Rose" and "rose" would count as equivalent and their order could
  // depend on which slice brought them. By bytes "Rose" comes first.
  return a.name < b.name;
}

// Sorts only the new slice and then merges the two runs, which spares sorting the whole list again
// for each batch. Entries shift position, so row indices taken from `sorted` earlier must be
// computed anew.
void merge_slice(std::vector<Entry>& sorted, std::vector<Entry> slice) {
  std::sort(slice.begin(), slice.end(), entry_before);
  // Kept as an offset because the insert may reallocate and invalidate iterators.
  const auto middle = static_cast<std::ptrdiff_t>(sorted.size());
  sorted.insert(sorted.end(), std::make_move_iterator(slice.begin()), std::make_move_iterator(slice.end()));
  std::inplace_merge(sorted.begin(), sorted.begin() + middle, sorted.end(), entry_before);
}

bool matches_filter(std::string_view name, const Filter& filter) {
  if (filter.extensions.empty()) return true;
  // The size test asks for at least one character before the dot, so a file named just ".tlvds"
  // does not match the extension "tlvds".
  for (const std::string& ext : filter.extensions)
    if (name.size() > ext.size() + 1 && ends_with_folded(name, "." + ext)) return true;
  return false;
}

std::string with_extension(std::string name, const Filter& filter) {
  if (filter.extensions.empty() || matches_filter(name, filter)) return name;
  // "rose." means "rose" with the extension to come.
  if (name.size() > 1 && name.back() == '.') name.pop_back();
  return name + "." + filter.extensions.front();
}

fs::path path_with_extension(const fs::path& chosen, const Filter& filter) {
  // "/d/" has no file name and comes back unchanged.
  if (!chosen.has_filename()) return chosen;
  return chosen.parent_path() / with_extension(chosen.filename().string(), filter);
}

fs::path starting_folder(const StartPlaces& places, const std::function<bool(const fs::path&)>& is_folder) {
  for (const std::optional<fs::path>& p : {places.asked, places.last, places.design, std::optional(places.home)})
    if (p && !p->empty() && is_folder(*p)) return *p;
  return "/";
}

// The result holds positions in `entries`, not copies, so it is valid only until that list next
// changes. Unreadable entries are offered too; their reason stays in the entry.
std::vector<std::size_t> offered_rows(const std::vector<Entry>& entries, const Filter& filter, ChooserMode mode,
                                      bool show_hidden) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.hidden() && !show_hidden) continue;
    if (e.name == "." || e.name == "..") continue;
    const bool offered = e.kind == EntryKind::Folder ||
                         (e.kind == EntryKind::File && mode != ChooserMode::Folder && matches_filter(e.name, filter));
    if (offered) rows.push_back(i);
  }
  return rows;
}

std::optional<fs::path> resolve_typed_path(std::string_view text, const fs::path& folder, const fs::path& home) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  std::string path(text);
  constexpr std::string_view kFileScheme = "file://";
  if (starts_with_folded(text, kFileScheme)) {
    std::string_view rest = text.substr(kFileScheme.size());
    // "file:///x" has an empty host, "file://localhost/x" a named one.
    const auto slash = rest.find('/');
    // Drops the host and keeps the path from its first slash: "localhost/x" gives "/x", and a host
    // alone gives the root.
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    // Percent signs are decoded only for file addresses; in a plain path "%20" is part of the
    // name.
    path = percent_decoded(rest);
  }
  fs::path p;
  if (path == "~")
    p = home;
  else if (path.rfind("~/", 0) == 0)
    p = home / path.substr(2);
  else
    p = path;
  if (p.is_relative()) p = folder / p;
  p = p.lexically_normal();
  // A trailing slash leaves an empty file name after normalising, so "/a/b/" is cut to "/a/b". The
  // root is excepted and stays "/".
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

const std::string& TypeAhead::add(std::string_view text, double now) {
  // Text typed at 10.0, 10.8 and 11.5 builds one prefix; text at 12.6 comes 1.1 seconds after the
  // last and starts a new one. A gap of exactly one second still continues.
  if (now - last > 1.0) typed.clear();
  typed += text;
  last = now;
  return typed;
}

std::optional<std::size_t> find_prefix(const std::vector<Entry>& entries, const std::vector<std::size_t>& rows,
                                       std::string_view prefix, std::size_t from) {
  if (rows.empty() || prefix.empty()) return std::nullopt;
  from = std::min(from, rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    // Wraps round so that each row is tried once: with 5 rows and `from` 3 the order is 3, 4, 0,
    // 1, 2. A `from` at or past the end starts at 0.
    const std::size_t at = (from + n) % rows.size();
    if (starts_with_folded(entries[rows[at]].name, prefix)) return at;
  }
  return std::nullopt;
}

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit, so larger values stay in TB. 1536 bytes skip the loop and read "1.5
  // KB".
  while (v >= 1024.0 && unit + 1 < std::size(kUnits)) {
    v /= 1024.0;
    ++unit;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %s", v, kUnits[unit]);
  return buf;
}

std::string date_text(std::int64_t seconds) {
  if (seconds == 0) return {};
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
  return buf;
}

FolderReader::FolderReader(const fs::path& folder) : folder_(folder) {
  std::error_code ec;
  // The error_code overload reports a folder that cannot be opened through `ec` instead of
  // throwing.
  it_ = fs::directory_iterator(folder, fs::directory_options::none, ec);
  if (ec) error_ = ec.message();
}

// An empty result is how callers see the end, so `max` must be at least 1.
std::vector<Entry> FolderReader::next_slice(std::size_t max) {
  std::vector<Entry> slice;
  if (!error_.empty()) return slice;
  std::error_code ec;
  while (slice.size() < max && it_ != fs::directory_iterator()) {
    slice.push_back(examine(folder_, it_->path().filename().string()));
    it_.increment(ec);
    if (ec) {
      // An entry the system cannot step past ends the listing there.
      it_ = fs::directory_iterator();
      break;
    }
  }
  return slice;
}

FolderListing::FolderListing(fs::path folder, std::size_t slice, std::function<void()> on_slice)
    : folder_(std::move(folder)), shared_(std::make_shared<Shared>()) {
  // The thread gets its own copies and a share of the queue and never touches `this`. The folder
  // is copied from folder_ because the parameter has already been moved from. A slice of 0 is
  // raised to 1, since an empty slice would end the loop before anything was read.
  thread_ = std::thread([shared = shared_, folder = folder_, slice = std::max<std::size_t>(slice, 1),
                         wake = std::move(on_slice)] {
    FolderReader reader(folder);
    if (!reader.error().empty()) {
      std::lock_guard lock(shared->mutex);
      shared->error = reader.error();
    }
    while (!shared->stop.load(std::memory_order_relaxed)) {
      std::vector<Entry> next = reader.next_slice(slice);
      if (next.empty()) break;
      {
        std::lock_guard lock(shared->mutex);
        shared->slices.push_back(std::move(next));
      }
      // Called after the lock is released, so a callback that asks complete() or error() does not
      // lock the mutex twice.
      if (wake) wake();
    }
    {
      std::lock_guard lock(shared->mutex);
      // Set after the last slice is queued, also when the folder could not be opened, so a failed
      // listing completes as well.
      shared->done = true;
    }
    if (wake) wake();
  });
}

FolderListing::~FolderListing() {
  // The flag is checked between slices, so the join may wait for the slice being read and the
  // callback may still run until it returns. Whatever the callback uses must outlive this object.
  shared_->stop.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

bool FolderListing::take(std::size_t max_entries) {
  std::vector<Entry> batch;
  {
    std::lock_guard lock(shared_->mutex);
    std::size_t taken = 0;
    for (auto& s : shared_->slices) {
      // The first slice is taken whatever its size, otherwise one larger than the limit would
      // never leave the queue. With full slices of 512 and a limit of 4096, eight go in one call.
      if (taken > 0 && batch.size() + s.size() > max_entries) break;
      batch.insert(batch.end(), std::make_move_iterator(s.begin()), std::make_move_iterator(s.end()));
      ++taken;
    }
    shared_->slices.erase(shared_->slices.begin(), shared_->slices.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  if (batch.empty()) return false;
  // Merged after the lock is released, so sorting a large list does not hold up the reading
  // thread.
  merge_slice(entries_, std::move(batch));
  return true;
}

bool FolderListing::complete() const {
  std::lock_guard lock(shared_->mutex);
  // Both are needed: the reader may have finished while slices still wait to be taken.
  return shared_->done && shared_->slices.empty();
}

std::string FolderListing::error() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->error;
}

}  // namespace file_dialog
