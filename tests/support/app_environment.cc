// Linked into every test program of the app layer: the editor reads and
// writes its per-user files (preferences, recent files) under APPDATA, so
// each program run gets a fresh folder of its own, removed at the end, and
// never touches the user's own files. Tests that need a folder of their
// own set APPDATA again. The folder starts with accepted terms of use, so
// that no GUI test waits behind the terms dialog; the tests of that dialog
// use folders of their own. Update checks never leave the machine.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

struct AppDataFolder {
  std::filesystem::path dir;
  AppDataFolder() {
    dir = std::filesystem::temp_directory_path() / ("tolvane-test-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ::setenv("APPDATA", dir.c_str(), 1);
    // Update checks of the assembled editor go to a closed local port.
    ::setenv("TOLVANE_UPDATE_MANIFEST", "https://127.0.0.1:1/latest.json", 0);
    std::filesystem::create_directories(dir / "tolvane", ec);
    std::ofstream(dir / "tolvane" / "terms.json") << "{\n  \"version\": 1,\n  \"accepted_at\": 0\n}";
  }
  ~AppDataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const AppDataFolder g_folder;

}  // namespace
