/*
 * Moves the editor's settings between their live resources, one preferences record and a JSON
 * file. A table of field pairs per resource drives both directions, while palette, environment
 * preset and fabric colour are converted by hand because the record stores them in another form.
 * The loader applies the file once and keeps the text of the resulting settings in
 * PreferencesState; each later save builds that text again and writes only on a difference. Values
 * without a resource travel through `carried`. Saving does nothing until `loaded` is set, so the
 * loader has to run first.
 */
#include "app/shell/preferences/preferences.h"

#include <imgui.h>

#include <cstdio>
#include <system_error>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "app/shell/theme/fabric_color.h"
#include "engine/ctx.h"
#include "files/disk/disk.h"
#include "model/freehand/freehand_settings.h"
#include "app/shell/hdri/hdri.h"
#include "model/hoop/hoops.h"
#include "model/objects/resources.h"
#include "model/palettes/palette_library.h"
#include "model/swatch_picker/pattern_view.h"
#include "model/update_check/update_settings.h"

namespace preferences {

namespace fs = std::filesystem;

namespace {

// Copies the fields a resource shares with the record, in the direction
// `ToRecord` says; the one table serves both collecting and applying.
template <bool ToRecord, class R, class Fields>
void sync(Preferences& p, R& r, Fields fields) {
  // When collecting, R is deduced as a const type, so the branch that assigns to the resource must
  // be discarded at compile time; a plain `if` would not compile.
  fields([&](auto& record_field, auto& resource_field) {
    if constexpr (ToRecord)
      record_field = resource_field;
    else
      resource_field = record_field;
  }, p, r);
}

// The record's field comes first and the resource's second in every pair. sync takes its direction
// from that order, and a swapped pair fails to compile when the resource is const. One line here
// covers both collecting and applying.
template <class Copy, class R>
void view_fields(Copy copy, Preferences& p, R& v) {
  copy(p.show_needle_crosses, v.show_needle_crosses);
  copy(p.show_jump_stitches, v.show_jump_stitches);
  copy(p.show_path_lines, v.show_path_lines);
  copy(p.show_path_outline, v.show_path_outline);
  copy(p.show_all_guides, v.show_all_guides);
  copy(p.opaque_fills, v.opaque_fills);
  copy(p.show_rulers, v.show_rulers);
  copy(p.ruler_unit, v.ruler_unit);
  copy(p.show_grid, v.show_grid);
  copy(p.grid_spacing_mm, v.grid_spacing_mm);
  copy(p.show_axes, v.show_axes);
}

// The chosen environment preset is not in this table: the record holds its path while the resource
// holds an index, so collect_preferences and apply_preferences convert it themselves.
template <class Copy, class R>
void lighting_fields(Copy copy, Preferences& p, R& l) {
  copy(p.lighting_enabled, l.lighting_enabled);
  copy(p.lighting_intensity, l.lighting_intensity);
  copy(p.lighting_position_x, l.lighting_position_x);
  copy(p.lighting_position_y, l.lighting_position_y);
  copy(p.lighting_height, l.lighting_height);
  copy(p.lighting_env_mode, l.lighting_env_mode);
  copy(p.lighting_env_spin, l.lighting_env_spin);
  copy(p.lighting_env_spin_speed, l.lighting_env_spin_speed);
  copy(p.lighting_env_diffuse, l.lighting_env_diffuse);
  copy(p.lighting_env_specular, l.lighting_env_specular);
  copy(p.lighting_env_roughness, l.lighting_env_roughness);
  copy(p.lighting_point_orbit, l.lighting_point_orbit);
  copy(p.lighting_point_orbit_speed, l.lighting_point_orbit_speed);
  copy(p.lighting_point_orbit_freq_x, l.lighting_point_orbit_freq_x);
  copy(p.lighting_point_orbit_freq_y, l.lighting_point_orbit_freq_y);
  copy(p.lighting_point_orbit_phase, l.lighting_point_orbit_phase);
  copy(p.lighting_point_orbit_show_path, l.lighting_point_orbit_show_path);
  copy(p.lighting_light_show_marker, l.lighting_light_show_marker);
}

// ui_mode has a second use: load_preferences_once reads it back after applying to set the freehand
// flag.
template <class Copy, class R>
void editor_fields(Copy copy, Preferences& p, R& e) {
  copy(p.pen_new_object_per_path, e.pen_new_object_per_path);
  copy(p.pen_match_last_style, e.pen_match_last_style);
  copy(p.vsync, e.vsync);
  copy(p.fingers_pan_with_pencil, e.fingers_pan_with_pencil);
  copy(p.defer_slow_restitch, e.defer_slow_restitch);
  copy(p.ui_mode, e.ui_mode);
  copy(p.ui_scale, e.ui_scale);
}

// The fields of the small resources.
const auto kDisplay = [](auto copy, Preferences& p, auto& r) { copy(p.thread_thickness_mm, r.thread_thickness_mm); };
const auto kTexture = [](auto copy, Preferences& p, auto& r) { copy(p.thread_texture_enabled, r.enabled); };
const auto kHoop = [](auto copy, Preferences& p, auto& r) {
  copy(p.default_hoop_width_mm, r.width_mm);
  copy(p.default_hoop_height_mm, r.height_mm);
};
const auto kPattern = [](auto copy, Preferences& p, auto& r) { copy(p.tatami_pattern_grid, r.grid); };
const auto kUpdates = [](auto copy, Preferences& p, auto& r) { copy(p.check_updates_on_launch, r.check_on_launch); };
// The resource's `freehand` flag is left out because it is derived from ui_mode at load and not
// stored on its own.
const auto kFreehand = [](auto copy, Preferences& p, auto& r) {
  copy(p.freehand_smoothing, r.smoothing);
  copy(p.freehand_deadzone_px, r.deadzone_px);
};

// A function template cannot be passed as an argument without fixing its types, so these generic
// lambdas wrap the three long tables and let take and give treat them like the short ones.
const auto kView = [](auto copy, Preferences& p, auto& r) { view_fields(copy, p, r); };
const auto kLighting = [](auto copy, Preferences& p, auto& r) { lighting_fields(copy, p, r); };
const auto kEditor = [](auto copy, Preferences& p, auto& r) { editor_fields(copy, p, r); };

// Collecting: each present resource overwrites the carried values.
template <class R, class Fields>
void take(Preferences& p, const R* r, Fields fields) {
  if (r) sync<true>(p, *r, fields);
}

// Applying: present resources receive the values.
template <class R, class Fields>
void give(Preferences& p, R* r, Fields fields) {
  if (r) sync<false>(p, *r, fields);
}

// Paths from the file are used only when they name a local file: network
// paths are refused.
bool network_path(const std::string& p) { return p.starts_with("//") || p.starts_with("\\\\"); }

}  // namespace

// Starts from `carried` and lets each resource that is present overwrite its own fields, so
// whatever stays untouched is written back as it was loaded.
Preferences collect_preferences(const SettingsSources& s, const Preferences& carried) {
  Preferences p = carried;
  take(p, s.view, kView);
  take(p, s.display, kDisplay);
  take(p, s.hoop_defaults, kHoop);
  take(p, s.lighting, kLighting);
  take(p, s.thread_texture, kTexture);
  take(p, s.pattern_view, kPattern);
  take(p, s.updates, kUpdates);
  take(p, s.freehand, kFreehand);
  take(p, s.editor, kEditor);
  // The palette is stored by name, so a changed order in the library does not select another one.
  // An index past the end, such as 3 with three palettes, stores no name and also clears a carried
  // one.
  if (s.palettes)
    p.palette = s.palettes->selected < s.palettes->palettes.size()
                    ? std::optional<std::string>(s.palettes->palettes[s.palettes->selected].name)
                    : std::nullopt;
  if (s.environment)
    p.lighting_env_source = s.environment->selected < s.environment->presets.size()
                                ? std::optional<std::string>(s.environment->presets[s.environment->selected].path.string())
                                : std::nullopt;
  // Only three channels go into the record; applying it sets alpha to 1.
  if (s.fabric) {
    const engine::Color c = s.fabric->color.to_srgba();
    p.background_r = c.c0;
    p.background_g = c.c1;
    p.background_b = c.c2;
  }
  p.prefs_version = 1;
  return p;
}

// Takes the record by value because the load rules change it. They run before the copy to
// `carried`, so carried values and live resources come from the same adjusted record.
void apply_preferences(Preferences p, const SettingsTargets& t, Preferences& carried) {
  apply_load_rules(p);
  // Keys without a resource keep the file's values for the next write.
  carried = p;
  give(p, t.view, kView);
  give(p, t.display, kDisplay);
  give(p, t.hoop_defaults, kHoop);
  give(p, t.lighting, kLighting);
  give(p, t.thread_texture, kTexture);
  if (t.environment && p.lighting_env_source) {
    const fs::path path(*p.lighting_env_source);
    std::error_code ec;
    // A path that matches a known preset is just selected, without a look at the disk. For an
    // unknown one the prefix test comes before is_regular_file, so a path starting with two
    // slashes or backslashes is not looked up there. A file system error lands in `ec` and counts
    // as no file; the current selection then stays.
    if (const auto i = t.environment->find(path)) {
      t.environment->selected = *i;
    } else if (!network_path(*p.lighting_env_source) && fs::is_regular_file(path, ec)) {
      t.environment->select_or_add_preset(path);
    }
  }
  if (t.fabric) t.fabric->color = engine::Color::srgba(p.background_r, p.background_g, p.background_b, 1.0f);
  give(p, t.pattern_view, kPattern);
  give(p, t.updates, kUpdates);
  give(p, t.freehand, kFreehand);
  give(p, t.editor, kEditor);
  // Turns the stored name back into an index. With duplicate names the first match wins, and a
  // name the library does not hold leaves the selection alone.
  if (t.palettes && p.palette) {
    for (std::size_t i = 0; i < t.palettes->palettes.size(); ++i) {
      if (t.palettes->palettes[i].name == *p.palette) {
        t.palettes->selected = i;
        break;
      }
    }
  }
}

fs::path preferences_path() { return resource::app_data_dir() / "preferences.json"; }

std::optional<Preferences> load_record(const fs::path& path, std::optional<std::string>& notice) {
  auto bytes = disk::read_file(path, kMaxPreferencesBytes);
  // A file over the size limit is handled like invalid content and goes on to be kept aside. Other
  // read failures return none, with no notice and no change to the settings.
  if (!bytes && bytes.error().kind != disk::ReadFailure::TooLarge) return std::nullopt;
  std::optional<Preferences> record;
  if (bytes) record = read_preferences(*bytes);
  if (record) {
    migrate(*record);
    return record;
  }
  // Invalid content: the defaults apply, and the file is kept aside so the
  // next write cannot erase what it held.
  const auto aside = disk::free_sibling_name(path, kInvalidSuffix);
  // Two things can fail here: no free name is found, in which case `ec` stays clear, or the rename
  // sets `ec`. The message below tells them apart, and the notice mentions a kept file only when
  // the rename worked.
  std::error_code ec;
  if (aside) fs::rename(path, *aside, ec);
  if (aside && !ec) {
    notice = "The preferences file could not be read, so the default settings are in use. The old file was kept as " +
             aside->filename().string() + ".";
  } else {
    std::fprintf(stderr, "[preferences] could not keep %s aside: %s\n", path.string().c_str(),
                 ec ? ec.message().c_str() : "no free name");
    notice = "The preferences file could not be read, so the default settings are in use.";
  }
  // Returns a default record and not none, so the caller still applies it to the resources.
  return Preferences{};
}

bool write_if_changed(PreferencesState& state, const fs::path& path, const std::string& text) {
  if (state.last_written && *state.last_written == text) return false;
  const fs::path folder = path.parent_path();
  std::error_code ec;
  // An existing folder is not an error for create_directories, so this can run before every write.
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "[preferences] could not create %s: %s\n", folder.string().c_str(), ec.message().c_str());
    return false;
  }
  if (auto st = disk::write_atomically(path, text); !st) {
    std::fprintf(stderr, "[preferences] write failed: %s\n", st.error().message.c_str());
    return false;
  }
  // Recorded only after a successful write. After a failure the texts still differ, so the next
  // save tries again.
  state.last_written = text;
  return true;
}

namespace {

// Looks the resources up again for each record. These are read-only lookups, so collecting does
// not mark a setting as changed.
SettingsSources sources(engine::Ctx& ctx) {
  SettingsSources s;
  s.view = ctx.try_res<objects::ViewSettings>();
  s.display = ctx.try_res<objects::DisplaySettings>();
  s.lighting = ctx.try_res<objects::LightingSettings>();
  s.thread_texture = ctx.try_res<objects::ThreadTextureSettings>();
  s.environment = ctx.try_res<hdri::EnvironmentLighting>();
  s.palettes = ctx.try_res<palettes::PaletteLibrary>();
  s.hoop_defaults = ctx.try_res<hoop::HoopDefaults>();
  s.fabric = ctx.try_res<theme::FabricColor>();
  s.pattern_view = ctx.try_res<swatch_picker::PatternView>();
  s.updates = ctx.try_res<update_check::UpdateSettings>();
  s.freehand = ctx.try_res<freehand::FreehandSettings>();
  s.editor = ctx.try_res<EditorSettings>();
  return s;
}

// A resource taken for writing (and so marked changed), or null.
template <class R>
R* writable(engine::Ctx& ctx) {
  auto m = ctx.try_res_mut<R>();
  return m ? &m.get_mut() : nullptr;
}

// Without a clock the time is always zero. In save the elapsed time then stays below the interval,
// so once an attempt is recorded, a held widget defers further writes until its release.
engine::Duration now(engine::Ctx& ctx) {
  const auto* real = ctx.try_res<engine::RealTime>();
  return real ? real->elapsed : engine::Duration::zero();
}

void save(engine::Ctx& ctx, bool throttle) {
  auto state = ctx.res_mut<PreferencesState>();
  // Before the load the resources do not yet hold the file's values, and saving them would replace
  // the user's settings.
  if (!state.get().loaded) return;
  // Comparing the whole text means no setting has to report its own change, and a value that is
  // changed and set back before a write costs no write.
  const std::string text = write_preferences(collect_preferences(sources(ctx), state.get().carried));
  if (state.get().last_written && *state.get().last_written == text) return;
  // While a widget is held (a slider dragged) the file follows at most
  // twice a second; the release writes at once.
  const engine::Duration t = now(ctx);
  // context_ready is asked first because ImGui needs a current context for IsAnyItemActive.
  const bool held = gui::context_ready() && ImGui::IsAnyItemActive();
  // With the last attempt at 10.0 s, a held slider is deferred at 10.3 s and written at 10.5 s, as
  // the test is strictly less than. The first write has no earlier attempt to wait for.
  if (throttle && held && state.get().last_attempt && t - *state.get().last_attempt < kHeldWriteInterval) {
    // An idle editor draws no frames, so the deferred text needs a requested frame to be looked at
    // again.
    ctx.write(engine::RequestRedraw{});
    return;
  }
  // Set before the write and whatever its result, so failing writes are also spaced out while a
  // widget is held.
  state->last_attempt = t;
  write_if_changed(*state, preferences_path(), text);
}

}  // namespace

void load_preferences_once(engine::Ctx& ctx) {
  auto state = ctx.res_mut<PreferencesState>();
  if (state.get().loaded) return;
  // Set before the file is read, so a failed read is not repeated on the next frame.
  state->loaded = true;
  if (auto record = load_record(preferences_path(), state->notice)) {
    SettingsTargets t;
    t.view = writable<objects::ViewSettings>(ctx);
    t.display = writable<objects::DisplaySettings>(ctx);
    t.lighting = writable<objects::LightingSettings>(ctx);
    t.thread_texture = writable<objects::ThreadTextureSettings>(ctx);
    t.environment = writable<hdri::EnvironmentLighting>(ctx);
    t.palettes = writable<palettes::PaletteLibrary>(ctx);
    t.hoop_defaults = writable<hoop::HoopDefaults>(ctx);
    t.fabric = writable<theme::FabricColor>(ctx);
    t.pattern_view = writable<swatch_picker::PatternView>(ctx);
    t.updates = writable<update_check::UpdateSettings>(ctx);
    t.freehand = writable<freehand::FreehandSettings>(ctx);
    t.editor = writable<EditorSettings>(ctx);
    apply_preferences(std::move(*record), t, state->carried);
  }
  // The pen draws freehand in the touch layout, from the first frame on.
  const auto* editor = ctx.try_res<EditorSettings>();
  // Must follow apply_preferences, since ui_mode may just have come from the file. It also runs
  // when no record was loaded, and a missing EditorSettings gives false.
  if (auto fh = ctx.try_res_mut<freehand::FreehandSettings>())
    fh->freehand = editor && editor->ui_mode == UiMode::Touch;
  // The baseline is the text of the settings now in force, not the bytes of the file. The first
  // save therefore finds no difference, and a missing file is not created until a setting changes.
  state->last_written = write_preferences(collect_preferences(sources(ctx), state->carried));
}

void save_preferences(engine::Ctx& ctx) { save(ctx, true); }

// Unthrottled, so a slider still held at quit does not defer the last write. Clearing the reader
// keeps the same exit message from triggering a second save.
void save_preferences_on_exit(engine::Ctx& ctx) {
  auto exits = ctx.read<engine::AppExit>();
  if (exits.empty()) return;
  exits.clear();
  save(ctx, false);
}

void render_preferences_notice(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  const auto* state = ctx.try_res<PreferencesState>();
  if (!state || !state->notice) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The pivot of 0.5 centres the window on the middle of the work area, 60 units below its top.
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + 60.0f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.0f));
  // Equal minimum and maximum widths fix the width at 360, while the height follows the wrapped
  // text.
  ImGui::SetNextWindowSizeConstraints(ImVec2(360, 0), ImVec2(360, FLT_MAX));
  bool dismissed = false;
  if (ImGui::Begin("Preferences###preferences_notice", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    ImGui::TextWrapped("%s", state->notice->c_str());
    dismissed = gui::button("OK");
    gui::record_item("preferences.notice", "OK");
  }
  // ImGui requires End for every Begin, even when Begin returns false.
  ImGui::End();
  // The state is taken for writing only on a dismissal, so showing the notice does not mark it
  // changed every frame. The reset waits until the text has been drawn.
  if (dismissed) ctx.res_mut<PreferencesState>()->notice.reset();
}

void PreferencesPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(PreferencesState{});
  app.insert_resource_if_absent(EditorSettings{});
  // The chain puts the loader ahead of the saver within the same frame, so the first save already
  // compares with the loaded baseline.
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("preferences::load_preferences_once", &load_preferences_once),
                                engine::system("preferences::save_preferences", &save_preferences)));
  app.add_systems(engine::Schedule::Update,
                  engine::system("preferences::render_preferences_notice", &render_preferences_notice)
                      .in_set(UiSet::Menu));
  // Registered in Last and not in Update, so settings changed during the final Update are still
  // collected.
  app.add_systems(engine::Schedule::Last,
                  engine::system("preferences::save_preferences_on_exit", &save_preferences_on_exit));
}

}  // namespace preferences
