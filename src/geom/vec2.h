#pragma once
// The one 2-D point or vector type, in millimetres for design geometry and in
// pixels for screen positions, with the helpers every layer shares.

namespace geom {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
};

constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
// The point a fraction t of the way from a to b, as b·t + a·(1 − t) (the
// stitch engine's results depend on this exact rounding).
constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return b * t + a * (1.0f - t); }
float length(Vec2 v);
float distance(Vec2 a, Vec2 b);

}  // namespace geom
