#include "files/io/stitch_import.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "files/io/machine_library.h"
#include "model/objects/translate.h"

namespace io {

namespace {

// Walks the pattern's blocks in sewing order: begin(stitch) opens a block at
// its first stitch, point(stitch) adds one stitch to the open block. The home
// node the reader puts first is left out; a STOP closes a block, END ends
// the walk, a change of thread index starts a new block.
template <class Begin, class Point>
void walk_blocks(const embroidery::Pattern& pattern, Begin begin, Point point) {
  std::optional<int> open_index;
  const auto& st = pattern.stitches;
  for (std::size_t i = st.empty() ? 0 : 1; i < st.size(); ++i) {
    const embroidery::Stitch& s = st[i];
    if (s.flags & embroidery::END) break;
    if (s.flags & embroidery::STOP) {
      open_index.reset();
      continue;
    }
    if (!open_index || *open_index != s.color) {
      open_index = s.color;
      begin(s);
    }
    point(s);
  }
}

}  // namespace

std::vector<ImportedBlock> pattern_blocks(const embroidery::Pattern& pattern) {
  // A first walk counts each block's stitches, so that every list is made
  // once at its final size: a machine file of millions of stitches is held
  // at twelve bytes a stitch, without the spare room of growing lists.
  std::vector<std::size_t> sizes;
  walk_blocks(
      pattern, [&](const embroidery::Stitch&) { sizes.push_back(0); },
      [&](const embroidery::Stitch&) { ++sizes.back(); });
  std::vector<ImportedBlock> blocks;
  blocks.reserve(sizes.size());
  std::size_t next = 0;
  walk_blocks(
      pattern,
      [&](const embroidery::Stitch& s) {
        blocks.emplace_back();
        blocks.back().points.reserve(sizes[next++]);
        const std::size_t t = static_cast<std::size_t>(std::max(s.color, 0));
        if (t < pattern.threads.size()) {
          const embroidery::Thread& th = pattern.threads[t];
          blocks.back().color = {th.r, th.g, th.b};
        }
      },
      [&](const embroidery::Stitch& s) {
        objects::ManualPoint p;
        p.x = static_cast<float>(s.x);
        p.y = static_cast<float>(s.y);
        p.jump = (s.flags & (embroidery::JUMP | embroidery::TRIM)) != 0;
        blocks.back().points.push_back(p);
      });
  return blocks;
}

base::Result<StitchFile> read_stitch_file(const std::string& path) {
  if (const auto nul = path.find('\0'); nul != std::string::npos)
    return base::error("Invalid import path: nul byte found in provided data at position: " + std::to_string(nul));
  StitchFile file;
  {
    auto decoded = read_machine_file(path);
    if (!decoded) return decoded.error();
    file.blocks = pattern_blocks(decoded->pattern);
    file.warning = std::move(decoded->warning);
  }  // the pattern (32 bytes a stitch) goes before anything else is built
  if (file.blocks.empty()) return base::error("Imported embroidery file contained no stitches: " + path);
  return file;
}

std::vector<std::uint32_t> add_imported_objects(objects::ObjectList& design, std::vector<ImportedBlock> blocks,
                                                objects::Vec2 center) {
  std::vector<objects::DesignObject> added;
  std::vector<std::uint32_t> ids;
  constexpr float inf = std::numeric_limits<float>::infinity();
  objects::Vec2 lo{inf, inf}, hi{-inf, -inf};
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    objects::DesignObject o = objects::new_object(design.take_id(), "Imported " + std::to_string(n + 1));
    o.stitch_style = objects::StitchStyle::Manual{};
    o.manual_points = std::move(blocks[n].points);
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
