#include "app/drawing/text_box/outline_font.h"

#include <gtest/gtest.h>

namespace {

using namespace text_box::layout;

// The bundled faces keep their kerning in the positioning table only: "AV"
// and "To" close up, "AA" keeps the plain advance.
TEST(OutlineFont, BundledFacesKernFromThePositioningTable) {
  for (const bool bold : {false, true}) {
    const auto face = bundled_face(bold);
    ASSERT_TRUE(face);
    const float plain = outline_advances(*face, U"AA", 0.01f, 0.0f)[0];
    EXPECT_LT(outline_advances(*face, U"AV", 0.01f, 0.0f)[0], plain) << bold;
    EXPECT_LT(outline_advances(*face, U"To", 0.01f, 0.0f)[0], outline_advances(*face, U"Tl", 0.01f, 0.0f)[0])
        << bold;
    // A line feed breaks the pair.
    EXPECT_FLOAT_EQ(outline_advances(*face, U"A\nV", 0.01f, 0.0f)[0], plain) << bold;
  }
}

}  // namespace
