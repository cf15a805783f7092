#pragma once
// The stream coding of hus files: each of the three record streams is a run
// of blocks, each block a static Huffman code over literal bytes and
// back-references into the bytes already decoded.

#include <cstddef>

#include "embroidery/formats.h"

namespace embroidery {

// Encodes `data` as literal-only blocks of at most 65,535 bytes each: a 45-bit
// block header whose tables code every byte as itself, then 8 bits per byte;
// the last byte is padded with zero bits.
void hus_compress(ByteView data, Bytes& out);

// Decodes a stream that must yield exactly `count` bytes into `out`. Returns
// false on malformed or short input; never reads outside `in`.
bool hus_expand(ByteView in, std::size_t count, Bytes& out);

}  // namespace embroidery
