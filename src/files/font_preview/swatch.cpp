#include "files/font_preview/swatch.h"

#include <algorithm>
#include <set>

#include "files/font/store.h"

namespace font_preview {

std::u32string sample_text(const ::font::TolvFont& font) {
  const auto has = [&](char32_t c) {
    return std::any_of(font.glyphs.begin(), font.glyphs.end(), [&](const ::font::Glyph& g) { return g.character == c; });
  };
  std::u32string out;
  for (char32_t c : {U'A', U'b', U'g'})
    if (has(c)) out.push_back(c);
  if (!out.empty()) return out;
  for (std::size_t i = 0; i < font.glyphs.size() && i < 3; ++i) out.push_back(font.glyphs[i].character);
  return out;
}

namespace {

std::string trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::optional<std::string> based_on_name(std::string_view license) {
  constexpr std::string_view kLead = "is based on the ";
  const std::size_t at = license.find(kLead);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = license.substr(at + kLead.size());
  const std::size_t end = rest.find(" font");
  if (end == std::string_view::npos) return std::nullopt;
  std::string name = trimmed(rest.substr(0, end));
  if (name.empty()) return std::nullopt;
  return name;
}

SwatchInfo describe_stitch_font(const ::font::TolvFont* font) {
  SwatchInfo info;
  if (!font) {
    info.label = "Font file could not be read";
    return info;
  }
  std::set<char32_t> chars;
  for (const auto& g : font->glyphs) chars.insert(g.character);
  info.joined = !font->joins.empty();
  const std::string kind = info.joined ? "Joined stitch font" : "Stitch font";
  const std::string count = std::to_string(chars.size()) + " characters";
  if (!font->palette.empty()) {
    std::string lower = kind;
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    info.label = "Colour " + lower + " \xC2\xB7 " + std::to_string(font->palette.size()) + " colours \xC2\xB7 " + count;
  } else {
    info.label = kind + " \xC2\xB7 " + count;
  }
  info.slots = font->palette;
  if (font->license && !trimmed(*font->license).empty()) {
    info.license = *font->license;
    info.based_on = based_on_name(*font->license);
  }
  return info;
}

SwatchInfo describe_outline_font(bool file) {
  SwatchInfo info;
  info.label = file ? "TTF file \xC2\xB7 auto-stitched" : "Outline font \xC2\xB7 auto-stitched";
  return info;
}

Rgb8 swatch_ground(Rgb8 thread) {
  const double luma = (0.299 * thread.r + 0.587 * thread.g + 0.114 * thread.b) / 255.0;
  return luma > 0.65 ? Rgb8{32, 25, 20} : Rgb8{245, 239, 230};
}

std::uint64_t stored_font_fingerprint(const ::font::TolvFont& font) {
  if (font.id) {
    std::uint64_t hi = 0, lo = 0;
    for (int i = 0; i < 8; ++i) {
      hi = (hi << 8) | font.id->bytes[std::size_t(i)];
      lo = (lo << 8) | font.id->bytes[std::size_t(i + 8)];
    }
    return hi ^ lo;
  }
  return ::font::font_fingerprint(font) ^ ::font::fnv1a64(font.name);
}

std::uint64_t file_fingerprint(std::int64_t modified_ms, std::uint64_t size) {
  const std::uint64_t ms = modified_ms < 0 ? 0 : static_cast<std::uint64_t>(modified_ms);
  return ms ^ ((size << 32) | (size >> 32));
}

}  // namespace font_preview
