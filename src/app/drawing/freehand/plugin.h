#pragma once
// Freehand drawing with the pen: pressing and dragging on the canvas records
// a stroke that is fitted to Bezier curves on release; the stroke is shown
// as a line and as the stitches it will get while it is drawn; a small
// panel holds the "Freehand" switch and its settings.

#include <optional>
#include <utility>

#include "engine/app.h"
#include "model/freehand/stroke.h"
#include "model/objects/object.h"

namespace objects {
struct ObjectList;
}

namespace freehand {

// The temporary object that shows what the stroke in progress will become
// (fitted and put in place as the commit would), with its drawing depth;
// none when the stroke gets no sewn preview (no stroke, a missing target,
// guide, stop, satin or manual styles, under three pixels, an empty fit).
// Its stitches are not generated yet.
std::optional<std::pair<objects::DesignObject, float>> preview_object(const FreehandStroke& stroke,
                                                                        const FreehandSettings& settings,
                                                                        const objects::ObjectList& list,
                                                                        float mm_per_px);

void handle_freehand_draw(engine::Ctx& ctx);
void draw_stroke_preview(engine::Ctx& ctx);
void draw_sewn_preview(engine::Ctx& ctx);
void render_freehand_panel(engine::Ctx& ctx);

class FreehandPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace freehand
