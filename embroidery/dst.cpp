// dst reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_dst(const Pattern&, Bytes&) { return false; }
bool read_dst(ByteView, Pattern&) { return false; }
}  // namespace embroidery
