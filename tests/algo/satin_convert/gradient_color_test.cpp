/*
 * Checks the colour a gradient gives at a position, using a table of stops, positions and expected
 * results. The rows cover interpolation with rounding, positions outside the stops, coinciding
 * stops and input that is unsorted or not a number.
 */
#include "algo/satin_convert/gradient_color.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace satin_convert {
namespace {

using objects::GradientStop;
using objects::Rgb;

GradientStop stop(float pos, Rgb c) { return GradientStop{pos, c, std::nullopt}; }

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kA{10, 20, 30}, kB{200, 200, 200}, kC{1, 2, 3},
    kD{4, 5, 6}, kE{7, 8, 9};

struct Case {
  const char* name;
  std::vector<GradientStop> stops;
  float x;
  Rgb expected;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();

// In the unsorted row the stop at 0.8 decides for x = 0.6: the fraction is 0.6 / 0.8 = 0.75, so
// red is 63.75, rounded to 64, and blue 191.25, rounded to 191. Two stops both at 0.5 give the
// first colour, yet three stops ending in such a pair give the last, so the clamp to the first
// stop outranks the clamp to the last.
const Case kCases[] = {
    {"no stops", {}, 0.5f, {0, 0, 0}},
    {"single stop below", {stop(0.5f, kA)}, -3.0f, kA},
    {"single stop above", {stop(0.5f, kA)}, 3.0f, kA},
    {"middle rounds half up", {stop(0, kRed), stop(1, kBlue)}, 0.5f, {128, 0, 128}},
    {"before the first", {stop(0, kRed), stop(1, kBlue)}, -1.0f, kRed},
    {"after the last", {stop(0, kRed), stop(1, kBlue)}, 2.0f, kBlue},
    {"quarter", {stop(0, kRed), stop(1, kBlue)}, 0.25f, {191, 0, 64}},
    {"equal positions, first of the pair",
     {stop(0.25f, kC), stop(0.5f, kD), stop(0.5f, kE), stop(1.0f, kA)}, 0.5f, kD},
    {"only two stops at one position", {stop(0.5f, kD), stop(0.5f, kE)}, 0.5f, kD},
    {"three stops, last two equal", {stop(0.25f, kC), stop(0.5f, kD), stop(0.5f, kE)}, 0.5f, kE},
    {"span below 1e-6", {stop(0.3f, kA), stop(0.3000001f, kB)}, 0.30000005f, kA},
    {"not a number", {stop(0, kRed), stop(1, kBlue)}, kNan, kBlue},
    // Unsorted stops are taken as given: the first stop from the second on
    // at or beyond x decides.
    {"unsorted", {stop(0.0f, kRed), stop(0.8f, kBlue), stop(0.4f, kA), stop(1.0f, kB)}, 0.6f,
     {64, 0, 191}},
};

TEST(GradientColorAt, WorkedExamples) {
  for (const auto& c : kCases) {
    // Adds the row's name to a failure message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gradient_color_at(c.stops, c.x), c.expected);
  }
}

TEST(GradientColorAt, SourcesAreIgnored) {
  std::vector<GradientStop> stops = {{0.0f, kRed, objects::ColorSource{1, "a", "p"}},
                                     {1.0f, kBlue, std::nullopt}};
  EXPECT_EQ(gradient_color_at(stops, 0.5f), (Rgb{128, 0, 128}));
}

}  // namespace
}  // namespace satin_convert
