#pragma once
// A pattern's stitch kinds as letters, for comparing whole sequences in one
// assertion: S stitch, J jump, T trim, C stop (color change), E end, ? any
// combination of flags.
#include <string>

#include "embroidery/pattern.h"

namespace embroidery::testing {

inline std::string stitch_kinds(const Pattern& p, std::size_t from = 0) {
  std::string s;
  for (std::size_t i = from; i < p.stitches.size(); ++i) {
    switch (p.stitches[i].flags) {
      case NORMAL: s += 'S'; break;
      case JUMP: s += 'J'; break;
      case TRIM: s += 'T'; break;
      case STOP: s += 'C'; break;
      case END: s += 'E'; break;
      default: s += '?'; break;
    }
  }
  return s;
}

}  // namespace embroidery::testing
