/*
 * Turns the live design into a SaveFile and its document text, and a document back into live
 * resources. On the way out, snapshot_design gathers everything, and both the written bytes and
 * the fingerprint are made from its result. On the way in, prepare_design parses and upgrades the
 * text, takes the fonts out and rebuilds the live lists without touching the editor;
 * install_design, or open_prepared followed by install_opened, then replaces what the editor
 * holds. Refusals all come before the installing step, which is why a failed load leaves the open
 * design alone.
 */
#include "files/io/design.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "files/disk/disk.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "algo/stitches/siphash.h"
#include "model/text_box/fonts.h"

namespace io {

// ---------------------------------------------------------------- snapshot

void add_saved_objects(SaveFile& out, std::span<const objects::DesignObject* const> objects,
                       const std::vector<objects::GeneratorEntry>& generators, std::optional<std::uint32_t> primary) {
  // Lettering objects count here too, although they are not written below: a generator used by
  // lettering alone is still saved.
  std::unordered_set<std::uint32_t> generator_ids;
  for (const objects::DesignObject* o : objects)
    if (o->generator_id) generator_ids.insert(*o->generator_id);
  for (const auto& g : generators)
    if (generator_ids.count(g.id)) out.generators.push_back(generator_to_saved(g));

  // Reserving first fixes the storage for the whole loop, so the block handed to
  // prefer_large_pages is the one the objects are written into.
  out.objects.reserve(out.objects.size() + objects.size());
  prefer_large_pages(out.objects.data(), out.objects.capacity() * sizeof(SavedObject));
  // Lettering positions count the objects the file gives back: its objects
  // and the lettering of its text boxes (by their place in out.text_boxes).
  std::unordered_map<std::uint32_t, std::size_t> box_rank;
  // When two boxes share an id, the first one's place is kept.
  for (std::size_t i = 0; i < out.text_boxes.size(); ++i) box_rank.try_emplace(out.text_boxes[i].id, i);
  std::unordered_map<std::uint32_t, std::uint32_t> lettering_at;
  // Whether the lettering stands as a file without positions lays it out:
  // all of it in front of every other object, box by box, the last box's
  // first.
  bool as_without_positions = true;
  bool past_lettering = false;
  std::size_t last_rank = 0;
  std::uint32_t position = 0;
  for (const objects::DesignObject* o : objects) {
    if (o->text_box_id) {
      const auto rank = box_rank.find(*o->text_box_id);
      // Lettering whose box is not in the file will not come back on loading, so it is skipped
      // without taking a position.
      if (rank == box_rank.end()) continue;
      // With boxes A and B of ranks 0 and 1, the order B, A, X keeps the flag. A, B, X clears it,
      // as the rank rises from 0 to 1, and so does B, X, A, as lettering follows another object.
      // The test for an empty map keeps the first lettering from being compared with the initial
      // last_rank.
      if (past_lettering || (!lettering_at.empty() && rank->second > last_rank)) as_without_positions = false;
      last_rank = rank->second;
      // The position advances for each lettering object, but only a box's first one is recorded:
      // in the order X, A, A, Y, B, box A gets 1 and box B gets 4.
      lettering_at.try_emplace(*o->text_box_id, position++);
      continue;
    }
    past_lettering = true;
    ++position;
    // Taken before the push, the size is the slot this object is about to fill. It counts written
    // objects only, not lettering, and a primary object that is itself lettering leaves the file
    // without a selection.
    if (primary && !out.selected_idx && o->id == *primary) out.selected_idx = out.objects.size();
    out.objects.push_back(object_to_saved(*o));
  }
  // Positions are written only where they are needed, so that a design whose
  // lettering was never moved is written as before they existed.
  if (as_without_positions) return;
  // A box without lettering among the objects keeps the index that text_boxes_to_saved gave it.
  for (SavedTextBox& box : out.text_boxes)
    if (const auto at = lettering_at.find(box.id); at != lettering_at.end()) box.lettering_index = at->second;
}

SaveFile snapshot_design(const objects::ObjectList& list, const reference::ReferenceImageList& refs,
                         const hoop::Hoops& hoops, const font::FontStore& fonts,
                         std::vector<std::string>* missing_fonts) {
  SaveFile out;
  out.version = kSaveFileVersion;

  out.settings = settings_to_saved(list.settings);

  // Stitch fonts in use, each path once (as the first text box names it),
  // in component-wise order.
  std::vector<std::string> used;
  for (const auto& box : list.text_boxes) {
    const auto* custom = std::get_if<text_box::font::Custom>(&box.font);
    if (!custom) continue;
    const bool known = std::any_of(used.begin(), used.end(),
                                   [&](const std::string& p) { return text_box::same_path(p, custom->path); });
    if (!known) used.push_back(custom->path);
  }
  std::stable_sort(used.begin(), used.end(),
                   [](const std::string& a, const std::string& b) { return text_box::path_less(a, b); });
  for (const auto& path : used) {
    // The store's copy comes before the file on disk, so a font in the store is saved even when
    // its file has gone. A path that yields neither is left out, silently if the caller passed no
    // list.
    if (const auto* held = fonts.find(path)) {
      out.embedded_fonts.push_back({path, *held});
    } else if (auto loaded = font::load_font_file(path)) {
      out.embedded_fonts.push_back({path, std::move(loaded.value())});
    } else if (missing_fonts) {
      missing_fonts->push_back(path);
    }
  }

  // The text boxes must be in place before add_saved_objects runs: it ranks lettering by them and
  // writes the positions into them. With none there, it would skip all lettering as belonging to
  // no box.
  out.text_boxes = text_boxes_to_saved(list.text_boxes);
  std::vector<const objects::DesignObject*> objects;
  objects.reserve(list.objects.size());
  for (const auto& o : list.objects) objects.push_back(&o);
  std::optional<std::uint32_t> primary;
  // The file holds a single selected index, so of several selected objects just the first survives
  // a save.
  if (!list.selected.empty()) primary = list.selected.front();
  add_saved_objects(out, objects, list.generators, primary);

  for (const auto& r : refs.images) out.references.push_back(reference_to_saved(r));
  for (const auto& h : hoops.hoops) out.hoops.push_back(hoop_to_saved(h));
  for (const auto& g : list.branch_groups) out.branch_groups.push_back(branch_group_to_saved(g));
  return out;
}

base::Result<std::string> design_to_json(const objects::ObjectList& list, const reference::ReferenceImageList& refs,
                                         const hoop::Hoops& hoops, const font::FontStore& fonts,
                                         std::vector<std::string>* missing_fonts) {
  auto bytes = write_save_file(snapshot_design(list, refs, hoops, fonts, missing_fonts));
  if (!bytes) {
    std::string message = "Serialize failed: " + bytes.error().message;
    std::fprintf(stderr, "%s\n", message.c_str());
    return base::error(std::move(message));
  }
  return std::move(bytes.value());
}

// ---------------------------------------------------------------- fingerprint

namespace {

std::uint64_t document_hash(std::string_view text) {
  stitches::SipHasher13 hasher(0, 0);
  hasher.write(text.data(), text.size());
  // The byte 0xFF occurs nowhere in valid UTF-8, so the end mark cannot be confused with text.
  const unsigned char end = 0xFF;
  hasher.write(&end, 1);
  return hasher.finish();
}

}  // namespace

std::optional<std::uint64_t> save_file_fingerprint(SaveFile file) {
  // The file was taken by value, so clearing the selection leaves the caller's record alone.
  // Without this, selecting another object would make a design look changed.
  file.selected_idx.reset();
  auto text = write_save_file(file);
  if (!text) return std::nullopt;
  return document_hash(text.value());
}

std::optional<std::uint64_t> save_file_fingerprint(const SaveFile& file, std::string_view document) {
  // With no selection to leave out, the given bytes are already what the other overload would
  // write, so the copy and the second serialisation are saved.
  if (!file.selected_idx) return document_hash(document);
  SaveFile copy = file;
  return save_file_fingerprint(std::move(copy));
}

std::optional<std::uint64_t> design_fingerprint(const objects::ObjectList& list,
                                                const reference::ReferenceImageList& refs,
                                                const hoop::Hoops& hoops, const font::FontStore& fonts) {
  return save_file_fingerprint(snapshot_design(list, refs, hoops, fonts));
}

// ---------------------------------------------------------------- loading

namespace {

std::string newer_design_text(std::uint32_t version) {
  return "This design was created with a newer version of Tolvane (file format v" + std::to_string(version) +
         ", this version supports up to v" + std::to_string(kSaveFileVersion) +
         ").\n\nPlease update Tolvane to open it.";
}

// Doubles the spacings of zigzag and applique objects in place, 0.4 mm becoming 0.8 mm; other
// styles are left as they are. Nothing in the objects records that this was done, so it must run
// once per file.
void double_old_spacings(std::vector<SavedObject>& objects) {
  for (auto& o : objects) {
    if (auto* z = std::get_if<ZigzagStyle>(&o.stitch_style)) {
      z->spacing_mm *= 2.0f;
    } else if (auto* a = std::get_if<AppliqueStyle>(&o.stitch_style)) {
      a->tackdown_spacing_mm *= 2.0f;
      a->border_spacing_mm *= 2.0f;
    }
  }
}

// Turns an absolute underlay angle into one measured from the fill's own angle: a fill at 30
// degrees with underlay at 120 gets 90. The result is not wrapped, so 10 under a fill at 45 gives
// -35. Fills other than parallel and satin keep their stored angle. Like the doubling above, it
// must run once per file.
void make_underlay_angles_relative(std::vector<SavedObject>& objects) {
  for (auto& o : objects) {
    auto* fill = std::get_if<FillStyle>(&o.stitch_style);
    if (!fill) continue;
    if (const auto* p = std::get_if<FillParallel>(&fill->algorithm))
      fill->underlay.tatami_angle_deg -= p->angle_deg;
    else if (const auto* s = std::get_if<FillSatin>(&fill->algorithm))
      fill->underlay.tatami_angle_deg -= s->angle_deg;
  }
}

}  // namespace

base::Result<SaveFile, LoadError> parse_save_file(std::string_view text) {
  // The size is tested before parsing, so no records are built for an oversized text. Exactly the
  // cap is still accepted.
  if (text.size() > kMaxDesignFileBytes) {
    const std::string cap = std::to_string(kMaxDesignFileBytes >> 20) + " MiB";
    LoadError e{LoadError::Kind::Unreadable, "Parse failed: the design file is larger than " + cap, ""};
    e.user_text = "The design file is larger than " + cap + " and was not opened.";
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return e;
  }
  auto read = read_save_file(text);
  if (!read) {
    LoadError e{LoadError::Kind::Parse, "Parse failed: " + read.error().text(), ""};
    e.user_text = e.message;
    std::fprintf(stderr, "%s\n", e.message.c_str());
    return e;
  }
  SaveFile file = std::move(read.value());
  // The version is looked at once the whole text has been read, so a newer file that the reader
  // cannot parse is reported as a parse error.
  if (const auto version = check_save_file_version(file); !version) {
    const std::string& message = version.error().message;
    std::fprintf(stderr, "%s\n", message.c_str());
    return LoadError{LoadError::Kind::NewerVersion, message, newer_design_text(file.version)};
  }
  // The steps add up: a version 19 file gets both, versions 20 to 22 only the angles, and from 23
  // on neither. file.version keeps the number that was read.
  if (file.version < 20) double_old_spacings(file.objects);
  if (file.version < 23) make_underlay_angles_relative(file.objects);
  return file;
}

LiveDesign rebuild_objects(SaveFile file) {
  LiveDesign out;
  // The index can be carried over as it is because each saved object gives one live object, in the
  // same order.
  out.design.selected_idx = file.selected_idx;
  out.design.objects.reserve(file.objects.size());
  for (auto& o : file.objects) out.design.objects.push_back(saved_to_object(std::move(o)));
  for (auto& r : file.references) out.references.push_back(saved_to_reference(std::move(r)));
  for (auto& h : effective_hoops(file)) out.hoops.push_back(saved_to_hoop(std::move(h)));
  for (auto& g : file.branch_groups) out.design.branch_groups.push_back(saved_to_branch_group(std::move(g)));
  for (auto& t : file.text_boxes) out.design.text_boxes.push_back(saved_to_text_box(std::move(t)));
  for (auto& g : file.generators) out.design.generators.push_back(saved_to_generator(std::move(g)));
  out.design.settings = saved_to_settings(file.settings);
  return out;
}

base::Result<std::vector<SavedEmbeddedFont>, LoadError> take_embedded_fonts(SaveFile& file) {
  // A font of a newer format would lose what this version does not know if
  // the design were saved again: the design is refused as a whole.
  for (const auto& e : file.embedded_fonts) {
    // This check covers all the fonts before any metrics are tested, so a newer font is reported
    // as such even if an earlier one has unusable metrics. Nothing is moved out of the file until
    // both passes succeed.
    if (e.font.version <= font::kFontFormatVersion) continue;
    LoadError err{LoadError::Kind::NewerFont, "", ""};
    err.message = "Cannot open design: embedded font \"" + e.font.name + "\" has format v" +
                  std::to_string(e.font.version) + ", newer than supported v" +
                  std::to_string(font::kFontFormatVersion);
    err.user_text = "This design embeds the stitch font \u201c" + e.font.name +
                    "\u201d made with a newer version of Tolvane (font format v" + std::to_string(e.font.version) +
                    ", this version supports up to v" + std::to_string(font::kFontFormatVersion) +
                    ").\n\nPlease update Tolvane to open it.";
    std::fprintf(stderr, "%s\n", err.message.c_str());
    return err;
  }
  // A font whose metrics would lay out text of no size, of infinite size or
  // with work without end refuses the document, as the library refuses it.
  for (const auto& e : file.embedded_fonts) {
    auto metrics = font::check_font_metrics(e.font);
    if (metrics) continue;
    LoadError err{LoadError::Kind::Parse, "", ""};
    err.message = "Cannot open design: embedded font \"" + e.font.name + "\": " + metrics.error().message;
    err.user_text = "This design embeds the stitch font \u201c" + e.font.name + "\u201d, which cannot be used: " +
                    metrics.error().message + ".";
    std::fprintf(stderr, "%s\n", err.message.c_str());
    return err;
  }
  std::vector<SavedEmbeddedFont> embedded = std::move(file.embedded_fonts);
  // A moved-from vector has unspecified contents; clearing it makes sure the file holds no fonts
  // afterwards.
  file.embedded_fonts.clear();
  for (auto& e : embedded) {
    // The old number decides whether the objects are migrated, so the new one is stamped on last.
    if (e.font.version <= 1) font::migrate_font_objects(e.font);
    e.font.version = font::kFontFormatVersion;
  }
  return embedded;
}

base::Result<PreparedDesign, LoadError> prepare_design(std::string_view text) {
  auto parsed = parse_save_file(text);
  if (!parsed) return parsed.error();
  SaveFile file = std::move(parsed.value());
  // The fonts have to come out now: the next steps move the file into rebuild_objects, whose
  // result has no place for them.
  auto embedded = take_embedded_fonts(file);
  if (!embedded) return embedded.error();
  PreparedDesign out;
  out.fonts = std::move(embedded.value());
  out.live = rebuild_objects(std::move(file));
  return out;
}

void install_design(PreparedDesign design, objects::ObjectList& list, reference::ReferenceImageList& refs,
                    hoop::Hoops& hoops, font::FontStore& fonts, font_reconcile::FontReconcile& reconcile,
                    const std::vector<std::filesystem::path>& font_folders) {
  // The objects go in first because rebuild_font_store reads list.text_boxes, which must already
  // be the new design's.
  list.apply_design(std::move(design.live.design));
  reference::replace_images(refs, std::move(design.live.references));
  font::rebuild_font_store(std::move(design.fonts), list.text_boxes, fonts, reconcile, true, font_folders);
  hoop::load_frames(hoops, std::move(design.live.hoops));
}

OpenedDesign open_prepared(PreparedDesign design, const std::vector<std::filesystem::path>& font_folders) {
  OpenedDesign out;
  install_design(std::move(design), out.list, out.refs, out.hoops, out.fonts, out.reconcile, font_folders);
  // Taken from the installed resources and not from the text read, so upgrades and repairs made on
  // loading are included and do not make a freshly opened design look changed.
  out.fingerprint = design_fingerprint(out.list, out.refs, out.hoops, out.fonts);
  return out;
}

void install_opened(OpenedDesign design, objects::ObjectList& list, reference::ReferenceImageList& refs,
                    hoop::Hoops& hoops, font::FontStore& fonts, font_reconcile::FontReconcile& reconcile) {
  objects::LoadedDesign loaded;
  // apply_design takes the selection as an index, so the id is looked up here, while the list
  // still has its objects; they are moved out just below.
  if (!design.list.selected.empty())
    if (const auto i = design.list.index_of(design.list.selected.front())) loaded.selected_idx = *i;
  loaded.objects = std::move(design.list.objects);
  loaded.branch_groups = std::move(design.list.branch_groups);
  loaded.text_boxes = std::move(design.list.text_boxes);
  loaded.generators = std::move(design.list.generators);
  loaded.settings = std::move(design.list.settings);
  list.apply_design(std::move(loaded));
  reference::replace_images(refs, std::move(design.refs.images));
  hoop::load_frames(hoops, std::move(design.hoops.hoops));
  // The store and its reconcile state were already built by open_prepared against the library
  // folders, so they are moved in whole with no second rebuild.
  fonts = std::move(design.fonts);
  reconcile = std::move(design.reconcile);
}

base::Result<void, LoadError> apply_save_file(std::string_view text, objects::ObjectList& list,
                                              reference::ReferenceImageList& refs, hoop::Hoops& hoops,
                                              font::FontStore& fonts, font_reconcile::FontReconcile& reconcile,
                                              const std::vector<std::filesystem::path>& font_folders) {
  auto prepared = prepare_design(text);
  // The only failure exit stands before the first change to the editor's resources.
  if (!prepared) return prepared.error();
  install_design(std::move(prepared.value()), list, refs, hoops, fonts, reconcile, font_folders);
  return {};
}

base::Status check_writable_design(std::string_view document) {
  // Uses the same limit and comparison as parse_save_file, so a document that passes here is not
  // refused for its size on opening.
  if (document.size() > kMaxDesignFileBytes)
    return base::error("the design is larger than " + std::to_string(kMaxDesignFileBytes >> 20) +
                       " MiB, more than the editor can open again");
  return {};
}

base::Status check_objects_fit(const objects::ObjectList& list, double share) {
  // The document's size is that of a design without objects plus each
  // object's text and a separating comma. Objects are written one at a time
  // into one buffer, so the check holds no second copy of the design.
  const auto frame = write_save_file(SaveFile{});
  // With a share of 0.75 and the cap of 128 MiB the ceiling is 96 MiB, the figure the error names.
  const double ceiling = share * double(kMaxDesignFileBytes);
  auto too_large = [ceiling] {
    return base::error("the design would be larger than " + std::to_string(std::size_t(ceiling) >> 20) +
                       " MiB, more than the editor could open again");
  };
  if (!frame.ok()) return too_large();
  double total = double(frame.value().size());
  if (total > ceiling) return too_large();
  std::string buffer;
  for (const auto& object : list.objects) {
    buffer.clear();
    JsonWriter w(buffer);
    write_json(w, object_to_saved(object));
    // In the document an object lies two levels down, inside the root record and its list of
    // objects, so 2 is added to its own depth before comparing with the limit.
    if (w.max_depth() + 2 >= kJsonDepthLimit) return too_large();
    // The extra byte is the comma. The sum errs on the high side: the last object needs no comma,
    // and lettering objects are counted though a snapshot leaves them out.
    total += double(buffer.size()) + 1.0;
    if (total > ceiling) return too_large();
  }
  return {};
}

base::Result<std::string, LoadError> read_design_file(const std::filesystem::path& path) {
  // The line for standard error carries the full path, the user's text just the file name.
  auto fail = [&path](std::string why) {
    LoadError e{LoadError::Kind::Unreadable, "", ""};
    e.message = "Open failed: " + path.string() + ": " + why;
    e.user_text = "Could not open " + path.filename().string() + ": " + why;
    return e;
  };
  const std::string text = path.string();
  // Two leading slashes of either kind mark a network share on Windows; such a path is turned away
  // before any attempt to read it.
  if (text.rfind("//", 0) == 0 || text.rfind("\\\\", 0) == 0) return fail("not a local file");
  auto bytes = disk::read_file(path, kMaxDesignFileBytes);
  if (!bytes) {
    return fail(bytes.error().kind == disk::ReadFailure::TooLarge
                    ? "the file is larger than " + std::to_string(kMaxDesignFileBytes >> 20) + " MiB"
                    : bytes.error().message);
  }
  return std::move(bytes.value());
}

}  // namespace io
