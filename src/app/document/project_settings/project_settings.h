#pragma once
// The project settings dialog over the design's settings (ties, trims,
// hoop alignment marks), edited in place, and the section builders the
// side panel shares: the tie controls, the trim rule's summary and the
// alignment-mark check box.

#include <optional>
#include <string>
#include <string_view>

#include "engine/app.h"
#include "model/project_settings/edits.h"
#include "model/project_settings/settings.h"

namespace project_settings {

struct ProjectSettingsState {
  bool open = false;
  bool operator==(const ProjectSettingsState&) const = default;
};

struct OpenProjectSettings {};

// Adds the tie controls and writes edits into `ties` at once.
void ties_section(TieSettings& ties);
// Adds the alignment-mark check box bound to the record's field.
void alignment_marks_checkbox(ProjectSettings& settings);

// What one drawn frame of the dialog produced: the settings as the
// controls left them (drawn on a copy) and whether it should close.
struct ProjectSettingsEdits {
  ProjectSettings settings;
  bool close = false;
};
// Writes the edited settings into the design when they differ and closes
// the dialog when asked.
void apply_edits(const ProjectSettingsEdits& edits, ProjectSettings& live, ProjectSettingsState& state);

// Where the dialog drew a control in the last frame it showed.
struct ItemRect {
  float min_x, min_y, max_x, max_y;
};
std::optional<ItemRect> item_rect(std::string_view label);

void handle_open(engine::Ctx& ctx);
void render_modal(engine::Ctx& ctx);

class ProjectSettingsPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace project_settings
