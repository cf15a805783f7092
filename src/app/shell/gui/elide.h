#pragma once
// Cutting a label to the width it is shown in, in time that follows what is
// shown: a label of a hundred thousand characters costs a frame no more than
// the few dozen that fit in its row.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace gui {

inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// How far into a label its first line break is looked for: more bytes than
// the widest row shows characters.
inline constexpr std::size_t kLineBreakLook = 4096;

// The part of `text` shown in `avail` points: the whole text when its one
// line fits; otherwise the longest start of its first line that leaves room
// for an ellipsis of `ellipsis_width` (the caller adds it; empty when not
// even that fits). `fitting_prefix(s, limit)` gives how many bytes of s, up
// to a character boundary, measure no more than `limit` points, walking no
// further than the first character past it.
template <class FittingPrefix>
std::string_view elided_text_cut(std::string_view text, float avail, float ellipsis_width,
                                 FittingPrefix&& fitting_prefix) {
  // A line break further in than any row can show is never reached.
  const std::size_t end = text.substr(0, std::min(text.size(), kLineBreakLook)).find('\n');
  std::string_view line = end == std::string_view::npos ? text : text.substr(0, end);
  if (line.size() == text.size() && fitting_prefix(line, avail) == line.size()) return text;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const float room = avail - ellipsis_width;
  if (!(room > 0.0f)) return text.substr(0, 0);
  return line.substr(0, fitting_prefix(line, room));
}

// A name or text as a list row shows it: its first `max_chars` characters
// (whole UTF-8 sequences), followed by an ellipsis when there were more.
// Rows copy and measure this much at most, however long the text.
inline constexpr std::size_t kLabelChars = 256;
std::string display_label(std::string_view text, std::size_t max_chars = kLabelChars);

}  // namespace gui
