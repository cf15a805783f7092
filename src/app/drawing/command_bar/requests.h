#pragma once
// The command bar's Delete and Duplicate buttons write the design's edit
// requests.

#include "app/document/edit_requests/requests.h"

namespace command_bar {

using edit_requests::DeleteRequest;
using edit_requests::DuplicateRequest;

}  // namespace command_bar
