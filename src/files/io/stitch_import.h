#pragma once
// Machine stitch files brought into a design: every color block of the
// file's stitches becomes one Manual object whose points are the stitches.

#include <string>
#include <vector>

#include "base/result.h"
#include "embroidery/pattern.h"
#include "model/objects/object_list.h"

namespace io {

struct ImportedBlock {
  objects::Rgb color;
  std::vector<objects::ManualPoint> points;
};

// The color blocks of a read pattern, in sewing order. The home node the
// reader puts first is left out; a STOP node closes a block, END ends the
// walk, a change of thread index starts a new block; trims and jumps become
// jump points. A thread index past the thread list gives black.
std::vector<ImportedBlock> pattern_blocks(const embroidery::Pattern& pattern);

// A machine file's color blocks, and the reader's warning when the file was
// damaged and only its beginning could be read (empty otherwise).
struct StitchFile {
  std::vector<ImportedBlock> blocks;
  std::string warning;
};

// Reads a machine file into its color blocks. Fails with "Invalid import
// path: ...", "Failed to read embroidery file: {path}" or "Imported
// embroidery file contained no stitches: {path}".
base::Result<StitchFile> read_stitch_file(const std::string& path);

// Adds one Manual object per block ("Imported 1", "Imported 2", ...), centred
// on `center` (mm), so that the file's first block is sewn first; selects
// the one holding the file's last block. Returns the new ids in block order.
// The blocks' points are moved into the objects, not copied.
std::vector<std::uint32_t> add_imported_objects(objects::ObjectList& design, std::vector<ImportedBlock> blocks,
                                                objects::Vec2 center);

}  // namespace io
