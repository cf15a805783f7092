/*
 * Draws the bottom panel of thread colour swatches and applies a clicked one to the design.
 * Palettes are loaded from disk at startup into PaletteLibrary; each frame the panel builds a
 * swatch list for the current tab from the library, the design or the recent picks. Clicks are
 * noted while drawing and carried out after the panel has ended, so that one frame draws from one
 * state. A pick goes through apply_pick, which changes the design and the recent list together.
 */
#include "app/document/palettes/palettes.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "files/palettes/palette_file.h"
#include "model/objects/object_list.h"
#include "model/objects/thread_colors.h"

namespace palettes {

using objects::DesignObject;
using objects::SlotColor;

namespace {

constexpr ImU32 kText = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kWeak = IM_COL32(110, 103, 96, 255);
constexpr ImU32 kRule = IM_COL32(220, 215, 207, 255);
constexpr ImU32 kAccent = IM_COL32(255, 135, 117, 255);

// Compares the colour alone: when two entries share a colour but have different sources, the first
// one added keeps its place and its source.
void add_unique(std::vector<SlotColor>& out, const SlotColor& c) {
  for (const SlotColor& s : out)
    if (s.color == c.color) return;
  out.push_back(c);
}

// Overrides are matched to the motif's distinct colours by position, and may be fewer than these.
// With three colours and overrides {none, red}, the first and third keep their own colour and the
// second shows as red.
void add_motif(std::vector<SlotColor>& out, const std::optional<objects::SatinMotif>& motif) {
  if (!motif || !motif->objects) return;
  const auto slots = objects::distinct_thread_colours(*motif->objects);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const bool replaced = i < motif->color_overrides.size() && motif->color_overrides[i].has_value();
    add_unique(out, replaced ? *motif->color_overrides[i] : slots[i]);
  }
}

// Kept from frame to frame as the panel system's local state, since the scroll offset set here is
// applied when the next frame draws the strip.
struct PanelMemory {
  float offset = 0.0f;
  float max_scroll = 0.0f;  // the strip's scroll range as last drawn
};

}  // namespace

// Removing an equal colour first moves it to the front instead of listing it twice: pushing B onto
// A, B, C gives B, A, C. The argument must not refer to an element of `recent`, because the erase
// shifts those; the panel passes an element of its own copy.
void PaletteView::push_recent(const SlotColor& c) {
  std::erase_if(recent, [&](const SlotColor& s) { return s.color == c.color; });
  recent.insert(recent.begin(), c);
  if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
}

std::vector<SlotColor> library_swatches(const PaletteLibrary& library) {
  std::vector<SlotColor> out;
  // The selected index may lie outside the list, for example while no palette is loaded; the strip
  // is then empty.
  if (library.selected >= library.palettes.size()) return out;
  const ThreadPalette& p = library.palettes[library.selected];
  for (const PaletteColor& c : p.colors) out.push_back(SlotColor{parse_hex(c.hex), source_of(p, c)});
  return out;
}

// Colours come in the order of first use: object by object, the thread colour before gradient
// stops and motif colours.
std::vector<SlotColor> used_swatches(const objects::ObjectList& list) {
  std::vector<SlotColor> out;
  for (const DesignObject& o : list.objects) {
    add_unique(out, SlotColor{o.thread_color, o.thread_color_source});
    if (const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>())
      if (fill->gradient)
        for (const auto& stop : fill->gradient->stops) add_unique(out, SlotColor{stop.color, stop.source});
    if (const auto* satin = o.stitch_style.get_if<objects::StitchStyle::SatinColumn>()) add_motif(out, satin->motif);
    if (const auto* motif = o.stitch_style.get_if<objects::StitchStyle::Motif>()) add_motif(out, motif->motif);
  }
  return out;
}

// A selected gradient stop takes the colour first, and if at least one selected object has that
// stop, nothing else is touched. Otherwise the colour goes to the text box being edited and to the
// selected objects. The result tells whether the design was changed, which the caller needs for
// marking it.
bool apply_pick(objects::ObjectList& list, PaletteView& view, const SlotColor& picked) {
  bool changed = false;
  if (list.selected_gradient_stop) {
    const std::size_t k = *list.selected_gradient_stop;
    for (std::size_t i : objects::selected_indices(list)) {
      DesignObject& o = list.objects[i];
      auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
      // Objects without this stop are passed over: stop index 2 needs a gradient of at least three
      // stops.
      if (!fill || !fill->gradient || fill->gradient->stops.size() <= k) continue;
      fill->gradient->stops[k].color = picked.color;
      fill->gradient->stops[k].source = picked.source;
      o.stale = true;
      changed = true;
    }
    if (changed) {
      view.push_recent(picked);
      return true;
    }
  }
  if (list.editing_text_box)
    for (auto& tb : list.text_boxes)
      if (tb.id == *list.editing_text_box) {
        tb.thread_color = picked.color;
        tb.thread_color_source = picked.source;
        tb.needs_layout = true;
        changed = true;
        break;
      }
  for (std::size_t i : objects::selected_indices(list)) {
    DesignObject& o = list.objects[i];
    o.thread_color = picked.color;
    o.thread_color_source = picked.source;
    o.stale = true;
    changed = true;
  }
  // A pick with nothing to colour is still remembered as recent, although the function then
  // returns false.
  view.push_recent(picked);
  return changed;
}

std::string hex_text(objects::Rgb c) {
  // Room for the hash sign, six hex digits and the terminating zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

std::vector<std::filesystem::path> palette_folders() {
  return {resource::resource_path("palettes"), resource::app_data_dir() / "palettes"};
}

void load_palettes(engine::Ctx& ctx) {
  auto lib = ctx.try_res_mut<PaletteLibrary>();
  if (!lib) return;
  // Replaces the list as a whole and leaves `selected` as it was, so readers check that index
  // against the list's size.
  lib->palettes = load_palette_files(resource::list_files_with_extension(palette_folders(), "json"));
}

void render_palette_panel(engine::Ctx& ctx) {
  if (!gui::context_ready()) return;
  auto lib_mut = ctx.try_res_mut<PaletteLibrary>();
  auto view_mut = ctx.try_res_mut<PaletteView>();
  auto list_mut = ctx.try_res_mut<objects::ObjectList>();
  // Without a loaded palette the whole panel stays away, the Used and Recent tabs included.
  if (!lib_mut || !view_mut || !list_mut || lib_mut.get().palettes.empty()) return;
  auto& memory = ctx.local<PanelMemory>();
  const PaletteLibrary& lib = lib_mut.get();
  const PaletteTab tab = view_mut.get().tab;
  std::optional<PaletteTab> tab_click;
  std::optional<std::size_t> palette_choice;
  std::optional<std::size_t> picked;
  std::vector<SlotColor> swatches;

  const float tab_h = ImGui::GetTextLineHeight() + 12.0f;
  const float height = tab_h + 6.0f + 40.0f + 26.0f + 2.0f * ImGui::GetStyle().WindowPadding.y;
  if (gui::begin_bottom_panel("palettes.panel", height)) {
    // Tabs, and the palette combo box on the Library tab.
    static constexpr const char* kLabels[] = {"Library", "Used", "Recent"};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 row = ImGui::GetCursorScreenPos();
    dl->AddLine(ImVec2(row.x, row.y + tab_h - 0.5f), ImVec2(row.x + ImGui::GetContentRegionAvail().x, row.y + tab_h - 0.5f),
                kRule, 1.0f);
    // Without spacing the tabs' click areas touch each other; the gap between labels comes from
    // the 8 pixels on both sides of each text.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    for (int k = 0; k < 3; ++k) {
      // The tab's number is its position in kLabels, so the labels must stay in the order of
      // PaletteTab's values.
      const bool current = static_cast<int>(tab) == k;
      ImFont* font = current && gui::has_family(gui::kBoldFamily) ? gui::font(gui::TextStyle::Heading) : nullptr;
      // Pushed before the text is measured, so that the click area and the accent line fit the
      // bold label's width.
      if (font) ImGui::PushFont(font);
      const ImVec2 size = ImGui::CalcTextSize(kLabels[k]);
      const ImVec2 p = ImGui::GetCursorScreenPos();
      ImGui::PushID(k);
      if (ImGui::InvisibleButton("palette_tab", ImVec2(size.x + 16.0f, tab_h))) tab_click = static_cast<PaletteTab>(k);
      const bool hovered = ImGui::IsItemHovered();
      ImGui::PopID();
      dl->AddText(ImVec2(p.x + 8.0f, p.y + (tab_h - size.y) * 0.5f), current || hovered ? kText : kWeak, kLabels[k]);
      if (current) dl->AddRectFilled(ImVec2(p.x, p.y + tab_h - 2.0f), ImVec2(p.x + size.x + 16.0f, p.y + tab_h), kAccent);
      if (font) ImGui::PopFont();
      ImGui::SameLine();
    }
    ImGui::PopStyleVar();
    if (tab == PaletteTab::Library) {
      ImGui::SameLine(0, 12.0f);
      ImGui::SetNextItemWidth(150.0f);
      ImGui::SetNextWindowSizeConstraints(ImVec2(150.0f, 0), ImVec2(FLT_MAX, gui::metrics().combo_height));
      // Views the name inside the library, which is not modified until the panel has been drawn.
      const std::string_view preview =
          lib.selected < lib.palettes.size() ? std::string_view(lib.palettes[lib.selected].name) : std::string_view();
      // The box shows the name itself, ending in "…" where it does not fit
      // before the arrow (the toolkit would cut it mid-letter).
      const ImVec2 box = ImGui::GetCursorScreenPos();
      const ImGuiStyle& style = ImGui::GetStyle();
      const ImVec2 text_at(box.x + style.FramePadding.x, box.y + style.FramePadding.y);
      const float text_end = box.x + 150.0f - ImGui::GetFrameHeight();
      const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
      if (ImGui::BeginCombo("##palette_combo", "")) {
        for (std::size_t i = 0; i < lib.palettes.size(); ++i) {
          ImGui::PushID(static_cast<int>(i));
          if (ImGui::Selectable(lib.palettes[i].name.c_str(), i == lib.selected)) palette_choice = i;
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      gui::draw_text_elided(dl, text_at, text_end, preview, text_colour);
      gui::record_item("palettes", "combo");
    } else {
      // Ends the tab row, which the SameLine after the last tab left open; on the Library tab the
      // combo box does this.
      ImGui::NewLine();
    }
    ImGui::Spacing();

    switch (tab) {
      case PaletteTab::Library: swatches = library_swatches(lib); break;
      case PaletteTab::Used: swatches = used_swatches(list_mut.get()); break;
      case PaletteTab::Recent: swatches = view_mut.get().recent; break;
    }

    // The swatch strip.
    gui::set_next_scroll_x(memory.offset);
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 4.0f);
    ImGui::BeginChild("##swatch_strip", ImVec2(0, 40.0f + 10.0f), false,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImDrawList* sl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < swatches.size(); ++i) {
      const SlotColor& s = swatches[i];
      const ImVec2 p = ImGui::GetCursorScreenPos();
      // The buttons share one label, so the index is what tells them apart for the toolkit.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::InvisibleButton("swatch", ImVec2(40.0f, 40.0f))) picked = i;
      const bool hovered = ImGui::IsItemHovered();
      ImGui::PopID();
      const ImVec2 q(p.x + 40.0f, p.y + 40.0f);
      sl->AddRectFilled(p, q, IM_COL32(s.color.r, s.color.g, s.color.b, 255), 4.0f);
      sl->AddRect(ImVec2(p.x - 0.5f, p.y - 0.5f), ImVec2(q.x + 0.5f, q.y + 0.5f), kRule, 4.0f, 0, 1.0f);
      if (hovered) sl->AddRect(ImVec2(p.x - 1.0f, p.y - 1.0f), ImVec2(q.x + 1.0f, q.y + 1.0f), kText, 4.0f, 0, 2.0f);
      if (s.source) {
        // Weighted brightness picks a readable number colour: yellow (255, 255, 0) gives about 226
        // and gets black text, pure red gives about 76 and gets white.
        const float lum = 0.299f * s.color.r + 0.587f * s.color.g + 0.114f * s.color.b;
        const std::string id = std::to_string(static_cast<std::int32_t>(s.source->id));
        sl->AddText(ImGui::GetFont(), 9.0f, ImVec2(p.x + 4.0f, p.y + 2.0f),
                    lum > 150.0f ? IM_COL32(0, 0, 0, 255) : IM_COL32(255, 255, 255, 255), id.c_str());
      }
      if (hovered) gui::hover_text(s.source ? s.source->name : hex_text(s.color));
      if (i + 1 < swatches.size()) ImGui::SameLine();
    }
    // Read before EndChild, while the strip is still the current window.
    const float scroll = ImGui::GetScrollX(), max_scroll = ImGui::GetScrollMaxX();
    const bool over = ImGui::IsWindowHovered();
    // Fades at the edges beyond which more swatches lie, over the swatches.
    {
      const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      const float bottom = pos.y + size.y - ImGui::GetStyle().ScrollbarSize - 1.0f;
      const ImU32 solid = IM_COL32(251, 246, 238, 255), clear = IM_COL32(251, 246, 238, 0);
      ImDrawList* dl = ImGui::GetWindowDrawList();
      // The clip rectangle replaces the current one instead of being intersected with it, so the
      // fades can reach the strip's outer edges.
      dl->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
      // The half pixel of tolerance, here and on the right, keeps a fade from showing at the very
      // end of the range.
      if (scroll > 0.5f)
        dl->AddRectFilledMultiColor(pos, ImVec2(pos.x + 20.0f, bottom), solid, clear, clear, solid);
      if (max_scroll > scroll + 0.5f)
        dl->AddRectFilledMultiColor(ImVec2(pos.x + size.x - 20.0f, pos.y), ImVec2(pos.x + size.x, bottom), clear,
                                    solid, solid, clear);
      dl->PopClipRect();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    memory.offset = scroll;
    // The toolkit knows the strip's scroll range only after its swatches
    // were laid out: when it changed, one more frame draws the edge fades
    // it calls for (on opening, nothing else would draw that frame).
    if (max_scroll != memory.max_scroll) {
      memory.max_scroll = max_scroll;
      gui::request_repaint();
    }
    const float wheel = ImGui::GetIO().MouseWheel * 50.0f;
    // The strip ignores the wheel itself, so a vertical wheel is turned into sideways scrolling
    // here, taking effect next frame. At offset 30, one notch up gives 30 - 50 = -20, clamped to
    // 0. This must follow the assignment from `scroll` above, which would otherwise overwrite it.
    if (over && wheel != 0.0f) memory.offset = std::clamp(memory.offset - wheel, 0.0f, std::max(0.0f, max_scroll));
  }
  gui::end_bottom_panel("palettes.panel");

  // The resources are reached for writing only on a real change, so clicking the current tab or
  // palette does not mark them.
  if (tab_click && *tab_click != tab) view_mut->tab = *tab_click;
  if (palette_choice && *palette_choice != lib.selected) lib_mut->selected = *palette_choice;
  if (picked && *picked < swatches.size()) {
    // The design is handed over unmarked and marked only when the pick changed it. The swatch
    // comes from this frame's copy, so it stays valid while the recent list is reordered.
    if (apply_pick(list_mut.bypass_change_detection(), view_mut.get_mut(), swatches[*picked])) list_mut.set_changed();
  }
}

void PalettesPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(PaletteLibrary{});
  app.insert_resource_if_absent(PaletteView{});
  // Runs before the first Update, so the panel finds the palettes in its first frame.
  app.add_systems(engine::Schedule::Startup, engine::system("palettes::load_palettes", load_palettes));
  app.add_systems(engine::Schedule::Update,
                  engine::system("palettes::render_palette_panel", render_palette_panel).in_set(UiSet::Bottom));
}

}  // namespace palettes
