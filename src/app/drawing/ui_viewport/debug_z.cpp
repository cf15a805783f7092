/*
 * Shows the z translation of entities that carry a line or fill mesh as sorted text. The overlay
 * system gathers number and z pairs from two queries, a pure function sorts and formats them, and
 * the window prints the finished strings. Nothing is kept between frames: the rows are rebuilt on
 * each call that gets past the view and GUI checks.
 */
#include "app/drawing/ui_viewport/debug_z.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/preview/fill_mesh.h"
#include "engine/components.h"
#include "engine/ctx.h"
#include "model/objects/resources.h"

namespace ui_viewport {

namespace {

// Six decimals keep close depths apart: 0.000003 and 0.000004 would both read 0.00 with two. The
// escaped bytes are the arrow in UTF-8.
std::string row(const char* name, long long value, float z) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "  %s=%lld \xE2\x86\x92 z=%.6f", name, value, double(z));
  return buf;
}

}  // namespace

DepthRows depth_rows(std::vector<std::pair<std::int32_t, float>> line_meshes,
                     std::vector<std::pair<std::uint32_t, float>> fill_meshes) {
  std::stable_sort(line_meshes.begin(), line_meshes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Descending z; NaN goes last, which keeps the order total.
  std::stable_sort(fill_meshes.begin(), fill_meshes.end(), [](const auto& a, const auto& b) {
    // With a plain comparison NaN would be equivalent to both 0.2 and 0.7, an order
    // std::stable_sort does not accept. These two tests turn 0.2, NaN, 0.7 into 0.7, 0.2, NaN.
    if (std::isnan(a.second)) return false;
    if (std::isnan(b.second)) return true;
    return a.second > b.second;
  });
  DepthRows out;
  for (const auto& [key, z] : line_meshes) out.lines.push_back(row("key", key, z));
  for (const auto& [id, z] : fill_meshes) out.fills.push_back(row("id", id, z));
  return out;
}

// Null, which std::getenv gives for an unset variable, answers false; so does other text such as
// "true" or "01".
bool depth_debug_requested(const char* env_value) { return env_value && std::string_view(env_value) == "1"; }

void debug_z_overlay(engine::Ctx& ctx) {
  const auto* view = ctx.try_res<objects::ViewSettings>();
  if (!view || view->view_mode != objects::ViewMode::Technical || !view->depth_debug) return;
  if (!gui::context_ready()) return;
  std::vector<std::pair<std::int32_t, float>> line_meshes;
  for (auto [e, mesh, t] : ctx.query<const lines::LineMesh, const engine::Transform>())
    line_meshes.emplace_back(mesh.key, t.translation.z);
  std::vector<std::pair<std::uint32_t, float>> fill_meshes;
  for (auto [e, mesh, t] : ctx.query<const preview::ObjectMesh, const engine::Transform>())
    fill_meshes.emplace_back(mesh.object_id, t.translation.z);
  const DepthRows rows = depth_rows(std::move(line_meshes), std::move(fill_meshes));
  if (ImGui::Begin("Z Debug", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::TextUnformatted("LineMesh entities (line stitches):");
    gui::record_item("ui_viewport.debug_z", "lines");
    for (const auto& r : rows.lines) ImGui::TextUnformatted(r.c_str());
    ImGui::Separator();
    ImGui::TextUnformatted("ObjectMesh entities (fills):");
    gui::record_item("ui_viewport.debug_z", "fills");
    for (const auto& r : rows.fills) ImGui::TextUnformatted(r.c_str());
  }
  // ImGui wants End for each Begin, even when Begin returned false for a collapsed window.
  ImGui::End();
}

}  // namespace ui_viewport
