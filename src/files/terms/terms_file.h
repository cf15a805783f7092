#pragma once
// terms.json in the per-user folder: which version of the terms of use the
// user accepted, and when. Written as a four-line object; read leniently in
// layout (whitespace, key order, extra keys, a [version, seconds] array) but
// strictly in values.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace terms {

struct StoredTerms {
  std::uint32_t version = 0;
  std::int64_t accepted_at = 0;  // whole seconds since 1970-01-01 UTC
  bool operator==(const StoredTerms&) const = default;
};

// The record file's name inside the per-user folder.
inline constexpr std::string_view kTermsFileName = "terms.json";
// A larger file is not a record.
inline constexpr std::size_t kMaxTermsBytes = 64 * 1024;

// The record in the text, or nothing: a missing or repeated key, a value of
// the wrong type or out of range (a fractional number counts as wrong),
// anything but whitespace after the value, or text that is not valid UTF-8
// JSON.
std::optional<StoredTerms> parse_stored_terms(std::string_view text);

// "{\n  \"version\": V,\n  \"accepted_at\": S\n}" with no final line feed.
std::string format_stored_terms(const StoredTerms& record);

// The record in the file, or nothing when it cannot be read or is not a
// record.
std::optional<StoredTerms> read_terms_file(const std::filesystem::path& path);

// Seconds since 1970 for a clock reading in seconds since 1970, 0 for a
// reading before it.
std::int64_t acceptance_seconds(std::int64_t clock_seconds);

// Makes the file's folder (with its missing ancestors; a failure there is
// left to the write) and replaces the file with the record.
base::Status write_terms_file(const std::filesystem::path& path, const StoredTerms& record);

}  // namespace terms
