#include "core/DraftModule.h"

#include <algorithm>

TDraftModuleState &DraftModuleState()
{
    static TDraftModuleState state;
    return state;
}

QString MakeValidFileName(const QString &FileName, bool NameOnly)
{
    // Characters no file name may hold on either system the suite's files
    // travel between. Over a whole path the separators (and a drive's colon)
    // are its structure and stay.
    static const QString inName = QStringLiteral("<>:\"/\\|?*");
    static const QString inPath = QStringLiteral("<>\"|?*");
    qsizetype from = 0;
    if (NameOnly)
        from = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\'))) + 1;
    const QString &forbidden = NameOnly ? inName : inPath;
    QString result = FileName;
    for (qsizetype i = from; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.unicode() < 32 || forbidden.contains(c))
            result[i] = QLatin1Char('_');
    }
    return result;
}
