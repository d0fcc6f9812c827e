// Helpers of the drawing generator shared by its sheets and objects.
#pragma once

#include <QString>

class TObject3D;

namespace drawings {

class TDrawingCalc
{
public:
    // A position as drawings show it: a text that is a 32-bit integer with at
    // least three digits, zero-filled (7 -> "007", -5 -> "-005"); any other
    // text unchanged.
    static QString GetArtPosFormat(const QString &AArtPos);
    // GetArtPosFormat of the object's position text.
    static QString GetObjArtPosFormat(const TObject3D &Obj);
};

} // namespace drawings
