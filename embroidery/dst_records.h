#pragma once
// The 3-byte stitch records shared by dst and tap: each record holds a move
// of up to 121 units (0.1 mm) per axis in balanced ternary, y up, plus the
// jump and color-change bits.

#include <cstdint>

#include "embroidery/formats.h"
#include "embroidery/records.h"

namespace embroidery {

constexpr int kDstMaxMove = 121;

enum class DstKind : std::uint8_t { Stitch, Jump, ColorChange, End, SequinMode };

struct DstRecord {
  DstKind kind = DstKind::Stitch;
  int dx = 0, dy = 0;  // units, y up
};

// Encodes one record. Color change and end carry their move too (callers
// pass 0, 0 for them). Returns false, writing nothing, when |dx| or |dy| is
// above 121.
bool encode_dst_record(const DstRecord& r, std::uint8_t out[3]);

// Decodes one record; every byte triple decodes to something.
DstRecord decode_dst_record(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);

// What append_dst_records wrote: the record count (the end record included)
// and the extents over every needle position the records reach, the moves
// of the trim marks included (units, y up).
struct DstBody {
  long long records = 0;
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};

// Appends the records of a record list (moves within kDstMaxMove): a trim
// becomes three jumps whose moves cancel, a color change 00 00 C3, the end
// 00 00 F3. Fails, naming `format`, when a move is out of range.
base::Result<DstBody> append_dst_records(const RecordList& r, std::string_view format, Bytes& out);

// Decodes records from `body` into `sink` up to the end record. A run of jumps
// that starts with three cancelling jumps is a trim (those three are dropped);
// a run of three or more jumps after sewing is also read as a trim, because a
// machine cuts there. Bytes after the end record are ignored. Without an end
// record the pattern ends after the last whole record, and the result is
// false so that the caller can warn of the damage. Stops early when the sink
// refuses more.
bool read_dst_records(ByteView body, PatternSink& sink);

}  // namespace embroidery
