#pragma once
// The bridge between a Pattern (millimetres, doubles) and the machine
// formats (whole 0.1 mm units, deltas). Writers turn a pattern into a list of
// unit records with moves split to the format's per-record limit; readers
// feed decoded records to a PatternSink, which builds the pattern the way
// every reader returns it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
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

// Errors worded for the user, naming the format (its extension, e.g. "dst"):
// "This DST file cannot be read: <what>." and "The design cannot be saved as
// DST: <what>."
base::Error read_error(std::string_view format, std::string_view what);
base::Error write_error(std::string_view format, std::string_view what);

// The reason a pattern with a stitch outside the design area is refused.
inline constexpr std::string_view kOutsideDesignArea =
    "a stitch lies outside the design area or has no valid position";

// The warning given with a damaged file whose beginning was read:
// "This DST file is damaged (<what>); the stitches before the fault were read."
std::string damage_warning(std::string_view format, std::string_view what);

// Rounds millimetres to whole 0.1 mm units, half away from zero.
int to_units(double mm);

// Converts a pattern to records whose moves stay within `limit` units on each
// axis (moves beyond it are split into equal steps along the same line; a
// stitch's pieces stay stitches, a jump's pieces jumps). A positive
// `jump_limit` sets a different limit for jumps. A leading jump that
// does not move (the home node) is dropped; stitches after END are ignored.
// A STOP, or a change of thread index between stitches, gives a ColorChange.
// Fails, naming the format, when a coordinate is not finite or lies beyond
// 1 km.
base::Result<RecordList> to_records(const Pattern& p, std::string_view format, int limit, int jump_limit = 0);

// The thread of color block b: the pattern's thread when the index is valid;
// otherwise the thread of the nearest earlier block that has one (a block
// without a thread of its own keeps sewing in the last known color), and a
// default thread (see default_thread) when no block before has one.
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
//
// The sink holds at most kMaxReadStitches stitches and kMaxReadColorBlocks
// color blocks: a call beyond either is refused, and from then on the sink
// takes nothing more (readers stop their loops on refused() and report
// status()). `expected` stitches are reserved up front (capped).
class PatternSink {
 public:
  explicit PatternSink(Pattern& out, std::size_t expected = 0);
  void stitch(int dx, int dy) { move(dx, dy, NORMAL); }
  void jump(int dx, int dy) { move(dx, dy, JUMP); }
  void move(int dx, int dy, int flags);
  void trim();
  void color_change();
  // Adds END once; later calls do nothing.
  void end();
  bool ended() const { return ended_; }
  // True once a stitch or color block beyond the caps was refused.
  bool refused() const { return refused_; }
  // The cap error, naming the format, once refused; success otherwise.
  base::Status status(std::string_view format) const;
  long long x() const { return x_; }
  long long y() const { return y_; }
  // Number of stitches added so far (the home node included).
  std::size_t count() const { return out_.stitches.size(); }

 private:
  Pattern& out_;
  long long x_ = 0, y_ = 0;
  bool ended_ = false;
  bool refused_ = false;
  bool too_many_blocks_ = false;  // which cap refused
};

// The result of a reader: the sink's cap error; for a damaged file (a
// non-empty `fault`, e.g. "it has no end record") an error when no stitch
// came before the fault, else `p` with the damage warning; `p` alone for a
// sound file.
base::Result<Decoded> finish_read(const PatternSink& sink, std::string_view format, Pattern&& p,
                                  std::string_view fault = {});

}  // namespace embroidery
