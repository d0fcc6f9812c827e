// The main window as a user met it: what a failure tells (in the user's
// language, naming the file), the copy of unsaved work that a crash leaves
// and the next start offers back, the standard keys, Save as of an unchanged
// library and the focus shown on every Tab stop.
#include "AppTestSupport.h"
#include "EventLoop.h"

#include "app/CuttingContourEditor.h"
#include "app/FormTalvenors.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCutting.h"
#include "app/Talvenors.h"
#include "core/Localization.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsRailSlide.h"
#include "doors/FurnDBImporter.h"
#include "doors/ParamFurn.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

QStringList LibraryNames(const TDoorsLibrary *Lib)
{
    QStringList out;
    for (int i = 0; i < Lib->Count(); ++i)
        out << Lib->Items(i)->Name();
    out.sort();
    return out;
}

void WriteLibrary(const QString &FileName, const QStringList &Names)
{
    RegisterDoorClasses();
    TDoorsLibrary lib;
    for (const QString &n : Names)
        lib.NewDoorPanels()->SetName(n);
    lib.SaveToFile(FileName);
}

// The text of a box with the file's name taken out: what is left must be
// the user's language only.
QString WithoutFile(QString Text, const QString &FileName)
{
    return Text.remove(QDir::toNativeSeparators(FileName));
}

bool HasLatin(const QString &Text)
{
    return Text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// Files written by this process may hold at most Bytes bytes while it
// lives: a bigger write fails (EFBIG), as on a full disk.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{Bytes, FOld.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = SIG_DFL;
};

class MainWindowUseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No preview window to take the keyboard.
        TXBSDoc state("Talvenors");
        state.WriteBool("NeedShowPreview", false, true);
        state.SaveToFile(Settings.Settings + "Talvenor.xml");
        Open();
    }
    void Open(const QStringList &Arguments = QStringList())
    {
        W.reset();
        W = std::make_unique<TFrmTalvenors>(Arguments);
    }
    void ShowActive()
    {
        W->show();
        QApplication::setActiveWindow(W.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    }
    QString File(const QString &Name) const { return Settings.Dir(Name); }
    void SaveAs(const QString &Name)
    {
        W->EditDoorName->setText(Name);
        W->aEditSave->trigger();
    }

    TTempSettings Settings;
    TScriptedDialogs Boxes;
    TScriptedFileDialogs Files;
    std::unique_ptr<TFrmTalvenors> W;
};

// Every node below Node (Node too) that holds a fitting's kind.
void FittingNodes(TXBSNode *Node, QList<TXBSNode *> &Out)
{
    if (Node->FindNode("FurnType"))
        Out << Node;
    for (int i = 0; i < Node->Count(); ++i)
        FittingNodes(Node->GetNode(i), Out);
}

} // namespace

TEST_F(MainWindowUseTest, ADamagedLibraryIsToldInTheUsersLanguage)
{
    RegisterDoorClasses();
    const QString good = File("Шкаф.qdl");
    {
        TDoorsLibrary lib;
        lib.NewDoorPanels()->SetName("Панель");
        lib.NewItem<TRailParamsSlide>()->SetName("Купе");
        lib.SaveToFile(good);
    }
    // A sliding system whose fitting lost its kind, as a file cut short in
    // the middle of the fitting leaves it.
    const QString lostKind = File("kind.qdl");
    {
        TXBSDoc doc;
        doc.LoadFromFile(good);
        QList<TXBSNode *> fittings;
        FittingNodes(&doc, fittings);
        if (fittings.isEmpty()) {
            for (int i = 0; i < doc.Count(); ++i)
                if (doc.GetNode(i)->ReadString("Name", QString()) == "Купе")
                    fittings << doc.GetNode(i)->FindOrCreate(TRailParamsSlide::FurnKey(TRailParamsSlide::sfRailTop));
        }
        ASSERT_FALSE(fittings.isEmpty());
        fittings.front()->OverwriteInteger("FurnType", 0);
        doc.SaveToFile(lostKind);
    }
    QStringList files{lostKind};
    // And the file cut at many places.
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (int part = 1; part < 16; ++part) {
        const QString cut = File(QStringLiteral("cut%1.qdl").arg(part));
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.left(bytes.size() * part / 16));
        files << cut;
    }
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        Boxes.Clear();
        Files.Queue = {file};
        W->aOpenLib->trigger();
        const QStringList errors = Boxes.Texts(mtError);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(file)));
        EXPECT_FALSE(HasLatin(WithoutFile(errors[0], file))) << errors[0].toStdString();
        EXPECT_GE(errors[0].count('\n'), 1) << "a reason under the first line";
    }
}

TEST_F(MainWindowUseTest, ASaveThatRunsOutOfRoomTellsWhyInTheUsersLanguage)
{
    W->aAddNew->trigger();
    SaveAs("Дверь");
    const QString lib = File("Двери.qdl");
    Files.Queue = {lib};
    {
        const TFileSizeLimit limit(64);
        W->aSaveLib->trigger();
    }
    const QStringList errors = Boxes.Texts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(lib)));
    EXPECT_FALSE(HasLatin(WithoutFile(errors[0], lib))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith("\nФайл слишком велик")) << errors[0].toStdString();
    EXPECT_TRUE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(QFileInfo::exists(lib));
}

TEST_F(MainWindowUseTest, AForeignFileGivenToTheFittingsImportIsToldInTheUsersLanguage)
{
    const QString file = File("VorShFurn.dat");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF\x10\x00\x00\x00WAVEfmt ");   // another program's file
    }
    TParamFurnDB db;
    EXPECT_FALSE(TFurnDBImporter::Import(file, db, false));
    const QStringList errors = Boxes.Texts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(file)));
    EXPECT_FALSE(HasLatin(WithoutFile(errors[0], file))) << errors[0].toStdString();
}

TEST_F(MainWindowUseTest, UnsavedWorkLeftByACrashIsOfferedAtTheNextStart)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Первая"});
    Open({lib});
    const QString copy = TFrmTalvenors::AutoSaveFileName();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(copy.startsWith(Settings.Params()->Paths()->AutoSavePath()));
    EXPECT_FALSE(QFileInfo::exists(copy)) << "nothing unsaved yet";

    // A design added and applied, not yet stored: the copy holds it as applied.
    W->aAddNew->trigger();
    W->EditDoorName->setText("Вторая");
    W->aEditApply->trigger();
    ASSERT_TRUE(W->Editing());
    EXPECT_TRUE(QFileInfo::exists(copy));

    // The program dies: no close, no question.
    W.reset();
    ASSERT_TRUE(QFileInfo::exists(copy));

    // The next start asks once the window is up; Yes gives the work back as
    // the unsaved library of its file.
    Open();
    ShowActive();
    EXPECT_TRUE(Boxes.Boxes.empty()) << "nothing asked before the start offers it";
    EXPECT_TRUE(QFileInfo::exists(copy)) << "kept until the user answers";
    Boxes.Answers = {mrYes};
    W->OfferAutoSave();
    const QStringList asked = Boxes.Texts(mtConfirmation);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(lib))) << asked[0].toStdString();
    EXPECT_EQ(W->DoorLibFileName(), lib);
    EXPECT_TRUE(W->DoorLibrary()->IsChanged());
    EXPECT_EQ(LibraryNames(W->DoorLibrary()), (QStringList{"Вторая", "Первая"}));
    EXPECT_TRUE(W->aSaveLib->isEnabled());

    // Save writes it to its file without a dialog; the copy has served.
    W->aSaveLib->trigger();
    EXPECT_TRUE(Files.Asked.empty());
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(QFileInfo::exists(copy));
    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(lib));
    EXPECT_EQ(LibraryNames(&back), (QStringList{"Вторая", "Первая"}));

    // Work left again and given up: No deletes the copy, the library is new.
    W->aDelete->trigger();   // asked and cancelled by the script: nothing
    Boxes.Answers = {mrYes};
    W->aDelete->trigger();
    EXPECT_TRUE(QFileInfo::exists(copy));
    const QStringList leftBehind = LibraryNames(W->DoorLibrary());
    ASSERT_EQ(leftBehind.size(), 1);
    W.reset();
    // A question closed without an answer leaves the copy to the next start.
    Boxes.Clear();
    Open();
    ShowActive();
    W->OfferAutoSave();
    EXPECT_EQ(Boxes.Texts(mtConfirmation).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(copy));
    W->aAddNew->trigger();
    SaveAs("Другая");
    EXPECT_TRUE(QFileInfo::exists(copy));
    W.reset();
    TDoorsLibrary left;
    {
        TXBSDoc doc;
        doc.LoadFromFile(copy);
        left.LoadFromRoot(&doc);
    }
    EXPECT_EQ(LibraryNames(&left), leftBehind) << "the copy is the earlier run's";
    Boxes.Clear();
    Open();
    Boxes.Answers = {mrNo};
    ShowActive();
    W->OfferAutoSave();
    EXPECT_EQ(Boxes.Texts(mtConfirmation).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(W->DoorLibFileName().isEmpty());
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);

    // A clean close leaves no copy behind, whatever was answered.
    W->aAddNew->trigger();
    SaveAs("Третья");
    EXPECT_TRUE(QFileInfo::exists(copy));
    Boxes.Answers = {mrNo};
    EXPECT_TRUE(W->close());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(MainWindowUseTest, StandardKeysMakeSaveAndSaveTheDesignBeingEdited)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Первая"});
    Open({lib});
    ShowActive();
    EXPECT_EQ(W->aNewLib->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(W->aSaveLib->shortcut(), QKeySequence(QKeySequence::Save));

    // Ctrl+S while editing: the design is applied and stored, the library
    // saved.
    W->aEdit->trigger();
    ASSERT_TRUE(W->Editing());
    W->EditDoorName->setText("Переименованная");
    QTest::keyClick(W->EditDoorName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(W->Editing());
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(lib));
    EXPECT_EQ(LibraryNames(&back), QStringList{"Переименованная"});

    // A name refused by Apply keeps the editing step and saves nothing.
    W->aAddNew->trigger();
    W->EditDoorName->setText("переименованная");
    QTest::keyClick(W->EditDoorName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(W->Editing());
    EXPECT_EQ(Boxes.Texts(mtError).size(), 1);
    W->EditDoorName->setText("Новая");
    QTest::keyClick(W->EditDoorName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(W->Editing());
    ASSERT_TRUE(back.LoadFromFile(lib));
    EXPECT_EQ(LibraryNames(&back), (QStringList{"Новая", "Переименованная"}));

    // Ctrl+S out of editing saves a changed library.
    Boxes.Answers = {mrYes};
    W->ComboDoorsList->setFocus();
    W->aDelete->trigger();
    QTest::keyClick(W->ComboDoorsList, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    ASSERT_TRUE(back.LoadFromFile(lib));
    EXPECT_EQ(back.Count(), 1);

    // Ctrl+N makes a new library.
    QTest::keyClick(W->ComboDoorsList, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(W->DoorLibFileName().isEmpty());
    EXPECT_EQ(W->DoorLibrary()->Count(), 0);
}

TEST_F(MainWindowUseTest, SaveAsWritesAnUnchangedLibraryUnderAnotherName)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Первая", "Вторая"});
    Open({lib});
    EXPECT_FALSE(W->DoorLibrary()->IsChanged());
    EXPECT_FALSE(W->aSaveLib->isEnabled());
    ASSERT_TRUE(W->aSaveAsLib->isEnabled());
    const QString other = File("Копия.qdl");
    Files.Queue = {other};
    W->aSaveAsLib->trigger();
    ASSERT_EQ(Files.Asked.size(), 1u);
    EXPECT_EQ(W->DoorLibFileName(), other);
    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(other));
    EXPECT_EQ(LibraryNames(&back), (QStringList{"Вторая", "Первая"}));
    // Not while a design is edited.
    W->aEdit->trigger();
    EXPECT_FALSE(W->aSaveAsLib->isEnabled());
}

TEST_F(MainWindowUseTest, EveryTabStopShowsItsFocus)
{
    InstallFocusFrame();
    W->aAddNew->trigger();
    SaveAs("Дверь");
    ShowActive();
    W->ComboDoorsList->setFocus(Qt::TabFocusReason);
    QSet<QWidget *> seen;
    for (int i = 0; i < 60; ++i) {
        QWidget *w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        seen.insert(w);
        const bool ownFocus = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                              qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
        EXPECT_TRUE(ownFocus || FocusFrameWidget() == w)
            << w->metaObject()->className() << " " << w->objectName().toStdString();
        QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_GE(seen.size(), 2);
}

TEST_F(MainWindowUseTest, TheWindowIsKeptInsideTheScreenOnceItIsUp)
{
    ShowActive();
    QScreen *screen = W->screen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // Placed before its frame was known, as a window manager may leave it:
    // the title bar above the top of the screen. The move itself brings it
    // back, no timer waits for it.
    W->move(area.left() - 40, area.top() - 30);
    EXPECT_TRUE(area.contains(W->frameGeometry())) << W->frameGeometry().x() << "," << W->frameGeometry().y();
    EXPECT_TRUE(PumpUntil([&] { return area.contains(W->frameGeometry()); }))
        << W->frameGeometry().x() << "," << W->frameGeometry().y();
}

// Cancel leaves no copy of what it threw away: a design added and cancelled,
// or an edit given up with "Нет", is not offered after a crash; changes the
// library had before stay in the copy.
TEST_F(MainWindowUseTest, ACancelledDesignLeavesNothingToRecover)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Первая", "Вторая"});
    const QString copy = TFrmTalvenors::AutoSaveFileName();
    struct Case
    {
        const char *Name;
        bool ChangedBefore;   // a design deleted first
        bool Edit;            // an edit of a stored design, else an Add
    };
    const Case cases[] = {
        {"a new design", false, false},
        {"an edit given up", false, true},
        {"a new design on a changed library", true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        QFile::remove(copy);
        Boxes.Clear();
        Open({lib});
        QStringList kept;   // what a crash must give back: nothing, or the earlier change
        if (k.ChangedBefore) {
            Boxes.Answers = {mrYes};
            W->aDelete->trigger();
            ASSERT_TRUE(QFileInfo::exists(copy));
            kept = LibraryNames(W->DoorLibrary());
            ASSERT_EQ(kept.size(), 1);
        }
        if (k.Edit) {
            W->aEdit->trigger();
            W->EditDoorName->setText("Изменённая");
            W->aEditApply->trigger();
        } else {
            W->aAddNew->trigger();
        }
        ASSERT_TRUE(W->Editing());
        EXPECT_TRUE(QFileInfo::exists(copy)) << "written at once";
        Boxes.Answers = {mrNo};
        W->aEditCancel->trigger();
        ASSERT_FALSE(W->Editing());
        EXPECT_EQ(QFileInfo::exists(copy), k.ChangedBefore);
        // The program dies; the next start offers only what was kept.
        W.reset();
        Boxes.Clear();
        Open();
        ShowActive();
        Boxes.Answers = {mrYes};
        W->OfferAutoSave();
        EXPECT_EQ(Boxes.Texts(mtConfirmation).size(), k.ChangedBefore ? 1 : 0);
        if (k.ChangedBefore) {
            EXPECT_EQ(LibraryNames(W->DoorLibrary()), kept);
        }
        W.reset();
    }
}

// A cut drawn on a design being edited, not applied, is kept through a crash:
// the page is looked at every few seconds while editing, and the copy holds
// the design as the page has it. Before, only an applied design was kept and
// a kill after minutes of drawing lost everything. Cancel answered "Нет"
// still leaves nothing to recover.
TEST_F(MainWindowUseTest, CutsDrawnWithoutApplyAreKeptThroughACrash)
{
    const QString lib = File("Двери.qdl");
    WriteLibrary(lib, {"Первая"});
    Open({lib});
    ShowActive();
    const QString copy = TFrmTalvenors::AutoSaveFileName();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    const auto page = [this] {
        auto *a = dynamic_cast<TDoorsFrameAdapterCutting *>(W->FrameDoorsParams()->ActiveAdapter());
        return a ? a->Frame() : nullptr;
    };
    // The timer that looks at the page runs while a design is edited only.
    const auto editTimerRuns = [this] {
        for (const QTimer *t : W->findChildren<QTimer *>())
            if (t->isActive() && t->interval() == TFrmTalvenors::EditAutoSaveSeconds * 1000)
                return true;
        return false;
    };
    const auto drawCut = [&](double Y) {
        TFrmDoorParamsCutting *f = page();
        ASSERT_NE(f, nullptr);
        f->EditorAction()->AddCut(T2DPoint{0, Y}, T2DPoint{1000, Y});
        f->EditorAction()->ContourChangedEx();
        settle();
    };
    const auto cutsOf = [](const TDoorsLibrary *L) {
        for (int i = 0; i < L->Count(); ++i)
            if (auto *c = qobject_cast<const TDoorParamsCutting *>(L->Items(i)))
                return int(c->Doors()->DoorAll()->Cuts().size());
        return -1;
    };

    W->TabControlDoorType->setCurrentIndex(2);
    W->aAddNew->trigger();
    settle();
    ASSERT_TRUE(W->Editing());
    EXPECT_TRUE(editTimerRuns());
    drawCut(700);
    W->UpdateAutoSave();   // what the timer runs
    ASSERT_TRUE(QFileInfo::exists(copy));

    // Killed; the next start gives the design back with its cut.
    W.reset();
    Boxes.Clear();
    Open();
    ShowActive();
    Boxes.Answers = {mrYes};
    W->OfferAutoSave();
    ASSERT_EQ(Boxes.Texts(mtConfirmation).size(), 1);
    EXPECT_EQ(cutsOf(W->DoorLibrary()), 1);
    EXPECT_FALSE(editTimerRuns());
    W->aSaveLib->trigger();
    EXPECT_FALSE(QFileInfo::exists(copy));

    // An edit given up leaves nothing.
    W->TabControlDoorType->setCurrentIndex(2);
    settle();
    W->aEdit->trigger();
    settle();
    ASSERT_TRUE(W->Editing());
    drawCut(300);
    W->UpdateAutoSave();
    ASSERT_TRUE(QFileInfo::exists(copy));
    Boxes.Answers = {mrNo};
    W->aEditCancel->trigger();
    ASSERT_FALSE(W->Editing());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(cutsOf(W->DoorLibrary()), 1);
}
