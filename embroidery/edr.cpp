// edr: the color file of a tap. One entry of R, G, B, 0 per color block in
// sewing order; a stop repeats the color, so there is one entry per color
// change plus one. No header.
#include <string>
#include <utility>

#include "embroidery/bytes.h"
#include "embroidery/records.h"

namespace embroidery {

base::Status write_edr(const Pattern& p, Bytes& out) {
  // Only the color blocks matter here, so moves need not be split finely.
  const auto list = to_records(p, "edr", 1 << 30);
  if (!list) return list.error();
  Bytes& data = out;
  data.clear();
  data.reserve(4 * list->block_threads.size());
  for (std::size_t b = 0; b < list->block_threads.size(); ++b) {
    const Thread t = block_thread(p, *list, b);
    put_u8(data, t.r);
    put_u8(data, t.g);
    put_u8(data, t.b);
    put_u8(data, 0);
  }
  return {};
}

base::Result<Decoded> read_edr(ByteView in) {
  const std::size_t n = in.size() / 4;
  if (n == 0) return read_error("edr", "it holds no color entry");
  // A larger file is not a color file.
  if (n > kMaxReadColorBlocks)
    return read_error("edr", "it lists more than " + std::to_string(kMaxReadColorBlocks) + " colors");
  Pattern p;
  p.threads.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Thread t;
    t.r = in[4 * i];
    t.g = in[4 * i + 1];
    t.b = in[4 * i + 2];
    p.threads.push_back(t);
  }
  return Decoded{std::move(p), {}};
}

}  // namespace embroidery
