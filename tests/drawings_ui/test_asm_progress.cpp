// The assembly sheet behind the program's progress window: the Cancel
// button pressed while the views are computed leaves an empty sheet with
// Cancel set, and the window goes. A whole drawing run behind it: one window
// that alone takes the user's input, and whose Cancel stops the run.
#include "../drawings/CabinetFixture.h"
#include "../drawings/DrawingsTestSupport.h"
#include "../drawings/FakeSheetWindows.h"
#include "../drawings/HLCabinetFixture.h"
#include "../drawings/KitchenFixture.h"
#include "NullDialogs.h"
#include "RecordingHost.h"

#include "core/ui/VorProgress.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsProgress.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "drawings/ui/DrawingsModules.h"
#include "drawings/ui/DrawingsProgressModule.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

std::vector<TFormProgress *> ProgressWindows()
{
    std::vector<TFormProgress *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFormProgress *>(w))
            r.push_back(f);
    return r;
}

// Look is called with the open progress windows at every event processing
// that finds one open, from the start to the end of its life.
class TProgressWatch
{
public:
    explicit TProgressWatch(std::function<void(const std::vector<TFormProgress *> &)> Look)
    {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [Look = std::move(Look)] {
            const std::vector<TFormProgress *> open = ProgressWindows();
            if (!open.empty())
                Look(open);
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

// Message boxes recorded, OnBox called as each opens.
class TWatchedBoxes : public TBoxRecorder
{
public:
    std::function<void()> OnBox;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Check) override
    {
        if (OnBox)
            OnBox();
        return TBoxRecorder::ShowMessageBox(Box, Result, Check);
    }
};

// A run without the settings window, the library and a title block.
void QuietRun(drawings::TCreateDrawingsParams &P)
{
    P.ShowParams = false;
    P.ActiveSet()->SaveToLibrary = false;
    P.ActiveSet()->Shtamp->ShtampType = drawings::shtNone;
}

} // namespace

TEST_F(DrawingsTest, AssemblySheetCancelledInItsProgressWindow)
{
    RegisterDrawingModules();
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TDesigner3D ds;
    auto *m = TObject3D::CreateOwned<TImportedMesh>(ds.Model());
    hlcabinet::Box(*m, TVector3d(0, 0, 0), TVector3d(600, 720, 500), 2);
    m->SizeChanged();
    drawings::TCrDrawingParAssembly &a = *Params().ActiveSet()->Assembly;
    a.AsmViews = uint8_t((1u << drawings::avFront) | (1u << drawings::avLeft));
    a.ModelViewParams.DrawMstb = 1;
    a.ModelViewParams.ViewStyle = 2;

    for (bool press : {false, true}) {
        SCOPED_TRACE(press);
        QString caption;
        // Runs inside the window's first event processing.
        QTimer::singleShot(0, [&] {
            for (TFormProgress *f : ProgressWindows()) {
                caption = f->windowTitle();
                if (press)
                    QTest::mouseClick(f->ButtonCancel, Qt::LeftButton);
            }
        });
        drawings::TDrawingObj obj(ds.Model());
        drawings::TDrawingAssembly sheet(&obj);
        sheet.DrawAction();
        EXPECT_EQ(caption, QStringLiteral("Создание сборочного чертежа"));
        EXPECT_EQ(sheet.Cancel(), press);
        EXPECT_EQ(sheet.OblOkn().TekBufer()->Count() == 0, press);
        EXPECT_TRUE(ProgressWindows().empty());
    }
}

// The run on the cabinet, watched from the event processing its window does:
// at every look exactly one progress window is open and it is the modal one
// (a click or drag elsewhere, on the main window or a sheet window opened
// beneath it, goes nowhere); "Отмена" pressed at the Nth look stops the run
// with the report and fewer sheets than a whole run makes.
TEST_F(DrawingsTest, DrawingRunKeepsOneModalWindowAndStopsAtItsCancel)
{
    RegisterDrawingModules();
    RegisterDrawingProgressModule(0);   // every report looked at
    RegisterFurnitureClasses();
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TQuietMakerHost host;
    TFakeSheetWindows windows;
    drawings::SetDrawingMakerHost(&host);
    drawings::SetDrawingWindows(&windows);
    QuietRun(Params());
    Params().ActiveSet()->Specif->FileFormats = 0;
    const QString file = FSettings.Dir("cabinet.q3d");
    cabinet::WriteCabinetFile(file);
    drawings::TModelFileSource source;
    QString error;
    ASSERT_TRUE(source.Open(file, error)) << error.toStdString();

    QWidget other;   // stands for the main window and the sheet windows
    other.show();
    size_t whole = 0;
    for (const int pressAt : {0, 2}) {
        SCOPED_TRACE(pressAt);
        int looks = 0, wrong = 0;
        auto watch = std::make_unique<TProgressWatch>([&](const std::vector<TFormProgress *> &open) {
            ++looks;
            if (open.size() != 1 || QApplication::activeModalWidget() != open[0] || !open[0]->isModal())
                ++wrong;
            if (looks == pressAt)
                QTest::mouseClick(open[0]->ButtonCancel, Qt::LeftButton);
        });
        windows.Items.clear();
        host.Messages.clear();
        drawings::TDrawingMaker &m = drawings::DrawingMaker();
        m.SetSource(&source);
        m.MakeDrawings(true);
        watch.reset();
        EXPECT_GE(looks, std::max(pressAt, 1));
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(ProgressWindows().empty());
        if (pressAt == 0) {
            whole = windows.Items.size();
            EXPECT_EQ(whole, 7u);
            EXPECT_EQ(host.Messages, QStringList());
        } else {
            EXPECT_LT(windows.Items.size(), whole);
            ASSERT_EQ(host.Messages.size(), 1);
            EXPECT_TRUE(host.Messages[0].startsWith(QStringLiteral("Создание чертежей прервано."))) << host.Messages[0].toStdString();
        }
    }
    drawings::FreeDrawingMaker();
    drawings::SetDrawingMakerHost(nullptr);
    drawings::SetDrawingWindows(nullptr);
}

// The kitchen's run (fifteen cabinets) into a host's sheet windows, behind
// the program's progress window: a click and a drag on the sheets made so
// far, sent as the window system sends them, reach none of them while the
// run goes on; "Отмена" pressed once a dozen sheets are made stops the run
// at that sheet: the sheets made stay open, no other is made, and the report
// says how many were made. After the run the same input reaches a sheet.
TEST_F(DrawingsTest, KitchenRunCancelledMidwayKeepsItsSheetsAndTakesNoInput)
{
    RegisterDrawingModules();
    RegisterDrawingProgressModule(0);
    RegisterFurnitureClasses();
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TRecordingHost host;
    TWatchedBoxes boxes;
    QWidget main;
    main.resize(900, 700);
    auto *area = new QMdiArea(&main);
    area->resize(900, 700);
    main.show();
    std::vector<QPointer<TChild2D>> sheets;
    TDrawingHostServices services;
    services.NewWindow = [&] {
        // As the host opens a sheet's window.
        auto *w = new TChild2D(&host);
        w->AfterConstruction();
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->resize(600, 400);
        w->DrawWhenSeen();
        w->show();
        area->setActiveSubWindow(sub);
        sheets.emplace_back(w);
        return w;
    };
    services.MainWindow = &main;
    RegisterDrawingHostLinks(services);
    QuietRun(Params());
    const QString file = FSettings.Dir("kitchen.q3d");
    kitchen::WriteKitchenFile(file);
    drawings::TModelFileSource source;
    QString error;
    ASSERT_TRUE(source.Open(file, error)) << error.toStdString();

    // Mouse and paint events reaching a widget of the sheet area.
    struct TAreaEvents : QObject
    {
        QWidget *Area = nullptr;
        int Mice = 0;
        int Paints = 0;
        bool eventFilter(QObject *O, QEvent *E) override
        {
            if (!O->isWidgetType() || !Area->isAncestorOf(static_cast<QWidget *>(O)))
                return false;
            const QEvent::Type t = E->type();
            if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease)
                ++Mice;
            if (t == QEvent::Paint)
                ++Paints;
            return false;
        }
    } seen;
    seen.Area = area;
    qApp->installEventFilter(&seen);
    // The report is read over the sheets made, drawn.
    int paintsAtReport = -1;
    boxes.OnBox = [&] {
        const int before = seen.Paints;
        if (!sheets.empty() && sheets.back())
            sheets.back()->PaintBox()->repaint();
        paintsAtReport = seen.Paints - before;
    };
    // A click and a drag across the area's middle, as the platform delivers them.
    const auto clickAndDrag = [&] {
        QWindow *w = main.windowHandle();
        const QPoint a = area->mapTo(&main, QPoint(300, 300));
        const QPoint b = a + QPoint(120, 80);
        QTest::mouseClick(w, Qt::LeftButton, {}, a);
        QTest::mousePress(w, Qt::LeftButton, {}, a);
        QTest::mouseMove(w, b);
        QTest::mouseRelease(w, Qt::LeftButton, {}, b);
    };

    size_t sentAt = 0, pressedAt = 0;
    int looksAfter = 0;
    auto watch = std::make_unique<TProgressWatch>([&](const std::vector<TFormProgress *> &open) {
        if (pressedAt) {
            ++looksAfter;
            return;
        }
        if (!sentAt && sheets.size() >= 4) {
            sentAt = sheets.size();
            clickAndDrag();
        }
        if (sheets.size() >= 12) {
            pressedAt = sheets.size();
            QTest::mouseClick(open[0]->ButtonCancel, Qt::LeftButton);
        }
    });
    drawings::TDrawingMaker &m = drawings::DrawingMaker();
    m.SetSource(&source);
    m.MakeDrawings(true);
    watch.reset();
    qApp->processEvents();

    EXPECT_GE(sentAt, 4u);
    EXPECT_EQ(seen.Mice, 0);
    EXPECT_GT(paintsAtReport, 0);
    ASSERT_GE(pressedAt, 12u);
    // The sheet being made when the button was pressed is the last one.
    EXPECT_EQ(sheets.size(), pressedAt);
    EXPECT_LE(looksAfter, 1);
    EXPECT_TRUE(ProgressWindows().empty());
    EXPECT_EQ(area->subWindowList().size(), qsizetype(pressedAt));
    for (const QPointer<TChild2D> &w : sheets)
        EXPECT_TRUE(w && w->isVisible());
    const QStringList reports = boxes.Texts.filter(QStringLiteral("Создание чертежей прервано."));
    ASSERT_EQ(reports.size(), 1) << boxes.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("Создано: сборочные чертежи: %1 из 16").arg(pressedAt)))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("Не создано: сборочные чертежи: %1 из 16").arg(16 - pressedAt)));

    // The main window is live again: the same input reaches the sheet on top.
    clickAndDrag();
    EXPECT_GT(seen.Mice, 0);
    qApp->removeEventFilter(&seen);

    drawings::FreeDrawingMaker();
    UnregisterDrawingHostLinks();
    delete area;
}
