#pragma once
// Requests the command bar's buttons send, without content. The path editor
// registers them too, so they exist whichever plugin comes first.

namespace command_bar {

// Delete the selection.
struct DeleteRequest {};
// Duplicate the selection.
struct DuplicateRequest {};

}  // namespace command_bar
