/*
 * Parses version texts in a lenient and a strict form and orders the strict ones. Both parsers cut
 * the text at its separators and hand the pieces to a shared digit reader, where a sign, an empty
 * piece or an overflow gives no value. The strict parser takes off the build part, then the
 * pre-release part, then splits what is left. The comparison relies on the ban on leading zeros
 * that this parser enforces.
 */
#include "files/self_update/version.h"

#include <charconv>
#include <limits>

namespace self_update {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

template <class U>
std::optional<U> read_number(std::string_view s) {
  if (!all_digits(s)) return std::nullopt;
  U v = 0;
  // Overflow is reported through ec, so 4294967296 gives no value for a 32-bit field.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    // There is one piece more than there are separators: "1..2" gives "1", "" and "2", and an
    // empty text gives one empty piece, which the number readers refuse.
    size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::uint64_t> strict_number(std::string_view s) {
  // A lone "0" passes, "01" does not.
  if (s.size() > 1 && s[0] == '0') return std::nullopt;
  return read_number<std::uint64_t>(s);
}

}  // namespace

std::optional<VersionTriple> parse_version(std::string_view text) {
  std::string_view s = trim_spaces(text);
  if (!s.empty() && (s[0] == 'v' || s[0] == 'V')) s.remove_prefix(1);
  s = s.substr(0, s.find_first_of("-+"));
  std::vector<std::string_view> parts = split(s, '.');
  VersionTriple v;
  std::uint32_t* fields[3] = {&v.major, &v.minor, &v.patch};
  // Pieces after the third are not looked at: "1.2.3.x" gives 1.2.3, and "V1.4-beta" gives 1.4.0.
  for (size_t i = 0; i < parts.size() && i < 3; ++i) {
    auto n = read_number<std::uint32_t>(trim_spaces(parts[i]));
    if (!n) return std::nullopt;
    *fields[i] = *n;
  }
  return v;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && s[0] == 'v') s.remove_prefix(1);
  // The build part must go first because it may contain a hyphen: in "1.0.0+a-b" that hyphen
  // starts no pre-release.
  size_t plus = s.find('+');
  if (plus != std::string_view::npos) {
    for (std::string_view id : split(s.substr(plus + 1), '.'))
      if (!identifier_chars(id)) return std::nullopt;
    s = s.substr(0, plus);
  }
  SemVer v;
  size_t dash = s.find('-');
  if (dash != std::string_view::npos) {
    for (std::string_view id : split(s.substr(dash + 1), '.')) {
      if (!identifier_chars(id)) return std::nullopt;
      // The number rules apply only to identifiers made of digits alone: "01" is refused, "0a" is
      // a word and passes.
      if (all_digits(id) && !strict_number(id)) return std::nullopt;
      v.pre.emplace_back(id);
    }
    s = s.substr(0, dash);
  }
  std::vector<std::string_view> parts = split(s, '.');
  if (parts.size() != 3) return std::nullopt;
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (size_t i = 0; i < 3; ++i) {
    auto n = strict_number(parts[i]);
    if (!n) return std::nullopt;
    *fields[i] = *n;
  }
  return v;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // The sizes are swapped so that the empty list ranks higher: 1.0.0 against 1.0.0-rc compares 1
  // with 0 and is greater. Two empty lists are equal.
  if (a.pre.empty() || b.pre.empty()) return b.pre.size() <=> a.pre.size();
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    // For rc.9 against rc.10 the words tie and "9" is shorter than "10", hence smaller; plain text
    // order would put rc.10 first.
    bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      // No leading zeros, so the longer run of digits is the larger number.
      if (auto c = x.size() <=> y.size(); c != 0) return c;
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  return a.pre.size() <=> b.pre.size();
}

}  // namespace self_update
