#pragma once
// A model header that reaches up into the stitch engine: the layer check
// must refuse it.
#include "algo/stitches/driver.h"
