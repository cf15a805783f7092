#pragma once
// Files handed over by the platform: on this platform the paths given on
// the command line. Each becomes one OpenIncomingFile message in the first
// frame; designs and machine files are taken by the file commands, stitch
// fonts and decorative stitches are installed into the user's library here.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app.h"

namespace incoming {

// The paths the platform handed over and no frame has announced yet.
struct PlatformFiles {
  std::vector<std::filesystem::path> paths;
};

// Largest library file taken in.
inline constexpr std::size_t kMaxLibraryFileBytes = 64u << 20;

// Asks a yes/no question (blocking); replaceable for tests. The default
// uses zenity or kdialog and counts no answer as "no".
using QuestionFn = bool (*)(const std::string& title, const std::string& text);
void set_question_box(QuestionFn fn);
// The default question: zenity without markup, else kdialog with the text
// made safe by file_dialog::kdialog_message_text; false without a display
// or either program.
bool desktop_question(const std::string& title, const std::string& text);

// The outcome of installing one library file.
struct Installed {
  std::string title;  // of the message box; empty when nothing is shown
  std::string text;
  bool installed = false;  // the file was copied
};

// Installs one stitch font (`decorative` false) or decorative stitch into
// `folder`: the name is checked, the file read (64 MiB at most) and parsed
// (a decorative stitch needs two nodes, as the library does); the
// extension is written in lower case, as the library lists it; existing
// files of the same name, letter case aside, are replaced only when
// `replace_ok` agrees, and one file remains; the copy is written atomically.
Installed install_library_file(const std::filesystem::path& source, const std::filesystem::path& folder,
                               bool decorative, bool (*replace_ok)(const std::string& name));

// PreUpdate: one OpenIncomingFile per handed-over path.
void collect_platform_files(engine::Ctx& ctx);
// Update, main thread: stitch fonts and decorative stitches into the
// user's "fonts" and "decoratives" folders; unknown kinds are reported on
// standard error.
void install_library_files(engine::Ctx& ctx);

class IncomingPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace incoming
