/*
 * Fills labels with PNG drawings found by name in one folder, which starts as a resource path. The
 * first load checks that the folder exists and keeps the answer in file-level flags, so later
 * loads skip both the check and the message. Changing the folder clears the flags.
 */
#include "app/FurnDBKernel.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>

const QString TFurnDBKernel::DefaultFolder = QStringLiteral(":/FurnDB/");

namespace {
// Main thread only: the frames are its windows.
QString gFolder = TFurnDBKernel::DefaultFolder;
bool gLookedFor = false;
bool gFound = false;

QString PictureFile(const QString &ResName)
{
    // Plain joining, so the folder must end in a slash: ":/FurnDB/" and "A1" give
    // ":/FurnDB/A1.png".
    return gFolder + ResName + QStringLiteral(".png");
}
} // namespace

void TFurnDBKernel::SetPictureFolder(const QString &Folder)
{
    gFolder = Folder;
    gLookedFor = false;
    gFound = false;
}

bool TFurnDBKernel::HasImage(const QString &ResName)
{
    return !ResName.isEmpty() && QFile::exists(PictureFile(ResName));
}

void TFurnDBKernel::LoadImageR(QLabel *Image, const QString &ResName)
{
    Image->clear();
    Image->setAlignment(Qt::AlignCenter);
    Image->setScaledContents(false);
    if (!gLookedFor) {
        // Looked for once: a missing set is reported once and not sought again.
        gLookedFor = true;
        gFound = QDir(gFolder).exists();
        if (!gFound)
            TDialogs::ErrBox(TranslateText("Библиотека Pomerel.dll не найдена"));
    }
    if (!gFound || ResName.isEmpty())
        return;
    QFile f(PictureFile(ResName));
    if (!f.open(QIODevice::ReadOnly))
        return;
    QPixmap p;
    if (p.loadFromData(f.readAll()))
        Image->setPixmap(p);
}
