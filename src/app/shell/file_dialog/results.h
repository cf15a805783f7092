#pragma once
// The process-wide store of dialog results. A pick starts under a key
// (begin_pick), the dialog answers later, from any thread, with a path
// (store_result) or a cancel (cancel_pick), and the requesting system takes
// the answer out in a later frame. Keys name the requesting dialog
// ("io.open", "bulk-export.folder", ...) and compare byte for byte. Every
// operation holds one mutex for its whole duration and nothing else happens
// under it, so it is safe from any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace file_dialog {

// Removes every entry of the key, then appends (key, path) at the end; the
// key's pick, if one was under way, has ended.
void store_result(std::string_view key, std::filesystem::path path);

// Removes every entry of the key; the others keep their order. A pick under
// way for the key stays under way.
void clear_result(std::string_view key);

// A pick starts under the key: what waited under it is dropped and the key
// counts as pending until the dialog answers.
void begin_pick(std::string_view key);
// The dialog of the key's pick was left without a choice: the key is no
// longer pending and nothing is stored.
void cancel_pick(std::string_view key);
// Whether a pick under the key waits for its answer.
bool pick_pending(std::string_view key);
// Whether any pick waits for its answer.
bool any_pick_pending();

// Where a pick stands, as its requester sees it.
struct PickAnswer {
  enum class State : unsigned char { Waiting, Chosen, Cancelled };
  State state = State::Cancelled;
  std::filesystem::path path;  // for Chosen
};
// The key's answer: the stored path (taken out), else Waiting while the
// pick is pending, else Cancelled (the dialog was left, or no pick ran).
PickAnswer take_pick(std::string_view key);

// Removes the first entry of the key and returns its path; none when the key
// has no entry.
std::optional<std::filesystem::path> take_result(std::string_view key);

}  // namespace file_dialog
