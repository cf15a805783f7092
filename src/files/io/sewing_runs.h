#pragma once
// The sewing order of a design: the visible objects, back to front, cut into
// runs of one thread color. Machine export, the worksheet, the simulation and
// the hoop-fit warnings all read the design's stitches through this list, so
// they agree on what is sewn, in which order and in which colors.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/objects/object_list.h"

namespace io {

struct SewingRun {
  std::optional<objects::ColorSource> thread_color_source;
  std::optional<std::uint32_t> hoop_id;
  std::optional<project_settings::TieSettings> tie_override;
  // Views into the design: valid only while the object list is unchanged.
  std::span<const stitches::Stitch> stitches;
  std::string_view name;
  std::uint32_t object_id = 0;
  bool force_trim_after = false;
  bool stop_after = false;  // a visible Stop object follows this run
  objects::Rgb thread_color;
};

// The design's runs in sewing order (the first is sewn first). Runs of one
// object, or of one branch group, are adjacent. Copies no stitch.
std::vector<SewingRun> collect_sewing_runs(const objects::ObjectList& design);

}  // namespace io
