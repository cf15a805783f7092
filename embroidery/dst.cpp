// dst: a 512-byte text header, then 3-byte stitch records (see dst_records).
#include <algorithm>
#include <cstdio>
#include <string>

#include "embroidery/bytes.h"
#include "embroidery/dst_records.h"

namespace embroidery {

namespace {

constexpr std::size_t kHeaderSize = 512;

// "TAG:" + value right-aligned in `width` characters + CR.
void field(Bytes& out, const char* tag, long long value, int width, bool sign) {
  char buf[48];
  if (sign) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", value < 0 ? -value : value);
    std::snprintf(buf, sizeof buf, "%s:%c%*s\r", tag, value < 0 ? '-' : '+', width, digits);
  } else {
    std::snprintf(buf, sizeof buf, "%s:%*lld\r", tag, width, value);
  }
  put_text(out, buf);
}

}  // namespace

base::Status write_dst(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "dst", kDstMaxMove);
  if (!list) return list.error();
  // The records go straight after room for the header, which needs their
  // count and extents.
  out.assign(kHeaderSize, ' ');
  const auto written = append_dst_records(*list, "dst", out);
  if (!written) return written.error();
  const DstBody& b = *written;
  const Record& last = list->records.back();
  auto clamp5 = [](long long v) { return std::clamp<long long>(v, -99999, 99999); };

  Bytes header;
  header.reserve(kHeaderSize);
  Bytes& h = header;
  put_text(h, "LA:" + label_field(p.label) + "\r");
  field(h, "ST", std::min<long long>(b.records - 1, 9999999), 7, false);  // records before the end
  field(h, "CO", std::min(list->color_changes(), 999), 3, false);
  // Extents over every position the records reach, trim marks included.
  field(h, "+X", clamp5(b.max_x), 5, false);
  field(h, "-X", clamp5(-b.min_x), 5, false);
  field(h, "+Y", clamp5(b.max_y), 5, false);
  field(h, "-Y", clamp5(-b.min_y), 5, false);
  field(h, "AX", clamp5(last.x), 5, true);
  field(h, "AY", clamp5(last.y), 5, true);
  field(h, "MX", 0, 5, true);
  field(h, "MY", 0, 5, true);
  put_text(h, "PD:******\r");
  put_u8(h, 0x1A);
  std::copy(h.begin(), h.end(), out.begin());  // spaces pad the rest
  return {};
}

base::Result<Decoded> read_dst(ByteView in) {
  if (in.size() < kHeaderSize) return read_error("dst", "it is shorter than the 512-byte header");
  const ByteView body = in.subspan(kHeaderSize);
  if (body.size() < 3) return read_error("dst", "it holds no stitch records");
  Pattern p;
  PatternSink sink(p, body.size() / 3);
  const bool ended = read_dst_records(body, sink);
  add_default_threads(p);
  return finish_read(sink, "dst", std::move(p), ended ? "" : "it has no end record");
}

}  // namespace embroidery
