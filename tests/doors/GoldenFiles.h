// The golden stored forms of the door designs: a document's bytes compared
// with its file in the golden folder (written instead with TV_WRITE_GOLDEN=1).
#pragma once

#include "core/XBSFormat.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QFile>

extern const char DoorsGoldenDir[];

inline QByteArray DocBytes(TXBSDoc &Doc)
{
    TMemoryStream s;
    Doc.SaveToStream(s);
    return QByteArray(static_cast<const char *>(s.Memory()), static_cast<qsizetype>(s.Size()));
}

inline void ExpectGoldenBytes(const QByteArray &Bytes, const char *FileName)
{
    const QString path = QString::fromUtf8(DoorsGoldenDir) + QLatin1Char('/') + QString::fromUtf8(FileName);
    QFile f(path);
    if (qEnvironmentVariableIntValue("TV_WRITE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Bytes);
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(Bytes, f.readAll());
}
