// Enumerations of the door model that designs store by name (hence the
// meta-object); kept apart from the geometry headers the meta-object
// compiler cannot read.
#pragma once

#include <QObject>

namespace DoorEnums {
Q_NAMESPACE
// How a hinged door lies against a side: on the side, over half of a middle
// post, inside the niche; stFromParams only in a cabinet's per-side data
// (take the design's own value).
enum TRailParamsOpenSetupType : int { stAddSide, stAddCenter, stInside, stFromParams };
Q_ENUM_NS(TRailParamsOpenSetupType)
} // namespace DoorEnums
using namespace DoorEnums;
