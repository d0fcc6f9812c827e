// Damaged sheets and fragments opened through the host: a file whose bytes
// end inside a record's header, or before a block has the records it
// announced, is the reader's structure error with the file named, and no
// window holds a part of it to be saved over the file.
#include "../coreui/DialogDriver.h"
#include "Host2D.h"
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HostDamaged : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes;
    QTemporaryDir Dir;

    void SetUp() override
    {
        EditorState() = TEditorState();
        RegisterDraftEditor();
        SetDraftScreenResolution(4, 4);
        SetPointerWarp([](const QPoint &) {});
        VtParams->Paths()->TEMP.SetPath(Dir.path() + "/");
    }
    void TearDown() override
    {
        SetCurrentChild2D(nullptr);
        EditorState() = TEditorState();
        SetPointerWarp(nullptr);
    }
    QString Path(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    void Write(const char *Name, const QByteArray &Bytes) const
    {
        QFile f(Path(Name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    QByteArray Read(const char *Name) const
    {
        QFile f(Path(Name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The header of a line record: tag 1, 51 bytes.
const QByteArray LineHeader("\x01\x00\x33\x00\x00\x00", 6);

} // namespace

TEST_F(HostDamaged, FilesCutInsideARecordAreRefused)
{
    {
        TOblOkn sheet(QString(), 1.0);
        TOblBufer five(TempLayerNumber);
        for (int i = 1; i <= 5; ++i) {
            AddLin(sheet.Items(1)->Items(1), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10.0 * i, 0}});
            AddLin(&five, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10.0 * i, 0}});
        }
        TRWFiles::WriteOblToFile(sheet, Path("whole.ldw"));
        TRWFiles::WriteFrgToFile(five, Path("whole.frw"));
    }
    const QByteArray ldw = Read("whole.ldw"), frw = Read("whole.frw");
    const qsizetype lastSheetLine = ldw.lastIndexOf(LineHeader), lastFragmentLine = frw.lastIndexOf(LineHeader);
    ASSERT_GT(lastSheetLine, 0);
    ASSERT_GT(lastFragmentLine, 0);
    // Four of the six header bytes of the last line.
    Write("cut.ldw", ldw.left(lastSheetLine + 4));
    Write("cut.frw", frw.left(lastFragmentLine + 4));

    THost2D host;
    host.show();
    for (const char *name : {"cut.ldw", "cut.frw"}) {
        SCOPED_TRACE(name);
        const QByteArray before = Read(name);
        Boxes.Texts.clear();
        EXPECT_FALSE(host.OpenFile(Path(name)));
        EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Ошибка в структуре файла ") + Path(name)});
        EXPECT_TRUE(host.EnumChildren().empty());
        EXPECT_EQ(Read(name), before);
    }
    // The whole files open.
    Boxes.Texts.clear();
    ASSERT_TRUE(host.OpenFile(Path("whole.ldw")));
    EXPECT_EQ(host.ActiveChild()->OknObl()->CountElems()[ekLin - 1], 5);
    ASSERT_TRUE(host.OpenFile(Path("whole.frw")));
    EXPECT_EQ(host.ActiveChild()->OknObl()->CountElems()[ekLin - 1], 5);
    EXPECT_TRUE(Boxes.Texts.isEmpty());
}
