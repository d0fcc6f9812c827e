// Pictures of the 3D views as files: ".jpg"/".jpeg" (JPEG) and ".bmp".
#pragma once

class QImage;
class QString;

// The image format of a picture file's extension (".jpg", ".jpeg", ".bmp",
// any case), or null for another one.
const char *PictureFileFormat(const QString &FileName);
// Writes Bitmap in Format through a safe save: a failed write raises
// EWriteError and leaves an older file of that name as it was.
void SavePictureFile(const QImage &Bitmap, const QString &FileName, const char *Format);
