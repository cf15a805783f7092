#pragma once
// The stream coding of hus files: each of the three record streams is a run
// of blocks, each block a static Huffman code over literal bytes and
// back-references (LZ77 with distances up to 2^15).

#include <cstddef>

#include "embroidery/formats.h"

namespace embroidery {

// Encodes `data` as literal-only blocks of at most 65,535 bytes. Every block
// header is 48 bits, so the data stays byte-aligned: a valid instance of the
// coding that any complete decoder accepts.
void hus_compress(ByteView data, Bytes& out);

// Decodes a stream that must yield exactly `count` bytes into `out`. Returns
// false on malformed or short input; never reads outside `in`.
bool hus_expand(ByteView in, std::size_t count, Bytes& out);

}  // namespace embroidery
