// Encoding and decoding of the 3-byte dst/tap stitch records.
#include "embroidery/dst_records.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace embroidery {

namespace {

// Bit positions of the +w and -w digits of each weight, per axis, as
// (byte index, bit) pairs, in the order 81, 27, 9, 3, 1.
struct Digit {
  int weight;
  int byte;
  int x_plus, x_minus, y_plus, y_minus;  // bit numbers within the byte
};
constexpr Digit kDigits[] = {
    {81, 2, 2, 3, 5, 4},
    {27, 1, 2, 3, 5, 4},
    {9, 0, 2, 3, 5, 4},
    {3, 1, 0, 1, 7, 6},
    {1, 0, 0, 1, 7, 6},
};

void encode_axis(int v, bool is_x, std::uint8_t b[3]) {
  for (const Digit& d : kDigits) {
    const int half = d.weight / 2;
    if (v > half) {
      b[d.byte] |= static_cast<std::uint8_t>(1u << (is_x ? d.x_plus : d.y_plus));
      v -= d.weight;
    } else if (v < -half) {
      b[d.byte] |= static_cast<std::uint8_t>(1u << (is_x ? d.x_minus : d.y_minus));
      v += d.weight;
    }
  }
}

int decode_axis(const std::uint8_t b[3], bool is_x) {
  int v = 0;
  for (const Digit& d : kDigits) {
    if (b[d.byte] & (1u << (is_x ? d.x_plus : d.y_plus))) v += d.weight;
    if (b[d.byte] & (1u << (is_x ? d.x_minus : d.y_minus))) v -= d.weight;
  }
  return v;
}

}  // namespace

bool encode_dst_record(const DstRecord& r, std::uint8_t out[3]) {
  if (std::abs(r.dx) > kDstMaxMove || std::abs(r.dy) > kDstMaxMove) return false;
  std::uint8_t b[3] = {0, 0, 0x03};
  encode_axis(r.dx, true, b);
  encode_axis(r.dy, false, b);
  switch (r.kind) {
    case DstKind::Stitch: break;
    case DstKind::Jump: b[2] |= 0x80; break;
    case DstKind::ColorChange: b[2] |= 0xC0; break;
    case DstKind::SequinMode: b[2] |= 0x40; break;
    case DstKind::End: b[2] |= 0xF0; break;
  }
  out[0] = b[0];
  out[1] = b[1];
  out[2] = b[2];
  return true;
}

DstRecord decode_dst_record(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
  const std::uint8_t b[3] = {b0, b1, b2};
  DstRecord r;
  if ((b2 & 0xF3) == 0xF3) {
    r.kind = DstKind::End;
    return r;  // its bits look like y +81 and -81: no move
  }
  r.dx = decode_axis(b, true);
  r.dy = decode_axis(b, false);
  if ((b2 & 0xC3) == 0xC3) r.kind = DstKind::ColorChange;
  else if ((b2 & 0xC3) == 0x43) r.kind = DstKind::SequinMode;
  else if ((b2 & 0x83) == 0x83) r.kind = DstKind::Jump;
  else r.kind = DstKind::Stitch;
  return r;
}

base::Result<DstBody> append_dst_records(const RecordList& list, std::string_view format, Bytes& out) {
  DstBody body;
  int x = 0, y = 0;
  out.reserve(out.size() + 3 * (list.records.size() + 8));
  auto put = [&](DstKind kind, int dx, int dy) {
    std::uint8_t b[3];
    if (!encode_dst_record({kind, dx, dy}, b)) return false;
    out.insert(out.end(), b, b + 3);
    ++body.records;
    x += dx;
    y += dy;
    body.min_x = std::min(body.min_x, x);
    body.max_x = std::max(body.max_x, x);
    body.min_y = std::min(body.min_y, y);
    body.max_y = std::max(body.max_y, y);
    return true;
  };
  for (const Record& r : list.records) {
    bool ok = true;
    switch (r.cmd) {
      case Cmd::Stitch: ok = put(DstKind::Stitch, r.dx, r.dy); break;
      case Cmd::Jump: ok = put(DstKind::Jump, r.dx, r.dy); break;
      case Cmd::Trim:
        // Machines cut at a run of jumps; these three leave the needle in place.
        put(DstKind::Jump, 2, 2);
        put(DstKind::Jump, -4, -4);
        put(DstKind::Jump, 2, 2);
        break;
      case Cmd::ColorChange: put(DstKind::ColorChange, 0, 0); break;
      case Cmd::End: put(DstKind::End, 0, 0); break;
    }
    if (!ok) return write_error(format, "a move is longer than a record can hold");
  }
  return body;
}

bool read_dst_records(ByteView body, PatternSink& sink) {
  constexpr std::size_t kMaxPendingJumps = 4096;
  std::vector<std::pair<int, int>> run;  // pending jumps
  bool sewn = false;                     // a stitch since the last cut or color change
  auto flush = [&] {
    std::size_t i = 0;
    bool cut = false;
    while (run.size() - i >= 3 && run[i].first + run[i + 1].first + run[i + 2].first == 0 &&
           run[i].second + run[i + 1].second + run[i + 2].second == 0) {
      sink.trim();
      i += 3;
      cut = true;
    }
    if (!cut && sewn && run.size() >= 3) {
      sink.trim();
      cut = true;
    }
    if (cut) sewn = false;
    for (; i < run.size(); ++i) sink.jump(run[i].first, run[i].second);
    run.clear();
  };

  for (std::size_t at = 0; at + 3 <= body.size() && !sink.refused(); at += 3) {
    const DstRecord r = decode_dst_record(body[at], body[at + 1], body[at + 2]);
    if (r.kind == DstKind::Jump) {
      run.emplace_back(r.dx, r.dy);
      // A run longer than any travel is handed on in parts, so that the
      // pattern's caps bound it rather than the file's size.
      if (run.size() >= kMaxPendingJumps) flush();
      continue;
    }
    flush();
    switch (r.kind) {
      case DstKind::End: sink.end(); return true;
      case DstKind::ColorChange:
        if (r.dx != 0 || r.dy != 0) sink.jump(r.dx, r.dy);
        sink.color_change();
        sewn = false;
        break;
      case DstKind::SequinMode: break;
      default:
        sink.stitch(r.dx, r.dy);
        sewn = true;
        break;
    }
  }
  flush();
  sink.end();
  return false;
}

}  // namespace embroidery
