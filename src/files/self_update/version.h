#pragma once
// Version texts of published releases.
//
// `parse_version` is the lenient reading the check compares with: up to three
// dot-separated numbers, missing ones 0, anything after "-" or "+" ignored.
// `parse_semver` is the strict reading an install needs: three numbers
// without leading zeros, at most one lower-case "v" in front, optional
// pre-release and build parts.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace self_update {

struct VersionTriple {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

std::optional<VersionTriple> parse_version(std::string_view text);

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; build part dropped
  bool operator==(const SemVer&) const = default;
};

std::optional<SemVer> parse_semver(std::string_view text);

// Precedence of semantic versioning: numbers first; a pre-release sorts
// before its release; identifiers compare numerically when both are numbers,
// numbers before words, and a shorter list first when all else is equal.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace self_update
