#include "core/UnreadFileGuard.h"

#include "core/Localization.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

void TUnreadFileGuard::Loaded(const QString &FileName, bool Failed)
{
    if (Failed && QFileInfo::exists(FileName))
        FFileName = FileName;
    else
        FFileName.clear();
}

void TUnreadFileGuard::Saved(const QString &FileName)
{
    if (FileName == FFileName)
        FFileName.clear();
}

void TUnreadFileGuard::CheckOverwrite(const QString &FileName, const char *MessageFormat) const
{
    if (Failed() && FileName == FFileName && QFileInfo::exists(FileName))
        throw EWriteError(TranslateFormat(MessageFormat, FileName));
}
