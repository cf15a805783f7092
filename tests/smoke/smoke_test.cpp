/*
 * Passes once the test program builds, links and starts.
 */
#include <gtest/gtest.h>

#include "lib.h"

TEST(Smoke, LibraryLinks) { SUCCEED(); }
