/*
 * Holds the fixed data behind the tie patterns and trim rules: names, default sizes and point
 * lists. The lookups index the tables by enum value, and the parsers search the same tables
 * through stored_name, so writing a name and parsing it back gives the same value. All data is
 * constant and has static lifetime, so the returned views and spans stay valid.
 */
#include "model/project_settings/settings.h"

#include <array>

namespace project_settings {

namespace {

struct TieInfo {
  std::string_view stored;
  std::string_view shown;
  float default_size;
};

// Rows must stay in the order of the TiePattern values, because info() uses the value as the
// index.
constexpr std::array<TieInfo, 5> kTieInfo = {{
    {"BackAndForth", "Back and forth", 0.4f},
    {"Star", "Star", 0.3f},
    {"Cross", "Cross", 0.3f},
    {"Triangle", "Triangle", 0.3f},
    {"Zigzag", "Zigzag", 0.3f},
}};

// The constants are stored as written (0.866, 0.707), not as exact roots, so
// the export and the dialog preview sew exactly the same points.
constexpr objects::Vec2 kBackAndForth[] = {{1.0f, 0.0f}, {0.0f, 0.0f}};
// The tie point is not listed as a start, but each shape ends on it at (0, 0), so repeats can be
// joined end to end.
constexpr objects::Vec2 kStar[] = {{1.0f, 0.0f},     {0.0f, 0.0f}, {-0.5f, 0.866f},
                                   {0.0f, 0.0f},     {-0.5f, -0.866f}, {0.0f, 0.0f}};
constexpr objects::Vec2 kCross[] = {{0.707f, 0.707f},   {0.0f, 0.0f}, {-0.707f, -0.707f},
                                    {0.0f, 0.0f},       {-0.707f, 0.707f}, {0.0f, 0.0f},
                                    {0.707f, -0.707f},  {0.0f, 0.0f}};
constexpr objects::Vec2 kTriangle[] = {{0.866f, 0.5f}, {0.866f, -0.5f}, {0.0f, 0.0f}};
constexpr objects::Vec2 kZigzag[] = {{0.5f, 0.5f}, {1.0f, -0.5f}, {1.5f, 0.0f},
                                     {1.0f, 0.5f}, {0.5f, -0.5f}, {0.0f, 0.0f}};

struct TrimInfo {
  std::string_view stored;
  std::string_view shown;
};

constexpr std::array<TrimInfo, 3> kTrimInfo = {{
    {"Auto", "By length"},
    {"Always", "Always"},
    {"Never", "Never"},
}};

// The modulo keeps a value outside the enum inside the table: 5 reads row 0.
const TieInfo& info(TiePattern p) { return kTieInfo[static_cast<std::size_t>(p) % kTieInfo.size()]; }
const TrimInfo& info(TrimAfter t) { return kTrimInfo[static_cast<std::size_t>(t) % kTrimInfo.size()]; }

}  // namespace

std::string_view stored_name(TiePattern p) { return info(p).stored; }
std::string_view display_name(TiePattern p) { return info(p).shown; }
float default_size_mm(TiePattern p) { return info(p).default_size; }

std::optional<TiePattern> tie_pattern_from_stored(std::string_view name) {
  // The comparison is exact, so "star" does not match "Star".
  for (TiePattern p : kAllTiePatterns)
    if (stored_name(p) == name) return p;
  return std::nullopt;
}

std::span<const objects::Vec2> unit_shape(TiePattern p) {
  switch (p) {
    case TiePattern::BackAndForth: return kBackAndForth;
    case TiePattern::Star: return kStar;
    case TiePattern::Cross: return kCross;
    case TiePattern::Triangle: return kTriangle;
    case TiePattern::Zigzag: return kZigzag;
  }
  // Reached only by a value outside the enum.
  return kBackAndForth;
}

std::string_view stored_name(TrimAfter t) { return info(t).stored; }
std::string_view display_name(TrimAfter t) { return info(t).shown; }

std::optional<TrimAfter> trim_after_from_stored(std::string_view name) {
  for (TrimAfter t : kAllTrimAfter)
    if (stored_name(t) == name) return t;
  return std::nullopt;
}

}  // namespace project_settings
