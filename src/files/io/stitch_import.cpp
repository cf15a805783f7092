#include "files/io/stitch_import.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "files/io/machine_library.h"
#include "model/objects/translate.h"

namespace io {

std::vector<ImportedBlock> pattern_blocks(const embroidery::Pattern& pattern) {
  std::vector<ImportedBlock> blocks;
  std::optional<int> open_index;
  ImportedBlock open;
  auto close = [&]() {
    if (open_index && !open.points.empty()) blocks.push_back(std::move(open));
    open = ImportedBlock{};
    open_index.reset();
  };
  const auto& st = pattern.stitches;
  for (std::size_t i = st.empty() ? 0 : 1; i < st.size(); ++i) {
    const embroidery::Stitch& s = st[i];
    if (s.flags & embroidery::END) break;
    if (s.flags & embroidery::STOP) {
      close();
      continue;
    }
    if (!open_index || *open_index != s.color) {
      close();
      open_index = s.color;
      const std::size_t t = static_cast<std::size_t>(std::max(s.color, 0));
      if (t < pattern.threads.size()) {
        const embroidery::Thread& th = pattern.threads[t];
        open.color = {th.r, th.g, th.b};
      }
    }
    objects::ManualPoint p;
    p.x = static_cast<float>(s.x);
    p.y = static_cast<float>(s.y);
    p.jump = (s.flags & (embroidery::JUMP | embroidery::TRIM)) != 0;
    open.points.push_back(p);
  }
  close();
  return blocks;
}

base::Result<StitchFile> read_stitch_file(const std::string& path) {
  if (const auto nul = path.find('\0'); nul != std::string::npos)
    return base::error("Invalid import path: nul byte found in provided data at position: " + std::to_string(nul));
  auto decoded = read_machine_file(path);
  if (!decoded) return decoded.error();
  StitchFile file{pattern_blocks(decoded->pattern), std::move(decoded->warning)};
  if (file.blocks.empty()) return base::error("Imported embroidery file contained no stitches: " + path);
  return file;
}

std::vector<std::uint32_t> add_imported_objects(objects::ObjectList& design,
                                                const std::vector<ImportedBlock>& blocks,
                                                objects::Vec2 center) {
  std::vector<objects::DesignObject> added;
  std::vector<std::uint32_t> ids;
  constexpr float inf = std::numeric_limits<float>::infinity();
  objects::Vec2 lo{inf, inf}, hi{-inf, -inf};
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    objects::DesignObject o = objects::new_object(design.take_id(), "Imported " + std::to_string(n + 1));
    o.stitch_style = objects::StitchStyle::Manual{};
    o.manual_points = blocks[n].points;
    o.thread_color = blocks[n].color;
    o.stale = true;
    for (const objects::ManualPoint& p : o.manual_points) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    ids.push_back(o.id);
    added.push_back(std::move(o));
  }
  if (lo.x <= hi.x) {
    const float dx = center.x - (lo.x + hi.x) / 2.0f;
    const float dy = center.y - (lo.y + hi.y) / 2.0f;
    for (objects::DesignObject& o : added) {
      objects::translate(o, dx, dy);
      o.stale = true;
    }
  }
  // The list is sewn from its end: the file's first block goes last.
  std::reverse(added.begin(), added.end());
  design.objects.insert(design.objects.end(), std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
  if (!ids.empty()) design.reset_selection_to(ids.back());
  return ids;
}

}  // namespace io
