// Pattern operations and the file-level read/write entry points.
#include "embroidery/pattern.h"

#include "embroidery/formats.h"

namespace embroidery {

void Pattern::add_thread(const Thread& t) { threads.push_back(t); }

void Pattern::add_stitch_abs(double x, double y, int flags, bool auto_color) {
  // TODO(formats): home node, auto colour.
  stitches.push_back({flags, x, y, current_color});
}

void Pattern::correct_for_max_stitch_length(double, double) {}

const Format* format_for_extension(std::string_view) { return nullptr; }

bool write_file(const Pattern&, const std::string&) { return false; }
bool read_file(Pattern&, const std::string&) { return false; }

}  // namespace embroidery
