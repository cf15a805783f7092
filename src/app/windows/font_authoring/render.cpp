// The "Import glyph" dialog: draws the state, reports the clicks, applies
// them after drawing.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/windows/font_authoring/add_to_font.h"
#include "app/windows/font_authoring/font_authoring.h"
#include "app/document/font_library/library.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/ui_widgets/keys.h"
#include "engine/input.h"
#include "model/objects/object_list.h"

namespace font_authoring {

namespace {

constexpr const char* kImportGlyphId = "import_glyph";
constexpr float kPreviewHeight = 220.0f;
constexpr float kPreviewMargin = 24.0f;

// A path without a stem shows as "?", which keeps the combo's label from being empty.
std::string stem_text(const std::filesystem::path& p) {
  std::string stem = p.stem().string();
  return stem.empty() ? "?" : stem;
}

// A selectable the size of a button, placed after the previous one or on a
// new line when it would pass the right edge. True when clicked.
bool wrapped_choice(const std::string& label, bool selected, bool first) {
  // Flows the choices like words in a paragraph. The label is also the ImGui id, so callers push
  // an index first to keep equal labels apart.
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 size(ImGui::CalcTextSize(label.c_str()).x + 2.0f * style.FramePadding.x, ImGui::GetFrameHeight());
  if (!first) {
    // Measures from the item drawn last, so it has to run before the new Selectable is submitted.
    // With a last right edge at 500, spacing 8 and width 40 the new edge would be 548; if the
    // content ends at 540, the choice stays on a new line.
    const float right = ImGui::GetItemRectMax().x + style.ItemSpacing.x + size.x;
    // The content region is relative to the window while item rectangles are in screen
    // coordinates, hence the added window position.
    if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
  }
  const bool clicked = ImGui::Selectable(label.c_str(), selected, 0, size);
  gui::record_item(kImportGlyphId, label);
  return clicked;
}

}  // namespace

void paint_glyph_preview(const std::vector<io::SavedObject>& objects, float right_bound,
                         const std::array<std::uint8_t, 4>& fabric) {
  const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kPreviewHeight);
  const ImVec2 lo = ImGui::GetCursorScreenPos();
  // Draw list calls do not move the layout cursor, so the Dummy reserves the area and keeps later
  // widgets below the picture.
  ImGui::Dummy(size);
  gui::record_item(kImportGlyphId, "Preview");
  const ImVec2 hi(lo.x + size.x, lo.y + size.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(lo, hi, IM_COL32(fabric[0], fabric[1], fabric[2], 255), 4.0f);

  // The bounds start at the origin and include the right bound, so all three guides stay in view
  // even when the objects lie far to one side. They also remain defined for a glyph without
  // objects.
  float min_x = 0.0f, max_x = std::max(right_bound, 0.0f), min_y = 0.0f, max_y = 0.0f;
  // Visits the main path and the extra subpaths alike, so that measuring and drawing cover the
  // same segments.
  const auto each_segment = [&objects](auto&& f) {
    for (const io::SavedObject& o : objects) {
      for (const io::SavedSegment& s : o.segments) f(o, s);
      for (const io::SavedSubpath& sp : o.extra_subpaths)
        for (const io::SavedSegment& s : sp.segments) f(o, s);
    }
  };
  each_segment([&](const io::SavedObject&, const io::SavedSegment& s) {
    // All four points widen the bounds, although only the line from p0 to p3 is drawn. Non-finite
    // coordinates are left out, since a single one would spoil the scale of the whole picture.
    for (const io::Point& p : {s.p0, s.p1, s.p2, s.p3}) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
  });
  // One scale for both axes keeps the proportions, and the smaller one fits both. For an area 400
  // wide and bounds of 10 by 8, the candidates are 352 / 10 = 35.2 and 172 / 8 = 21.5, so 21.5 is
  // used. The 0.001 floor prevents a division by zero when the extent is empty.
  const float scale = std::min((size.x - 2.0f * kPreviewMargin) / std::max(max_x - min_x, 0.001f),
                               (size.y - 2.0f * kPreviewMargin) / std::max(max_y - min_y, 0.001f));
  const auto at = [&](float x, float y) {
    // Screen y grows downwards and glyph y upwards, so y is measured from the bottom edge. With
    // min_y = -2 and scale 21.5, the baseline y = 0 lies 24 + 43 = 67 points above the bottom.
    return ImVec2(lo.x + kPreviewMargin + (x - min_x) * scale, hi.y - kPreviewMargin - (y - min_y) * scale);
  };
  draw->PushClipRect(lo, hi, true);
  each_segment([&](const io::SavedObject& o, const io::SavedSegment& s) {
    draw->AddLine(at(s.p0.x, s.p0.y), at(s.p3.x, s.p3.y),
                  IM_COL32(o.thread_color.r, o.thread_color.g, o.thread_color.b, 255), 1.0f);
  });
  // The guides run across the full area, margins included, and are drawn after the objects so they
  // stay visible. For a join the right bound is 0, so the green line covers the blue one.
  const float x0 = at(0.0f, 0.0f).x, xr = at(right_bound, 0.0f).x, y0 = at(0.0f, 0.0f).y;
  draw->AddLine(ImVec2(x0, lo.y), ImVec2(x0, hi.y), IM_COL32(173, 216, 230, 255), 1.5f);
  draw->AddLine(ImVec2(xr, lo.y), ImVec2(xr, hi.y), IM_COL32(144, 238, 144, 255), 1.5f);
  draw->AddLine(ImVec2(lo.x, y0), ImVec2(hi.x, y0), IM_COL32(255, 255, 0, 255), 1.5f);
  draw->PopClipRect();
}

namespace {

// Clicks are collected in the answer and not applied here, because the loops below hold references
// into the loaded font that a change of font would invalidate. Loading the chosen file is the one
// state change made while drawing.
ImportAnswer draw_import_window(ImportGlyphState& state, const std::array<std::uint8_t, 4>& fabric) {
  ImportAnswer answer;
  gui::ModalOptions options;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = 560.0f;
  bool ignored = false;
  gui::begin_modal(kImportGlyphId, options, &ignored);
  gui::text(gui::TextStyle::Heading, "Import glyph");
  ImGui::Separator();

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Font");
  ImGui::SameLine();
  const bool chosen = state.selected_font && *state.selected_font < state.font_files.size();
  const std::string preview = chosen ? stem_text(state.font_files[*state.selected_font]) : "Select a font\u2026";
  ImGui::SetNextItemWidth(260.0f);
  if (gui::begin_combo("##import_glyph_font", preview.c_str())) {
    for (std::size_t i = 0; i < state.font_files.size(); ++i) {
      // Files in different folders can share a stem, so the index keeps their entries apart.
      ImGui::PushID(static_cast<int>(i));
      const std::string stem = stem_text(state.font_files[i]);
      if (ImGui::Selectable(stem.c_str(), state.selected_font == i)) answer.choose_font = i;
      gui::record_item(kImportGlyphId, "font " + stem);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  gui::record_item(kImportGlyphId, "Font");

  // A file that does not read is tried again every frame while chosen.
  load_chosen_font(state);

  if (state.font) {
    const font::TolvFont& font = *state.font;
    if (!font.glyphs.empty() || !font.joins.empty()) {
      ImGui::TextUnformatted("Character");
      for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const GlyphPick pick{GlyphPick::Kind::Letter, i};
        if (wrapped_choice(glyph_label(font.glyphs[i]), state.picked == pick, i == 0)) answer.pick = pick;
        if (const std::string hover = glyph_hover(font.glyphs[i]); !hover.empty()) gui::hover_text(hover);
        ImGui::PopID();
      }
    }
    if (!font.joins.empty()) {
      ImGui::TextUnformatted("Joins");
      // Glyph and join indices both start at 0; this extra scope keeps the ids of the two groups
      // separate.
      ImGui::PushID("joins");
      for (std::size_t i = 0; i < font.joins.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const GlyphPick pick{GlyphPick::Kind::Join, i};
        if (wrapped_choice(font.joins[i].from + " \u2192 " + font.joins[i].to, state.picked == pick, i == 0))
          answer.pick = pick;
        ImGui::PopID();
      }
      ImGui::PopID();
    }
    if (font.glyphs.empty() && font.joins.empty()) ImGui::TextUnformatted("This font has no glyphs yet.");

    // Must be checked before the font is indexed, as the stored pick is just a kind and a number.
    if (pick_is_valid(state)) {
      if (state.picked->kind == GlyphPick::Kind::Letter) {
        const font::Glyph& g = font.glyphs[state.picked->index];
        paint_glyph_preview(g.objects, g.right_bound, fabric);
        char advance[64];
        std::snprintf(advance, sizeof advance, "Advance width: %.2f mm", static_cast<double>(g.right_bound - g.left_bound));
        ImGui::TextUnformatted(advance);
      } else {
        paint_glyph_preview(font.joins[state.picked->index].objects, 0.0f, fabric);
      }
    }
  }
  if (state.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
    ImGui::TextWrapped("%s", state.error->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kImportGlyphId, "Error");
  }

  ImGui::Separator();
  // Tests just that a font is loaded and something is picked; import_picked checks the index range
  // itself.
  ImGui::BeginDisabled(!(state.font && state.picked));
  answer.import = gui::button("Import");
  ImGui::EndDisabled();
  gui::record_item(kImportGlyphId, "Import");
  ImGui::SameLine();
  answer.cancel = gui::button("Cancel");
  gui::record_item(kImportGlyphId, "Cancel");
  gui::end_modal();
  return answer;
}

// While the dialog is open the editor behind it takes no key: a Delete
// typed at the dialog would otherwise remove the selected objects.
void hold_editor_keys(engine::Ctx& ctx) {
  // Does nothing when the state resource is absent or the dialog is closed, so the editor then
  // keeps its keys.
  const auto* state = ctx.try_res<ImportGlyphState>();
  if (!state || !state->open) return;
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

void handle_open_import_glyph(engine::Ctx& ctx) {
  auto requests = ctx.read<ImportGlyphRequest>();
  if (requests.empty()) return;
  // Several requests in one frame open the dialog once. A request that comes while it is already
  // open starts it afresh with a newly listed set of files.
  requests.clear();
  open_import_glyph(ctx.res_mut<ImportGlyphState>().get_mut(), font::list_font_files());
}

void render_import_glyph_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ImportGlyphState>();
  if (!state.get().open || !gui::context_ready()) return;
  std::array<std::uint8_t, 4> fabric{255, 255, 255, 255};
  if (const auto* f = ctx.try_res<theme::FabricColor>()) fabric = f->color.to_srgba_u8();
  ImportGlyphState& s = state.get_mut();
  const ImportAnswer answer = draw_import_window(s, fabric);
  // The font goes before the pick because choose_font clears the pick; in the reverse order a new
  // pick would be lost.
  if (answer.choose_font) choose_font(s, *answer.choose_font);
  if (answer.pick) s.picked = answer.pick;
  if (answer.import) {
    if (auto design = ctx.try_res_mut<objects::ObjectList>()) {
      auto last = ctx.res_mut<LastImportedGlyph>();
      // The import writes to a copy, so the shared record is replaced only when something was
      // placed.
      LastImportedGlyph record = last.get();
      if (import_picked(s, design.get_mut(), record)) last.get_mut() = std::move(record);
    }
    ui_widgets::release_held_keys(ctx);
    s.open = false;
  } else if (answer.cancel) {
    s.open = false;
  }
}

void FontAuthoringPlugin::build(engine::App& app) {
  // Resources already present are kept. The key hold runs in PreUpdate, after input has been
  // updated, so Update systems find the keys already cleared. Within the chain each request
  // handler comes before its dialog, so a dialog can appear in the frame that handles its request.
  app.insert_resource_if_absent(ImportGlyphState{})
      .insert_resource_if_absent(LastImportedGlyph{})
      .add_message<ImportGlyphRequest>()
      .add_message<AddToFontRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("font_authoring::hold_editor_keys", &hold_editor_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("font_authoring::handle_open_add_to_font", &handle_open_add_to_font),
                                 engine::system("font_authoring::render_add_to_font_modal", &render_add_to_font_modal)
                                     .on_main_thread(),
                                 engine::system("font_authoring::handle_open_import_glyph", &handle_open_import_glyph),
                                 engine::system("font_authoring::render_import_glyph_modal",
                                                &render_import_glyph_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
  add_add_to_font(app);
}

}  // namespace font_authoring
