// Traces a picture the way the picture-to-stitches wizard does, for the
// scripts that check the traced SVG with other programs: decode, keep the
// picture's own size as the working grid, suggest <colours> thread colours,
// label every pixel with the nearest, clean specks smaller than the
// smallest feature, trace, and write the document.
//
//   trace_picture <picture> <out.svg> <colours> <width_mm> <smoothing 0-100>
//                 <overlap_mm> <smallest_feature_mm>
//
// <colours> is a count to suggest, or the picked colours themselves as
// "#RRGGBB,#RRGGBB,...".
//
// Prints "layers N" and one line "layer i colour #RRGGBB area A" per layer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "algo/convert_image/colours.h"
#include "algo/convert_image/trace_job.h"
#include "algo/convert_image/working_grid.h"
#include "engine/platform_image.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: trace_picture picture out.svg colours width_mm smoothing overlap_mm feature_mm\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto picture = engine::decode_picture(bytes);
  if (!picture) {
    std::fprintf(stderr, "trace_picture: %s\n", picture.error().message.c_str());
    return 1;
  }
  const std::string colours = argv[3];
  const float width_mm = std::strtof(argv[4], nullptr);
  const double smoothing = std::strtod(argv[5], nullptr);
  const double overlap_mm = std::strtod(argv[6], nullptr);
  const float feature_mm = std::strtof(argv[7], nullptr);

  const convert_image::RgbaImage grid = convert_image::resample_crop(
      picture->pixels, picture->width, picture->height,
      {0, 0, float(picture->width), float(picture->height)}, std::max(picture->width, picture->height));
  std::vector<convert_image::Rgb> palette;
  if (colours.find('#') == std::string::npos) {
    palette = convert_image::suggest_palette(grid.pixels, grid.width, grid.height,
                                             static_cast<std::uint32_t>(std::atoi(colours.c_str())));
  } else {
    for (std::size_t at = colours.find('#'); at != std::string::npos; at = colours.find('#', at + 1)) {
      const unsigned long v = std::strtoul(colours.substr(at + 1, 6).c_str(), nullptr, 16);
      palette.push_back({std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    }
  }
  const auto labels = convert_image::assign_nearest(grid.pixels, palette);
  const auto rebuilt = convert_image::rebuild_colours(palette, {}, {}, {});
  const double ppm = convert_image::px_per_mm(grid.width, width_mm);
  const std::uint64_t area = convert_image::speckle_area(feature_mm, ppm);

  auto inbox = std::make_shared<convert_image::TraceInbox>();
  convert_image::TraceJob job;
  job.labels = convert_image::clean_speckles(labels, grid.width, grid.height, area);
  job.colours = rebuilt.colours;
  job.width = grid.width;
  job.height = grid.height;
  job.speckle_area = area;
  job.settings = convert_image::trace_settings(smoothing, overlap_mm, ppm);
  job.inbox = inbox;
  convert_image::trace_to_svg(std::move(job));
  auto results = inbox->take();
  if (results.size() != 1) {
    std::fprintf(stderr, "trace_picture: %zu results\n", results.size());
    return 1;
  }
  const convert_image::TraceResult& result = results[0].second;
  std::ofstream(argv[2], std::ios::binary) << result.svg;
  std::printf("layers %zu\n", result.layers.size());
  for (std::size_t i = 0; i < result.layers.size(); ++i) {
    const auto& c = rebuilt.colours[result.layers[i].colour].thread;
    std::printf("layer %zu colour #%02X%02X%02X area %llu\n", i, c[0], c[1], c[2],
                static_cast<unsigned long long>(result.layers[i].area_px));
  }
  return 0;
}
