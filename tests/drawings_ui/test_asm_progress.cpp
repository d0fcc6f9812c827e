// The assembly sheet behind the program's progress window: the Cancel
// button pressed while the views are computed leaves an empty sheet with
// Cancel set, and the window goes.
#include "../drawings/DrawingsTestSupport.h"
#include "../drawings/HLCabinetFixture.h"

#include "core/ui/VorProgress.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsAssembly.h"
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
