/*
 * Keeps a modal terms dialog on screen until the terms are accepted or the program quits. A
 * startup system reads the stored record once into TermsState, and a second system draws the
 * dialog each frame from that state. Drawing only reports clicks; apply_clicks turns them into a
 * new state and an action, and the render system then carries out the file write or the exit.
 * Nothing is shown before the record has been loaded, so the order of the two systems within a
 * frame does not matter.
 */
#include "app/windows/terms/terms.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "engine/ctx.h"

namespace terms {

namespace {

// Also the key under which items are recorded, so item_rect finds them only while both sides use
// this same id.
constexpr char kModalId[] = "terms_modal";
constexpr float kContentWidth = 520.0f;
// Height of the scrolling text area; longer text scrolls inside it while the check box and buttons
// stay in view.
constexpr float kMaxTextHeight = 280.0f;
constexpr ImU32 kNoticeColour = IM_COL32(176, 96, 0, 255);

// The button names quoted here are plain text, not built from kAcceptLabel and kDeclineLabel, so
// renaming a button means editing this too. Editing the text does not by itself bring the dialog
// back, since dialog_shown looks only at the state. The last paragraph describes what
// render_terms_modal stores, a version and a date, and has to stay true to it.
constexpr std::string_view kTermsText =
    "Please read these Terms of Use carefully before using Tolvane. They set out the conditions under which you "
    "may use the software. To agree to them, tick the box below and choose \"Accept and continue\". If you do "
    "not agree, choose \"Decline and quit\" and do not use the software.\n"
    "\n"
    "1. Use of the software. You may install and use Tolvane on computers you own or control, for personal or "
    "commercial embroidery work. You may not sell, rent or sublicense the software itself, remove or alter its "
    "notices, or use it in a way that breaks the law or the rights of others. Components supplied by third parties "
    "remain under their own licences, listed under Help, About, Open-Source Licenses.\n"
    "\n"
    "2. Your designs and output. You are responsible for the designs you create, open, import and export, and for "
    "making sure that you hold the rights needed to use any artwork, lettering, fonts or patterns they contain. "
    "Files you make with Tolvane belong to you; we claim no rights in them.\n"
    "\n"
    "3. Sewing on embroidery machines. Embroidery machines move needles at speed and can be damaged, or can damage "
    "fabric, thread and stabiliser, when a design asks for more than they can do. Before sewing any design, review "
    "it on screen, check that it stays within your machine's hoop, stitch length and density limits, and test-sew "
    "it on scrap material. Follow your machine maker's instructions at all times, and never leave a running "
    "machine unattended.\n"
    "\n"
    "4. No warranty. Tolvane is provided \"as is\" and \"as available\", without warranty of any kind, whether "
    "express or implied, including any warranty of merchantability, fitness for a particular purpose, accuracy or "
    "non-infringement. We do not promise that the software will be free of errors, that it will run without "
    "interruption, or that its output will suit a particular machine, fabric or purpose.\n"
    "\n"
    "5. Limitation of liability. To the fullest extent the law allows, we are not liable for any indirect, "
    "incidental, special or consequential loss, or for loss of data, profits, materials, machine time or "
    "goodwill, arising out of the use of the software or of designs made with it, even when advised that such "
    "loss was possible. Where liability cannot be excluded, it is limited to the amount you paid for the "
    "software, if any.\n"
    "\n"
    "6. Liabilities not excluded. Nothing in these terms excludes or limits liability for death or personal injury "
    "caused by negligence, for fraud or fraudulent misrepresentation, or for any other liability that cannot be "
    "excluded or limited by law.\n"
    "\n"
    "7. Your statutory rights. These terms do not affect the rights you have as a consumer under the laws of the "
    "country where you live, which cannot be changed by agreement.\n"
    "\n"
    "8. Changes to these terms. We may change these terms, for example when the software gains new features or "
    "the law changes. When a change requires your agreement, Tolvane shows the new terms when it starts and asks "
    "you to accept them again before you continue.\n"
    "\n"
    "When you accept, Tolvane records on this computer the version of the terms you agreed to and the date of "
    "your acceptance.";

void record(std::string_view label) { gui::record_item(kModalId, label); }

// Draws the dialog on a copy of the check box; gives what was clicked.
TermsClicks draw_dialog(bool agreed, bool with_notice) {
  TermsClicks clicks;
  clicks.agreed = agreed;
  gui::ModalOptions options;
  // With backdrop and Escape both turned off, the two buttons are the ways to answer the dialog.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = kContentWidth;
  gui::begin_modal(kModalId, options, nullptr);
  gui::text(gui::TextStyle::Heading, kHeading);
  if (with_notice) {
    ImGui::PushStyleColor(ImGuiCol_Text, kNoticeColour);
    // Passes both ends because a string_view carries its own length, and prints unformatted so
    // that a percent sign in the text is not read as a format.
    ImGui::TextUnformatted(kUpdatedNotice.data(), kUpdatedNotice.data() + kUpdatedNotice.size());
    ImGui::PopStyleColor();
    record(kUpdatedNotice);
  }
  gui::space(8.0f);
  ImGui::BeginChild("##terms_text", ImVec2(kContentWidth, kMaxTextHeight), false, 0);
  // A wrap position of 0 wraps at the right edge of the child window. The push belongs inside the
  // child, and the pop has to come before EndChild.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(kTermsText.data(), kTermsText.data() + kTermsText.size());
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
  gui::space(10.0f);
  // The widget gets only a pointer, so the label must be a view of a whole null-terminated
  // literal. The tick lands in the returned clicks, not in the state.
  gui::checkbox(kAgreeLabel.data(), &clicks.agreed);
  record(kAgreeLabel);
  gui::space(8.0f);
  // Uses the value from before the check box was drawn, so a new tick enables the button from the
  // next frame. apply_clicks tests that same earlier value.
  ImGui::BeginDisabled(!agreed);
  clicks.accept = gui::button(kAcceptLabel.data());
  ImGui::EndDisabled();
  record(kAcceptLabel);
  ImGui::SameLine();
  clicks.decline = gui::button(kDeclineLabel.data());
  record(kDeclineLabel);
  gui::hover_text(kDeclineHover);
  gui::end_modal();
  return clicks;
}

// Seconds since the Unix epoch by the system clock, which follows changes the user makes to the
// computer's time.
std::int64_t clock_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string_view terms_text() { return kTermsText; }

DialogShown dialog_shown(const TermsState& state) {
  // Before loading, a missing version would look like a first start, and users who had already
  // accepted would see the dialog flash up.
  if (!state.loaded || terms_accepted(state)) return DialogShown::None;
  // A stored version that does not count as accepted means earlier terms were agreed to, hence the
  // notice; no version at all means a plain first request.
  return state.accepted_version ? DialogShown::WithUpdateNotice : DialogShown::Plain;
}

std::filesystem::path terms_path() { return resource::app_data_dir() / kTermsFileName; }

void apply_loaded_record(TermsState& state, const std::optional<StoredTerms>& record) {
  // Only the first call counts, so a late or repeated load cannot overwrite an acceptance given in
  // the meantime.
  if (state.loaded) return;
  state.loaded = true;
  state.accepted_version = record ? std::optional<std::uint32_t>(record->version) : std::nullopt;
}

TermsAction apply_clicks(const TermsClicks& clicks, TermsState& state) {
  // Declining wins over everything else in the same frame and leaves the state untouched, tick
  // included.
  if (clicks.decline) return TermsAction::Quit;
  const bool was_agreed = state.agreed;
  state.agreed = clicks.agreed;
  // The button is live only while the box was ticked when it was drawn.
  if (clicks.accept && was_agreed) {
    state.accepted_version = TERMS_VERSION;
    return TermsAction::WriteRecord;
  }
  return TermsAction::None;
}

std::optional<ItemRect> item_rect(std::string_view label) {
  const auto r = gui::item_rect(kModalId, label);
  // Empty when no item with this label has been recorded for the dialog.
  if (!r) return std::nullopt;
  return ItemRect{r->min_x, r->min_y, r->max_x, r->max_y};
}

void load_on_startup(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<TermsState>();
  // Runs every frame but goes on to the file only while loaded is false; apply_loaded_record sets
  // it even when there is no record.
  if (!state || state->loaded) return;
  // One attempt per run: a failed read counts as no record until the next start.
  const auto record = read_terms_file(terms_path());
  apply_loaded_record(ctx.res_mut<TermsState>().get_mut(), record);
}

void render_terms_modal(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<TermsState>();
  if (!state) return;
  const DialogShown shown = dialog_shown(*state);
  if (shown == DialogShown::None || !gui::context_ready()) return;
  // The normal window is drawn once before the dialog: a window that first
  // appears later in the frame than the dialog would lie over it.
  bool& window_drawn = ctx.local<bool>();
  if (!window_drawn) {
    window_drawn = true;
    // The dialog has been put off to the next frame, so one is requested here instead of waiting
    // for input to cause it.
    gui::request_repaint();
    return;
  }
  const TermsClicks clicks = draw_dialog(state->agreed, shown == DialogShown::WithUpdateNotice);
  // Works on a copy and writes back only on a difference, so frames without a click never take
  // mutable access to the resource.
  TermsState next = *state;
  const TermsAction action = apply_clicks(clicks, next);
  if (next != *state) ctx.res_mut<TermsState>().get_mut() = next;
  switch (action) {
    case TermsAction::WriteRecord: {
      const auto path = terms_path();
      const StoredTerms record{TERMS_VERSION, acceptance_seconds(clock_seconds())};
      // The state already counts as accepted here, so a failed write is only logged and the user
      // carries on. The next start goes by whatever is on disk and may ask again.
      if (auto written = write_terms_file(path, record); !written)
        std::fprintf(stderr, "[terms] failed to write %s: %s\n", path.string().c_str(),
                     written.error().message.c_str());
      break;
    }
    case TermsAction::Quit:
      // Nothing is written to disk on this path, so declining leaves any earlier record as it was.
      ctx.write(engine::AppExit{0});
      break;
    case TermsAction::None:
      break;
  }
}

void TermsPlugin::build(engine::App& app) {
  // A state inserted before this plugin is kept; if its loaded flag is already true, the file is
  // never read.
  app.insert_resource_if_absent(TermsState{});
  app.add_systems(engine::Schedule::Update, engine::system("terms::load_on_startup", &load_on_startup));
  app.add_systems(engine::Schedule::Update,
                  engine::system("terms::render_terms_modal", &render_terms_modal).in_set(UiSet::Menu));
}

}  // namespace terms
