// The service commands on the recording host: cut and delete as one undo
// step of the current view's layers 1 and up, the clipboard paste (damaged
// and foreign payloads end with the clipboard error and paste nothing), the
// 3D paste through registered fakes of the drawing modules, fragment names,
// fragment and sheet files placed on the sheet, and the SVG accuracy.
#include "Child2DHarness.h"

#include "draft2d/editor/DraftPasteServices.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/KomSteps.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The drawing modules as a test sees them: every call logged in order.
struct TFakePaste : IDraftPasteServices
{
    // Fake drawer that records its calls in the owner's Log. The log entry in the destructor is
    // how the tests see when the paste frees it, so the TFakePaste has to outlive every drawer it
    // creates.
    struct TDrawer : IObjViewDrawer
    {
        TFakePaste &Owner;
        // The drawer owns this buffer and Elements() hands out only a reference to it. What the
        // paste keeps must have left the buffer, or been copied, before the drawer is destroyed.
        TOblBufer Buf{TempLayerNumber};
        explicit TDrawer(TFakePaste &O) : Owner(O) {}
        ~TDrawer() override { Owner.Log << QStringLiteral("~Drawer"); }
        // The assignment goes through TSeen::operator=, which copies the watched fields by value,
        // so Seen stays readable after the caller's parameters are gone.
        void SetParams(const TVtModelViewParams &P) override
        {
            Owner.Log << QStringLiteral("SetParams");
            Owner.Seen = P;
        }
        void SetOnProgress(const TFormProgressEvent &E) override
        {
            // A std::function-like handler converts to true when it is set, so the entry
            // "SetOnProgress 1" in the expected calls demands a real progress handler and not an
            // empty one.
            Owner.Log << QStringLiteral("SetOnProgress %1").arg(int(bool(E)));
        }
        void Draw(TDesigner3D &, TList3D &Objects, TMatrix4 &Base) override
        {
            Owner.Log << QStringLiteral("Draw %1").arg(Objects.Count());
            // The paste test starts at scale 1 and expects 1 again at the end, so any value other
            // than 1 here would expose a scale that was not restored.
            DraftState().mstb = 99;   // the drawer works at its own scale
            // Row 3 of the matrix holds the translation. With the identity above it the model
            // origin (0, 0, 0) lands on (3, 4), the values the paste test later expects in
            // KomPoints[3].
            Base = IdentityMatrix;
            Base[3][0] = 3;
            Base[3][1] = 4;
            AddLin(&Buf, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
            // Thrown last on purpose: by now the scale is changed and a line is in Buf, so the
            // failing case checks both that the scale comes back and that the half-finished
            // drawing is not pasted.
            if (Owner.ThrowInDraw)
                throw Exception(QStringLiteral("drawer failed"));
        }
        void AlignAndDrawSPC() override { Owner.Log << QStringLiteral("AlignAndDrawSPC"); }
        TOblBufer &Elements() override { return Buf; }
    };
    // Fake of the position lister. Like the drawer it logs its own destruction, which lets the
    // test demand that it goes before the drawer it was created for.
    struct TPositions : IDrawerListPositions
    {
        TFakePaste &Owner;
        explicit TPositions(TFakePaste &O) : Owner(O) {}
        ~TPositions() override { Owner.Log << QStringLiteral("~Positions"); }
        void SetParams(const TVtModelViewParams &) override { Owner.Log << QStringLiteral("Positions.SetParams"); }
        void SetOnProgress(const TFormProgressEvent &) override { Owner.Log << QStringLiteral("Positions.SetOnProgress"); }
        void CheckNeededPositions() override { Owner.Log << QStringLiteral("CheckNeededPositions"); }
    };

    // Calls of the fake and of the objects it creates share this one list, so comparing it with
    // the expected list checks the order across all of them.
    QStringList Log;
    bool Confirm = true;
    bool ThrowInDraw = false;
    // The parameters the drawer was given.
    struct TSeen
    {
        // Each default is the opposite of, or differs from, what the paste test expects:
        // InterWithObjInBlocks starts false and must become true, DrawMstb starts at 0 and must
        // become 1. A paste that never calls SetParams therefore fails on every field.
        bool InterWithGagSizes = true, InterWithObjInBlocks = false, InterWithMstbView = true,
             InterWithMstbFast = true, InterPositions = false, ShowGabaritSizes = true;
        double DrawMstb = 0, FastenerScale = 0;
        TSeen &operator=(const TVtModelViewParams &P)
        {
            InterWithGagSizes = P.InterWithGagSizes;
            InterWithObjInBlocks = P.InterWithObjInBlocks;
            InterWithMstbView = P.InterWithMstbView;
            InterWithMstbFast = P.InterWithMstbFast;
            InterPositions = P.InterPositions;
            ShowGabaritSizes = P.ShowGabaritSizes;
            DrawMstb = P.DrawMstb;
            FastenerScale = P.FastenerScale;
            return *this;
        }
    } Seen;

    // The parameters are left as they came, so what the drawer later sees was set by the paste
    // itself. Confirm plays the user's answer, and false ends the paste before a drawer is
    // created.
    bool ShowClipboardPasteParams(TVtModelViewParams &) override
    {
        Log << QStringLiteral("ShowClipboardPasteParams");
        return Confirm;
    }
    std::unique_ptr<IObjViewDrawer> CreateObjViewDrawer() override
    {
        Log << QStringLiteral("CreateObjViewDrawer");
        return std::make_unique<TDrawer>(*this);
    }
    std::unique_ptr<IDrawerListPositions> CreateDrawerListPositions(IObjViewDrawer &) override
    {
        Log << QStringLiteral("CreateDrawerListPositions");
        return std::make_unique<TPositions>(*this);
    }
};

// Shared setup for the tests below: one window with its sheet current and a known clipboard text.
// Host and Boxes, which collect status messages and message boxes, come from the base fixture.
struct ServiceCommands : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TPColor Black;
    QTemporaryDir Dir;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        // A marker text: a test that finds "kept" afterwards knows that the command did not write
        // to the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    }
    void TearDown() override
    {
        // The registered fakes are locals of the test bodies and are gone by now, so the pointer
        // is cleared before ending the running command can reach it.
        TDraftPasteServices::Set(nullptr);
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        QGuiApplication::clipboard()->clear();
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    static TcmCommandClass Class(const char *Name) { return FindCommandClass(QLatin1String(Name)); }
    // Gives the point at the current CursorPoint, so a test whose command uses the position has to
    // set CursorPoint first.
    static void Click()
    {
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    // Highlights the elements of the layer given and rebuilds the selection.
    static void Select(TOblBufer &B, std::initializer_list<int> Indexes)
    {
        // Only adds highlights. Nothing here turns off what was lit before, so elements
        // highlighted earlier may still take part when CollectSelection rebuilds the buffer.
        for (int i : Indexes)
            B.Zaswet(i, true);
        CollectSelection();
    }
    void Line(TOblBufer &B, double x1, double y1, double x2, double y2)
    {
        // A failed ASSERT in a helper returns from the helper only. The test is marked as failed
        // but goes on, without the line it asked for.
        ASSERT_TRUE(AddLin(&B, Black, 1, 0, 0, 0, LIN{{x1, y1}, {x2, y2}}));
    }
    // Measures the diagonal of the bounding box, which for a single straight line is its length:
    // (0, 0) to (10, 0) gives hypot(10, 0) = 10. The const_cast is there because Gabarit is not a
    // const method.
    static double Length(const TElement *E)
    {
        Pnt a, b;
        const_cast<TElement *>(E)->Gabarit(a, b);
        return std::hypot(b.xp - a.xp, b.yp - a.yp);
    }
};

} // namespace

// Copy and cut with nothing selected end at once (a copy waited for a base
// point for ever) and say why.
TEST_F(ServiceCommands, CopyOrCutWithEmptySelectionTouchesNothing)
{
    Line(Layer(), 0, 0, 10, 0);
    // Taken after the line is drawn, so only an undo step added by the commands themselves would
    // change the count.
    const int steps = W->Undo()->Count();
    for (const char *name : {"TscmClipboardCut", "TscmClipboardCopy"}) {
        SCOPED_TRACE(name);
        // Cleared on each pass, otherwise the message of the cut could pass for that of the copy.
        Host.Status.clear();
        SetCommand(Class(name));
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        EXPECT_EQ(Host.Status, QStringLiteral("Сначала выделите элементы"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        EXPECT_EQ(Layer().Count(), 1);
        EXPECT_EQ(W->Undo()->Count(), steps);
    }
}

// A cut copies, then deletes the selected elements of layers 1 and up of the
// current view in one undo step, which brings them back.
TEST_F(ServiceCommands, CutIsOneUndoStepOfLayersOneAndUp)
{
    TOblBufer &zero = *W->OknObl()->TekView()->Items(0);
    Line(zero, 0, 0, 5, 0);
    // Lit directly and not through Select, so that the cut meets a highlighted element on layer 0
    // and has to leave it alone.
    zero.Zaswet(0, true);
    Line(Layer(), 0, 0, 10, 0);
    Line(Layer(), 0, 5, 10, 5);
    Line(Layer(), 0, 9, 10, 9);
    Select(Layer(), {0, 2});
    // Three elements are lit by now, one on layer 0 and two on the current layer. A count of 2
    // shows that the one on layer 0 is not collected.
    ASSERT_EQ(TempBufer().Count(), 2);
    const int steps = W->Undo()->Count();

    SetCommand(Class("TscmClipboardCut"));
    ASSERT_FALSE(CurrentCommand()->IsDefault());
    // With a selection the cut stays active and waits for a base point, and nothing is removed
    // until the click gives it.
    EditorState().CursorPoint = Pnt{1, 1};
    Click();
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    EXPECT_TRUE(ExtClipboard().IsFRWAvailable());
    EXPECT_EQ(Layer().Count(), 1);
    EXPECT_EQ(zero.Count(), 1);
    EXPECT_EQ(TempBufer().Count(), 0);
    EXPECT_EQ(W->Undo()->Count(), steps + 1);
    // Takes back the single step the cut added. The current layer goes from 1 element to 3 again,
    // so both deletions were in that one step.
    W->Undo()->Get();
    EXPECT_EQ(Layer().Count(), 3);
}

TEST_F(ServiceCommands, DeleteRunsOnlyUnderTheDefaultCommandWithASelection)
{
    Line(Layer(), 0, 0, 10, 0);
    Line(Layer(), 0, 5, 10, 5);
    TscmDeleteSelected::Run();   // nothing selected
    EXPECT_EQ(Layer().Count(), 2);
    Select(Layer(), {1});
    SetCommand(Class("TcmOperPovorotSdvig"));
    TscmDeleteSelected::Run();   // another command runs
    EXPECT_EQ(Layer().Count(), 2);
    SetCommand(DefaultCommandClass());
    // Selected again so that both conditions surely hold for the last run, whatever the two
    // command changes did to the selection.
    Select(Layer(), {1});
    const int steps = W->Undo()->Count();
    TscmDeleteSelected::Run();
    EXPECT_EQ(Layer().Count(), 1);
    EXPECT_EQ(TempBufer().Count(), 0);
    EXPECT_EQ(W->Undo()->Count(), steps + 1);
}

// Copy in one window, paste in another: the elements arrive in the paste
// command's buffer with their base point.
TEST_F(ServiceCommands, CopyAndPasteBetweenWindows)
{
    Line(Layer(), 2, 2, 12, 2);
    Select(Layer(), {0});
    SetCommand(Class("TscmClipboardCopy"));
    EditorState().CursorPoint = Pnt{2, 2};
    Click();
    ASSERT_TRUE(ExtClipboard().IsFRWAvailable());
    EXPECT_EQ(Layer().Count(), 1);

    // The second window's sheet becomes current, so the paste has only the clipboard to take the
    // line from.
    TChild2D *other = NewWindow();
    other->MakeSheetCurrent();
    SetCommand(Class("TscmClipboardPaste"));
    // The paste remains the running command after it has read the clipboard. The line waits in
    // TempBufer and is not yet in a layer of the new window.
    ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TscmClipboardPaste"));
    ASSERT_EQ(TempBufer().Count(), 1);
    EXPECT_DOUBLE_EQ(Length(TempBufer().Items(0)), 10);
}

// Mend: payloads that do not read end the paste with the clipboard error
// and nothing pasted: damaged records, a header cut short, and a model
// document written by another program instance (another password).
TEST_F(ServiceCommands, DamagedOrForeignPayloadPastesNothing)
{
    QByteArray damaged(24, '\0');
    const double one = 1;
    std::memcpy(damaged.data() + 16, &one, 8);
    // The length is passed explicitly because the bytes contain a zero, at which an append of a
    // plain C string would stop. They follow the 24 bytes prepared above, so the payload is longer
    // than its leading part and the damage lies behind it.
    damaged.append("\x19\x00\xff\xff\xff\x7f\x01\x02", 8);

    TMemoryStream foreign;
    {
        TDesigner3D ds;
        TXBS3DFile doc(&ds);
        doc.WriteVersion();
        doc.ModelNode();
        // Set before the save, so that the document is written under a password of its own and not
        // that of the running program.
        doc.SetPassword("0BADF00D");
        doc.SaveToStream(foreign);
    }
    struct Case
    {
        const char *Name;
        TExtClipFormat Format;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"damaged records", cfExtFRW, damaged},
        {"short header", cfExtFRW, QByteArray(5, 'x')},
        {"another instance", cfExt3DObjects, foreign.ToByteArray()},
    };
    TFakePaste fake;
    // Registered so that the 3D payload gets as far as being read. Without drawing modules the
    // paste ends with a different message, and the check for the clipboard error would fail for
    // the wrong reason.
    TDraftPasteServices::Set(&fake);
    for (const Case &c : cases) {
        // Not deleted here: setMimeData hands the object over to the clipboard.
        auto *m = new QMimeData;
        m->setData(ExtClipboardMimeType(c.Format), c.Bytes);
        QGuiApplication::clipboard()->setMimeData(m);
        Boxes.Texts.clear();
        SetCommand(Class("TscmClipboardPaste"));
        EXPECT_TRUE(CurrentCommand()->IsDefault()) << c.Name;
        EXPECT_EQ(TempBufer().Count(), 0) << c.Name;
        // An ASSERT and not an EXPECT, because the next check indexes the first text.
        ASSERT_EQ(Boxes.Texts.size(), 1) << c.Name;
        EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Ошибка буфера обмена Windows: "))) << c.Name;
    }
}

// The 3D paste through the registered drawing modules: the parameters set
// before the dialog, the calls in order, the base point from the projected
// model origin, the sheet scale restored and every temporary freed.
TEST_F(ServiceCommands, Paste3DThroughTheDrawingModules)
{
    {
        // The designer and its list live only in this block, so the paste works from the clipboard
        // alone. The list is empty, which is why the expected log says "Draw 0".
        TDesigner3D ds;
        TList3D none;
        ExtClipboard().SaveObjects3D(ds, none, TVector3d(1, 2, 3));
    }
    ASSERT_TRUE(ExtClipboard().Is3DAvailable());
    // A reference to the live settings, not a copy. What one case changes is still there in the
    // next, so the loop sets the fields it relies on each time.
    TVtModelViewParams &params = *VtParams->ClipboardPasteParams();
    struct Case
    {
        const char *Name;
        bool Positions, Confirm, Throw;
        QStringList Calls;
        int Pasted;
    };
    const QStringList drawn = {"ShowClipboardPasteParams", "CreateObjViewDrawer", "SetParams", "SetOnProgress 1", "Draw 0"};
    // The expected calls also fix the lifetimes: the lister is freed before the drawer, the drawer
    // is freed even when Draw throws, and a cancelled dialog creates neither.
    const Case cases[] = {
        {"plain", false, true, false, drawn + QStringList{"~Drawer"}, 1},
        {"positions", true, true, false,
         drawn + QStringList{"CreateDrawerListPositions", "Positions.SetParams", "Positions.SetOnProgress",
                             "CheckNeededPositions", "AlignAndDrawSPC", "~Positions", "~Drawer"},
         1},
        {"cancelled", false, false, false, {"ShowClipboardPasteParams"}, 0},
        {"drawer raises", false, true, true, drawn + QStringList{"~Drawer"}, 0},
    };
    for (const Case &c : cases) {
        params.PositionsEnabled = c.Positions;
        params.PositionsForFast = c.Positions;
        // Both values differ from what the drawer must receive: true has to arrive as false and 7
        // as 1. Settings passed on unchanged would be noticed.
        params.InterWithGagSizes = true;
        params.FastenerScale = 7;
        TFakePaste fake;
        fake.Confirm = c.Confirm;
        fake.ThrowInDraw = c.Throw;
        TDraftPasteServices::Set(&fake);
        DraftState().mstb = 1;
        // Reset so that the (3, 4) left by an earlier successful case cannot satisfy the check of
        // this one.
        DraftState().KomPoints[3] = Pnt{};
        Boxes.Texts.clear();
        SetCommand(Class("TscmClipboardPaste"));
        EXPECT_EQ(fake.Log, c.Calls) << c.Name;
        EXPECT_EQ(DraftState().mstb, 1) << c.Name;
        EXPECT_EQ(TempBufer().Count(), c.Pasted) << c.Name;
        // A successful paste stays current, waiting to place its elements, while a cancelled or
        // failed one has already given way to the default command.
        EXPECT_EQ(CurrentCommand()->IsDefault(), c.Pasted == 0) << c.Name;
        // Only the exception is reported in a message box. Cancelling is the user's own choice and
        // must stay silent.
        EXPECT_EQ(Boxes.Texts.size(), c.Throw ? 1 : 0) << c.Name;
        if (c.Pasted) {
            // The point is the model origin moved by the fake's matrix. The point (1, 2, 3) given
            // when saving would have come out as (4, 6).
            EXPECT_EQ(DraftState().KomPoints[3].xp, 3) << c.Name;
            EXPECT_EQ(DraftState().KomPoints[3].yp, 4) << c.Name;
            EXPECT_FALSE(fake.Seen.InterWithGagSizes);
            EXPECT_TRUE(fake.Seen.InterWithObjInBlocks);
            EXPECT_FALSE(fake.Seen.InterWithMstbView);
            EXPECT_FALSE(fake.Seen.InterWithMstbFast);
            EXPECT_TRUE(fake.Seen.InterPositions);
            EXPECT_FALSE(fake.Seen.ShowGabaritSizes);
            EXPECT_EQ(fake.Seen.DrawMstb, 1);
            EXPECT_EQ(fake.Seen.FastenerScale, 1);
        }
        // The paste is ended while its fake is still registered and alive. The fake is
        // unregistered last, just before it goes out of scope.
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        TDraftPasteServices::Set(nullptr);
    }
}

TEST_F(ServiceCommands, WithoutTheDrawingModulesThe3DPasteSaysSo)
{
    {
        TDesigner3D ds;
        TList3D none;
        ExtClipboard().SaveObjects3D(ds, none, TVector3d(0, 0, 0));
    }
    SetCommand(Class("TscmClipboardPaste"));
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // Comparing the whole list also proves that this is the only box shown.
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Функция пока недоступна.")});
}

TEST_F(ServiceCommands, FragmentNames)
{
    // The extension counts only at the very end of the name and in any letter case. "A.FRW" stays
    // as it is, "a.txt" keeps its own extension and gets another, and the ".frw" of a directory
    // does not count for the file in it.
    const std::pair<const char *, const char *> cases[] = {
        {"a", "a.frw"}, {"a.txt", "a.txt.frw"}, {"A.FRW", "A.FRW"}, {"dir.frw/b", "dir.frw/b.frw"}, {"c.Frw", "c.Frw"}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TscmFragmentSave::FragmentFileName(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// A fragment saved at scale 1 and inserted into a sheet of scale 2 asks
// about text heights only when it holds texts.
TEST_F(ServiceCommands, FragmentOfAnotherScaleAsksOnlyWithTexts)
{
    for (bool texts : {false, true}) {
        TOblBufer frag(TempLayerNumber);
        Line(frag, 0, 0, 10, 0);
        if (texts)
            ASSERT_TRUE(AddText(frag, Black, QString(), false, 0, 3.5, 1, 0, 0, Pnt{0, 0}, QStringLiteral("Т")));
        // The pass without texts uses an upper-case extension, so opening is checked with both
        // spellings.
        const QString name = Dir.filePath(texts ? QStringLiteral("t.frw") : QStringLiteral("n.FRW"));
        // The scale is global state and has to be 1 while the fragment is written. It is raised to
        // 2 only before opening, which makes the two scales differ.
        DraftState().mstb = 1;
        TRWFiles::WriteFrgToFile(frag, name);
        SetCommand(Class("TscmFragmentPasteNoExec"));
        DraftState().mstb = 2;
        auto *cmd = dynamic_cast<TscmFragmentPasteNoExec *>(CurrentCommand());
        ASSERT_NE(cmd, nullptr);
        Boxes.Texts.clear();
        EXPECT_TRUE(cmd->OpenFRW(name));
        EXPECT_TRUE(cmd->FFileOpened);
        // The line alone gives 1, the line and the text give 2, so the question about heights does
        // not cost an element.
        EXPECT_EQ(TempBufer().Count(), texts ? 2 : 1);
        EXPECT_EQ(Boxes.Texts, texts ? QStringList{QStringLiteral("Масштабировать высоту текста?")} : QStringList())
            << texts;
        EXPECT_TRUE(cmd->Koef->Visible());
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        // Put back because the scale is shared and outlives this pass.
        DraftState().mstb = 1;
    }
    SetCommand(Class("TscmFragmentPasteNoExec"));
    auto *cmd = dynamic_cast<TscmFragmentPasteNoExec *>(CurrentCommand());
    // No such file is written in this test. The refusal has to come back as false and not as an
    // exception.
    EXPECT_FALSE(cmd->OpenFRW(Dir.filePath(QStringLiteral("x.ldw"))));
}

// A pasted sheet: views 1 and up, layers 1 and up, each layer's elements
// scaled once by 1 / the scale of its own view (mend), in the current
// layer's colour where they follow their layer.
TEST_F(ServiceCommands, SheetPasteSkipsViewZeroAndLayerZero)
{
    const QString name = Dir.filePath(QStringLiteral("s.LDW"));
    {
        TOblOkn sheet(QString(), 1);
        // Held to the end of the block, so the sheet is both built and written with DrawOff set.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        Line(*sheet.Items(0)->Items(1), 0, 0, 100, 0);   // view 0: skipped
        Line(*sheet.Items(1)->Items(0), 0, 0, 100, 0);   // layer 0: skipped
        Line(*sheet.Items(1)->Items(1), 0, 0, 10, 0);
        TOblWid *two = sheet.AddWid(2);
        // The one line whose colour follows its layer. It should come out in the target layer's
        // 0x00FF00, while the lines drawn with the plain Black keep 0.
        ASSERT_TRUE(AddLin(two->Items(1), TPColor{0x0000FF, true}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}}));
        TOblWid *four = sheet.AddWid(4);
        Line(*four->Items(1), 0, 0, 10, 0);
        W->MakeSheetCurrent();
        TRWFiles::WriteOblToFile(sheet, name);
    }
    // The sheet built above is destroyed by now, so the window's own sheet has to be current
    // before its layer is used and the command starts.
    W->MakeSheetCurrent();
    Layer().Color = 0x00FF00;
    SetCommand(Class("TscmFragmentPasteNoExec"));
    auto *cmd = dynamic_cast<TscmFragmentPasteNoExec *>(CurrentCommand());
    ASSERT_NE(cmd, nullptr);
    ASSERT_TRUE(cmd->OpenLDW(name));
    // Reading the file involves a second sheet, and the global pointer must be back on the
    // window's sheet afterwards.
    EXPECT_EQ(DraftState().CurrentOblOkn, W->OknObl());
    // Five lines were written. The one in view 0 and the one on layer 0 drop out, and the other
    // three arrive in the order of their views.
    ASSERT_EQ(TempBufer().Count(), 3);
    // Each length is 10 divided by the scale of the line's own view: 10 / 1 = 10, 10 / 2 = 5 and
    // 10 / 4 = 2.5. Scaling a layer twice would give 2.5 for the second line.
    EXPECT_NEAR(Length(TempBufer().Items(0)), 10, 1e-9);
    EXPECT_NEAR(Length(TempBufer().Items(1)), 5, 1e-9);
    EXPECT_NEAR(Length(TempBufer().Items(2)), 2.5, 1e-9);
    EXPECT_EQ(TempBufer().Items(1)->ColorEl.Color, 0x00FF00u);
    EXPECT_EQ(TempBufer().Items(0)->ColorEl.Color, 0u);
    // The elements must refer to the layer they are pasted into, not to a layer of the sheet read
    // from the file.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TempBufer().Items(i)->AdresObl, &Layer());
}

// The SVG accuracy: "." or "," in any locale; what does not convert, or lies
// outside the prompt's 0..100 (mend), gives 50.
TEST_F(ServiceCommands, SvgAccuracyFromTheAnswer)
{
    // Both limits are themselves valid, and blanks around the number are ignored. "1e400" is a
    // well-formed number but too large for a double, so it falls back to 50 like a text that is no
    // number.
    const std::pair<const char *, double> cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {" 7 ", 7}, {"0", 0}, {"100", 100},
        {"abc", 50}, {"", 50}, {"150", 50}, {"-1", 50}, {"1e400", 50}};
    // Russian writes decimals with a comma and English with a point, so each locale meets one
    // spelling that is foreign to it.
    for (const QLocale &l : {QLocale(QLocale::Russian), QLocale(QLocale::English)}) {
        QLocale::setDefault(l);
        for (const auto &[text, value] : cases)
            EXPECT_EQ(SvgAccuracyFromText(QString::fromLatin1(text)), value) << text;
    }
    // The default locale holds for the whole process, so it is set to the C locale for the tests
    // that run after this one.
    QLocale::setDefault(QLocale::c());
}
