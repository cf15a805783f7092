// tap: the 3-byte records of dst (see dst_records) with no header at all;
// the thread colors go into an .edr file beside it.
#include <utility>

#include "embroidery/dst_records.h"

namespace embroidery {

base::Status write_tap(const Pattern& p, Bytes& out) {
  const auto list = to_records(p, "tap", kDstMaxMove);
  if (!list) return list.error();
  out.clear();
  if (auto written = append_dst_records(*list, "tap", out); !written) return written.error();
  return {};
}

base::Result<Decoded> read_tap(ByteView in) {
  if (in.size() < 3) return read_error("tap", "it holds no stitch records");
  Pattern p;
  PatternSink sink(p, in.size() / 3);
  const bool ended = read_dst_records(in, sink);
  add_default_threads(p);
  return finish_read(sink, "tap", std::move(p), ended ? "" : "it has no end record");
}

}  // namespace embroidery
