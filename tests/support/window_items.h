#pragma once
// What the window tests that drive the real application from a second
// thread share: file dialogs answered with fixed paths, and the places of
// items the main thread records for the driving thread.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/shell/file_dialog/native.h"
#include "app/shell/gui/gui.h"

namespace screen_test {

// Every open dialog answers `open`, every save dialog `save`; no folder is
// picked and error boxes close at once.
struct FixedPathDialogs final : file_dialog::NativeDialogs {
  std::filesystem::path open, save;
  std::optional<std::filesystem::path> save_file(const file_dialog::Filter&, const std::string&) override {
    return save;
  }
  std::optional<std::filesystem::path> open_file(const file_dialog::Filter&) override { return open; }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>&) override {
    return {};
  }
  void error_box(const std::string&, const std::string&) override {}
};

// Item rectangles by name, written by the main thread after each frame and
// read by the driving thread. A rectangle once seen stays (the last place
// it was drawn) when the item is not drawn in a later frame.
class SharedItemRects {
 public:
  void keep(const std::string& key, std::optional<gui::Rect> r) {
    if (!r) return;
    std::lock_guard lock(m_);
    items_[key] = *r;
  }
  std::optional<gui::Rect> item(const std::string& key) {
    std::lock_guard lock(m_);
    const auto it = items_.find(key);
    return it == items_.end() ? std::nullopt : std::optional<gui::Rect>(it->second);
  }

 private:
  std::mutex m_;
  std::map<std::string, gui::Rect> items_;
};

}  // namespace screen_test
