/*
 * Flattens an object's paths into polygons, splits the region they cover into connected pieces,
 * and measures such a piece by length, area and mean width. Holes count against outer contours
 * only through the sign of their area, so contour directions have to survive from the overlay to
 * the measures.
 */
#include "algo/satin_convert/cut.h"

#include <cmath>

#include "algo/boolean/polygon.h"
#include "model/objects/object.h"

namespace satin_convert {

std::vector<Polygon> outline_union(const objects::DesignObject& object) {
  std::vector<Polygon> out;
  for (auto& contour : boolean::paths_to_polygons(object, 0.01))
    if (contour.size() >= 3) out.push_back(std::move(contour));
  return out;
}

std::vector<Section> cut_sections(const std::vector<Polygon>& polygons, const std::vector<Polygon>& cuts,
                                  boolean::OverlayRule rule) {
  std::vector<Section> sections;
  const boolean::ShapeList shapes = boolean::overlay(polygons, cuts, rule, objects::FillRule::NonZero);
  for (const boolean::Shape& shape : shapes) {
    Section section;
    double area = 0.0;
    for (const boolean::Contour& c : shape) {
      if (c.size() <= 2) continue;
      double twice = 0.0;
      for (std::size_t i = 0; i < c.size(); ++i) {
        const Vec2 a = c[i], b = c[(i + 1) % c.size()];
        twice += static_cast<double>(a.x) * static_cast<double>(b.y) - static_cast<double>(b.x) * static_cast<double>(a.y);
      }
      // A 10 x 10 mm outer contour with a 4 x 4 mm hole adds up to 100 - 16 = 84, or to -84 with
      // both directions turned, hence the absolute value below.
      area += twice / 2.0;
      section.push_back(c);
    }
    if (section.empty()) continue;
    if (std::abs(area) > 0.05) sections.push_back(std::move(section));
  }
  return sections;
}

float section_perimeter(const Section& section) {
  float p = 0.0f;
  for (const Polygon& poly : section)
    for (std::size_t i = 0; i < poly.size(); ++i) p += geom::distance(poly[i], poly[(i + 1) % poly.size()]);
  return p;
}

float section_area(const Section& section) {
  float a = 0.0f;
  for (const Polygon& poly : section) {
    float twice = 0.0f;
    for (std::size_t i = 0; i < poly.size(); ++i) twice += geom::cross(poly[i], poly[(i + 1) % poly.size()]);
    a += twice / 2.0f;
  }
  return std::abs(a);
}

float section_mean_width(const Section& section) {
  const float p = section_perimeter(section);
  // A 10 x 1 mm strip gives 2 * 10 / 22 = 0.91: the short ends count in the perimeter, so the
  // result falls a little below the strip's width.
  return p > 0.0f ? 2.0f * section_area(section) / p : 0.0f;
}

}  // namespace satin_convert
