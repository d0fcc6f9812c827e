// The tolerance the furniture units compare lengths and positions with.
#pragma once

#include "geometry/GeomConsts.h"

inline constexpr double Eps = GeomAccuracy;
