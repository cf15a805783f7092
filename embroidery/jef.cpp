// jef reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_jef(const Pattern&, Bytes&) { return false; }
bool read_jef(ByteView, Pattern&) { return false; }
}  // namespace embroidery
