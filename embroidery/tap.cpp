// tap reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_tap(const Pattern&, Bytes&) { return false; }
bool read_tap(ByteView, Pattern&) { return false; }
}  // namespace embroidery
