#pragma once
// Terms of use: the record in the per-user folder is read once at start;
// until it shows an acceptance of the current terms a modal dialog covers
// the window. "Accept and continue" (enabled once the box is ticked) writes
// the record; "Decline and quit" ends the application and writes nothing.

#include <filesystem>
#include <string_view>

#include "engine/app.h"
#include "files/terms/terms_file.h"
#include "model/terms/terms.h"

namespace terms {

// The terms text shown in the dialog.
std::string_view terms_text();

// The dialog's fixed texts.
inline constexpr std::string_view kHeading = "Terms of Use";
inline constexpr std::string_view kUpdatedNotice = "Our terms have been updated. Please review and accept to continue.";
inline constexpr std::string_view kAgreeLabel = "I have read and agree to the Terms of Use.";
inline constexpr std::string_view kAcceptLabel = "Accept and continue";
inline constexpr std::string_view kDeclineLabel = "Decline and quit";
inline constexpr std::string_view kDeclineHover = "Tolvane can't be used without accepting these terms.";

// What the dialog shows this frame.
enum class DialogShown { None, Plain, WithUpdateNotice };
DialogShown dialog_shown(const TermsState& state);

// The record's path: the per-user folder joined with "terms.json".
std::filesystem::path terms_path();

// Puts the outcome of reading the record into the state (only the first
// call of a run counts).
void apply_loaded_record(TermsState& state, const std::optional<StoredTerms>& record);

// What one drawn frame of the dialog collected.
struct TermsClicks {
  bool agreed = false;  // the check box after this frame
  bool accept = false;
  bool decline = false;
};

enum class TermsAction { None, WriteRecord, Quit };

// Applies the clicks: the check box is kept; Accept (only while the box is
// ticked) records the current version in memory and asks for the record to
// be written; Decline asks to quit and changes nothing.
TermsAction apply_clicks(const TermsClicks& clicks, TermsState& state);

// Where the dialog drew its controls in the last frame it showed
// (kAgreeLabel, kAcceptLabel, kDeclineLabel).
struct ItemRect {
  float min_x, min_y, max_x, max_y;
};
std::optional<ItemRect> item_rect(std::string_view label);

// Systems.
void load_on_startup(engine::Ctx& ctx);
void render_terms_modal(engine::Ctx& ctx);

class TermsPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace terms
