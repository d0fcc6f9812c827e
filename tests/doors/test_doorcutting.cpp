// The cutting door design: its stored form (pinned byte for byte), the
// layouts of a row of doors, cut lines, the material grid and the older
// contour form of stored layouts.
#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsLibrary.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using TGrid = TDoorParamsCuttingDoor::TGrid;
constexpr uint8_t None = TDoorParamsCuttingDoor::NoCuttingMaterial;

struct DoorCuttingTest : ::testing::Test
{
    DoorCuttingTest() { RegisterDoorCuttingKind(); }
};

// A stored tree as text for failure messages: names and values, data
// blocks by their size.
QString Dump(const TXBSNode *N, const QString &Indent = QString())
{
    QString s;
    for (int i = 0; i < N->Count(); ++i) {
        const TXBSNode *c = N->Nodes(i);
        s += Indent + QString::fromUtf8(c->Name());
        if (c->DataSize())
            s += QStringLiteral(" <%1 bytes>").arg(c->DataSize());
        else if (c->Count() == 0)
            s += QStringLiteral(" = ") + c->AsString();
        s += u'\n' + Dump(c, Indent + QStringLiteral("  "));
    }
    return s;
}

void Put(TXBSNode *N, const char *Name, const Variant &V)
{
    N->NodeNew(Name)->SetValue(V);
}

// A door layout as the stored form has it, written key by key.
void PutLayout(TXBSNode *N, const std::vector<std::vector<Variant>> &Cuts, const TGrid &Grid)
{
    static const char *const keys[] = {"LayerInd", "X1", "X1_Orient", "X1_InMM", "X2", "X2_Orient", "X2_InMM",
                                       "Y1",       "Y1_Orient", "Y1_InMM", "Y2", "Y2_Orient", "Y2_InMM"};
    TXBSNode *cuts = N->NodeNew("Cuts");
    for (const auto &c : Cuts) {
        TXBSNode *item = cuts->NodeNew("Item");
        for (size_t i = 0; i < c.size(); ++i)
            Put(item, keys[i], c[i]);
    }
    N->NodeNew("MaterialArray")->SetData(Grid.data(), int(Grid.size()));
}

TGrid EmptyGrid()
{
    TGrid g;
    g.fill(None);
    return g;
}

// A rectangle contour.
std::unique_ptr<T2DElemList> Rect(double x1, double y1, double x2, double y2)
{
    auto l = std::make_unique<T2DElemList>();
    l->AddRectangle(x1, y1, x2, y2);
    return l;
}

// The older layout form: a count, then line records.
struct TOldLine
{
    double x1, y1, x2, y2;
    int32_t layer;
};
QByteArray OldContour(int32_t Count, const std::vector<TOldLine> &Lines, uint8_t Kind = 16)
{
    QByteArray b(4, 0);
    qToLittleEndian(Count, b.data());
    for (const TOldLine &l : Lines) {
        b.append(char(Kind));
        for (double d : {l.x1, l.y1, l.x2, l.y2}) {
            char x[8];
            qToLittleEndian(d, x);
            b.append(x, 8);
        }
        char x[4];
        qToLittleEndian(l.layer, x);
        b.append(x, 4);
    }
    return b;
}

} // namespace

// The stored form of a cutting design, key by key in the order files rely
// on: the common keys, "Doors" with the row, the shared layout and the
// layouts, then "Materials". The reference is written key by key and the two
// documents must agree to the byte.
TEST_F(DoorCuttingTest, StoredFormPinsKeyOrderByteForByte)
{
    TDoorParamsCutting d;
    d.SetDefaults();
    d.SetName(QStringLiteral("Витраж"));
    d.SetUID(4);
    d.Doors()->SetSize(2);
    d.Doors()->SetWidth(600);
    TDoorParamsCuttingDoorCut *c = d.Doors()->GetDoor(0)->Cuts().emplace_back(new TDoorParamsCuttingDoorCut).get();
    c->LayerInd = 1;
    c->X1 = 0.25;
    c->X1_Orient = coEnd;
    c->Y1_InMM = true;
    c->Y1 = 100;
    c->X2 = 0.5;
    c->Y2 = 1;
    d.Doors()->GetDoor(0)->SetMaterial(3, 7, 0);
    TTempFurnMaterial glass(QStringLiteral("Стекло\rA-1"), 4, 0);
    d.Materials()->AddMaterial(&glass);

    TXBSDoc got;
    d.SaveTo(got.NodeNew("Node"));

    TXBSDoc want;
    TXBSNode *n = want.NodeNew("Node");
    Put(n, "Name", Variant(QStringLiteral("Витраж")));
    Put(n, "PictureFile", Variant(QString()));
    Put(n, "IsConstruction", Variant(true));
    Put(n, "UID", Variant(int32_t(4)));
    Put(n, "Type", Variant(int32_t(3)));
    TXBSNode *doors = n->NodeNew("Doors");
    Put(doors, "Count", Variant(int32_t(2)));
    Put(doors, "Width", Variant(600.0));
    Put(doors, "Height", Variant(1000.0));
    PutLayout(doors->NodeNew("DoorAll"), {}, EmptyGrid());
    TXBSNode *items = doors->NodeNew("Items");
    TGrid g0 = EmptyGrid();
    g0[3 * 100 + 7] = 0;
    const QString start = QStringLiteral("coStart"), end = QStringLiteral("coEnd");
    PutLayout(items->NodeNew("Item0"),
              {{Variant(int32_t(1)), Variant(0.25), Variant(end), Variant(false), Variant(0.5), Variant(start),
                Variant(false), Variant(100.0), Variant(start), Variant(true), Variant(1.0), Variant(start),
                Variant(false)}},
              g0);
    PutLayout(items->NodeNew("Item1"), {}, EmptyGrid());
    TXBSNode *mats = n->NodeNew("Materials");
    Put(mats, "Count", Variant(int32_t(1)));
    TXBSNode *m0 = mats->NodeNew("Item0");
    Put(m0, "MaterialName", Variant(QStringLiteral("Стекло\rA-1")));
    Put(m0, "Thickness", Variant(4.0));
    Put(m0, "Width", Variant(0.0));
    Put(m0, "TextureOrientation", Variant(QStringLiteral("ftoNone")));

    EXPECT_EQ(got.RawByteStr(), want.RawByteStr()) << Dump(&got).toStdString();

    // And it reads back to the same form.
    auto back = TDrParamsCustom::CreateDoorFromNode(got.Nodes(0));
    ASSERT_TRUE(dynamic_cast<TDoorParamsCutting *>(back.get()));
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&d, back.get()));
}

TEST_F(DoorCuttingTest, NodeWithOnlyTheTypeGivesTheCuttingDefaults)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("Node");
    n->WriteInteger("Type", 3);
    auto p = TDrParamsCustom::CreateDoorFromNode(n);
    auto *d = dynamic_cast<TDoorParamsCutting *>(p.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Name(), QStringLiteral("Новая произвольная расстекловка"));
    EXPECT_TRUE(d->IsConstruction());
    EXPECT_EQ(d->UID(), 0);
    // A "Doors" node that is missing reads as an empty one.
    EXPECT_EQ(d->DoorCount(), 3);
    EXPECT_EQ(d->Doors()->Width(), 500);
    EXPECT_EQ(d->Doors()->Height(), 1000);
    EXPECT_EQ(d->Materials()->Count(), 0);
    EXPECT_EQ(d->GetPreviewDepth(), 0);

    auto copy = d->MakeCopy();
    EXPECT_TRUE(dynamic_cast<TDoorParamsCutting *>(copy.get()));
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(d, copy.get()));
}

// A new design has no doors; saved so, it comes back with three. A stored
// width of 0 stays until it is first read, then 500 is what is saved.
TEST_F(DoorCuttingTest, RowWithoutDoorsAndZeroWidthReload)
{
    TDoorParamsCutting d;
    d.SetDefaults();
    EXPECT_EQ(d.DoorCount(), 0);
    d.Doors()->SetWidth(0);
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("Node");
    d.SaveTo(n);
    TXBSNode *doors = n->FindNode("Doors");
    ASSERT_TRUE(doors);
    EXPECT_FALSE(doors->FindNode("Count"));
    EXPECT_EQ(doors->ReadFloat("Width", -1), 0);

    TDoorParamsCutting back;
    back.LoadFrom(n);
    EXPECT_EQ(back.DoorCount(), 3);
    TXBSDoc again;
    back.SaveTo(again.NodeNew("Node"));
    EXPECT_EQ(again.Nodes(0)->FindNode("Doors")->ReadFloat("Width", -1), 0);
    EXPECT_EQ(back.Doors()->Width(), 500);
    TXBSDoc third;
    back.SaveTo(third.NodeNew("Node"));
    EXPECT_EQ(third.Nodes(0)->FindNode("Doors")->ReadFloat("Width", -1), 500);
}

TEST_F(DoorCuttingTest, GetDoorPicksSharedLastOrBlank)
{
    TDoorParamsCuttingDoors doors;
    // An empty row gives an empty layout of its own, not the shared one.
    TDoorParamsCuttingDoor *blank = doors.GetDoor(0);
    ASSERT_TRUE(blank);
    EXPECT_NE(blank, doors.DoorAll());
    EXPECT_EQ(doors.GetDoor(7), blank);
    EXPECT_TRUE(blank->Cuts().empty());
    EXPECT_FALSE(blank->ContainMaterial(0));
    EXPECT_EQ(doors.DoorLayout(5, true), blank);

    doors.SetSize(2);
    EXPECT_EQ(doors.GetDoor(-1), doors.DoorAll());
    EXPECT_NE(doors.GetDoor(0), doors.GetDoor(1));
    EXPECT_EQ(doors.GetDoor(5), doors.GetDoor(1));
    EXPECT_EQ(doors.GetDoor(1)->Owner(), &doors);
    EXPECT_TRUE(doors.DoorAll()->IsShared());
    EXPECT_FALSE(doors.GetDoor(0)->IsShared());
    doors.SetSize(-4);
    EXPECT_EQ(doors.Size(), 0);
    EXPECT_THROW(doors.SetSize(TDoorParamsCuttingDoors::MaxSize + 1), ERangeError);
}

// The layouts of the doors of a niche: repeated along the row, every other
// repetition backwards and mirrored when asked.
TEST_F(DoorCuttingTest, LayoutsOfADoorRow)
{
    struct Case
    {
        int layouts, doors;
        bool mirror;
        std::vector<int> index;
        std::vector<bool> mirrored;
    };
    const Case cases[] = {
        {3, 7, true, {0, 1, 2, 2, 1, 0, 0}, {false, false, false, true, true, true, false}},
        {2, 4, true, {0, 1, 1, 0}, {false, false, true, true}},
        {2, 5, false, {0, 1, 0, 1, 0}, {false, false, false, false, false}},
        {1, 3, true, {0, 0, 0}, {false, true, false}},
    };
    for (const Case &c : cases) {
        TDoorParamsCuttingDoors doors;
        doors.SetSize(c.layouts);
        for (int i = 0; i < c.doors; ++i) {
            bool m = !c.mirrored[size_t(i)];
            EXPECT_EQ(doors.DoorLayout(i, c.mirror, &m), doors.GetDoor(c.index[size_t(i)]))
                << c.layouts << " in " << c.doors << ", door " << i;
            EXPECT_EQ(m, c.mirrored[size_t(i)]) << c.layouts << " in " << c.doors << ", door " << i;
        }
        bool m = true;
        EXPECT_EQ(doors.DoorLayout(-1, c.mirror, &m), doors.DoorAll());
        EXPECT_FALSE(m);
    }
}

// Each coordinate is a fraction of the door or millimetres, from the start
// edge or from the end edge; mirroring turns the lines within the door.
TEST_F(DoorCuttingTest, CutsBecomeLinesOfTheDoor)
{
    struct Case
    {
        double v;
        TDoorParamsCuttingDoorCutOrient orient;
        bool inMM, mirror;
        double x;
    };
    const Case cases[] = {
        {0.25, coEnd, false, false, 450}, {100, coEnd, true, false, 500}, {0.25, coStart, false, false, 150},
        {100, coStart, true, false, 100}, {0.25, coStart, false, true, 450}, {100, coEnd, true, true, 100},
    };
    for (const Case &c : cases) {
        TDoorParamsCuttingDoor layout;
        auto &cut = *layout.Cuts().emplace_back(new TDoorParamsCuttingDoorCut);
        cut.X1 = c.v;
        cut.X1_Orient = c.orient;
        cut.X1_InMM = c.inMM;
        cut.X2 = 1;
        cut.Y1 = 0.1;
        cut.Y2 = 0.2;
        cut.Y2_Orient = coEnd;
        T2DElemList lines;
        lines.AddLine(1, 1, 2, 2);   // replaced
        layout.BuildToContour(lines, 600, 2000, c.mirror);
        ASSERT_EQ(lines.Count(), 1);
        const T2DLine &l = lines.First()->AsLine();
        EXPECT_DOUBLE_EQ(l.Pos1.x, c.x) << c.v << " " << c.orient << " " << c.inMM << " " << c.mirror;
        EXPECT_DOUBLE_EQ(l.Pos2.x, c.mirror ? 0 : 600);
        EXPECT_DOUBLE_EQ(l.Pos1.y, 200);
        EXPECT_DOUBLE_EQ(l.Pos2.y, 1600);
        EXPECT_EQ(GetElemDoorCut(&l), &cut);
    }
    T2DLine plain;
    EXPECT_EQ(GetElemDoorCut(&plain), nullptr);
    EXPECT_EQ(GetElemDoorCut(nullptr), nullptr);
}

// Lines drawn on the reference door (on the whole row for the shared layout)
// are stored as fractions; a row without doors is one door wide instead of
// storing infinities.
TEST_F(DoorCuttingTest, AddCutLineStoresFractionsOfTheReferenceDoor)
{
    TDoorParamsCuttingDoors doors;
    doors.SetWidth(400);
    doors.SetHeight(800);
    doors.DoorAll()->AddCutLine(T2DPoint{200, 400}, T2DPoint{400, 800});
    const TDoorParamsCuttingDoorCut &empty = *doors.DoorAll()->Cuts().back();
    EXPECT_TRUE(std::isfinite(empty.X1) && std::isfinite(empty.X2));
    EXPECT_DOUBLE_EQ(empty.X1, 0.5);
    EXPECT_DOUBLE_EQ(empty.X2, 1);

    doors.SetSize(2);
    doors.DoorAll()->AddCutLine(T2DLine(T2DPoint{200, 400}, T2DPoint{800, 0}));
    const TDoorParamsCuttingDoorCut &row = *doors.DoorAll()->Cuts().back();
    EXPECT_DOUBLE_EQ(row.X1, 0.25);
    EXPECT_DOUBLE_EQ(row.Y1, 0.5);
    EXPECT_DOUBLE_EQ(row.X2, 1);
    EXPECT_DOUBLE_EQ(row.Y2, 0);
    EXPECT_EQ(row.LayerInd, 0);
    EXPECT_EQ(row.X1_Orient, coStart);
    EXPECT_FALSE(row.X1_InMM);

    doors.GetDoor(1)->AddCutLine(T2DPoint{200, 400}, T2DPoint{400, 0});
    EXPECT_DOUBLE_EQ(doors.GetDoor(1)->Cuts().back()->X1, 0.5);
}

TEST_F(DoorCuttingTest, GridPaintingAndTheMaterialOfAField)
{
    TDoorParamsCuttingDoors doors;
    doors.SetSize(2);
    TDoorParamsCuttingDoor &d = *doors.GetDoor(0);
    // The left half of the 500 x 1000 reference door.
    d.ApplyMaterial(*Rect(0, 0, 250, 1000), 2);
    EXPECT_EQ(d.Material(24, 99), 2);
    EXPECT_EQ(d.Material(25, 0), None);
    EXPECT_TRUE(d.ContainMaterial(2));
    EXPECT_FALSE(d.ContainMaterial(1));
    // Fields are looked up on the door as built, of any size.
    EXPECT_EQ(d.GetContourMaterial(*Rect(0, 0, 500, 2000), 1000, 2000), 2);
    EXPECT_EQ(d.GetContourMaterial(*Rect(500, 0, 1000, 2000), 1000, 2000), None);
    // Three quarters: the painted half wins over the empty quarter.
    EXPECT_EQ(d.GetContourMaterial(*Rect(0, 0, 750, 2000), 1000, 2000), 2);
    // No cell centre inside.
    EXPECT_EQ(d.GetContourMaterial(*Rect(0, 0, 1, 1), 1000, 2000), None);
    // Equal counts give the smaller value.
    d.ApplyMaterial(*Rect(250, 0, 500, 1000), 1);
    EXPECT_EQ(d.GetContourMaterial(*Rect(0, 0, 1000, 2000), 1000, 2000), 1);

    // The shared layout is painted over the whole row.
    doors.DoorAll()->ApplyMaterial(*Rect(0, 0, 500, 1000), 0);
    EXPECT_EQ(doors.DoorAll()->Material(24, 50), 0);
    EXPECT_EQ(doors.DoorAll()->Material(25, 50), None);
}

TEST_F(DoorCuttingTest, DeletingAndMirroringMaterials)
{
    TDoorParamsCuttingDoor d;
    d.SetMaterial(0, 0, 0);
    d.SetMaterial(1, 0, 1);
    d.SetMaterial(2, 0, 2);
    d.DeleteMaterial(1);
    EXPECT_EQ(d.Material(0, 0), 0);
    EXPECT_EQ(d.Material(1, 0), None);
    EXPECT_EQ(d.Material(2, 0), 1);
    EXPECT_EQ(d.Material(3, 0), None);

    TGrid g;
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = uint8_t(i * 7 % 251);
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("D");
    n->NodeNew("MaterialArray")->SetData(g.data(), int(g.size()));
    d.LoadFrom(n);
    ASSERT_EQ(d.MaterialArray(), g);
    d.ReflectMaterialsHoriz();
    EXPECT_EQ(d.Material(0, 5), g[49 * 100 + 5]);
    EXPECT_EQ(d.Material(49, 5), g[5]);
    EXPECT_EQ(d.Material(20, 99), g[29 * 100 + 99]);
    d.ReflectMaterialsHoriz();
    EXPECT_EQ(d.MaterialArray(), g);
    d.ReflectMaterialsVert();
    EXPECT_EQ(d.Material(3, 0), g[3 * 100 + 99]);
    EXPECT_EQ(d.Material(3, 60), g[3 * 100 + 39]);
    d.ReflectMaterialsVert();
    EXPECT_EQ(d.MaterialArray(), g);
    EXPECT_THROW(d.Material(50, 0), EListError);
}

// The grid is taken only from a block of its exact size.
TEST_F(DoorCuttingTest, ShortMaterialArrayLeavesTheGrid)
{
    TDoorParamsCuttingDoor d;
    d.SetMaterial(4, 4, 9);
    d.Cuts().emplace_back(new TDoorParamsCuttingDoorCut);
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("D");
    const QByteArray zeros(TDoorParamsCuttingDoor::GridSize - 1, 0);
    n->NodeNew("MaterialArray")->SetData(zeros.constData(), int(zeros.size()));
    d.LoadFrom(n);
    EXPECT_EQ(d.Material(4, 4), 9);
    EXPECT_EQ(d.Material(0, 0), None);
    EXPECT_TRUE(d.Cuts().empty());
}

// Cuts are read from every child of "Cuts", whatever its name.
TEST_F(DoorCuttingTest, CutsAreReadWhateverTheirNodeNames)
{
    TXBSDoc doc;
    TXBSNode *cuts = doc.NodeNew("D")->NodeNew("Cuts");
    cuts->NodeNew("Item")->WriteFloat("X1", 0.5);
    TXBSNode *other = cuts->NodeNew("Line");
    other->WriteInteger("LayerInd", 2);
    other->WriteString("Y2_Orient", QStringLiteral("coEnd"));
    TDoorParamsCuttingDoor d;
    d.LoadFrom(doc.Nodes(0));
    ASSERT_EQ(d.Cuts().size(), 2u);
    EXPECT_EQ(d.Cuts()[0]->X1, 0.5);
    EXPECT_EQ(d.Cuts()[1]->LayerInd, 2);
    EXPECT_EQ(d.Cuts()[1]->Y2_Orient, coEnd);
}

// Layouts stored by the earlier program as a contour of lines on a door of
// 500 x 1000 (on the whole row for the shared layout).
TEST_F(DoorCuttingTest, OlderContourFormBecomesCuts)
{
    TDoorParamsCuttingDoors doors;
    doors.SetSize(2);
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("D");
    const QByteArray old = OldContour(2, {{100, 200, 500, 200, 0}, {250, 0, 250, 1000, 1}});
    n->NodeNew("Contour")->SetData(old.constData(), int(old.size()));
    n->NodeNew("Cuts")->NodeNew("Item")->WriteFloat("X1", 0.9);   // the older form wins

    TDoorParamsCuttingDoor &d = *doors.GetDoor(0);
    d.LoadFrom(n);
    ASSERT_EQ(d.Cuts().size(), 2u);
    EXPECT_DOUBLE_EQ(d.Cuts()[0]->X1, 0.2);
    EXPECT_DOUBLE_EQ(d.Cuts()[0]->Y1, 0.2);
    EXPECT_DOUBLE_EQ(d.Cuts()[0]->X2, 1);
    EXPECT_EQ(d.Cuts()[0]->LayerInd, 0);
    EXPECT_DOUBLE_EQ(d.Cuts()[1]->X1, 0.5);
    EXPECT_DOUBLE_EQ(d.Cuts()[1]->Y2, 1);
    EXPECT_EQ(d.Cuts()[1]->LayerInd, 1);
    EXPECT_EQ(d.Cuts()[1]->X1_Orient, coStart);

    doors.DoorAll()->LoadFrom(n);
    EXPECT_DOUBLE_EQ(doors.DoorAll()->Cuts()[0]->X1, 0.1);
    EXPECT_DOUBLE_EQ(doors.DoorAll()->Cuts()[0]->X2, 0.5);

    // Damaged forms keep the whole lines before the damage.
    struct Case
    {
        const char *what;
        QByteArray data;
        size_t cuts;
    };
    QByteArray cut = OldContour(2, {{1, 2, 3, 4, 0}, {5, 6, 7, 8, 0}});
    cut.chop(3);
    const Case cases[] = {
        {"count beyond the records", OldContour(1000000000, {{1, 2, 3, 4, 0}}), 1},
        {"negative count", OldContour(-5, {{1, 2, 3, 4, 0}}), 0},
        {"record cut short", cut, 1},
        {"unknown record kind", OldContour(1, {{1, 2, 3, 4, 0}}, 3), 0},
        {"count alone", OldContour(1, {}), 0},
        {"four bytes or less", QByteArray(4, 1), 0},
    };
    for (const Case &c : cases) {
        TXBSDoc bad;
        bad.NodeNew("D")->NodeNew("Contour")->SetData(c.data.constData(), int(c.data.size()));
        d.LoadFrom(bad.Nodes(0));
        EXPECT_EQ(d.Cuts().size(), c.cuts) << c.what;
    }
}

// A damaged file: sizes of the row, cuts in either form and the materials'
// thicknesses that are no numbers or beyond any workshop read as defaults
// instead of reaching the build.
TEST_F(DoorCuttingTest, StoredValuesThatAreNoSizesReadAsDefaults)
{
    TDoorParamsCutting design;
    design.SetDefaults();
    design.Doors()->SetSize(1);
    // The shared layout in the current form, the door's in the older one.
    design.Doors()->DoorAll()->AddCutLine(T2DPoint{250, 0}, T2DPoint{250, 1000});
    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0);
    design.Materials()->AddMaterial(&glass);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, inf, -inf, 1e308}) {
        SCOPED_TRACE(bad);
        TXBSDoc doc;
        design.SaveTo(&doc);
        auto set = [bad](TXBSNode *Node, const char *Key) { Node->FindOrCreate(Key)->SetAsFloat(bad); };
        TXBSNode *doors = doc.FindNode("Doors");
        set(doors, "Width");
        set(doors, "Height");
        TXBSNode *cut = doc.Search("Cuts")->GetNode(0);
        for (const char *key : {"X1", "Y1", "X2", "Y2"})
            set(cut, key);
        TXBSNode *material = doc.FindNode("Materials")->Search("Thickness")->Owner();
        set(material, "Thickness");
        set(material, "Width");
        const QByteArray old = OldContour(1, {{bad, 200, bad, bad, 0}});
        doc.FindNode("Doors")->FindNode("Items")->GetNode(0)->NodeNew("Contour")->SetData(old.constData(),
                                                                                        int(old.size()));

        TDoorParamsCutting back;
        back.LoadFrom(&doc);
        EXPECT_EQ(back.Doors()->Width(), 500);
        EXPECT_EQ(back.Doors()->Height(), 1000);
        for (const TDoorParamsCuttingDoor *door : {back.Doors()->DoorAll(), back.Doors()->GetDoor(0)}) {
            ASSERT_EQ(door->Cuts().size(), 1u);
            const TDoorParamsCuttingDoorCut &c = *door->Cuts()[0];
            EXPECT_TRUE(std::isfinite(c.X1) && std::isfinite(c.Y1) && std::isfinite(c.X2) && std::isfinite(c.Y2));
            EXPECT_LT(std::abs(c.X1) + std::abs(c.Y1) + std::abs(c.X2) + std::abs(c.Y2), 10);
        }
        ASSERT_GE(back.Materials()->Count(), 1);
        for (int i = 0; i < back.Materials()->Count(); ++i) {
            EXPECT_TRUE(std::isfinite(back.Materials()->Items(i)->Thickness()));
            EXPECT_LT(std::abs(back.Materials()->Items(i)->Thickness()), 1e9);
            EXPECT_LT(std::abs(back.Materials()->Items(i)->Width()), 1e9);
        }
    }
}

TEST_F(DoorCuttingTest, MaterialsOfTheDesign)
{
    TDoorParamsCuttingMaterials m;
    EXPECT_EQ(m.DefaultMaterial()->MaterialName(), QStringLiteral("DefaultMaterial"));
    EXPECT_EQ(m.DefaultMaterial()->Thickness(), 16);

    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0), film(QStringLiteral("Плёнка"), 0.5, 1200);
    TDoorMaterialCustom *g = m.AddMaterial(&glass);
    EXPECT_EQ(g->TextureOrientation(), ftoNone);
    EXPECT_EQ(m.AddMaterial(&film)->TextureOrientation(), ftoVertical);
    EXPECT_TRUE(m.ContainMaterial(&film));
    EXPECT_EQ(m.GetMaterialIndex(QStringLiteral("Плёнка")), 1);
    EXPECT_EQ(m.GetMaterialIndex(QStringLiteral("плёнка")), -1);
    TTempFurnMaterial other(QStringLiteral("ДСП"), 16, 0);
    EXPECT_FALSE(m.ContainMaterial(&other));
    EXPECT_THROW(m.Items(2), EListError);

    // A linear material read without a grain direction runs vertically.
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("M");
    m.SaveTo(n);
    n->FindNode("Item1")->FindNode("TextureOrientation")->SetValue(Variant(QStringLiteral("ftoNone")));
    TDoorParamsCuttingMaterials back;
    back.AddMaterial(&other);
    back.LoadFrom(n);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(0)->MaterialName(), QStringLiteral("Стекло"));
    EXPECT_EQ(back.Items(1)->TextureOrientation(), ftoVertical);

    // A count the node can't hold is damage, at either end of the range (the
    // lowest counts read as no doors or materials at all).
    const int32_t counts[] = {TDoorParamsCuttingDoors::MaxSize + 1, std::numeric_limits<int32_t>::max(), -1,
                              std::numeric_limits<int32_t>::min()};
    for (const int32_t count : counts) {
        SCOPED_TRACE(count);
        n->FindNode("Count")->SetAsInteger(count);
        EXPECT_THROW(back.LoadFrom(n), EReadError);
        EXPECT_EQ(back.Count(), 2);   // nothing lost
        TXBSDoc stored;
        stored.NodeNew("Doors")->WriteInteger("Count", count);
        TDoorParamsCuttingDoors doors;
        EXPECT_THROW(doors.LoadFrom(stored.Nodes(0)), EReadError);
    }
}

// The depth of a door is its thickest material in use; the shared layout
// does not count for the preview.
TEST_F(DoorCuttingTest, DepthsFromTheMaterialsInUse)
{
    TDoorParamsCutting d;
    TTempFurnMaterial thin(QStringLiteral("Зеркало"), 4, 0), thick(QStringLiteral("ДСП"), 18, 0),
        thickest(QStringLiteral("МДФ"), 22, 0);
    d.Materials()->AddMaterial(&thin);
    d.Materials()->AddMaterial(&thick);
    d.Materials()->AddMaterial(&thickest);
    d.Doors()->SetSize(2);
    d.Doors()->GetDoor(0)->SetMaterial(0, 0, 0);
    d.Doors()->GetDoor(1)->SetMaterial(0, 0, 1);
    d.Doors()->GetDoor(1)->SetMaterial(0, 1, 42);   // beyond the list: not a material
    d.Doors()->DoorAll()->SetMaterial(0, 0, 2);
    EXPECT_EQ(d.GetPreviewDepth(), 18);
    EXPECT_EQ(d.GetDepthDoor(0, true), 4);
    EXPECT_EQ(d.GetDepthDoor(2, true), 18);
    EXPECT_EQ(d.GetDepthDoor(2, false), 4);
    EXPECT_EQ(d.GetDepthDoor(-1, false), 22);
    d.Doors()->SetSize(0);
    EXPECT_EQ(d.GetPreviewDepth(), 0);
    EXPECT_EQ(d.GetDepthDoor(3, true), 0);
}

// A cutting design kept in a door library file comes back whole: its kind,
// layouts, cuts, grids and materials.
TEST_F(DoorCuttingTest, DesignLivesInALibraryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Двери.qdl"));
    TDoorsLibrary lib;
    auto *d = lib.NewItem<TDoorParamsCutting>();
    EXPECT_EQ(d->Name(), QStringLiteral("Новая произвольная расстекловка"));
    EXPECT_EQ(d->DoorCount(), 0);
    d->Doors()->SetSize(3);
    d->Doors()->GetDoor(2)->AddCutLine(T2DPoint{0, 500}, T2DPoint{500, 500});
    d->Doors()->GetDoor(2)->ApplyMaterial(*Rect(0, 0, 500, 500), 0);
    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0);
    d->Materials()->AddMaterial(&glass);
    lib.SaveToFile(file);

    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(file));
    ASSERT_EQ(back.Count(), 1);
    auto *r = dynamic_cast<TDoorParamsCutting *>(back.Items(0));
    ASSERT_TRUE(r);
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(d, r));
    EXPECT_EQ(r->DoorCount(), 3);
    ASSERT_EQ(r->Doors()->GetDoor(2)->Cuts().size(), 1u);
    EXPECT_DOUBLE_EQ(r->Doors()->GetDoor(2)->Cuts()[0]->Y1, 0.5);
    EXPECT_EQ(r->Doors()->GetDoor(2)->Material(0, 0), 0);
    EXPECT_EQ(r->Doors()->GetDoor(2)->Material(0, 99), None);
    EXPECT_EQ(r->GetPreviewDepth(), 4);
}
