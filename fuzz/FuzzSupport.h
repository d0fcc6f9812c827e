// What the fuzz targets share: a failed check ends the run as a crash that
// libFuzzer keeps, and the first input byte chooses what a target does.
#pragma once

#include "platform/Classes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline void FuzzCheck(bool Ok)
{
    if (!Ok)
        std::abort();
}

// Splits off the mode byte; false for an empty input.
inline bool FuzzTakeMode(const uint8_t *&Data, size_t &Size, uint8_t &Mode)
{
    if (Size < 1)
        return false;
    Mode = Data[0];
    ++Data;
    --Size;
    return true;
}

// The bytes a list writes with SaveToStream.
template <class L>
QByteArray FuzzSavedBytes(const L &List)
{
    TMemoryStream ms;
    List.SaveToStream(ms);
    return ms.ToByteArray();
}

// Writes the input as the file a reader under test opens.
inline void FuzzWriteFile(const QString &FileName, const uint8_t *Data, size_t Size)
{
    QFile f(FileName);
    FuzzCheck(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FuzzCheck(f.write(reinterpret_cast<const char *>(Data), qint64(Size)) == qint64(Size));
}

// The bytes of a file the target wrote or had written; a file that is gone
// fails the run.
inline QByteArray FuzzReadFile(const QString &FileName)
{
    QFile f(FileName);
    FuzzCheck(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
