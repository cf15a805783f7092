#pragma once
// Per-user data folder, resource-root lookup and library-file listing.
// These only compute paths and list folders; they never create, read or
// write files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resource {

// The per-user data folder: "$APPDATA/tolvane" when APPDATA is set (taken as
// set, even when empty); otherwise "<per-user data folder>/tolvane" with the
// platform's data folder ($XDG_DATA_HOME, else ~/.local/share); "./tolvane"
// when none of these can be found. The folder is not created.
std::filesystem::path app_data_dir();

// The same rule with the environment given explicitly (empty optional =
// variable unset).
std::filesystem::path app_data_dir_from(const std::optional<std::string>& appdata,
                                        const std::optional<std::string>& xdg_data_home,
                                        const std::optional<std::string>& home);

// The platform's per-user data folder without the "tolvane" part, or nothing
// when neither XDG_DATA_HOME nor HOME names one.
std::optional<std::filesystem::path> platform_data_home(const std::optional<std::string>& xdg_data_home,
                                                        const std::optional<std::string>& home);

// The alternative package folder name tried before "tolvane" under lib/.
inline constexpr std::string_view kAlternativePackage = "tolvane-data";

// The resource root joined with `relative`. Every call reads the executable's
// path and APPDIR again. Never fails; the result need not exist.
std::filesystem::path resource_path(std::string_view relative);

// The root lookup with its inputs given explicitly: `exe` is the executable's
// own path (nothing when it cannot be determined), `appdir` the APPDIR value.
std::filesystem::path resource_root(const std::optional<std::filesystem::path>& exe,
                                    const std::optional<std::string>& appdir);

// The files of every folder (not recursive) whose extension equals
// `extension` exactly. A later file whose stem equals an earlier one's when
// both are lower-cased replaces the earlier path at its place. Folders that
// cannot be read are skipped. Not sorted.
std::vector<std::filesystem::path> list_files_with_extension(
    const std::vector<std::filesystem::path>& folders, std::string_view extension);

// The key of a stem: its letter case set aside (Unicode simple case folding).
std::string lower_key(std::string_view utf8);

// The text with its first character upper-cased by the same rules; nothing
// when the text is not valid UTF-8.
std::optional<std::string> upper_first(std::string_view utf8);

}  // namespace resource
