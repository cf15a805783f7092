// The interface's glyph atlas as the theme has it baked: every family and
// size of the text styles (desktop and touch), at scale 1 and at scale 2 (a
// high-density screen). The time is one build of the whole atlas, as the
// editor makes it at start, when the scale changes and when a new size is
// first asked for. Counters: "texture_MB", the RGBA texture the renderer
// holds (width x height x 4 bytes); "kept_MB", the pixels the toolkit still
// holds on its side once the texture is made; the texture's "width" and
// "height"; "glyphs", the glyphs of all baked fonts together.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "app/shell/theme/theme.h"
#include "engine/gui.h"
#include "engine/gui_pass.h"

namespace {

void BM_FontAtlasBuild(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  const gui::FontDefinitions defs = theme::font_definitions();
  double texture = 0, kept = 0;
  int width = 0, height = 0, glyphs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::gui_pass::create(engine::gui_pass::Backend::Headless);
    engine::gui_host::set_fonts(defs);
    state.ResumeTiming();
    engine::gui_pass::install_pending_fonts(scale);
    state.PauseTiming();
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    width = atlas.TexWidth;
    height = atlas.TexHeight;
    const double pixels = double(width) * double(height);
    texture = pixels * 4;
    kept = (atlas.TexPixelsAlpha8 ? pixels : 0) + (atlas.TexPixelsRGBA32 ? pixels * 4 : 0);
    glyphs = 0;
    for (const ImFont* f : atlas.Fonts) glyphs += f->Glyphs.Size;
    engine::gui_pass::destroy();
    state.ResumeTiming();
  }
  state.counters["texture_MB"] = texture / 1e6;
  state.counters["kept_MB"] = kept / 1e6;
  state.counters["width"] = width;
  state.counters["height"] = height;
  state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_FontAtlasBuild)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
