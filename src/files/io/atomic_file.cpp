// Writing a user file so that a failure never leaves it half written: the
// bytes go to a temporary sibling that is flushed to disk and then renamed
// over the target.
#include <cstdio>
#include <system_error>

#include "files/io/design.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define TOLVANE_HAVE_FSYNC 1
#else
#include <process.h>
#endif

namespace io {

namespace {

long process_id() {
#if defined(TOLVANE_HAVE_FSYNC)
  return static_cast<long>(::getpid());
#else
  return static_cast<long>(::_getpid());
#endif
}

}  // namespace

base::Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path tmp = target;
  tmp += ".tmp" + std::to_string(process_id());
  std::FILE* f = std::fopen(tmp.string().c_str(), "wb");
  if (!f) return base::error(std::error_code(errno, std::generic_category()).message());
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
#if defined(TOLVANE_HAVE_FSYNC)
  ok = ::fsync(::fileno(f)) == 0 && ok;
#endif
  const int saved_errno = errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return base::error(std::error_code(saved_errno ? saved_errno : EIO, std::generic_category()).message());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return base::error(ec.message());
  }
  return {};
}

}  // namespace io
