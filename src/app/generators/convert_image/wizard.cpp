// The wizard's window: frame, step panels and preview. It draws, collects
// what was clicked and hands that to the state functions.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "app/document/canvas/canvas.h"
#include "app/generators/convert_image/brush.h"
#include "app/generators/convert_image/narrow_row.h"
#include "app/generators/convert_image/view.h"
#include "app/generators/convert_image/wizard_parts.h"
#include "app/shell/ui_widgets/pinch.h"
#include "app/generators/convert_image/plugin.h"
#include "app/generators/convert_image/state.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/theme/fabric_color.h"
#include "app/panel/ui_side_panel/requests.h"
#include "app/shell/ui_widgets/keys.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/timed_redraw.h"
#include "model/objects/object_list.h"

namespace convert_image {

namespace {

constexpr const char* kId = kWizardId;
// Ties the dialog asked for in one frame to the result taken in a later one, so both calls must
// use the same key.
constexpr const char* kDialogKey = "convert-image.open";
constexpr ImU32 kErrorRed = IM_COL32(200, 60, 60, 255);
// Indexed by the numeric value of WizardStep, so the order must match the enum. The same texts
// name the tabs for record_item.
constexpr const char* kStepNames[] = {"1. Prepare", "2. Colours", "3. Refine", "4. Stitching"};

// The texels of the whole labels texture are made on a worker (millions of
// labels take longer than a frame); the texture on screen stays until they
// are in. One rebuild runs at a time.
void start_paint_rebuild(engine::Ctx& ctx, ConvertImageState& s, WizardTextures& t) {
  const std::uint32_t w = s.work.width, h = s.work.height;
  // The copy of the labels taken below already holds every change so far, so the pending rectangle
  // has nothing left to patch.
  s.dirty_rect.reset();
  auto out = std::make_shared<WizardTextures::PaintRebuild>();
  out->labels_version = s.labels_version;
  out->step = paint_step(w, h, std::uint32_t(std::max(gui::max_texture_side(), 1)));
  out->work_width = w;
  out->work_height = h;
  // Rounded up so that the last columns and rows get a texel as well: 5000 labels at step 3 give
  // 5002 / 3 = 1667 texels, the last one covering two labels.
  out->width = (w + out->step - 1) / out->step;
  out->height = (h + out->step - 1) / out->step;
  t.paint_rebuild = out;
  // The watch starts from the version and grid that the worker's copy has, so that later changes
  // can be told apart from those already in it.
  t.paint_watch = PaintRebuildWatch{s.labels_version, w, h, std::nullopt, false};
  std::optional<engine::LoopWake> wake;
  if (const auto* lw = ctx.try_res<engine::LoopWake>()) wake = *lw;
  // The cleaned labels are shown only while they are valid and match the grid's labels in number;
  // otherwise the uncleaned ones are.
  const auto& shown = s.clean_valid && s.clean_labels.size() == s.labels.size() ? s.clean_labels : s.labels;
  // Labels and colours are captured by value, so the brush may go on changing the state while the
  // worker reads its own copy. The shared `out` outlives whichever side lets go first.
  t.paint_task = engine::BackgroundTask("wizard paint", [labels = shown, colours = s.colours, out, wake] {
    auto rgba = paint_texels(labels, colours, out->work_width, out->work_height, out->step, 0, 0, out->width,
                             out->height);
    {
      std::lock_guard lock(out->mutex);
      out->rgba = std::move(rgba);
    }
    if (wake) wake->wake();
  });
  // The worker's wake-up may come before the texels are looked for: a
  // frame now and then picks them up all the same.
  ctx.write(engine::RequestRedrawAfter{std::chrono::milliseconds(100)});
}

// While a rebuild runs: the labels' changes noted; once its texels are in,
// the texture made of them (when the grid is still theirs) and the brush's
// changes since handed back for patching. False while it still runs.
bool follow_paint_rebuild(engine::Ctx& ctx, ConvertImageState& s, WizardTextures& t) {
  // Called before the test for the end, so that changes made since the last frame are noted even
  // in the frame that takes the texels.
  watch_labels(t.paint_watch, s);
  if (!t.paint_task.finished()) {
    ctx.write(engine::RequestRedrawAfter{std::chrono::milliseconds(100)});
    return false;
  }
  t.paint_task.join();
  // Moving the pointer out leaves paint_rebuild empty, which tells update_paint that no rebuild is
  // under way.
  const std::shared_ptr<WizardTextures::PaintRebuild> done = std::move(t.paint_rebuild);
  std::optional<std::vector<std::uint8_t>> rgba;
  {
    std::lock_guard lock(done->mutex);
    rgba = std::move(done->rgba);
  }
  // Texels of a grid that has since changed size are dropped; update_paint then finds no matching
  // texture and starts again.
  if (rgba && done->work_width == s.work.width && done->work_height == s.work.height) {
    gui::TextureOptions options;
    options.mag = gui::TextureFilter::Nearest;
    t.paint = gui::Texture::create("convert_image_paint", int(done->width), int(done->height), *rgba, options);
    t.paint_step = done->step;
    t.paint_work_width = done->work_width;
    t.paint_work_height = done->work_height;
    // The version is the one the texels were made from, not the current one, so labels that
    // changed meanwhile still count as not shown.
    t.paint_labels_version = done->labels_version;
  }
  // When the watch found the labels out of date, no patch is handed back: update_paint starts a
  // whole rebuild instead.
  if (!t.paint_watch.out_of_date) s.dirty_rect = t.paint_watch.brushed;
  return true;
}

void update_paint(engine::Ctx& ctx, ConvertImageState& s, WizardTextures& t) {
  const std::uint32_t w = s.work.width, h = s.work.height;
  // The label count is compared with the grid because a new grid can land before its own labels
  // do; painting then would index labels of another size.
  const bool usable = !s.colours.empty() && w > 0 && h > 0 && s.labels.size() == std::size_t(w) * h;
  if (!usable) {
    t.paint = {};
    t.paint_labels_version.reset();
    t.paint_rebuild.reset();
    s.dirty_rect.reset();
    return;
  }
  bool rebuild_due = false;
  if (t.paint_rebuild) {
    if (!follow_paint_rebuild(ctx, s, t)) return;
    // A finished rebuild can already be stale. Its texture is still shown, and the flag skips both
    // shortcuts below so that a new rebuild follows at once.
    rebuild_due = t.paint_watch.out_of_date;
  }
  const bool same_grid = t.paint && t.paint_work_width == w && t.paint_work_height == h;
  if (!rebuild_due && same_grid && t.paint_labels_version == s.labels_version) return;
  if (!rebuild_due && same_grid && s.dirty_rect) {
    const DirtyRect changed = *s.dirty_rect;
    s.dirty_rect.reset();
    // Taken over together with the patch. With the rectangle now cleared, a version that still
    // differed would cause a whole rebuild in the next frame.
    t.paint_labels_version = s.labels_version;
    // One texel may stand for several labels, so the rectangle is turned from working pixels into
    // texels before it is painted. The patch is small enough to make here without a worker.
    if (const auto texels = texels_of(changed, w, h, t.paint_step)) {
      const auto rgba = paint_texels(s.labels, s.colours, w, h, t.paint_step, texels->x0, texels->y0, texels->x1,
                                     texels->y1);
      t.paint.update(int(texels->x0), int(texels->y0), int(texels->x1 - texels->x0), int(texels->y1 - texels->y0),
                     rgba);
    }
    return;
  }
  start_paint_rebuild(ctx, s, t);
}

// The working grid's texture, rebuilt with each new grid: a grid longer
// than the renderer takes is shown box-averaged down to fit.
void update_work(const ConvertImageState& s, WizardTextures& t) {
  if (t.work_version == s.work_version) return;
  // Noted before the test for an empty grid, so that an empty grid is also handled once and not in
  // every frame.
  t.work_version = s.work_version;
  t.work = {};
  if (s.work.width == 0 || s.work.height == 0) return;
  gui::TextureOptions options;
  options.mag = gui::TextureFilter::Nearest;
  const std::uint32_t side = work_texture_long_side(s.work.width, s.work.height,
                                                    std::uint32_t(std::max(gui::max_texture_side(), 1)));
  // A side of 0 means the grid is uploaded as it is, one texel per working pixel.
  if (side == 0) {
    t.work = gui::Texture::create("convert_image_work", int(s.work.width), int(s.work.height), s.work.pixels, options);
    return;
  }
  const RgbaImage small = resample_crop(s.work.pixels, s.work.width, s.work.height,
                                        CropRect{0, 0, float(s.work.width), float(s.work.height)}, side);
  t.work = gui::Texture::create("convert_image_work", int(small.width), int(small.height), small.pixels, options);
}

// The picture scaled down for the Prepare step: a picture of millions of
// pixels takes longer than a frame to scale, so the scaling runs on a
// worker and the texture follows once its texels are in (the pane shows no
// picture meanwhile).
void update_preview(engine::Ctx& ctx, const ConvertImageState& s, WizardTextures& t) {
  if (t.preview_version != s.preview_version) {
    t.preview_version = s.preview_version;
    t.preview = {};
    t.preview_texels.reset();
    if (s.has_source) {
      // Each preview version gets its own holder, so a worker still scaling an earlier picture
      // writes into one that is no longer looked at.
      auto out = std::make_shared<WizardTextures::PreviewTexels>();
      t.preview_texels = out;
      std::optional<engine::LoopWake> wake;
      if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
      // The captured pointer shares ownership of the picture, so it stays alive even when the
      // wizard closes or opens another one during the scaling.
      t.preview_task = engine::BackgroundTask("wizard preview", [source = s.source, out, wake] {
        const CropRect whole{0, 0, float(source->width), float(source->height)};
        // The long side is capped but never enlarged: 4000 × 3000 is scaled to a long side of
        // 1024, while 600 × 400 keeps 600.
        RgbaImage small = resample_crop(source->pixels, source->width, source->height, whole,
                                        std::min(std::max(source->width, source->height), kPreviewLongSide));
        {
          std::lock_guard lock(out->mutex);
          out->image = std::move(small);
        }
        if (wake) wake->wake();
      });
    }
  }
  if (!t.preview_texels) return;
  std::optional<RgbaImage> small;
  {
    std::lock_guard lock(t.preview_texels->mutex);
    small = std::move(t.preview_texels->image);
  }
  if (!small) {
    // The worker's wake-up may come before the texels are taken: a frame
    // now and then picks them up all the same.
    ctx.write(engine::RequestRedrawAfter{std::chrono::milliseconds(100)});
    return;
  }
  // Dropping the holder marks the texels as taken; later frames then return early until
  // preview_version changes.
  t.preview_texels.reset();
  gui::TextureOptions options;
  options.mag = gui::TextureFilter::Nearest;
  t.preview = gui::Texture::create("convert_image_preview", int(small->width), int(small->height), small->pixels,
                                   options);
}

std::shared_ptr<file_dialog::NativeDialogs> dialogs(engine::Ctx& ctx) {
  if (const auto* d = ctx.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

// Clicks on the tabs and footer buttons are gathered here during drawing and applied by
// render_convert_modal afterwards, so the step does not change halfway through a frame.
struct Outcome {
  std::optional<WizardStep> step;
  bool create = false;
  bool cancel = false;
};

void step_tabs(const ConvertImageState& s, Outcome& out) {
  // Carried from tab to tab: once one step's Next would be disabled, all later tabs are too, so a
  // tab cannot skip an unfinished step.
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

void draw_wizard(engine::Ctx& ctx, ConvertImageState& s, const WizardTextures& tex, Instant now, Outcome& out) {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // A screen 1280 × 900 gives a window 1212 wide and a pane 832 − 190 = 642 high. The lower bounds
  // keep both usable on a small screen, even if the window then exceeds it.
  const float w = std::max(screen.x - 68.0f, 420.0f);
  const float h = std::max(std::max(screen.y - 68.0f, 420.0f) - 190.0f, 260.0f);
  gui::ModalOptions options;
  // Neither Escape nor a click beside the window closes it, so work is not lost by accident;
  // Cancel and "Create stitches" are the ways out.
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
    // The preview gets what the 296-point step panel, the window's padding and the gap between
    // them leave over, but at least 240 points.
    const float p = std::max(w - 2.0f * style.WindowPadding.x - 296.0f - style.ItemSpacing.x, 240.0f);
    // The preview over the fabric's colour, its footer row under it.
    const auto fabric = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
    preview_pane(ctx, s, tex, ImVec2(p, h), IM_COL32(fabric[0], fabric[1], fabric[2], 255), now);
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
  // The width is summed before drawing and must list the same buttons as the code below, Back
  // included, or the row misses the right edge.
  float buttons = width_of(s.step == WizardStep::Stitching ? "Create stitches" : "Next") + width_of("Cancel") +
                  style.ItemSpacing.x;
  if (s.step != WizardStep::Prepare) buttons += width_of("Back") + style.ItemSpacing.x;
  // The row never starts left of the cursor, so a long status line pushes the buttons to the right
  // instead of being drawn over.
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
  // Requests from all three sources are collected first and opened together at the end, in order.
  // As each open_picture replaces the state, the last one is what the wizard shows.
  std::vector<std::pair<std::string, std::optional<Placement>>> work;
  {
    auto requests = ctx.read<ConvertImageRequest>();
    for (const auto& r : requests) {
      if (r.path) {
        work.emplace_back(*r.path, r.placement);
        continue;
      }
      file_dialog::pick_file_for_key(*dialogs(ctx), {"Image", {"png", "jpg", "jpeg", "bmp", "webp"}}, kDialogKey);
      // Marks all keys as released when the dialog is asked for, so a key let go while the dialog
      // has the focus does not remain held here.
      if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
    }
  }
  // "Convert to stitches…" under a reference image in the side panel.
  if (ctx.world().has_message_type<ui_side_panel::ConvertReferenceRequest>()) {
    auto requests = ctx.read<ui_side_panel::ConvertReferenceRequest>();
    for (const auto& r : requests)
      work.emplace_back(r.path, Placement{r.centre_x, r.centre_y, r.scale_x, r.scale_y, r.rotation});
  }
  // The dialog's answer is polled every frame, since it may come long after the request. It
  // carries no placement, so the size follows from the picture alone.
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
  // A lane copies its wake into a job when it starts it, so the wakes must be set before
  // run_pipeline can start any.
  s.trace_lane->set_wake(wake);
  s.stage_lanes->set_wake(wake);
  run_pipeline(s, Clock::now());
  if (wants_redraw(s)) ctx.write(engine::RequestRedraw{});
  // While a job runs its progress is on screen: a frame now and then keeps
  // it moving, and the result is taken even if the job's own wake-up was
  // missed.
  if (s.regrid_pending || s.assign_pending || s.cleanup_pending || s.trace_pending || s.satin_pending)
    ctx.write(engine::RequestRedrawAfter{std::chrono::milliseconds(250)});
}

void render_convert_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ConvertImageState>();
  if (!state.get().open || !gui::context_ready()) return;
  ConvertImageState& s = state.get_mut();
  auto tex = ctx.res_mut<WizardTextures>();
  WizardTextures& t = tex.get_mut();
  // The textures are brought up to date after the pipeline has run and before drawing, so the
  // panes show what landed this frame.
  update_preview(ctx, s, t);
  update_work(s, t);
  update_paint(ctx, s, t);
  const Instant now = Clock::now();
  Outcome out;
  draw_wizard(ctx, s, t, now, out);
  if (out.step) go_to_step(s, *out.step, now);
  if (out.create) {
    if (auto design = ctx.try_res_mut<objects::ObjectList>()) {
      std::pair<float, float> centre{0.0f, 0.0f};
      auto q = ctx.query<const engine::Transform>().with<canvas::MainCamera>();
      if (auto one = q.single()) {
        const engine::Transform& tr = std::get<1>(*one);
        // The camera's position in canvas units becomes millimetres, so the design lands in the
        // middle of the view: 377.95 units are 100 mm. Without a single main camera the canvas
        // origin is used.
        centre = {float(tr.translation.x / kUnitsPerMm), float(tr.translation.y / kUnitsPerMm)};
      }
      // Must come before close_wizard, which replaces the state holding the trace and the roles
      // read here.
      create_objects(s, design.get_mut(), centre);
    }
    close_wizard(s);
  } else if (out.cancel) {
    close_wizard(s);
  }
  if (!s.open) t = {};
}

void ConvertImagePlugin::build(engine::App& app) {
  // The chain below fixes the order within a frame: a picture opened is seen by the pipeline and
  // drawn in the same frame. The key clearing runs after the input update in PreUpdate, or the
  // frame's fresh keys would still reach the editor. Resources already present are kept.
  ui_widgets::add_touch_gestures(app);
  app.insert_resource_if_absent(reset_state())
      .insert_resource_if_absent(WizardTextures{})
      .add_message<ConvertImageRequest>()
      .add_message<engine::RequestRedrawAfter>()
      .add_message<ui_side_panel::ConvertReferenceRequest>()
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
