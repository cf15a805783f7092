// Draws the window icon and writes it as an ICO file with seven PNG images
// (16, 24, 32, 48, 64, 128 and 256 pixels square, 32-bit RGBA).
//
// Regenerate assets/icon.ico with:
//   g++ -std=c++20 -O1 assets/icon_make.cpp $(pkg-config --cflags --libs cairo) -o /tmp/icon_make
//   /tmp/icon_make assets/icon.ico
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Renders the same vector artwork afresh for each size, keeps every PNG in memory, then lays out
// the icon file around them. draw() makes one image, and cairo hands its encoded bytes to this
// callback in pieces; put16 and put32 build the header and directory. The images must exist before
// the directory is written, because each entry holds its image's length and offset.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Angles grow clockwise because y points down, so the corners run from top right round to top
// left, and cairo_arc joins each to the last with a straight edge. The new sub-path prevents a
// line from an earlier current point.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The artwork on a 256-unit square: a warm tile, a wooden hoop and a
// zigzag of thread across the fabric.
std::vector<unsigned char> draw(int size) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, size / 256.0, size / 256.0);

  rounded_rect(cr, 8, 8, 240, 240, 48);
  cairo_set_source_rgb(cr, 251 / 255.0, 246 / 255.0, 238 / 255.0);
  cairo_fill_preserve(cr);
  // Half of the 8-unit line falls outside the tile, so the border spans 4 to 252 and stays on the
  // canvas.
  cairo_set_line_width(cr, 8);
  cairo_set_source_rgb(cr, 190 / 255.0, 190 / 255.0, 190 / 255.0);
  cairo_stroke(cr);

  cairo_arc(cr, 128, 128, 88, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 244 / 255.0, 240 / 255.0, 230 / 255.0);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 22);
  cairo_set_source_rgb(cr, 176 / 255.0, 124 / 255.0, 74 / 255.0);
  cairo_stroke(cr);

  cairo_set_line_width(cr, 14);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 70, 150);
  // Peaks at y 104 alternate with troughs at 150: (80,104), (100,150) and so on to (180,150).
  for (int i = 0; i < 6; ++i) cairo_line_to(cr, 80 + i * 20, (i % 2) ? 150 : 104);
  cairo_set_source_rgb(cr, 255 / 255.0, 135 / 255.0, 117 / 255.0);
  cairo_stroke(cr);

  cairo_destroy(cr);
  std::vector<unsigned char> png;
  cairo_surface_write_to_png_stream(s, &append, &png);
  cairo_surface_destroy(s);
  return png;
}

void put16(std::vector<unsigned char>& o, unsigned v) {
  o.push_back(v & 0xFF);
  o.push_back((v >> 8) & 0xFF);
}
// Low half first, so 0x12345678 becomes 78 56 34 12.
void put32(std::vector<unsigned char>& o, std::uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_make OUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
  std::vector<std::vector<unsigned char>> images;
  for (int s : sizes) images.push_back(draw(s));
  std::vector<unsigned char> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, 7);
  // The first image follows the 6-byte header and seven 16-byte entries, at byte 118.
  std::uint32_t offset = 6 + 16 * 7;
  for (int i = 0; i < 7; ++i) {
    // Width and height are one byte each, so 256 is stored as 0.
    ico.push_back(sizes[i] == 256 ? 0 : sizes[i]);
    ico.push_back(sizes[i] == 256 ? 0 : sizes[i]);
    ico.push_back(0);
    ico.push_back(0);
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, static_cast<std::uint32_t>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  // Same order as the directory, or the offsets would point at the wrong images.
  for (const auto& img : images) ico.insert(ico.end(), img.begin(), img.end());
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  std::fwrite(ico.data(), 1, ico.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
