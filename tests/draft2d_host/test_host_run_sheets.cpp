// The sheets of a drawing run as the user first meets them in the host:
// "Показать всё" on a part sheet puts the whole sheet where it can be seen
// at the first press, and a sheet first seen after its window was resized
// (maximized) shows whole without a press; a run that brings up no sheet
// leaves the user's sheet current; the last sheet closed gives back
// what the windows kept for the next ones.
#include "HostRunSetup.h"
#include "NullDialogs.h"
#include "OneFileDialog.h"
#include "TempSettings.h"

#include "draft2d/model/ElemStore.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsReplaceWindows.h"

#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>

namespace {

struct HostRunSheets : ::testing::Test
{
    TTempSettings Settings;
    TBoxRecorder Boxes;
    QTemporaryDir Dir;
    std::unique_ptr<THost2D> Host;
    QMdiArea *Area = nullptr;

    void SetUp() override
    {
        StartRunHost(Host, Dir.path(), true);
        Host->resize(1100, 750);
        Host->show();
        Area = Host->findChild<QMdiArea *>();
    }
    void TearDown() override { StopRunHost(Host); }
    QAction *Item(const QString &Menu, const QString &Text) const
    {
        for (QAction *m : Host->menuBar()->actions())
            if (m->text() == Menu) {
                Q_EMIT m->menu()->aboutToShow();
                for (QAction *a : m->menu()->actions())
                    if (a->text() == Text)
                        return a;
            }
        return nullptr;
    }
    // The cabinet's sheets made into windows, as "Файл" → "Чертежи по модели...".
    void Run()
    {
        const QString model = Dir.filePath("cabinet.q3d");
        PrepareCabinetRun(model);
        QAction *run = Item(QStringLiteral("Файл"), QStringLiteral("Чертежи по модели..."));
        ASSERT_NE(run, nullptr);
        TOneFileRunner answer(model);
        run->trigger();
        QCoreApplication::processEvents();
    }
    QMdiSubWindow *Sheet(const QString &Part) const
    {
        for (QMdiSubWindow *s : Area->subWindowList())
            if (s->windowTitle().contains(Part))
                return s;
        return nullptr;
    }
    // The user brings the window up, as from the "Окно" list.
    static TChild2D *BringUp(QMdiSubWindow *Sub)
    {
        Sub->mdiArea()->setActiveSubWindow(Sub);
        // The maximized state comes in an event of its own, the paint after it.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return dynamic_cast<TChild2D *>(Sub->widget());
    }
    void ShowAll() const
    {
        QAction *all = Item(QStringLiteral("Окно"), QStringLiteral("Показать всё"));
        ASSERT_NE(all, nullptr);
        all->trigger();
        QCoreApplication::processEvents();
    }
    // The sheet's box in the pixels of its window's surface.
    static QRectF SheetOnSurface(TChild2D *W)
    {
        bool es = false;
        Pnt p1, p2;
        W->OknObl()->Gabarit(es, p1, p2);
        EXPECT_TRUE(es);
        const TParCanvas &v = *W->ParamCanvas();
        const double k = v.KFoknoF * 4;
        const double bottom = W->PaintBox()->height() - 1;
        return QRectF(QPointF((p1.xp - v.XoknoF * v.mstbF) * k, bottom - (p2.yp - v.YoknoF * v.mstbF) * k),
                      QPointF((p2.xp - v.XoknoF * v.mstbF) * k, bottom - (p1.yp - v.YoknoF * v.mstbF) * k));
    }
    // The part of the window's surface the document area shows.
    QRectF Shown(TChild2D *W) const
    {
        const QWidget *box = W->PaintBox();
        QWidget *port = Area->viewport();
        return QRectF(QRect(box->mapFrom(port, QPoint(0, 0)), port->size()) & box->rect());
    }
    static std::array<double, 4> View(TChild2D *W)
    {
        const TParCanvas &v = *W->ParamCanvas();
        return {v.XoknoF, v.YoknoF, v.KFoknoF, v.mstbF};
    }
};

} // namespace

// The area shrinks under the run's windows (a bar comes up above it, the
// main window is made smaller): a part sheet's window now reaches past the
// area's bottom, and one press shows the whole sheet in what is left.
TEST_F(HostRunSheets, ShowAllFitsThePartSheetIntoWhatTheAreaShows)
{
    Run();
    QMdiSubWindow *sub = Sheet(QStringLiteral("(Бок левый)"));
    ASSERT_NE(sub, nullptr);
    Host->resize(1100, 750 - sub->height() / 2);
    QCoreApplication::processEvents();
    TChild2D *w = BringUp(sub);
    ASSERT_NE(w, nullptr);
    const QRectF shown = Shown(w);
    ASSERT_LT(shown.height() + 50, w->PaintBox()->height()) << "the window is not cut off by the area";

    ShowAll();
    const QRectF sheet = SheetOnSurface(w);
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(sheet))
        << "sheet " << sheet.top() << ".." << sheet.bottom() << " shown " << shown.top() << ".." << shown.bottom();
    // Filling what is shown in one direction, not shrunk to a corner.
    EXPECT_GT(std::max(sheet.width() / shown.width(), sheet.height() / shown.height()), 0.8);
    // A second press has nothing left to do.
    const auto once = View(w);
    ShowAll();
    EXPECT_EQ(View(w), once);

    // Wholly shown windows are fitted to their whole surface, as before.
    Host->resize(1100, 750);
    QCoreApplication::processEvents();
    TChild2D *top = BringUp(Sheet(QStringLiteral("СБ")));
    ASSERT_NE(top, nullptr);
    ShowAll();
    EXPECT_EQ(Shown(top), QRectF(top->PaintBox()->rect()));
    EXPECT_TRUE(QRectF(top->PaintBox()->rect()).adjusted(-1, -1, 1, 1).contains(SheetOnSurface(top)));
}

// A maximized window makes each window brought up maximized too: a part
// sheet still wholly covered when the run ended, not drawn yet, is fitted to
// the size it is first seen at, so that "Показать всё" then changes nothing.
TEST_F(HostRunSheets, ASheetFirstSeenMaximizedIsShownWhole)
{
    Run();
    QMdiSubWindow *assembly = Sheet(QStringLiteral("СБ"));
    QMdiSubWindow *sub = Sheet(QStringLiteral("(Дверь)"));
    ASSERT_NE(assembly, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(assembly->geometry().contains(sub->geometry())) << "the door's sheet is not covered";
    BringUp(assembly);
    assembly->showMaximized();
    QCoreApplication::processEvents();
    TChild2D *w = BringUp(sub);
    ASSERT_TRUE(sub->isMaximized());
    const auto seen = View(w);
    EXPECT_TRUE(QRectF(w->PaintBox()->rect()).adjusted(-1, -1, 1, 1).contains(SheetOnSurface(w)));
    ShowAll();
    const auto fitted = View(w);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], fitted[i], 1e-9 * std::max(1.0, std::fabs(fitted[i]))) << i;
}

// Three sheets open, the third edited and in front: a run that brings no
// sheet of its own up (into a library, refused, or the replacement of its
// open sheets cancelled) ends with that sheet in front and current, so that
// Ctrl+S or Ctrl+W goes to it; a run that made sheets puts its first one there.
TEST_F(HostRunSheets, TheSheetInFrontStaysCurrentUnlessTheRunBringsSheetsUp)
{
    std::vector<TChild2D *> mine;
    for (int i = 0; i < 3; ++i)
        mine.push_back(Host->NewSheet());
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(mine[2]->OknObl()->TekBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        mine[2]->OknObl()->SetEditOkn(true);
    }
    // The questions of a run are windows of their own: shown, they take the
    // activation from the main window, which gets it back as the run ends.
    const auto askInAWindow = [] {
        QDialog question;
        QTimer::singleShot(0, &question, &QDialog::reject);
        question.exec();
    };
    struct TBoxInAWindow : TBoxRecorder
    {
        std::function<void()> Ask;
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Flag) override
        {
            Ask();
            return TBoxRecorder::ShowMessageBox(Box, Result, Flag);
        }
    } boxes;
    boxes.Ask = askInAWindow;
    bool replace = true;
    drawings::SetReplaceWindowsDialog([&replace, askInAWindow](drawings::TReplaceWindowsData &) {
        askInAWindow();
        return replace;
    });
    const auto noDialog = qScopeGuard([] { drawings::SetReplaceWindowsDialog({}); });
    const QString model = Dir.filePath("cabinet.q3d");
    drawings::TCreateDrawingsParamsSet &set = PrepareCabinetRun(model);
    drawings::TCreateDrawingsParams &params = drawings::CreateDrawingsParams();
    QAction *run = Item(QStringLiteral("Файл"), QStringLiteral("Чертежи по модели..."));
    ASSERT_NE(run, nullptr);
    TOneFileRunner answer(model);
    const auto runAndCheck = [&](const char *Name, TChild2D *Front) {
        SCOPED_TRACE(Name);
        Area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(Front->parentWidget()));
        QCoreApplication::processEvents();
        ASSERT_EQ(Host->ActiveChild(), Front);
        const size_t before = Host->EnumChildren().size();
        run->trigger();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(Host->EnumChildren().size(), before);
        EXPECT_EQ(Host->ActiveChild(), Front);
        EXPECT_EQ(CurrentChild2D(), Front);
    };
    const QString junk = Dir.filePath("junk.qyn");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(300, 'x'));
    }
    set.SaveToLibrary = true;
    params.LibPath = junk;
    runAndCheck("a library that is refused", mine[2]);
    EXPECT_EQ(boxes.Texts.size(), 1);
    params.LibPath = Dir.filePath("drawings.qyn");
    runAndCheck("into a library", mine[2]);
    EXPECT_TRUE(QFile::exists(params.LibPath));

    // Into windows: the run's first sheet comes up.
    set.SaveToLibrary = false;
    const size_t before = Host->EnumChildren().size();
    run->trigger();
    QCoreApplication::processEvents();
    ASSERT_GT(Host->EnumChildren().size(), before);
    TChild2D *first = Host->ActiveChild();
    EXPECT_TRUE(first && std::find(mine.begin(), mine.end(), first) == mine.end());
    EXPECT_EQ(CurrentChild2D(), first);
    // Again, the replacement of the run's sheets cancelled.
    replace = false;
    runAndCheck("replacement cancelled", mine[2]);
}

// The run's sheets closed one by one: the pictures and element blocks the
// windows keep for the next ones stay while a sheet is open and go back to
// the system with the last one.
TEST_F(HostRunSheets, ClosingTheLastSheetGivesBackWhatTheWindowsKept)
{
    Run();
    const int made = int(Area->subWindowList().size());
    ASSERT_GE(made, 2);
    // The user brings each sheet up, so that each is drawn.
    for (QMdiSubWindow *s : Area->subWindowList())
        BringUp(s);
    QAction *close = Item(QStringLiteral("Файл"), QStringLiteral("Закрыть"));
    ASSERT_NE(close, nullptr);
    Boxes.Answer = mrNo;
    const auto closeFront = [&] {
        close->trigger();
        // The window goes at the next turn of the loop, the release after it.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    for (int i = 1; i < made; ++i)
        closeFront();
    ASSERT_EQ(Area->subWindowList().size(), 1);
    EXPECT_GT(KeptSheetPictureBytes(), 0u);
    EXPECT_GT(ElemStore::KeptBytes(), 0u);
    closeFront();
    ASSERT_TRUE(Area->subWindowList().isEmpty());
    EXPECT_EQ(KeptSheetPictureBytes(), 0u);
    EXPECT_EQ(ElemStore::KeptBytes(), 0u);
    // The next run makes and draws its sheets as the first did.
    Run();
    EXPECT_EQ(int(Area->subWindowList().size()), made);
    EXPECT_NE(BringUp(Area->subWindowList().front()), nullptr);
}
