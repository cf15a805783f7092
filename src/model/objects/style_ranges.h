#pragma once
// The ranges the stitch-style editor offers for the lengths, fractions and
// scales of a style. The side panel draws its fields with these ranges and
// the design loader clamps every style it reads (designs, presets, library
// files, stitch fonts) into them, so that no file can hold a style the
// editor could not set: a pull compensation of 10^38 mm would otherwise put
// stitches that far away, and splitting them for a machine would never end.

#include <cmath>

namespace objects {

struct StitchStyle;

namespace style_range {

// A closed range of a field, in the field's own unit.
struct Range {
  float lo;
  float hi;
  // v kept within the range; a value that is not a number becomes `fallback`.
  float clamp(float v, float fallback) const {
    if (std::isnan(v)) return fallback;
    return v < lo ? lo : v > hi ? hi : v;
  }
};

// Running and bean stitch length; the redwork join gap.
inline constexpr Range kRunSpacing{0.1f, 10.0f};
inline constexpr Range kJoinGap{0.05f, 3.0f};
// A fraction the editor sets between 0 and 1: random length, wiggle, blend.
inline constexpr Range kFraction{0.0f, 1.0f};
// The stagger offset of tatami rows, a fraction of the stitch length. The
// loader leaves it as read: 0 turns the stagger off (files without the key
// read it so), and the rows take it modulo one stitch.
inline constexpr Range kStaggerFraction{0.05f, 1.0f};
// Pull compensation of zigzags, satin columns, satin fills and borders.
inline constexpr Range kPullComp{0.0f, 1.0f};
// Where a band sits on its path: 1 left of it, -1 right of it.
inline constexpr Range kAlign{-1.0f, 1.0f};

inline constexpr Range kZigzagSpacing{0.2f, 20.0f};
inline constexpr Range kZigzagWidth{0.5f, 20.0f};
inline constexpr Range kZigzagMaxStitch{1.0f, 20.0f};

inline constexpr Range kWideRunRowSpacing{0.1f, 3.0f};

// Rows and rings of parallel, circular and spiral fills.
inline constexpr Range kFillSpacing{0.1f, 10.0f};
// Stitch length of fill rows and wide runs, with their optional limits.
inline constexpr Range kStitchLength{0.3f, 20.0f};
inline constexpr Range kMinStitch{0.1f, 5.0f};
inline constexpr Range kMaxStitch{0.5f, 20.0f};
// A row pattern's scale, in times its own size.
inline constexpr Range kPatternScale{0.1f, 10.0f};
inline constexpr Range kMaxLink{0.0f, 12.0f};

inline constexpr Range kMeanderSpacing{0.5f, 15.0f};
inline constexpr Range kMeanderStitch{0.5f, 6.0f};
inline constexpr Range kMeanderScale{0.2f, 5.0f};
inline constexpr Range kMeanderMaxLink{0.0f, 300.0f};

// Satin columns and satin fills; a max stitch of 0 switches splitting off.
inline constexpr Range kSatinSpacing{0.05f, 5.0f};
inline constexpr Range kSatinMaxStitch{0.0f, 12.0f};

// The fill's inset and the underlay's inset, fill and satin alike.
inline constexpr Range kInset{0.0f, 10.0f};
// Underlay rows: tatami underlay spacing, satin run and zigzag spacing.
inline constexpr Range kUnderlaySpacing{0.5f, 10.0f};

inline constexpr Range kPlacementSpacing{0.5f, 10.0f};
inline constexpr Range kTackdownSpacing{1.0f, 20.0f};
inline constexpr Range kTackdownWidth{0.5f, 6.0f};
inline constexpr Range kBorderSpacing{0.2f, 4.0f};
inline constexpr Range kBorderWidth{1.0f, 12.0f};

inline constexpr Range kDecorativeSize{1.0f, 100.0f};
inline constexpr Range kDecorativeWidth{0.1f, 5.0f};
inline constexpr Range kDecorativeGap{0.0f, 50.0f};
inline constexpr Range kCurveStep{0.2f, 5.0f};

inline constexpr Range kMotifWidth{0.5f, 40.0f};
// A motif's repeat along its column: length in times its own, bare spacing.
inline constexpr Range kMotifLengthScale{0.1f, 10.0f};
inline constexpr Range kMotifSpacing{0.0f, 100.0f};

}  // namespace style_range

// Clamps every length, fraction and scale of the style (the stagger offset
// aside) into the range the editor offers for it (a motif's placement included, not the motif's own
// objects, which were clamped when they were read). A value that is not a
// number becomes the field's default.
void clamp_style_ranges(StitchStyle& style);

}  // namespace objects
