// exp: headerless 2-byte stitch records (dx, dy as signed bytes, y up) and
// 4-byte escaped control records starting with 0x80.
#include <string>

#include "embroidery/bytes.h"
#include "embroidery/records.h"

namespace embroidery {

namespace {
constexpr int kMaxMove = 127;  // -128 would read as the escape byte
constexpr std::uint8_t kEscape = 0x80;
}  // namespace

base::Status write_exp(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "exp", kMaxMove);
  if (!list) return list.error();
  out.clear();
  out.reserve(list->records.size() * 2 + 64);
  for (const Record& r : list->records) {
    switch (r.cmd) {
      case Cmd::Stitch: put_bytes(out, {r.dx, r.dy}); break;
      case Cmd::Jump: put_bytes(out, {kEscape, 0x04, r.dx, r.dy}); break;
      case Cmd::Trim: put_bytes(out, {kEscape, 0x80, 0x07, 0x00}); break;
      case Cmd::ColorChange: put_bytes(out, {kEscape, 0x01, 0, 0}); break;
      case Cmd::End: break;  // the format has no end record
    }
  }
  return {};
}

base::Result<Decoded> read_exp(ByteView in) {
  Pattern p;
  PatternSink sink(p, in.size() / 2);
  ByteReader r(in);
  std::string fault;
  while (r.remaining() >= 2 && fault.empty() && !sink.refused()) {
    const std::int8_t dx = r.i8();
    const std::int8_t dy = r.i8();
    if (static_cast<std::uint8_t>(dx) != kEscape) {
      sink.stitch(dx, dy);
      continue;
    }
    const std::uint8_t code = static_cast<std::uint8_t>(dy);
    const std::int8_t ex = r.i8();
    const std::int8_t ey = r.i8();
    if (!r.ok()) {
      fault = "it ends inside a control record";
      break;
    }
    switch (code) {
      case 0x04: sink.jump(ex, ey); break;
      case 0x02: sink.stitch(ex, ey); break;
      case 0x80: sink.trim(); break;
      case 0x01:
        if (ex != 0 || ey != 0) sink.jump(ex, ey);
        sink.color_change();
        break;
      default: fault = "it holds a control record of an unknown kind"; break;
    }
  }
  // A single byte left over (an end-of-file mark some writers add) is ignored.
  sink.end();
  add_default_threads(p);
  return finish_read(sink, "exp", std::move(p), fault);
}

}  // namespace embroidery
