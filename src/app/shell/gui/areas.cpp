/*
 * Places the fixed panels at the window's edges and answers where the panels, the floating windows
 * and the bare canvas lie. Each panel's begin function records its window id in a list kept in the
 * GUI's memory, and layer_at reads that list to tell background from floating. The panels are
 * viewport side bars, which reduce the work area that free_rect reports and pointer_over_gui tests
 * against.
 */
#include "app/shell/gui/areas.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include <algorithm>
#include <vector>

#include "app/shell/gui/gui.h"

namespace gui {

namespace {

// Ids of the fixed panels of the running context.
std::vector<ImGuiID>& background_windows() {
  auto& mem = memory();
  const ImGuiID key = id("gui.background_windows");
  if (auto* v = mem.get<std::vector<ImGuiID>>(key)) return *v;
  // The list is fetched again after the insert so that the reference returned is to the stored
  // vector, not to the temporary.
  mem.insert(key, std::vector<ImGuiID>{});
  return *mem.get<std::vector<ImGuiID>>(key);
}

}  // namespace

std::optional<Rect> free_rect() {
  if (!context_ready()) return std::nullopt;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Position and size become two corners: a work area at (0, 20) of 800 by 580 gives the rect 0,
  // 20, 800, 600.
  return Rect{vp->WorkPos.x, vp->WorkPos.y, vp->WorkPos.x + vp->WorkSize.x, vp->WorkPos.y + vp->WorkSize.y};
}

std::optional<Rect> screen_rect() {
  if (!context_ready()) return std::nullopt;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  return Rect{vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
}

void mark_background_window() {
  if (!context_ready()) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!w) return;
  auto& ids = background_windows();
  // Panels mark themselves on every frame they are drawn, so the check for a known id keeps the
  // list from growing.
  if (std::find(ids.begin(), ids.end(), w->ID) == ids.end()) ids.push_back(w->ID);
}

bool begin_left_panel(const char* id, float width) {
  // A window that first appears while a modal is open trips the toolkit's
  // modal ordering: the panel waits until the modal has gone.
  const ImGuiWindow* existing = ImGui::FindWindowByName(id);
  if ((!existing || !existing->WasActive) && ImGui::GetTopMostPopupModal()) return false;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4.0f, 4.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool open = ImGui::BeginViewportSideBar(id, ImGui::GetMainViewport(), ImGuiDir_Left, width, flags);
  // The styles are needed only while the window begins; popping them here keeps them from its
  // content. The count must match the pushes above.
  ImGui::PopStyleVar(3);
  mark_background_window();
  return open;
}

void end_left_panel(const char* id) {
  // Read without marking: when the panel was skipped, the current window is
  // the toolkit's fallback window, which shows ("Debug") once written to.
  const ImGuiWindow* w = ImGui::GetCurrentWindowRead();
  if (w && std::strcmp(w->Name, id) == 0) ImGui::End();
}

bool begin_menu_bar() {
  constexpr const char* kId = "##menu_bar";
  const ImGuiWindow* existing = ImGui::FindWindowByName(kId);
  if ((!existing || !existing->WasActive) && ImGui::GetTopMostPopupModal()) return false;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_MenuBar;
  const float height = std::max(ImGui::GetFrameHeight(), 20.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool open = ImGui::BeginViewportSideBar(kId, ImGui::GetMainViewport(), ImGuiDir_Up, height, flags);
  ImGui::PopStyleVar(2);
  mark_background_window();
  // End is due after every begin of the window, even one that returned false. The failing path
  // calls it here, so the caller must call end_menu_bar only after true.
  if (open && ImGui::BeginMenuBar()) return true;
  ImGui::End();
  return false;
}

void end_menu_bar() {
  ImGui::EndMenuBar();
  ImGui::End();
}

bool pointer_over_gui() {
  if (!context_ready()) return false;
  if (wants_pointer()) return true;
  const ImGuiIO& io = ImGui::GetIO();
  // Without a mouse the toolkit reports a position far off the screen, which would otherwise count
  // as outside the free rect and so over the GUI.
  if (!ImGui::IsMousePosValid(&io.MousePos)) return false;
  const auto r = free_rect();
  return r && !r->contains(io.MousePos.x, io.MousePos.y);
}

std::optional<Layer> layer_at(float x, float y) {
  if (!context_ready()) return std::nullopt;
  ImGuiContext& g = *GImGui;
  const auto& ids = background_windows();
  // The toolkit keeps its windows in back-to-front order, so walking from the end makes the first
  // hit the topmost.
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    const ImGuiWindow* w = g.Windows[i];
    // Child windows are passed over so that the hit falls on their parent, whose id is the one
    // marked; popups and tooltips count on their own even with a parent.
    if (w->ParentWindow && !(w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip))) continue;
    if (!w->WasActive || w->Hidden) continue;
    if (!w->Rect().Contains(ImVec2(x, y))) continue;
    const bool fixed = std::find(ids.begin(), ids.end(), w->ID) != ids.end();
    return fixed ? Layer::Background : Layer::Floating;
  }
  return std::nullopt;
}

// The toolkit returns to the arrow at each new frame, so another shape must be set again every
// frame it is wanted.
void set_cursor(Cursor c) {
  if (!context_ready()) return;
  switch (c) {
    case Cursor::Arrow: ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow); break;
    case Cursor::Grab: ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); break;
    case Cursor::Grabbing: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll); break;
  }
}

}  // namespace gui
