// The band tools of the panel editor, run in a model view control on a real
// panel through toolkit mouse and key events: applying bands side by side
// and in one piece, the whole contour, a broken edging, deleting by band
// signs, replacing a cut group, the order dialog, undo and the keys.
#include "PanelGeneratorScope.h"
#include "ActionHarness.h"
#include "FakeGLContextSystem.h"
#include "NullDialogs.h"
#include "RecordingNotifyWindow.h"
#include "TempSettings.h"

#include "core/MaterialDB.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "editing/ActionOptions.h"
#include "editing/ContourCheck.h"
#include "editing/Control3D.h"
#include "editing/FormButtsChangeOrder.h"
#include "editing/PanelBandTools.h"
#include "editing/PanelEditor.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct BandToolsTest : ::testing::Test
{
    TPanelGeneratorScope Generator;
    // Declared first: the control goes before the window it was given.
    TRecordingNotifyWindow Wnd;
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    std::unique_ptr<TControl3D> Control;
    TFakeDynParameters Params;
    TFurnPanel *Panel = nullptr;
    uint32_t Tick = 10000;

    void SetUp() override
    {
        RegisterFurnitureClasses();
        Control = std::make_unique<TControl3D>(nullptr, &Group);
        Control->resize(600, 450);
        Control->SetViewport(600, 450);
        Control->DS()->SetAnimateTime(0);
        // A second passes between any two events: no click is the second of a double click.
        Control->DS()->SetTickSource([this] { return Tick += 1000; });
        Control->SetParams(&Params);
        // The cursor stays where the mouse is: no snapping to points or grid.
        Control->ActionOptions()->CapturePoints = false;
        Control->ActionOptions()->GridEnabled = false;
        Panel = TObject3D::CreateOwned<TFurnPanel>(Control->Model());
        Panel->MakeRectangleContour(600, 400);
        Panel->SetThickness(16);
        Panel->SetMaterialName(QStringLiteral("ЛДСП"));
        Panel->FullBuild();
    }
    void TearDown() override
    {
        Control->SetActionClass(TActionClass());
        Control.reset();
    }
    // The editor started on the selected panel, as a window starts it.
    void StartEditor()
    {
        Control->Model()->SetSelectedObj(Panel);
        Control->SetActionClass(TActionClass::Of<TFurnPanelEditor>());
        ASSERT_TRUE(Ed());
        ASSERT_EQ(Ed()->Panel(), Panel);
    }
    TFurnPanelEditor *Ed() const { return dynamic_cast<TFurnPanelEditor *>(Control->CurAction()); }
    template <class T>
    T *Tool() const
    {
        for (TBaseAction *a = Ed() ? Ed()->ChildAction() : nullptr; a; a = a->ChildAction())
            if (auto *t = dynamic_cast<T *>(a))
                return t;
        return nullptr;
    }
    T2DElement *Side(int I) const { return Ed()->EditContour()->Objects(I); }
    int Bands() const { return int(Ed()->AllButts().size()); }
    int Steps() const { return Ed()->EditContour()->HistoryIndex(); }

    void Mouse(QEvent::Type T, QPoint P, Qt::MouseButton B, Qt::MouseButtons Held)
    {
        QMouseEvent e(T, QPointF(P), Control->mapToGlobal(QPointF(P)), B, Held, Qt::NoModifier);
        QCoreApplication::sendEvent(Control.get(), &e);
    }
    void ClickPixel(QPoint P)
    {
        Mouse(QEvent::MouseMove, P + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
    }
    QPoint Pixel(const T2DPoint &P) const
    {
        const TPoint w = Ed()->ContourToScreenPoint(P);
        return QPoint(w.X, w.Y);
    }
    // A click on the middle of a side.
    void ClickSide(int I)
    {
        T2DPoint m;
        Side(I)->PointOn(0.5, m);
        ClickPixel(Pixel(m));
    }
    // A click on band sign Number: the middle of its box, where the marker
    // stands clear of the side its leader starts on.
    void ClickSign(int Number)
    {
        const T2DElement *s = Ed()->ButtData().Objects(Number);
        T2DPoint lo, hi;
        s->Gabarits(lo, hi);
        ClickPixel(Pixel((lo + hi) * 0.5));
    }
    void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, K, M);
        QCoreApplication::sendEvent(Control.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, K, M);
        QCoreApplication::sendEvent(Control.get(), &up);
    }
    static std::shared_ptr<TTempButtMaterial> Material(const QString &Name, bool SingleCut = false)
    {
        auto m = std::make_shared<TTempButtMaterial>(Name);
        m->SetThickness(2);
        m->SetSign(Name.left(1));
        m->SetSingleCut(SingleCut);
        return m;
    }
    TFakeDynButton *Btn(IDynButton *B) const { return static_cast<TFakeDynButton *>(B); }
};

} // namespace

TEST_F(BandToolsTest, SingleCutChainClosesOnTheFourthSide)
{
    StartEditor();
    Ed()->RevetSide(Material("Кромка", true), {});
    auto *tool = Tool<TRevetSide2DAction>();
    ASSERT_TRUE(tool);
    EXPECT_FALSE(Btn(tool->SideAllBtn())->Enabled());
    ClickSide(0);
    EXPECT_TRUE(tool->ChainOpen());
    EXPECT_TRUE(Btn(tool->EndCutBtn())->Visible());
    EXPECT_FALSE(Btn(tool->ChangeParBtn())->Enabled());
    // The side already in the chain adds nothing; a side away from the
    // chain's ends is not offered.
    ClickSide(0);
    EXPECT_EQ(Bands(), 1);
    ClickSide(2);
    EXPECT_EQ(Bands(), 1);
    const int steps = Steps();
    ClickSide(1);
    ClickSide(2);
    ClickSide(3);
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_FALSE(tool->ChainOpen());
    EXPECT_FALSE(Btn(tool->EndCutBtn())->Visible());
    ASSERT_EQ(Bands(), 4);
    for (const TFurnButt *b : Ed()->AllButts())
        EXPECT_EQ(b->CutIndex(), 0);
    // A second piece gets the next cut index; Shift+Enter ends it.
    ClickSide(0);
    EXPECT_EQ(tool->CutIndex(), 1);
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(tool->ChainOpen());
    EXPECT_TRUE(Tool<TRevetSide2DAction>());
    // Deleting one sign of the first piece takes all four (sign 2: the first
    // side carries signs 0 and 1).
    Key(Qt::Key_Space);
    EXPECT_FALSE(Tool<TRevetSide2DAction>());
    Ed()->DeleteSide();
    ASSERT_TRUE(Tool<TDeleteSide2DAction>());
    ClickSign(2);
    EXPECT_EQ(Bands(), 1);
    // The last sign deleted ends the tool.
    ClickSign(0);
    EXPECT_EQ(Bands(), 0);
    EXPECT_FALSE(Tool<TDeleteSide2DAction>());
    EXPECT_TRUE(Ed());
}

TEST_F(BandToolsTest, WholeContourAnsweredNoDoublesTheBands)
{
    for (int i = 0; i < 4; ++i) {
        TFurnButt *b = Panel->Butts().Add();
        b->SetElemIndex(i);
        b->SetMaterial("Old");
    }
    StartEditor();
    Ed()->RevetSide(Material("New"), {});
    auto *tool = Tool<TRevetSide2DAction>();
    ASSERT_TRUE(tool);
    {
        TBoxRecorder boxes(mrNo);
        Btn(tool->SideAllBtn())->Click();
        EXPECT_EQ(boxes.Texts, QStringList({"Удалить заданную облицовку?"}));
    }
    EXPECT_EQ(Bands(), 8);
    {
        TBoxRecorder boxes(mrYes);
        Btn(tool->SideAllBtn())->Click();
    }
    EXPECT_EQ(Bands(), 4);
    for (const TFurnButt *b : Ed()->AllButts())
        EXPECT_EQ(b->Material(), "New");
}

TEST_F(BandToolsTest, BrokenEdgingIsNotApplied)
{
    TTempSettings settings;
    QTemporaryDir dir;
    // An edging fragment of three sides of a rectangle: no closed contour.
    const QString file = dir.filePath("open.frw");
    {
        TOblBufer frg(TempLayerNumber);
        const Pnt p[4] = {{0, 0}, {10, 0}, {10, 2}, {0, 2}};
        for (int i = 0; i < 3; ++i)
            frg.Add(std::make_unique<TLin>(TPColor{0, true}, 1, 0, 0, 0, LIN{p[i], p[i + 1]}));
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{0, 0});
        TRWFiles::WriteFrgToFile(frg, file);
    }
    Control->ActionOptions()->SetNotifyWindow(&Wnd);
    StartEditor();
    auto mt = Material("Кант");
    mt->SetEdging(file);
    Ed()->RevetSide(mt, {});
    const int steps = Steps();
    TBoxRecorder boxes;
    ClickSide(0);
    EXPECT_EQ(boxes.Texts, QStringList({"Ошибка в профиле канта " + file}));
    EXPECT_EQ(Bands(), 0);
    EXPECT_EQ(Steps(), steps);
    // The profile's faults are listed, but their indices are the profile's:
    // nothing of the edited contour is selected for them.
    ASSERT_FALSE(Wnd.Entries.empty());
    for (const auto &e : Wnd.Entries)
        EXPECT_FALSE(dynamic_cast<TFurnContourError *>(e.get())) << e->Description().toStdString();
    EXPECT_EQ(Ed()->Selection().Count(), 0);
}

TEST_F(BandToolsTest, UndoRestartsTheBandToolAndSpaceEndsIt)
{
    StartEditor();
    auto mt = Material("A");
    Ed()->RevetSide(mt, {});
    Tool<TRevetSide2DAction>()->SetFinishContourEditor(true);
    ClickSide(0);
    ClickSide(1);
    ASSERT_EQ(Bands(), 2);
    Ed()->UndoLast();
    EXPECT_EQ(Bands(), 1);
    auto *again = Tool<TRevetSide2DAction>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ButtMt(), mt);
    EXPECT_TRUE(again->FinishContourEditor());
    Ed()->RedoLast();
    EXPECT_EQ(Bands(), 2);
    ASSERT_TRUE(Tool<TRevetSide2DAction>());
    // Space ends the tool, which ends the editor with it: the bands are written.
    Key(Qt::Key_Space);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Ed());
    EXPECT_EQ(Panel->Butts().Count(), 2);
    EXPECT_EQ(Control->Undo()->OpCount(), 1);
}

TEST_F(BandToolsTest, DeleteKeyRemovesPickedSigns)
{
    for (int i = 0; i < 3; ++i) {
        TFurnButt *b = Panel->Butts().Add();
        b->SetElemIndex(i);
        b->SetMaterial(QString::number(i));
    }
    StartEditor();
    ASSERT_EQ(Ed()->ButtData().Count(), 3);
    Ed()->AddToSelection(Ed()->ButtData().Objects(0), false);
    Ed()->AddToSelection(Ed()->ButtData().Objects(2), false);
    Key(Qt::Key_Delete);
    ASSERT_EQ(Bands(), 1);
    EXPECT_EQ(Ed()->AllButts()[0]->Material(), "1");
    EXPECT_EQ(Ed()->ButtData().Count(), 1);
}

TEST_F(BandToolsTest, ReplacingOnePieceReplacesItsGroup)
{
    for (int i = 0; i < 3; ++i) {
        TFurnButt *b = Panel->Butts().Add();
        b->SetElemIndex(i);
        b->SetMaterial(i < 2 ? "Piece" : "Lone");
        b->SetCutIndex(i < 2 ? 7 : -1);
        b->SetClipPanel(true);
    }
    StartEditor();
    Ed()->ChangeSide();
    auto *tool = Tool<TChangeSide2DAction>();
    ASSERT_TRUE(tool);
    EXPECT_FALSE(Btn(tool->ChangeBtn())->Visible());
    ClickSign(1);
    ASSERT_EQ(tool->SelectedElems().size(), 1u);
    EXPECT_TRUE(Btn(tool->ChangeBtn())->Visible());
    const auto got = tool->GetSelectedMaterials(false);
    ASSERT_EQ(got->MtCount(), 1);
    EXPECT_EQ(got->GetButtMaterial(0)->Name(), "Piece");
    TTempButtMaterials olds, news;
    olds.Add("Piece", 2);
    auto n = news.Add("Better", 1);
    n->SetClipPanel(bcmNone);
    tool->ApplyReplacement(olds, news, false);
    QCoreApplication::sendPostedEvents();
    // The editor closes after a replacement; both pieces changed, the lone band not.
    EXPECT_FALSE(Ed());
    ASSERT_EQ(Panel->Butts().Count(), 3);
    QStringList mats;
    for (int i = 0; i < 3; ++i) {
        mats << Panel->Butts()[i]->Material();
        EXPECT_TRUE(Panel->Butts()[i]->ClipPanel());
    }
    EXPECT_EQ(mats, QStringList({"Better", "Better", "Lone"}));
}

TEST_F(BandToolsTest, OrderDialogMovesGroupsAndCancelRestores)
{
    for (int i = 0; i < 4; ++i) {
        TFurnButt *b = Panel->Butts().Add();
        b->SetElemIndex(i);
        b->SetMaterial(QStringLiteral("M%1").arg(i));
        b->SetSign(QStringLiteral("S%1").arg(i));
        // Sides 1 and 2 are one piece.
        b->SetCutIndex(i == 1 || i == 2 ? 3 : i == 3 ? 5 : -1);
    }
    StartEditor();
    const auto tags = [this] {
        std::vector<std::pair<int, int>> r;
        for (const TFurnButt *b : Ed()->AllButts())
            r.emplace_back(b->Tag(), b->CutIndex());
        return r;
    };
    const auto before = tags();
    struct Step
    {
        bool Ok;
        std::vector<std::pair<int, int>> After;
    };
    for (const Step &s : {Step{false, before}, Step{true, {{0, -1}, {2, 5}, {2, 5}, {1, 3}}}}) {
        QStringList lines;
        bool topFirst = true, bottomLast = true;
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TFormButtsChangeOrder *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            for (int i = 0; i < dlg->ListBox->count(); ++i)
                lines << dlg->ListBox->item(i)->text();
            topFirst = dlg->ButtonTop->isEnabled();
            // The piece of cut 5 moves up past the piece of cut 3.
            dlg->ListBox->setCurrentRow(2);
            EXPECT_EQ(Ed()->Selection().Count(), 1);
            dlg->ButtonTop->click();
            EXPECT_EQ(dlg->ListBox->currentRow(), 1);
            dlg->ListBox->setCurrentRow(2);
            bottomLast = dlg->ButtonBottom->isEnabled();
            if (s.Ok)
                dlg->BtnOK->click();
            else
                dlg->close();
        });
        const int steps = Steps();
        Ed()->ButtsOrder();
        EXPECT_FALSE(Tool<TButtsOrder2DAction>());
        EXPECT_EQ(lines, QStringList({"1. S0 (M0)", "2. S1 (M1)", "3. S3 (M3)"}));
        EXPECT_FALSE(topFirst);
        EXPECT_FALSE(bottomLast);
        EXPECT_EQ(tags(), s.After);
        EXPECT_EQ(Steps(), steps + (s.Ok ? 1 : 0));
    }
}
