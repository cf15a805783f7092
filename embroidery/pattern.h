#pragma once
// An embroidery pattern: a thread list and a stitch list in design
// millimetres (y up, towards the top of the hoop), with the operations the
// export and stitch-file import use. Readers and writers of the machine
// formats live beside this file, one file per format.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace embroidery {

// Stitch flags. NORMAL is a sewn stitch; the others may be combined.
enum : int {
  NORMAL = 0,
  JUMP = 1,
  TRIM = 2,
  STOP = 4,
  END = 16,
};

struct Thread {
  std::uint8_t r = 0, g = 0, b = 0;
  std::string description;
  std::string catalog_number;
  bool operator==(const Thread&) const = default;
};

struct Stitch {
  int flags = NORMAL;
  double x = 0.0;  // millimetres
  double y = 0.0;  // millimetres, y up
  int color = 0;   // index into Pattern::threads
  bool operator==(const Stitch&) const = default;
};

struct Pattern {
  std::vector<Thread> threads;
  std::vector<Stitch> stitches;
  int current_color = 0;
  // The design's name as a machine lists it (UTF-8). Formats with a label
  // field (dst, and the pec block of pes) write it through label_field().
  std::string label = "Untitled";

  // Appends a thread to the thread list.
  void add_thread(const Thread& t);

  // Adds a stitch at an absolute position. The first stitch of an empty
  // pattern is preceded by a home node (a JUMP at 0, 0). With auto_color on,
  // each STOP moves later stitches to the next thread.
  void add_stitch_abs(double x, double y, int flags, bool auto_color);

  // Splits every stitch longer than max_stitch and every jump longer than
  // max_jump (millimetres) into several shorter ones along the same line.
  void correct_for_max_stitch_length(double max_stitch, double max_jump);

  // The number of stitches correct_for_max_stitch_length would leave, counted
  // without building them (saturating at SIZE_MAX).
  std::size_t count_after_split(double max_stitch, double max_jump) const;
};

// The farthest a stitch may lie from the design's centre, in millimetres,
// along either axis: far beyond any hoop. A writer refuses a stitch beyond
// it, or one whose position is not a number.
constexpr double kMaxAbsMm = 1.0e6;

// A stitch within the design area: both coordinates finite and no farther
// than kMaxAbsMm from 0, 0.
bool in_design_area(const Stitch& s);

// Width of the label field of dst and pec, in characters.
constexpr std::size_t kLabelWidth = 16;

// The label as plain ASCII: printable characters (space to '~') stay, every
// other character (a control byte, or one UTF-8 character of any length; a
// stray byte of broken UTF-8 counts as one) becomes '_'. No cut, no padding.
std::string label_text(std::string_view label);

// The label field: label_text() cut to kLabelWidth characters, or padded
// with spaces to that width.
std::string label_field(std::string_view label);

// The most stitches (home node and END included) and color blocks a read
// pattern may hold: far beyond any real design, they bound what a hostile
// file can make a reader build.
constexpr std::size_t kMaxReadStitches = 2'000'000;
constexpr std::size_t kMaxReadColorBlocks = 5'000;

// What a reader gives back: the pattern and, for a damaged file whose
// beginning could still be read, a warning for the user (empty otherwise).
struct Decoded {
  Pattern pattern;
  std::string warning;
};

// Writes the pattern in the format chosen by the file's extension (compared
// without regard to case): pes, dst, jef, vp3, exp, xxx, hus, tap (a tap also
// writes an .edr color file beside it), edr. On failure the target (for a tap,
// both files) is left as it was.
base::Status write_file(const Pattern& pattern, const std::string& path);

// Reads a file of one of the formats above. Fails for an unknown, unreadable
// or malformed file; never crashes or hangs.
base::Result<Decoded> read_file(const std::string& path);

}  // namespace embroidery
