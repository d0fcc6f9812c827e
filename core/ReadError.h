// The error the readers raise when their data ends early or is damaged.
#pragma once

#include "platform/SysUtils.h"

#include <QString>

[[noreturn]] inline void RaiseReadError()
{
    throw EReadError(QString::fromLatin1(SysConst::SReadError));
}
