// Pattern <-> unit records: rounding, splitting, color blocks and extents.
#include "embroidery/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace embroidery {

namespace {

constexpr double kMaxAbsMm = 1.0e6;  // 1 km: far beyond any hoop

class RecordWriter {
 public:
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
    const long long steps = std::max((std::llabs(dx) + limit - 1) / limit, (std::llabs(dy) + limit - 1) / limit);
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

int to_units(double mm) { return static_cast<int>(std::llround(mm * 10.0)); }

std::optional<RecordList> to_records(const Pattern& p, int limit, int jump_limit) {
  RecordList r;
  r.block_threads.push_back(0);
  RecordWriter w(r, limit, jump_limit);
  bool pending_block = true;  // the current block's thread is not known yet
  int thread = 0;
  bool ended = false;

  for (std::size_t i = 0; i < p.stitches.size() && !ended; ++i) {
    const Stitch& s = p.stitches[i];
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || std::fabs(s.x) > kMaxAbsMm ||
        std::fabs(s.y) > kMaxAbsMm)
      return std::nullopt;
    const int tx = to_units(s.x), ty = to_units(s.y);
    if (i == 0 && s.flags == JUMP && tx == 0 && ty == 0) continue;  // home node

    if (pending_block) {
      r.block_threads.back() = s.color;
      thread = s.color;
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
  w.control(Cmd::End);

  bool first = true;
  for (const Record& rec : r.records) {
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
  const auto& c = kColors[((i % n) + n) % n];
  return Thread{c[0], c[1], c[2], "", ""};
}

Thread block_thread(const Pattern& p, const RecordList& r, std::size_t b) {
  const int t = b < r.block_threads.size() ? r.block_threads[b] : -1;
  if (t >= 0 && static_cast<std::size_t>(t) < p.threads.size()) return p.threads[static_cast<std::size_t>(t)];
  return default_thread(static_cast<int>(b));
}

void add_default_threads(Pattern& p) {
  std::size_t blocks = 1;
  for (const Stitch& s : p.stitches)
    if (s.flags & STOP) ++blocks;
  while (p.threads.size() < blocks) p.threads.push_back(default_thread(static_cast<int>(p.threads.size())));
}

PatternSink::PatternSink(Pattern& out) : out_(out) { out_ = Pattern{}; }

void PatternSink::move(int dx, int dy, int flags) {
  if (ended_) return;
  x_ += dx;
  y_ += dy;
  out_.add_stitch_abs(static_cast<double>(x_) / 10.0, static_cast<double>(y_) / 10.0, flags, true);
}

void PatternSink::trim() { move(0, 0, TRIM); }
void PatternSink::color_change() { move(0, 0, STOP); }
void PatternSink::end() {
  if (ended_) return;
  move(0, 0, END);
  ended_ = true;
}

}  // namespace embroidery
