#pragma once
// Requests to step through the design's history. A frame with one or more
// undoes (redoes) one step.

namespace history {

struct UndoRequest {};
struct RedoRequest {};

}  // namespace history
