/*
 * Serves named resources as in-memory streams. A root folder is settled on first use, the type and
 * the name are appended to it as a path, and the file found there is read whole into a stream that
 * owns its bytes. The two-argument GetStream supplies that root; the three-argument one does the
 * lookup on whatever root it is given.
 */
#include "core/VortaResource.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ShippedData.h"
#include "core/VorParams.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>

namespace {

// A read-only stream that keeps its bytes.
class TResourceStream : public TPointerStream
{
public:
    explicit TResourceStream(QByteArray Data) : TPointerStream(nullptr, 0), FData(std::move(Data))
    {
        // The base is constructed before FData exists, so it starts on a null pointer and is aimed
        // at the bytes here, once the member holds them.
        SetPointer(FData.data(), FData.size());
    }

private:
    QByteArray FData;
};

// The resource root chosen by the first call (empty: none); decided once.
QString ResourceRoot()
{
    static const QString root = [] {
        for (const QString &dir : {QStringLiteral(":/VortaResource"), ShippedFile(QStringLiteral("VortaResource"))})
            if (QDir(dir).exists())
                return dir;
        TDialogs::MsgBoxFmt(TranslateText("Библиотека %s не найдена"), {QStringLiteral("VortaResource.dll")});
        return QString();
    }();
    return root;
}

} // namespace

std::unique_ptr<TStream> TVortaResource::GetStream(const QString &ResName, const QString &ResType)
{
    const QString root = ResourceRoot();
    if (root.isEmpty())
        return nullptr;
    return GetStream(root, ResName, ResType);
}

std::unique_ptr<TStream> TVortaResource::GetStream(const QString &Root, const QString &ResName, const QString &ResType)
{
    // Names stay inside their type's folder.
    if (ResName.isEmpty() || ResName.contains(QLatin1Char('/')) || ResType.contains(QLatin1Char('/')) ||
        ResName == QLatin1String("..") || ResType == QLatin1String(".."))
        return nullptr;
    QFile file(Root + QLatin1Char('/') + ResType + QLatin1Char('/') + ResName);
    // A missing file is an ordinary null result, while one that exists but cannot be opened
    // raises.
    if (!file.exists())
        return nullptr;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FormatFS(TFormatSettings::Invariant(), SysConst::SFOpenErrorEx, file.fileName(),
                                   FileDeviceErrorText(file)));
    return std::make_unique<TResourceStream>(file.readAll());
}
