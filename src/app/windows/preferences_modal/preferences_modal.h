#pragma once
// The preferences dialog: the editor settings and the size of new hoop
// frames, edited in place (the preferences file follows by itself). It
// opens on OpenPreferences and closes on "Close", a click on the backdrop
// or Escape while it is the topmost modal.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app.h"
#include "files/preferences/preferences_file.h"
#include "model/hoop/hoops.h"
#include "model/preferences/editor_settings.h"

namespace preferences_modal {

struct PreferencesModalState {
  bool open = false;
  bool operator==(const PreferencesModalState&) const = default;
};

struct OpenPreferences {};

// The six interface sizes offered.
inline constexpr std::array<float, 6> kInterfaceSizes{0.8f, 0.9f, 1.0f, 1.15f, 1.3f, 1.5f};
// "80%", "115%": the size times 100 in its shortest form and a percent sign.
std::string interface_size_label(float size);
// A size button shows as selected within 0.001 of ui_scale.
bool interface_size_selected(float ui_scale, float size);

// The range of the hoop size fields and the size "Reset" restores.
inline constexpr float kHoopMinMm = preferences::kHoopSideMinMm;
inline constexpr float kHoopMaxMm = preferences::kHoopSideMaxMm;
inline constexpr hoop::HoopDefaults kResetHoop{180.0f, 130.0f};

// What one drawn frame of the dialog produced: the controls drew on copies
// of the settings; the clicks that are not a bound field come separately.
struct PreferencesEdits {
  preferences::EditorSettings editor;
  hoop::HoopDefaults hoop;
  bool reset_hoop = false;
  bool close = false;
};

// Writes the edits into the live settings and closes the dialog when asked.
void apply_edits(const PreferencesEdits& edits, preferences::EditorSettings& editor, hoop::HoopDefaults& hoop,
                 PreferencesModalState& state);

// A hint line below a group of controls: small, dimmed text.
void hint(std::string_view text);

// The rectangle where the dialog drew the control with this label in the
// last frame it showed ("Close", "Touch", "115%", "Width" ...).
struct ItemRect {
  float min_x, min_y, max_x, max_y;
};
std::optional<ItemRect> item_rect(std::string_view label);

// Systems.
void handle_open(engine::Ctx& ctx);
void render_modal(engine::Ctx& ctx);

class PreferencesModalPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace preferences_modal
