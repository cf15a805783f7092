#pragma once
// Whether the user has accepted the terms of use: the version read from the
// per-user record (or just accepted), the check box of the dialog and
// whether the record has been read this run.

#include <cstdint>
#include <optional>

namespace terms {

// The version of the terms text the program shows and records.
inline constexpr std::uint32_t TERMS_VERSION = 1;

struct TermsState {
  // Absent when no valid record was read.
  std::optional<std::uint32_t> accepted_version;
  // "I have read and agree to the Terms of Use."; never stored.
  bool agreed = false;
  // Set once the record has been read (or failed to read); never retried.
  bool loaded = false;
  bool operator==(const TermsState&) const = default;
};

// The terms count as accepted when the recorded version is at least the
// current one; a later version counts too.
inline bool terms_accepted(const TermsState& s) {
  return s.accepted_version.has_value() && *s.accepted_version >= TERMS_VERSION;
}

}  // namespace terms
