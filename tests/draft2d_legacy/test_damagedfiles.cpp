// Damaged sheets and fragments met in use (a shipped fragment cut in half, a
// generated assembly sheet cut inside a record header, a block short of the
// records it announces) are refused whole: the reader's structure error, and
// nothing of them kept to be saved over the file.
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/TypebufOkn.h"

#include "LegacyFixtures.h"

#include <QDir>
#include <QFile>

extern const char LegacyGoldenDir[];

namespace {

QByteArray DamagedInput(const char *Name)
{
    QFile f(QDir(QString::fromUtf8(LegacyGoldenDir)).filePath(QStringLiteral("../damaged/") + QString::fromLatin1(Name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name;
    return f.readAll();
}

} // namespace

TEST_F(LegacyTest, DamagedSheetsAndFragmentsAreRefused)
{
    const QString structure = QStringLiteral("Ошибка в структуре файла");
    for (const char *name : {"stamp-fragment-cut-in-half.frw", "block-announces-5-lines-holds-2.frw",
                             "block-announces-5-lines-holds-2-plus-3-bytes.frw"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = DamagedInput(name);
        ASSERT_FALSE(bytes.isEmpty());
        TOblBufer buf(TempLayerNumber);
        TStringStream in(bytes);
        EXPECT_FALSE(TRWFiles::ReadFrgFromStream(in, buf));
        EXPECT_EQ(DraftState().PendingError, structure);
    }
    const QByteArray sheet = DamagedInput("assembly-sheet-cut-at-7321-bytes.ldw");
    ASSERT_EQ(sheet.size(), 7321);
    // Any cut inside the header of the record that follows 7,317 bytes.
    for (const qsizetype cut : {7318, 7319, 7320, 7321}) {
        SCOPED_TRACE(cut);
        TOblOkn doc(QString(), 1);
        TStringStream in(sheet.left(cut));
        EXPECT_FALSE(TRWFiles::ReadLDWFromStream(in, &doc));
        EXPECT_EQ(DraftState().PendingError, structure);
    }
}
