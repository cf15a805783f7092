#pragma once
// The preferences file in the running editor: loaded once on the first
// frame into the editor settings and eleven settings resources of other
// modules, and written whenever the text those settings make changes (not
// more than twice a second while a widget is held, and always on quit).
// An invalid file is kept aside under a new name before anything replaces
// it, and the user is told once.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/app.h"
#include "engine/time.h"
#include "files/preferences/preferences_file.h"
#include "model/preferences/editor_settings.h"

namespace objects {
struct ViewSettings;
struct DisplaySettings;
struct LightingSettings;
struct ThreadTextureSettings;
}  // namespace objects
namespace hoop {
struct HoopDefaults;
}
namespace theme {
struct FabricColor;
}
namespace hdri {
struct EnvironmentLighting;
}
namespace palettes {
struct PaletteLibrary;
}
namespace swatch_picker {
struct PatternView;
}
namespace update_check {
struct UpdateSettings;
}
namespace freehand {
struct FreehandSettings;
}

namespace preferences {

struct PreferencesState {
  bool loaded = false;                     // set by the first run of the loader
  std::optional<std::string> last_written;  // the text the file is known to hold
  // Values of keys whose settings resource is not in the app: kept as the
  // file gave them, so they survive the next write.
  Preferences carried;
  // The one message about a file that could not be read, until dismissed.
  std::optional<std::string> notice;
  // When the file was last written or tried (real time).
  std::optional<engine::Duration> last_attempt;
};

// The settings resources a record is built from and applied to; a null
// pointer is a resource the app does not have.
template <bool Const>
struct SettingsRefs {
  template <class T>
  using Ptr = std::conditional_t<Const, const T*, T*>;
  Ptr<objects::ViewSettings> view = nullptr;
  Ptr<objects::DisplaySettings> display = nullptr;
  Ptr<objects::LightingSettings> lighting = nullptr;
  Ptr<objects::ThreadTextureSettings> thread_texture = nullptr;
  Ptr<hdri::EnvironmentLighting> environment = nullptr;
  Ptr<palettes::PaletteLibrary> palettes = nullptr;
  Ptr<hoop::HoopDefaults> hoop_defaults = nullptr;
  Ptr<theme::FabricColor> fabric = nullptr;
  Ptr<swatch_picker::PatternView> pattern_view = nullptr;
  Ptr<update_check::UpdateSettings> updates = nullptr;
  Ptr<freehand::FreehandSettings> freehand = nullptr;
  Ptr<EditorSettings> editor = nullptr;
};
using SettingsSources = SettingsRefs<true>;
using SettingsTargets = SettingsRefs<false>;

// The record of the current settings; keys without a resource take
// `carried`'s values.
Preferences collect_preferences(const SettingsSources& s, const Preferences& carried);

// Applies a loaded record (migrated, load rules not yet applied) to every
// resource present, in the file's order of application; keys without a
// resource go to `carried`. A preset path is added only when it names an
// existing regular local file.
void apply_preferences(Preferences p, const SettingsTargets& t, Preferences& carried);

// Where the file lives.
std::filesystem::path preferences_path();

// The suffix an invalid file is kept aside with.
inline constexpr std::string_view kInvalidSuffix = ".invalid";

// Reads the file at `path` and returns the record to apply, or none when the
// file cannot be read (nothing changes then). Invalid content gives the
// default record; the file is renamed aside first and `notice` says so.
std::optional<Preferences> load_record(const std::filesystem::path& path, std::optional<std::string>& notice);

// Writes `text` when it differs from the last written one: creates the
// folder, replaces the file atomically, records the text. Failures print
// their line and leave last_written as it was. Returns whether it wrote.
bool write_if_changed(PreferencesState& state, const std::filesystem::path& path, const std::string& text);

// How long a held widget defers the next write.
inline constexpr engine::Duration kHeldWriteInterval = std::chrono::milliseconds(500);

// Systems.
void load_preferences_once(engine::Ctx& ctx);
void save_preferences(engine::Ctx& ctx);
void save_preferences_on_exit(engine::Ctx& ctx);
void render_preferences_notice(engine::Ctx& ctx);

class PreferencesPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace preferences
