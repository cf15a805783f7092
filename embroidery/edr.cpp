// edr reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_edr(const Pattern&, Bytes&) { return false; }
bool read_edr(ByteView, Pattern&) { return false; }
}  // namespace embroidery
