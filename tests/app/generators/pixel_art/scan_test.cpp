// A QR code drawn by an outside encoder (qrencode, one pixel a module, no
// quiet zone) comes into the pixel-art window as a picture, is sewn as
// 3 mm satin cells with its white entry skipped, exported as DST, read back
// and drawn as thread on white fabric; an outside decoder (zbarimg) must
// read it. Skips when either tool is not installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algo/pixel_art/requantize.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/regen.h"
#include "algo/stitches/ties.h"
#include "app/generators/pixel_art/pixel_art.h"
#include "files/io/machine_export.h"
#include "files/io/stitch_import.h"
#include "model/objects/object_list.h"
#include "support/screenshot.h"
#include "support/sewn_picture.h"

namespace pixel_art {
namespace {

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, which leaves the complaint to the decoder.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SewnPixelArtCode, ImportedQrPictureScansAfterExport) {
  if (!screen_test::have("qrencode")) GTEST_SKIP() << "qrencode is not installed";
  if (!screen_test::have("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tolvane_pixel_scan_" + std::to_string(static_cast<long>(std::rand())));
  std::filesystem::create_directories(dir);
  const std::filesystem::path png = dir / "code.png";
  ASSERT_EQ(std::system(("qrencode -s 1 -m 0 -o '" + png.string() + "' 'pixel art'").c_str()), 0);

  PixelArtState s;
  s.open = true;
  // The decoder's result goes in unopened: on failure its message lands in import_error, which the
  // next line prints.
  apply_import(s, engine::decode_picture(file_bytes(png)));
  ASSERT_TRUE(s.art) << s.import_error.value_or("");
  // At one pixel a module the picture is as wide as the code, and 21 modules is the smallest QR
  // size.
  EXPECT_EQ(s.art->w, 21u);
  EXPECT_EQ(s.art->h, 21u);
  s.step = PixelArtStep::Stitch;
  requantize(s);
  ASSERT_EQ(s.palette.size(), 2u);
  // Chooses by colour and not by position, so the order of the palette does not matter here.
  for (auto& e : s.palette) e.skip = e.source == objects::Rgb{255, 255, 255};
  s.module_mm = 3.0f;
  objects::ObjectList design;
  PixelArtTextures textures;
  apply_answer(s, textures, {.step = std::nullopt, .cancel = false, .generate = true}, design);
  ASSERT_FALSE(design.objects.empty());

  stitches::ArcTableCache cache;
  stitches::ResampleCost costs;
  stitches::resample_design(design, cache, costs, false, nullptr);
  const std::filesystem::path dst = dir / "code.dst";
  const auto written = io::export_machine_files(dst.string(), "PX", design, {}, stitches::ties::ExportSettings{});
  ASSERT_TRUE(written.ok()) << written.error().message;
  const auto read = io::read_stitch_file(dst.string());
  ASSERT_TRUE(read.ok()) << read.error().message;

  // The bounds start inside out, so the first point read sets all four of them.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const auto& b : read->blocks)
    for (const auto& p : b.points)
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  // Four modules of 3 mm: the light border that a QR reader expects and that the picture was made
  // without.
  const float margin = 12.0f;
  sewn_picture::Canvas canvas;
  canvas.x0 = x0 - margin;
  // Rows of the picture run downwards while y in the design runs upwards, so the canvas starts
  // from the largest y.
  canvas.y0 = y1 + margin;
  canvas.w = static_cast<int>(std::ceil((x1 - x0 + 2 * margin) * canvas.scale));
  canvas.h = static_cast<int>(std::ceil((y1 - y0 + 2 * margin) * canvas.scale));
  // Three bytes a pixel, all 255, make the white fabric. The dark thread is the only other colour,
  // so the skipped white cells have to show as bare fabric.
  canvas.rgb.assign(static_cast<std::size_t>(canvas.w) * canvas.h * 3, 255);
  for (const auto& b : read->blocks)
    for (std::size_t i = 1; i < b.points.size(); ++i)
      if (!b.points[i].jump)
        canvas.thread({b.points[i - 1].x, b.points[i - 1].y}, {b.points[i].x, b.points[i].y}, 0.4f, {0, 0, 0});
  const std::filesystem::path picture = dir / "sewn.ppm";
  canvas.write_ppm(picture);
  // With --raw the tool prints the decoded text without a type prefix, so it can be compared
  // directly with what was encoded.
  EXPECT_EQ(sewn_picture::output_of("zbarimg --quiet --raw '" + picture.string() + "' 2>/dev/null"), "pixel art");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pixel_art
