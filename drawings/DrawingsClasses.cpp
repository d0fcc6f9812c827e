#include "drawings/DrawingsClasses.h"

#include "kernel3d/Object3D.h"

namespace drawings {

QString TDrawingCalc::GetArtPosFormat(const QString &AArtPos)
{
    // Integer text as the platform reads it: optional blanks and sign, decimal digits.
    bool ok = false;
    const int value = AArtPos.toInt(&ok, 10);
    if (!ok)
        return AArtPos;
    const QString digits = QString::number(qAbs(qint64(value))).rightJustified(3, QChar('0'));
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString TDrawingCalc::GetObjArtPosFormat(const TObject3D &Obj)
{
    return GetArtPosFormat(Obj.ArtPos());
}

} // namespace drawings
