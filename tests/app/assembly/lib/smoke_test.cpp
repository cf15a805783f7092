/*
 * Passes once the test program compiles, links with the library and starts.
 */
#include <gtest/gtest.h>

#include "app/lib/lib.h"

TEST(Smoke, LibraryLinks) { SUCCEED(); }
