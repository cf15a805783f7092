#pragma once
// The recent-files file: one JSON array of path strings, newest first. The
// reader takes exactly that shape and nothing else; the list operations keep
// the file commands' rules (newest first, duplicates dropped, at most ten).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recent {

// How many entries the file commands keep.
inline constexpr std::size_t kMaxRecentFiles = 10;
// Largest recent-files file read; a larger one is ignored like any other
// unreadable file.
inline constexpr std::size_t kMaxRecentBytes = 4 << 20;

// The strings of the one JSON array the text holds, in file order, or none
// for anything else (an empty text, another value, a non-string element,
// malformed JSON, more than whitespace after the array, a byte-order mark).
std::optional<std::vector<std::string>> read_recent_files(std::string_view text);

// The paths as a JSON array of strings, pretty-printed with an indent of two
// spaces; what cannot be written as UTF-8 becomes U+FFFD.
std::string write_recent_files(const std::vector<std::filesystem::path>& paths);

// Puts `path` first, drops every other entry equal to it (compared
// component by component) and keeps the first kMaxRecentFiles entries.
void remember(std::vector<std::filesystem::path>& paths, const std::filesystem::path& path);

// Removes every entry equal to `path`; returns how many went.
std::size_t forget(std::vector<std::filesystem::path>& paths, const std::filesystem::path& path);

}  // namespace recent
