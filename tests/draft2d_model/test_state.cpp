/*
 * Checks the drafting state that windows, settings, dialogs and text replacing share, along with
 * the small types around it. DraftState() hands out one object per thread, which outlives a single
 * test, so the fixture puts the changed fields back after each test. Window tests follow one path:
 * a TParCanvas makes its paint box the target, the view fields are edited in the shared state, and
 * save and load carry them to and from the window. Other tests build their own objects and check
 * limits, defaults for missing or odd stored values, and names that follow the language.
 */
#include "draft2d/model/VorStrs.h"
#include "draft2d/model/gprdat.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "platform/NativeXml.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "NullDialogs.h"
#include "TempSettings.h"

#include <thread>

namespace {

// A paint target in memory, so window code can run without a widget. The painter is open on the
// image for the whole life of the box.
class TFakePaintBox : public IDraftPaintBox
{
public:
    TFakePaintBox(int W, int H) : FImage(W, H, QImage::Format_RGB32), FPainter(&FImage)
    {
        // A new QPainter has no brush, so without this the later check for Qt::NoBrush would pass
        // even if NewPaint left the painter alone.
        FPainter.setBrush(Qt::red);
    }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    QPainter *Canvas() override { return &FPainter; }

private:
    // The image must stay declared before the painter: the painter is built on it and, as members
    // go in reverse order, is destroyed first.
    QImage FImage;
    QPainter FPainter;
};

// Puts back the parts of the program's drafting state a test changes.
class DraftStateTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned, when its local paint boxes are already destroyed, so
    // the two target pointers must be cleared here.
    void TearDown() override
    {
        TDraftState &s = DraftState();
        s.TekPaintBox = nullptr;
        s.TekCanvas = nullptr;
        s.Xokno = s.Yokno = 0;
        s.KFokno = 1;
        s.mstb = 1;
        s.mas_okno = NewZoomHistory();
        s.nom_okno = 1;
        s.OknoMmX = s.OknoMmY = 0;
        s.PixPerMmX = s.PixPerMmY = 96 / 25.4;
        s.OutDivisor = 1;
        s.QuietMode = false;
        s.PendingError.clear();
        // Assigns only the base part of the state, the block the settings fill; fields of
        // TDraftState itself have to be put back one by one above.
        static_cast<TDraftModuleState &>(s) = TDraftModuleState();
    }
};

} // namespace

TEST_F(DraftStateTest, StartsWithItsDefaults)
{
    // A fresh object, so the check doesn't depend on what other tests left in the shared state.
    const TDraftState s;
    EXPECT_EQ(s.DraftTolerance, 0.001);
    EXPECT_EQ(s.KFokno, 1);
    EXPECT_EQ(s.mstb, 1);
    EXPECT_EQ(s.nom_okno, 1);
    EXPECT_EQ(s.mas_okno[0], (tip_okno{1, 0, 0}));
    EXPECT_EQ(s.OffsetConst, 2.0);
    EXPECT_EQ(s.LineTypeColors[0], (TPColor{0x00FF00, false}));
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(s.LineTypeColors[size_t(i)], TPColor{}) << i;
    EXPECT_EQ(s.ParRazmer.zwezda, -1);
    EXPECT_FALSE(s.ParRazmer.rezba || s.ParRazmer.izlom || s.ParRazmer.Handrn);
    EXPECT_EQ(s.ParRazmer.tosuraz, 1);
    EXPECT_EQ(s.ParRazmer.toslraz, 1);
    EXPECT_EQ(s.ParRazmer80, (Tparraz80{0, 1, 5.0, 5.0, QString(), true}));
    EXPECT_EQ(s.ParStrih.TypStrihV, 1);
    EXPECT_EQ(s.ParStrih.StepStrihV, 3.0);
    EXPECT_EQ(s.ParStrih.NaklStrihV, 45);
    EXPECT_EQ(s.ZoomFactor, 2.0);
    EXPECT_TRUE(s.RecordWmf && s.Ortho && s.LayerAvailable);
    EXPECT_EQ(s.OrthoZone, 0);
    for (const Pnt &p : s.KomPoints)
        EXPECT_EQ(p, Pnt{});
}

TEST(DraftHatch, ValuesOutOfRangeTakeTheDefaults)
{
    // One object takes all the values in turn, so a refused value has to set the default, not keep
    // the last one: 65537 after 9 gives 1, and 0.009 after 0.01 gives 3.0. Both ends of each range
    // are accepted.
    TParStrih h;
    for (auto [in, out] : {std::pair{0, 1}, {10, 1}, {1, 1}, {9, 9}, {65537, 1}}) {
        h.SetTypStrih(in);
        EXPECT_EQ(h.TypStrihV, out) << in;
    }
    for (auto [in, out] : {std::pair{0.01, 0.01}, {0.009, 3.0}, {10000.0, 10000.0}, {10000.5, 3.0},
                           {std::nan(""), 3.0}}) {
        h.SetStepStrih(in);
        EXPECT_EQ(h.StepStrihV, out) << in;
    }
    // Angles run from -360 to 360 with both ends included; one degree beyond on either side gives
    // 45.
    for (auto [in, out] : {std::pair{-360, -360}, {360, 360}, {361, 45}, {-361, 45}, {0, 0}, {70000, 45}}) {
        h.SetNaklStrih(in);
        EXPECT_EQ(h.NaklStrihV, out) << in;
    }
}

// Two windows take turns: each swaps its own view into the shared state and
// its painter becomes the target.
TEST_F(DraftStateTest, WindowsSwapTheirViewThroughTheirCanvasState)
{
    TDraftState &s = DraftState();
    // The two axes get different scales so that a mix-up of x and y would show in the expected
    // sizes.
    s.PixPerMmX = 4;
    s.PixPerMmY = 2;
    TFakePaintBox box1(401, 201), box2(80, 41);

    TParCanvas one, two;
    one.NewPaint(&box1);
    EXPECT_EQ(s.TekPaintBox, &box1);
    EXPECT_EQ(s.TekCanvas, box1.Canvas());
    EXPECT_EQ(box1.Canvas()->brush().style(), Qt::NoBrush);
    // The height loses one pixel, 201 - 1 = 200, while the width is used whole: the window
    // measures 401 / 4 = 100.25 by 200 / 2 = 100 mm.
    EXPECT_EQ(s.PaintHeight, 200);
    EXPECT_DOUBLE_EQ(s.OknoMmX, 401 / 4.0);
    EXPECT_DOUBLE_EQ(s.OknoMmY, 200 / 2.0);

    // The first window's view as the user left it.
    s.Xokno = 10;
    s.Yokno = 20;
    s.KFokno = 2;
    s.mstb = 0.5;
    s.mas_okno[1] = {2, 10, 20};
    s.nom_okno = 2;
    // Has to come before the other window loads its view, because loading overwrites these same
    // shared fields.
    one.SaveParamCanvas();

    two.NewPaint(&box2);
    two.LoadParamCanvas();   // a new window: zoom 1 at the origin
    EXPECT_EQ(s.TekPaintBox, &box2);
    EXPECT_EQ(s.Xokno, 0);
    EXPECT_EQ(s.KFokno, 1);
    EXPECT_EQ(s.mstb, 1);
    EXPECT_EQ(s.nom_okno, 1);
    // The bounds are worked out anew for the second box: 80 / 4 = 20 and (41 - 1) / 2 = 20 mm at
    // zoom 1 and scale 1.
    EXPECT_EQ(s.OknoMax, (Pnt{80 / 4.0, 40 / 2.0}));

    // Loading brings back both the view and the paint box, so no NewPaint is needed when a window
    // gets its turn again.
    one.LoadParamCanvas();
    EXPECT_EQ(s.TekPaintBox, &box1);
    EXPECT_EQ(s.Xokno, 10);
    EXPECT_EQ(s.mas_okno[1], (tip_okno{2, 10, 20}));
    EXPECT_EQ(s.nom_okno, 2);
    // k = 1 / zoom / scale = 1: the window spans the paint box's millimetres.
    EXPECT_EQ(s.OknoMin, (Pnt{10, 20}));
    EXPECT_EQ(s.OknoMax, (Pnt{10 + 401 / 4.0, 20 + 100}));

    // Assign copies the view, not the paint box.
    TParCanvas copy;
    copy.Assign(one);
    EXPECT_EQ(copy.PaintBox, nullptr);
    EXPECT_EQ(copy.XoknoF, 10);
    EXPECT_EQ(copy.mstbF, 0.5);
    EXPECT_EQ(copy.nom_oknoF, 2);

    // A window without a paint box keeps the current target.
    copy.LoadParamCanvas();
    EXPECT_EQ(s.TekPaintBox, &box1);

    // The divisor shrinks the window's size in millimetres: 80 / 4 / 2 = 10.
    s.OutDivisor = 2;
    TParCanvas::SetPaint(&box2);
    EXPECT_DOUBLE_EQ(s.OknoMmX, 80 / 4.0 / 2);
    // An explicit null clears the target, unlike loading a window that has no paint box.
    TParCanvas::SetPaint(nullptr);
    EXPECT_EQ(s.TekPaintBox, nullptr);
    EXPECT_EQ(s.TekCanvas, nullptr);
}

TEST_F(DraftStateTest, WindowBoundsFollowZoomAndScale)
{
    TDraftState &s = DraftState();
    s.Xokno = -5;
    s.Yokno = 3;
    s.OknoMmX = 200;
    s.OknoMmY = 100;
    s.KFokno = 4;
    s.mstb = 0.5;
    // The factor is 1 / 4 / 0.5 = 0.5, so 200 by 100 mm of window shows 100 by 50 of drawing,
    // counted from the corner (-5, 3).
    UpdateWindowBounds();
    EXPECT_EQ(s.OknoMin, (Pnt{-5, 3}));
    EXPECT_EQ(s.OknoMax, (Pnt{-5 + 100, 3 + 50}));
}

// The settings fill the program's drafting state: it is the block the
// settings take when given none of their own.
TEST_F(DraftStateTest, TheSettingsFillTheProgramsDraftingState)
{
    // Compares addresses, not values: the settings must write into the very object the drafting
    // code reads.
    EXPECT_EQ(&DraftModuleState(), static_cast<TDraftModuleState *>(&DraftState()));

    TTempSettings temp;
    const QString file = temp.Settings + "Drawing.xml";
    TNativeXml doc("Settings");
    TXmlNode drawings = doc.Root().NodeNew("Drawings");
    // The values written here differ from the state's defaults (scale 1, zone 0, arrow size 5), so
    // a setting that isn't read can't pass unnoticed.
    drawings.WriteFloat("Scope", 2.5);
    drawings.WriteFloat("OrthoZone", 3);
    drawings.NodeNew("Sizes").WriteFloat("ArrowSize", 2.5);
    TXmlNode lines = doc.Root().NodeNew("Lines");
    lines.WriteInteger("LineColor3", 0x0000FF);
    lines.WriteBool("LinesLayerColor3", false);
    doc.SaveToFile(file);

    TVtParams params(file, false);
    params.Reload();
    const TDraftState &s = DraftState();
    EXPECT_EQ(s.mstb, 2.5);
    EXPECT_EQ(s.OrthoZone, 3);
    EXPECT_EQ(s.ParRazmer80.strrazmm, 2.5);
    // The number at the end of the setting's name is the index into LineTypeColors.
    EXPECT_EQ(s.LineTypeColors[3], (TPColor{0x0000FF, false}));
}

// A worker thread's drafting state is its own: a read there never meets
// the program's view, tolerance or pending error.
TEST_F(DraftStateTest, AnotherThreadHasAStateOfItsOwn)
{
    TDraftState &main = DraftState();
    // Set before the thread starts: if the state were shared, the worker would read 4 and "main"
    // instead of the defaults.
    main.mstb = 4;
    main.PendingError = "main";
    const TDraftState *worker = nullptr;
    double mstb = 0;
    QString pending;
    std::thread t([&] {
        TDraftState &s = DraftState();
        worker = &s;
        mstb = s.mstb;
        pending = s.PendingError;
        s.PendingError = "worker";
        s.DraftTolerance = 0.5;
    });
    // The values the worker copied out may be read only after the join.
    t.join();
    EXPECT_NE(worker, &main);
    EXPECT_EQ(mstb, 1);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(main.PendingError, "main");
    EXPECT_EQ(main.DraftTolerance, 0.001);
}

TEST_F(DraftStateTest, DraftingBoxesAreSilentInQuietMode)
{
    // Records each box it is asked to show and answers Yes, so a question that returns false can't
    // have come through here.
    struct TBoxes : TNullDialogsUI
    {
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
        {
            Shown.push_back(Box);
            Result = mrYes;
            Checked = false;
            return true;
        }
        std::vector<TMessageBox> Shown;
    } boxes;
    IDialogsUI *previous = TDialogs::SetUI(&boxes);
    TDraftState &s = DraftState();

    s.QuietMode = true;
    s.PendingError = "Ошибка в структуре файла";
    TDialogs2D::ErrDlg(s.PendingError);
    TDialogs2D::MsgDlg(s.PendingError);
    EXPECT_FALSE(TDialogs2D::MsgDlgQuest("?"));
    EXPECT_FALSE(TDialogs2D::MsgDlgQuestCheck("?"));
    EXPECT_TRUE(boxes.Shown.empty());
    EXPECT_EQ(s.PendingError, "Ошибка в структуре файла");   // left for whoever shows it

    s.QuietMode = false;
    // The text passed is the pending error itself, which the call also clears; the recorded box
    // must still hold the full text.
    TDialogs2D::MsgDlg(s.PendingError);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, "Ошибка в структуре файла");
    EXPECT_EQ(boxes.Shown[0].DlgType, mtError);
    ASSERT_EQ(boxes.Shown[0].Buttons.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Buttons[0].Result, mrOk);
    EXPECT_TRUE(s.PendingError.isEmpty());

    s.PendingError = "x";
    // The pending error is dropped even though the box showed a different text.
    TDialogs2D::ErrDlg("y");
    EXPECT_EQ(boxes.Shown.back().Text, "y");
    EXPECT_TRUE(s.PendingError.isEmpty());

    s.PendingError = "kept";
    EXPECT_TRUE(TDialogs2D::MsgDlgQuest("Удалить?"));
    EXPECT_EQ(boxes.Shown.back().DlgType, mtConfirmation);
    EXPECT_EQ(s.PendingError, "kept");   // questions leave the pending error
    TDialogs::SetUI(previous);
}

TEST(DraftReplaceText, ResultsAndStoredForm)
{
    TReplaceTextData d;
    EXPECT_EQ(d.Undo, nullptr);
    EXPECT_EQ(d.FFindHistory, nullptr);
    d.FindText = "a";
    d.ReplaceText = "b";
    d.AddResult("a", "b");
    d.AddResult("Вал", "Ось");
    QStringList items{"before"};
    // Adds to the list without emptying it first; the numbering starts at 1 whatever the list
    // already holds.
    d.ReslutsToList(items);
    EXPECT_EQ(items, (QStringList{"before", "1:   a -> b", "2:   Вал -> Ось"}));
    EXPECT_EQ(d.ReplaceCount(), 2);
    // Clears the find and replace texts as well as the results, so both must be set again before
    // the next search.
    d.NewFind();
    EXPECT_EQ(d.ReplaceCount(), 0);
    EXPECT_TRUE(d.FindText.isEmpty() && d.ReplaceText.isEmpty());

    // Stored and read back; a missing set means all three groups.
    TNativeXml doc("Replace");
    TXmlNode root = doc.Root();
    d.ReplaceType = rtDirectory;
    d.ReplacedObjects = {roText, roShtamp};
    d.SaveTo(root);
    EXPECT_EQ(root.ReadInteger("ReplaceType", -1), 2);
    EXPECT_EQ(root.FindNode("ReplacedObjects").ValueAsString().trimmed(), "BQ==");
    TReplaceTextData back;
    back.LoadFrom(root);
    EXPECT_EQ(back.ReplaceType, rtDirectory);
    EXPECT_EQ(back.ReplacedObjects, (TReplacedObjects{roText, roShtamp}));
    EXPECT_TRUE(back.ReplacedObjects.Contains(roShtamp));
    EXPECT_FALSE(back.ReplacedObjects.Contains(roSpecznak));

    TNativeXml empty("Replace");
    // The same object is loaded again on purpose: missing nodes must replace the earlier
    // rtDirectory and two groups with defaults, not leave them standing.
    back.LoadFrom(empty.Root());
    EXPECT_EQ(back.ReplaceType, rtCurrent);
    EXPECT_EQ(back.ReplacedObjects, TReplacedObjects::All());

    // Values a hand edit may leave: an unknown kind, bits of no group.
    TNativeXml odd("Replace");
    odd.LoadFromBytes("<Replace><ReplaceType>9</ReplaceType><ReplacedObjects>/w==</ReplacedObjects></Replace>");
    back.LoadFrom(odd.Root());
    EXPECT_EQ(back.ReplaceType, rtCurrent);
    EXPECT_EQ(back.ReplacedObjects, TReplacedObjects::All());
}

TEST(DraftNames, HatchMaterialsAndLineTypesInTheCurrentLanguage)
{
    // Valid indexes are 0 to 8 for materials and 0 to 9 for line types; an index outside gives an
    // empty name.
    EXPECT_EQ(HatchMaterialName(0), "Металл");
    EXPECT_EQ(HatchMaterialName(8), "Дерево");
    EXPECT_TRUE(HatchMaterialName(9).isEmpty());
    EXPECT_TRUE(HatchMaterialName(-1).isEmpty());
    EXPECT_EQ(LineTypeName(0), "Вспомогательная");
    EXPECT_EQ(LineTypeName(8), "Заданной толщины");
    EXPECT_EQ(LineTypeName(9), "Сплошная тонкая с изломами");
    EXPECT_TRUE(LineTypeName(10).isEmpty());

    // Names are looked up at each call, so a switch shows at once. The language is shared by the
    // whole program and has to be set back before the test ends.
    TLocalization::SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(HatchMaterialName(5), "Glass");
    EXPECT_EQ(LineTypeName(1), "Continuous thick main line");
    TLocalization::SetLanguage(QStringLiteral("ru"));
    TLocalization::SetLanguage(QString());
    EXPECT_EQ(HatchMaterialName(5), "Стекло");
}
