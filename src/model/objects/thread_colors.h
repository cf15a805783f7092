#pragma once
// The thread colors a list of objects sews in, each once, in order of first
// use: the colors of a motif, as the motif placement and the palette list
// them.

#include <vector>

#include "model/objects/style.h"

namespace objects {

struct DesignObject;

// Whether the object sews anything: visible and neither a guide nor a stop.
bool sews_thread(const DesignObject& object);

// The distinct thread colors of the sewing objects, compared by their three
// bytes; the first object of a color gives its source.
std::vector<SlotColor> distinct_thread_colours(const std::vector<DesignObject>& objects);

}  // namespace objects
