// The wizard's window: frame, step panels and preview. It draws, collects
// what was clicked and hands that to the state functions.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/canvas/canvas.h"
#include "app/convert_image/narrow_row.h"
#include "app/convert_image/plugin.h"
#include "app/convert_image/state.h"
#include "app/file_dialog/native.h"
#include "app/file_dialog/results.h"
#include "app/gui/gui.h"
#include "app/gui/ui_set.h"
#include "app/gui/widgets.h"
#include "app/ui_widgets/keys.h"
#include "engine/components.h"
#include "engine/input.h"
#include "model/objects/object_list.h"

namespace convert_image {

namespace {

constexpr const char* kId = "convert_image";
constexpr const char* kDialogKey = "convert-image.open";
constexpr ImU32 kErrorRed = IM_COL32(200, 60, 60, 255);
constexpr const char* kStepNames[] = {"1. Prepare", "2. Colours", "3. Refine", "4. Stitching"};

// Textures of the open wizard; they follow the state's versions.
struct WizardTextures {
  gui::Texture preview;
  std::uint64_t preview_version = 0;
};

std::shared_ptr<file_dialog::NativeDialogs> dialogs(engine::Ctx& ctx) {
  if (const auto* d = ctx.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

struct Outcome {
  std::optional<WizardStep> step;
  bool create = false;
  bool cancel = false;
};

void step_tabs(const ConvertImageState& s, Outcome& out) {
  bool reachable = true;
  for (int i = 0; i < 4; ++i) {
    const auto step = WizardStep(i);
    if (i > 0) {
      ImGui::SameLine(0.0f, 2.0f);
      reachable = reachable && next_enabled(s, WizardStep(i - 1)) &&
                  (i - 1 != int(WizardStep::Stitching));
    }
    const bool selected = s.step == step;
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    ImGui::BeginDisabled(!reachable);
    if (gui::button(kStepNames[i])) out.step = step;
    ImGui::EndDisabled();
    if (selected) ImGui::PopStyleColor();
    gui::record_item(kId, kStepNames[i]);
  }
}

// The picture fitted into the pane; a click on the Colours step adds the
// clicked source pixel's exact colour.
void preview_pane(ConvertImageState& s, const WizardTextures& tex, ImVec2 size, Instant now) {
  ImGui::BeginChild("##convert_preview", size, true);
  if (tex.preview && s.has_source) {
    const float iw = float(s.source->width), ih = float(s.source->height);
    const float zoom = std::min(size.x / iw, size.y / ih) * 0.96f;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 shown{iw * zoom, ih * zoom};
    const ImVec2 origin{ImGui::GetCursorScreenPos().x + std::max(0.0f, (avail.x - shown.x) / 2),
                        ImGui::GetCursorScreenPos().y + std::max(0.0f, (avail.y - shown.y) / 2)};
    ImGui::SetCursorScreenPos(origin);
    ImGui::Image(tex.preview.id(), shown);
    gui::record_item(kId, "Picture");
    if (s.step == WizardStep::Colours && ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
      const ImVec2 m = ImGui::GetIO().MousePos;
      const auto x = std::uint32_t(std::clamp((m.x - origin.x) / zoom, 0.0f, iw - 1));
      const auto y = std::uint32_t(std::clamp((m.y - origin.y) / zoom, 0.0f, ih - 1));
      const std::uint8_t* p = &s.source->pixels[(std::size_t(y) * s.source->width + x) * 4];
      if (p[3] >= 128) add_palette_colour(s, {p[0], p[1], p[2]}, now);
    }
  }
  ImGui::EndChild();
}

void role_combo(const char* id, ConvertRole& role) {
  ImGui::SetNextItemWidth(130.0f);
  if (ImGui::BeginCombo(id, std::string(role_label(role)).c_str())) {
    for (ConvertRole r : kRoleChoices)
      if (ImGui::Selectable(std::string(role_label(r)).c_str(), r == role)) role = r;
    ImGui::EndCombo();
  }
}

void step_panel(ConvertImageState& s, Instant now) {
  switch (s.step) {
    case WizardStep::Prepare: {
      gui::text(gui::TextStyle::Heading, "Finished size");
      float width = s.width_mm;
      if (gui::drag_value("##width_mm", &width, 0.5, 1.0f, 2000.0f, " mm", 1, 120.0f))
        set_finished_width(s, width, now);
      gui::record_item(kId, "Width");
      ImGui::Text("Height %.1f mm", double(s.height_mm));
      gui::checkbox("Keep proportions", &s.keep_proportions);
      gui::weak_text(gui::TextStyle::Small, "The whole picture is converted.");
      break;
    }
    case WizardStep::Colours: {
      gui::weak_text(gui::TextStyle::Small, "Click the picture to pick thread colours, or let Suggest pick them.");
      std::uint64_t count = s.suggest_count;
      if (gui::drag_value("##suggest_count", &count, 0.2, 1, 255, " colours", 110.0f))
        s.suggest_count = std::uint32_t(count);
      ImGui::SameLine();
      if (gui::button("Suggest")) s.suggest_requested = true;
      gui::record_item(kId, "Suggest");
      for (std::size_t i = 0; i < s.colours.size(); ++i) {
        ImGui::PushID(int(i));
        const ColourEntry& c = s.colours[i];
        ImGui::ColorButton("##swatch", ImVec4(c.thread[0] / 255.0f, c.thread[1] / 255.0f, c.thread[2] / 255.0f, 1),
                           ImGuiColorEditFlags_NoTooltip);
        ImGui::SameLine();
        bool skip = c.skip != 0;
        const std::string label = "Skip##" + std::to_string(i);
        if (gui::checkbox(label.c_str(), &skip)) set_colour_skip(s, i, skip, now);
        gui::record_item(kId, "Skip " + std::to_string(i + 1));
        ImGui::PopID();
      }
      if (!s.palette.empty() && gui::button("Clear colours")) {
        s.palette.clear();
        s.assign_due = now;
      }
      break;
    }
    case WizardStep::Refine: {
      gui::text(gui::TextStyle::Heading, "Clean-up");
      if (gui::drag_value("##smallest", &s.smallest_feature_mm, 0.05, 0.0f, 20.0f, " mm", 2, 120.0f)) {
        s.cleanup_due = now;
        s.trace_due = now;
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("Smallest feature");
      break;
    }
    case WizardStep::Stitching: {
      if (s.trace_pending || s.trace_due || s.cleanup_due || s.cleanup_pending) gui::weak_text(gui::TextStyle::Body, "Tracing\u2026");
      gui::record_item(kId, "Tracing");
      if (gui::drag_value("##smoothing", &s.smoothing, 0.5, 0.0f, 100.0f, "", 0, 120.0f)) s.trace_due = now;
      ImGui::SameLine();
      ImGui::TextUnformatted("Smoothing");
      for (std::size_t i = 0; i < s.colours.size(); ++i) {
        if (s.colours[i].skip) continue;
        ImGui::PushID(int(i));
        const Rgb t = s.colours[i].thread;
        ImGui::ColorButton("##swatch", ImVec4(t[0] / 255.0f, t[1] / 255.0f, t[2] / 255.0f, 1),
                           ImGuiColorEditFlags_NoTooltip);
        ImGui::SameLine();
        if (s.colour_roles.size() <= i) s.colour_roles.resize(i + 1, ConvertRole::TatamiFill);
        role_combo("##role", s.colour_roles[i]);
        ImGui::PopID();
      }
      gui::checkbox("Remove overlapping areas", &s.remove_overlaps);
      narrow_to_satin_row(&s.narrow_to_satin, &s.satin_max_width_mm);
      break;
    }
  }
}

void draw_wizard(ConvertImageState& s, const WizardTextures& tex, Instant now, Outcome& out) {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const float w = std::max(screen.x - 68.0f, 420.0f);
  const float h = std::max(std::max(screen.y - 68.0f, 420.0f) - 190.0f, 260.0f);
  gui::ModalOptions options;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = w - 2.0f * ImGui::GetStyle().WindowPadding.x;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  gui::text(gui::TextStyle::Heading, "Convert image to stitches");
  step_tabs(s, out);
  ImGui::Separator();
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, kErrorRed);
    ImGui::TextUnformatted(s.error->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kId, "Error");
    ImGui::Separator();
  }
  if (!s.has_source) {
    ImGui::TextUnformatted("No image loaded.");
  } else {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float p = std::max(w - 2.0f * style.WindowPadding.x - 296.0f - style.ItemSpacing.x, 240.0f);
    preview_pane(s, tex, ImVec2(p, h), now);
    ImGui::SameLine();
    ImGui::BeginChild("##convert_steps", ImVec2(296.0f, h), false);
    step_panel(s, now);
    ImGui::EndChild();
  }
  ImGui::Separator();
  gui::weak_text(gui::TextStyle::Small, status_line(s));
  ImGui::SameLine();
  // The buttons sit at the right edge: Back, then Next or "Create stitches",
  // then Cancel.
  const ImGuiStyle& style = ImGui::GetStyle();
  auto width_of = [&](const char* label) { return ImGui::CalcTextSize(label).x + 2.0f * style.FramePadding.x; };
  float buttons = width_of(s.step == WizardStep::Stitching ? "Create stitches" : "Next") + width_of("Cancel") +
                  style.ItemSpacing.x;
  if (s.step != WizardStep::Prepare) buttons += width_of("Back") + style.ItemSpacing.x;
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), w - style.WindowPadding.x - buttons));
  if (s.step != WizardStep::Prepare) {
    if (gui::button("Back")) out.step = WizardStep(int(s.step) - 1);
    gui::record_item(kId, "Back");
    ImGui::SameLine();
  }
  if (s.step == WizardStep::Stitching) {
    ImGui::BeginDisabled(!create_enabled(s));
    out.create = gui::button("Create stitches");
    ImGui::EndDisabled();
    gui::record_item(kId, "Create stitches");
  } else {
    ImGui::BeginDisabled(!next_enabled(s, s.step));
    if (gui::button("Next")) out.step = WizardStep(int(s.step) + 1);
    ImGui::EndDisabled();
    gui::record_item(kId, "Next");
  }
  ImGui::SameLine();
  out.cancel = gui::button("Cancel");
  gui::record_item(kId, "Cancel");
  gui::end_modal();
}

// While the wizard is open the editor behind it takes no key.
void hold_editor_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<ConvertImageState>();
  if (!state || !state->open) return;
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

void handle_open_convert_image(engine::Ctx& ctx) {
  std::vector<std::pair<std::string, std::optional<Placement>>> work;
  {
    auto requests = ctx.read<ConvertImageRequest>();
    for (const auto& r : requests) {
      if (r.path) {
        work.emplace_back(*r.path, r.placement);
        continue;
      }
      file_dialog::pick_file_for_key(*dialogs(ctx), {"Image", {"png", "jpg", "jpeg", "bmp", "webp"}}, kDialogKey);
      if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
    }
  }
  if (auto chosen = file_dialog::take_result(kDialogKey)) work.emplace_back(chosen->string(), std::nullopt);
  if (work.empty()) return;
  auto state = ctx.res_mut<ConvertImageState>();
  const Instant now = Clock::now();
  for (auto& [path, placement] : work) open_picture(state.get_mut(), load_picture(path), placement, now);
}

void handle_pipeline(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ConvertImageState>();
  if (!state.get().open) return;
  ConvertImageState& s = state.get_mut();
  std::optional<engine::LoopWake> wake;
  if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
  s.trace_lane->set_wake(wake);
  s.stage_lanes->set_wake(wake);
  run_pipeline(s, Clock::now());
  if (wants_redraw(s)) ctx.write(engine::RequestRedraw{});
}

void render_convert_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ConvertImageState>();
  if (!state.get().open || !gui::context_ready()) return;
  ConvertImageState& s = state.get_mut();
  auto tex = ctx.res_mut<WizardTextures>();
  WizardTextures& t = tex.get_mut();
  if (t.preview_version != s.preview_version) {
    t.preview_version = s.preview_version;
    t.preview = {};
    if (s.has_source) {
      const CropRect whole{0, 0, float(s.source->width), float(s.source->height)};
      const RgbaImage small = resample_crop(s.source->pixels, s.source->width, s.source->height, whole,
                                            std::min(std::max(s.source->width, s.source->height), kPreviewLongSide));
      gui::TextureOptions options;
      options.mag = gui::TextureFilter::Nearest;
      t.preview = gui::Texture::create("convert_image_preview", int(small.width), int(small.height), small.pixels,
                                       options);
    }
  }
  const Instant now = Clock::now();
  Outcome out;
  draw_wizard(s, t, now, out);
  if (out.step) go_to_step(s, *out.step, now);
  if (out.create) {
    if (auto design = ctx.try_res_mut<objects::ObjectList>()) {
      std::pair<float, float> centre{0.0f, 0.0f};
      auto q = ctx.query<const engine::Transform>().with<canvas::MainCamera>();
      if (auto one = q.single()) {
        const engine::Transform& tr = std::get<1>(*one);
        centre = {float(tr.translation.x / kUnitsPerMm), float(tr.translation.y / kUnitsPerMm)};
      }
      create_objects(s, design.get_mut(), centre);
    }
    close_wizard(s);
  } else if (out.cancel) {
    close_wizard(s);
  }
  if (!s.open) t = {};
}

void ConvertImagePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(reset_state())
      .insert_resource_if_absent(WizardTextures{})
      .add_message<ConvertImageRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("convert_image::hold_editor_keys", &hold_editor_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("convert_image::handle_open_convert_image", &handle_open_convert_image)
                                     .on_main_thread(),
                                 engine::system("convert_image::handle_pipeline", &handle_pipeline).on_main_thread(),
                                 engine::system("convert_image::render_convert_modal", &render_convert_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace convert_image
