/*
 * Compiles the copy, move and destroy code of the style types once, and provides what the kind and
 * fill pickers need: names, default values and switches. Enum values double as variant indexes
 * here, so the casts and the name table depend on the enum and the variant keeping one order. Both
 * switch functions start from the default builders and then adjust the few values that carry over
 * or depend on the choice.
 */
#include "model/objects/style.h"

#include <array>

namespace objects {

FillAlgorithm::FillAlgorithm() = default;
FillAlgorithm::FillAlgorithm(const FillAlgorithm&) = default;
// Being noexcept lets a std::vector move its elements when it grows instead of copying their
// patterns.
FillAlgorithm::FillAlgorithm(FillAlgorithm&&) noexcept = default;
FillAlgorithm& FillAlgorithm::operator=(const FillAlgorithm&) = default;
FillAlgorithm& FillAlgorithm::operator=(FillAlgorithm&&) noexcept = default;
FillAlgorithm::~FillAlgorithm() = default;
StitchStyle::StitchStyle() = default;
StitchStyle::StitchStyle(const StitchStyle&) = default;
StitchStyle::StitchStyle(StitchStyle&&) noexcept = default;
StitchStyle& StitchStyle::operator=(const StitchStyle&) = default;
StitchStyle& StitchStyle::operator=(StitchStyle&&) noexcept = default;
StitchStyle::~StitchStyle() = default;

style::Fill::Fill() = default;
style::Fill::Fill(const Fill&) = default;
style::Fill::Fill(Fill&&) noexcept = default;
style::Fill& style::Fill::operator=(const Fill&) = default;
style::Fill& style::Fill::operator=(Fill&&) noexcept = default;
style::Fill::~Fill() = default;
bool style::Fill::operator==(const Fill&) const = default;

namespace {

// Indexed by the StitchKind value, so the order must match the enum: SatinColumn is 7 and entry 7
// is "Satin column".
constexpr std::array<std::string_view, kStitchKindCount> kKindNames = {
    "Running", "Bean",         "Zigzag", "Wide run", "Fill",       "Guide",
    "Stop",    "Satin column", "Manual", "Appliqué", "Decorative", "Motif",
};

}  // namespace

// Going through as_variant() selects std::variant's comparison, which needs the same alternative
// and equal fields. A plain a == b here would call this function again without end.
bool operator==(const FillAlgorithm& a, const FillAlgorithm& b) {
  return a.as_variant() == b.as_variant();
}

bool operator==(const StitchStyle& a, const StitchStyle& b) {
  return a.as_variant() == b.as_variant();
}

std::string_view kind_name(StitchKind kind) {
  auto i = static_cast<std::size_t>(kind);
  // A value past the table, such as 200 cast to StitchKind, gives an empty view instead of a read
  // out of bounds.
  return i < kKindNames.size() ? kKindNames[i] : std::string_view{};
}

// The objects:: qualifier is needed because the member's name hides the free function.
std::string_view StitchStyle::kind_name() const { return objects::kind_name(kind()); }

StitchStyle default_style(StitchKind kind) {
  switch (kind) {
    case StitchKind::Running: return StitchStyle::Running{};
    case StitchKind::Bean: return StitchStyle::Bean{};
    case StitchKind::Zigzag: return StitchStyle::Zigzag{};
    case StitchKind::WideRun: return StitchStyle::WideRun{};
    case StitchKind::Fill: return StitchStyle::Fill{};
    case StitchKind::Guide: return StitchStyle::Guide{};
    case StitchKind::Stop: return StitchStyle::Stop{};
    case StitchKind::SatinColumn: return StitchStyle::SatinColumn{};
    case StitchKind::Manual: return StitchStyle::Manual{};
    case StitchKind::Applique: return StitchStyle::Applique{};
    case StitchKind::Decorative: return StitchStyle::Decorative{};
    case StitchKind::Motif: return StitchStyle::Motif{};
  }
  // Reached only by a value outside the enum, which yields Running.
  return StitchStyle{};
}

StitchStyle switch_kind(const StitchStyle& current, StitchKind kind) {
  StitchStyle next = default_style(kind);
  if (kind == StitchKind::Motif) {
    if (const auto* zz = current.get_if<StitchStyle::Zigzag>()) {
      // Cannot be null, since default_style has just built a Motif.
      auto* motif = next.get_if<StitchStyle::Motif>();
      motif->width_mm = zz->width_mm;
      motif->align = zz->align;
    }
  }
  return next;
}

FillKind fill_kind(const FillAlgorithm& a) { return static_cast<FillKind>(a.index()); }

FillAlgorithm default_fill_algorithm(FillKind kind) {
  switch (kind) {
    case FillKind::Parallel: return FillAlgorithm::Parallel{};
    case FillKind::Circular: return FillAlgorithm::Circular{};
    case FillKind::Spiral: return FillAlgorithm::Spiral{};
    case FillKind::Meander: return FillAlgorithm::Meander{};
    case FillKind::Satin: return FillAlgorithm::Satin{};
  }
  return FillAlgorithm{};
}

void switch_fill_algorithm(style::Fill& fill, FillKind kind) {
  // Inset, guides, fill rule and gradient stay as they are. Leaving Meander later does not turn
  // the underlay switches back on.
  fill.algorithm = default_fill_algorithm(kind);
  if (kind == FillKind::Meander) {
    fill.underlay.contour = false;
    fill.underlay.tatami = false;
  }
}

FillGradient default_fill_gradient(const style::Fill& fill, Rgb thread_color,
                                   const std::optional<ColorSource>& thread_source) {
  FillGradient g;
  g.stops.push_back(GradientStop{0.0f, thread_color, thread_source});
  g.stops.push_back(GradientStop{1.0f, Rgb{255, 255, 255}, std::nullopt});
  g.angle_deg = 90.0f;
  if (const auto* p = fill.algorithm.get_if<FillAlgorithm::Parallel>()) {
    // The sum is not wrapped to a full turn: an angle of 300 gives 390.
    g.angle_deg = p->angle_deg + 90.0f;
  } else if (const auto* s = fill.algorithm.get_if<FillAlgorithm::Satin>()) {
    g.angle_deg = s->angle_deg + 90.0f;
  }
  g.shape = GradientShape::Linear;
  g.blend = 1.0f;
  return g;
}

}  // namespace objects
