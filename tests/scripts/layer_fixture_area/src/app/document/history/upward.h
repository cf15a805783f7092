#pragma once
// A document header that reaches up into a drawing tool: the layer check
// must refuse it, although both lie in the app layer.
#include "app/drawing/ruler/ruler.h"
