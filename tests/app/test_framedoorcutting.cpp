// The cutting-door page: its rules (layers, units and edges, fields, the
// palette, deleting materials) and the page itself over a real 3D view: the
// door buttons, the deferred rebuild, the layer tree, the cut fields, the
// materials grid and menu, drops of materials onto fields and Apply.
#include "app/CuttingContourEditor.h"
#include "app/CuttingGrid.h"
#include "app/FormTalvenors.h"
#include "editing/DynTBXParameters.h"
#include "app/FrameDoorParams.h"
#include "app/FormDoorPreview.h"
#include "app/FrameDoorParamsCutting.h"
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "core/ui/NumEdit.h"
#include "doors/DoorsLibrary.h"
#include "editing/Control3D.h"
#include "furniture/FurnBlocks.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Viewport3D.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStyleHints>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

using TSegs = std::vector<std::pair<T2DPoint, T2DPoint>>;

TDoorParamsCuttingDoorCut *AddCut(TDoorParamsCuttingDoor *Door, double X1, double Y1, double X2, double Y2,
                                  int Layer = 0)
{
    auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
    c->X1 = X1;
    c->Y1 = Y1;
    c->X2 = X2;
    c->Y2 = Y2;
    c->LayerInd = Layer;
    Door->Cuts().push_back(std::move(c));
    return Door->Cuts().back().get();
}

double Area(const TCutPolygon &P)
{
    double a = 0;
    for (size_t i = 0; i < P.size(); ++i) {
        const T2DPoint &p = P[i], &q = P[(i + 1) % P.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

TEST(CuttingRules, FieldsOfCuts)
{
    struct Case
    {
        const char *Name;
        TSegs Segments;
        std::vector<double> Areas;   // sorted
    };
    const Case cases[] = {
        {"none", {}, {500000}},
        {"cross", {{{250, 0}, {250, 1000}}, {{0, 500}, {500, 500}}}, {125000, 125000, 125000, 125000}},
        // The T's stem ends on the bar: split only once the bar did, in either order.
        {"T, stem first", {{{250, 500}, {250, 1000}}, {{0, 500}, {500, 500}}}, {125000, 125000, 250000}},
        {"T, bar first", {{{0, 500}, {500, 500}}, {{250, 500}, {250, 1000}}}, {125000, 125000, 250000}},
        {"stops inside", {{{0, 500}, {300, 500}}}, {500000}},
        {"along the edge", {{{0, 0}, {500, 0}}}, {500000}},
        {"diagonal", {{{0, 0}, {500, 1000}}}, {250000, 250000}},
        {"point", {{{100, 100}, {100, 100}}}, {500000}},
        // Pieces end to end on one line split as the cut they were, in any
        // order; a gap between them leaves the field whole.
        {"diagonal in parts",
         {{{0, 0}, {100, 200}}, {{300, 600}, {500, 1000}}, {{200, 400}, {100, 200}}, {{200, 400}, {300, 600}}},
         {250000, 250000}},
        {"crossing diagonals, one in parts",
         {{{0, 1000}, {500, 0}}, {{0, 0}, {250, 500}}, {{250, 500}, {500, 1000}}},
         {125000, 125000, 125000, 125000}},
        {"parts with a gap", {{{0, 500}, {200, 500}}, {{210, 500}, {500, 500}}}, {500000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> areas;
        for (const TCutPolygon &p : SplitDoorFields(500, 1000, c.Segments)) {
            EXPECT_GT(Area(p), 0) << "counterclockwise";
            areas.push_back(std::round(Area(p)));
        }
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas, c.Areas);
    }
    EXPECT_TRUE(SplitDoorFields(0, 1000, {}).empty());
}

// Fields that tile the door take every cell between them: none is missed at
// the edges of a field's box, and each field reads back its own material.
TEST(CuttingRules, FieldsTakeEveryCellOfTheDoor)
{
    TDoorParamsCutting p;
    p.Doors()->SetSize(1);
    TDoorParamsCuttingDoor *d = p.Doors()->GetDoor(0);
    const TSegs segs = {{{100, 0}, {100, 1000}}, {{0, 130}, {500, 130}}, {{0, 0}, {500, 1000}}, {{333, 0}, {333, 1000}}};
    const std::vector<TCutPolygon> fields = SplitDoorFields(500, 1000, segs);
    ASSERT_GT(fields.size(), 6u);
    std::vector<std::unique_ptr<T2DElemList>> contours;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto c = std::make_unique<T2DElemList>();
        for (size_t k = 0; k < fields[i].size(); ++k)
            c->Add(std::make_unique<T2DLine>(fields[i][k], fields[i][(k + 1) % fields[i].size()]));
        d->ApplyMaterial(*c, uint8_t(i));
        contours.push_back(std::move(c));
    }
    for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
        for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
            ASSERT_NE(d->Material(c, r), TDoorParamsCuttingDoor::NoCuttingMaterial) << c << "," << r;
    for (size_t i = 0; i < contours.size(); ++i)
        if (Area(fields[i]) > 2 * 10 * 10) {   // a field wider than a few cells
            EXPECT_EQ(d->GetContourMaterial(*contours[i], 500, 1000), i) << i;
        }
}

// The preview's fields use the corner-list forms: every cell centre belongs
// to exactly one field, also a centre lying on a cut (x 105, y 135 and the
// diagonal pass through centres), and a field reads back what it was given.
TEST(CuttingRules, FieldCornersClaimEveryCellOnce)
{
    const TSegs layouts[] = {
        {{{100, 0}, {100, 1000}}, {{0, 130}, {500, 130}}, {{0, 0}, {500, 1000}}, {{333, 0}, {333, 1000}}},
        {{{105, 0}, {105, 1000}}, {{0, 135}, {500, 135}}, {{5, 5}, {495, 985}}, {{0, 505}, {500, 505}}}};
    for (const TSegs &segs : layouts) {
        const std::vector<TCutPolygon> fields = SplitDoorFields(500, 1000, segs);
        ASSERT_GT(fields.size(), 6u);
        TDoorParamsCutting p;
        p.Doors()->SetSize(1);
        TDoorParamsCuttingDoor *d = p.Doors()->GetDoor(0);
        std::vector<int> claims(size_t(TDoorParamsCuttingDoor::GridSize), 0);
        for (size_t i = 0; i < fields.size(); ++i) {
            TDoorParamsCutting q;
            q.Doors()->SetSize(1);
            TDoorParamsCuttingDoor *e = q.Doors()->GetDoor(0);
            e->ApplyMaterial(fields[i], 1);
            for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
                for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
                    claims[size_t(c * TDoorParamsCuttingDoor::GridRows + r)] += e->Material(c, r) == 1;
            d->ApplyMaterial(fields[i], uint8_t(i));
        }
        EXPECT_EQ(std::count(claims.begin(), claims.end(), 1), TDoorParamsCuttingDoor::GridSize);
        for (size_t i = 0; i < fields.size(); ++i)
            if (Area(fields[i]) > 2 * 10 * 10) {
                EXPECT_EQ(d->GetContourMaterial(fields[i], 500, 1000), i) << i;
            }
    }
}

TEST(CuttingRules, LayerNodes)
{
    struct Case
    {
        std::vector<int> Layers;
        std::vector<std::pair<int, std::vector<int>>> Nodes;   // layer (-1 top), lines
    };
    const Case cases[] = {
        {{}, {{-1, {}}, {0, {}}}},
        {{0, 1, 0}, {{-1, {}}, {0, {0, 2}}, {1, {1}}, {2, {}}}},
        // An empty layer between keeps its node; a negative one shows under layer 0.
        {{2, -3}, {{-1, {}}, {0, {1}}, {1, {}}, {2, {0}}, {3, {}}}},
    };
    for (const Case &c : cases) {
        const std::vector<TCutLayerNode> nodes = CutLayerNodes(c.Layers);
        ASSERT_EQ(nodes.size(), c.Nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].Layer, c.Nodes[i].first);
            EXPECT_EQ(nodes[i].Lines, c.Nodes[i].second);
            EXPECT_EQ(nodes[i].NewLayer, i == 0 || i + 1 == nodes.size());
        }
    }
}

TEST(CuttingRules, DroppingOnTheTopNewLayerRenumbers)
{
    TDoorParamsCuttingDoor door;
    auto *a = AddCut(&door, 0, 0, 1, 1, 0);
    auto *b = AddCut(&door, 0, 0, 1, 1, 1);
    auto *c = AddCut(&door, 0, 0, 1, 1, 1);
    const std::vector<TDoorParamsCuttingDoorCut *> all{a, b, c};
    DropCutOnLayer(all, c, -1);
    EXPECT_EQ(a->LayerInd, 1);
    EXPECT_EQ(b->LayerInd, 2);
    EXPECT_EQ(c->LayerInd, 0);
    DropCutOnLayer(all, a, 5);
    EXPECT_EQ(a->LayerInd, 5);
}

TEST(CuttingRules, Units)
{
    EXPECT_DOUBLE_EQ(SwitchCutUnit(0.25, true, 1500), 375);
    EXPECT_DOUBLE_EQ(SwitchCutUnit(375, false, 1500), 0.25);
}

TEST(CuttingRules, DeletingAMaterialRenumbersEveryLayoutsCells)
{
    TDoorParamsCutting p;
    p.Doors()->SetSize(2);
    for (const char *name : {"A", "B", "C"})
        p.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    TDoorParamsCuttingDoor *d0 = p.Doors()->GetDoor(0);
    TDoorParamsCuttingDoor *all = p.Doors()->DoorAll();
    for (TDoorParamsCuttingDoor *d : {d0, all}) {
        d->SetMaterial(0, 0, 0);
        d->SetMaterial(1, 0, 1);
        d->SetMaterial(2, 0, 2);
    }
    DeleteCuttingMaterial(p, 0);
    ASSERT_EQ(p.Materials()->Count(), 2);
    EXPECT_EQ(p.Materials()->Items(0)->MaterialName(), QStringLiteral("B"));
    for (TDoorParamsCuttingDoor *d : {d0, all}) {
        EXPECT_EQ(d->Material(0, 0), TDoorParamsCuttingDoor::NoCuttingMaterial);
        EXPECT_EQ(d->Material(1, 0), 0);
        EXPECT_EQ(d->Material(2, 0), 1);
    }
}

TEST(CuttingGrid, LinesAtEveryStepUpToTheEdges)
{
    TVectorList lines;
    TCuttingGrid::GridLines(500, 1000, 500.0 / 3, 1000.0 / 3, lines);
    ASSERT_EQ(lines.Count(), 16);   // four vertical and four horizontal lines
    EXPECT_NEAR(lines[6].x, 500, 1e-9);
    EXPECT_NEAR(lines[14].y, 1000, 1e-9);
    TCuttingGrid::GridLines(500, 1000, 0, -1, lines);
    EXPECT_EQ(lines.Count(), 0);
}

// --- the page ---------------------------------------------------------------------------------------

class CuttingPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }

    CuttingPageTest()
    {
        Frame.resize(1200, 800);
        Frame.InitDoors();
        for (const auto &a : Frame.Adapters())
            if (auto *c = dynamic_cast<TDoorsFrameAdapterCutting *>(a.get()))
                Adapter = c;
        Design.SetName(QStringLiteral("Витраж"));
        Design.Doors()->SetSize(3);
        Design.Doors()->SetWidth(500);
        Design.Doors()->SetHeight(1000);
    }

    TFrmDoorParamsCutting *Load()
    {
        Frame.LoadDoorParams(&Design, false);
        F = Adapter->Frame();
        Frame.show();
        Settle();
        return F;
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    TDoorParamsCutting *Copy() const { return Adapter->Params(); }
    void ChooseDoor(int Index)
    {
        QToolButton *b = Index < 0 ? F->SpeedButtonAllDoors : F->DoorButtons().at(size_t(Index));
        b->click();
        Settle();
    }
    void SetDoorCount(int N)
    {
        F->ComboBoxKolDoors->setCurrentIndex(N - 1);
        F->ComboBoxKolDoorsChange();
        Settle();
    }
    // Selects the line of Cut in the editor and rebuilds the page.
    void SelectCut(const TDoorParamsCuttingDoorCut *Cut)
    {
        TCuttingContourEditorAction *e = F->EditorAction();
        ASSERT_NE(e, nullptr);
        e->ClearSelection();
        T2DElement *line = e->FindCutLine(Cut);
        ASSERT_NE(line, nullptr);
        e->SetElemSelected(line, true);
        F->PostUpdate();
        Settle();
    }
    QPoint ViewPointOf(int Door, double X, double Y)
    {
        TDesigner3D *ds = F->Control()->DS();
        const TVector3d g = F->Block(Door)->ObjectToGlobal(TVector3d(500 * Door + X, Y, 0));
        const T2DPoint p = ds->ActiveViewport()->ModelToScreen(g);
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }

    TRecordingDialogs Dialogs;
    TFakeMaterialChoosers Choosers;
    TFrmDoorParams Frame;
    TDoorsFrameAdapterCutting *Adapter = nullptr;
    TFrmDoorParamsCutting *F = nullptr;
    TDoorParamsCutting Design;
};

// The fields, and the swatches of the material list, show the colours the
// 3D preview and the chooser give the materials (the sheets of the materials
// base), not colours of a list's own: clear glass light cyan, wenge dark
// brown; a material the base lacks looks like what its name says.
TEST_F(CuttingPageTest, FieldsShowTheColoursOfTheMaterialsBase)
{
    struct TCase
    {
        const char *Name;
        double Thickness;
        QRgb Colour;   // as the base keeps it, red in the high byte
    } cases[] = {
        {"Стекло прозрачное", 4, 0x9FD4D0},
        {"ДСП венге", 16, 0x4B3221},
        {"ДСП бук", 18, 0xD9A56B},
    };
    TPreviewMaterials seed;
    seed.Base.Seed();
    for (const TCase &c : cases)
        Design.Materials()->AddMaterial(
            std::make_shared<TTempFurnMaterial>(QString::fromUtf8(c.Name), c.Thickness, -1).get());
    Design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QStringLiteral("Зеркало Z-9"), 4, -1).get());
    // Three bands across the row, one material each; the top band has none.
    for (double y : {0.25, 0.5, 0.75})
        Design.Doors()->DoorAll()->Cuts().push_back([y] {
            auto cut = std::make_unique<TDoorParamsCuttingDoorCut>();
            cut->X2 = 1;
            cut->Y1 = cut->Y2 = y;
            return cut;
        }());
    for (int d = 0; d < 3; ++d)
        for (int col = 0; col < TDoorParamsCuttingDoor::GridColumns; ++col)
            for (int r = 0; r < 75; ++r)
                Design.Doors()->GetDoor(d)->SetMaterial(col, r, uint8_t(r / 25));
    Adapter->Frame()->MaterialsSource = [&] { return seed; };
    Load();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].Name);
        const QColor expected = QColor::fromRgb(cases[i].Colour);
        const uint32_t window = uint32_t(expected.blue() << 16 | expected.green() << 8 | expected.red());
        EXPECT_EQ(F->GetMaterialColor(i), window) << std::hex << F->GetMaterialColor(i);
        EXPECT_EQ(F->SGMaterials->item(i, TFrmDoorParamsCutting::MatColColour)->background().color(), expected);
        for (int d = 0; d < 3; ++d) {
            int shown = 0;
            for (int f = 0; f < F->FieldCount(d); ++f)
                shown += F->FieldColour(d, f) == window;
            EXPECT_EQ(shown, 1) << "door " << d;
        }
    }
    // Not in the base: a mirror by its name, as the preview shows it.
    EXPECT_EQ(F->GetMaterialColor(3), PreviewPanelColor(seed, QStringLiteral("Зеркало Z-9"), 4));
    int grey = 0;
    for (int f = 0; f < F->FieldCount(0); ++f)
        grey += F->FieldColour(0, f) == CuttingNoMaterialColor;
    EXPECT_EQ(grey, 1);
}

// A cut drawn with the mouse from the left edge of the row to its right edge
// splits every door, the first and the last too: a click a pixel or two off
// an edge, inside or outside the doors, is taken onto that edge, so the cut
// ends on the outline (and nothing of it lies outside the doors).
TEST_F(CuttingPageTest, ACutDrawnFromEdgeToEdgeSplitsEveryDoor)
{
    Load();
    // Two clicks of a test come quicker than a hand's: not a double click.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(0);
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    // The mouse as the view gets it, without a pointer of the platform.
    const auto MoveMouse = [this](const QPoint &At) {
        QMouseEvent e(QEvent::MouseMove, QPointF(At), F->Control()->mapToGlobal(QPointF(At)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(F->Control(), &e);
    };
    // Pixels off the row's left and right edges, and how the cut is stored.
    const struct
    {
        const char *Name;
        int Left, Right;   // pixels right of the left edge, left of the right edge
        double Y;
    } cases[] = {
        {"clicked just inside", 2, 2, 300},
        {"clicked on the edges", 0, 0, 500},
        {"clicked outside", -25, -25, 700},
    };
    int cuts = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        F->a1Line->trigger();
        const QPoint from = ViewPointOf(0, 0, c.Y) + QPoint(c.Left, 0);
        const QPoint to = ViewPointOf(2, 500, c.Y) - QPoint(c.Right, 0);
        ASSERT_TRUE(F->Control()->rect().contains(from) && F->Control()->rect().contains(to));
        MoveMouse(from + QPoint(30, 0));
        MoveMouse(from);
        QTest::mouseClick(F->Control(), Qt::LeftButton, Qt::NoModifier, from);
        MoveMouse((from + to) / 2);
        MoveMouse(to);
        QTest::mouseClick(F->Control(), Qt::LeftButton, Qt::NoModifier, to);
        Settle();
        const auto &all = Copy()->Doors()->DoorAll()->Cuts();
        ASSERT_EQ(int(all.size()), ++cuts);
        const TDoorParamsCuttingDoorCut *cut = all.back().get();
        EXPECT_EQ(std::min(cut->X1, cut->X2), 0.0);
        EXPECT_EQ(std::max(cut->X1, cut->X2), 1.0);
        EXPECT_NEAR(cut->Y1, c.Y / 1000, 0.02);
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(F->FieldCount(d), cuts + 1) << "door " << d + 1;
    }
    // The last door's fields take materials of their own.
    Choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло прозрачное"), 4, -1);
    F->nMaterialAddClick();
    ASSERT_TRUE(F->DropMaterial(0, ViewPointOf(2, 250, 100)));
    Settle();
    int given = 0;
    for (int f = 0; f < F->FieldCount(2); ++f)
        given += F->FieldColour(2, f) != CuttingNoMaterialColor;
    EXPECT_EQ(given, 1);
}

TEST_F(CuttingPageTest, TheKindHasItsPageAndLoads)
{
    ASSERT_NE(Adapter, nullptr);
    EXPECT_EQ(Adapter->GetTabName(), QStringLiteral("Расстекловка"));
    Load();
    EXPECT_EQ(F->ComboBoxKolDoors->currentText(), QStringLiteral("3"));
    EXPECT_EQ(F->DoorButtons().size(), 3u);
    EXPECT_EQ(F->BlockCount(), 3);
    EXPECT_TRUE(F->SpeedButtonAllDoors->isChecked());
    EXPECT_EQ(F->ActiveDoorInd(), -1);
    EXPECT_EQ(F->EditDoorWidth->value(), 500);
    EXPECT_EQ(F->EditDoorHeight->value(), 1000);
    ASSERT_NE(F->EditorAction(), nullptr);
    for (QToolButton *b : F->DoorButtons())
        EXPECT_LE(b->width(), 50);
}

TEST_F(CuttingPageTest, DoorCountKeepsOrMovesTheChosenDoor)
{
    Load();
    ChooseDoor(2);
    SetDoorCount(2);
    EXPECT_EQ(F->ActiveDoorInd(), 1);
    EXPECT_TRUE(F->DoorButtons()[1]->isChecked());
    EXPECT_EQ(Copy()->DoorCount(), 2);
    SetDoorCount(4);
    EXPECT_EQ(F->ActiveDoorInd(), 1);
    EXPECT_EQ(F->BlockCount(), 4);
    ChooseDoor(-1);
    SetDoorCount(1);
    EXPECT_EQ(F->ActiveDoorInd(), -1);
}

TEST_F(CuttingPageTest, QuickChangesGiveOneRebuildAndALockedOneWaits)
{
    Load();
    const int before = F->UpdateCount();
    F->PostUpdate();
    F->PostUpdate();
    Settle();
    EXPECT_EQ(F->UpdateCount(), before + 1);

    F->SetLockUpdate(true);
    F->PostUpdate();
    Settle();
    EXPECT_EQ(F->UpdateCount(), before + 1);
    F->SetLockUpdate(false);
    Settle();
    EXPECT_EQ(F->UpdateCount(), before + 2);
    // Later changes still update.
    F->PostUpdate();
    Settle();
    EXPECT_EQ(F->UpdateCount(), before + 3);
}

TEST_F(CuttingPageTest, LayerTreeAndDropOnTheTopNewLayer)
{
    AddCut(Design.Doors()->DoorAll(), 0.25, 0, 0.25, 1, 0);
    AddCut(Design.Doors()->DoorAll(), 0, 0.5, 1, 0.5, 1);
    AddCut(Design.Doors()->DoorAll(), 0.75, 0, 0.75, 1, -2);   // shown under layer 0
    Load();
    QStringList roots;
    for (int i = 0; i < F->tvLayers->topLevelItemCount(); ++i) {
        QTreeWidgetItem *n = F->tvLayers->topLevelItem(i);
        QStringList kids;
        for (int k = 0; k < n->childCount(); ++k)
            kids << n->child(k)->text(0);
        roots << n->text(0) + (kids.isEmpty() ? QString() : QStringLiteral(": ") + kids.join(','));
    }
    EXPECT_EQ(roots, (QStringList{"Новый слой", "Слой 1: Рез 1,Рез 2", "Слой 2: Рез 3", "Новый слой"}));

    const auto &cuts = Copy()->Doors()->DoorAll()->Cuts();
    F->DropCutOnLayerNode(F->EditorAction()->FindCutLine(cuts[1].get()), -1);
    Settle();
    EXPECT_EQ(cuts[0]->LayerInd, 1);
    EXPECT_EQ(cuts[1]->LayerInd, 0);
    EXPECT_EQ(cuts[2]->LayerInd, 1);
    EXPECT_EQ(F->tvLayers->topLevelItem(1)->childCount(), 1);
}

TEST_F(CuttingPageTest, CutFieldsSwitchUnitsAndEdgesAndTakeTypedNumbers)
{
    auto *cut = AddCut(Design.Doors()->DoorAll(), 0.25, 0, 0.25, 1);
    Load();
    TDoorParamsCuttingDoorCut *c = Copy()->Doors()->DoorAll()->Cuts()[0].get();
    ASSERT_NE(c, cut);
    SelectCut(c);
    ASSERT_TRUE(F->GroupBoxEditor->isVisibleTo(F));
    EXPECT_EQ(F->EditEnds[0]->text(), QStringLiteral("0.25"));

    F->cbInMM[0]->click();
    EXPECT_TRUE(c->X1_InMM);
    EXPECT_DOUBLE_EQ(c->X1, 375);
    F->cbOrient[0]->click();
    EXPECT_EQ(c->X1_Orient, coEnd);
    EXPECT_DOUBLE_EQ(c->X1, 1125);
    Settle();
    EXPECT_EQ(F->EditEnds[0]->text(), QStringLiteral("1125"));

    // Typed: comma or point, a formula; Enter moves X1 -> Y1.
    struct Case
    {
        const char *Text;
        bool Taken;
        double Value;
    };
    const Case cases[] = {{"0,125", true, 0.125}, {"1/4", true, 0.25}, {"abc", false, 0.25}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Text);
        F->EditEnds[1]->setText(QString::fromUtf8(k.Text));
        QTest::keyClick(F->EditEnds[1], Qt::Key_Return);
        EXPECT_DOUBLE_EQ(c->Y1, k.Value);
        EXPECT_FALSE(IsInvalidInputMarked(F->EditEnds[1]));
        if (!k.Taken) {   // the end's value is shown again
            EXPECT_EQ(F->EditEnds[1]->text(), QStringLiteral("0.25"));
        }
        Settle();
    }
    EXPECT_FALSE(c->Y1_InMM);   // typing never changes the unit

    // Two lines selected: no cut shown.
    AddCut(Copy()->Doors()->DoorAll(), 0, 0.5, 1, 0.5);
    F->PostUpdate();
    Settle();
    F->EditorAction()->SelectAll();
    F->PostUpdate();
    Settle();
    EXPECT_FALSE(F->GroupBoxEditor->isVisibleTo(F));
}

// An end typed beyond its door would take the cut off the door, merge its
// fields and lose their materials: it is refused with the field named, and
// the door keeps its fields. The bounds follow the unit and the layout (one
// door of 500, the shared row of three).
TEST_F(CuttingPageTest, CutEndsBeyondTheDoorAreRefused)
{
    TDoorParamsCuttingDoor *door = Design.Doors()->GetDoor(0);
    AddCut(door, 0.5, 0, 0.5, 1);
    door->ApplyMaterial(std::vector<T2DPoint>{{0, 0}, {250, 0}, {250, 1000}, {0, 1000}}, 0);
    AddCut(Design.Doors()->DoorAll(), 0, 0.5, 1, 0.5);
    Load();
    struct Case
    {
        int Door;   // -1: the shared layout
        int End;
        bool InMM;
        const char *Text;
        bool Taken;
        const char *Message;   // of a refused one
        bool Leave = false;    // left with the mouse rather than Enter
    };
    const Case cases[] = {
        {0, TFrmDoorParamsCutting::EndX2, false, "1e9", false,
         "Значение поля \"Конец реза X\" должно быть в интервале от 0 до 1."},
        {0, TFrmDoorParamsCutting::EndY1, false, "-0,1", false,
         "Значение поля \"Начало реза Y\" должно быть в интервале от 0 до 1."},
        {0, TFrmDoorParamsCutting::EndX2, false, "1", true, ""},
        {0, TFrmDoorParamsCutting::EndX1, true, "501", false,
         "Значение поля \"Начало реза X\" должно быть в интервале от 0 до 500."},
        {0, TFrmDoorParamsCutting::EndY2, true, "1000", true, ""},
        {-1, TFrmDoorParamsCutting::EndX2, true, "1500", true, ""},
        {-1, TFrmDoorParamsCutting::EndX2, true, "1500,5", false,
         "Значение поля \"Конец реза X\" должно быть в интервале от 0 до 1500."},
        {0, TFrmDoorParamsCutting::EndY2, false, "abc", false,
         "Значение поля \"Конец реза Y\" должно быть в интервале от 0 до 1."},
        {0, TFrmDoorParamsCutting::EndX2, false, "1e9", false,
         "Значение поля \"Конец реза X\" должно быть в интервале от 0 до 1.", true},
        {0, TFrmDoorParamsCutting::EndX2, false, "0,75", true, "", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.Text) + (k.InMM ? " mm" : ""));
        ChooseDoor(k.Door);
        TDoorParamsCuttingDoorCut *c = Copy()->Doors()->GetDoor(k.Door)->Cuts()[0].get();
        c->X1_InMM = c->Y1_InMM = c->X2_InMM = c->Y2_InMM = k.InMM;
        c->X1 = k.InMM && k.Door >= 0 ? 250 : 0.5;
        c->Y1 = 0;
        c->X2 = c->X1;
        c->Y2 = k.InMM ? 1000 : 1;
        if (k.Door < 0) {
            c->X1 = 0;
            c->Y1 = c->Y2 = k.InMM ? 500 : 0.5;
            c->X2 = k.InMM ? 1500 : 1;
        }
        SelectCut(c);
        ASSERT_TRUE(F->GroupBoxEditor->isVisibleTo(F));
        const int fields = F->FieldCount(std::max(k.Door, 0));
        const double before[] = {c->X1, c->Y1, c->X2, c->Y2};
        Dialogs.Boxes.clear();
        QLineEdit *edit = F->EditEnds[size_t(k.End)];
        edit->setFocus();
        edit->setText(QString::fromUtf8(k.Text));
        if (k.Leave)
            F->EditEnds[size_t((k.End + 1) % TFrmDoorParamsCutting::EndCount)]->setFocus(Qt::MouseFocusReason);
        else
            QTest::keyClick(edit, Qt::Key_Return);
        Settle();
        const double after[] = {c->X1, c->Y1, c->X2, c->Y2};
        if (k.Taken) {
            EXPECT_EQ(after[k.End], QString::fromUtf8(k.Text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
            EXPECT_TRUE(Dialogs.Boxes.empty());
            EXPECT_FALSE(IsInvalidInputMarked(edit));
            continue;
        }
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Text, QString::fromUtf8(k.Message));
        // The field shows the end it keeps, not the refused text.
        EXPECT_EQ(edit->text(), TNumEdit::FormatBound(before[k.End]));
        EXPECT_FALSE(IsInvalidInputMarked(edit));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        for (int e = 0; e < TFrmDoorParamsCutting::EndCount; ++e)
            EXPECT_EQ(after[e], before[e]) << "end " << e;
        EXPECT_EQ(F->FieldCount(std::max(k.Door, 0)), fields);
    }
}

// The door size boxes take a number within 2 to 10,000 mm, with a decimal
// comma or point, on Enter or when left. Anything else is refused with the
// field and its bounds named, the box shows the old size again and the doors
// keep it: before, a spin box made "1e9" 19, "-5" 5 and 99999 9999, and
// dropped 0 and text without a word.
TEST_F(CuttingPageTest, DoorSizeBoxesRefuseWhatNoDoorCanHaveAndSayWhy)
{
    Load();
    const QString widthError = QStringLiteral("Значение поля \"Ширина двери\" должно быть в интервале от 2 до 10000.");
    struct Case
    {
        bool Height;
        const char *Typed;
        bool ByTab;        // left with Tab rather than Enter
        double Taken;      // 0: refused
    };
    const Case cases[] = {
        {false, "1e9", false, 0},    {false, "-5", false, 0},  {false, "99999", false, 0},
        {false, "0", false, 0},      {false, "abc", false, 0}, {false, "1e9", true, 0},
        {false, "600,5", false, 600.5}, {true, "1200.25", true, 1200.25}, {true, "-5", false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.Typed) + (k.Height ? " height" : " width") + (k.ByTab ? " Tab" : " Enter"));
        TSizeSpinBox *box = k.Height ? F->EditDoorHeight : F->EditDoorWidth;
        const double before = k.Height ? Copy()->Doors()->Height() : Copy()->Doors()->Width();
        const QString shown = box->text();
        Dialogs.Boxes.clear();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(k.Typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(k.Typed));   // every key reaches the box
        QTest::keyClick(box, k.ByTab ? Qt::Key_Tab : Qt::Key_Return);
        Settle();
        const double after = k.Height ? Copy()->Doors()->Height() : Copy()->Doors()->Width();
        if (k.Taken) {
            EXPECT_TRUE(Dialogs.Boxes.empty());
            EXPECT_EQ(after, k.Taken);
            continue;
        }
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Text,
                  k.Height ? QString(widthError).replace(QStringLiteral("Ширина"), QStringLiteral("Высота")) : widthError);
        EXPECT_EQ(after, before);
        EXPECT_EQ(box->text(), shown);
    }
}

// "Сетка" shows and hides the grid at once: the view is asked to paint. The
// page asked its widget, whose GL window kept its picture until the mouse
// next moved over it.
TEST_F(CuttingPageTest, TheGridButtonPaintsTheViewAtOnce)
{
    Load();
    QToolBar *bar = F->findChild<QToolBar *>(QStringLiteral("tbView"));
    ASSERT_NE(bar, nullptr);
    QWidget *button = bar->widgetForAction(F->aGrid);
    ASSERT_NE(button, nullptr);
    const TDesigner3D *ds = F->Control()->DS();
    for (const bool on : {!F->aGrid->isChecked(), F->aGrid->isChecked()}) {
        const int asked = ds->RepaintRequests();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(F->aGrid->isChecked(), on);
        EXPECT_GT(ds->RepaintRequests(), asked) << on;
    }
}

// The grid boxes take a whole count of 2 to 20 cells; anything else (99999
// once became 9 without a word) is refused with the box named and its old
// count shown again.
TEST_F(CuttingPageTest, GridBoxesRefuseCountsTheyCannotDraw)
{
    Load();
    struct Case
    {
        const char *Typed;
        double Taken;   // 0: refused
    };
    const Case cases[] = {{"99999", 0}, {"1", 0}, {"2,5", 0}, {"abc", 0}, {"7", 7}, {"20", 20}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Typed);
        TSizeSpinBox *box = F->editGridX;
        const double before = box->value();
        const QString shown = box->text();
        Dialogs.Boxes.clear();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromUtf8(k.Typed));
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        if (k.Taken) {
            EXPECT_TRUE(Dialogs.Boxes.empty());
            EXPECT_EQ(box->value(), k.Taken);
            continue;
        }
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Text,
                  QStringLiteral("Значение поля \"Сетка по ширине\" должно быть в интервале от 2 до 20."));
        EXPECT_EQ(box->value(), before);
        EXPECT_EQ(box->text(), shown);
    }
}

TEST_F(CuttingPageTest, ToolsFillTheBarAndTheViewsKeysReachIt)
{
    AddCut(Design.Doors()->DoorAll(), 0.25, 0, 0.25, 1);
    Load();
    TDynTBXParameters *bar = F->ParamPanel();
    const int idle = int(F->tbParamPanel->actions().size());
    F->a1Razbit->trigger();
    EXPECT_TRUE(F->a1Razbit->isChecked());
    EXPECT_FALSE(F->a1Line->isChecked());
    EXPECT_GT(F->tbParamPanel->actions().size(), idle);

    // A digit typed in the view starts the tool's count field with it.
    QTest::keyClick(F->Control(), Qt::Key_4);
    QLineEdit *count = bar->HighlightedEdit();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("4"));
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(count->text(), QStringLiteral("4"));

    // Escape in the view ends the tool, not the editor; its controls leave the bar.
    QTest::keyClick(F->Control(), Qt::Key_Escape);
    Settle();
    EXPECT_NE(F->EditorAction(), nullptr);
    EXPECT_EQ(F->EditorAction()->ChildAction(), nullptr);
    EXPECT_EQ(F->tbParamPanel->actions().size(), idle);
    F->UpdateActionsChecked();
    EXPECT_FALSE(F->a1Razbit->isChecked());

    // Another door: a new editor, and no control of the old one stays.
    F->a1Razbit->trigger();
    ChooseDoor(0);
    EXPECT_EQ(F->tbParamPanel->actions().size(), idle);
}

TEST_F(CuttingPageTest, ToolKeysBareModifiersAndEnterThroughTheEnds)
{
    AddCut(Design.Doors()->DoorAll(), 0.25, 0, 0.25, 1);
    Load();
    TDoorParamsCuttingDoorCut *cut = Copy()->Doors()->DoorAll()->Cuts()[0].get();
    Frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame));

    // Ctrl+letter starts its tool from the view (no key is taken twice).
    const std::pair<Qt::Key, QAction *TFrmDoorParamsCutting::*> keys[] = {
        {Qt::Key_L, &TFrmDoorParamsCutting::a1Line},
        {Qt::Key_N, &TFrmDoorParamsCutting::a1Perpendikular},
        {Qt::Key_V, &TFrmDoorParamsCutting::a1VspomPostr},
        {Qt::Key_R, &TFrmDoorParamsCutting::a1Rectangle}};
    for (const auto &[key, action] : keys) {
        SCOPED_TRACE((F->*action)->objectName().toStdString());
        F->Control()->setFocus();
        QTest::keyClick(F->Control(), key, Qt::ControlModifier);
        Settle();
        EXPECT_TRUE((F->*action)->isChecked());
        QTest::keyClick(F->Control(), Qt::Key_Escape);
        Settle();
        F->UpdateActionsChecked();
        EXPECT_FALSE((F->*action)->isChecked());
    }

    // A bare Shift moves the cursor to the middle of the line; AltGr is a
    // character key and leaves it. (Ctrl and Alt look for the closest point
    // and line among those a paint has drawn, which an offscreen view has not.)
    const struct
    {
        Qt::Key Key;
        double X, Y;
        bool Moves;
    } modifiers[] = {{Qt::Key_Shift, 440, 650, true}, {Qt::Key_AltGr, 440, 650, false}};
    for (const auto &m : modifiers) {
        SCOPED_TRACE(m.Key);
        const QPoint at = ViewPointOf(0, m.X, m.Y);
        QTest::mouseMove(F->Control(), at + QPoint(10, 10));
        QTest::mouseMove(F->Control(), at);
        TBaseAction *a = F->EditorAction()->ActiveAction();
        const TVector3d before = a->Pos3();
        QKeyEvent press(QEvent::KeyPress, m.Key, Qt::NoModifier);
        QApplication::sendEvent(F->Control(), &press);
        EXPECT_EQ((a->Pos3() - before).Length() > 1e-6, m.Moves);
    }

    // Enter in an end commits it and moves on X1 -> Y1 -> X2 -> Y2 -> X1.
    SelectCut(cut);
    ASSERT_TRUE(F->GroupBoxEditor->isVisibleTo(F));
    F->EditEnds[0]->setFocus();
    for (int end = 0; end < TFrmDoorParamsCutting::EndCount; ++end) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), F->EditEnds[size_t((end + 1) % TFrmDoorParamsCutting::EndCount)])
            << "after end " << end;
    }
    EXPECT_DOUBLE_EQ(cut->X1, 0.25);
    EXPECT_DOUBLE_EQ(cut->Y2, 1);
}

TEST_F(CuttingPageTest, MaterialsGridMenuAndDefaultOrientation)
{
    CreateAppEnvironment(QString(), false);
    Load();
    EXPECT_EQ(F->SGMaterials->rowCount(), 1);
    F->PopupMenuMaterialsPopup();
    EXPECT_FALSE(F->nMaterialDelete->isVisible());
    EXPECT_FALSE(F->nMaterialReplace->isVisible());
    EXPECT_FALSE(F->nTextureAll->menuAction()->isVisible());

    F->NTextureDefClick(2);
    EXPECT_EQ(GetAppEnvironment()->Section("DoorParamsCutting", false)->ReadInteger("DefaultOrientation"), 2);
    for (int i = 0; i < 21; ++i) {
        Choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло %1\rA%1").arg(i), 4, -1);
        F->nMaterialAddClick();
    }
    ASSERT_EQ(Copy()->Materials()->Count(), 21);
    EXPECT_EQ(Choosers.SheetFlags.back(), 1);
    EXPECT_EQ(int(Copy()->Materials()->Items(0)->TextureOrientation()), 2);
    EXPECT_EQ(F->SGMaterials->item(0, 1)->text(), QStringLiteral("Стекло 0"));
    EXPECT_EQ(F->SGMaterials->item(0, 2)->text(), QStringLiteral("A0"));
    EXPECT_EQ(F->SGMaterials->item(0, 4)->text(), QStringLiteral("Вертикальная"));
    EXPECT_EQ(F->SGMaterials->item(20, 0)->background().color(), F->SGMaterials->item(0, 0)->background().color());

    Choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло 3\rA3"), 4, -1);
    F->nMaterialAddClick();
    ASSERT_FALSE(Dialogs.Boxes.empty());
    EXPECT_EQ(Dialogs.Boxes.back().Text, QStringLiteral("Такой материал уже присутствует в списке материалов"));
    EXPECT_EQ(Copy()->Materials()->Count(), 21);

    // Orientation items are radio items; "Не задана" only for sheets.
    F->SGMaterials->setCurrentCell(1, 0);
    F->nTextureClick(0);
    EXPECT_EQ(int(Copy()->Materials()->Items(1)->TextureOrientation()), 0);
    F->PopupMenuMaterialsPopup();
    EXPECT_TRUE(F->nTextureItems[0]->isChecked());
    for (const auto *items : {&F->nTextureItems, &F->nTextureDefItems})
        for (QAction *item : *items) {
            EXPECT_TRUE(item->isCheckable());
            ASSERT_NE(item->actionGroup(), nullptr);
            EXPECT_TRUE(item->actionGroup()->isExclusive());
        }
    // A long name is elided in its narrow column; its cell's hint holds it whole.
    EXPECT_EQ(F->SGMaterials->item(0, 1)->toolTip(), QStringLiteral("Стекло 0"));
    EXPECT_EQ(F->SGMaterials->textElideMode(), Qt::ElideRight);
    Copy()->Materials()->Items(1)->SetWidth(100);
    F->PopupMenuMaterialsPopup();
    EXPECT_FALSE(F->nTextureItems[0]->isVisible());
    F->nTextureClickAll(1);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(int(Copy()->Materials()->Items(i)->TextureOrientation()), 1);

    Dialogs.Answers.push_back(mrNo);
    F->SGMaterials->setCurrentCell(0, 0);
    F->nMaterialDeleteClick();
    EXPECT_EQ(Dialogs.Boxes.back().Text, QStringLiteral("Удалить материал \"Стекло 0\"?"));
    EXPECT_EQ(Copy()->Materials()->Count(), 21);
    Dialogs.Answers.push_back(mrYes);
    F->nMaterialDeleteClick();
    EXPECT_EQ(Copy()->Materials()->Count(), 20);
}

TEST_F(CuttingPageTest, DropsGiveFieldsTheirMaterialAndApplyWantsEveryField)
{
    for (const char *name : {"Стекло", "Зеркало"})
        Design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    AddCut(Design.Doors()->GetDoor(0), 0, 0.5, 1, 0.5);
    Load();
    ChooseDoor(0);
    ASSERT_EQ(F->FieldCount(0), 2);

    QStringList errors;
    EXPECT_FALSE(Frame.ApplyDoorParams(&errors));
    EXPECT_TRUE(errors.contains(QStringLiteral("Не для всех вставок назначен материал")));

    // A synthesized drop picks the field through the view.
    const QPoint lower = ViewPointOf(0, 250, 250);
    const QPoint upper = ViewPointOf(0, 250, 750);
    ASSERT_TRUE(F->FieldAt(lower).Valid());
    ASSERT_TRUE(F->FieldAt(upper).Valid());
    EXPECT_FALSE(F->FieldAt(lower) == F->FieldAt(upper));
    QMimeData data;
    data.setData(QStringLiteral("application/x-talvenors-cutting-material"), "1");
    // Over the view the field under the cursor is highlighted and takes the drop.
    QDragEnterEvent enter(lower, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F->Control(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(F->HighlightedField() == F->FieldAt(lower));
    // Leaving the view gives the highlight back to the chosen field (the
    // one Apply named); the field is picked as before.
    QDragLeaveEvent leave;
    QApplication::sendEvent(F->Control(), &leave);
    ASSERT_TRUE(F->SelectedField().Valid());
    EXPECT_TRUE(F->HighlightedField() == F->SelectedField());
    QApplication::sendEvent(F->Control(), &enter);
    QDropEvent drop(QPointF(lower), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F->Control(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    Settle();
    const TDoorParamsCuttingDoor *d0 = Copy()->Doors()->GetDoor(0);
    EXPECT_EQ(d0->Material(10, 10), 1);
    EXPECT_EQ(d0->Material(10, 90), TDoorParamsCuttingDoor::NoCuttingMaterial);
    EXPECT_TRUE(F->DropMaterial(0, upper));
    EXPECT_FALSE(F->DropMaterial(5, upper));   // no such material
    Settle();
    EXPECT_EQ(d0->Material(10, 90), 0);
    for (int k = 0; k < F->FieldCount(0); ++k)
        EXPECT_NE(F->FieldColour(0, k), CuttingNoMaterialColor);

    // Other doors have grey fields still.
    EXPECT_FALSE(Frame.ApplyDoorParams(&errors));
    for (int door : {1, 2}) {
        ChooseDoor(door);
        EXPECT_TRUE(F->DropMaterial(1, ViewPointOf(door, 250, 500)));
        Settle();
    }
    errors.clear();
    EXPECT_TRUE(Frame.ApplyDoorParams(&errors)) << errors.join('\n').toStdString();
}

// Two crossing diagonals on door 1, beech left and right, white top and
// bottom; one diagonal split in parts (as the split tool leaves it): the page
// keeps four triangles in their materials. The parts once split no field, the
// door showed two fields and their cells were evened to one material.
TEST_F(CuttingPageTest, ASplitDiagonalKeepsItsFieldsAndTheirMaterials)
{
    for (const char *name : {"Стекло", "Зеркало"})
        Design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    TDoorParamsCuttingDoor *door = Design.Doors()->GetDoor(0);
    door->ApplyMaterial(std::vector<T2DPoint>{{0, 0}, {500, 0}, {500, 1000}, {0, 1000}}, 0);
    door->ApplyMaterial(std::vector<T2DPoint>{{0, 0}, {500, 0}, {250, 500}}, 1);
    door->ApplyMaterial(std::vector<T2DPoint>{{0, 1000}, {250, 500}, {500, 1000}}, 1);
    AddCut(door, 0, 1, 1, 0);
    AddCut(door, 0, 0, 1, 1);
    Load();
    ChooseDoor(0);
    ASSERT_EQ(F->FieldCount(0), 4);
    ASSERT_NE(F->GetMaterialColor(0), F->GetMaterialColor(1));
    for (const int parts : {10, 100}) {
        SCOPED_TRACE(parts);
        auto &cuts = Copy()->Doors()->GetDoor(0)->Cuts();
        F->EditorAction()->ClearSelection();
        cuts.resize(1);
        for (int k = 0; k < parts; ++k)
            AddCut(Copy()->Doors()->GetDoor(0), double(k) / parts, double(k) / parts, double(k + 1) / parts,
                   double(k + 1) / parts);
        F->PostUpdate();
        Settle();
        ASSERT_EQ(F->FieldCount(0), 4);
        std::map<uint32_t, int> colours;
        for (int f = 0; f < 4; ++f)
            ++colours[F->FieldColour(0, f)];
        EXPECT_EQ(colours, (std::map<uint32_t, int>{{F->GetMaterialColor(0), 2}, {F->GetMaterialColor(1), 2}}));
        const TDoorParamsCuttingDoor *d = Copy()->Doors()->GetDoor(0);
        EXPECT_EQ(d->Material(2, 50), 0);    // left
        EXPECT_EQ(d->Material(25, 10), 1);   // bottom
    }
}

// A cut passing a hair off the crossing of two others leaves a field too
// narrow for a cell: it takes the material of the field it was cut from,
// where it was grey, too thin to see, and Apply refused without saying
// where. A field truly without a material is named and shown chosen.
TEST_F(CuttingPageTest, ASliverTakesItsMaterialAndApplyNamesAFieldWithout)
{
    for (const char *name : {"Бук", "Белый"})
        Design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    TDoorParamsCuttingDoor *d0 = Design.Doors()->GetDoor(0);
    d0->ApplyMaterial(std::vector<T2DPoint>{{0, 0}, {500, 0}, {500, 1000}, {0, 1000}}, 0);
    d0->ApplyMaterial(std::vector<T2DPoint>{{250, 0}, {500, 0}, {500, 500}, {250, 500}}, 1);
    d0->ApplyMaterial(std::vector<T2DPoint>{{0, 500}, {250, 500}, {250, 1000}, {0, 1000}}, 1);
    AddCut(d0, 0.5, 0, 0.5, 1);
    AddCut(d0, 0, 0.5, 1, 0.5);
    AddCut(d0, 0, 0.0003, 1, 1);   // 0.15 mm above the crossing
    Design.Doors()->GetDoor(2)->ApplyMaterial(std::vector<T2DPoint>{{0, 0}, {500, 0}, {500, 1000}, {0, 1000}}, 1);
    Load();
    ChooseDoor(0);
    ASSERT_GT(F->FieldCount(0), 6);
    for (int f = 0; f < F->FieldCount(0); ++f)
        EXPECT_NE(F->FieldColour(0, f), CuttingNoMaterialColor) << f;

    // Door 2 has none.
    QStringList errors;
    EXPECT_FALSE(Frame.ApplyDoorParams(&errors));
    EXPECT_TRUE(errors.contains(QStringLiteral("Не для всех вставок назначен материал")));
    EXPECT_TRUE(errors.contains(
        QStringLiteral("Поле без материала: дверь 2, точка X 250 мм, Y 500 мм (выбрано на виде).")))
        << errors.join('\n').toStdString();
    Settle();
    EXPECT_EQ(F->HighlightedField().Door, 1);
    EXPECT_TRUE(F->SelectedField().Valid());
    EXPECT_TRUE(F->AssignMaterialToSelectedField(0));
    Settle();
    errors.clear();
    EXPECT_TRUE(Frame.ApplyDoorParams(&errors)) << errors.join('\n').toStdString();
}

// A view resized while the user has not moved it since the last fit (the
// tools' bar appearing, the window restored from full screen) is fitted
// again; the row used to keep its scale and run outside the view. Once the
// user zooms, a resize keeps the zoom.
TEST_F(CuttingPageTest, AResizedViewKeepsTheRowFittedUntilTheUserMovesIt)
{
    Load();
    TCamera3D *camera = F->Control()->DS()->Camera();
    ASSERT_NE(camera, nullptr);
    const double fitted = camera->Scale();
    Frame.resize(700, 500);
    Settle();
    EXPECT_NE(camera->Scale(), fitted);
    const double refitted = camera->Scale();
    F->ViewAll();
    EXPECT_DOUBLE_EQ(camera->Scale(), refitted) << "as a fit at the new size";

    camera->SetScale(refitted * 2);
    Frame.resize(1200, 800);
    Settle();
    EXPECT_DOUBLE_EQ(camera->Scale(), refitted * 2);
}

TEST_F(CuttingPageTest, ThePreviewEvensEachFieldToItsMajority)
{
    for (const char *name : {"A", "B"})
        Design.Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1).get());
    TDoorParamsCuttingDoor *d = Design.Doors()->GetDoor(0);
    // Lower half: 30 rows of B, 20 of A; upper half: 25 of each (a tie: the smaller).
    for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
        for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
            d->SetMaterial(c, r, uint8_t(r < 50 ? (r < 30 ? 1 : 0) : (r < 75 ? 1 : 0)));
    AddCut(d, 0, 0.5, 1, 0.5);
    Load();
    ChooseDoor(0);
    const TDoorParamsCuttingDoor *copy = Copy()->Doors()->GetDoor(0);
    for (int r : {0, 40, 49})
        EXPECT_EQ(copy->Material(3, r), 1) << r;
    for (int r : {50, 80, 99})
        EXPECT_EQ(copy->Material(3, r), 0) << r;
}

// The whole road in the main window: a new cutting design of three doors,
// cuts drawn on the row and on a door, a layer changed, materials dropped on
// every field, the design saved into the library, the library saved and read
// back: every cut, flag and cell as the page left them.
TEST(CuttingScenario, ADesignMadeOnThePageSurvivesTheLibraryFile)
{
    RegisterFrameTestClasses();
    TTempSettings settings;
    TScriptedDialogs boxes;
    TScriptedFileDialogs files;
    TFakeMaterialChoosers choosers;
    auto w = std::make_unique<TFrmTalvenors>(QStringList());
    w->resize(1400, 900);
    w->show();
    w->TabControlDoorType->setCurrentIndex(2);
    w->aAddNew->trigger();
    ASSERT_TRUE(w->Editing());
    auto *adapter = dynamic_cast<TDoorsFrameAdapterCutting *>(w->FrameDoorsParams()->ActiveAdapter());
    ASSERT_NE(adapter, nullptr);
    TFrmDoorParamsCutting *f = adapter->Frame();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    f->ComboBoxKolDoors->setCurrentIndex(2);
    f->ComboBoxKolDoorsChange();
    f->EditDoorWidth->setValue(500);
    f->EditDoorHeight->setValue(1000);
    settle();
    for (const char *name : {"Стекло\rS-1", "Зеркало\rZ-2"}) {
        choosers.Sheet = std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1);
        f->nMaterialAddClick();
    }
    f->SGMaterials->setCurrentCell(0, 0);
    f->nTextureClick(1);

    // A cut across the row and a cut down door 2, each drawn in its editor.
    TDoorParamsCutting *p = adapter->Params();
    f->EditorAction()->AddCut(T2DPoint{0, 400}, T2DPoint{1500, 400});
    f->EditorAction()->ContourChangedEx();
    settle();
    f->DoorButtons()[1]->click();
    settle();
    f->EditorAction()->AddCut(T2DPoint{250, 400}, T2DPoint{250, 1000});
    f->EditorAction()->ContourChangedEx();
    settle();
    ASSERT_EQ(p->Doors()->DoorAll()->Cuts().size(), 1u);
    ASSERT_EQ(p->Doors()->GetDoor(1)->Cuts().size(), 1u);
    f->DropCutOnLayerNode(f->EditorAction()->FindCutLine(p->Doors()->GetDoor(1)->Cuts()[0].get()), 3);
    settle();
    EXPECT_EQ(p->Doors()->GetDoor(1)->Cuts()[0]->LayerInd, 3);

    // Every field of every door gets a material.
    const auto fill = [&](int Door, double X, double Y, int Material) {
        f->DoorButtons()[size_t(Door)]->click();
        settle();
        const T2DPoint s = f->Control()->DS()->ActiveViewport()->ModelToScreen(
            f->Block(Door)->ObjectToGlobal(TVector3d(500 * Door + X, Y, 0)));
        EXPECT_TRUE(f->DropMaterial(Material, QPoint(int(std::lround(s.x)), int(std::lround(s.y)))));
        settle();
    };
    for (int door = 0; door < 3; ++door) {
        fill(door, 100, 200, 0);
        fill(door, 100, 700, 1);
    }
    fill(1, 400, 700, 0);
    w->EditDoorName->setText(QStringLiteral("Витраж"));
    w->aEditSave->trigger();
    ASSERT_FALSE(w->Editing()) << boxes.Texts(mtError).join('\n').toStdString();

    // The orientation taken back to "not set" is stored so.
    w->aEdit->trigger();
    settle();
    f->SGMaterials->setCurrentCell(0, 0);
    f->nTextureClick(0);
    w->aEditSave->trigger();
    ASSERT_FALSE(w->Editing());

    const QString lib = settings.Dir(QStringLiteral("cutting.qdl"));
    files.Queue = {lib};
    w->aSaveLib->trigger();
    const auto *saved = dynamic_cast<const TDoorParamsCutting *>(w->ActiveParams());
    ASSERT_NE(saved, nullptr);

    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(lib));
    ASSERT_EQ(back.Count(), 1);
    const auto *read = dynamic_cast<const TDoorParamsCutting *>(back.Items(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Name(), QStringLiteral("Витраж"));
    ASSERT_EQ(read->DoorCount(), 3);
    ASSERT_EQ(read->Materials()->Count(), 2);
    EXPECT_EQ(read->Materials()->Items(1)->MaterialName(), QStringLiteral("Зеркало\rZ-2"));
    EXPECT_EQ(int(read->Materials()->Items(0)->TextureOrientation()), 0);
    for (int d = -1; d < 3; ++d) {
        SCOPED_TRACE(d);
        const TDoorParamsCuttingDoor *a = saved->Doors()->GetDoor(d), *b = read->Doors()->GetDoor(d);
        ASSERT_EQ(a->Cuts().size(), b->Cuts().size());
        for (size_t k = 0; k < a->Cuts().size(); ++k) {
            const TDoorParamsCuttingDoorCut &x = *a->Cuts()[k], &y = *b->Cuts()[k];
            EXPECT_EQ(std::tuple(x.LayerInd, x.X1, x.Y1, x.X2, x.Y2), std::tuple(y.LayerInd, y.X1, y.Y1, y.X2, y.Y2));
            EXPECT_EQ(std::tuple(x.X1_InMM, x.Y1_InMM, x.X2_InMM, x.Y2_InMM),
                      std::tuple(y.X1_InMM, y.Y1_InMM, y.X2_InMM, y.Y2_InMM));
            EXPECT_EQ(std::tuple(x.X1_Orient, x.Y1_Orient, x.X2_Orient, x.Y2_Orient),
                      std::tuple(y.X1_Orient, y.Y1_Orient, y.X2_Orient, y.Y2_Orient));
        }
        EXPECT_TRUE(a->MaterialArray() == b->MaterialArray());
    }
    // The cells are those of the fields: below the row's cut glass, above it mirror,
    // door 2's upper right field glass again.
    const TDoorParamsCuttingDoor *d1 = read->Doors()->GetDoor(1);
    EXPECT_EQ(d1->Material(5, 10), 0);
    EXPECT_EQ(d1->Material(5, 90), 1);
    EXPECT_EQ(d1->Material(45, 90), 0);
    EXPECT_EQ(read->Doors()->GetDoor(2)->Material(45, 90), 1);
}

} // namespace
