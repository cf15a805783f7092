#include "files/disk/disk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#else
#include <process.h>
#endif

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

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

}  // namespace

base::Result<std::string, ReadError> read_file(const fs::path& path, std::size_t max_bytes) {
  File file{std::fopen(path.c_str(), "rb")};
  if (!file.f) return ReadError{ReadFailure::Unreadable, errno_text(errno)};
  std::string bytes;
  char buf[16384];
  for (;;) {
    const std::size_t want = std::min(sizeof buf, max_bytes + 1 - bytes.size());
    const std::size_t got = std::fread(buf, 1, want, file.f);
    bytes.append(buf, got);
    if (bytes.size() > max_bytes) return ReadError{ReadFailure::TooLarge, "the file is larger than " + std::to_string(max_bytes) + " bytes"};
    if (got < want) break;
  }
  if (std::ferror(file.f)) return ReadError{ReadFailure::Unreadable, errno_text(errno)};
  return bytes;
}

fs::path temporary_sibling(const fs::path& path) {
  return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(process_id()) + ".tmp");
}

base::Status write_atomically(const fs::path& path, std::string_view bytes, const BeforeRename& before_rename) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return base::error("no file name");
  // A rename replaces a file whatever its permissions: a target the user
  // marked read-only is refused here so that it keeps its content.
  std::error_code st_ec;
  const fs::file_status st = fs::status(path, st_ec);
  if (!st_ec && fs::is_regular_file(st) &&
      (st.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
          fs::perms::none)
    return base::error(errno_text(EACCES) + " (the file is read-only)");
  const fs::path temp = temporary_sibling(path);
  auto fail = [&](std::string message) -> base::Status {
    std::error_code ec;
    fs::remove(temp, ec);
    return base::error(std::move(message));
  };
  {
    File file{std::fopen(temp.c_str(), "wb")};
    if (!file.f) return base::error(errno_text(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.f) != bytes.size() || std::fflush(file.f) != 0)
      return fail(errno_text(errno));
#if defined(__unix__) || defined(__APPLE__)
    if (::fsync(::fileno(file.f)) != 0) return fail(errno_text(errno));
#endif
    const int closed = std::fclose(file.f);
    file.f = nullptr;
    if (closed != 0) return fail(errno_text(errno));
  }
  if (before_rename) {
    if (auto st = before_rename(temp); !st) return fail(st.error().message);
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) return fail(ec.message());
  return {};
}

std::optional<fs::path> free_sibling_name(const fs::path& path, std::string_view suffix) {
  for (int n = 1; n < 100; ++n) {
    fs::path candidate = path;
    candidate += std::string(suffix);
    if (n > 1) candidate += "-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

bool valid_file_name(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* reserved : {"CON", "PRN", "AUX", "NUL"})
    if (stem == reserved) return false;
  if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
      stem[3] <= '9')
    return false;
  return true;
}

}  // namespace disk
