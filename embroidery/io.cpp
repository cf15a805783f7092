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

// Writes bytes to a fresh sibling of `target`, then renames it over the
// target, so a failure at any point leaves the old file untouched.
bool write_atomically(const std::filesystem::path& target, const Bytes& data) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::filesystem::path tmp = target;
  tmp += ".tmp" + std::to_string(rd()) + "-" + std::to_string(stamp & 0xFFFFFF) + "-" +
         std::to_string(counter++);
  std::error_code ec;
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    f.flush();
    if (!f) {
      f.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
    f.close();
    if (f.fail()) {
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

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
  if (!write_atomically(target, data)) return false;
  if (f->extension == "tap") {
    // The machine reads a tap's colours from an .edr file beside it. The
    // stitch file is already written, so a failed colour file does not undo it.
    Bytes colors;
    std::filesystem::path edr = target;
    edr.replace_extension(".edr");
    if (write_edr(pattern, colors)) write_atomically(edr, colors);
  }
  return true;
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
    // Colours of a tap come from the .edr beside it, when there is one.
    std::filesystem::path edr = source;
    edr.replace_extension(".edr");
    Bytes colors;
    Pattern c;
    if (read_whole(edr, colors) && read_edr(colors, c)) {
      if (p.threads.size() < c.threads.size()) p.threads.resize(c.threads.size());
      std::copy(c.threads.begin(), c.threads.end(), p.threads.begin());
    }
  }
  out = std::move(p);
  return true;
}

}  // namespace embroidery
