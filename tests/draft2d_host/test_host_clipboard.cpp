// The clipboard of the drafting windows as the user drives it in the small
// host with the program's commands: a line and a text passed over by the
// cursor, window-selected, copied with Ctrl+C and its base point, pasted
// with Ctrl+V into a second window at another point, as one undo step; the
// source of a copy shown without its highlight once a paste begins.
#include "Host2D.h"
#include "HostMouse.h"

#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct HostClipboard : HostMouse
{
    void SetUp() override
    {
        HostMouse::SetUp();
        // The rest of what the program registers as it starts.
        RegisterLegacyPanelModel();
        RegisterAnnotationCommands();
        RegisterGeometryCommands();
    }
};

} // namespace

TEST_F(HostClipboard, CopyInOneWindowPasteInAnotherAsOneUndoStep)
{
    THost2D host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    TChild2D *w1 = host.NewWindow();
    w1->PaintBox()->setFocus();
    TOblBufer &source = *w1->OknObl()->TekBufer();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        ASSERT_TRUE(AddLin(&source, TPColor{}, 1, 0, 0, -1, LIN{{10, 10}, {50, 10}}));
        ASSERT_TRUE(AddText(source, TPColor{}, QString(), false, 0, 5, 1, 0, 0, Pnt{20, 25}, QStringLiteral("Деталь")));
    }
    w1->RepaintAll();

    // The cursor passes over the line (its grips show) and away; then a
    // window from left to right takes both.
    MoveTo(w1, Pnt{30, 10});
    ASSERT_GT(ShapeList().Count(), 0);
    MoveTo(w1, Pnt{90, 60});
    ASSERT_EQ(ShapeList().Count(), 0);
    MoveTo(w1, Pnt{0, 0});
    w1->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, At(w1, Pnt{0, 0}));
    MoveTo(w1, Pnt{70, 45}, Qt::LeftButton);
    w1->PaintBoxMouseUp(Qt::LeftButton, At(w1, Pnt{70, 45}));
    ASSERT_EQ(TempBufer().Count(), 2);

    ASSERT_EQ(CommandAfter(w1, Qt::Key_C, Qt::ControlModifier), QStringLiteral("TscmClipboardCopy"));
    EXPECT_EQ(host.GetStatusText(), QStringLiteral("Укажите базовую точку фрагмента"));
    Click(w1, Pnt{10, 10});
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    ASSERT_TRUE(ExtClipboard().IsFRWAvailable());
    EXPECT_EQ(source.Count(), 2);

    TChild2D *w2 = host.NewWindow();
    w2->PaintBox()->setFocus();
    TOblBufer &target = *w2->OknObl()->TekBufer();
    const int steps = w2->Undo()->Count();
    ASSERT_EQ(CommandAfter(w2, Qt::Key_V, Qt::ControlModifier), QStringLiteral("TscmClipboardPaste"));
    EXPECT_EQ(host.GetStatusText(), QStringLiteral("Укажите положение точки привязки фрагмента"));
    // The rubber image follows the cursor; the click places the copy with
    // its base point there.
    MoveTo(w2, Pnt{60, 30});
    Click(w2, Pnt{100, 50});
    CommandAfter(w2, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(CurrentCommand()->IsDefault());

    ASSERT_EQ(target.Count(), 2);
    const auto *line = dynamic_cast<const TLin *>(target.Items(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->Tli.pl1.xp, 100, 1e-9);
    EXPECT_NEAR(line->Tli.pl1.yp, 50, 1e-9);
    EXPECT_NEAR(line->Tli.pl2.xp, 140, 1e-9);
    EXPECT_NEAR(line->Tli.pl2.yp, 50, 1e-9);
    const auto *text = dynamic_cast<const TText *>(target.Items(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Tte.txt, QStringLiteral("Деталь"));
    EXPECT_NEAR(text->Tte.tp.xp, 110, 1e-9);
    EXPECT_NEAR(text->Tte.tp.yp, 65, 1e-9);
    EXPECT_DOUBLE_EQ(text->Tte.hsim, 5);
    // The source window keeps its own.
    EXPECT_EQ(source.Count(), 2);

    // One undo step takes the whole paste back.
    EXPECT_EQ(w2->Undo()->Count(), steps + 1);
    w2->Undo()->Get();
    EXPECT_EQ(target.Count(), 0);
}

// Ctrl+A, Ctrl+C with its base point, Ctrl+V on a sheet with a text and a
// dimension: once the paste begins, the source is shown as the sheet draws
// it, its letters too, without a trace of the highlight's colour.
TEST_F(HostClipboard, PasteAfterCopyLeavesNoHighlightOnTheSource)
{
    THost2D host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    TChild2D *w = host.NewWindow();
    w->PaintBox()->setFocus();
    TOblBufer &layer = *w->OknObl()->TekBufer();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{10, 10}, {70, 10}}));
        ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{10, 10}, {10, 50}}));
        ASSERT_TRUE(AddText(layer, TPColor{}, QString(), true, 0, 7, 1, 0, 0, Pnt{20, 30}, QStringLiteral("Полка")));
        // A dimension: its lines and its number nested in it.
        TRazmer *dim = AddRazmer(layer);
        ASSERT_NE(dim, nullptr);
        ASSERT_TRUE(AddLin(&dim->Structur, TPColor{}, 2, 0, 0, -1, LIN{{10, 10}, {10, 0}}));
        ASSERT_TRUE(AddLin(&dim->Structur, TPColor{}, 2, 0, 0, -1, LIN{{70, 10}, {70, 0}}));
        ASSERT_TRUE(AddLin(&dim->Structur, TPColor{}, 2, 0, 0, -1, LIN{{10, 2}, {70, 2}}));
        ASSERT_TRUE(AddText(dim->Structur, TPColor{}, QString(), true, 0, 7, 1, 0, 0, Pnt{32, 3},
                            QStringLiteral("602")));
    }
    w->ShowAllForce();
    w->RepaintAll();
    // Pixels tinted towards the highlight's cyan (teal where black letters
    // were drawn over cyan ones).
    const auto tinted = [w] {
        const QImage &img = w->PaintBox()->Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                n += qGreen(p) - qRed(p) > 40 && qBlue(p) - qRed(p) > 40;
            }
        return n;
    };
    ASSERT_EQ(tinted(), 0);

    CommandAfter(w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(TempBufer().Count(), 4);
    ASSERT_GT(tinted(), 0);
    ASSERT_EQ(CommandAfter(w, Qt::Key_C, Qt::ControlModifier), QStringLiteral("TscmClipboardCopy"));
    Click(w, Pnt{10, 10});
    ASSERT_TRUE(CurrentCommand()->IsDefault());
    ASSERT_TRUE(ExtClipboard().IsFRWAvailable());

    ASSERT_EQ(CommandAfter(w, Qt::Key_V, Qt::ControlModifier), QStringLiteral("TscmClipboardPaste"));
    EXPECT_EQ(tinted(), 0);
    // The source as a fresh drawing of the sheet shows it.
    const QImage shown = w->PaintBox()->Image().copy();
    w->RepaintAll();
    EXPECT_TRUE(shown == w->PaintBox()->Image());
    CommandAfter(w, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_EQ(tinted(), 0);
}
