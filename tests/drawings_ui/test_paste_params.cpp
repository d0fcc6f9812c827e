// "Параметры вставки": OK saves the frame into the record as the dialog
// closes, Cancel and Esc leave the record untouched, Enter is OK except in
// the mask edit, InterCaption becomes the caption.
#include "drawings/ui/VorMaskList.h"
#include "drawings/ui/VorModelViewParamsFrame.h"

#include "../drawings/HLCabinetFixture.h"

#include "core/VorParamsSections.h"
#include "draft2d/editor/DraftPasteServices.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typeEl.h"
#include "drawings/ui/DrawingsModules.h"
#include "kernel3d/ObjectList3D.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs Fn on the paste dialog once it shows.
void PppOnDialog(std::function<void(TFormClipboardPasteParam &)> Fn)
{
    // The zero timer only queues the call, so this must run before ShowClipboardPasteParams: the
    // dialog's own event loop then fires it while the caller is still blocked. Fn is captured by
    // copy because this function has returned by then.
    QTimer::singleShot(0, [Fn] {
        auto *d = dynamic_cast<TFormClipboardPasteParam *>(QApplication::activeModalWidget());
        // With no modal window, or one of another type, the cast gives null. The failure is
        // recorded and Fn is not run, so whatever Fn would have done to close the dialog does not
        // happen.
        if (!d) {
            ADD_FAILURE() << "no paste dialog";
            return;
        }
        Fn(*d);
    });
}

TVtModelViewParams PppParams()
{
    // The two interface flags are set after ClearInterfaceParams so that the call cannot undo
    // them.
    TVtModelViewParams p;
    p.ClearInterfaceParams();
    p.InterWithObjInBlocks = true;
    p.InterPositions = true;
    p.ViewStyle = 2;
    p.DrawMstb = 1;
    p.FastenerScale = 1;
    return p;
}

} // namespace

TEST(PasteParams, OkSavesCancelKeeps)
{
    struct Case
    {
        const char *Name;
        std::function<void(TFormClipboardPasteParam &)> Close;
        bool Result;
    };
    const Case cases[] = {
        {"OK", [](TFormClipboardPasteParam &d) { d.findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click(); },
         true},
        {"Отмена",
         [](TFormClipboardPasteParam &d) { d.findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->click(); },
         false},
        {"Esc", [](TFormClipboardPasteParam &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"Enter", [](TFormClipboardPasteParam &d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TVtModelViewParams p = PppParams();
        // Capturing c by reference works because the timer fires inside ShowClipboardPasteParams
        // below, before this iteration ends.
        PppOnDialog([&c](TFormClipboardPasteParam &d) {
            // Each case makes the same edit, so only the way of closing can decide whether the
            // tick reaches the record.
            d.findChild<QCheckBox *>(QStringLiteral("CheckBoxSetPos"))->setChecked(true);
            c.Close(d);
        });
        EXPECT_EQ(ShowClipboardPasteParams(p), c.Result);
        // One value serves both checks: after OK or Enter the tick is in the record (true), after
        // Cancel or Esc the flag is still false as it was before the dialog.
        EXPECT_EQ(p.PositionsEnabled, c.Result);
    }
}

// Enter in the mask edit adds the mask and leaves the dialog open.
TEST(PasteParams, EnterInMaskEditAddsMask)
{
    TVtModelViewParams p = PppParams();
    bool stillOpen = false;
    PppOnDialog([&stillOpen](TFormClipboardPasteParam &d) {
        TMaskListWidget *m = d.Frame()->MaskList();
        m->EditMask()->setText(QStringLiteral("Гвозд*"));
        QTest::keyClick(m->EditMask(), Qt::Key_Return);
        // Visibility is read before the OK click, since that click closes the dialog whatever
        // Enter did.
        stillOpen = d.isVisible();
        d.findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
    });
    EXPECT_TRUE(ShowClipboardPasteParams(p));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(p.PositionsExceptions, QStringList{QStringLiteral("Гвозд*")});
}

TEST(PasteParams, CaptionFromRecord)
{
    for (const char *caption : {"", "Вставка шкафа"}) {
        TVtModelViewParams p = PppParams();
        p.InterCaption = QString::fromUtf8(caption);
        QString seen;
        PppOnDialog([&seen](TFormClipboardPasteParam &d) {
            // The title is copied out while the dialog is up; reject then ends the call with
            // false.
            seen = d.windowTitle();
            d.reject();
        });
        EXPECT_FALSE(ShowClipboardPasteParams(p));
        // *caption tests the first character: for "" it is the terminating zero, so the default
        // title is expected, otherwise the record's own text.
        EXPECT_EQ(seen, *caption ? QString::fromUtf8(caption) : QStringLiteral("Параметры вставки"));
    }
}

// The start-up call puts the real drawer behind the editor's paste: the
// current camera's view of a box, with a leader for its position.
TEST(PasteParams, RegisteredBehindTheEditor)
{
    RegisterDrawingModules();
    IDraftPasteServices &services = TDraftPasteServices::Get();
    TDesigner3D ds;
    auto *box = TObject3D::CreateOwned<TImportedMesh>(ds.Model());
    box->SetName(QStringLiteral("Ящик"));
    box->SetArtPos(QStringLiteral("12"));
    hlcabinet::Box(*box, TVector3d(0, 0, 0), TVector3d(400, 300, 200), 1);
    box->SizeChanged();
    std::unique_ptr<IObjViewDrawer> drawer = services.CreateObjViewDrawer();
    ASSERT_NE(drawer, nullptr);
    TVtModelViewParams p;
    p.ViewStyle = 2;
    p.PositionsEnabled = p.PositionsForDetails = true;
    drawer->SetParams(p);
    TList3D objects;
    objects.Add(box);
    TMatrix4 base = IdentityMatrix;
    drawer->Draw(ds, objects, base);
    EXPECT_GT(drawer->Elements().Count(), 0);
    // The positions object is built on the drawer after Draw has filled it, and being declared
    // later it is destroyed first.
    std::unique_ptr<IDrawerListPositions> positions = services.CreateDrawerListPositions(*drawer);
    ASSERT_NE(positions, nullptr);
    positions->SetParams(p);
    positions->CheckNeededPositions();
    // Counting before AlignAndDrawSPC separates the view's own elements from those the call adds
    // to the first element's nested buffer.
    const int before = drawer->Elements().Items(0)->NestedBufer()->Count();
    drawer->AlignAndDrawSPC();
    EXPECT_GT(drawer->Elements().Items(0)->NestedBufer()->Count(), before);
    // The registered services are shared by the whole process, so they are taken out again for the
    // tests that follow.
    TDraftPasteServices::Set(nullptr);
}
