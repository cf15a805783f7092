#pragma once
// Which guide objects the canvas shows.

#include <cstdint>
#include <vector>

namespace objects {

struct ObjectList;

// The guides the primary selected object depends on: itself when it is a
// guide; for a Fill its guide followed by its cut guides; else none.
std::vector<std::uint32_t> referenced_guide_ids(const ObjectList& list);

// The visible guides to show, in list order: every one while the layer
// panel shows its Guides tab or `show_all` is on, else the referenced ones.
std::vector<std::uint32_t> shown_guide_ids(const ObjectList& list, bool show_all, bool guides_tab);

}  // namespace objects
