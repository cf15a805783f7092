// Pattern <-> unit records: rounding, splitting, color blocks and extents.
#include "embroidery/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace embroidery {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Tracks the needle position while appending records, so the position stored in each record is the
// running sum of the deltas before it and its own.
class RecordWriter {
 public:
  // A limit below 1 becomes 1, since move_to divides by it. jump_limit_ falls back on limit_, so
  // limit_ must stay declared before it.
  RecordWriter(RecordList& out, int limit, int jump_limit)
      : out_(out), limit_(std::max(1, limit)), jump_limit_(jump_limit > 0 ? jump_limit : limit_) {}

  void control(Cmd cmd) { add(cmd, 0, 0); }

  // Moves to (tx, ty) with records of kind `cmd`, each within the limit.
  // `always` writes one record even when the target is the current position.
  void move_to(Cmd cmd, int tx, int ty, bool always) {
    const long long dx = static_cast<long long>(tx) - x_;
    const long long dy = static_cast<long long>(ty) - y_;
    if (dx == 0 && dy == 0) {
      if (always) add(cmd, 0, 0);
      return;
    }
    const long long limit = cmd == Cmd::Jump ? jump_limit_ : limit_;
    // Each axis is divided by the limit, rounding up, and the longer one sets the count. With
    // limit 121, a move of 300, 10 takes max(3, 1) = 3 steps.
    const long long steps = std::max((std::llabs(dx) + limit - 1) / limit, (std::llabs(dy) + limit - 1) / limit);
    // The start is copied because add() moves x_ and y_ inside the loop. Every target is rounded
    // from this start, so rounding errors don't build up and the last step lands exactly on the
    // target: 0, 0 to 300, 10 in 3 steps passes 100, 3 and 200, 7.
    const int sx = x_, sy = y_;
    for (long long k = 1; k <= steps; ++k) {
      const int px = sx + static_cast<int>(std::llround(static_cast<double>(dx) * k / steps));
      const int py = sy + static_cast<int>(std::llround(static_cast<double>(dy) * k / steps));
      add(cmd, px - x_, py - y_);
    }
  }

  int x() const { return x_; }
  int y() const { return y_; }

 private:
  void add(Cmd cmd, int dx, int dy) {
    x_ += dx;
    y_ += dy;
    out_.records.push_back({cmd, dx, dy, x_, y_});
  }

  RecordList& out_;
  int limit_;
  int jump_limit_;
  int x_ = 0, y_ = 0;
};

}  // namespace

base::Error read_error(std::string_view format, std::string_view what) {
  return base::error("This " + upper(format) + " file cannot be read: " + std::string(what) + ".");
}

base::Error write_error(std::string_view format, std::string_view what) {
  return base::error("The design cannot be saved as " + upper(format) + ": " + std::string(what) + ".");
}

std::string damage_warning(std::string_view format, std::string_view what) {
  return "This " + upper(format) + " file is damaged (" + std::string(what) +
         "); the stitches before the fault were read.";
}

// The value must be finite and in int range once scaled; to_records checks in_design_area before
// it calls this. 0.25 mm gives 3 units, -0.25 mm gives -3.
int to_units(double mm) { return static_cast<int>(std::llround(mm * 10.0)); }

base::Result<RecordList> to_records(const Pattern& p, std::string_view format, int limit, int jump_limit) {
  RecordList r;
  // Most designs need no splitting; a little room avoids regrowing for the
  // trims and color changes that add records.
  r.records.reserve(p.stitches.size() + p.stitches.size() / 8 + 2);
  // The first block's entry must exist before the loop, which fills in the thread through back().
  r.block_threads.push_back(0);
  RecordWriter w(r, limit, jump_limit);
  bool pending_block = true;  // the current block's thread is not known yet
  int thread = 0;
  bool ended = false;

  for (std::size_t i = 0; i < p.stitches.size() && !ended; ++i) {
    const Stitch& s = p.stitches[i];
    if (!in_design_area(s)) return write_error(format, kOutsideDesignArea);
    const int tx = to_units(s.x), ty = to_units(s.y);
    // Skipped before the pending block is resolved, so the home node's color doesn't become the
    // first block's thread.
    if (i == 0 && s.flags == JUMP && tx == 0 && ty == 0) continue;  // home node

    if (pending_block) {
      r.block_threads.back() = s.color;
      thread = s.color;
      // Stitches flagged TRIM, STOP or END don't start a block by their color alone; thread keeps
      // its old value, so the next plain stitch or jump in the new color does.
      pending_block = false;
    } else if (s.color != thread && !(s.flags & (TRIM | STOP | END))) {
      // A new thread without a STOP still needs the machine to change color.
      w.control(Cmd::ColorChange);
      r.block_threads.push_back(s.color);
      thread = s.color;
    }

    const int f = s.flags;
    if (f & END) {
      w.move_to(Cmd::Jump, tx, ty, false);
      ended = true;
      break;
    }
    // The cut comes before the travel. A trim at the current position adds a jump record only if
    // JUMP is set too.
    if (f & TRIM) {
      w.control(Cmd::Trim);
      w.move_to(Cmd::Jump, tx, ty, (f & JUMP) != 0);
    } else if (f & (JUMP | STOP)) {
      w.move_to(Cmd::Jump, tx, ty, (f & JUMP) != 0);
    } else {
      w.move_to(Cmd::Stitch, tx, ty, true);
    }
    if (f & STOP) {
      w.control(Cmd::ColorChange);
      r.block_threads.push_back(p.current_color);  // replaced by the next stitch's thread
      pending_block = true;
    }
  }
  // Written whether or not the pattern had an END stitch, so even an empty pattern yields one
  // record.
  w.control(Cmd::End);

  bool first = true;
  for (const Record& rec : r.records) {
    // Starting from the first record instead of 0 keeps the origin out of the extents unless a
    // record lies there: records from x 50 to 80 give a width of 30.
    if (first) {
      r.min_x = r.max_x = rec.x;
      r.min_y = r.max_y = rec.y;
      first = false;
    }
    r.min_x = std::min(r.min_x, rec.x);
    r.max_x = std::max(r.max_x, rec.x);
    r.min_y = std::min(r.min_y, rec.y);
    r.max_y = std::max(r.max_y, rec.y);
  }
  return r;
}

Thread default_thread(int i) {
  static constexpr std::uint8_t kColors[][3] = {
      {0, 0, 0},     {230, 25, 75},  {60, 180, 75},  {0, 130, 200}, {255, 225, 25},
      {145, 30, 180}, {245, 130, 48}, {70, 240, 240}, {240, 50, 230}, {128, 128, 128},
      {170, 110, 40}, {0, 0, 128},
  };
  constexpr int n = static_cast<int>(sizeof kColors / sizeof kColors[0]);
  // The double remainder keeps negative numbers in range: with 12 colors, -1 gives 11, and 12
  // wraps to 0.
  const auto& c = kColors[((i % n) + n) % n];
  return Thread{c[0], c[1], c[2], "", ""};
}

Thread block_thread(const Pattern& p, const RecordList& r, std::size_t b) {
  if (p.threads.empty()) return default_thread(static_cast<int>(b));
  auto valid = [&](std::size_t i) {
    const int t = i < r.block_threads.size() ? r.block_threads[i] : -1;
    return t >= 0 && static_cast<std::size_t>(t) < p.threads.size() ? t : -1;
  };
  // Walks from block b down to 0. With two threads and block_threads 0, 7, 1, block 1 has the
  // invalid index 7 and so takes thread 0.
  for (std::size_t i = b + 1; i-- > 0;)
    if (const int t = valid(i); t >= 0) return p.threads[static_cast<std::size_t>(t)];
  return default_thread(static_cast<int>(b));
}

void add_default_threads(Pattern& p) {
  std::size_t blocks = 1;
  for (const Stitch& s : p.stitches)
    if (s.flags & STOP) ++blocks;
  while (p.threads.size() < blocks) p.threads.push_back(default_thread(static_cast<int>(p.threads.size())));
}

PatternSink::PatternSink(Pattern& out, std::size_t expected) : out_(out) {
  out_ = Pattern{};
  // The cap keeps a large expected count from reserving more than a pattern may hold.
  out_.stitches.reserve(std::min(expected + 2, kMaxReadStitches));
}

void PatternSink::move(int dx, int dy, int flags) {
  if (ended_ || refused_) return;
  // Room is kept for the home node and the END that closes the pattern.
  too_many_blocks_ = (flags & STOP) && static_cast<std::size_t>(out_.current_color) + 1 >= kMaxReadColorBlocks;
  // END is exempt from the stitch cap, so a pattern filled to the limit can still be closed. A
  // refusal comes before the position changes, so x() and y() stay at the last accepted stitch.
  if (too_many_blocks_ || (!(flags & END) && out_.stitches.size() + 2 >= kMaxReadStitches)) {
    refused_ = true;
    return;
  }
  x_ += dx;
  y_ += dy;
  // The sum is kept in whole units and divided only here, so long designs gather no floating-point
  // drift.
  out_.add_stitch_abs(static_cast<double>(x_) / 10.0, static_cast<double>(y_) / 10.0, flags, true);
}

base::Status PatternSink::status(std::string_view format) const {
  if (!refused_) return {};
  const std::string what = too_many_blocks_ ? std::to_string(kMaxReadColorBlocks) + " color blocks"
                                            : std::to_string(kMaxReadStitches) + " stitches";
  return read_error(format, "it holds more than " + what + ", far more than any design");
}

base::Result<Decoded> finish_read(const PatternSink& sink, std::string_view format, Pattern&& p,
                                  std::string_view fault) {
  // The cap error takes precedence over any fault, and p is moved from only when a pattern is
  // returned.
  if (base::Status s = sink.status(format); !s) return s.error();
  if (fault.empty()) return Decoded{std::move(p), {}};
  // Only stitches flagged NORMAL count as sewn; a damaged file that gave just jumps, trims or
  // stops is an error.
  const bool sewn = std::any_of(p.stitches.begin(), p.stitches.end(),
                                [](const Stitch& s) { return s.flags == NORMAL; });
  if (!sewn) return read_error(format, fault);
  return Decoded{std::move(p), damage_warning(format, fault)};
}

void PatternSink::trim() { move(0, 0, TRIM); }
void PatternSink::color_change() { move(0, 0, STOP); }
void PatternSink::end() {
  if (ended_) return;
  move(0, 0, END);
  // Set after the move, which would otherwise ignore the END. After a refusal no END is added, yet
  // the sink still counts as ended.
  ended_ = true;
}

}  // namespace embroidery
