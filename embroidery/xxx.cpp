// xxx reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_xxx(const Pattern&, Bytes&) { return false; }
bool read_xxx(ByteView, Pattern&) { return false; }
}  // namespace embroidery
