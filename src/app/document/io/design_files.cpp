/*
 * Moves a design between its saved form and the editor's world resources, and reports failures to
 * the user. Opening runs from reading through preparing to one shared install step, which replaces
 * the design resources together and clears the undo history. Saving runs in a fixed order: a
 * snapshot taken from the world, a write that works from the snapshot alone, and a finish that
 * updates the current file and the stored fingerprint. That fingerprint links the two paths: both
 * store it on success, and the check for unsaved changes compares the present design against it.
 */
#include "app/document/io/design_files.h"

#include <atomic>
#include <cstdio>

#include "app/document/autosave/plugin.h"
#include "app/shell/resource/resource.h"
#include "app/shell/window_message/window_message.h"
#include "engine/platform.h"
#include "engine/tasks.h"
#include "files/disk/disk.h"
#include "files/font/store.h"
#include "files/io/codec.h"
#include "files/history/history.h"
#include "model/objects/list_lookup.h"
#include "files/font_reconcile/reconcile.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace io {

namespace {

// A desktop box with the message's icon; where none can be shown, the
// message is drawn in the editor's window. Standard error keeps a copy
// either way.
void native_message_box(const std::string& title, const std::string& text, BoxIcon icon) {
  std::fprintf(stderr, "[message] %s: %s\n", title.c_str(), text.c_str());
  const bool shown = icon == BoxIcon::Info ? engine::platform::show_info_box(title, text)
                                           : engine::platform::show_error_box(title, text);
  if (!shown) window_message::post(title, text);
}

// Has the replaceable signature, which carries no icon, so a call through it shows the error icon.
// Its address also marks that no other box was put in place: show_message_box compares against it
// and then calls the native box directly, with the icon asked for.
void default_message_box(const std::string& title, const std::string& text) {
  native_message_box(title, text, BoxIcon::Error);
}

// Never null, because set_message_box swaps a null for the default, so the loaded pointer can be
// called without a check. Atomic, so replacing it does not race with a thread that is loading it.
std::atomic<MessageBoxFn> g_message_box{&default_message_box};

void show_load_error(const LoadError& e) {
  // A stitch font of a newer format is titled the same way as a newer document.
  const bool newer = e.kind == LoadError::Kind::NewerVersion || e.kind == LoadError::Kind::NewerFont;
  show_message_box(newer ? "Unsupported file" : "Open failed", e.user_text);
}

}  // namespace

void set_message_box(MessageBoxFn fn) { g_message_box.store(fn ? fn : &default_message_box); }

void show_message_box(const std::string& title, const std::string& text, BoxIcon icon) {
  // A box put in place (by a test) takes every message; the native one
  // shows the icon.
  const MessageBoxFn fn = g_message_box.load();
  if (fn != &default_message_box) return fn(title, text);
  native_message_box(title, text, icon);
}

std::vector<std::filesystem::path> library_font_folders() {
  return font::font_folders(resource::resource_path("assets/fonts"), resource::app_data_dir() / "fonts");
}

// Resources already present keep their contents, so repeated calls are harmless. The functions
// that call this first may then use res and res_mut without testing for absence. The history is
// not among them and stays optional wherever it is used.
void insert_design_resources(engine::World& world) {
  world.insert_resource_if_absent(objects::ObjectList{});
  world.insert_resource_if_absent(reference::ReferenceImageList{});
  world.insert_resource_if_absent(hoop::Hoops{});
  world.insert_resource_if_absent(font::FontStore{});
  world.insert_resource_if_absent(font_reconcile::FontReconcile{});
  world.insert_resource_if_absent(CurrentFile{});
  world.insert_resource_if_absent(DesignDirty{});
}

namespace {

// Installs a document through `install` (given the editor's resources), or
// shows why it was refused; the resources are marked changed only once it
// was accepted, and the history starts afresh.
template <class Doc, class Install>
base::Result<void, LoadError> install_document(engine::World& world, base::Result<Doc, LoadError> doc,
                                               Install&& install) {
  // Runs before the refusal check, so even a refused document leaves the resources in place,
  // though empty if they were absent.
  insert_design_resources(world);
  if (!doc) {
    show_load_error(doc.error());
    return doc.error();
  }
  auto list = world.res_mut<objects::ObjectList>();
  auto refs = world.res_mut<reference::ReferenceImageList>();
  auto hoops = world.res_mut<hoop::Hoops>();
  auto fonts = world.res_mut<font::FontStore>();
  auto reconcile = world.res_mut<font_reconcile::FontReconcile>();
  // The installers take plain references; bypassing change detection hands these out without
  // marking anything, which leaves the marking to the calls below.
  install(std::move(doc.value()), list.bypass_change_detection(), refs.bypass_change_detection(),
          hoops.bypass_change_detection(), fonts.bypass_change_detection(), reconcile.bypass_change_detection());
  list.set_changed();
  refs.set_changed();
  hoops.set_changed();
  fonts.set_changed();
  reconcile.set_changed();
  // Another design: nothing of the one before can be undone or redone.
  if (auto h = world.try_res_mut<history::History>()) *h = history::History{};
  return {};
}

}  // namespace

base::Result<void, LoadError> install_prepared_design(engine::World& world,
                                                      base::Result<PreparedDesign, LoadError> prepared) {
  return install_document(world, std::move(prepared),
                          [](PreparedDesign d, objects::ObjectList& l, reference::ReferenceImageList& r, hoop::Hoops& h,
                             font::FontStore& f, font_reconcile::FontReconcile& c) {
                            install_design(std::move(d), l, r, h, f, c, library_font_folders());
                          });
}

base::Result<std::optional<std::uint64_t>, LoadError> install_opened_design(
    engine::World& world, base::Result<OpenedDesign, LoadError> opened) {
  std::optional<std::uint64_t> print;
  // Copied out first, because the document is moved into install_document on the next line and
  // must not be read afterwards.
  if (opened) print = opened.value().fingerprint;
  auto done = install_document(world, std::move(opened),
                               [](OpenedDesign d, objects::ObjectList& l, reference::ReferenceImageList& r,
                                  hoop::Hoops& h, font::FontStore& f, font_reconcile::FontReconcile& c) {
                                 install_opened(std::move(d), l, r, h, f, c);
                               });
  if (!done) return done.error();
  return print;
}

base::Result<void, LoadError> apply_design_text(engine::World& world, std::string_view text) {
  return install_prepared_design(world, prepare_design(text));
}

void launch_on_pool(const engine::World& world, std::function<void()> work) {
  const auto* pool = world.try_res<engine::ComputePool>();
  if (!pool) return work();
  // The wake handle is copied into the task, so the task does not reach into the world from
  // another thread.
  std::optional<engine::LoopWake> wake;
  if (const auto* w = world.try_res<engine::LoopWake>()) wake = *w;
  pool->launch([work = std::move(work), wake] {
    // The work ends before the wake, so the frame that is woken finds its results in place.
    work();
    if (wake) wake->wake();
  });
}

// A bare file name has an empty parent path, so the clean-up then looks in the working directory.
// The path and fingerprint are set last: a failed read or a refused document returns earlier and
// leaves the previous ones standing.
base::Result<void, LoadError> open_design(engine::World& world, const std::filesystem::path& path) {
  // Temporaries left beside the design by a save that was cut short.
  disk::remove_stale_temporaries(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  auto text = read_design_file(path);
  if (!text) {
    std::fprintf(stderr, "%s\n", text.error().message.c_str());
    show_load_error(text.error());
    return text.error();
  }
  auto applied = apply_design_text(world, text.value());
  // Already shown by install_document, so it is only passed on; showing it here would give the
  // user two boxes.
  if (!applied) return applied;
  world.res_mut<CurrentFile>()->path = path;
  // Taken from the resources after the install, so the stored value describes the design as the
  // editor now holds it.
  world.res_mut<DesignDirty>()->fingerprint = current_fingerprint(world);
  return {};
}

SaveSnapshot take_save_snapshot(engine::World& world) {
  insert_design_resources(world);
  const auto& list = world.res<objects::ObjectList>();
  SaveSnapshot out;
  // Everything but the objects, as the list stands.
  objects::ObjectList rest = objects::copy_without_objects(list);
  // Swapping with an empty vector releases the memory, which clear would keep reserved. Only the
  // copy is emptied; the open design keeps its stitches.
  for (objects::BranchGroup& g : rest.branch_groups) std::vector<stitches::Stitch>().swap(g.combined_stitches);
  out.head = snapshot_design(rest, world.res<reference::ReferenceImageList>(), world.res<hoop::Hoops>(),
                             world.res<font::FontStore>(), &out.report.missing_fonts);
  // Moved out only after snapshot_design has read the list they belong to.
  out.generators = std::move(rest.generators);
  if (!list.selected.empty()) out.primary = list.selected.front();

  // The objects: the history's record of each one unchanged since it was
  // recorded, a new record of the others.
  const history::KeptObjects* kept = nullptr;
  if (const auto* h = world.try_res<history::History>()) kept = &h->kept;
  out.objects.reserve(list.objects.size());
  for (const objects::DesignObject& o : list.objects) {
    const history::SharedObject* previous = nullptr;
    if (kept) {
      if (const auto k = kept->by_id.find(o.id); k != kept->by_id.end()) previous = &k->second.object;
    }
    // A matching id is not enough, since an object edited after it was recorded keeps its id; the
    // stored content must match as well before the record is shared.
    if (previous && history::same_stored(**previous, o))
      out.objects.push_back(*previous);
    else
      out.objects.push_back(history::store_object(o, previous ? previous->get() : nullptr));
    // An object with 3 manual points and two subpaths of 4 and 5 segments adds 1 + 3 + 4 + 5 = 13.
    out.weight += 1 + o.manual_points.size();
    for (const objects::Subpath& sp : o.subpaths) out.weight += sp.segments.size();
  }
  return out;
}

SaveFile save_file_of(const SaveSnapshot& snapshot) {
  SaveFile file = snapshot.head;
  // Records keep their manual points apart: an object with points is made
  // whole again for its saved form, the others are read as they are.
  std::vector<objects::DesignObject> whole;
  std::vector<const objects::DesignObject*> objects;
  objects.reserve(snapshot.objects.size());
  std::size_t with_points = 0;
  for (const auto& r : snapshot.objects) with_points += r->points.empty() ? 0 : 1;
  // The pointer list refers to elements of this vector, so it must not reallocate while it is
  // filled. With 5 records of which 2 have points, room for exactly 2 is reserved before the first
  // is added.
  whole.reserve(with_points);
  for (const auto& r : snapshot.objects) {
    if (r->points.empty()) {
      // Borrowed from the record, which the snapshot keeps alive for the whole call.
      objects.push_back(r->head.get());
    } else {
      whole.push_back(r->object());
      objects.push_back(&whole.back());
    }
  }
  add_saved_objects(file, objects, snapshot.generators, snapshot.primary);
  return file;
}

SaveWrite write_save_snapshot(const SaveSnapshot& snapshot, const std::filesystem::path& path,
                              const std::function<void(float)>& progress) {
  auto step = [&](float done) {
    // Calling an empty std::function would throw, and progress is empty by default.
    if (progress) progress(done);
  };
  step(0.0f);
  const SaveFile file = save_file_of(snapshot);
  auto bytes = write_save_file(file);
  if (!bytes) return base::error("Serialize failed: " + bytes.error().message);
  step(0.5f);
  // Checked before the disk is touched, so a design the reader would refuse does not replace the
  // file already at the path.
  if (auto fits = check_writable_design(bytes.value()); !fits) return base::error(fits.error().message);
  if (auto written = disk::write_atomically(path, bytes.value()); !written) return base::error(written.error().message);
  step(0.9f);
  // Computed from what was written, not from the world, which may have moved on while this ran on
  // another thread. Having no fingerprint does not fail the save.
  std::optional<std::uint64_t> print = save_file_fingerprint(file, bytes.value());
  step(1.0f);
  return print;
}

base::Result<SaveReport> finish_save(engine::World& world, const std::filesystem::path& path, const SaveWrite& written,
                                     SaveReport report) {
  insert_design_resources(world);
  if (!written) {
    // The prefix is added here once, so a serialising error reads "Save failed: Serialize failed:
    // ...".
    std::string message = "Save failed: " + written.error().message;
    std::fprintf(stderr, "%s\n", message.c_str());
    show_message_box("Save failed", message);
    return base::error(std::move(message));
  }
  world.res_mut<CurrentFile>()->path = path;
  // Reached only when the write succeeded; after a failed save the recovery copy is left alone.
  autosave::clear_recovery(world);
  // Using the written fingerprint rather than the present one keeps edits made during the write
  // counted as unsaved.
  world.res_mut<DesignDirty>()->fingerprint = written.value();
  if (!report.missing_fonts.empty()) {
    std::string text = "The design was saved, but these stitch fonts could not be found and are not in the file:";
    for (const auto& p : report.missing_fonts) text += "\n" + p;
    show_message_box("Fonts missing", text);
  }
  return report;
}

base::Result<SaveReport> save_design_to(engine::World& world, const std::filesystem::path& path) {
  SaveSnapshot snapshot = take_save_snapshot(world);
  const SaveWrite written = write_save_snapshot(snapshot, path);
  // The report is moved out only now, since the write reads the snapshot it belongs to.
  return finish_save(world, path, written, std::move(snapshot.report));
}

std::optional<std::uint64_t> current_fingerprint(const engine::World& world) {
  const auto* list = world.try_res<objects::ObjectList>();
  const auto* refs = world.try_res<reference::ReferenceImageList>();
  const auto* hoops = world.try_res<hoop::Hoops>();
  const auto* fonts = world.try_res<font::FontStore>();
  if (!list || !refs || !hoops || !fonts) return std::nullopt;
  return design_fingerprint(*list, *refs, *hoops, *fonts);
}

bool design_is_empty(const engine::World& world) {
  const auto* list = world.try_res<objects::ObjectList>();
  const auto* refs = world.try_res<reference::ReferenceImageList>();
  // A missing resource counts as empty, so a world without design resources has nothing to lose.
  return (!list || (list->objects.empty() && list->text_boxes.empty())) && (!refs || refs->images.empty());
}

bool has_unsaved_changes(const engine::World& world) {
  const auto* dirty = world.try_res<DesignDirty>();
  if (!dirty || !dirty->fingerprint) return !design_is_empty(world);
  const auto now = current_fingerprint(world);
  // Values are compared rather than a flag kept, so a design whose fingerprint returns to the
  // stored one counts as saved again.
  return !now || *now != *dirty->fingerprint;
}

}  // namespace io
