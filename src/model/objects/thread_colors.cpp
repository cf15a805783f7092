/*
 * Picks out the objects that sew and gathers their colours by searching the result so far, so
 * order follows first use and a later object with an equal colour but another source adds nothing.
 */
#include "model/objects/thread_colors.h"

#include <algorithm>

#include "model/objects/object.h"

namespace objects {

bool sews_thread(const DesignObject& object) {
  return object.visible && !object.is_guide() && !object.is_stop();
}

std::vector<SlotColor> distinct_thread_colours(const std::vector<DesignObject>& objects) {
  std::vector<SlotColor> out;
  for (const DesignObject& o : objects) {
    if (!sews_thread(o)) continue;
    const bool known = std::any_of(out.begin(), out.end(),
                                   [&](const SlotColor& c) { return c.color == o.thread_color; });
    if (!known) out.push_back({o.thread_color, o.thread_color_source});
  }
  return out;
}

}  // namespace objects
