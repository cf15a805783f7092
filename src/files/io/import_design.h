#pragma once
// Import of another design's drawing content into the open design: fresh
// ids from the design's counter, every id reference inside the imported
// records rewritten (or dropped when it names nothing imported), the objects
// in front of the existing ones, the rest appended, the imported objects
// selected and the file's embedded fonts added to the font store. Text boxes
// keep the lettering positions the file gives them: counted within the
// imported block, which stands at the front, they place the lettering
// inside it when it is laid out. The file's hoops, reference images,
// project settings and selection are not taken.

#include <filesystem>
#include <vector>

#include "base/result.h"
#include "files/font/store.h"
#include "files/font_reconcile/reconcile.h"
#include "files/io/design.h"
#include "model/objects/object_list.h"

namespace io {

// Merges the parsed document into the list. A document with an embedded
// font of a newer format is refused and changes nothing.
base::Result<void, LoadError> import_design(SaveFile file, objects::ObjectList& list, font::FontStore& fonts,
                                            font_reconcile::FontReconcile& reconcile,
                                            const std::vector<std::filesystem::path>& font_folders);

}  // namespace io
