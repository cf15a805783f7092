#pragma once
// Files handed over by the platform: on this platform the paths given on
// the command line. Each becomes one OpenIncomingFile message in the first
// frame; designs and machine files are taken by the file commands, stitch
// fonts and decorative stitches are installed into the user's library here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/file_dialog/native.h"
#include "engine/app.h"

namespace incoming {

// The paths the platform handed over and no frame has announced yet.
struct PlatformFiles {
  std::vector<std::filesystem::path> paths;
};

// Largest library file taken in.
inline constexpr std::size_t kMaxLibraryFileBytes = 64u << 20;

// Asks whether a library file may be replaced; replaceable for tests. The
// default is file_dialog::ask_question: the desktop's box, else the
// question drawn in the window, answered under `key` in a later frame.
using QuestionFn = file_dialog::Reply (*)(std::string_view key, const file_dialog::Question& question);
void set_question_box(QuestionFn fn);

// The outcome of installing one library file.
struct Installed {
  std::string title;  // of the message box; empty when nothing is shown
  std::string text;
  bool installed = false;  // the file was copied
  // The replace question is drawn in the window: the file is installed
  // once the user agrees there.
  bool asked_in_window = false;
};

// What the user said to replacing a library file of the same name.
using ReplaceConsent = std::function<file_dialog::Reply(const std::string& name)>;

// Installs one stitch font (`decorative` false) or decorative stitch into
// `folder`: the name is checked, the file read (64 MiB at most) and parsed
// (a decorative stitch needs two nodes, as the library does); the
// extension is written in lower case, as the library lists it; existing
// files of the same name, letter case aside, are replaced only when
// `replace_ok` agrees, and one file remains; the copy is written atomically.
Installed install_library_file(const std::filesystem::path& source, const std::filesystem::path& folder,
                               bool decorative, const ReplaceConsent& replace_ok);

// Library files whose replace question waits for its answer in the window.
struct PendingInstall {
  std::string key;  // the question's answer is filed under it
  std::filesystem::path source;
  std::filesystem::path folder;
  bool decorative = false;
};
struct PendingInstalls {
  std::vector<PendingInstall> waiting;
  std::uint64_t asked = 0;  // questions asked so far, for their keys
};

// PreUpdate: one OpenIncomingFile per handed-over path.
void collect_platform_files(engine::Ctx& ctx);
// Update, main thread: stitch fonts and decorative stitches into the
// user's "fonts" and "decoratives" folders; unknown kinds are reported on
// standard error. A file whose replace question was answered in the window
// is installed (after "Replace") or left (after "Cancel") in the frame
// that finds the answer.
void install_library_files(engine::Ctx& ctx);

class IncomingPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace incoming
