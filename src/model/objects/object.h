#pragma once
// One design object and the branch-group record. Records are plain values:
// copying an object duplicates every list it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/project_settings/settings.h"
#include "model/shape/shape_def.h"
#include "model/stitches/records.h"

namespace objects {

// One stitch point of the Manual style.
struct ManualPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool jump = false;
  bool operator==(const ManualPoint&) const = default;
};

inline constexpr std::uint32_t kNewObjectSeed = 0x9E3779B9u;
inline constexpr Rgb kGuideColor{0, 190, 180};

struct DesignObject {
  std::uint32_t id = 0;
  std::string name;
  bool visible = true;
  StitchStyle stitch_style;
  // Element 0 is the outline; further elements are holes and islands.
  std::vector<Subpath> subpaths;
  Rgb thread_color;
  std::optional<ColorSource> thread_color_source;
  std::optional<Vec2> fill_center;
  std::optional<Vec2> start_point;
  std::optional<Vec2> end_point;
  std::vector<ManualPoint> manual_points;
  std::optional<shape::ShapeDef> shape;
  std::uint32_t random_seed = kNewObjectSeed;
  std::optional<std::uint32_t> generator_id;
  std::optional<project_settings::TieSettings> tie_override;
  bool force_trim_after = false;
  std::optional<std::uint32_t> hoop_id;

  // Memory only (never saved).
  std::optional<std::uint32_t> text_box_id;  // the text box whose layout made it
  bool stale = false;        // stitches must be regenerated
  bool shape_dirty = false;  // outline must be rebuilt from `shape`
  std::uint32_t stitch_generation = 0;

  // Caches filled by the stitch engine.
  std::vector<stitches::Run> runs;
  std::vector<stitches::Stitch> stitches;
  // Empty means one block over all stitches in thread_color.
  std::vector<stitches::ColorBlock> color_blocks;

  // Copying, moving and destroying are compiled once, in the source file,
  // not in every file that copies one: they are large.
  DesignObject();
  DesignObject(const DesignObject&);
  DesignObject(DesignObject&&) noexcept;
  DesignObject& operator=(const DesignObject&);
  DesignObject& operator=(DesignObject&&) noexcept;
  ~DesignObject();
  bool operator==(const DesignObject&) const;

  // An independent copy of every field, caches included (records are
  // values; only a motif's object list inside the style stays shared).
  DesignObject clone() const { return *this; }

  bool is_guide() const { return stitch_style.is<StitchStyle::Guide>(); }
  bool is_stop() const { return stitch_style.is<StitchStyle::Stop>(); }
};

// Objects of one thread color sewn as one unit in a computed order.
struct BranchGroup {
  std::string name;
  std::vector<std::uint32_t> member_ids;  // in sewing order
  // The members' stitches sewn as one unit (memory only; rebuilt while stale).
  std::vector<stitches::Stitch> combined_stitches;
  std::optional<Vec2> entry_point;
  std::optional<Vec2> exit_point;
  std::uint32_t id = 0;
  bool stale = false;  // memory only
  bool expanded = false;
  bool operator==(const BranchGroup&) const = default;

  // An independent copy, route cache included.
  BranchGroup clone() const { return *this; }
};

// The outline of a saved object (stored inline on it) and its further
// subpaths (stored as extra_subpaths).
struct SavedSubpaths {
  Subpath outline;
  std::vector<Subpath> extra;
};

// Splits an object's subpaths into the saved outline and extras; an object
// without subpaths saves an empty outline.
SavedSubpaths split_for_saving(const std::vector<Subpath>& subpaths);

// Rebuilds the subpath list from a saved outline and extras: every subpath
// without segments is dropped, and each anchor_props list is padded with
// empty properties up to the number of its node modes.
std::vector<Subpath> subpaths_from_saved(Subpath outline, std::vector<Subpath> extra);

// Puts a just-loaded object into its live state: caches empty, generation 0,
// stale set so it is stitched again, shape_dirty set exactly when it has a
// parametric shape, no text-box link.
void prepare_loaded_object(DesignObject& o);

}  // namespace objects
