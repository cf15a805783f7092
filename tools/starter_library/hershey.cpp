/*
 * Turns .jhf text into glyphs in two passes: the text is cut into lines, then a cursor over those
 * lines gathers one record at a time and decodes it. The first bad record ends the parse with an
 * error, so a caller gets the whole font or none of it.
 */
#include "hershey.h"

#include <cctype>
#include <string>

namespace hershey {

namespace {

int coordinate(char c) { return static_cast<int>(c) - static_cast<int>('R'); }

// The number in a fixed-width field, spaces around it allowed.
bool field_number(std::string_view field, int& out) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) return false;
  int v = 0;
  for (; i < field.size() && field[i] != ' '; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(field[i]))) return false;
    v = v * 10 + (field[i] - '0');
  }
  // Written only on success; a blank or non-digit field leaves the caller's value alone.
  out = v;
  return true;
}

}  // namespace

base::Result<std::vector<Glyph>> parse_jhf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }

  std::vector<Glyph> out;
  for (std::size_t li = 0; li < lines.size();) {
    std::string record = lines[li];
    if (record.find_first_not_of(' ') == std::string::npos) {
      ++li;
      continue;
    }
    // Counted from 1 and taken before the cursor moves, so errors name a wrapped record's first
    // line.
    const std::size_t line_no = li + 1;
    if (record.size() < 8) return base::error("line " + std::to_string(line_no) + ": record too short");
    Glyph g;
    int pairs = 0;
    if (!field_number(std::string_view(record).substr(0, 5), g.number) ||
        !field_number(std::string_view(record).substr(5, 3), pairs) || pairs < 1)
      return base::error("line " + std::to_string(line_no) + ": no glyph number or pair count");
    // The count includes the extent pair: 3 pairs need 8 + 6 = 14 characters, and the points start
    // at index 10.
    const std::size_t want = 8 + 2 * static_cast<std::size_t>(pairs);
    ++li;
    // Long records go on over the next lines.
    while (record.size() < want && li < lines.size()) record += lines[li++];
    if (record.size() < want)
      return base::error("line " + std::to_string(line_no) + ": record shorter than its pair count");
    g.left = coordinate(record[8]);
    g.right = coordinate(record[9]);
    bool pen_up = true;
    for (int k = 1; k < pairs; ++k) {
      const char a = record[8 + 2 * k], b = record[9 + 2 * k];
      if (a == ' ' && b == 'R') {
        pen_up = true;
        continue;
      }
      // A stroke is opened only when a point arrives, so repeated or trailing pen lifts leave no
      // empty stroke.
      if (pen_up) g.strokes.emplace_back();
      pen_up = false;
      g.strokes.back().push_back({coordinate(a), coordinate(b)});
    }
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace hershey
