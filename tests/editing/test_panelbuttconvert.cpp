// Band materials into band records, and the groove sections of edge
// treatments.
#include "editing/PanelButtConvert.h"

#include "core/MaterialDB.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/SectionProps2d.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace {

double Area(const T2DElemList &L) { return std::abs(TVMCHCalculator().CalcArea(L)); }

void Bounds(const T2DElemList &L, T2DPoint &Min, T2DPoint &Max) { L.Gabarits(Min, Max); }

struct ButtConvertTest : ::testing::Test
{
    ButtConvertTest()
    {
        RegisterFurnitureClasses();
        Panel = TObject3D::CreateOwned<TFurnPanel>(DS.Model());
        Panel->MakeRectangleContour(600, 400);
        Panel->SetThickness(16);
        Panel->Build();
        EXPECT_EQ(Panel->LowZ(), 0);
        EXPECT_EQ(Panel->HighZ(), 16);
        EXPECT_TRUE(Dir.isValid());
    }

    // A fragment of one closed 10 x 2 rectangle from its base point (0, 0).
    QString WriteFragment(const QString &Name)
    {
        const QString file = Dir.filePath(Name);
        TOblBufer frg(TempLayerNumber);
        const Pnt p[4] = {{0, 0}, {10, 0}, {10, 2}, {0, 2}};
        for (int i = 0; i < 4; ++i)
            frg.Add(std::make_unique<TLin>(TPColor{0, true}, 1, 0, 0, 0, LIN{p[i], p[(i + 1) % 4]}));
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{0, 0});
        TRWFiles::WriteFrgToFile(frg, file);
        return file;
    }

    TCutParams &AddKind(const QString &Name, TCutType Type)
    {
        auto *k = static_cast<TCutParams *>(Cuts.Cuts()->AddNew());
        k->FName = Name;
        k->FSign = Name + "-sign";
        k->FCutType = Type;
        return *k;
    }

    TTempButtMaterial Material(const QString &Name)
    {
        TTempButtMaterial m(Name);
        m.SetThickness(2);
        m.SetWidth(22);
        m.SetSign(QStringLiteral("К2"));
        m.SetOverhung(1.5);
        m.SetAllowance(0.5);
        return m;
    }

    QTemporaryDir Dir;
    TDesigner3D DS;
    TFurnPanel *Panel = nullptr;
    TCutEdgeDocument Cuts;
    TDraftValueScope<bool> Quiet{DraftState().QuietMode, true};
};

// The record takes the material's values and loses whatever it carried: an
// old profile, an old groove, its order number.
TEST_F(ButtConvertTest, RecordTakesTheMaterialAndDropsWhatItHad)
{
    struct Case
    {
        bool Tape;
        TButtClipMode Clip;
        TFurnButtType Type;
        bool Clipped;
    };
    for (const Case c : {Case{true, bcmClip, fbtTape, true}, Case{false, bcmNone, fbtSheet, true},
                         Case{true, bcmNotClip, fbtTape, false}}) {
        TTempButtMaterial m = Material(QStringLiteral("Кромка"));
        m.SetIsTape(c.Tape);
        m.SetClipPanel(c.Clip);
        TFurnButt b;
        b.SetTag(3);
        b.SetChecked(false);
        b.SetClipPanel(!c.Clipped);
        b.SetButtType(c.Type == fbtTape ? fbtSheet : fbtTape);
        b.SetProfile(std::make_unique<T2DElemList>());
        b.Profile()->AddLine(0, 0, 1, 1);
        b.Cut()->SetName(QStringLiteral("old"));
        b.Cut()->Contour().AddLine(0, 0, 1, 1);

        ConvertButt(b, m, Panel, &Cuts);
        EXPECT_EQ(b.Material(), QStringLiteral("Кромка"));
        EXPECT_EQ(b.Thickness(), 2);
        EXPECT_EQ(b.Width(), 22);
        EXPECT_EQ(b.Sign(), QStringLiteral("К2"));
        EXPECT_EQ(b.Overhung(), 1.5);
        EXPECT_EQ(b.Allowance(), 0.5);
        EXPECT_EQ(b.ClipPanel(), c.Clipped);
        EXPECT_EQ(b.ButtType(), c.Type);
        EXPECT_EQ(b.Tag(), 999999);
        EXPECT_TRUE(b.Checked());
        EXPECT_EQ(b.Profile(), nullptr);
        EXPECT_FALSE(b.CutAssigned());
        EXPECT_TRUE(b.Cut()->Name().isEmpty());
    }
}

// The edging's fragment is the profile, laid at the face the band belongs
// to: the back face (LowZ) mirrored, the front face (HighZ) as drawn. A
// fragment that does not read leaves no profile.
TEST_F(ButtConvertTest, EdgingProfilePlacedAtItsFace)
{
    TTempButtMaterial m = Material(QStringLiteral("Кант"));
    m.SetEdging(WriteFragment(QStringLiteral("edge.frw")));
    struct Case
    {
        TFurnPanel *Panel;
        bool Front;
        double MinY, MaxY;
    };
    for (const Case c : {Case{nullptr, false, 0, 2}, Case{Panel, false, -2, 0}, Case{Panel, true, 16, 18}}) {
        TFurnButt b;
        b.SetFrontFace(c.Front);
        ConvertButt(b, m, c.Panel, &Cuts);
        ASSERT_NE(b.Profile(), nullptr);
        EXPECT_EQ(b.Profile()->Count(), 4);
        T2DPoint lo, hi;
        Bounds(*b.Profile(), lo, hi);
        EXPECT_NEAR(lo.x, 0, 1e-9);
        EXPECT_NEAR(hi.x, 10, 1e-9);
        EXPECT_NEAR(lo.y, c.MinY, 1e-9) << c.Front;
        EXPECT_NEAR(hi.y, c.MaxY, 1e-9) << c.Front;
    }

    m.SetEdging(Dir.filePath(QStringLiteral("missing.frw")));
    TFurnButt b;
    ConvertButt(b, m, Panel, &Cuts);
    EXPECT_EQ(b.Profile(), nullptr);
    QFile bad(Dir.filePath(QStringLiteral("bad.frw")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a fragment");
    bad.close();
    m.SetEdging(bad.fileName());
    ConvertButt(b, m, Panel, &Cuts);
    EXPECT_EQ(b.Profile(), nullptr);
}

// The material's cut, found by name, gives the band's groove: a back-face
// groove lies as built from LowZ up, a front-face one mirrored down from
// HighZ. An unknown cut gives none; a cut that needs the panel's thickness
// keeps its name and sign but gets no section without a panel.
TEST_F(ButtConvertTest, GrooveOfTheNamedCut)
{
    TCutParams &rect = AddKind(QStringLiteral("Паз"), ctRectangle);
    rect.FOffset = 4;
    rect.FWidth = 8;
    rect.FDepth = 5;
    AddKind(QStringLiteral("Скругление"), ctRounding).FRadius = 3;

    TTempButtMaterial m = Material(QStringLiteral("Кромка"));
    m.SetCutName(QStringLiteral("Паз"));
    for (bool front : {false, true}) {
        TFurnButt b;
        b.SetFrontFace(front);
        ConvertButt(b, m, Panel, &Cuts);
        ASSERT_TRUE(b.CutAssigned());
        EXPECT_EQ(b.Cut()->Name(), QStringLiteral("Паз"));
        EXPECT_EQ(b.Cut()->Sign(), QStringLiteral("Паз-sign"));
        T2DPoint lo, hi;
        Bounds(b.Cut()->Contour(), lo, hi);
        EXPECT_NEAR(lo.x, 4, 1e-9);
        EXPECT_NEAR(hi.x, 12, 1e-9);
        EXPECT_NEAR(lo.y, front ? 11 : 0, 1e-9) << front;
        EXPECT_NEAR(hi.y, front ? 16 : 5, 1e-9) << front;
    }

    m.SetCutName(QStringLiteral("Нет такого"));
    TFurnButt none;
    ConvertButt(none, m, Panel, &Cuts);
    EXPECT_FALSE(none.CutAssigned());
    EXPECT_TRUE(none.Cut()->Name().isEmpty());

    m.SetCutName(QStringLiteral("Скругление"));
    TFurnButt loose;
    ConvertButt(loose, m, nullptr, &Cuts);
    EXPECT_EQ(loose.Cut()->Name(), QStringLiteral("Скругление"));
    EXPECT_EQ(loose.Cut()->Sign(), QStringLiteral("Скругление-sign"));
    EXPECT_EQ(loose.Cut()->Contour().Count(), 0);
    ConvertButt(loose, m, Panel, &Cuts);
    EXPECT_TRUE(loose.CutAssigned());
}

// Without a document of its own the conversion reads the settings' groove
// document again, so a kind added to the file since is found.
TEST_F(ButtConvertTest, SettingsDocumentReloadedEachTime)
{
    TTempSettings settings;
    TCutEdgeDocument *doc = settings.Params()->CutEdgeDoc();
    ASSERT_FALSE(doc->FileName().isEmpty());
    TTempButtMaterial m = Material(QStringLiteral("Кромка"));
    m.SetCutName(QStringLiteral("Четверть"));
    TFurnButt b;
    ConvertButt(b, m, Panel);
    EXPECT_FALSE(b.CutAssigned());

    TCutEdgeDocument edited;
    auto *k = static_cast<TCutParams *>(edited.Cuts()->AddNew());
    k->FName = QStringLiteral("Четверть");
    k->FCutType = ctQuarter;
    k->FWidth = 6;
    k->FDepth = 6;
    edited.SaveToFile(doc->FileName());
    ConvertButt(b, m, Panel);
    EXPECT_TRUE(b.CutAssigned());
}

// Every kind's section is one closed contour of the expected area; the
// kinds without a section add nothing.
TEST_F(ButtConvertTest, CutProfilePerKind)
{
    const double r20 = std::sqrt(2 * 20 * 16 - 16 * 16);   // a radius beyond the thickness
    const double r20Area = 20 * r20 - 0.5 * (4 * r20 + 400 * std::asin(r20 / 20));
    struct Case
    {
        TCutType Type;
        double Depth, Width, KindOffset, Offset2, Angle, Radius, Offset;
        double Area;
    };
    const Case cases[] = {
        {ctQuarter, 5, 10, 0, 0, 0, 0, 2, 12 * 5},
        {ctRectangle, 5, 10, 3, 0, 0, 0, 2, 50},
        {ctButtEnd, 5, 10, 3, 0, 0, 0, 2, 7 * 10},
        {ctFlatFaceA, 0, 0, 0, 0, 45, 0, 0, 128},
        {ctFlatFaceA, 0, 0, 0, 0, 45, 0, 2, 18 * 18 - 128},
        {ctFlatFaceLA, 0, 0, 6, 0, 30, 0, 0, 0.5 * 6 * 6 * std::tan(std::numbers::pi / 6)},
        {ctFlatFaceLL, 0, 0, 6, 4, 0, 0, 0, 12},
        {ctFlatFaceLL, 0, 0, 6, 4, 0, 0, 1, 5 * 7 - 12},
        {ctRounding, 0, 0, 0, 0, 0, 5, 0, 25 - std::numbers::pi * 25 / 4},
        {ctRounding, 0, 0, 0, 0, 0, 5, 1, 6 * 6 - std::numbers::pi * 25 / 4},
        {ctRounding, 0, 0, 0, 0, 0, 20, 0, r20Area},
    };
    for (const Case &c : cases) {
        TCutParams k;
        k.FCutType = c.Type;
        k.FDepth = c.Depth;
        k.FWidth = c.Width;
        k.FOffset = c.KindOffset;
        k.FOffset2 = c.Offset2;
        k.FAngle = c.Angle;
        k.FRadius = c.Radius;
        T2DElemList p;
        ASSERT_TRUE(MakeCutProfile(k, Panel, c.Offset, p)) << int(c.Type);
        EXPECT_TRUE(p.IsClosedContour()) << int(c.Type) << " offset " << c.Offset;
        EXPECT_NEAR(Area(p), c.Area, 1e-6) << int(c.Type) << " offset " << c.Offset;
    }

    for (TCutType t : {ctNone, ctPocket, ctFreeFormDepth, ctFreeForm}) {
        TCutParams k;
        k.FCutType = t;
        k.FDepth = k.FWidth = 5;
        T2DElemList p;
        EXPECT_FALSE(MakeCutProfile(k, Panel, 0, p)) << int(t);
        EXPECT_EQ(p.Count(), 0);
    }
    for (TCutType t : {ctFlatFaceA, ctRounding}) {
        TCutParams k;
        k.FCutType = t;
        k.FAngle = 45;
        k.FRadius = 5;
        T2DElemList p;
        EXPECT_FALSE(MakeCutProfile(k, nullptr, 0, p)) << int(t);
    }

    // A free form is its fragment turned over (y down into the panel).
    TCutParams free;
    free.FCutType = ctFreeForm;
    free.FFragment = WriteFragment(QStringLiteral("free.frw"));
    T2DElemList p;
    ASSERT_TRUE(MakeCutProfile(free, Panel, 0, p));
    T2DPoint lo, hi;
    Bounds(p, lo, hi);
    EXPECT_NEAR(lo.y, -2, 1e-9);
    EXPECT_NEAR(hi.y, 0, 1e-9);
    EXPECT_NEAR(Area(p), 20, 1e-9);
}

// A corner of two lines rounded: the arc touches both lines, which are cut
// back to it; a radius the lines cannot hold leaves the contour as it was.
TEST_F(ButtConvertTest, RoundingContour)
{
    auto corner = [](T2DElemList &c) {
        c.Clear();
        c.AddLine(0, 100, 0, 0);
        c.AddLine(0, 0, 100, 0);
        c.AddLine(100, 0, 100, 100);
    };
    T2DElemList c;
    corner(c);
    ASSERT_TRUE(MakeRoundingContour(c, T2DPoint{0, 0}, 10));
    ASSERT_EQ(c.Count(), 4);
    const T2DArc &a = c.Objects(3)->AsArc();
    EXPECT_NEAR(a.Center.x, 10, 1e-9);
    EXPECT_NEAR(a.Center.y, 10, 1e-9);
    EXPECT_NEAR(a.ArcAngle(), std::numbers::pi / 2, 1e-9);
    const T2DLine &l0 = c.Objects(0)->AsLine(), &l1 = c.Objects(1)->AsLine();
    EXPECT_NEAR(l0.Pos2.y, 10, 1e-9);
    EXPECT_NEAR(l0.Pos1.y, 100, 1e-9);
    EXPECT_NEAR(l1.Pos1.x, 10, 1e-9);
    EXPECT_NEAR(l1.Pos2.x, 100, 1e-9);
    EXPECT_NEAR(a.ObjLength(), 5 * std::numbers::pi, 1e-9);

    // Too large for the lines, no corner there, a line that is all corner.
    corner(c);
    EXPECT_FALSE(MakeRoundingContour(c, T2DPoint{0, 0}, 150));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_NEAR(c.Objects(0)->AsLine().Pos2.y, 0, 1e-12);
    EXPECT_FALSE(MakeRoundingContour(c, T2DPoint{50, 50}, 10));
    EXPECT_EQ(c.Count(), 3);
    T2DElemList straight;
    straight.AddLine(0, 0, 10, 0);
    straight.AddLine(10, 0, 20, 0);
    EXPECT_FALSE(MakeRoundingContour(straight, T2DPoint{10, 0}, 5));
    EXPECT_EQ(straight.Count(), 2);
}

} // namespace
