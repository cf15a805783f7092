/*
 * Replaces files through a temporary sibling and a rename, and builds library saves on top of
 * that. A write first follows links to the real target, so the sibling lands in the target's own
 * folder. The sibling's name carries the process id, which the sweep for leftovers parses back to
 * learn whether the writer still runs. A library save takes two calls: one picks the path and
 * lists the case variants it replaces, the other writes and only then deletes those variants.
 */
#include "files/disk/disk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <cctype>
#include <chrono>
#include <random>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#endif

#include "base/case_fold.h"

namespace disk {

namespace fs = std::filesystem;

namespace {

long process_id() {
#if defined(__unix__) || defined(__APPLE__)
  return static_cast<long>(::getpid());
#else
  return static_cast<long>(::_getpid());
#endif
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

base::Result<std::string, ReadError> read_file(const fs::path& path, std::size_t max_bytes) {
  return base::read_regular_file(path, max_bytes);
}

namespace {

// The name parser accepts a random part of exactly this length, so after a change the sweep no
// longer recognizes leftovers with the old length.
constexpr int kRandomLetters = 10;

std::string random_letters() {
  static const char* const alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator a thread, seeded on first use, so concurrent writes share no state and need no
  // lock.
  static thread_local std::mt19937_64 gen = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), static_cast<unsigned>(process_id()),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seq);
  }();
  std::string out;
  // 62 is the alphabet's length (26 + 26 + 10) and must change with it.
  for (int i = 0; i < kRandomLetters; ++i) out.push_back(alphabet[gen() % 62]);
  return out;
}

bool process_running(long pid) {
#if defined(__unix__) || defined(__APPLE__)
  // kill() takes zero and negative ids as process groups, and a file named ".abc.0.tmp" does parse
  // to 0.
  if (pid <= 0) return true;  // not ours to judge
  // Signal 0 delivers nothing and only tests the id. Any error but ESRCH, such as EPERM for
  // another user's process, still means that the process exists.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno != ESRCH;
#else
  (void)pid;
  // Without a test here, every writer counts as running and the sweep removes nothing.
  return true;
#endif
}

// An open temporary file, removed unless released.
struct Temporary {
  fs::path path;
  // Back to -1 once closed, so the destructor cannot close a number that has since been given to
  // another file.
  int fd = -1;
  bool keep = false;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) {
      std::error_code ec;
      fs::remove(path, ec);
    }
  }
};

// Creates a fresh temporary sibling of `target` exclusively: an existing
// name, file or link, is never opened; a clash draws another name.
base::Status create_temporary(const fs::path& target, unsigned mode, Temporary& out) {
  // For "plan.txt" in process 4321 the result is like ".plan.txt.4321.aB3dE6gH9k.tmp".
  std::string stem = ".";
  stem += target.filename().string();
  stem += '.';
  stem += std::to_string(process_id());
  stem += '.';
  int last_error = EEXIST;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const fs::path candidate = target.parent_path() / (stem + random_letters() + ".tmp");
#if defined(__unix__) || defined(__APPLE__)
    // The umask narrows the mode at creation: 0666 becomes 0644 under a umask of 022.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
#else
    const int fd = ::_open(candidate.string().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#endif
    if (fd >= 0) {
      out.path = candidate;
      out.fd = fd;
      return {};
    }
    last_error = errno;
    // Only a clash is worth another name; a missing folder or a denied permission would fail the
    // same way each time.
    if (last_error != EEXIST) break;
  }
  return base::error(errno_text(last_error));
}

// On false, errno still holds the cause, and the caller turns it into text before the temporary's
// destructor can overwrite it.
bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A chunk of at most 1 GiB fits the `unsigned` count. A call may write less than offered, and
    // the loop resumes after the bytes taken.
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const auto n = ::write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
    if (n < 0) {
      // Interrupted before any byte was written, so the same chunk is offered again.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<long> temporary_owner(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < 1 + suffix.size() + 4 || name.front() != '.' || !name.ends_with(suffix)) return std::nullopt;
  std::string_view body = name.substr(0, name.size() - suffix.size());
  // ".NAME.<pid>.<letters>" or the older ".NAME.<pid>".
  auto is_digits = [](std::string_view t) {
    return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The dot at position 0 is the hidden-file prefix, not a separator, hence the empty result for
  // it.
  auto last_part = [](std::string_view t) {
    const auto dot = t.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : t.substr(dot + 1);
  };
  // Parsed from the right because the file name may hold dots itself: ".plan.txt.4321.aB3dE6gH9k"
  // drops the letters first, then yields 4321.
  std::string_view tail = last_part(body);
  if (!is_digits(tail)) {
    if (tail.size() != kRandomLetters ||
        !std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      return std::nullopt;
    body = body.substr(0, body.size() - tail.size() - 1);
    tail = last_part(body);
    if (!is_digits(tail)) return std::nullopt;
  }
  if (body.size() < tail.size() + 3) return std::nullopt;  // "." + a name of at least one character + "."
  return std::stol(std::string(tail));
}

base::Result<fs::path> write_target(const fs::path& path) {
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(current, ec);
    // A name that does not exist yet ends the chain too, so writing through a dangling link
    // creates the file it names.
    if (ec || !fs::is_symlink(st)) return current;
    fs::path next = fs::read_symlink(current, ec);
    if (ec) return base::error(ec.message());
    // A relative link counts from the link's own folder, not the working directory: "/a/b/link"
    // naming "../c/x" gives "/a/c/x".
    current = next.is_absolute() ? next : current.parent_path() / next;
    current = current.lexically_normal();
  }
  return base::error(errno_text(ELOOP));
}

base::Status write_atomically(const fs::path& given, std::string_view bytes, const BeforeRename& before_rename,
                              Access access) {
  const std::string name = given.filename().string();
  if (name.empty() || name == "." || name == "..") return base::error("no file name");
  auto resolved = write_target(given);
  if (!resolved) return base::error(resolved.error().message);
  const fs::path path = *resolved;
  // Checked again because a link can lead to a path that ends in a separator.
  if (path.filename().empty()) return base::error("no file name");
  // A rename replaces a file whatever its permissions: a target the user
  // marked read-only is refused here so that it keeps its content.
  std::error_code st_ec;
  // Serves both the read-only check and the copying of permission bits; a target that does not
  // exist skips both.
  const fs::file_status st = fs::symlink_status(path, st_ec);
  if (!st_ec && fs::is_regular_file(st) &&
      (st.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
          fs::perms::none)
    return base::error(errno_text(EACCES) + " (the file is read-only)");
  const unsigned mode = access == Access::Private ? 0600u : 0666u;
  // Once the file is created, each early return below removes it through this destructor.
  Temporary temp;
  if (auto made = create_temporary(path, mode, temp); !made) return made;
#if defined(__unix__) || defined(__APPLE__)
  // A replaced file keeps its permission bits (a private file stays private).
  if (access == Access::Shared && !st_ec && fs::is_regular_file(st))
    (void)::fchmod(temp.fd, static_cast<mode_t>(st.permissions() & fs::perms::mask));
#endif
  if (!write_all(temp.fd, bytes)) return base::error(errno_text(errno));
#if defined(__unix__) || defined(__APPLE__)
  // Flushed before the rename; otherwise a power loss could leave the new name on a file whose
  // data never reached the disk.
  if (::fsync(temp.fd) != 0) return base::error(errno_text(errno));
#endif
  // Closed by hand because a late write error may surface only here, and because some platforms
  // refuse to rename an open file.
  const int closed = ::close(temp.fd);
  temp.fd = -1;
  if (closed != 0) return base::error(errno_text(errno));
  if (before_rename) {
    if (auto hook = before_rename(temp.path); !hook) return base::error(hook.error().message);
  }
  std::error_code ec;
  fs::rename(temp.path, path, ec);
  if (ec) return base::error(ec.message());
  temp.keep = true;
  return {};
}

std::size_t remove_stale_temporaries(const fs::path& folder) {
  std::size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  for (std::size_t seen = 0; it != fs::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    const auto owner = temporary_owner(name);
    // An id since reused by another process also counts as running, which keeps the file for a
    // later sweep.
    if (!owner || process_running(*owner)) continue;
    std::error_code tec;
    const fs::file_status st = it->symlink_status(tec);
    // A folder with a matching name stays. For a link, the link itself is removed and not what it
    // names.
    if (tec || (!fs::is_regular_file(st) && !fs::is_symlink(st))) continue;
    if (fs::remove(it->path(), tec)) ++removed;
  }
  return removed;
}

std::optional<fs::path> free_sibling_name(const fs::path& path, std::string_view suffix) {
  for (int n = 1; n < 100; ++n) {
    fs::path candidate = path;
    candidate += std::string(suffix);
    if (n > 1) candidate += std::string("-").append(std::to_string(n));
    std::error_code ec;
    // Looks at the entry itself, so a dangling link counts as taken.
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

bool valid_file_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Unsigned, since UTF-8 bytes above 0x7F would be negative in a signed char and pass for
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  // Cut at the first dot, so "con.tar.gz" is tested as "CON".
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL"})
    if (stem == reserved) return false;
  // "COM1" is refused, while "COM0" and "COM10" pass.
  if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
      stem[3] <= '9')
    return false;
  return true;
}

std::vector<fs::path> same_name_files(const fs::path& folder, std::string_view file_name) {
  std::vector<fs::path> found;
  const std::string key = base::fold_case(file_name);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return found;
  for (std::size_t seen = 0; it != fs::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (base::fold_case(name) == key) found.push_back(it->path());
  }
  return found;
}

base::Result<LibraryTarget> library_target(const fs::path& folder, std::string_view stem, std::string_view extension,
                                           const HoldsOther& holds_other) {
  // If "rose.x" holds another pattern, a save of "Rose" moves on to "Rose_2.x". Each round starts
  // with an empty list, so variants gathered for a rejected name are not deleted.
  for (int k = 1; k < 100; ++k) {
    std::string name(stem);
    if (k > 1) name += "_" + std::to_string(k);
    name += ".";
    name += extension;
    if (!valid_file_name(name)) return base::error("\u201c" + std::string(stem) + "\u201d cannot be used as a file name");
    LibraryTarget target{folder / fs::u8path(name), {}};
    bool taken = false;
    for (const fs::path& existing : same_name_files(folder, name)) {
      // With no callback, each match counts as the same pattern and is listed for replacement.
      if (holds_other && holds_other(existing)) {
        taken = true;
        break;
      }
      // May include the target path itself; the write sorts that out by file identity.
      target.replaced.push_back(existing);
    }
    if (!taken) return target;
  }
  return base::error("No free file name is left for \u201c" + std::string(stem) + "\u201d");
}

base::Status write_library_file(const LibraryTarget& target, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(target.path.parent_path(), ec);
  if (ec) return base::error(ec.message());
  // A failed write returns before any old file is touched.
  if (auto written = write_atomically(target.path, bytes); !written) return written;
  for (const fs::path& old : target.replaced) {
    std::error_code same_ec;
    // Must follow the write, as the comparison needs both files to exist. Where case is ignored,
    // "Foo.x" is the file just saved, and removing it would lose the save. A failed comparison
    // also keeps the old file.
    if (fs::equivalent(old, target.path, same_ec) || same_ec) continue;
    std::error_code rm_ec;
    fs::remove(old, rm_ec);
    // The new file is already in place at this point; the remaining old ones stay.
    if (rm_ec)
      return base::error("Saved " + target.path.filename().string() + ", but could not remove the old file " +
                         old.filename().string() + ": " + rm_ec.message());
  }
  return {};
}

}  // namespace disk
