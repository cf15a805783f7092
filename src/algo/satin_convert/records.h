#pragma once
// The records the shape-to-satin conversion hands from step to step and to
// its callers: a column's two rails, rungs, the end rungs of a candidate,
// why an object stays a fill, the quality measurements and the result of
// the automatic conversion.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"

namespace satin_convert {

using objects::Vec2;
// A closed polygon: the last point joins the first, which is not repeated.
using Polygon = std::vector<Vec2>;

// One satin column: node k of rail_a and node k of rail_b are the two ends
// of rung k (both rails have the same node count). Both rails are open.
struct SatinColumn {
  objects::Subpath rail_a;
  objects::Subpath rail_b;
  bool operator==(const SatinColumn&) const = default;
};

// A rung: its end on rail A, then its end on rail B.
struct Rung {
  Vec2 a;
  Vec2 b;
  bool operator==(const Rung&) const = default;
};

// The start and end rungs of one column candidate.
struct ColumnEnds {
  Rung start;
  Rung end;
  bool operator==(const ColumnEnds&) const = default;
};

// The measurements of the quality check of a converted column.
struct QualityReport {
  float max_width = 0.0f;     // mm: twice the section's largest distance value
  float longest_rung = 0.0f;  // mm
  std::uint64_t crossings = 0;
  std::uint64_t max_pileup = 0;
  float coverage = 0.0f;  // 0 to 1
  float spill = 0.0f;
  float mean_skew_deg = 0.0f;
  bool operator==(const QualityReport&) const = default;
};

enum class VerdictKind : std::uint8_t { NotFilled = 0, TooWide = 1, TooNarrow = 2, NoColumn = 3, PoorQuality = 4 };

// Why an object is not converted; only PoorQuality carries a report.
struct Verdict {
  VerdictKind kind = VerdictKind::NoColumn;
  std::optional<QualityReport> report;
  bool operator==(const Verdict&) const = default;
};

// The result of `analyze`: the columns (one per section, in sewing order)
// when the object converted, else the verdict.
struct Analysis {
  std::optional<std::vector<SatinColumn>> columns;
  Verdict verdict;
  bool converted() const { return columns.has_value(); }
  static Analysis converted_to(std::vector<SatinColumn> c) {
    Analysis a;
    a.columns = std::move(c);
    return a;
  }
  static Analysis rejected(VerdictKind kind, std::optional<QualityReport> report = std::nullopt) {
    Analysis a;
    a.verdict = Verdict{kind, report};
    return a;
  }
};

// The nodes of a rail: the start of its first segment, then the end of
// every segment; none for a rail without segments.
std::vector<Vec2> rail_nodes(const objects::Subpath& rail);

// Stable ascending sort of 32-bit floats in the IEEE-754 total order (-0
// before +0, NaN beyond the infinities by sign).
void sort_total_order(std::vector<float>& values);
bool total_order_less(float a, float b);

// v / |v|, or (0, 0) when 1 / |v| is not a finite positive number.
Vec2 unit_or_zero(Vec2 v);

}  // namespace satin_convert
