// vp3 reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_vp3(const Pattern&, Bytes&) { return false; }
bool read_vp3(ByteView, Pattern&) { return false; }
}  // namespace embroidery
