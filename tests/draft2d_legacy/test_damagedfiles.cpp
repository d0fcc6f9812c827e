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

// The sheet and fragment seeds that are no sound file: cut, damaged, noise,
// nested past the bound, a sheet read as a fragment, an older panel record
// the fixture's model does not take, and the damaged files above.
bool RefusedSeed(const QString &Name)
{
    static const QStringList refused = {
        QStringLiteral("assembly-sheet-32-random-bytes-a-line-dropped"), QStringLiteral("assembly-sheet-cut-at-7321-bytes"),
        QStringLiteral("block-announces-5-lines-holds-2"), QStringLiteral("block-announces-5-lines-holds-2-plus-3-bytes"),
        QStringLiteral("fragment-128-random-bytes-in-middle"), QStringLiteral("fragment-cut"),
        QStringLiteral("fragment-deep"), QStringLiteral("fragment-from-sheet"),
        QStringLiteral("fragment-line-at-x-1e12"), QStringLiteral("fragment-nan-coordinates"),
        QStringLiteral("fragment-noise"), QStringLiteral("fragment-scale-nan"),
        QStringLiteral("hole-table-fragment-32-random-bytes-an-element-dropped"),
        QStringLiteral("sheet-block-count-negative"), QStringLiteral("sheet-cut"),
        QStringLiteral("sheet-empty-estimate-written-zeros"),
        QStringLiteral("sheet-nan-coordinates"), QStringLiteral("sheet-panel-76"),
        QStringLiteral("sheet-scale-inf"), QStringLiteral("stamp-fragment-block-count-minus-1"),
        QStringLiteral("stamp-fragment-cut-in-half")};
    return refused.contains(Name);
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

// Bytes that make a record of no element (a line at x = 1e12 beside two
// sound ones, random bytes over a generated sheet's line and over a hole
// table's element) are damage too: read on, the element would be lost
// without a word.
TEST_F(LegacyTest, BytesThatCannotBeASheetAreRefused)
{
    for (const char *name : {"fragment-128-random-bytes-in-middle.frw", "sheet-nan-coordinates.ldw",
                             "fragment-nan-coordinates.frw", "sheet-block-count-negative.ldw",
                             "stamp-fragment-block-count-minus-1.frw", "fragment-line-at-x-1e12.frw",
                             "assembly-sheet-32-random-bytes-a-line-dropped.ldw",
                             "hole-table-fragment-32-random-bytes-an-element-dropped.frw"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = DamagedInput(name);
        ASSERT_FALSE(bytes.isEmpty());
        QString error;
        EXPECT_FALSE(ReadAsNamed(QString::fromLatin1(name), bytes, error));
        EXPECT_EQ(error, QStringLiteral("Ошибка в структуре файла"));
    }
}

// The sheets and fragments the tests compare with or open (generated sheets
// of panels, assemblies and bodies, the drawing generator's fragments, the
// dimension editor's sheet) read whole, and so does every sheet and fragment
// seed of the file readers' fuzz target but those made to be refused.
TEST_F(LegacyTest, EverySoundSheetAndFragmentOfTheTestsReads)
{
    const QDir golden(QString::fromUtf8(LegacyGoldenDir));
    const QString tests = golden.absoluteFilePath(QStringLiteral("../.."));
    QDirIterator it(tests, {QStringLiteral("*.ldw"), QStringLiteral("*.frw"), QStringLiteral("*.frg")}, QDir::Files,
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
    EXPECT_GE(files, 27);

    // A seed is an option byte (0 a sheet, 1 a fragment), then the file.
    const QDir seeds(golden.absoluteFilePath(QStringLiteral("../../../fuzz/corpus/fuzz_draftfiles")));
    int read = 0;
    for (const QString &name : seeds.entryList(QDir::Files)) {
        QFile f(seeds.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray seed = f.readAll();
        if (seed.isEmpty() || uint8_t(seed[0]) > 1)
            continue;
        SCOPED_TRACE(name.toStdString());
        const QString as = name + QLatin1String(seed[0] == 0 ? ".ldw" : ".frw");
        QString error;
        const bool refused = RefusedSeed(name);
        EXPECT_EQ(ReadAsNamed(as, seed.mid(1), error), !refused) << error.toStdString();
        read += refused ? 0 : 1;
    }
    EXPECT_GE(read, 7);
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
