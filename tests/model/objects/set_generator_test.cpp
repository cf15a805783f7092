/*
 * Checks that set_generator treats the id as the key: a known id gets its source replaced at its
 * old position, and a new id goes to the end of the list.
 */
#include <gtest/gtest.h>

#include "model/objects/object_list.h"

namespace objects {
namespace {

TEST(SetGenerator, ReplacesTheSourceInPlaceOrAppends) {
  ObjectList list;
  qr::QrParams first;
  first.text = "one";
  pixel_art::PixelArtParams art;
  art.w = 2;
  list.set_generator(5, first);
  list.set_generator(9, art);
  qr::QrParams second;
  second.text = "two";
  list.set_generator(5, second);
  ASSERT_EQ(list.generators.size(), 2u);
  EXPECT_EQ(list.generators[0].id, 5u);
  EXPECT_EQ(std::get<qr::QrParams>(list.generators[0].source).text, "two");
  EXPECT_EQ(list.generators[1].id, 9u);
  // A new kind under an existing id replaces the old source too.
  list.set_generator(9, second);
  EXPECT_TRUE(std::holds_alternative<qr::QrParams>(list.generators[1].source));
  // Id 3 lands after 5 and 9, so the list keeps insertion order, not id order.
  list.set_generator(3, art);
  ASSERT_EQ(list.generators.size(), 3u);
  EXPECT_EQ(list.generators[2].id, 3u);
}

}  // namespace
}  // namespace objects
