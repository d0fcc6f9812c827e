// The explanatory drawings of the fitting kinds (a fitting's outline with its
// dimension letters), shown by the fitting editor frames. They are the
// program's own pictures, kept among its resources under "FurnDB".
#pragma once

#include <QString>

class QLabel;

class TFurnDBKernel
{
public:
    TFurnDBKernel() = delete;

    // Shows the drawing ResName in Image, centred at its own size; an empty
    // or unknown name, or data that is no picture, leaves the image empty.
    // When the drawings are missing altogether the user is told once per run
    // ("Библиотека Pomerel.dll не найдена") and every image stays empty.
    static void LoadImageR(QLabel *Image, const QString &ResName);
    // Whether a drawing of that name exists.
    static bool HasImage(const QString &ResName);

    // Where the drawings are looked for (a resource folder ending in "/"); a
    // change makes the next LoadImageR look again. For the tests.
    static void SetPictureFolder(const QString &Folder);
    static const QString DefaultFolder;
};
