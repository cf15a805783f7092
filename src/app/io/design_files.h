#pragma once
// Opening and saving the design through the editor's resources: the entry
// points the file commands use (load a path, save to a path, the current
// fingerprint, whether there are unsaved changes), the resources that hold
// the open file and its saved state, and the message box failures show in.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/io/current_file.h"
#include "base/result.h"
#include "engine/world.h"
#include "files/io/design.h"

namespace io {

// The fingerprint of the design as last saved or opened; none until then.
struct DesignDirty {
  std::optional<std::uint64_t> fingerprint;
  bool operator==(const DesignDirty&) const = default;
};

// Shows a blocking message box (title, text), with the error icon unless
// the message reports a success. Replaceable for tests.
enum class BoxIcon : std::uint8_t { Error, Info };
using MessageBoxFn = void (*)(const std::string& title, const std::string& text);
void set_message_box(MessageBoxFn fn);
void show_message_box(const std::string& title, const std::string& text, BoxIcon icon = BoxIcon::Error);

// The stitch-font library: every sub-folder of the bundled "assets/fonts",
// then the user's "fonts" folder.
std::vector<std::filesystem::path> library_font_folders();

// Inserts the design resources this module works on when they are absent.
void insert_design_resources(engine::World& world);

// Installs a design document in place of the open one (the file path and
// saved state are left to the caller). A failure is shown in a message box
// ("Unsupported file" for a newer format, "Open failed" otherwise) and
// changes nothing.
base::Result<void, LoadError> apply_design_text(engine::World& world, std::string_view text);

// Opens a design file: on success the current file is the path and the
// design counts as saved.
base::Result<void, LoadError> open_design(engine::World& world, const std::filesystem::path& path);

// What a successful save reports.
struct SaveReport {
  // Stitch fonts that text boxes use but that could be neither found nor
  // read: the design is saved without them (the user is told).
  std::vector<std::string> missing_fonts;
};

// Writes the design to the path (temporary sibling, flush, rename), makes it
// the current file, deletes this editor's recovery copy and stores the new
// fingerprint. A failure ("Save failed: {}") is shown and changes nothing.
base::Result<SaveReport> save_design_to(engine::World& world, const std::filesystem::path& path);

// The fingerprint of the design as it stands (none when it cannot be
// computed).
std::optional<std::uint64_t> current_fingerprint(const engine::World& world);

// Whether the design has changes a save would keep: its fingerprint differs
// from the stored one or cannot be computed; a design that was never saved
// or opened has changes unless it is empty.
bool has_unsaved_changes(const engine::World& world);

// Whether the design holds nothing to lose: no objects, text boxes or
// reference images (hoops and project settings alone do not count).
bool design_is_empty(const engine::World& world);

}  // namespace io
