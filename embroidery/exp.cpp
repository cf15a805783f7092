// exp reader and writer (not yet written: both report failure).
#include "embroidery/formats.h"

namespace embroidery {
bool write_exp(const Pattern&, Bytes&) { return false; }
bool read_exp(ByteView, Pattern&) { return false; }
}  // namespace embroidery
