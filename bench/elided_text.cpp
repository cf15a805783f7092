// A long name in a list row: drawing it cut to its row and making the row's
// label, for names of 3,000, 30,000 and 300,000 characters. Both should cost
// the same whatever the length (the row shows a few dozen characters); the
// complexity fit must come out no worse than linear.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <string>

#include "app/panel/ui_side_panel/panel_model.h"
#include "app/shell/gui/elide.h"
#include "app/shell/gui/widgets.h"

namespace {

struct ToolkitFrame {
  ToolkitFrame() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1600, 1000);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  }
  ~ToolkitFrame() { ImGui::DestroyContext(); }
};

// One frame of the toolkit draws 64 rows; the time is per row.
void BM_DrawTextElided(benchmark::State& state) {
  ToolkitFrame toolkit;
  const std::string name(std::size_t(state.range(0)), 'N');
  for (auto _ : state) {
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    for (int row = 0; row < 64; ++row)
      gui::draw_text_elided(dl, ImVec2(40.0f, 20.0f * float(row)), 300.0f, name, IM_COL32_WHITE, 12.0f);
    ImGui::EndFrame();
  }
  state.SetItemsProcessed(state.iterations() * 64);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DrawTextElided)->Arg(3'000)->Arg(30'000)->Arg(300'000)->Complexity(benchmark::oN);

// The labels a layer row makes each frame: an object's name, a text box's
// first line.
void BM_RowLabels(benchmark::State& state) {
  const std::string text(std::size_t(state.range(0)), 'A');
  for (auto _ : state) {
    benchmark::DoNotOptimize(gui::display_label(text));
    benchmark::DoNotOptimize(ui_side_panel::text_box_label(text));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RowLabels)->Arg(3'000)->Arg(30'000)->Arg(300'000)->Complexity(benchmark::oN);

}  // namespace
