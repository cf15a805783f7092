#pragma once
// The satin ladder live preview: while a satin column is drawn with the pen,
// the stitches the column would get if the user clicked at the pointer now
// are shown as shaded thread. The rail and rung helpers here are also the
// operations with which the pen really extends the column.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "model/bezier/pen_state.h"
#include "model/objects/path.h"

namespace objects {
struct DesignObject;
struct LightingSettings;
struct ObjectList;
}  // namespace objects
namespace hdri {
struct EnvironmentLighting;
}
namespace lines {
struct Lines2d;
}

namespace live_preview {

// Objects whose provisional stitches a live preview shows; the normal
// stitch preview leaves their own stitches out meanwhile.
struct LivePreview {
  std::optional<std::uint32_t> freehand_object;
  std::optional<std::uint32_t> ladder_object;
  bool operator==(const LivePreview&) const = default;
};

// The ribbon layer a caller of draw_sewn_stitches drew into last.
struct SewnLayer {
  bool active = false;
  std::int32_t key = 0;
};

// The inputs of the last computed ladder preview.
struct LadderKey {
  std::optional<objects::Vec2> first_end;
  std::optional<objects::Vec2> second_end;
  std::optional<objects::Vec2> pending_rung;
  std::uint32_t object_id = 0;
  std::uint32_t fingerprint = 0;
  objects::Vec2 pointer;
  std::uint8_t side = 0;
  bool operator==(const LadderKey&) const = default;
};

// What the thread painter needs besides the stitches.
struct SewnContext {
  float thread_thickness_mm = 0.4f;
  const objects::LightingSettings* lighting = nullptr;
  const hdri::EnvironmentLighting* environment = nullptr;
};

// The stitch revision of an object mixed with its segment count (halves
// swapped), so that adding or removing a segment changes it.
std::uint32_t ladder_fingerprint(const objects::DesignObject& object);

// Appends one segment ending at (x, y) to the rail the pen state's side
// selects, with a smooth joint at the old end. Returns true when the object
// has two rails of equal segment counts afterwards.
bool extend_satin_rail(std::vector<objects::Subpath>& subpaths, const bezier::PenState& state, float x, float y);

// Places a rung: p1 goes to the selected rail and p2 to the other (swapped
// when that makes the summed distance from the rail ends smaller). Returns
// the state with both ends moved (side unchanged) and whether either
// extension left the rails with equal segment counts.
std::pair<bezier::PenState, bool> place_satin_rung(std::vector<objects::Subpath>& subpaths, bezier::PenState state,
                                                   objects::Vec2 p1, objects::Vec2 p2);

// Restarts the caller's ribbon layer at depth z (and empties the previous
// one when the depth moved), then paints every sewn stitch of the object.
void draw_sewn_stitches(SewnLayer& layer, lines::Lines2d& lines, const objects::DesignObject& object, float z,
                        const SewnContext& context);

// The key the ladder preview wants this frame; none when no preview shows.
std::optional<LadderKey> wanted_ladder_key(const objects::ObjectList& list, std::optional<objects::Vec2> pointer,
                                           bool touch);

// The provisional object for a wanted key: a stitched copy of the primary
// satin column with the pointer's extension, or none.
std::optional<objects::DesignObject> provisional_ladder(const objects::ObjectList& list, objects::Vec2 pointer);

// The state of the ladder preview between frames.
struct LadderState {
  SewnLayer layer;
  std::optional<LadderKey> key;
};

// Inputs of one frame of the ladder preview.
struct LadderFrame {
  const objects::ObjectList* list = nullptr;
  std::optional<objects::Vec2> pointer;  // design millimetres
  bool touch = false;
  SewnContext context;
};

// One frame of the ladder preview. Returns whether it rebuilt (and so
// wrote the buffer or the live preview record).
bool update_ladder_preview(LadderState& state, const LadderFrame& frame, lines::Lines2d& lines, LivePreview& live);

// Systems.
void draw_satin_ladder_preview(engine::Ctx& ctx);

class LivePreviewPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace live_preview
