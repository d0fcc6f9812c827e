#include "editing/ScriptOptionGroup.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

TScriptSeparatorOption::TScriptSeparatorOption(TScriptOption *AOwner) : TScriptOption(AOwner)
{
    SetReadOnly(true);
    // Stored directly: a separator being made notifies nobody.
    SetEnabledSilently(false);
}

TScriptOptionGroup::TScriptOptionGroup(TScriptOption *AOwner) : TScriptOption(AOwner)
{
    SetReadOnly(true);
}

TScriptOptionGroup::~TScriptOptionGroup() = default;

void TScriptOptionGroup::SetImage(const QString &AValue)
{
    if (AValue == FImage)
        return;
    FreeImage();
    FImage = AValue;
    if (Options())
        Options()->NotifyStructureChange();
}

void TScriptOptionGroup::SetMaxHeight(int32_t AValue)
{
    if (AValue == FMaxHeight)
        return;
    FMaxHeight = AValue;
    if (Options())
        Options()->NotifyStructureChange();
}

int32_t TScriptOptionGroup::Width()
{
    LoadImage();
    return FPicture.width();
}

int32_t TScriptOptionGroup::Height()
{
    LoadImage();
    return FPicture.height();
}

void TScriptOptionGroup::Draw(QPainter &Canvas, const QRect &Rect)
{
    LoadImage();
    if (!FPicture.isNull())
        Canvas.drawImage(Rect, FPicture);
}

void TScriptOptionGroup::LoadImage()
{
    if (FImageLoaded)
        return;
    FImageLoaded = true;
    if (FImage.isEmpty())
        return;
    const QString path = Options() ? Options()->AbsolutePath(FImage) : FImage;
    const QByteArray ext = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(path);
    if (ext == "wmf" || ext == "emf") {
        // No reader of this platform draws metafiles unless one is installed
        // for the format; without it the group shows no picture.
        if (!QImageReader::supportedImageFormats().contains(ext))
            return;
        reader.setFormat(ext);
    }
    // A missing or unreadable file leaves no picture (QImage null: 0 x 0).
    FPicture = reader.read();
}

void TScriptOptionGroup::FreeImage()
{
    FPicture = QImage();
    FImageLoaded = false;
}
