// Fuzz entry point of SVG import: any bytes import or fail with a message,
// and no imported coordinate is non-finite or beyond the loader's range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/io/convert.h"
#include "files/io/svg_import.h"
#include "model/objects/object_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  objects::ObjectList list;
  const auto r = io::import_svg(std::string_view(reinterpret_cast<const char*>(data), size), list,
                                io::SvgCenterOn{{0, 0}}, {});
  if (!r && r.error().message.empty()) std::abort();
  for (const auto& o : list.objects)
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments)
        for (const objects::Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3})
          if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > io::kMaxCoordinateMm ||
              std::abs(p.y) > io::kMaxCoordinateMm)
            std::abort();
  return 0;
}
