// Damaged sheets and fragments met in use (a shipped fragment cut in half, a
// generated assembly sheet cut inside a record header, a block short of the
// records it announces, random bytes written over the middle, coordinates
// that are no numbers, a block of a negative count) are refused whole: the
// reader's structure error, and nothing of them kept to be saved over the
// file. Every sheet and fragment the tests keep as sound still reads.
#include "draft2d/model/RWFiles.h"

#include "draft2d/model/TypebufOkn.h"

#include "LegacyFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

extern const char LegacyGoldenDir[];

namespace {

QByteArray DamagedInput(const char *Name)
{
    QFile f(QDir(QString::fromUtf8(LegacyGoldenDir)).filePath(QStringLiteral("../damaged/") + QString::fromLatin1(Name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Name;
    return f.readAll();
}


// Reads Bytes as a sheet or a fragment by the name's extension: True when
// read, else the reader's error, a stream error included.
bool ReadAsNamed(const QString &Name, const QByteArray &Bytes, QString &Error)
{
    TStringStream in(Bytes);
    try {
        bool ok;
        if (Name.endsWith(QLatin1String(".ldw"))) {
            TOblOkn doc(QString(), 1);
            ok = TRWFiles::ReadLDWFromStream(in, &doc);
        } else {
            TOblBufer buf(TempLayerNumber);
            ok = TRWFiles::ReadFrgFromStream(in, buf);
        }
        Error = DraftState().PendingError;
        return ok;
    } catch (const EStreamError &e) {
        Error = e.Message();
        return false;
    }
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

TEST_F(LegacyTest, BytesThatCannotBeASheetAreRefused)
{
    for (const char *name : {"fragment-128-random-bytes-in-middle.frw", "sheet-nan-coordinates.ldw",
                             "fragment-nan-coordinates.frw", "sheet-block-count-negative.ldw",
                             "stamp-fragment-block-count-minus-1.frw"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = DamagedInput(name);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        EXPECT_FALSE(ReadAsNamed(QString::fromLatin1(name), bytes, error));
        EXPECT_EQ(error, QStringLiteral("Ошибка в структуре файла"));
    }
}

// The sheets and fragments the tests compare with or open (generated sheets
// of panels, assemblies and bodies, the dimension editor's sheet) read whole.
TEST_F(LegacyTest, EverySoundSheetAndFragmentOfTheTestsReads)
{
    const QString tests = QDir(QString::fromUtf8(LegacyGoldenDir)).absoluteFilePath(QStringLiteral("../.."));
    QDirIterator it(tests, {QStringLiteral("*.ldw"), QStringLiteral("*.frw")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QLatin1String("/damaged/")))
            continue;
        SCOPED_TRACE(file.toStdString());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        EXPECT_TRUE(ReadAsNamed(file, f.readAll(), error)) << error.toStdString();
        ++files;
    }
    EXPECT_GE(files, 7);
}

// Random bytes that fall wholly on the unused tail of a fixed-width text
// (here the empty text before a dimension's value) change nothing the file
// means: the sheet reads as it did before they were written, and nothing can
// tell them from what an older writer left there.
TEST_F(LegacyTest, JunkInATextFieldsUnusedBytesIsNoDamage)
{
    const QByteArray junk = DamagedInput("assembly-sheet-128-random-bytes-in-middle.ldw");
    QByteArray zeroed = junk;
    const qsizetype at = 0x3ebd;   // the 128 bytes, inside a 256-byte field holding no text
    ASSERT_EQ(zeroed.mid(at + 128, 16), QByteArray(16, '\0'));
    zeroed.replace(at, 128, QByteArray(128, '\0'));
    auto saved = [](const QByteArray &Bytes) {
        TOblOkn doc(QString(), 1);
        TStringStream in(Bytes);
        EXPECT_TRUE(TRWFiles::ReadLDWFromStream(in, &doc)) << DraftState().PendingError.toStdString();
        TMemoryStream ms;
        TVtStreamWrapper w(&ms);
        TRWFiles::WriteOblToStream(doc, w);
        return ms.ToByteArray();
    };
    const QByteArray a = saved(junk);
    EXPECT_EQ(a.size(), junk.size());
    EXPECT_EQ(a, saved(zeroed));
}
