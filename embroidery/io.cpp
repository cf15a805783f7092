// The format table and the file-level entry points: choosing a format by the
// file's extension, atomic writing and bounded reading.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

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

// Writes bytes to a fresh sibling of `target`; commit() renames it over the
// target. Until then, and on any failure, the old file stays untouched; an
// uncommitted sibling is removed.
class StagedFile {
 public:
  StagedFile(const std::filesystem::path& target, const Bytes& data) : target_(target) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    tmp_ = target;
    tmp_ += ".tmp" + std::to_string(rd()) + "-" + std::to_string(stamp & 0xFFFFFF) + "-" +
            std::to_string(counter++);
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
  bool commit() {
    if (!ok_) return false;
    std::error_code ec;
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

bool read_whole(const std::filesystem::path& path, Bytes& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.resize(static_cast<std::size_t>(size));
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  // The file may have changed size since it was measured: take what was read.
  out.resize(static_cast<std::size_t>(f.gcount()));
  return !f.bad();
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

bool write_file(const Pattern& pattern, const std::string& path) {
  const std::filesystem::path target(path);
  const Format* f = format_for_path(target);
  if (!f) return false;
  Bytes data;
  if (!f->write(pattern, data)) return false;
  if (f->extension != "tap") {
    StagedFile file(target, data);
    return file.commit();
  }
  // The machine reads a tap's colors from an .edr file beside it. Both
  // files are staged before either replaces an old one, so a failure of
  // either leaves both old files as they were.
  Bytes colors;
  if (!write_edr(pattern, colors)) return false;
  std::filesystem::path edr = target;
  edr.replace_extension(".edr");
  // A folder in the way would let the first rename succeed and the second
  // fail; refuse before anything is replaced.
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec) || std::filesystem::is_directory(edr, ec)) return false;
  StagedFile stitches(target, data);
  StagedFile sidecar(edr, colors);
  if (!stitches.ok() || !sidecar.ok()) return false;
  return stitches.commit() && sidecar.commit();
}

bool read_file(Pattern& out, const std::string& path) {
  const std::filesystem::path source(path);
  const Format* f = format_for_path(source);
  if (!f) return false;
  Bytes data;
  if (!read_whole(source, data)) return false;
  Pattern p;
  if (!f->read(data, p)) return false;
  if (f->extension == "tap") {
    // Colors of a tap come from the .edr beside it, when there is one
    // (written in either case by other programs).
    for (const char* ext : {".edr", ".EDR"}) {
      std::filesystem::path edr = source;
      edr.replace_extension(ext);
      Bytes colors;
      Pattern c;
      if (read_whole(edr, colors) && read_edr(colors, c)) {
        if (p.threads.size() < c.threads.size()) p.threads.resize(c.threads.size());
        std::copy(c.threads.begin(), c.threads.end(), p.threads.begin());
        break;
      }
    }
  }
  out = std::move(p);
  return true;
}

}  // namespace embroidery
