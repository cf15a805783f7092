/*
 * Reads and writes tatami patterns as small JSON files and builds the library list from them.
 * Loading starts with the built-in patterns; each file is then parsed, brought to current units by
 * its version, normalized and put into the list by name. Saving goes the other way: the name is
 * checked and turned into a target in the user's folder, then the text is written there. A bad
 * file is skipped while loading, but saving reports its errors.
 */
#include "files/tatami/library_file.h"

#include <system_error>
#include <utility>

#include "algo/stitches/row_pattern.h"
#include "base/case_fold.h"
#include "files/disk/disk.h"
#include "files/io/codec.h"
#include "files/io/json.h"
#include "model/tatami/pattern.h"

namespace tatami {

namespace fs = std::filesystem;
using objects::TatamiPattern;

// Each literal holds a name, the rows of offsets and the width after which they repeat. The
// offsets written here are all at least 0 and below that width.
std::vector<TatamiPattern> builtin_patterns() {
  std::vector<TatamiPattern> out;
  out.push_back(stitches::stagger_pattern(4.0f, 0.5f, 2));
  out.push_back({"Thirds 4.5 mm", {{0.0f}, {1.5f}, {3.0f}}, 4.5f});
  out.push_back({"Basket 6 mm", {{0.0f, 1.5f, 3.0f}, {0.0f, 3.0f, 4.5f}}, 6.0f});
  out.push_back({"Diagonal 6 mm", {{0.0f}, {1.5f}, {3.0f}, {4.5f}}, 6.0f});
  // The chevron's stitches are 3 mm long; its repeat is twice that.
  out.push_back({"Chevron 3 mm", {{0.0f, 3.0f}, {0.75f, 3.75f}, {1.5f, 4.5f}, {0.75f, 3.75f}}, 6.0f});
  return out;
}

std::string tatami_file_text(const TatamiPattern& pattern) {
  std::string out;
  io::JsonWriter w(out);
  w.begin_object();
  w.key("name");
  w.string(pattern.name);
  w.key("version");
  w.u64(kTatamiFileVersion);
  w.key("width");
  w.f32(pattern.width);
  io::serialize_tatami_rows(w, pattern.rows);
  w.end_object();
  return out;
}

namespace {

// One numbering serves three purposes: the index into kKeys, the bit in the seen mask and the
// position in the array form. Reordering it changes which arrays can be read.
enum Member : unsigned { kName, kVersion, kWidth, kRows, kMemberCount };

bool read_member(io::JsonReader& r, unsigned member, TatamiFile& f) {
  switch (member) {
    case kName:
      return r.read_string(f.pattern.name, "a string");
    case kVersion:
      return r.read_unsigned(f.version, 0xFFFFFFFFu, "u32");
    case kWidth:
      return r.read_f32(f.pattern.width, "f32");
    // Stands for kRows; both callers pass only values below kMemberCount.
    default:
      return io::deserialize_tatami_rows(r, f.pattern.rows);
  }
}

// Must stay in the order of Member.
constexpr std::string_view kKeys[kMemberCount] = {"name", "version", "width", "rows"};

bool read_object(io::JsonReader& r, TatamiFile& f) {
  if (!r.begin_object()) return false;
  unsigned seen = 0;
  for (bool first = true;; first = false) {
    std::string_view key;
    bool has = false;
    if (!r.next_key(key, has, first)) return false;
    if (!has) break;
    unsigned member = kMemberCount;
    for (unsigned i = 0; i < kMemberCount; ++i)
      if (key == kKeys[i]) member = i;
    // The colon is consumed before the key is judged, so skipping and reading both start at the
    // value.
    if (!r.colon()) return false;
    if (member == kMemberCount) {
      if (!r.skip_value()) return false;
      continue;
    }
    // Checked before reading, so a repeated key cannot overwrite the first value. Unknown keys are
    // exempt and may repeat.
    if (seen & (1u << member)) return r.fail("duplicate field `" + std::string(kKeys[member]) + "`");
    seen |= 1u << member;
    if (!read_member(r, member, f)) return false;
  }
  // Keys may come in any order, so absence is known only here. The first one missing in Member
  // order is reported.
  for (unsigned i = 0; i < kMemberCount; ++i)
    if (!(seen & (1u << i))) return r.fail("missing field `" + std::string(kKeys[i]) + "`");
  return true;
}

// The same four values without keys, in Member order. A short array fails with the count it did
// have.
bool read_array(io::JsonReader& r, TatamiFile& f) {
  if (!r.begin_array()) return false;
  for (unsigned i = 0; i < kMemberCount; ++i) {
    bool has = false;
    if (!r.next_element(has, i == 0)) return false;
    if (!has) return r.fail("invalid length " + std::to_string(i) + ", expected 4 values");
    if (!read_member(r, i, f)) return false;
  }
  return r.end_array();
}

}  // namespace

base::Result<TatamiFile> parse_tatami_file(std::string_view text) {
  io::JsonReader r(text);
  TatamiFile f;
  int c = 0;
  bool ok = r.expect_value(c);
  if (ok) {
    if (c == '{')
      ok = read_object(r, f);
    else if (c == '[')
      ok = read_array(r, f);
    else
      ok = r.invalid_type("a tatami pattern");
  }
  // Runs only after a successful read, so an earlier error is the one reported.
  if (ok) ok = r.finish();
  if (!ok) return base::error(r.error().text());
  return f;
}

TatamiPattern pattern_from_file(TatamiFile file) {
  TatamiPattern p = std::move(file.pattern);
  // Files up to version 1 hold lengths in units three times as large, so a width of 1.5 becomes
  // 4.5. Width and offsets must be scaled together, or the pattern would change its proportions.
  if (file.version <= 1) {
    p.width *= 3.0f;
    for (auto& row : p.rows)
      for (float& o : row) o *= 3.0f;
  }
  normalize_pattern(p);
  return p;
}

// A pattern of the same name, ignoring case, is replaced where it stands, so the list keeps its
// order; a new name goes to the end.
void put_pattern(std::vector<TatamiPattern>& patterns, TatamiPattern pattern) {
  for (TatamiPattern& p : patterns)
    if (base::same_ignoring_case(p.name, pattern.name)) {
      p = std::move(pattern);
      return;
    }
  patterns.push_back(std::move(pattern));
}

std::size_t load_library_files(TatamiLibrary& library, const std::vector<fs::path>& paths) {
  // Starting from the built-ins lets a file replace one by using its name. Among files with equal
  // names the last path wins.
  std::vector<TatamiPattern> list = builtin_patterns();
  for (const fs::path& path : paths) {
    auto bytes = disk::read_file(path, kMaxTatamiFileBytes);
    if (!bytes.ok()) continue;
    auto file = parse_tatami_file(bytes.value());
    if (!file.ok()) continue;
    put_pattern(list, pattern_from_file(std::move(file.value())));
  }
  // The library is replaced in one step, and the count returned includes the built-ins.
  library.patterns = std::move(list);
  return library.patterns.size();
}

base::Result<disk::LibraryTarget> pattern_file_target(std::string_view name, const fs::path& user_folder) {
  if (name.empty()) return base::error("Name is required");
  // The name becomes a file name inside the user's folder: separators, "..",
  // colons, trailing dots and device names would put it elsewhere or let
  // the file system refuse it halfway.
  const std::string file_name = std::string(name) + "." + std::string(kTatamiExtension);
  // The bare name is tested too, because a trailing dot is no longer at the end once the extension
  // is added.
  if (!disk::valid_file_name(name) || !disk::valid_file_name(file_name))
    return base::error("\"" + std::string(name) + "\" cannot be used as a file name");
  const std::string wanted(name);
  // The callback answers false only for a file that holds a pattern of the wanted name. One that
  // cannot be read or parsed counts as someone else's. It refers to the local string above, so it
  // must not be called after this function returns.
  return disk::library_target(user_folder, name, kTatamiExtension, [&wanted](const fs::path& path) {
    auto bytes = disk::read_file(path, kMaxTatamiFileBytes);
    if (!bytes.ok()) return true;
    auto file = parse_tatami_file(bytes.value());
    return !file.ok() || !base::same_ignoring_case(file.value().pattern.name, wanted);
  });
}

base::Result<fs::path> write_pattern_file(const TatamiPattern& pattern, const fs::path& user_folder) {
  auto target = pattern_file_target(pattern.name, user_folder);
  if (!target.ok()) return target.error();
  const base::Status written = disk::write_library_file(target.value(), tatami_file_text(pattern));
  if (!written.ok()) return written.error();
  return target.value().path;
}

}  // namespace tatami
