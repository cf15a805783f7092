#include "base/regular_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    path = fs::temp_directory_path() / ("regular_file_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A listening-capable socket file at `p`; the descriptor stays open for the
// test's length.
int make_socket(const fs::path& p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << p;
  return fd;
}

// Every special file is refused by the open descriptor, before a read could
// wait on it; a FIFO with no writer would otherwise block for ever (the
// test's own time-out catches that).
TEST(RegularFile, ReadsOnlyRegularFilesUpToTheCap) {
  Folder dir;
  write(dir.path / "plain.txt", "twelve bytes");
  write(dir.path / "big.txt", std::string(101, 'x'));
  write(dir.path / "empty.txt", "");
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  const int sock = make_socket(dir.path / "sock");
  fs::create_directory(dir.path / "folder");
  fs::create_symlink(dir.path / "plain.txt", dir.path / "link.txt");
  fs::create_symlink(dir.path / "pipe", dir.path / "link_to_pipe");

  struct Case {
    const char* name;
    fs::path path;
    std::size_t cap;
    std::optional<base::ReadFailure> failure;  // none: read, giving `bytes`
    std::string bytes_or_reason;
  };
  const std::vector<Case> cases = {
      {"regular", dir.path / "plain.txt", 100, std::nullopt, "twelve bytes"},
      {"exactly the cap", dir.path / "plain.txt", 12, std::nullopt, "twelve bytes"},
      {"empty", dir.path / "empty.txt", 100, std::nullopt, ""},
      {"symlink to regular", dir.path / "link.txt", 100, std::nullopt, "twelve bytes"},
      {"one byte over the cap", dir.path / "plain.txt", 11, base::ReadFailure::TooLarge, "larger than 11 bytes"},
      {"too big", dir.path / "big.txt", 100, base::ReadFailure::TooLarge, "larger than 100 bytes"},
      {"fifo", dir.path / "pipe", 100, base::ReadFailure::NotRegular, "named pipe"},
      {"symlink to fifo", dir.path / "link_to_pipe", 100, base::ReadFailure::NotRegular, "named pipe"},
      {"socket", dir.path / "sock", 100, base::ReadFailure::NotRegular, "socket"},
      {"folder", dir.path / "folder", 100, base::ReadFailure::NotRegular, "folder"},
      {"/dev/zero", "/dev/zero", 100, base::ReadFailure::NotRegular, "device"},
      {"missing", dir.path / "nothing.txt", 100, base::ReadFailure::Unreadable, "No such file"},
  };
  for (const Case& c : cases) {
    const auto r = base::read_regular_file(c.path, c.cap);
    if (!c.failure) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message;
      EXPECT_EQ(*r, c.bytes_or_reason) << c.name;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().kind, *c.failure) << c.name;
    EXPECT_NE(r.error().message.find(c.bytes_or_reason), std::string::npos) << c.name << ": " << r.error().message;
  }
  ::close(sock);
}

// The cap holds while reading, not only against the size the system reports:
// /proc files report a size of 0 and hold more than that.
TEST(RegularFile, AFileWithoutAKnownSizeIsStillCapped) {
  const auto r = base::read_regular_file("/proc/self/maps", 16);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, base::ReadFailure::TooLarge);
}

}  // namespace
