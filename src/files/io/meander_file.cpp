// Field table of the meander tile file and the tile library on disk.

#include "files/io/meander_file.h"

#include <cstdint>
#include <system_error>

#include "files/disk/disk.h"
#include "files/io/convert.h"
#include "files/io/fields.h"

namespace io {

namespace {

// Tile files are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxMeanderFileBytes = 4u * 1024u * 1024u;

// The tile as it stands in the file. Members not marked required in the table below keep these
// defaults when their key is absent. write_meander_file_text fills the record by position, so a
// reordered or inserted member has to be matched there.
struct TolvMeander {
  std::string name;
  std::uint32_t version = 1;
  std::vector<SavedPatternNode> nodes;
  float row_pitch_mm = 0.0f;
  float row_shift = 0.0f;
  bool flip_alternate = false;
};

using detail::Field;
using detail::field;

constexpr Field kTolvMeanderFields[] = {
    field<&TolvMeander::name>("name").required(),
    field<&TolvMeander::version>("version").required(),
    field<&TolvMeander::nodes>("nodes").required(),
    field<&TolvMeander::row_pitch_mm>("row_pitch_mm").required(),
    field<&TolvMeander::row_shift>("row_shift"),
    field<&TolvMeander::flip_alternate>("flip_alternate"),
};

IO_CODEC_RECORD_CODEC(TolvMeander, "struct TolvMeander", kTolvMeanderFields)

std::string quoted(std::string_view name) { return "\u201c" + std::string(name) + "\u201d"; }

}  // namespace

std::string write_meander_file_text(const objects::MeanderPattern& pattern) {
  const SavedMeanderPattern saved = meander_pattern_to_saved(pattern);
  TolvMeander file{saved.name, 1, saved.nodes, saved.row_pitch_mm, saved.row_shift, saved.flip_alternate};
  return write_json_text(file);
}

base::Result<objects::MeanderPattern> read_meander_file_text(std::string_view text) {
  auto file = read_utf8_json_text<TolvMeander>(text);
  if (!file) return file.error();
  SavedMeanderPattern saved{std::move(file->name), std::move(file->nodes), file->row_pitch_mm, file->row_shift,
                            file->flip_alternate};
  objects::MeanderPattern pattern = saved_to_meander_pattern(std::move(saved));  // normalises
  // Tested after the conversion, so the limits apply to the normalised tile that is returned.
  if (!meander_pattern::usable(pattern))
    return base::error("the tile needs two nodes or more and a width of at least 1 mm");
  return pattern;
}

// Compares normalised path texts and does not ask the disk, so links are not followed and neither
// path need exist. "/u/m/../x" becomes "/u/x" and is not inside "/u/m"; nor is "/u/mm/x", as the
// part "mm" differs from "m".
bool inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto p = path.lexically_normal();
  const auto f = folder.lexically_normal();
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi) {
    if (fi->empty()) continue;  // the empty last part of "dir/"
    if (pi == p.end() || *pi != *fi) return false;
    ++pi;
  }
  // Something must be left over after the folder's parts, so a path equal to the folder is not
  // inside it.
  return pi != p.end();
}

meander_pattern::MeanderLibrary load_meander_library(const std::vector<std::filesystem::path>& files,
                                                     const std::filesystem::path& user_dir) {
  meander_pattern::MeanderLibrary library;
  library.patterns = meander_pattern::builtin_patterns();
  for (const auto& path : files) {
    auto bytes = disk::read_file(path, kMaxMeanderFileBytes);
    if (!bytes) continue;
    auto pattern = read_meander_file_text(*bytes);
    if (!pattern) continue;
    // Recorded before the move below takes the pattern's contents. Each usable user file gets an
    // entry here, even if a later file takes over its tile in library.patterns.
    if (inside_folder(path, user_dir)) library.user_files.push_back({pattern->name, path});
    meander_pattern::add_to_library(library.patterns, std::move(*pattern));
  }
  return library;
}

base::Result<std::filesystem::path> user_meander_path(const std::filesystem::path& user_dir,
                                                      std::string_view name) {
  // The bare name is checked as well as the full file name, since the extension can mask a bad
  // ending: "tile." ends in a dot, "tile..tolvmeander" does not.
  if (!disk::valid_file_name(name)) return base::error(quoted(name) + " cannot be used as a file name");
  const std::string file = std::string(name) + "." + std::string(kMeanderExtension);
  if (!disk::valid_file_name(file)) return base::error(quoted(name) + " cannot be used as a file name");
  return user_dir / std::filesystem::u8path(file);
}

base::Result<std::filesystem::path> save_user_meander(const std::filesystem::path& user_dir,
                                                      const objects::MeanderPattern& pattern,
                                                      const meander_pattern::UserFile* replaced) {
  // Only vets the name; the path to write comes from library_target, which may choose a numbered
  // one.
  if (auto path = user_meander_path(user_dir, pattern.name); !path) return path.error();
  // Files named like the tile in another letter case are replaced when they
  // hold this tile; one holding another tile is kept and the save takes a
  // numbered name beside it.
  const std::string wanted = pattern.name;
  // The callback answers true for a file that must be kept. One that cannot be read or parsed
  // counts as holding another tile, so it is not replaced.
  auto planned = disk::library_target(user_dir, wanted, kMeanderExtension, [&wanted](const std::filesystem::path& p) {
    auto bytes = disk::read_file(p, kMaxMeanderFileBytes);
    if (!bytes) return true;
    auto held = read_meander_file_text(*bytes);
    return !held || !meander_pattern::same_name_ignoring_case(held->name, wanted);
  });
  if (!planned) return planned.error();
  const std::filesystem::path* target = &planned->path;
  objects::MeanderPattern normal = pattern;
  meander_pattern::normalize_pattern(normal);
  std::error_code ec;
  std::filesystem::create_directories(user_dir, ec);
  if (ec) return base::error("Could not create " + user_dir.string() + ": " + ec.message());
  auto written = disk::write_library_file(*planned, write_meander_file_text(normal));
  if (!written) return written.error();
  // Comes after the write, so a failed save returns before the old file is touched here. A
  // replaced file outside the user's folder is left alone.
  if (replaced && inside_folder(replaced->path, user_dir)) {
    // The old file goes only when it is another file than the one just
    // written: on a file system that ignores case both names are one file.
    std::error_code same_ec;
    // When the two files cannot be compared, nothing is removed.
    const bool same = std::filesystem::equivalent(replaced->path, *target, same_ec);
    if (!same_ec && !same) {
      std::error_code rm_ec;
      std::filesystem::remove(replaced->path, rm_ec);
      // The new file is already in place at this point, so this error does not mean that the tile
      // was not saved.
      if (rm_ec)
        return base::error("Saved " + target->filename().string() + ", but could not remove the old file " +
                           replaced->path.filename().string() + ": " + rm_ec.message());
    }
  }
  return *target;
}

base::Status delete_user_meander(const std::filesystem::path& user_dir, const std::filesystem::path& path) {
  if (!inside_folder(path, user_dir)) return base::error("Only the files of the user's meanders folder can be deleted");
  std::error_code ec;
  if (!std::filesystem::remove(path, ec)) {
    // remove returns false without an error code for a missing file; one is filled in so that the
    // message does not read as success.
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return base::error(ec.message());
  }
  return {};
}

}  // namespace io
