// The estimate of an older drafting sheet as the estimate data of a 3D model.
#pragma once

#include <QByteArray>

class TSmeta;

// A new "Estimate" document ("Article", "Materials", "Operations", "Costs")
// with Smeta's values, the root element alone in UTF-8.
QByteArray OldSmetaToEstimate(const TSmeta &Smeta);
