#pragma once
// Reading the Hershey vector fonts in their .jhf text form: one glyph a
// record, a record possibly wrapped over several lines.
//
// A record is a 5-character glyph number, a 3-character count of coordinate
// pairs, then that many pairs of characters. Each character stands for its
// code minus the code of 'R', so "R" is 0, "Q" is -1 and "S" is 1. The first
// pair holds the glyph's left and right extent; every later pair is a point
// (x right, y down), except the pair " R", which lifts the pen and starts a
// new stroke.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hershey {

struct Point {
  int x = 0;
  int y = 0;
};

struct Glyph {
  int number = 0;
  int left = 0;
  int right = 0;
  // Pen-down polylines, each of at least one point.
  std::vector<std::vector<Point>> strokes;
};

// Every record of a .jhf file's text, in file order.
base::Result<std::vector<Glyph>> parse_jhf(std::string_view text);

}  // namespace hershey
