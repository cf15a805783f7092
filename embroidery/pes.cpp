// pes reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_pes(const Pattern&, Bytes&) { return false; }
bool read_pes(ByteView, Pattern&) { return false; }
}  // namespace embroidery
