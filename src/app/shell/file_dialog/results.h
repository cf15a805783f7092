#pragma once
// The process-wide store of finished dialog results. A system clears its key,
// shows the dialog, stores the chosen path under the key and then takes it
// out. Keys name the requesting dialog ("io.open", "bulk-export.folder", ...)
// and compare byte for byte. Every operation holds one mutex for its whole
// duration and nothing else happens under it, so it is safe from any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace file_dialog {

// Removes every entry of the key, then appends (key, path) at the end.
void store_result(std::string_view key, std::filesystem::path path);

// Removes every entry of the key; the others keep their order.
void clear_result(std::string_view key);

// Removes the first entry of the key and returns its path; none when the key
// has no entry.
std::optional<std::filesystem::path> take_result(std::string_view key);

}  // namespace file_dialog
