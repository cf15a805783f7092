#include "model/text_box/fonts.h"

#include <algorithm>

namespace text_box {

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> out;
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) out.push_back("/");
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::size_t stop = end == std::string_view::npos ? path.size() : end;
    if (stop > start) out.push_back(path.substr(start, stop - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

bool same_path(std::string_view a, std::string_view b) { return path_components(a) == path_components(b); }

bool path_less(std::string_view a, std::string_view b) {
  const auto ca = path_components(a);
  const auto cb = path_components(b);
  return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

void retarget_font_path(std::vector<TextBox>& boxes, std::string_view from, std::string_view to) {
  if (same_path(from, to) || boxes.empty()) return;
  for (auto& box : boxes) {
    auto* custom = std::get_if<font::Custom>(&box.font);
    if (!custom || !same_path(custom->path, from)) continue;
    box.font = font::Custom{std::string(to)};
    box.needs_layout = true;
  }
}

}  // namespace text_box
