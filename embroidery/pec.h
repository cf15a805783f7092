#pragma once
// The pec block that pes files carry: label, color list of chart indices,
// the stitch section and 1-bit thumbnails. Machines sew from this block.

#include <cstdint>
#include <string_view>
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

// Appends a pec block for `list` (records within the limits above) under
// `label` (written as label_field() gives it). Fails, naming `format`, when
// the design cannot be held (over 255 color blocks, or wider or taller than
// 3276.7 mm).
base::Status append_pec_block(const RecordList& list, const std::vector<std::uint8_t>& indices,
                              std::string_view label, std::string_view format, Bytes& out);

// Reads the pec block that starts at the beginning of `pec` (threads from the
// color list, stitches, END); errors and warnings name `format`. A stitch
// section that is cut short or holds a malformed record is read up to the
// fault, with a warning.
base::Result<Decoded> read_pec_block(ByteView pec, std::string_view format);

// The thumbnail bitmap (48 x 38 pixels, 6 bytes a row, bit 0 the leftmost
// pixel) of the stitches of one color block, or of all when block < 0.
std::vector<std::uint8_t> pec_thumbnail(const RecordList& list, int block);

}  // namespace embroidery
