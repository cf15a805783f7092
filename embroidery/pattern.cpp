// Pattern operations.
#include "embroidery/pattern.h"

#include <cmath>
#include <cstdint>

namespace embroidery {

void Pattern::add_thread(const Thread& t) { threads.push_back(t); }

void Pattern::add_stitch_abs(double x, double y, int flags, bool auto_color) {
  if (stitches.empty()) stitches.push_back({JUMP, 0.0, 0.0, current_color});
  stitches.push_back({flags, x, y, current_color});
  if (auto_color && (flags & STOP)) ++current_color;
}

namespace {

// A single move is never cut into more pieces than this, so a stray
// coordinate cannot exhaust memory.
constexpr double kMaxPieces = 1 << 20;

// The pieces a move of length len becomes under the limit (1 when it fits
// or has no valid length).
std::size_t pieces_of(double len, double limit) {
  if (!std::isfinite(len) || len <= limit) return 1;
  return static_cast<std::size_t>(std::fmin(std::ceil(len / limit), kMaxPieces));
}

bool is_travel(const Stitch& s) { return (s.flags & (JUMP | TRIM | STOP | END)) != 0; }

}  // namespace

bool in_design_area(const Stitch& s) {
  return std::isfinite(s.x) && std::isfinite(s.y) && std::fabs(s.x) <= kMaxAbsMm && std::fabs(s.y) <= kMaxAbsMm;
}

std::size_t Pattern::count_after_split(double max_stitch, double max_jump) const {
  if (!(max_stitch > 0.0) || !(max_jump > 0.0)) return stitches.size();
  std::size_t total = 0;
  double px = 0.0, py = 0.0;
  for (const Stitch& s : stitches) {
    const std::size_t n = pieces_of(std::hypot(s.x - px, s.y - py), is_travel(s) ? max_jump : max_stitch);
    total = n > SIZE_MAX - total ? SIZE_MAX : total + n;
    px = s.x;
    py = s.y;
  }
  return total;
}

void Pattern::correct_for_max_stitch_length(double max_stitch, double max_jump) {
  if (!(max_stitch > 0.0) || !(max_jump > 0.0)) return;
  std::vector<Stitch> out;
  out.reserve(stitches.size());
  double px = 0.0, py = 0.0;  // the needle starts at the home position
  for (const Stitch& s : stitches) {
    const double dx = s.x - px, dy = s.y - py;
    const double len = std::hypot(dx, dy);
    const bool travel = is_travel(s);
    const double limit = travel ? max_jump : max_stitch;
    if (!std::isfinite(len) || len <= limit) {
      out.push_back(s);
    } else {
      const int n = static_cast<int>(pieces_of(len, limit));
      for (int k = 1; k <= n; ++k) {
        Stitch piece = s;
        if (k < n) {
          piece.x = px + dx * k / n;
          piece.y = py + dy * k / n;
        }
        if (travel) {
          // The cut comes once, before the moves; a stop or the end once, after them.
          int f = JUMP;
          if (k == 1) f = s.flags & ~(STOP | END);
          if (k == n) f = s.flags & ~TRIM;  // n >= 2 here
          piece.flags = f == 0 ? JUMP : f;
        }
        out.push_back(piece);
      }
    }
    px = s.x;
    py = s.y;
  }
  stitches = std::move(out);
}

std::string label_text(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (std::size_t i = 0; i < label.size();) {
    const auto b = static_cast<unsigned char>(label[i++]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      continue;
    }
    out += '_';
    // A lead byte takes its continuation bytes along: one character, one '_'.
    const std::size_t more = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    for (std::size_t k = 0; k < more && i < label.size() && (static_cast<unsigned char>(label[i]) & 0xC0) == 0x80; ++k)
      ++i;
  }
  return out;
}

std::string label_field(std::string_view label) {
  std::string out = label_text(label);
  out.resize(kLabelWidth, ' ');
  return out;
}

}  // namespace embroidery
