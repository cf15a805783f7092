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

bool write_dst(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, kDstMaxMove);
  if (!list) return false;
  Bytes body;
  const long long n = append_dst_records(*list, body);
  if (n < 0) return false;
  const Record& last = list->records.back();
  auto clamp5 = [](long long v) { return std::clamp<long long>(v, -99999, 99999); };

  out.clear();
  put_text(out, "LA:Untitled        \r");  // label, 16 characters
  field(out, "ST", std::min<long long>(n - 1, 9999999), 7, false);  // records before the end
  field(out, "CO", std::min(list->color_changes(), 999), 3, false);
  field(out, "+X", clamp5(std::max(0, list->max_x)), 5, false);
  field(out, "-X", clamp5(std::max(0, -list->min_x)), 5, false);
  field(out, "+Y", clamp5(std::max(0, list->max_y)), 5, false);
  field(out, "-Y", clamp5(std::max(0, -list->min_y)), 5, false);
  field(out, "AX", clamp5(last.x), 5, true);
  field(out, "AY", clamp5(last.y), 5, true);
  field(out, "MX", 0, 5, true);
  field(out, "MY", 0, 5, true);
  put_text(out, "PD:******\r");
  put_u8(out, 0x1A);
  put_fill(out, kHeaderSize - out.size(), ' ');
  out.insert(out.end(), body.begin(), body.end());
  return true;
}

bool read_dst(ByteView in, Pattern& out) {
  if (in.size() < kHeaderSize) return false;
  Pattern p;
  PatternSink sink(p);
  if (!read_dst_records(in.subspan(kHeaderSize), sink)) return false;
  add_default_threads(p);
  out = std::move(p);
  return true;
}

}  // namespace embroidery
