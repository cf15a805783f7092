#pragma once
// Sewn stitches drawn as thread on fabric, for tests that hand the picture
// to an outside reader (a barcode scanner): a plain RGB canvas at a fixed
// scale, written as PPM.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/objects/path.h"
#include "support/screenshot.h"

namespace sewn_picture {

// A command's output without its final line break.
inline std::string output_of(const std::string& cmd) {
  std::string out = screen_test::run_text(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// An RGB picture at `scale` pixels a millimetre over the box, y up.
struct Canvas {
  int w = 0, h = 0;
  float x0 = 0, y0 = 0, scale = 10.0f;
  std::vector<unsigned char> rgb;

  // A stitch as a thread of width `thread` mm: every pixel whose centre lies
  // within half the width of the segment.
  void thread(objects::Vec2 a, objects::Vec2 b, float thread, objects::Rgb c) {
    const float r = thread * scale / 2;
    const float ax = (a.x - x0) * scale, ay = (y0 - a.y) * scale, bx = (b.x - x0) * scale, by = (y0 - b.y) * scale;
    const int px0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - r)));
    const int px1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + r)));
    const int py0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - r)));
    const int py1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(ay, by) + r)));
    const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = py0; y <= py1; ++y) {
      for (int x = px0; x <= px1; ++x) {
        const float cx = x + 0.5f, cy = y + 0.5f;
        float t = len2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float ex = ax + t * dx - cx, ey = ay + t * dy - cy;
        if (ex * ex + ey * ey > r * r) continue;
        unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    }
  }
  void write_ppm(const std::filesystem::path& path) const {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
};

}  // namespace sewn_picture
