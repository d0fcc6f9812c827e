// The library manager and the library path names.
#include "core/LibManager.h"

#include "core/Localization.h"

#include <QFileInfo>

QString NormalizeLibPath(const QString &Path)
{
    QString out;
    out.reserve(Path.size());
    for (QChar c : Path) {
        if (c == u'/')
            c = u'\\';
        if (c == u'\\' && (out.isEmpty() || out.back() == u'\\'))
            continue;
        out.append(c);
    }
    if (out.endsWith(u'\\'))
        out.chop(1);
    return out;
}

bool SameLibPath(const QString &A, const QString &B)
{
    return NormalizeLibPath(A).compare(NormalizeLibPath(B), Qt::CaseInsensitive) == 0;
}

namespace {

qsizetype LibSeparator(const QString &Name)
{
    return Name.size() < 2 ? -1 : Name.indexOf(QLatin1String(LibPathSeparator), 1);
}

} // namespace

QString ExtractLibraryFileName(const QString &Name)
{
    const qsizetype p = LibSeparator(Name);
    return p < 0 ? QString() : Name.left(p);
}

QString ExtractLibraryInnerPath(const QString &Name)
{
    const qsizetype p = LibSeparator(Name);
    return p < 0 ? Name : Name.mid(p + 2);
}

ILibrary::~ILibrary() = default;

TLibManager::TLibManager() = default;
TLibManager::~TLibManager() = default;

bool TLibManager::FileExists(const QString &FileName)
{
    if (ExtractLibraryFileName(FileName).isEmpty())
        return QFileInfo::exists(FileName);
    return false;
}

std::unique_ptr<TStream> TLibManager::OpenFileStream(const QString &FileName, uint16_t Mode)
{
    const QString lib = ExtractLibraryFileName(FileName);
    if (lib.isEmpty())
        return std::make_unique<TFileStream>(FileName, Mode == 0 ? uint16_t(fmOpenRead | fmShareDenyWrite) : Mode);
    throw ELibraryError(TranslateFormat("Библиотека %s не найдена", lib));
}

TLibManager &GetLibManager()
{
    static TLibManager manager;
    return manager;
}
