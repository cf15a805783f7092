#pragma once
// Sort by colour: reorders the object list so that objects of one thread
// colour follow each other (fewer thread changes), while every pair of
// overlapping objects keeps its stacking. The objects of one text box and the
// members of one branch group move as one block. A Stop object is a barrier:
// each stretch between stops is sorted on its own and the stops keep their
// places; guides, which sew nothing, go to the end of the list.

#include <array>
#include <cstdint>
#include <vector>

namespace objects {
struct ObjectList;
}

namespace color_sort {

enum class UnitKind : std::uint8_t { TextBox, BranchGroup, Single };

// What makes objects one block: a text box id, a branch-group position or
// the object's own position; `stretch` is the number of stops before it.
struct UnitKey {
  UnitKind kind = UnitKind::Single;
  std::uint64_t value = 0;
  std::size_t stretch = 0;
  bool operator==(const UnitKey&) const = default;
};

struct SortUnit {
  UnitKey key;
  std::vector<std::size_t> members;  // positions, ascending
  std::array<float, 4> box{0, 0, 0, 0};  // min x, min y, max x, max y (mm)
  std::size_t first = 0;
  std::array<std::uint8_t, 3> color{0, 0, 0};
};

// The units of one design in list order of their first member.
std::vector<SortUnit> build_units(const objects::ObjectList& list);

// Whether two boxes overlap (touching counts; a NaN never overlaps).
bool boxes_overlap(const std::array<float, 4>& a, const std::array<float, 4>& b);

// Sorts the list as described above and sets `changed`; a design with fewer
// than two units is left untouched (guides included, `changed` not set).
void sort_by_color(objects::ObjectList& list);

}  // namespace color_sort
