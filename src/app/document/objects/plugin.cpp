/*
 * Gives the world the design, its memo and the display, lighting and selection-tool state at their
 * defaults, then registers the generator edit message and schedules the light's orbit in Update.
 */
#include "app/document/objects/plugin.h"

#include "app/document/objects/design_memo.h"
#include "app/document/objects/light_orbit.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace objects {

void ObjectsPlugin::build(engine::App& app) {
  // Each resource keeps a value that is already there.
  app.insert_resource_if_absent(ObjectList{})
      .insert_resource_if_absent(DesignMemo{})
      .insert_resource_if_absent(DisplaySettings{})
      .insert_resource_if_absent(ViewSettings{})
      .insert_resource_if_absent(LightingSettings{})
      .insert_resource_if_absent(ThreadTextureSettings{})
      .insert_resource_if_absent(LightDragState{})
      .insert_resource_if_absent(LightOrbitState{})
      .insert_resource_if_absent(SelectScaleState{})
      .insert_resource_if_absent(SelectRotateState{})
      .insert_resource_if_absent(SelectHandleMode{})
      .insert_resource_if_absent(NodeTransformState{})
      .insert_resource_if_absent(BoxSelectRect{})
      .add_message<EditGeneratorRequest>();
  // The orbit system needs ObjectList, LightingSettings and LightOrbitState, all inserted above;
  // it does nothing in a frame where one of them is missing.
  app.add_systems(engine::Schedule::Update, engine::system("objects::animate_point_orbit", &animate_point_orbit));
}

}  // namespace objects
