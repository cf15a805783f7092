/*
 * Turns the outcome of a check into a status and words that status for display. status_after reads
 * both versions into number triples, compares them and keeps the published text as it came;
 * about_line passes that text through version_label only when it builds its line. Nothing here
 * holds state, so a result depends on the arguments alone.
 */
#include "model/update_check/update_status.h"

#include <cstdio>

namespace update_check {

namespace {

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The defaulted comparison takes the members in declared order, so major outweighs minor and minor
// outweighs patch.
struct Triple {
  unsigned long major, minor, patch;
  auto operator<=>(const Triple&) const = default;
};

// Same reading as the manifest's lenient version parser; kept here so the
// model does not reach up into the file layer.
std::optional<Triple> triple(std::string_view text) {
  std::string_view s = trim(text);
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  // Drops a pre-release or build suffix: "2.1.0-rc1" reads as 2.1.0 and so ranks equal to the
  // plain release.
  s = s.substr(0, s.find_first_of("-+"));
  unsigned long parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = s.find('.');
    std::string_view piece = trim(s.substr(0, dot));
    if (piece.empty()) return std::nullopt;
    unsigned long long v = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(c - '0');
      // Tested after every digit, so v cannot grow far enough to overflow, and the part fits
      // unsigned long even where that has 32 bits.
      if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    parts[i] = static_cast<unsigned long>(v);
    // Missing parts stay zero, so "1.4" equals 1.4.0; text after a third dot is not read.
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return Triple{parts[0], parts[1], parts[2]};
}

}  // namespace

std::string version_label(std::string_view version) {
  std::string_view s = trim(version);
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  std::string label;
  label.reserve(s.size() + 1);
  label += 'v';
  label += s;
  return label;
}

UpdateStatus status_after(const CheckOutcome& outcome, std::string_view running) {
  if (const auto* failure = std::get_if<CheckFailure>(&outcome)) return StatusCheckFailed{failure->message};
  const auto& success = std::get<CheckSuccess>(outcome);
  const auto published = triple(success.version);
  const auto current = triple(running);
  // Numbers decide, not text: 1.10.0 is newer than 1.9.0 because 10 > 9.
  if (published && current && *published > *current) return StatusAvailable{success.version, success.has_package};
  return StatusUpToDate{};
}

bool opens_dialog(const UpdateStatus& status, bool user_requested) {
  return std::holds_alternative<StatusAvailable>(status) || user_requested;
}

AboutLine about_line(const UpdateStatus& status) {
  using Tone = AboutLine::Tone;
  if (std::holds_alternative<StatusChecking>(status)) return {"Checking for updates\u2026", Tone::Normal};
  if (std::holds_alternative<StatusUpToDate>(status)) return {"You're running the latest version.", Tone::Good};
  if (const auto* a = std::get_if<StatusAvailable>(&status))
    return {version_label(a->version) + " is available to download.", Tone::Notice};
  if (const auto* f = std::get_if<StatusCheckFailed>(&status)) return {"Update check failed: " + f->message, Tone::Normal};
  return {"Updates not checked yet.", Tone::Normal};
}

std::string megabytes(unsigned long long bytes) {
  // The largest input gives "18446744073709.6 MB", 19 characters, which fits with room to spare.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

}  // namespace update_check
