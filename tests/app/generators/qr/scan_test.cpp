// Sewn QR codes scan: each code is exported as a DST file, read back with
// the machine-file reader, drawn as thread on light fabric and handed to an
// independent decoder (zbarimg, from zbar-tools). Skips when zbarimg is not
// installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/regen.h"
#include "algo/stitches/ties.h"
#include "app/generators/qr/qr.h"
#include "files/io/machine_export.h"
#include "files/io/stitch_import.h"
#include "model/objects/object_list.h"
#include "support/screenshot.h"
#include "support/sewn_picture.h"

namespace qr {
namespace {

using sewn_picture::Canvas;
using sewn_picture::output_of;


TEST(SewnQrCode, ScansAfterExportAndReadBack) {
  if (!screen_test::have("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tolvane_qr_scan_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + std::to_string(static_cast<long>(std::rand())));
  std::filesystem::create_directories(dir);
  // Four error correction levels, each with and without the stitched light background, give eight
  // codes; without it the bare fabric has to serve as the light modules.
  for (std::uint8_t level = 0; level < 4; ++level) {
    for (const bool background : {true, false}) {
      SCOPED_TRACE("level " + std::to_string(level) + (background ? " with" : " without") + " background");
      QrState state;
      state.settings.ec_level = level;
      state.settings.stitch_light = background;
      const auto encoded = encode_text(state.settings.text, level);
      ASSERT_TRUE(encoded.ok());
      objects::ObjectList design;
      open_for_new(state);
      apply_answer(state, {.generate = true}, encoded, design);
      stitches::ArcTableCache cache;
      stitches::ResampleCost costs;
      stitches::resample_design(design, cache, costs, false, nullptr);

      // Level 2 gives code_2b.dst with the background and code_2.dst without, so no pass
      // overwrites another's file.
      const std::filesystem::path dst = dir / ("code_" + std::to_string(level) + (background ? "b" : "") + ".dst");
      const auto written = io::export_machine_files(dst.string(), "QR", design, {}, stitches::ties::ExportSettings{});
      ASSERT_TRUE(written.ok()) << written.error().message;
      const auto read = io::read_stitch_file(dst.string());
      ASSERT_TRUE(read.ok()) << read.error().message;
      // The dark block is sewn first, then the light one.
      ASSERT_EQ(read->blocks.size(), background ? 2u : 1u);
      // DST files carry no thread colours, so these come from the settings, in block order. The
      // check above keeps the index k below within these two entries.
      const objects::Rgb colours[] = {state.settings.dark, state.settings.light};

      // The limits start inverted so that the first point replaces all four. Jump points count
      // too.
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (const auto& b : read->blocks)
        for (const auto& p : b.points)
          x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      // A QR reader expects a quiet zone four modules wide round the code; 0.5 mm modules would
      // add 2 mm on each side.
      const float margin = 4 * state.settings.module_mm;
      Canvas canvas;
      canvas.x0 = x0 - margin;
      // Design y grows upwards and picture rows run downwards, so the top edge is the largest y
      // plus the margin.
      canvas.y0 = y1 + margin;
      canvas.w = static_cast<int>(std::ceil((x1 - x0 + 2 * margin) * canvas.scale));
      canvas.h = static_cast<int>(std::ceil((y1 - y0 + 2 * margin) * canvas.scale));
      canvas.rgb.assign(static_cast<std::size_t>(canvas.w) * canvas.h * 3, 250);  // light fabric
      for (std::size_t k = 0; k < read->blocks.size(); ++k) {
        const auto& pts = read->blocks[k].points;
        // The flag sits on the point where a move ends, so a jump leaves a gap between pts[i - 1]
        // and pts[i]. Starting at 1 gives each segment a previous point, and no thread is drawn
        // from one block to the next.
        for (std::size_t i = 1; i < pts.size(); ++i)
          if (!pts[i].jump) canvas.thread({pts[i - 1].x, pts[i - 1].y}, {pts[i].x, pts[i].y}, 0.4f, colours[k]);
      }
      const std::filesystem::path picture = dst.string() + ".ppm";
      canvas.write_ppm(picture);
      // With --raw the decoded text comes without its symbology name. The test never sets the
      // text, so the expected string is what the settings hold by default.
      EXPECT_EQ(output_of("zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null"), "https://");
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qr
