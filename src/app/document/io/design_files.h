#pragma once
// Opening and saving the design through the editor's resources: the entry
// points the file commands use (load a path, save to a path, the current
// fingerprint, whether there are unsaved changes), the resources that hold
// the open file and its saved state, and the message box failures show in.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/io/current_file.h"
#include "base/result.h"
#include "engine/world.h"
#include "files/io/design.h"

namespace history {
struct StoredObject;
}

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

// apply_design_text in two halves: the document prepared (see
// io::prepare_design; any thread), then installed in the frame, or the
// failure shown.
base::Result<void, LoadError> install_prepared_design(engine::World& world,
                                                      base::Result<PreparedDesign, LoadError> prepared);

// The same for a document opened off the frame (see io::open_prepared);
// on success, the fingerprint of the design it made.
base::Result<std::optional<std::uint64_t>, LoadError> install_opened_design(
    engine::World& world, base::Result<OpenedDesign, LoadError> opened);

// A design document read, prepared and opened on the task pool, for an open
// or a restore that would hold the frame: the share done, and once `done` is
// set what it came to: the file could not be read (`read_failure`, the
// reader's line), or the opened document or why it was refused.
struct LoadJob {
  std::atomic<float> progress{0.0f};
  std::atomic<bool> done{false};
  std::optional<std::string> read_failure;
  base::Result<OpenedDesign, LoadError> opened = LoadError{};
};

// Documents larger than this are read and prepared on the task pool, with a
// progress row; smaller ones in the frame that asked.
inline constexpr std::uint64_t kLoadOnPoolAbove = 4u << 20;

// Starts `work` on the task pool, waking the loop when it ends; runs it at
// once when there is no pool. A failure thrown by `work` is its own to catch.
void launch_on_pool(const engine::World& world, std::function<void()> work);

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

// save_design_to in its three steps, so that the write can leave the frame:
// the design as it is when the save is asked for, taken in the frame; the
// write of it, which reads nothing of the editor (any thread); and, back in
// the frame, what a written save changes in the editor.
//
// Taking the design costs the frame little: an object unchanged since the
// history last recorded it is that record, shared (records are never
// changed); only objects changed since are copied, and the saved form of the
// objects is made by the write (save_file_of).
struct SaveSnapshot {
  // The saved form without its objects and generator entries.
  SaveFile head;
  // The design's objects in list order, without caches.
  std::vector<std::shared_ptr<const history::StoredObject>> objects;
  // The generator entries and the primary object's id, for the objects.
  std::vector<objects::GeneratorEntry> generators;
  std::optional<std::uint32_t> primary;
  SaveReport report;
  // What the write goes through: objects, their outline segments and manual
  // points; a measure of how long it takes.
  std::uint64_t weight = 0;
};
SaveSnapshot take_save_snapshot(engine::World& world);
// The whole saved form of a snapshot (any thread).
SaveFile save_file_of(const SaveSnapshot& snapshot);

// Saves whose snapshot weighs more than this (objects, outline segments and
// manual points; see SaveSnapshot) are written on the task pool, with a
// progress row; lighter ones are written in the frame that asked.
inline constexpr std::uint64_t kSaveOnPoolAbove = 20000;

// What a write came to: the fingerprint of what was written (none when it
// cannot be computed), or the reason it failed (without the "Save failed: "
// the user is shown).
using SaveWrite = base::Result<std::optional<std::uint64_t>>;
// Serialises the snapshot, checks it against what the reader opens, writes it
// (temporary sibling, flush, rename) and fingerprints it. `progress` gets the
// share done, from 0 to 1.
SaveWrite write_save_snapshot(const SaveSnapshot& snapshot, const std::filesystem::path& path,
                              const std::function<void(float)>& progress = {});

// The end of a save in the frame: a written save makes the path the current
// file, deletes this editor's recovery copy, stores the fingerprint of what
// was written and tells of missing fonts; a failed one shows "Save failed: {}".
base::Result<SaveReport> finish_save(engine::World& world, const std::filesystem::path& path, const SaveWrite& written,
                                     SaveReport report);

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
