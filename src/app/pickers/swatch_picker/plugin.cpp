/*
 * Gives the app the pickers' list or grid choice and an empty swatch cache for each pattern kind.
 */
#include "app/pickers/swatch_picker/plugin.h"

#include "app/pickers/meander_preview/meander_preview.h"
#include "app/pickers/motif_preview/motif_preview.h"
#include "app/pickers/satin_preview/satin_preview.h"
#include "app/pickers/tatami_preview/tatami_preview.h"
#include "model/swatch_picker/pattern_view.h"

namespace swatch_picker {

void SwatchPickerPlugin::build(engine::App& app) {
  // Each resource goes in only where none exists yet, so one that was inserted earlier keeps its
  // contents.
  app.insert_resource_if_absent(PatternView{});
  app.insert_resource_if_absent(satin_preview::SatinSwatchCache{});
  app.insert_resource_if_absent(tatami_preview::TatamiSwatchCache{});
  app.insert_resource_if_absent(meander_preview::MeanderSwatchCache{});
  app.insert_resource_if_absent(motif_preview::MotifSwatchCache{});
}

}  // namespace swatch_picker
