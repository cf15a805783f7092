// Field table of the decorative stitch file, and saving into the user's
// folder.

#include "files/io/deco_file.h"

#include <system_error>

#include "base/case_fold.h"
#include "files/disk/disk.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/fields.h"

namespace decorative {

namespace {

// Stitch files hold tens of nodes; anything far larger is not one.
constexpr std::size_t kMaxDecoFileBytes = 4u * 1024u * 1024u;

using io::detail::Field;
using io::detail::field;

// The order here is the order in which the keys are written. A file must give its name and
// version; points and nodes may each be missing and then stay empty, a case deco_file_nodes allows
// for.
constexpr Field kTolvDecoFields[] = {
    field<&TolvDeco::name>("name").required(),
    field<&TolvDeco::version>("version").required(),
    field<&TolvDeco::points>("points"),
    field<&TolvDeco::nodes>("nodes"),
};

// The result points into the caller's characters and must not outlive them. The six ASCII
// characters are listed outright, which keeps the test independent of the locale: " Rose\n" gives
// "Rose", and a name of nothing but spaces gives an empty view.
std::string_view trimmed(std::string_view name) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  return name;
}

std::string quoted(std::string_view name) { return "\u201c" + std::string(name) + "\u201d"; }

}  // namespace

IO_CODEC_RECORD_CODEC(TolvDeco, "struct TolvDeco", kTolvDecoFields)

std::string write_deco_file_text(std::string_view name, const std::vector<objects::PatternNode>& nodes) {
  TolvDeco file;
  file.name = std::string(name);
  file.version = kDecoVersion;
  for (const auto& n : nodes) {
    // Both lists grow together, so points[i] and nodes[i] tell of the same node; the handles go
    // into nodes alone.
    file.points.push_back(io::SavedStitchPoint{n.p, n.jump});
    file.nodes.push_back(io::pattern_node_to_saved(n));
  }
  return io::write_json_text(file);
}

base::Result<TolvDeco> read_deco_file_text(std::string_view text) {
  auto file = io::read_json_text<TolvDeco>(text);
  if (!file) return base::error(file.error().text());
  return std::move(file.value());
}

base::Result<TolvDeco> load_deco_file(const std::filesystem::path& path) {
  auto bytes = disk::read_file(path, kMaxDecoFileBytes);
  if (!bytes) return base::error(bytes.error().message);
  return read_deco_file_text(bytes.value());
}

std::vector<objects::PatternNode> deco_file_nodes(const TolvDeco& file) {
  std::vector<objects::PatternNode> nodes;
  // A single node is enough for the points to be ignored, so nodes wins where the two lists
  // disagree.
  if (!file.nodes.empty()) {
    for (const auto& n : file.nodes) nodes.push_back(io::saved_to_pattern_node(n));
    return nodes;
  }
  for (const auto& p : file.points)
    nodes.push_back(io::saved_to_pattern_node(io::SavedPatternNode{p.p, std::nullopt, std::nullopt, p.jump}));
  return nodes;
}

base::Result<std::filesystem::path> user_deco_path(const std::filesystem::path& user_dir, std::string_view name) {
  const std::string_view stem = trimmed(name);
  if (stem.empty()) return base::error("Name is required");
  const std::string file = std::string(stem) + "." + std::string(kDecoExtension);
  // The stem is tested on its own as well, since the extension can hide a bad ending: "Rose." ends
  // in a dot, "Rose..tolvdeco" does not.
  if (!disk::valid_file_name(stem) || !disk::valid_file_name(file))
    return base::error(quoted(stem) + " cannot be used as a file name");
  return user_dir / std::filesystem::u8path(file);
}

base::Result<disk::LibraryTarget> user_deco_target(const std::filesystem::path& user_dir, std::string_view name) {
  auto path = user_deco_path(user_dir, name);
  if (!path) return path.error();
  const std::string wanted(trimmed(name));
  // A file that cannot be loaded counts as another stitch's, so a save does not replace it.
  return disk::library_target(user_dir, wanted, kDecoExtension, [&wanted](const std::filesystem::path& file) {
    auto held = load_deco_file(file);
    return !held || !base::same_ignoring_case(held->name, wanted);
  });
}

base::Result<std::filesystem::path> save_user_deco(const std::filesystem::path& user_dir, std::string_view name,
                                                   const std::vector<objects::PatternNode>& nodes) {
  auto target = user_deco_target(user_dir, name);
  if (!target) return target.error();
  // The trimmed name goes into the file because user_deco_target compares it with the trimmed name
  // at the next save; a stored " Rose" would not match "Rose", and the file would count as another
  // stitch's.
  auto written = disk::write_library_file(*target, write_deco_file_text(trimmed(name), nodes));
  if (!written) return written.error();
  return target->path;
}

}  // namespace decorative
