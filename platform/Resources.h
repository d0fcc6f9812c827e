// Named raw-data resources compiled into the program. A resource "NAME" is a
// Qt resource file ":/rcdata/NAME" added by the library or program that
// ships it.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>

TV_DECLARE_EXCEPTION(EResNotFound, Exception);

// EResNotFound "Resource %s not found" when the program holds no such resource.
QByteArray LoadResourceData(const QString &ResName);
