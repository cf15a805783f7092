// tap: the 3-byte records of dst (see dst_records) with no header at all;
// the thread colors go into an .edr file beside it.
#include <utility>

#include "embroidery/dst_records.h"

namespace embroidery {

bool write_tap(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, kDstMaxMove);
  if (!list) return false;
  Bytes body;
  if (append_dst_records(*list, body) < 0) return false;
  out = std::move(body);
  return true;
}

bool read_tap(ByteView in, Pattern& out) {
  Pattern p;
  PatternSink sink(p);
  if (!read_dst_records(in, sink)) return false;
  add_default_threads(p);
  out = std::move(p);
  return true;
}

}  // namespace embroidery
