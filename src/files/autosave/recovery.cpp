#include "files/autosave/recovery.h"

#include <cctype>
#include <chrono>
#include <limits>
#include <cstdlib>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "files/disk/disk.h"
#include "files/io/design.h"
#include "files/io/json.h"
#include "model/text_box/fonts.h"

namespace autosave {

std::filesystem::path recovery_dir_from(const std::filesystem::path& app_data_dir) {
  return app_data_dir / "recovery";
}

namespace {

// Owned by this user and, unless `folder_rule` is off, writable by no one else.
bool owned_by_user(const std::filesystem::path& path, bool folder_rule) {
#if defined(__unix__) || defined(__APPLE__)
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (st.st_uid != ::geteuid()) return false;
  if (folder_rule) return S_ISDIR(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return S_ISREG(st.st_mode);
#else
  (void)path;
  (void)folder_rule;
  return true;
#endif
}

}  // namespace

bool folder_is_private(const std::filesystem::path& folder) { return owned_by_user(folder, true); }

std::string write_meta(const RecoveryMeta& meta) {
  std::string out = "{\n  \"original_path\": ";
  if (meta.original_path) io::append_json_string(out, *meta.original_path);
  else out += "null";
  out += ",\n  \"saved_at\": " + std::to_string(meta.saved_at) + "\n}";
  return out;
}

std::optional<RecoveryMeta> read_meta(std::string_view text) {
  io::JsonReader r(text);
  RecoveryMeta meta;
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  auto read_path = [&r, &meta]() {
    if (r.peek() == 'n') {
      meta.original_path.reset();
      return r.read_null();
    }
    std::string s;
    if (!r.read_string(s, "a string")) return false;
    meta.original_path = std::move(s);
    return true;
  };
  int c;
  if (!r.expect_value(c)) return std::nullopt;
  if (c == '{') {
    if (!r.begin_object()) return std::nullopt;
    bool has_path = false, has_time = false;
    for (bool first = true;; first = false) {
      std::string_view key;
      bool has;
      if (!r.next_key(key, has, first)) return std::nullopt;
      if (!has) break;
      const std::string k(key);
      if (!r.colon()) return std::nullopt;
      if (k == "original_path") {
        if (has_path || !read_path()) return std::nullopt;
        has_path = true;
      } else if (k == "saved_at") {
        if (has_time || !r.read_signed(meta.saved_at, lo, hi, "i64")) return std::nullopt;
        has_time = true;
      } else if (!r.skip_value()) {
        return std::nullopt;
      }
    }
    if (!has_time) return std::nullopt;
  } else if (c == '[') {
    if (!r.begin_array()) return std::nullopt;
    bool has;
    if (!r.next_element(has, true) || !has || !read_path()) return std::nullopt;
    if (!r.next_element(has, false) || !has || !r.read_signed(meta.saved_at, lo, hi, "i64")) return std::nullopt;
    if (!r.end_array()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!r.finish()) return std::nullopt;
  return meta;
}

std::int64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return s < 0 ? 0 : static_cast<std::int64_t>(s);
}

std::string from_text(const std::optional<std::string>& original_path) {
  if (!original_path) return "";
  const auto parts = text_box::path_components(*original_path);
  if (parts.empty()) return "";
  const std::string_view last = parts.back();
  const bool is_name = last != "/" && last != ".." && last != "." && last.back() != ':';
  if (!is_name) return "";
  return " (from \u201c" + std::string(last) + "\u201d)";
}

std::string age_phrase(std::int64_t age) {
  if (age < 90) return "less than a minute ago";
  if (age < 3600) return "about " + std::to_string(age / 60) + " minutes ago";
  return "about " + std::to_string(age / 3600) + " hours ago";
}

std::string last_autosaved_line(std::int64_t now, std::int64_t saved_at) {
  if (saved_at <= 0) return "Restore it, or discard and start fresh.";
  return "Last autosaved " + age_phrase(now - saved_at) + ".";
}

std::filesystem::path RecoveryFiles::design() const { return folder / ("recovery-" + id + ".tlvds"); }
std::filesystem::path RecoveryFiles::meta() const { return folder / ("recovery-" + id + ".meta.json"); }
std::filesystem::path RecoveryFiles::lock() const { return folder / ("recovery-" + id + ".lock"); }

std::string new_instance_id() {
  std::random_device rd;
  std::mt19937_64 gen((std::uint64_t{rd()} << 32) ^ rd() ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char* const hex = "0123456789abcdef";
  std::string out;
  std::uint64_t v = gen();
  for (int i = 0; i < 16; ++i, v >>= 4) out.push_back(hex[v & 15]);
  return out;
}

base::Status write_copy(const RecoveryFiles& files, std::string_view bytes, const RecoveryMeta& meta) {
  std::error_code ec;
  std::filesystem::create_directories(files.folder, ec);
  if (ec) return base::error("[autosave] could not create " + files.folder.string() + ": " + ec.message());
  std::filesystem::permissions(files.folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                               ec);
  if (auto written = disk::write_atomically(files.design(), bytes, {}, disk::Access::Private); !written)
    return base::error("[autosave] write failed: " + written.error().message);
  (void)disk::write_atomically(files.meta(), write_meta(meta), {}, disk::Access::Private);
  return {};
}

void clear_copy(const RecoveryFiles& files) {
  std::error_code ignored;
  std::filesystem::remove(files.design(), ignored);
  std::filesystem::remove(files.meta(), ignored);
}

namespace {

std::optional<std::string> read_whole(const std::filesystem::path& path, std::uint64_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) || ec) return std::nullopt;
  auto bytes = disk::read_file(path, static_cast<std::size_t>(limit));
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

// The id of "recovery-<id><suffix>", or none.
std::optional<std::string> id_of(const std::string& name, std::string_view suffix) {
  constexpr std::string_view prefix = "recovery-";
  if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0) return std::nullopt;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return std::nullopt;
  std::string id = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  return id;
}

}  // namespace

std::optional<Orphan> find_orphan(const std::filesystem::path& folder, std::string_view own_id) {
  std::vector<std::string> copies, locks;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (auto id = id_of(name, ".tlvds")) copies.push_back(*id);
    else if (auto lid = id_of(name, ".lock")) locks.push_back(*lid);
  }

  const bool trusted = folder_is_private(folder);
  std::optional<Orphan> best;
  std::filesystem::file_time_type best_time{};
  for (const auto& id : copies) {
    if (id == own_id) continue;
    RecoveryFiles files{folder, id};
    auto lock = FileLock::try_acquire(files.lock());
    if (!lock) continue;  // its editor is still running
    auto bytes = read_whole(files.design(), io::kMaxDesignFileBytes);
    if (!bytes) continue;
    std::optional<RecoveryMeta> meta;
    if (trusted)
      if (auto text = read_whole(files.meta(), 1 << 16); text && owned_by_user(files.meta(), false))
        meta = read_meta(*text);
    std::error_code tec;
    const auto mtime = std::filesystem::last_write_time(files.design(), tec);
    const bool newer = !best || (meta ? meta->saved_at : 0) > (best->meta ? best->meta->saved_at : 0) ||
                       ((meta ? meta->saved_at : 0) == (best->meta ? best->meta->saved_at : 0) && mtime > best_time);
    if (newer) {
      best = Orphan{files, std::move(*bytes), meta, std::move(lock)};
      best_time = mtime;
    }
  }
  // Lock files whose copy is gone and whose editor has ended.
  for (const auto& id : locks) {
    if (id == own_id) continue;
    RecoveryFiles files{folder, id};
    std::error_code eec;
    if (std::filesystem::exists(files.design(), eec)) continue;
    if (best && best->files.id == id) continue;
    if (auto lock = FileLock::try_acquire(files.lock())) {
      std::error_code ignored;
      std::filesystem::remove(files.lock(), ignored);
    }
  }
  return best;
}

}  // namespace autosave
