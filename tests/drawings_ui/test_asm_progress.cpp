// The assembly sheet behind the program's progress window: the Cancel
// button pressed while the views are computed leaves an empty sheet with
// Cancel set, and the window goes. A whole drawing run behind it: one window
// that alone takes the user's input, and whose Cancel stops the run.
#include "../drawings/CabinetFixture.h"
#include "../drawings/DrawingsTestSupport.h"
#include "../drawings/FakeSheetWindows.h"
#include "../drawings/HLCabinetFixture.h"

#include "core/ui/VorProgress.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsProgress.h"
#include "drawings/ui/DrawingsModules.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

std::vector<TFormProgress *> ProgressWindows()
{
    std::vector<TFormProgress *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFormProgress *>(w))
            r.push_back(f);
    return r;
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
    RegisterFurnitureClasses();
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TQuietMakerHost host;
    TFakeSheetWindows windows;
    drawings::SetDrawingMakerHost(&host);
    drawings::SetDrawingWindows(&windows);
    Params().ShowParams = false;
    Params().ActiveSet()->SaveToLibrary = false;
    Params().ActiveSet()->Specif->FileFormats = 0;
    Params().ActiveSet()->Shtamp->ShtampType = drawings::shtNone;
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
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const std::vector<TFormProgress *> open = ProgressWindows();
            if (open.empty())
                return;
            ++looks;
            if (open.size() != 1 || QApplication::activeModalWidget() != open[0] || !open[0]->isModal())
                ++wrong;
            if (looks == pressAt)
                QTest::mouseClick(open[0]->ButtonCancel, Qt::LeftButton);
        });
        watch.start();
        windows.Items.clear();
        host.Messages.clear();
        drawings::TDrawingMaker &m = drawings::DrawingMaker();
        m.SetSource(&source);
        m.MakeDrawings(true);
        watch.stop();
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
