#pragma once
// Test support that should not know the layer above.
#include "lower/lower.h"
#include "upper/upper.h"
