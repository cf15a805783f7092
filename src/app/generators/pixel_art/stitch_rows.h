#pragma once
// Rows the grid-cell generators' windows share: the stitch kind of a cell
// and the passes per leg of the cross kinds. `noun` names a cell in their
// texts ("pixel", "module").

#include <cstdint>
#include <string>
#include <string_view>

#include "model/pixel_art/generator.h"

namespace pixel_art {

// "Stitch", four selectable buttons and, for the cross kinds, a small
// explanation. True when a click changed the stitch kind.
bool stitch_kind_row(CellStitch& stitch, std::string_view noun);

// One row of a two-column table (an ImGui table the caller began): "Passes per leg" and a drag field 1–4.
// True when the value changed.
bool passes_per_leg_row(std::uint8_t& passes, std::string_view noun);

// The explanation under the stitch-kind row (empty for satin).
std::string stitch_kind_note(CellStitch stitch, std::string_view noun);

}  // namespace pixel_art
