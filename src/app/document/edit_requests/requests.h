#pragma once
// Delete and Duplicate as requests (the touch layout's command bar writes
// them). Every module that answers or writes one registers the message type
// (registering twice has no effect), so the answers work whether or not the
// bar is present.

namespace edit_requests {

// Delete what is selected: the path editor deletes the selected nodes or
// objects as for the Delete key; the reference images delete the selected
// reference image.
struct DeleteRequest {};

// Duplicate the selection, as Ctrl+D does.
struct DuplicateRequest {};

}  // namespace edit_requests
