// The format table and the file-level entry points: choosing a format by the
// file's extension, atomic writing and bounded reading.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "base/regular_file.h"
#include "embroidery/formats.h"

namespace embroidery {

namespace {

constexpr std::array<Format, 9> kFormats = {{
    {"pes", write_pes, read_pes},
    {"dst", write_dst, read_dst},
    {"jef", write_jef, read_jef},
    {"vp3", write_vp3, read_vp3},
    {"exp", write_exp, read_exp},
    {"xxx", write_xxx, read_xxx},
    {"hus", write_hus, read_hus},
    {"tap", write_tap, read_tap},
    {"edr", write_edr, read_edr},
}};

// Machine files are small; anything beyond this is not one of them.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string extension_of(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return ext;
}

const Format* format_for_path(const std::filesystem::path& p) {
  return format_for_extension(extension_of(p));
}

// A fresh name beside `target` for a staged file or a backup.
std::filesystem::path sibling(const std::filesystem::path& target, const char* kind) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::filesystem::path p = target;
  p += std::string(kind) + std::to_string(rd()) + "-" + std::to_string(stamp & 0xFFFFFF) + "-" +
       std::to_string(counter++);
  return p;
}

std::string quoted(const std::filesystem::path& p) {
  std::string q = "\"";
  q += p.filename().string();
  q += '"';
  return q;
}

// Writes bytes to a fresh sibling of `target`; commit() renames it over the
// target. Until then, and on any failure, the old file stays untouched; an
// uncommitted sibling is removed.
class StagedFile {
 public:
  StagedFile(const std::filesystem::path& target, const Bytes& data) : target_(target), tmp_(sibling(target, ".tmp")) {
    std::ofstream f(tmp_, std::ios::binary | std::ios::trunc);
    if (!f) return;
    staged_ = true;  // from here on the sibling exists and must be cleaned up
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    f.flush();
    f.close();
    ok_ = !f.fail();
  }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() {
    std::error_code ec;
    if (staged_) std::filesystem::remove(tmp_, ec);
  }

  bool ok() const { return ok_; }
  // Renames the staged file over the target; on failure `ec` says why.
  bool commit(std::error_code& ec) {
    if (!ok_) {
      ec = std::make_error_code(std::errc::io_error);
      return false;
    }
    std::filesystem::rename(tmp_, target_, ec);
    if (ec) return false;
    staged_ = false;
    return true;
  }

 private:
  std::filesystem::path target_, tmp_;
  bool staged_ = false;
  bool ok_ = false;
};

// A copy of a file about to be replaced, so that the replacement can be
// undone. A target that is not a regular file (absent, or a folder that the
// rename will refuse) needs none: undoing then removes what was put there.
class Backup {
 public:
  explicit Backup(const std::filesystem::path& target) : target_(target) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(target, ec)) return;
    copy_ = sibling(target, ".bak");
    taken_ = std::filesystem::copy_file(target, copy_, ec) && !ec;
    failed_ = !taken_;
  }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  ~Backup() {
    std::error_code ec;
    if (taken_) std::filesystem::remove(copy_, ec);
  }

  // False when an existing file could not be copied.
  bool ok() const { return !failed_; }
  // Puts the old file (or its absence) back.
  void restore() {
    std::error_code ec;
    if (taken_) {
      std::filesystem::rename(copy_, target_, ec);
      if (!ec) taken_ = false;
    } else {
      std::filesystem::remove(target_, ec);
    }
  }

 private:
  std::filesystem::path target_, copy_;
  bool taken_ = false;
  bool failed_ = false;
};

constexpr std::string_view kCannotSave = "The design cannot be saved: ";

base::Error cannot_save(const std::filesystem::path& p, const std::string& why) {
  return base::error(std::string(kCannotSave) + quoted(p) + " " + why);
}

base::Status save_one(const std::filesystem::path& target, const Bytes& data) {
  StagedFile file(target, data);
  if (!file.ok()) return cannot_save(target, "cannot be written in its folder.");
  std::error_code ec;
  if (!file.commit(ec)) return cannot_save(target, "cannot be replaced (" + ec.message() + ").");
  return {};
}

// Saves a stitch file and its color file as a pair: either both are replaced,
// or both old files (or their absence) are left as they were.
base::Status save_pair(const std::filesystem::path& first, const Bytes& first_data,
                       const std::filesystem::path& second, const Bytes& second_data) {
  StagedFile a(first, first_data);
  StagedFile b(second, second_data);
  if (!a.ok()) return cannot_save(first, "cannot be written in its folder.");
  if (!b.ok()) return cannot_save(second, "cannot be written in its folder.");
  Backup old_first(first);
  if (!old_first.ok()) return cannot_save(first, "cannot be backed up before it is replaced.");
  std::error_code ec;
  if (!a.commit(ec)) return cannot_save(first, "cannot be replaced (" + ec.message() + ").");
  if (!b.commit(ec)) {
    old_first.restore();
    return cannot_save(second, "cannot be replaced (" + ec.message() + "); " + quoted(first) + " was left as it was.");
  }
  return {};
}

base::Result<Bytes> read_whole(const std::filesystem::path& path) {
  auto bytes = base::read_regular_file(path, kMaxFileBytes);
  if (!bytes) {
    switch (bytes.error().kind) {
      case base::ReadFailure::TooLarge:
        return base::error(quoted(path) + " is larger than 64 MiB, too large for an embroidery machine file.");
      case base::ReadFailure::NotRegular:
        return base::error(quoted(path) + " is not a readable file (" + bytes.error().message + ").");
      case base::ReadFailure::Unreadable: break;
    }
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
      return base::error(quoted(path) + " is not a readable file.");
    return base::error(quoted(path) + " cannot be read (" + bytes.error().message + ").");
  }
  return Bytes(bytes->begin(), bytes->end());
}

base::Error unknown_format(const std::filesystem::path& p) {
  return base::error(quoted(p) + " is not an embroidery machine file this program knows (pes, dst, jef, vp3, exp, "
                     "xxx, hus, tap or edr).");
}

}  // namespace

const Format* format_for_extension(std::string_view ext) {
  for (const Format& f : kFormats) {
    if (f.extension.size() == ext.size() &&
        std::equal(ext.begin(), ext.end(), f.extension.begin(),
                   [](char a, char b) { return lower(a) == b; }))
      return &f;
  }
  return nullptr;
}

base::Status write_file(const Pattern& pattern, const std::string& path) {
  const std::filesystem::path target(path);
  const Format* f = format_for_path(target);
  if (!f) return unknown_format(target);
  Bytes data;
  if (auto s = f->write(pattern, data); !s) return s;
  if (f->extension != "tap") return save_one(target, data);
  // The machine reads a tap's colors from an .edr file beside it; the two
  // are replaced together or not at all.
  Bytes colors;
  if (auto s = write_edr(pattern, colors); !s) return s;
  std::filesystem::path edr = target;
  edr.replace_extension(".edr");
  return save_pair(target, data, edr, colors);
}

base::Result<Decoded> read_file(const std::string& path) {
  const std::filesystem::path source(path);
  const Format* f = format_for_path(source);
  if (!f) return unknown_format(source);
  auto data = read_whole(source);
  if (!data) return data.error();
  auto decoded = f->read(*data);
  if (!decoded) return decoded;
  if (f->extension == "tap") {
    // Colors of a tap come from the .edr beside it, when there is one
    // (written in either case by other programs).
    Pattern& p = decoded->pattern;
    for (const char* ext : {".edr", ".EDR"}) {
      std::filesystem::path edr = source;
      edr.replace_extension(ext);
      auto colors = read_whole(edr);
      if (!colors) continue;
      auto c = read_edr(*colors);
      if (!c) continue;
      const std::vector<Thread>& listed = c->pattern.threads;
      if (p.threads.size() < listed.size()) p.threads.resize(listed.size());
      std::copy(listed.begin(), listed.end(), p.threads.begin());
      break;
    }
  }
  return decoded;
}

}  // namespace embroidery
