#include "app/shell/file_dialog/results.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace file_dialog {

namespace {

struct PendingResult {
  std::string key;
  std::filesystem::path path;
};

// The finished results in insertion order, at most one per key.
struct PendingResults {
  std::mutex mutex;
  std::vector<PendingResult> entries;
};

PendingResults& pending_results() {
  static PendingResults results;
  return results;
}

void erase_key(std::vector<PendingResult>& entries, std::string_view key) {
  std::erase_if(entries, [&](const PendingResult& e) { return e.key == key; });
}

}  // namespace

void store_result(std::string_view key, std::filesystem::path path) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  erase_key(store.entries, key);
  store.entries.push_back({std::string(key), std::move(path)});
}

void clear_result(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  erase_key(store.entries, key);
}

std::optional<std::filesystem::path> take_result(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  auto it = std::find_if(store.entries.begin(), store.entries.end(),
                         [&](const PendingResult& e) { return e.key == key; });
  if (it == store.entries.end()) return std::nullopt;
  auto path = std::move(it->path);
  store.entries.erase(it);
  return path;
}

}  // namespace file_dialog
