#pragma once
// Small builders shared by the model-operation tests.

#include <initializer_list>
#include <string>
#include <vector>

#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/objects/path.h"

namespace model_ops_test {

using objects::CubicSegment;
using objects::Subpath;
using objects::Vec2;

// A straight cubic with its handles at a third and two thirds.
inline CubicSegment line(Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  return {a, a + d / 3.0f, a + d * (2.0f / 3.0f), b};
}

// A polyline through the points: closed adds the segment back to the first.
inline Subpath poly(std::initializer_list<Vec2> pts, bool closed) {
  std::vector<Vec2> p(pts);
  Subpath s;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) s.segments.push_back(line(p[i], p[i + 1]));
  if (closed) s.segments.push_back(line(p.back(), p.front()));
  s.closed = closed;
  s.node_modes.assign(s.node_count(), objects::NodeMode::Sharp);
  s.anchor_props.assign(s.node_count(), objects::NodeProps{});
  return s;
}

// Closed axis-aligned square, counter-clockwise from (x, y).
inline Subpath square(float x, float y, float size) {
  return poly({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, true);
}

// A closed circle of four cubic arcs, counter-clockwise from (cx + r, cy).
inline Subpath circle(float cx, float cy, float r) {
  const float k = 0.5522847f * r;
  Subpath s;
  const Vec2 c{cx, cy};
  s.segments = {
      {c + Vec2{r, 0}, c + Vec2{r, k}, c + Vec2{k, r}, c + Vec2{0, r}},
      {c + Vec2{0, r}, c + Vec2{-k, r}, c + Vec2{-r, k}, c + Vec2{-r, 0}},
      {c + Vec2{-r, 0}, c + Vec2{-r, -k}, c + Vec2{-k, -r}, c + Vec2{0, -r}},
      {c + Vec2{0, -r}, c + Vec2{k, -r}, c + Vec2{r, -k}, c + Vec2{r, 0}},
  };
  s.closed = true;
  s.node_modes.assign(4, objects::NodeMode::Smooth);
  s.anchor_props.assign(4, objects::NodeProps{});
  return s;
}

// An object with the new-object defaults, the id and the subpaths.
inline objects::DesignObject object(std::uint32_t id, std::vector<Subpath> subpaths,
                                    std::string name = "") {
  objects::DesignObject o = objects::new_object(id, name.empty() ? "Object " + std::to_string(id) : name);
  o.subpaths = std::move(subpaths);
  return o;
}

// A list holding the objects (front first), next_id above their ids, the
// given selection, `changed` cleared.
inline objects::ObjectList list_of(std::vector<objects::DesignObject> objs,
                                   std::vector<std::uint32_t> selected = {}) {
  objects::ObjectList l;
  std::uint32_t next = 0;
  for (const auto& o : objs) next = std::max(next, o.id + 1);
  l.objects = std::move(objs);
  l.next_id = next;
  l.selected = std::move(selected);
  l.changed = false;
  return l;
}

}  // namespace model_ops_test
