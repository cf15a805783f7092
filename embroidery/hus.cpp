// hus reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_hus(const Pattern&, Bytes&) { return false; }
bool read_hus(ByteView, Pattern&) { return false; }
}  // namespace embroidery
