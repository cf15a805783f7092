// File locks for the recovery copies: an advisory lock that the system
// releases when the process ends, however it ends.
#include "files/autosave/recovery.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define TOLVANE_HAVE_FLOCK 1
#endif

namespace autosave {

FileLock::~FileLock() {
#if defined(TOLVANE_HAVE_FLOCK)
  if (fd_ >= 0) ::close(fd_);
#endif
}

std::unique_ptr<FileLock> FileLock::try_acquire(const std::filesystem::path& path) {
#if defined(TOLVANE_HAVE_FLOCK)
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileLock>(new FileLock(path, fd));
#else
  return std::unique_ptr<FileLock>(new FileLock(path, -1));
#endif
}

}  // namespace autosave
