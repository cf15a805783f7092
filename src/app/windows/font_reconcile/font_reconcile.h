#pragma once
// "Fonts in this design": after a design is opened, restored or imported,
// the embedded stitch fonts that the library lacks or holds in another
// version are listed (font_reconcile::FontReconcile, filled by the font-store
// rebuild) and the user decides font by font: save the file's copy into the
// library, switch to the library's version, or keep the file's copy. Fonts
// that text boxes use and that are nowhere to be found are listed too.
//
// The dialog draws and reports what was clicked; apply_answer carries it out.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/app.h"
#include "files/font_reconcile/reconcile.h"

namespace font {
struct FontStore;
}
namespace objects {
struct ObjectList;
}

namespace font_reconcile {

// The decision taken in one frame.
struct ReconcileAction {
  enum class Kind : unsigned char { UseMyVersion, SaveToMyFonts, Keep, KeepAll };
  Kind kind = Kind::Keep;
  std::size_t index = 0;  // the entry, as drawn this frame (not for KeepAll)
  bool operator==(const ReconcileAction&) const = default;
};

struct ReconcileAnswer {
  std::optional<ReconcileAction> action;  // a later click in the frame replaces an earlier one
  bool close = false;                     // "Close": also forget the missing fonts
};

// What the dialog shows besides the record: the last failed save's text.
struct ReconcileNotice {
  std::optional<std::string> error;
  bool operator==(const ReconcileNotice&) const = default;
};

// The file "Save to my fonts" writes for this typed name (see
// font::user_font_target); none while the name is refused.
std::optional<std::filesystem::path> save_target(const std::filesystem::path& user_fonts,
                                                 const std::string& save_name);

// Carries out the frame's answer. "Use my version" and a successful save
// point the text boxes at the library file, drop the design's copy from the
// font store and remove the entry; "Keep" removes the entry (or all). A
// failed save changes nothing and gives "Could not save font: {reason}".
std::optional<std::string> apply_answer(const ReconcileAnswer& answer, FontReconcile& reconcile,
                                        font::FontStore& store, objects::ObjectList& design,
                                        const std::filesystem::path& user_fonts);

void font_reconcile_modal(engine::Ctx& ctx);

class FontReconcilePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace font_reconcile
