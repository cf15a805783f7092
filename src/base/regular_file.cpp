#include "base/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace base {

namespace {

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

#if defined(_WIN32)
int open_for_reading(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
int close_file(int fd) { return ::_close(fd); }
long read_some(int fd, char* buf, std::size_t n) { return ::_read(fd, buf, static_cast<unsigned>(n)); }
#else
int open_for_reading(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
int close_file(int fd) { return ::close(fd); }
long read_some(int fd, char* buf, std::size_t n) { return static_cast<long>(::read(fd, buf, n)); }
#endif

// What a file that is not regular is, in words.
std::string kind_text(unsigned mode) {
#if defined(S_IFSOCK)
  if ((mode & S_IFMT) == S_IFSOCK) return "it is a socket, not a regular file";
#endif
#if defined(S_IFIFO)
  if ((mode & S_IFMT) == S_IFIFO) return "it is a named pipe, not a regular file";
#endif
  if ((mode & S_IFMT) == S_IFDIR) return "it is a folder, not a regular file";
  if ((mode & S_IFMT) == S_IFCHR) return "it is a device, not a regular file";
#if defined(S_IFBLK)
  if ((mode & S_IFMT) == S_IFBLK) return "it is a device, not a regular file";
#endif
  return "it is not a regular file";
}

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close_file(fd);
  }
};

}  // namespace

Result<std::string, ReadError> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Descriptor file{open_for_reading(path)};
  if (file.fd < 0) {
    const int err = errno;
    // A socket cannot be opened at all, nor a folder on some systems: such a
    // file is named by its kind, as the ones refused after opening are.
#if !defined(_WIN32)
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) != S_IFREG)
      return ReadError{ReadFailure::NotRegular, kind_text(static_cast<unsigned>(st.st_mode))};
#endif
    return ReadError{ReadFailure::Unreadable, errno_text(err)};
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return ReadError{ReadFailure::Unreadable, errno_text(errno)};
  if ((st.st_mode & S_IFMT) != S_IFREG)
    return ReadError{ReadFailure::NotRegular, kind_text(static_cast<unsigned>(st.st_mode))};
  const std::string too_large = "the file is larger than " + std::to_string(max_bytes) + " bytes";
  if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > max_bytes)
    return ReadError{ReadFailure::TooLarge, too_large};
#if !defined(_WIN32)
  // A regular file never blocks; reads go back to the ordinary mode so a
  // slow network file system is read as any other program reads it.
  if (const int flags = ::fcntl(file.fd, F_GETFL); flags >= 0) (void)::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
#endif
  std::string bytes;
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    // The size may have changed since fstat: the cap is kept while reading.
    const std::size_t want = std::min(sizeof buf, max_bytes + 1 - bytes.size());
    const long got = read_some(file.fd, buf, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return ReadError{ReadFailure::Unreadable, errno_text(errno)};
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
    if (bytes.size() > max_bytes) return ReadError{ReadFailure::TooLarge, too_large};
  }
  return bytes;
}

}  // namespace base
