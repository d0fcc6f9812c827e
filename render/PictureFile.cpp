/*
 * Chooses an image format from a file name's extension, and writes a picture by encoding it in
 * memory before any file is opened.
 */
#include "render/PictureFile.h"

#include "core/Localization.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

const char *PictureFileFormat(const QString &FileName)
{
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "JPG";
    if (ext == QLatin1String("bmp"))
        return "BMP";
    return nullptr;
}

void SavePictureFile(const QImage &Bitmap, const QString &FileName, const char *Format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoding failure raises here, before TSafeFileStream is created, so only a completely
    // encoded picture is ever written out.
    if (!Bitmap.save(&buffer, Format))
        throw EWriteError(TranslateFormat("Не удалось сохранить картинку в файл %s", FileName));
    TSafeFileStream file(FileName);
    file.WriteBuffer(bytes.constData(), bytes.size());
    file.Commit();
}
