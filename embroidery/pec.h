#pragma once
// The pec block that pes files carry: label, color list of chart indices,
// the stitch section and 1-bit thumbnails. Machines sew from this block.

#include <cstdint>
#include <vector>

#include "embroidery/formats.h"
#include "embroidery/records.h"

namespace embroidery {

// Per-record limits of the pec stitch stream (units, 0.1 mm): stitches are
// kept short as machines expect; a long-form jump reaches 204.7 mm.
constexpr int kPecMaxStitch = 127;
constexpr int kPecMaxJump = 2047;

// The chart index of every color block: each distinct design color, in
// order of first use, claims the nearest entry not claimed yet (any entry
// once all are claimed); a pause repeats its block's entry.
std::vector<std::uint8_t> pec_block_indices(const Pattern& p, const RecordList& list);

// Appends a pec block for `list` (records within the limits above). Returns
// false when the design cannot be held (over 255 color blocks, or wider or
// taller than 3276.7 mm).
bool append_pec_block(const RecordList& list, const std::vector<std::uint8_t>& indices, Bytes& out);

// Reads the pec block that starts at the beginning of `pec` into `out`
// (threads from the color list, stitches, END). Returns false when the block
// is malformed or its stitch section has no end.
bool read_pec_block(ByteView pec, Pattern& out);

// The thumbnail bitmap (48 x 38 pixels, 6 bytes a row, bit 0 the leftmost
// pixel) of the stitches of one color block, or of all when block < 0.
std::vector<std::uint8_t> pec_thumbnail(const RecordList& list, int block);

}  // namespace embroidery
