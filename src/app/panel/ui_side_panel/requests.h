#pragma once
// Windows the side panel's buttons open. The panel writes the request; the
// window's own module answers it. Both register the message type
// (registering twice has no effect).

#include <string>

namespace ui_side_panel {

// "Convert fill to satin column" in the Modify section: the satin
// conversion window opens on the primary object.
struct ConvertFillToSatinRequest {};

// "Convert to stitches…" under a reference image: the image wizard opens on
// that picture and later places the design where the reference lies
// (centre in millimetres, scale, rotation in degrees).
struct ConvertReferenceRequest {
  std::string path;
  double centre_x = 0.0;
  double centre_y = 0.0;
  double scale_x = 1.0;
  double scale_y = 1.0;
  double rotation = 0.0;
};

}  // namespace ui_side_panel
