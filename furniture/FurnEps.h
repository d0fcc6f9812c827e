// The tolerance lengths and positions of furniture models are compared with.
#pragma once

#include "geometry/GeomConsts.h"

inline constexpr double Eps = GeomAccuracy;
