#pragma once
// Path flattening and arc-length tables: the polyline form of cubic paths,
// the table that answers "which point lies at this distance along the path",
// and the per-object cache that keeps the tables of unchanged subpaths.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/objects/path.h"

namespace stitches {

using objects::CubicSegment;
using objects::Vec2;

// Pixels per millimetre: lengths are measured on control points scaled by
// this factor and divided back, which fixes the rounding of the tables.
inline constexpr float kPixelsPerMm = 3.7795f;
// Samples of an arc-length table per cubic segment.
inline constexpr int kArcSamplesPerSegment = 201;

// One sample of an arc-length table.
struct ArcSample {
  std::uint64_t segment = 0;  // index of the segment the sample lies on
  float length = 0.0f;        // cumulative length from the path's start, mm
  float t = 0.0f;             // curve parameter on its segment, 0..1
  bool operator==(const ArcSample&) const = default;
};

// The samples of a path, kArcSamplesPerSegment per segment in order. Only
// the lengths are stored: a sample's segment and parameter follow from its
// index, so a table of a long path stays a quarter of the size it would
// take with them (less memory to fill and to walk).
class ArcTable {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ArcSample;
    using difference_type = std::ptrdiff_t;
    using reference = ArcSample;
    struct pointer {
      ArcSample sample;
      const ArcSample* operator->() const { return &sample; }
    };

    const_iterator() = default;
    const_iterator(const ArcTable* table, std::size_t index) : table_(table), index_(index) {}
    ArcSample operator*() const { return (*table_)[index_]; }
    pointer operator->() const { return {**this}; }
    ArcSample operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { const_iterator r = *this; ++index_; return r; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { const_iterator r = *this; --index_; return r; }
    const_iterator& operator+=(difference_type n) { index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n); return *this; }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    const ArcTable* table_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;
  using value_type = ArcSample;
  using size_type = std::size_t;

  ArcTable() = default;
  // Cumulative lengths of the samples, kArcSamplesPerSegment per segment.
  explicit ArcTable(std::vector<float> lengths) : lengths_(std::move(lengths)) {}

  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  ArcSample operator[](std::size_t i) const {
    const std::size_t per = static_cast<std::size_t>(kArcSamplesPerSegment);
    return {i / per, lengths_[i], static_cast<float>(i % per) / static_cast<float>(per - 1)};
  }
  ArcSample front() const { return (*this)[0]; }
  ArcSample back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  const std::vector<float>& lengths() const { return lengths_; }
  bool operator==(const ArcTable&) const = default;

 private:
  std::vector<float> lengths_;
};
using ArcTablePtr = std::shared_ptr<const ArcTable>;
using StartLengthsPtr = std::shared_ptr<const std::vector<float>>;

// The point of a cubic at t, Bernstein form in single precision.
Vec2 cubic_point(const CubicSegment& s, float t);

// How far (mm) a handle may lie off the chord for a segment to count as
// straight: far below anything a needle can show, above the rounding of
// handles placed at a chord's thirds.
inline constexpr float kStraightTolerance = 1e-4f;

// A segment whose handles lie on its chord, in order between its ends: the
// curve is the chord itself.
bool is_straight(const CubicSegment& s);

// 100 steps per curved segment and one per straight segment (its points
// would all lie on the chord, so the outline is the same and its edge count
// follows the nodes, not a hundred times them); a path that returns to its
// start drops the repeated start point.
std::vector<Vec2> flatten_segments(const std::vector<CubicSegment>& segments);
// One polyline per subpath with segments; open subpaths end on their end point
// appended once more.
std::vector<std::vector<Vec2>> flatten_subpaths(const std::vector<objects::Subpath>& subpaths);

// 201 samples per segment, lengths never decreasing.
ArcTable arc_length_table(const std::vector<CubicSegment>& segments);
// Cumulative length at the start of each segment, then the total (n + 1
// entries); empty for an empty table or no segments.
std::vector<float> segment_start_lengths(const ArcTable& table, std::size_t segment_count);
// Total length of a table (its last sample), 0 when empty.
float table_total(const ArcTable& table);

// A place on a path as a segment and a curve parameter on it.
struct SegmentParam {
  std::uint64_t segment = 0;
  float t = 0.0f;
};

// The segment and parameter at a cumulative length, interpolated between the
// table's samples; lengths outside the path clamp to its ends. The table must
// not be empty.
SegmentParam param_at_length(const ArcTable& table, float length);

struct PointDir {
  Vec2 point;
  Vec2 dir;  // unit direction of travel
};

// The point and direction at a cumulative length (clamped to the path). On
// a segment of no length (all its points on one spot) the direction is the
// path's through it: that of the next segment with a length, else of the one
// before. Absent when the table is empty or does not belong to the segments.
std::optional<PointDir> point_at_length(const ArcTable& table,
                                        const std::vector<CubicSegment>& segments, float length);

// The same lookup for callers that walk a path with growing lengths: `hint`
// carries the position found last time, so the search starts there. The
// result is that of point_at_length for every hint.
std::optional<PointDir> point_at_length_hinted(const ArcTable& table,
                                               const std::vector<CubicSegment>& segments,
                                               float length, std::size_t& hint);

// Digest of a segment list: SipHash-1-3 (zero key) over the segment count and
// every coordinate's bit pattern. Equal coordinates bit for bit, equal digest.
std::uint64_t segments_digest(const std::vector<CubicSegment>& segments);

struct ArcTableKey {
  std::uint32_t object_id = 0;
  std::uint64_t subpath_index = 0;
  bool operator==(const ArcTableKey&) const = default;
};

struct ArcTableKeyHash {
  std::size_t operator()(const ArcTableKey& k) const noexcept {
    std::uint64_t h = k.subpath_index * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(k.object_id) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

struct ArcTableEntry {
  ArcTablePtr table;
  StartLengthsPtr starts;
  std::uint64_t digest = 0;
};

// The arc-length data of one path, shared and read-only.
struct ArcData {
  ArcTablePtr table;
  StartLengthsPtr starts;
};

// Per (object id, subpath index) arc-length data, valid while the stored
// digest equals the digest of the subpath's current segments. Each driver
// call has exclusive use of the cache it is given; the tables it hands out
// are immutable and may outlive their entry.
struct ArcTableCache {
  std::unordered_map<ArcTableKey, ArcTableEntry, ArcTableKeyHash> entries;
};

// Arc-length data of fresh (uncached) segments.
ArcData compute_arc_data(const std::vector<CubicSegment>& segments);

// The cached table and start lengths of a subpath, rebuilt when its
// coordinates changed since the entry was stored.
ArcData arc_table_cache_get(ArcTableCache& cache, std::uint32_t object_id,
                            std::uint64_t subpath_index,
                            const std::vector<CubicSegment>& segments);

}  // namespace stitches
