#pragma once
// The bridge between a Pattern (millimetres, doubles) and the machine
// formats (whole 0.1 mm units, deltas). Writers turn a pattern into a list of
// unit records with moves split to the format's per-record limit; readers
// feed decoded records to a PatternSink, which builds the pattern the way
// every reader returns it.

#include <cstdint>
#include <optional>
#include <vector>

#include "embroidery/pattern.h"

namespace embroidery {

// Commands of a record. Control records (Trim, ColorChange, End) carry no
// movement: any travel they need is put in Jump records before them
// (ColorChange, End) or after them (Trim).
enum class Cmd : std::uint8_t { Stitch, Jump, Trim, ColorChange, End };

struct Record {
  Cmd cmd = Cmd::Stitch;
  int dx = 0, dy = 0;  // move from the previous needle position (units, y up)
  int x = 0, y = 0;    // needle position after the record (units, y up)
};

struct RecordList {
  std::vector<Record> records;  // always ends with exactly one End record
  // Thread index of each color block: one entry, plus one per ColorChange.
  // An index may lie outside the pattern's thread list (see block_thread).
  std::vector<int> block_threads;
  // Extents over the positions of every record (0 when there are none).
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  int width() const { return max_x - min_x; }
  int height() const { return max_y - min_y; }
  int color_changes() const { return static_cast<int>(block_threads.size()) - 1; }
};

// Rounds millimetres to whole 0.1 mm units, half away from zero.
int to_units(double mm);

// Converts a pattern to records whose moves stay within `limit` units on each
// axis (moves beyond it are split into equal steps along the same line; a
// stitch's pieces stay stitches, a jump's pieces jumps). A positive
// `jump_limit` sets a different limit for jumps. A leading jump that
// does not move (the home node) is dropped; stitches after END are ignored.
// A STOP, or a change of thread index between stitches, gives a ColorChange.
// Returns nothing when a coordinate is not finite or lies beyond 1 km.
std::optional<RecordList> to_records(const Pattern& p, int limit, int jump_limit = 0);

// The thread of color block b: the pattern's thread when the index is valid,
// else a default thread (see default_thread).
Thread block_thread(const Pattern& p, const RecordList& r, std::size_t b);

// A default thread for color block i of a format that stores no colors.
Thread default_thread(int i);

// Gives a pattern read from a format without colors one default thread per
// color block (STOP count + 1), keeping threads it already has.
void add_default_threads(Pattern& p);

// Builds the pattern a reader returns: the home jump at 0, 0, then one stitch
// per call at absolute positions, color changes as STOP (advancing the thread
// index), END last. Positions are whole units, y up. Constructing a sink
// clears the pattern; threads may be added to it afterwards.
class PatternSink {
 public:
  explicit PatternSink(Pattern& out);
  void stitch(int dx, int dy) { move(dx, dy, NORMAL); }
  void jump(int dx, int dy) { move(dx, dy, JUMP); }
  void move(int dx, int dy, int flags);
  void trim();
  void color_change();
  // Adds END once; later calls do nothing.
  void end();
  bool ended() const { return ended_; }
  long long x() const { return x_; }
  long long y() const { return y_; }
  // Number of stitches added so far (the home node included).
  std::size_t count() const { return out_.stitches.size(); }

 private:
  Pattern& out_;
  long long x_ = 0, y_ = 0;
  bool ended_ = false;
};

}  // namespace embroidery
