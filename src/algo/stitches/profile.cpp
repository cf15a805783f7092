/*
 * Turns the widths and angles set on a path's anchors and meta nodes into keys sorted by position
 * along the path, and evaluates such a list at a given position by cubic Hermite interpolation.
 * Both key builders put an anchor at its segment's start and a meta node part way along its
 * segment. Evaluation finds its span by binary search, so the keys must be in ascending order, and
 * it takes the slope at each end from profile_tangent. Angles are kept in radians and unwrapped,
 * so that plain interpolation turns the short way round.
 */
#include "algo/stitches/profile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace stitches {

namespace {

using objects::NodeInterp;

constexpr float kDegToRad = 0.017453292f;

// With starts 0, 10, 30 a node on segment 1 at 0.25 sits at 10 + 0.25 * 20 = 15. A segment index
// past the end gives 0.
float meta_position(const objects::MetaNode& m, std::span<const float> starts) {
  const std::size_t i = m.seg_idx < starts.size() ? static_cast<std::size_t>(m.seg_idx) : starts.size();
  const float s0 = i < starts.size() ? starts[i] : 0.0f;
  const float s1 = i + 1 < starts.size() ? starts[i + 1] : s0;
  return s0 + m.seg_arc_t * (s1 - s0);
}

// Ascending order with positions that are not numbers placed last, so the
// sort stays well defined on any input.
bool before_pos(float a, float b) {
  if (std::isnan(b)) return !std::isnan(a);
  return a < b;
}

void stable_sort_keys(Profile& keys) {
  // Stability keeps anchors ahead of meta nodes at equal positions, and since profile_value_at
  // picks the last key at or before x, the meta node's value wins there.
  std::stable_sort(keys.begin(), keys.end(), [](const ProfileKey& a, const ProfileKey& b) {
    return before_pos(a.position, b.position);
  });
}

}  // namespace

Profile width_profile_keys(std::span<const objects::NodeProps> anchors,
                           std::span<const objects::MetaNode> metas, std::span<const float> starts,
                           float default_width) {
  Profile keys;
  for (std::size_t i = 0; i < anchors.size() && i < starts.size(); ++i) {
    // An anchor without a width still makes a key, with the default; in the angle profile unset
    // anchors make none.
    keys.push_back({starts[i], anchors[i].width_mm.value_or(default_width), anchors[i].interp});
  }
  for (const objects::MetaNode& m : metas) {
    if (m.props.width_mm) keys.push_back({meta_position(m, starts), *m.props.width_mm, m.props.interp});
  }
  stable_sort_keys(keys);
  return keys;
}

Profile angle_profile_keys(std::span<const objects::NodeProps> anchors,
                           std::span<const objects::MetaNode> metas, std::span<const float> starts,
                           const ArcTable& table, const std::vector<objects::CubicSegment>& segments) {
  Profile keys;
  for (std::size_t i = 0; i < anchors.size() && i < starts.size(); ++i) {
    if (anchors[i].angle_deg) keys.push_back({starts[i], *anchors[i].angle_deg * kDegToRad, anchors[i].interp});
  }
  for (const objects::MetaNode& m : metas) {
    if (m.props.angle_deg) {
      keys.push_back({meta_position(m, starts), *m.props.angle_deg * kDegToRad, m.props.interp});
    }
  }
  stable_sort_keys(keys);
  if (keys.empty()) return keys;

  const float first = keys.front().position;
  const float last = keys.back().position;
  // Nodes without an angle still count as positions: the nearest one on either side of the keyed
  // range gets a key square to the path, so the effect of the set angles ends there. With starts
  // 0, 10, 30, 50 and an angle only at 30, keys are added at 10 and 50.
  std::vector<float> candidates(starts.begin(), starts.end());
  for (const objects::MetaNode& m : metas) candidates.push_back(meta_position(m, starts));
  std::sort(candidates.begin(), candidates.end(), before_pos);
  std::optional<float> before, after;
  for (float c : candidates) {
    if (c < first - 0.0001f) before = c;  // the largest such (sorted ascending)
  }
  for (float c : candidates) {
    if (c > last + 0.0001f) {
      after = c;
      break;
    }
  }
  for (const std::optional<float>& at : {before, after}) {
    if (!at) continue;
    if (const auto pd = point_at_length(table, segments, *at)) {
      keys.push_back({*at, std::atan2(pd->dir.x, -pd->dir.y), NodeInterp::Linear});
    }
  }
  if (keys.size() >= 2) stable_sort_keys(keys);

  constexpr float kPi = 3.1415927f;
  constexpr float kTwoPi = 6.2831855f;
  for (std::size_t k = 1; k < keys.size(); ++k) {
    const float v = keys[k - 1].value;
    // Shifts each key by whole turns to within half a turn of the one before, which is already
    // shifted: 170 degrees followed by -170 becomes 170 and 190.
    float d = std::fmod(keys[k].value - v + kPi, kTwoPi);
    if (d < 0.0f) d += kTwoPi;
    keys[k].value = d - kPi + v;
  }
  return keys;
}

float profile_tangent(const Profile& keys, std::size_t n, std::size_t i) {
  const std::size_t count = keys.size();
  if (count < 2 || n >= count || i + 1 >= count) return 0.0f;
  const ProfileKey& key = keys[n];
  // A smooth key takes the slope between its two neighbours, unless the key before it holds, since
  // the value jumps there; it then uses the slope of span i alone.
  if (key.interp == NodeInterp::Smooth && n > 0 && n + 1 < count &&
      keys[n - 1].interp != NodeInterp::Hold) {
    const float d = keys[n + 1].position - keys[n - 1].position;
    return d > 0.000001f ? (keys[n + 1].value - keys[n - 1].value) / d : 0.0f;
  }
  if (key.interp == NodeInterp::Ease) return 0.0f;
  const float d = keys[i + 1].position - keys[i].position;
  return d > 0.000001f ? (keys[i + 1].value - keys[i].value) / d : 0.0f;
}

float profile_value_at(const Profile& keys, float x) {
  const std::size_t n = keys.size();
  if (n == 0) return 0.0f;
  if (n == 1) return keys[0].value;
  // The last key whose position is <= x (0 before the first key or for NaN).
  const auto it = std::upper_bound(keys.begin(), keys.end(), x,
                                   [](float v, const ProfileKey& k) { return v < k.position; });
  std::size_t i = it == keys.begin() || std::isnan(x) ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
  i = std::min(i, n - 2);
  const ProfileKey& a = keys[i];
  const ProfileKey& b = keys[i + 1];
  const float d = b.position - a.position;
  // Keys at practically the same position form a step, and returning early avoids dividing by a
  // near-zero distance.
  if (d <= 0.000001f) return b.value;
  if (a.interp == NodeInterp::Hold) return a.value;
  const float t = std::clamp((x - a.position) / d, 0.0f, 1.0f);
  const float m0 = profile_tangent(keys, i, i);
  const float m1 = profile_tangent(keys, i + 1, i);
  const float t2 = t * t, t3 = t2 * t;
  // Slopes are per unit of length while t runs from 0 to 1, hence the factor d. From 2 at 0 to 4
  // at 10, x = 2.5 gives 2.5 between linear keys and 2.3125 between ease keys.
  return a.value * (2.0f * t3 - 3.0f * t2 + 1.0f) + m0 * d * (t3 - 2.0f * t2 + t) +
         b.value * (3.0f * t2 - 2.0f * t3) + m1 * d * (t3 - t2);
}

}  // namespace stitches
