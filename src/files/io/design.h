#pragma once
// The whole design in and out of its file: the snapshot of the live design
// in saved form, its document bytes and fingerprint, and loading a document
// back into the live resources (version rule, upgrades of older files, id
// repairs, font store).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "files/font/store.h"
#include "files/font_reconcile/reconcile.h"
#include "files/io/save_file.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

namespace io {

// Largest design file that is read. The reader holds the text and, at its
// peak, less than the text's size again in records (bench/read_memory.cpp
// measures it), so a design at the cap opens within some 300 MB. The cap
// stays above what an import may make (kImportDesignShare of it): two
// million stitches from a machine file, or several hundred thousand
// segments of artwork.
inline constexpr std::uint64_t kMaxDesignFileBytes = 128ull << 20;

// A document the design reader would refuse is never written: the error
// says why ("the design is larger than 128 MiB, more than the editor can
// open again").
base::Status check_writable_design(std::string_view document);

// Whether the list's objects in saved form stay within `share` of the cap,
// so that the design still opens after an import; the error says by how
// much it would not ("the design would be larger than 96 MiB, more than the
// editor could open again"). Objects are measured one at a time: no second
// copy of the design is made.
base::Status check_objects_fit(const objects::ObjectList& list, double share);

// The share of the cap that an import may fill: the rest is left for the
// design's reference images, hoops, text boxes and embedded fonts.
inline constexpr double kImportDesignShare = 0.75;

// The saved form of the live design. Objects laid out from text boxes stay
// out (their text boxes are written), as do generator entries no object uses
// and stitch fonts no text box uses. A stitch font that a text box uses but
// that is neither in the store nor readable is left out and, when
// `missing_fonts` is given, its path is listed there.
SaveFile snapshot_design(const objects::ObjectList& list, const reference::ReferenceImageList& refs,
                         const hoop::Hoops& hoops, const font::FontStore& fonts,
                         std::vector<std::string>* missing_fonts = nullptr);

// The objects' part of a saved form, for a design whose objects are held
// apart from its list (`objects`, in list order): the objects but those laid
// out from text boxes, the entries of the generators they came from (out of
// `generators`), the index of the primary object (the first with the id
// `primary`), and for each text box of `out` whose lettering is among the
// objects the position of its first lettering object (none when all the
// lettering stands where a file without positions lays it out: in front of
// the other objects, the last box's first). snapshot_design fills these
// from the list's own objects.
void add_saved_objects(SaveFile& out, std::span<const objects::DesignObject* const> objects,
                       const std::vector<objects::GeneratorEntry>& generators, std::optional<std::uint32_t> primary);

// The document's bytes, or "Serialize failed: {}" (also written to standard
// error).
base::Result<std::string> design_to_json(const objects::ObjectList& list, const reference::ReferenceImageList& refs,
                                         const hoop::Hoops& hoops, const font::FontStore& fonts,
                                         std::vector<std::string>* missing_fonts = nullptr);

// The fingerprint of the saved form with the selection left out: SipHash-1-3
// (key 0) over the document text followed by one 0xFF byte. A design that
// cannot be serialised gets none (callers count it as changed).
std::optional<std::uint64_t> design_fingerprint(const objects::ObjectList& list,
                                                const reference::ReferenceImageList& refs,
                                                const hoop::Hoops& hoops, const font::FontStore& fonts);

// The fingerprint design_fingerprint gives the design a saved form was taken
// from (its selection left out).
std::optional<std::uint64_t> save_file_fingerprint(SaveFile file);
// The same from the document bytes of `file` as write_save_file made them,
// serialising again only when the file names a selection.
std::optional<std::uint64_t> save_file_fingerprint(const SaveFile& file, std::string_view document);

// Why a document was not loaded.
struct LoadError {
  enum class Kind : std::uint8_t {
    Parse,         // "Parse failed: {reader's message}"
    NewerVersion,  // the design's format is newer than this program reads
    NewerFont,     // an embedded stitch font's format is newer
    Unreadable,    // the file could not be read (missing, too large, not local)
  };
  Kind kind = Kind::Parse;
  // The line for standard error.
  std::string message;
  // The text for the user's message box.
  std::string user_text;
};

// Reads the document text: the version rule and the upgrades of older
// formats (zigzag and applique spacings before v20, fill underlay angles
// relative to the fill angle from v23 on).
base::Result<SaveFile, LoadError> parse_save_file(std::string_view text);

// The live lists of a parsed document.
struct LiveDesign {
  objects::LoadedDesign design;
  std::vector<reference::ReferenceImage> references;
  std::vector<hoop::HoopFrame> hoops;
};
LiveDesign rebuild_objects(SaveFile file);

// Takes the embedded stitch fonts out of a parsed document, upgraded to the
// current font format; a font of a newer format refuses the document.
base::Result<std::vector<SavedEmbeddedFont>, LoadError> take_embedded_fonts(SaveFile& file);

// A document parsed and rebuilt into live lists, its embedded fonts taken
// out, ready to be installed. Made from the text alone, so it may be made on
// another thread while the editor goes on.
struct PreparedDesign {
  LiveDesign live;
  std::vector<SavedEmbeddedFont> fonts;
};
base::Result<PreparedDesign, LoadError> prepare_design(std::string_view text);
// Installs a prepared document into the editor's resources in place of the
// open design. `font_folders` are the library folders the embedded fonts are
// matched against.
void install_design(PreparedDesign design, objects::ObjectList& list, reference::ReferenceImageList& refs,
                    hoop::Hoops& hoops, font::FontStore& fonts, font_reconcile::FontReconcile& reconcile,
                    const std::vector<std::filesystem::path>& font_folders);

// A prepared document installed into resources of its own, with the
// fingerprint (design_fingerprint) of the design it makes: all an open
// computes, made off the frame; install_opened then moves it into the
// editor's resources, which gives them what install_design would.
struct OpenedDesign {
  objects::ObjectList list;
  reference::ReferenceImageList refs;
  hoop::Hoops hoops;
  font::FontStore fonts;
  font_reconcile::FontReconcile reconcile;
  std::optional<std::uint64_t> fingerprint;
};
OpenedDesign open_prepared(PreparedDesign design, const std::vector<std::filesystem::path>& font_folders);
void install_opened(OpenedDesign design, objects::ObjectList& list, reference::ReferenceImageList& refs,
                    hoop::Hoops& hoops, font::FontStore& fonts, font_reconcile::FontReconcile& reconcile);

// Parses the text and installs it into the editor's resources in place of
// the open design; on failure nothing is touched. `font_folders` are the
// library folders the embedded fonts are matched against.
base::Result<void, LoadError> apply_save_file(std::string_view text, objects::ObjectList& list,
                                              reference::ReferenceImageList& refs, hoop::Hoops& hoops,
                                              font::FontStore& fonts, font_reconcile::FontReconcile& reconcile,
                                              const std::vector<std::filesystem::path>& font_folders);

// The whole content of a design file: a regular local file of at most
// kMaxDesignFileBytes.
base::Result<std::string, LoadError> read_design_file(const std::filesystem::path& path);

}  // namespace io
