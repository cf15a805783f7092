#pragma once
// The design's project settings: tie-in/tie-off stitches, the trim rule and
// hoop alignment marks. Plain value records carried by the object list and
// saved with the design under "settings".

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "model/objects/path.h"

namespace project_settings {

// The shape sewn as a tie. Stored as one byte; the stored names are written
// to the design file.
enum class TiePattern : std::uint8_t {
  BackAndForth = 0,
  Star = 1,
  Cross = 2,
  Triangle = 3,
  Zigzag = 4,
};

inline constexpr TiePattern kAllTiePatterns[] = {
    TiePattern::BackAndForth, TiePattern::Star, TiePattern::Cross,
    TiePattern::Triangle, TiePattern::Zigzag};

// Name written to the design file ("BackAndForth", "Star", ...).
std::string_view stored_name(TiePattern p);
// Name shown to the user ("Back and forth", "Star", ...).
std::string_view display_name(TiePattern p);
// The size the settings dialog switches to when this pattern is picked.
float default_size_mm(TiePattern p);
// Parses a stored name; absent for anything that is not one exactly.
std::optional<TiePattern> tie_pattern_from_stored(std::string_view name);

// The points of one repeat of the pattern, in units of the tie size,
// relative to the tie point: x along the direction the tie is laid, y across.
std::span<const objects::Vec2> unit_shape(TiePattern p);

// When the thread is cut between objects.
enum class TrimAfter : std::uint8_t {
  Auto = 0,
  Always = 1,
  Never = 2,
};

inline constexpr TrimAfter kAllTrimAfter[] = {TrimAfter::Auto, TrimAfter::Always,
                                              TrimAfter::Never};

std::string_view stored_name(TrimAfter t);
std::string_view display_name(TrimAfter t);
std::optional<TrimAfter> trim_after_from_stored(std::string_view name);

struct TieSettings {
  bool tie_in = true;
  bool tie_off = true;
  TiePattern pattern = TiePattern::BackAndForth;
  float scale_mm = 0.4f;
  std::uint64_t repeats = 2;
  bool operator==(const TieSettings&) const = default;
};

struct TrimSettings {
  TrimAfter after = TrimAfter::Auto;
  // Under Auto, jumps up to this length are carried and longer ones cut;
  // 0 cuts every jump.
  float jump_mm = 0.0f;
  bool operator==(const TrimSettings&) const = default;
};

struct ProjectSettings {
  TieSettings ties;
  TrimSettings trim;
  bool hoop_alignment_marks = false;
  bool operator==(const ProjectSettings&) const = default;
};

}  // namespace project_settings
