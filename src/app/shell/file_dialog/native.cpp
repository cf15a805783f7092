#include "app/shell/file_dialog/native.h"

#include <cstdio>

#include "app/shell/file_dialog/results.h"
#include "app/shell/window_message/window_message.h"
#include "engine/platform.h"

namespace file_dialog {

namespace {

enum class Tool { None, Zenity, Kdialog };

Tool find_tool() {
  if (!engine::platform::has_display()) return Tool::None;
  if (engine::platform::run_process({"zenity", "--version"})) return Tool::Zenity;
  if (engine::platform::run_process({"kdialog", "--version"})) return Tool::Kdialog;
  return Tool::None;
}

// The chosen path: the first line of the helper's output when it ended with
// OK (exit code 0); nothing for a cancel.
std::optional<std::filesystem::path> chosen(const std::vector<std::string>& argv) {
  const auto r = engine::platform::run_process(argv);
  if (!r || r->exit_code != 0) return std::nullopt;
  std::string line = r->out.substr(0, r->out.find('\n'));
  if (line.empty()) return std::nullopt;
  return std::filesystem::path(line);
}

class Desktop final : public NativeDialogs {
 public:
  std::optional<std::filesystem::path> save_file(const Filter& filter, const std::string& suggested) override {
    switch (tool()) {
      case Tool::Zenity:
        return chosen({"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=" + suggested,
                       "--file-filter=" + zenity_filter(filter)});
      case Tool::Kdialog: {
        // A name that starts with a dash would be read as an option.
        const std::string start = !suggested.empty() && suggested[0] == '-' ? "./" + suggested : suggested;
        return chosen({"kdialog", "--getsavefilename", start, kdialog_filter(filter)});
      }
      case Tool::None: break;
    }
    return unavailable();
  }
  std::optional<std::filesystem::path> open_file(const Filter& filter) override {
    switch (tool()) {
      case Tool::Zenity: return chosen({"zenity", "--file-selection", "--file-filter=" + zenity_filter(filter)});
      case Tool::Kdialog: return chosen({"kdialog", "--getopenfilename", ".", kdialog_filter(filter)});
      case Tool::None: break;
    }
    return unavailable();
  }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>& start) override {
    const std::string from = start && !start->empty() ? start->string() : std::string();
    switch (tool()) {
      case Tool::Zenity: {
        std::vector<std::string> argv{"zenity", "--file-selection", "--directory"};
        if (!from.empty()) argv.push_back("--filename=" + from + "/");
        return chosen(argv);
      }
      case Tool::Kdialog: return chosen({"kdialog", "--getexistingdirectory", from.empty() ? "." : from});
      case Tool::None: break;
    }
    return unavailable();
  }
  void error_box(const std::string& title, const std::string& text) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    if (!engine::platform::show_error_box(title, text)) window_message::post(title, text);
  }

 private:
  Tool tool() {
    if (!tool_) tool_ = find_tool();
    return *tool_;
  }
  static std::string zenity_filter(const Filter& f) {
    std::string s = f.name + " |";
    for (const std::string& e : f.extensions) s += " *." + e;
    return s;
  }
  static std::string kdialog_filter(const Filter& f) {
    std::string s;
    for (const std::string& e : f.extensions) s += (s.empty() ? "*." : " *.") + e;
    return s + "|" + f.name;
  }
  static std::optional<std::filesystem::path> unavailable() {
    std::fprintf(stderr, "No file dialog is available: install zenity or kdialog.\n");
    return std::nullopt;
  }
  std::optional<Tool> tool_;
};

}  // namespace

std::string kdialog_message_text(std::string_view text) {
  std::string out = "<qt>";
  out.reserve(text.size() + 16);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

std::shared_ptr<NativeDialogs> desktop_dialogs() { return std::make_shared<Desktop>(); }

void pick_file_for_key(NativeDialogs& dialogs, const Filter& filter, std::string_view key) {
  clear_result(key);
  if (auto picked = dialogs.open_file(filter)) store_result(key, std::move(*picked));
}

}  // namespace file_dialog
