// What the mouse takes in the small host: a window dragged right to left
// takes each element by its own drawing, not the block it sits in nor what
// the press or the cursor met on the way (a generated sheet's view: contour,
// caption, table and origin arrows in one block); a press beside a
// dimension's grips starts a window, only one on a grip edits; a paste puts
// down one copy, drawn whole, and ends; a dialog a press opens takes the mouse.
#include "Host2D.h"
#include "draft2d/model/Typebuf.h"
#include "HostMouse.h"

#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/OperCopyDialogs.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include <gtest/gtest.h>

namespace {

struct HostPicking : HostMouse
{
    void SetUp() override
    {
        HostMouse::SetUp();
        RegisterLegacyPanelModel();
        RegisterAnnotationCommands();
        RegisterGeometryCommands();
    }
    // The cursor comes to From, the button goes down, the mouse is dragged
    // to To and let go.
    static void Drag(TChild2D *W, const Pnt &From, const Pnt &To)
    {
        MoveTo(W, From);
        W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(W, From));
        MoveTo(W, Pnt{(From.xp + To.xp) / 2, (From.yp + To.yp) / 2}, Qt::LeftButton);
        MoveTo(W, To, Qt::LeftButton);
        W->PaintBoxMouseUp(Qt::LeftButton, At(W, To));
    }
    // The host's new sheet window, shown and focused.
    static TChild2D *OpenWindow(THost2D &Host)
    {
        Host.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Host));
        TChild2D *w = Host.NewWindow();
        w->PaintBox()->setFocus();
        return w;
    }
    static void Rect(TOblBufer &B, double X1, double Y1, double X2, double Y2)
    {
        AddLin(&B, TPColor{}, 1, 0, 0, -1, LIN{{X1, Y1}, {X2, Y1}});
        AddLin(&B, TPColor{}, 1, 0, 0, -1, LIN{{X2, Y1}, {X2, Y2}});
        AddLin(&B, TPColor{}, 1, 0, 0, -1, LIN{{X2, Y2}, {X1, Y2}});
        AddLin(&B, TPColor{}, 1, 0, 0, -1, LIN{{X1, Y2}, {X1, Y1}});
    }
    static std::string Describe(TOblBufer &B) { return Parts(B).toStdString(); }
    static QString Parts(TOblBufer &B)
    {
        QStringList parts;
        for (int i = 0; i < B.Count(); ++i) {
            TElement &e = *B.Items(i);
            if (e.nom == ekBlock)
                parts << QStringLiteral("%1{%2}").arg(static_cast<TBlock &>(e).BlockName(), Parts(*e.NestedBufer()));
            else if (e.nom == ekText)
                parts << static_cast<TText &>(e).Tte.txt;
            else
                parts << QString::number(e.nom);
        }
        return parts.join(QLatin1Char(' '));
    }
};

} // namespace

// A generated sheet's view in one block: the part's contour (a block of its
// own), its caption a little above it, a table and the origin arrows beside
// the contour. Each window is dragged right to left, starting near the
// contour or the table so that the cursor lights them on its way; Delete
// then removes what the window crossed and nothing else.
TEST_F(HostPicking, WindowRightToLeftTakesWhatItCrossesOnly)
{
    struct TCase
    {
        const char *Name;
        Pnt From, To;
        const char *Left;
    };
    const char *all = "Вид{Контур{1 1 1 1} Деталь Таблица{1 1 1 1 1} 1 1}";
    const TCase cases[] = {
        {"across the caption only", {37, 45}, {25, 44}, "Вид{Контур{1 1 1 1} Таблица{1 1 1 1 1} 1 1}"},
        {"across the contour's right edge", {72, 30}, {68, 20}, "Вид{Контур{1 1 1} Деталь Таблица{1 1 1 1 1} 1 1}"},
        {"across the table's right edge", {112, 16}, {108, 12}, "Вид{Контур{1 1 1 1} Деталь Таблица{1 1 1 1} 1 1}"},
        {"round the whole contour", {72, 40.5}, {8, 8}, "Вид{Деталь Таблица{1 1 1 1 1} 1 1}"},
        {"round everything", {130, 60}, {0, 0}, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        THost2D host;
        TChild2D *w = OpenWindow(host);
        TOblBufer &layer = *w->OknObl()->TekBufer();
        {
            TDraftValueScope<bool> off(DraftState().DrawOff, true);
            TBlock *view = AddBlock(layer, QStringLiteral("Вид"), false);
            TBlock *contour = AddBlock(view->Structur, QStringLiteral("Контур"), false);
            Rect(contour->Structur, 10, 10, 70, 40);
            ASSERT_TRUE(AddText(view->Structur, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{20, 43},
                                QStringLiteral("Деталь")));
            TBlock *table = AddBlock(view->Structur, QStringLiteral("Таблица"), false);
            Rect(table->Structur, 80, 10, 110, 30);
            AddLin(&table->Structur, TPColor{}, 1, 0, 0, -1, LIN{{80, 20}, {110, 20}});
            // The origin arrows between the contour and the table.
            AddLin(&view->Structur, TPColor{}, 1, 0, 1, -1, LIN{{74, 10}, {74, 18}});
            AddLin(&view->Structur, TPColor{}, 1, 0, 1, -1, LIN{{74, 10}, {78, 10}});
        }
        w->RepaintAll();
        ASSERT_EQ(Describe(layer), all);
        // The caption's letters lie between the windows' edges used above.
        const TTextCorners box = TextExtent(QString(), false, QStringLiteral("Деталь"), 0, 5, 1, 20, 43, 0);
        ASSERT_GT(box.LL.yp, 40.5);
        ASSERT_LT(box.LL.yp, 44);
        ASSERT_GT(box.UR.xp, 37);
        ASSERT_LT(box.LL.xp, 25);

        Drag(w, c.From, c.To);
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        CommandAfter(w, Qt::Key_Delete);
        EXPECT_EQ(Describe(layer), c.Left);
        // One undo brings it all back.
        CommandAfter(w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Describe(layer), all);
    }
}

// A press a few pixels off a dimension's line, away from its grips: the
// cursor's coming started the dimension's edit with its grips, the press
// ends it and drags a window, which takes the dimension; Delete removes it.
// A press on a grip goes on with the edit.
TEST_F(HostPicking, PressBesideADimensionStartsAWindowOnAGripAnEdit)
{
    for (const uint8_t sub : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(sub));
        THost2D host;
        TChild2D *w = OpenWindow(host);
        TOblBufer &layer = *w->OknObl()->TekBufer();
        {
            TDraftValueScope<bool> off(DraftState().DrawOff, true);
            ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{10, 40}, {90, 40}}));
            TRazmer *dim = AddRazmer(layer);
            ASSERT_NE(dim, nullptr);
            dim->tiprazm = rzLinear;
            dim->podtip = sub;
            ASSERT_TRUE(AddLin(&dim->Structur, TPColor{}, 2, 0, 0, -1, LIN{{90, 40}, {90, 8}}));
            ASSERT_TRUE(AddLin(&dim->Structur, TPColor{}, 2, 0, 0, -1, LIN{{10, 40}, {10, 8}}));
            ASSERT_TRUE(AddLin(&dim->Structur, TPColor{}, 2, 1, 1, -1, LIN{{90, 10}, {10, 10}}));
            ASSERT_TRUE(AddText(dim->Structur, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{45, 11},
                                QStringLiteral("80")));
        }
        w->ShowAllForce();
        w->RepaintAll();
        const Pnt beside{30, 10 - PixelsToSheet(5)};

        // The cursor comes near the dimension: its edit waits for a grip.
        MoveTo(w, beside);
        ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmRazmEdit"));
        ASSERT_GT(ShapeList().Count(), 0);
        for (int i = 1; i <= ShapeList().Count(); ++i)
            ASSERT_GT(PntDistance(ShapeList().Point(i), beside), PixelsToSheet(20));
        // The press beside it drags a window right to left across its line.
        const Pnt to{24, 10 + PixelsToSheet(5)};
        MoveTo(w, beside);
        w->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(w, beside));
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        EXPECT_NE(host.GetStatusText(), QStringLiteral("Укажите новое положение опорной точки"));
        MoveTo(w, to, Qt::LeftButton);
        w->PaintBoxMouseUp(Qt::LeftButton, At(w, to));
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        ASSERT_EQ(TempBufer().Count(), 1);
        EXPECT_EQ(TempBufer().Items(0)->nom, ekRazmer);
        CommandAfter(w, Qt::Key_Delete);
        ASSERT_EQ(layer.Count(), 1);
        EXPECT_EQ(layer.Items(0)->nom, ekLin);
        CommandAfter(w, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(layer.Count(), 2);

        // On a grip the press picks it for the edit.
        MoveTo(w, beside);
        ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmRazmEdit"));
        ASSERT_GT(ShapeList().Count(), 0);
        const Pnt grip = ShapeList().Point(1);
        MoveTo(w, grip);
        w->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(w, grip));
        w->PaintBoxMouseUp(Qt::LeftButton, At(w, grip));
        EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmRazmEdit"));
        EXPECT_EQ(host.GetStatusText(), QStringLiteral("Укажите новое положение опорной точки"));
        CommandAfter(w, Qt::Key_Escape);
        EXPECT_TRUE(CurrentCommand()->IsDefault());

        // Double-clicked on its line, the dimension shows its grips; the
        // press after the double click is the user's next one, and beside
        // the grips it drops the edit and starts a window.
        ClearSelBufer();
        const Pnt onLine{30, 10};
        MoveTo(w, onLine);
        w->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(w, onLine));
        w->PaintBoxMouseUp(Qt::LeftButton, At(w, onLine));
        w->PaintBoxDblClick();
        w->PaintBoxMouseUp(Qt::LeftButton, At(w, onLine));
        MoveTo(w, beside);
        ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmRazmEdit"));
        ClearSelBufer();
        w->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(w, beside));
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        MoveTo(w, to, Qt::LeftButton);
        w->PaintBoxMouseUp(Qt::LeftButton, At(w, to));
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        ASSERT_EQ(TempBufer().Count(), 1);
        EXPECT_EQ(TempBufer().Items(0)->nom, ekRazmer);
        ClearSelBufer();
    }
}

// A press that opens a command's dialog leaves the mouse to the dialog: its
// check boxes and buttons take clicks, and once it is closed the menu bar
// does too, with no click in the sheet first.
TEST_F(HostPicking, ADialogOpenedByAPressTakesTheMouse)
{
    THost2D host;
    TChild2D *w = OpenWindow(host);
    TOblBufer &layer = *w->OknObl()->TekBufer();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        ASSERT_TRUE(AddOkr(&layer, TPColor{}, 1, -1, OKR{{50, 30}, 20}));
        ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{45, 30}, {55, 30}}));
    }
    w->ShowAllForce();
    w->RepaintAll();
    CommandAfter(w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(TempBufer().Count(), 2);
    SetCommand(FindCommandClass(QStringLiteral("TcmOperCopyOnCircle")));
    ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOperCopyOnCircle"));
    QWidget *box = w->PaintBox();
    const auto press = [&](const Pnt &P) {
        QTest::mouseMove(box, At(w, P));
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, At(w, P));
    };
    press(Pnt{50, 30});   // the base point
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, At(w, Pnt{50, 30}));

    bool seen = false, ticked = false, wasTicked = false;
    // The dialog is looked for until it is up (the press may run events
    // before it opens).
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = dynamic_cast<TFormCopyOnCircle *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll.stop();
        seen = true;
        wasTicked = d->CheckBoxRotate->isChecked();
        QTest::mouseClick(d->CheckBoxRotate, Qt::LeftButton);
        ticked = d->CheckBoxRotate->isChecked();
        QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
        // A dialog that took no click is closed all the same.
        if (d->isVisible())
            d->reject();
    });
    poll.start();
    press(Pnt{70, 30});   // the circle: its dialog opens under the press
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_NE(ticked, wasTicked);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, At(w, Pnt{70, 30}));
    CommandAfter(w, Qt::Key_Escape);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

// Ctrl+V and a click: one copy down, drawn as a fresh drawing of the sheet
// draws it, the paste ended; a second click places nothing, one undo takes
// the copy back.
TEST_F(HostPicking, PastePlacesOneCopyDrawnWhole)
{
    THost2D host;
    TChild2D *w = OpenWindow(host);
    TOblBufer &layer = *w->OknObl()->TekBufer();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        Rect(layer, 10, 10, 40, 30);
        AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{10, 20}, {40, 20}});
        ASSERT_TRUE(AddText(layer, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{15, 22}, QStringLiteral("Полка")));
    }
    w->RepaintAll();
    CommandAfter(w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(TempBufer().Count(), 6);
    ASSERT_EQ(CommandAfter(w, Qt::Key_C, Qt::ControlModifier), QStringLiteral("TscmClipboardCopy"));
    // Ctrl+V before the copy's base point: the copy goes on, and the message
    // line says what it waits for.
    EXPECT_EQ(CommandAfter(w, Qt::Key_V, Qt::ControlModifier), QStringLiteral("TscmClipboardCopy"));
    EXPECT_EQ(host.GetStatusText(), QStringLiteral("Укажите базовую точку фрагмента"));
    Click(w, Pnt{10, 10});
    ASSERT_TRUE(CurrentCommand()->IsDefault());
    ASSERT_TRUE(ExtClipboard().IsFRWAvailable());

    const int steps = w->Undo()->Count();
    ASSERT_EQ(CommandAfter(w, Qt::Key_V, Qt::ControlModifier), QStringLiteral("TscmClipboardPaste"));
    MoveTo(w, Pnt{55, 30});
    MoveTo(w, Pnt{60, 12});
    Click(w, Pnt{60, 12});
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    ASSERT_EQ(layer.Count(), 12);
    EXPECT_EQ(w->Undo()->Count(), steps + 1);
    const auto *first = dynamic_cast<const TLin *>(layer.Items(6));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->Tli.pl1.xp, 60, 1e-9);
    EXPECT_NEAR(first->Tli.pl1.yp, 12, 1e-9);
    EXPECT_EQ(TempBufer().Count(), 0);
    // What shows is the sheet as drawn anew: the copy whole, no image over it.
    const QImage shown = w->PaintBox()->Image().copy();
    w->RepaintAll();
    EXPECT_TRUE(shown == w->PaintBox()->Image());

    // A second click there places nothing.
    Click(w, Pnt{60, 12});
    EXPECT_EQ(layer.Count(), 12);
    EXPECT_EQ(w->Undo()->Count(), steps + 1);
    CommandAfter(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(layer.Count(), 6);
}

// The grips the pointer brought up go when it leaves the window, whether it
// just moved out or a drag took it out and ended there.
TEST_F(HostPicking, GripsGoWithThePointer)
{
    THost2D host;
    TChild2D *w = OpenWindow(host);
    TOblBufer &layer = *w->OknObl()->TekBufer();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{10, 10}, {90, 10}}));
        ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{10, 60}, {90, 60}}));
    }
    w->ShowAllForce();
    w->RepaintAll();
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag);
        ClearSelBufer();
        const Pnt near{50, 10 + PixelsToSheet(2)};
        MoveTo(w, near);
        ASSERT_GT(ShapeList().Count(), 0);
        if (drag) {
            const Pnt from{50, 35};
            MoveTo(w, from);
            MoveTo(w, near);
            ASSERT_GT(ShapeList().Count(), 0);
            w->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(w, near));
            w->PaintBoxMouseMove(Qt::LeftButton, Qt::NoModifier, QPoint(-40, -40));
            w->PaintBoxMouseUp(Qt::LeftButton, QPoint(-40, -40));
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w->PaintBox(), &leave);
        EXPECT_EQ(ShapeList().Count(), 0);
        EXPECT_TRUE(CurrentCommand()->IsDefault());
    }
}
