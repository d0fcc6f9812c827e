// The dimension edit in the drafting window under the mouse (QTest): a
// sheet file with a linear, a diameter and an angular dimension opened, a
// grip dragged, a text put on a shelf and a text rewritten, the sheet saved
// and opened again; its bytes are the golden file's
// (razm_edit_sheet.ldw beside this test; TV_RAZM_WRITE_GOLDEN=1 writes it),
// and three undos give the first file's bytes back.
#include "RazmEditFixture.h"

#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray RazmWinRead(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

struct RazmEditWindow : RazmEditTest
{
    QTemporaryDir Dir;

    QString Path(const char *Name) const { return Dir.filePath(QLatin1String(Name)); }
    QByteArray Save(const char *Name)
    {
        // The window's name goes into the file: the same whichever window
        // number the test's window got.
        W->OknObl()->SaveNameIzdelie = QStringLiteral("Window2D_1");
        TRWFiles::WriteOblToFile(*W->OknObl(), Path(Name));
        return RazmWinRead(Path(Name));
    }
    void Open(const QString &File)
    {
        ASSERT_TRUE(TRWFiles::ReadLDWFromFile(File, W->OknObl()));
        W->MakeSheetCurrent();
        W->RepaintAll();
    }
    QPoint At(const Pnt &P) { return WorldToScreen(P); }
    void MouseTo(const Pnt &P) { QTest::mouseMove(W->PaintBox(), At(P)); }
    void MouseClick(const Pnt &P)
    {
        MouseTo(P);
        QTest::mouseClick(W->PaintBox(), Qt::LeftButton, Qt::NoModifier, At(P));
    }
};

TEST_F(RazmEditWindow, EditsSavedAndUndone)
{
    ASSERT_TRUE(Dir.isValid());
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    Linear({5, 5}, {45, 5}, {45, 15});
    Diameter({75, 30}, 10, {85, 30});
    Angular({{45, 45}, {30, 45}}, {{20, 70}, {20, 55}}, {20, 45}, {32, 57});
    const QByteArray original = Save("original.ldw");
    ASSERT_FALSE(original.isEmpty());
    Layer().AllClear();
    Open(Path("original.ldw"));
    ASSERT_EQ(Layer().Count(), 3);

    // The linear dimension's line dragged from 15 to 20 mm.
    Start();
    MouseClick({25, 15});
    ASSERT_TRUE(Editing());
    MouseClick({45, 15});
    MouseTo({45, 18});
    MouseClick({45, 20});
    EXPECT_TRUE(RazmNear(LineAt(Dim(0), 2).pl1, {45, 20}, 1e-9));
    Esc();

    // The diameter's text onto a shelf.
    Answer = [](TRazmInputPresenter &P) { P.View.PolkaChecked = true; };
    Start();
    MouseClick({70, 30});
    ASSERT_TRUE(Editing());
    TextButton();
    MouseClick({90, 45});
    MouseClick({95, 45});
    EXPECT_EQ(Dim(1).gde_nadp, 2);
    Esc();

    // The angular dimension's text rewritten.
    Answer = [](TRazmInputPresenter &P) { P.View.Before = QStringLiteral("~"); };
    Start();
    MouseClick({20, 62});
    ASSERT_TRUE(Editing());
    TextButton();
    EXPECT_EQ(Dim(2).txtdo, QStringLiteral("~"));
    Esc();
    EXPECT_EQ(Dialogs, 2);

    const QByteArray edited = Save("edited.ldw");
    const QString golden = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("razm_edit_sheet.ldw"));
    if (qEnvironmentVariableIsSet("TV_RAZM_WRITE_GOLDEN")) {
        QFile f(golden);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edited);
    }
    EXPECT_TRUE(edited == RazmWinRead(golden));
    EXPECT_FALSE(edited == original);

    TOtkat *undo = CurrentUndoList();
    ASSERT_NE(undo, nullptr);
    for (int i = 0; i < 3; ++i)
        undo->Get();
    EXPECT_TRUE(Save("undone.ldw") == original);

    Open(Path("edited.ldw"));
    EXPECT_TRUE(Save("again.ldw") == edited);
}
