// jef: a little-endian header with extents, hoop margins and a color list of
// chart indices, then 2-byte stitch records and 4-byte control records.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "embroidery/bytes.h"
#include "embroidery/colors.h"
#include "embroidery/records.h"

namespace embroidery {

namespace {

constexpr int kMaxMove = 127;  // -128 would read as the escape byte
constexpr std::uint8_t kEscape = 0x80;
constexpr std::size_t kListOffset = 116;
constexpr std::uint32_t kChartSize = 79;  // indices are taken modulo this

struct Hoop {
  int width, height;  // units
};
// The hoops whose margins the header lists, in header order.
constexpr std::array<Hoop, 4> kMarginHoops = {{{1100, 1100}, {500, 500}, {1400, 2000}, {1260, 1100}}};

// Hoop code of the smallest listed hoop that holds the design.
std::uint32_t hoop_code(int w, int h) {
  if (w < 500 && h < 500) return 1;
  if (w < 1260 && h < 1100) return 3;
  if (w < 1400 && h < 2000) return 2;
  if (w < 2000 && h < 2000) return 4;
  return 0;
}

std::string timestamp() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss hms{now - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return std::string(buf, 14);
}

// Chart index per color block: the nearest entry; when two neighbouring
// blocks have different colors that land on one entry, the later block
// takes its next-nearest so the machine still asks for a thread change.
std::vector<std::uint32_t> block_indices(const Pattern& p, const RecordList& list) {
  const auto chart = jef_chart();
  std::vector<std::uint32_t> out;
  Thread prev;
  for (std::size_t b = 0; b < list.block_threads.size(); ++b) {
    const Thread t = block_thread(p, list, b);
    const bool same_as_prev = b > 0 && t.r == prev.r && t.g == prev.g && t.b == prev.b;
    if (same_as_prev) {
      out.push_back(out.back());  // a pause keeps its thread
      continue;
    }
    int idx = nearest_chart_index(chart, t.r, t.g, t.b, 1);
    if (b > 0 && idx == static_cast<int>(out.back())) {
      std::array<bool, kChartSize> excluded{};
      excluded[static_cast<std::size_t>(idx)] = true;
      idx = nearest_chart_index(chart, t.r, t.g, t.b, 1, excluded);
    }
    out.push_back(static_cast<std::uint32_t>(idx));
    prev = t;
  }
  return out;
}

}  // namespace

base::Status write_jef(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "jef", kMaxMove);
  if (!list) return list.error();
  const std::vector<std::uint32_t> indices = block_indices(p, *list);
  const auto n = static_cast<std::uint32_t>(indices.size());

  Bytes stream;
  stream.reserve(2 * list->records.size() + 64);
  for (const Record& r : list->records) {
    switch (r.cmd) {
      case Cmd::Stitch: put_bytes(stream, {r.dx, r.dy}); break;
      case Cmd::Jump: put_bytes(stream, {kEscape, 0x02, r.dx, r.dy}); break;
      case Cmd::Trim: break;  // machines cut before jumps on their own
      case Cmd::ColorChange: put_bytes(stream, {kEscape, 0x01, 0, 0}); break;
      case Cmd::End: put_bytes(stream, {kEscape, 0x10}); break;
    }
  }

  const int w = list->width(), h = list->height();
  // Extents from the design centre: left, top, right, bottom. An odd size
  // gives the extra unit to the right and the bottom.
  const std::array<int, 4> extent = {w / 2, h / 2, w - w / 2, h - h / 2};
  out.clear();
  out.reserve(kListOffset + 8 * n + stream.size());
  put_u32le(out, static_cast<std::uint32_t>(kListOffset + 8 * n));
  put_u32le(out, 0x14);
  put_text(out, timestamp());
  put_fill(out, 2, 0);
  put_u32le(out, n);
  put_u32le(out, static_cast<std::uint32_t>(stream.size() / 2));
  put_u32le(out, hoop_code(w, h));
  for (int v : extent) put_i32le(out, v);
  // Margins from each side of the design to the same side of the hoop; all
  // four are -1 when the design does not fit that hoop.
  for (const Hoop& hoop : kMarginHoops) {
    const std::array<int, 4> margin = {hoop.width / 2 - extent[0], hoop.height / 2 - extent[1],
                                       hoop.width / 2 - extent[2], hoop.height / 2 - extent[3]};
    const bool fits = std::all_of(margin.begin(), margin.end(), [](int m) { return m >= 0; });
    for (int v : margin) put_i32le(out, fits ? v : -1);
  }
  for (std::uint32_t idx : indices) put_u32le(out, idx);
  for (std::uint32_t i = 0; i < n; ++i) put_u32le(out, 0x0D);
  out.insert(out.end(), stream.begin(), stream.end());
  return {};
}

base::Result<Decoded> read_jef(ByteView in) {
  ByteReader r(in);
  const std::uint32_t offset = r.u32le();
  r.seek(24);
  const std::uint32_t n = r.u32le();
  if (!r.ok() || in.size() < kListOffset) return read_error("jef", "it is shorter than its header");
  if (offset < kListOffset || offset > in.size())
    return read_error("jef", "its stitch data offset points outside the file");
  if (n > (in.size() - kListOffset) / 4) return read_error("jef", "its color list runs past the end of the file");
  if (n > kMaxReadColorBlocks)
    return read_error("jef", "it lists more than " + std::to_string(kMaxReadColorBlocks) + " colors");

  Pattern p;
  PatternSink sink(p, (in.size() - offset) / 2);
  const auto chart = jef_chart();
  r.seek(kListOffset);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int64_t raw = r.i32le();
    const auto idx = static_cast<std::size_t>((raw < 0 ? -raw : raw) % kChartSize);
    if (idx == 0) {
      // Entry 0 marks a pause: the thread stays the same.
      p.threads.push_back(p.threads.empty() ? Thread{} : p.threads.back());
      continue;
    }
    const ChartColor& c = chart[idx];
    p.threads.push_back({c.r, c.g, c.b, c.name, c.number});
  }

  r.seek(offset);
  std::string fault = "it has no end record";
  while (r.remaining() >= 2 && !sink.refused()) {
    const std::int8_t dx = r.i8();
    const std::int8_t dy = r.i8();
    if (static_cast<std::uint8_t>(dx) != kEscape) {
      sink.stitch(dx, dy);
      continue;
    }
    const std::uint8_t code = static_cast<std::uint8_t>(dy);
    if (code == 0x10) {
      fault.clear();
      break;
    }
    const std::int8_t ex = r.i8();
    const std::int8_t ey = r.i8();
    if (!r.ok()) {
      fault = "it ends inside a control record";
      break;
    }
    if (code == 0x01) {
      if (ex != 0 || ey != 0) sink.jump(ex, ey);
      sink.color_change();
    } else if (code == 0x02) {
      sink.jump(ex, ey);
    } else if (code == 0x04 || code == 0x06) {  // jumps some writers use to ask for a cut
      sink.trim();
      sink.jump(ex, ey);
    } else {
      fault = "it holds a control record of an unknown kind";
      break;
    }
  }
  sink.end();
  add_default_threads(p);
  return finish_read(sink, "jef", std::move(p), fault);
}

}  // namespace embroidery
