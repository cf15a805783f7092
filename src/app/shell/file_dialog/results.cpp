/*
 * A mutex-guarded store that carries each pick's answer from the thread that got it to the system
 * that asked. A key moves from the pending list to the entries when a path is stored, and leaves
 * pending without an entry on a cancel. No function leaves a key in both lists, so a requester
 * polling take_pick can tell the states apart by where the key is found.
 */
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
  std::vector<std::string> pending;  // keys whose pick waits for its answer
};

PendingResults& pending_results() {
  static PendingResults results;
  return results;
}

// Takes the list, not the store, because callers already hold the mutex, which cannot be locked
// twice by one thread.
void erase_key(std::vector<PendingResult>& entries, std::string_view key) {
  std::erase_if(entries, [&](const PendingResult& e) { return e.key == key; });
}

void erase_pending(std::vector<std::string>& pending, std::string_view key) {
  std::erase_if(pending, [&](const std::string& k) { return k == key; });
}

}  // namespace

void store_result(std::string_view key, std::filesystem::path path) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  erase_pending(store.pending, key);
  erase_key(store.entries, key);
  store.entries.push_back({std::string(key), std::move(path)});
}

void clear_result(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  erase_key(store.entries, key);
}

void begin_pick(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  erase_key(store.entries, key);
  erase_pending(store.pending, key);
  store.pending.emplace_back(key);
}

// Entries are left alone: a cancel that comes after store_result does not discard the stored path.
void cancel_pick(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  erase_pending(store.pending, key);
}

bool pick_pending(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  return std::find(store.pending.begin(), store.pending.end(), key) != store.pending.end();
}

bool any_pick_pending() {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  return !store.pending.empty();
}

// Cancelled is not recorded anywhere; it is the absence of the key from both lists. After
// begin_pick("io.open") this gives Waiting, after store_result it gives Chosen once, and a further
// call gives Cancelled, so the requester must act on the first final answer.
PickAnswer take_pick(std::string_view key) {
  auto& store = pending_results();
  std::lock_guard lock(store.mutex);
  auto it = std::find_if(store.entries.begin(), store.entries.end(),
                         [&](const PendingResult& e) { return e.key == key; });
  if (it != store.entries.end()) {
    PickAnswer answer{PickAnswer::State::Chosen, std::move(it->path)};
    store.entries.erase(it);
    return answer;
  }
  const bool waiting = std::find(store.pending.begin(), store.pending.end(), key) != store.pending.end();
  return {waiting ? PickAnswer::State::Waiting : PickAnswer::State::Cancelled, {}};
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
