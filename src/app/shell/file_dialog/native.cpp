#include "app/shell/file_dialog/native.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/shell/file_dialog/chooser.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/window_message/window_message.h"
#include "engine/platform.h"

namespace file_dialog {

namespace {

enum class Tool : int { Unknown, Zenity, Kdialog, None };

// The helper found by the first pick, for the whole session: the first of
// zenity and kdialog that could be started, or none.
std::atomic<int> g_tool{static_cast<int>(Tool::Unknown)};
// A helper's dialog is up: one at a time.
std::atomic<bool> g_helper_busy{false};

Tool known_tool() { return static_cast<Tool>(g_tool.load()); }

std::string zenity_filter(const Filter& f) {
  std::string s = f.name + " |";
  for (const std::string& e : f.extensions) s += " *." + e;
  return s;
}

std::string kdialog_filter(const Filter& f) {
  std::string s;
  for (const std::string& e : f.extensions) s += (s.empty() ? "*." : " *.") + e;
  return s + "|" + f.name;
}

// Files a pick's answer: the chosen path, or its cancel.
void answer_pick(std::string_view key, std::optional<std::filesystem::path> chosen) {
  if (chosen)
    store_result(key, std::move(*chosen));
  else
    cancel_pick(key);
}

struct Pick {
  ChooserMode mode = ChooserMode::Open;
  std::string key;
  Filter filter;
  std::string suggested;
  std::optional<std::filesystem::path> start;
};

// A path argument that begins with a dash would be read as an option.
std::string path_argument(const std::filesystem::path& p) {
  std::string s = p.string();
  return !s.empty() && s[0] == '-' ? "./" + s : s;
}

// The helper's dialog for the pick, opening in `from` (a folder), with the
// suggested name for a save.
std::vector<std::string> helper_argv(Tool tool, const Pick& p, const std::filesystem::path& from) {
  // "folder/" opens the folder itself; "folder/name" also fills the name.
  const std::string in_folder = path_argument(from / "");
  const std::string with_name = path_argument(from / p.suggested);
  if (tool == Tool::Zenity) {
    switch (p.mode) {
      case ChooserMode::Save:
        return {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=" + with_name,
                "--file-filter=" + zenity_filter(p.filter)};
      case ChooserMode::Open:
        return {"zenity", "--file-selection", "--filename=" + in_folder, "--file-filter=" + zenity_filter(p.filter)};
      case ChooserMode::Folder: return {"zenity", "--file-selection", "--directory", "--filename=" + in_folder};
    }
  }
  switch (p.mode) {
    case ChooserMode::Save: return {"kdialog", "--getsavefilename", with_name, kdialog_filter(p.filter)};
    case ChooserMode::Open: return {"kdialog", "--getopenfilename", in_folder, kdialog_filter(p.filter)};
    case ChooserMode::Folder: return {"kdialog", "--getexistingdirectory", in_folder};
  }
  return {};
}

// The chosen path of a helper that ran: the first line of its output when
// it ended with OK (exit code 0); nothing for a cancel.
std::optional<std::filesystem::path> chosen_path(const engine::platform::ProcessOutput& r) {
  if (r.exit_code != 0) return std::nullopt;
  std::string line = r.out.substr(0, r.out.find('\n'));
  if (line.empty()) return std::nullopt;
  return std::filesystem::path(line);
}

// Runs the pick's dialog with the first helper that starts (blocking the
// calling thread). Nothing when none could be started; else its answer.
std::optional<std::optional<std::filesystem::path>> run_helper(const Pick& p) {
  const std::filesystem::path from = pick_start_folder(p.start);
  for (const Tool tool : {Tool::Zenity, Tool::Kdialog}) {
    const Tool known = known_tool();
    if (known != Tool::Unknown && known != tool) continue;
    const auto r = engine::platform::run_process(helper_argv(tool, p, from));
    if (!r) continue;
    g_tool.store(static_cast<int>(tool));
    return chosen_path(*r);
  }
  g_tool.store(static_cast<int>(Tool::None));
  return std::nullopt;
}

// Whether a file other than a folder is at the path.
bool file_there(const std::filesystem::path& p) {
  std::error_code ec;
  const auto type = std::filesystem::symlink_status(p, ec).type();
  return !ec && type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::directory;
}

// A save asked again this many times after "No" to the replace question
// counts as cancelled.
constexpr int kSaveRounds = 16;

// Runs the pick with the desktop's helper (blocking the calling thread).
// Nothing when none could be started; else the answer. A save's answer
// gets the filter's extension as the in-window chooser gives it; where
// that names a file the helper did not ask about, the user is asked
// whether to replace it, and "No" shows the save dialog again.
std::optional<std::optional<std::filesystem::path>> ask_helper(const Pick& p) {
  if (!engine::platform::has_display()) return std::nullopt;
  Pick ask = p;
  for (int round = 0; round < kSaveRounds; ++round) {
    auto answer = run_helper(ask);
    if (!answer || !*answer) return answer;
    std::filesystem::path chosen = p.mode == ChooserMode::Save ? path_with_extension(**answer, p.filter) : **answer;
    const bool unasked = chosen != **answer && file_there(chosen);
    if (!unasked || ask_question_and_wait({"Save As", "\u201c" + chosen.filename().string() +
                                                          "\u201d already exists. Replace it?"})) {
      remember_pick(p.mode, chosen);
      return std::optional(std::move(chosen));
    }
    ask.suggested = chosen.filename().string();
    ask.start = chosen.parent_path();
  }
  return std::optional<std::optional<std::filesystem::path>>(std::in_place);
}

void open_chooser(Pick p) {
  post_chooser_request({p.mode, std::move(p.key), std::move(p.filter), std::move(p.suggested), std::move(p.start)});
}

// Starts a pick: a helper's dialog on a thread of its own, or the chooser
// in the window where no helper starts.
void start_pick(Pick p) {
  begin_pick(p.key);
  if (!engine::platform::has_display()) {
    // No display, no window: nothing can ask the user.
    std::fprintf(stderr, "No file dialog can be shown without a display.\n");
    cancel_pick(p.key);
    return;
  }
  if (known_tool() == Tool::None) {
    open_chooser(std::move(p));
    return;
  }
  if (g_helper_busy.exchange(true)) {
    cancel_pick(p.key);
    return;
  }
  std::thread([p = std::move(p)]() mutable {
    auto answer = ask_helper(p);
    if (!answer)
      open_chooser(std::move(p));
    else
      answer_pick(p.key, std::move(*answer));
    g_helper_busy.store(false);
    wake_frames();
  }).detach();
}

}  // namespace

std::string error_line(std::string_view title, std::string_view text) {
  // "Export failed" over "Export failed: no stitches" reads once.
  if (text.substr(0, title.size()) == title && text.size() > title.size() && text[title.size()] == ':')
    return std::string(text);
  return std::string(title) + ": " + std::string(text);
}

namespace {

class Desktop final : public NativeDialogs {
 public:
  std::optional<std::filesystem::path> save_file(const Filter& filter, const std::string& suggested) override {
    return blocking({ChooserMode::Save, {}, filter, suggested, std::nullopt});
  }
  std::optional<std::filesystem::path> open_file(const Filter& filter) override {
    return blocking({ChooserMode::Open, {}, filter, {}, std::nullopt});
  }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>& start) override {
    return blocking({ChooserMode::Folder, {}, {}, {}, start});
  }
  void error_box(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s\n", error_line(title, text).c_str());
    if (!engine::platform::show_error_box(title, text)) window_message::post(title, text);
  }
  void request_save(std::string_view key, const Filter& filter, const std::string& suggested) override {
    start_pick({ChooserMode::Save, std::string(key), filter, suggested, std::nullopt});
  }
  void request_open(std::string_view key, const Filter& filter) override {
    start_pick({ChooserMode::Open, std::string(key), filter, {}, std::nullopt});
  }
  void request_folder(std::string_view key, const std::optional<std::filesystem::path>& start) override {
    start_pick({ChooserMode::Folder, std::string(key), {}, {}, start});
  }

 private:
  // The blocking forms have only the helpers: the chooser in the window
  // cannot answer while the frame waits.
  static std::optional<std::filesystem::path> blocking(const Pick& p) {
    auto answer = ask_helper(p);
    return answer ? *answer : std::nullopt;
  }
};

}  // namespace

void NativeDialogs::request_save(std::string_view key, const Filter& filter, const std::string& suggested_name) {
  begin_pick(key);
  answer_pick(key, save_file(filter, suggested_name));
}

void NativeDialogs::request_open(std::string_view key, const Filter& filter) {
  begin_pick(key);
  answer_pick(key, open_file(filter));
}

void NativeDialogs::request_folder(std::string_view key, const std::optional<std::filesystem::path>& start) {
  begin_pick(key);
  answer_pick(key, pick_folder(start));
}

namespace {

// The answer given in the desktop's box; nothing where none can be shown.
std::optional<bool> desktop_answer(const Question& q) {
  using engine::platform::Answer;
  switch (engine::platform::ask_box(q.title, q.text, q.agree, q.decline)) {
    case Answer::Agreed: return true;
    case Answer::Declined: return false;
    case Answer::NotShown: break;
  }
  return std::nullopt;
}

}  // namespace

Reply ask_question(std::string_view key, const Question& q) {
  if (!engine::platform::has_display()) return Reply::Declined;
  if (const auto agreed = desktop_answer(q)) return *agreed ? Reply::Agreed : Reply::Declined;
  window_message::ask(std::string(key), q.title, q.text, q.agree, q.decline);
  return Reply::InWindow;
}

bool ask_question_and_wait(const Question& q) {
  if (!engine::platform::has_display()) return false;
  if (const auto agreed = desktop_answer(q)) return *agreed;
  return window_message::ask_and_wait(q.title, q.text, q.agree, q.decline);
}

std::shared_ptr<NativeDialogs> desktop_dialogs() { return std::make_shared<Desktop>(); }

void pick_file_for_key(NativeDialogs& dialogs, const Filter& filter, std::string_view key) {
  dialogs.request_open(key, filter);
}

}  // namespace file_dialog
