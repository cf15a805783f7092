/*
 * Measures Euclidean length in float; distance applies it to the difference vector.
 */
#include "geom/vec2.h"

#include <cmath>

namespace geom {

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float distance(Vec2 a, Vec2 b) { return length(a - b); }

}  // namespace geom
