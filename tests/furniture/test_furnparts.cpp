// Edge bands, face coverings and cuts: their stored forms, their lists and
// who frees what, the band offsets and groupings, and the body of a cut.
#include "FurnTestUtil.h"

#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <cmath>

namespace {

using furntest::Keys;

// The triangles' box of a mesh in its own coordinates.
void MeshBox(const TTriMesh &M, TVector3d &Min, TVector3d &Max)
{
    Min = {1e30, 1e30, 1e30};
    Max = {-1e30, -1e30, -1e30};
    for (int i = 0; i < M.TriListsCount(); ++i)
        for (const T3DTriangle &t : *M.GetTriList(i))
            for (const TVector3d &v : {t.Vertex1, t.Vertex2, t.Vertex3}) {
                VectorMin(Min, v, Min);
                VectorMax(Max, v, Max);
            }
}

double MeshVolume(const TTriMesh &M)
{
    double v = 0;
    for (int i = 0; i < M.TriListsCount(); ++i)
        for (const T3DTriangle &t : *M.GetTriList(i))
            v += t.Vertex1 * (t.Vertex2 / t.Vertex3);
    return v / 6;
}

struct FurnPartsTest : ::testing::Test
{
    TDesigner3D DS;
    TFurnPanel *Panel = TObject3D::CreateOwned<TFurnPanel>(DS.Model());
};

} // namespace

// ---------------------------------------------------------------------------
// Bands

TEST(FurnButt, NewBandAndItsShortestStoredForm)
{
    TFurnButt b;
    EXPECT_EQ(b.Width(), -1);
    EXPECT_EQ(b.ElemIndex(), -1);
    EXPECT_EQ(b.CutIndex(), -1);
    EXPECT_EQ(b.Tag(), -1);
    EXPECT_TRUE(b.Checked());
    EXPECT_FALSE(b.FrontFace());
    EXPECT_EQ(b.ButtType(), fbtTape);
    EXPECT_FALSE(b.CutAssigned());

    TXBSDoc doc;
    b.SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), (QStringList{"Thick", "Overhung", "Allowance"}));

    // Read back, the band is the new one again.
    TFurnButt c;
    c.SetWidth(5);
    c.SetElemIndex(3);
    c.SetCutIndex(2);
    c.LoadFromXBS(&doc);
    EXPECT_EQ(c.Width(), -1);
    EXPECT_EQ(c.ElemIndex(), -1);
    EXPECT_EQ(c.CutIndex(), -1);
}

namespace {

// A band with every value off its default, a profile and a groove.
void FillButt(TFurnButt &b)
{
    b.SetMaterial(QStringLiteral("Кромка ПВХ 2"));
    b.SetThickness(2);
    b.SetWidth(22);
    b.SetElemIndex(0);
    b.SetSign(QStringLiteral("K1"));
    b.SetButtType(fbtSheet);
    b.SetOverhung(0.5);
    b.SetAllowance(1);
    b.SetCutIndex(4);
    b.SetClipPanel(true);
    auto profile = std::make_unique<T2DElemList>();
    profile->AddRectangle(-3, 0, 1, 16);
    b.SetProfile(std::move(profile));
    b.Cut()->Contour().AddRectangle(0, 0, 4, 5);
    b.Cut()->SetName(QStringLiteral("Паз"));
}

} // namespace

TEST(FurnButt, FullStoredFormsKeepKeyOrderAndRoundTrip)
{
    TFurnButt b;
    FillButt(b);
    const QStringList keys{"Mat", "Thick", "Width", "Elem", "Sign", "Type", "Overhung", "Allowance",
                           "Cut", "Clip", "Profile", "Front", "FurnCut"};

    TXBSDoc doc;
    b.SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), keys);
    EXPECT_FALSE(doc.FindNode("Front")->AsBool());
    // A groove made on first access is a new cut: its element index -1 is stored.
    EXPECT_EQ(Keys(doc.FindNode("FurnCut")), (QStringList{"Name", "Elem", "Thickness", "Contour", "Trajectory"}));

    TFurnButt c;
    c.LoadFromXBS(&doc);
    TXBSDoc again;
    c.SaveToXBS(&again);
    EXPECT_EQ(TXBSNode::Compare(&doc, &again), 0);
    EXPECT_EQ(c.Profile()->Count(), 4);
    EXPECT_TRUE(c.CutAssigned());
    EXPECT_EQ(c.Cut()->Name(), QStringLiteral("Паз"));

    TNativeXml xml;
    b.SaveToXml(xml.Root());
    EXPECT_EQ(Keys(xml.Root()), keys);
    TFurnButt x;
    x.LoadFromXml(xml.Root());
    TXBSDoc fromXml;
    x.SaveToXBS(&fromXml);
    EXPECT_EQ(TXBSNode::Compare(&doc, &fromXml), 0);
}

TEST(FurnButt, ReadingKeepsTheProfileButNotTheGroove)
{
    TFurnButt b;
    FillButt(b);
    TXBSDoc plain;
    TFurnButt().SaveToXBS(&plain);
    b.LoadFromXBS(&plain);
    // No "Profile": the profile stays (and so does its orientation flag).
    ASSERT_NE(b.Profile(), nullptr);
    EXPECT_EQ(b.Profile()->Count(), 4);
    // No "FurnCut": the groove goes.
    EXPECT_FALSE(b.CutAssigned());

    // A profile without "Front" reads as front.
    TXBSDoc withProfile;
    withProfile.WriteFloat("Thick", 1);
    SaveElemListToXBS(withProfile.NodeNew("Profile"), *b.Profile());
    TFurnButt c;
    c.LoadFromXBS(&withProfile);
    EXPECT_TRUE(c.FrontFace());
    EXPECT_EQ(c.Profile()->Count(), 4);
}

TEST(FurnButt, AssignCarriesTagAndCheckedToo)
{
    TFurnButt b;
    FillButt(b);
    b.SetTag(7);
    b.SetChecked(false);
    TFurnButt c;
    c.Assign(b);
    EXPECT_EQ(c.Tag(), 7);
    EXPECT_FALSE(c.Checked());
    EXPECT_EQ(c.Material(), b.Material());
    EXPECT_TRUE(c.CompareButt(b));
    c.SetThickness(2.0005);
    EXPECT_TRUE(c.CompareButt(b));
    c.SetThickness(2.002);
    EXPECT_FALSE(c.CompareButt(b));
    // Material names compare exactly.
    c.SetThickness(2);
    c.SetMaterial(b.Material().toUpper());
    EXPECT_FALSE(c.CompareButt(b));

    // A copy of a plain band is plain: the profile and the groove go.
    c.Assign(TFurnButt());
    EXPECT_EQ(c.Profile(), nullptr);
    EXPECT_FALSE(c.CutAssigned());
    EXPECT_FALSE(c.FrontFace());
    EXPECT_EQ(c.ContourOffset(fcmPartContour), 0);
}

TEST(FurnButt, ContourOffsetByModeAndKind)
{
    // Thickness 2, profile depth 3.
    struct Row
    {
        bool Profile, Clip;
        double Part, Drawing, Workpiece, PartContour, Editor;
    };
    const Row rows[] = {
        {false, false, 2, 0, 0, 2, 0},
        {false, true, 0, -2, -2, 0, 0},
        {true, false, 0, -3, -3, 3, 0},
        {true, true, -3, -3, -3, 0, 0},
    };
    for (const Row &r : rows) {
        TFurnButt b;
        b.SetThickness(2);
        b.SetClipPanel(r.Clip);
        if (r.Profile) {
            auto p = std::make_unique<T2DElemList>();
            p->AddRectangle(-3, 0, 1, 16);
            b.SetProfile(std::move(p));
            EXPECT_DOUBLE_EQ(b.CalcProfileThickness(), 3);
        }
        SCOPED_TRACE(testing::Message() << "profile " << r.Profile << " clip " << r.Clip);
        EXPECT_DOUBLE_EQ(b.ContourOffset(fcmPart), r.Part);
        EXPECT_DOUBLE_EQ(b.ContourOffset(fcmDrawing), r.Drawing);
        EXPECT_DOUBLE_EQ(b.ContourOffset(fcmWorkpiece), r.Workpiece);
        EXPECT_DOUBLE_EQ(b.ContourOffset(fcmPartContour), r.PartContour);
        EXPECT_DOUBLE_EQ(b.ContourOffset(fcmEditor), r.Editor);
    }
    // An empty profile counts as none; a profile wholly outside the edge has no depth.
    TFurnButt b;
    b.SetThickness(2);
    b.SetProfile(std::make_unique<T2DElemList>());
    EXPECT_DOUBLE_EQ(b.ContourOffset(fcmPart), 2);
    auto p = std::make_unique<T2DElemList>();
    p->AddRectangle(1, 0, 3, 16);
    b.SetProfile(std::move(p));
    EXPECT_DOUBLE_EQ(b.CalcProfileThickness(), 0);
}

TEST(FurnButtList, SearchesAndIndexes)
{
    TFurnButtList l;
    for (int e : {3, 5, 3})
        l.Add()->SetElemIndex(e);
    EXPECT_EQ(l.FindButt(3), l[2]);
    EXPECT_EQ(l.FindButt(4), nullptr);
    EXPECT_EQ(l.NewCutIndex(), 0);
    l[0]->SetCutIndex(-1);
    l[1]->SetCutIndex(4);
    l[2]->SetCutIndex(2);
    EXPECT_EQ(l.NewCutIndex(), 5);

    TFurnButt probe;
    probe.SetCutIndex(2);
    EXPECT_EQ(l.FindButt(probe), 2);
    probe.SetCutIndex(9);
    EXPECT_EQ(l.FindButt(probe), -1);

    l[0]->SetMaterial(QStringLiteral("Белый"));
    l[1]->SetMaterial(QStringLiteral("Дуб"));
    l[2]->SetMaterial(QStringLiteral("белый"));
    QStringList mats{QStringLiteral("Дуб")};
    l.FindUniqueMaterials(mats);
    EXPECT_EQ(mats, (QStringList{QStringLiteral("Дуб"), QStringLiteral("Белый")}));
    EXPECT_THROW(l.Butts(3), EListError);
}

TEST(FurnButtList, FixAfterElemDeleteFreesAndShifts)
{
    TFurnButtList l;
    for (int e : {1, 2, 4, 2})
        l.Add()->SetElemIndex(e);
    l.FixAfterElemDelete(2);
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l[0]->ElemIndex(), 1);
    EXPECT_EQ(l[1]->ElemIndex(), 3);
}

TEST(FurnButtList, OwnershipOfBands)
{
    TFurnButtList l;
    TFurnButt *a = l.Add();
    TFurnButt *b = l.Add();
    l.Add();
    EXPECT_EQ(a->ButtList(), &l);
    // A band freed by whoever holds it leaves its list.
    l.Delete(2);
    EXPECT_EQ(l.Count(), 2);
    std::unique_ptr<TFurnButt> taken = l.Remove(b);
    ASSERT_EQ(taken.get(), b);
    EXPECT_EQ(taken->ButtList(), nullptr);
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Remove(b), nullptr);
    delete a;   // a band of the list, freed directly
    EXPECT_EQ(l.Count(), 0);

    l.Add()->SetThickness(1);
    l.Add()->SetThickness(2);
    TFurnButtList copy;
    copy.Add();
    copy.Assign(l);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[1]->Thickness(), 2);
    EXPECT_EQ(copy[1]->ButtList(), &copy);

    TXBSDoc doc;
    l.SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), (QStringList{"Butt", "Butt"}));
    copy.LoadFromXBS(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(FurnButts, TagsFollowCutIndexes)
{
    TFurnButts l;
    for (int c : {-1, 7, -1, 7})
        l.Add()->SetCutIndex(c);
    l.SetTags();
    EXPECT_EQ(l[0]->Tag(), 0);
    EXPECT_EQ(l[1]->Tag(), 1);
    EXPECT_EQ(l[2]->Tag(), 2);
    EXPECT_EQ(l[3]->Tag(), 1);
    l.SortByTag();
    EXPECT_EQ(l[0]->Tag(), 0);
    EXPECT_EQ(l[1]->Tag(), 1);
    EXPECT_EQ(l[2]->Tag(), 1);
    EXPECT_EQ(l[3]->Tag(), 2);

    l[0]->SetMaterial(QStringLiteral("A"));
    l[2]->SetMaterial(QStringLiteral("A"));
    l.ClearAndFreeButts(QStringLiteral("A"));
    EXPECT_EQ(l.Count(), 2);
    l.ClearAndFreeButts();
    EXPECT_EQ(l.Count(), 0);
}

TEST(FurnButts, SmoothConnectionsShareCutIndexes)
{
    // A line, an arc tangent to its end, and a line leaving the arc's other
    // end at a right angle.
    T2DElemList c;
    c.AddLine(0, 0, 100, 0);
    c.AddArc(T2DPoint{100, 0}, T2DPoint{150, 50}, T2DPoint{100, 50}, true);
    c.AddLine(150, 50, 250, 50);
    EXPECT_TRUE(TFurnButts::IsSmoothConnected(*c.Objects(0), *c.Objects(1)));
    EXPECT_FALSE(TFurnButts::IsSmoothConnected(*c.Objects(1), *c.Objects(2)));
    EXPECT_FALSE(TFurnButts::IsSmoothConnected(*c.Objects(0), *c.Objects(2)));

    TFurnButts l;
    for (int e : {0, 1, 2})
        l.Add()->SetElemIndex(e);
    l.AdjustCutIndexes(c, 10);
    EXPECT_EQ(l[0]->CutIndex(), 10);
    EXPECT_EQ(l[1]->CutIndex(), 10);
    EXPECT_EQ(l[2]->CutIndex(), -1);
    l.ClearAndFreeButts();

    // A band that already has an index passes it on; one beyond the contour is left alone.
    TFurnButts m;
    m.Add()->SetElemIndex(0);
    m.Add()->SetElemIndex(1);
    m[1]->SetCutIndex(3);
    m.Add()->SetElemIndex(9);
    m.AdjustCutIndexes(c, 10);
    EXPECT_EQ(m[0]->CutIndex(), 3);
    EXPECT_EQ(m[2]->CutIndex(), -1);
    m.ClearAndFreeButts();
}

// ---------------------------------------------------------------------------
// Coverings

TEST(FurnPlastic, StoredFormsAndTextureAngle)
{
    TFurnPlasticList l(nullptr);
    TFurnPlastic *p = l.Add();
    EXPECT_EQ(p->MaterialWidth(), -1);
    TXBSDoc plain;
    p->SaveToXBS(&plain);
    EXPECT_EQ(Keys(&plain), QStringList{"Thick"});

    p->SetMaterial(QStringLiteral("Пластик"));
    p->SetThickness(0.8);
    p->SetMaterialWidth(1220);
    p->SetSide(fpfBack);
    p->SetTextureOrientation(ftoHorizontal);
    p->SetTextureAngle(0.3);
    // Horizontal reads (and stores) the single-precision right angle.
    EXPECT_EQ(p->TextureAngle(), 1.5707963705062866);
    TXBSDoc doc;
    p->SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), (QStringList{"Mat", "Thick", "MtWidth", "Side", "TexDir", "TexAngle"}));
    EXPECT_EQ(doc.ReadFloat("TexAngle"), 1.5707963705062866);
    p->SetTextureOrientation(ftoVertical);
    EXPECT_EQ(p->TextureAngle(), 0);
    p->SetTextureOrientation(ftoCustom);
    EXPECT_EQ(p->TextureAngle(), 0.3);

    TNativeXml xml;
    p->SaveToXml(xml.Root());
    EXPECT_EQ(Keys(xml.Root()), (QStringList{"Mat", "Thick", "MtWidth", "Side", "TexDir"}));
    TFurnPlastic *q = l.Add();
    q->LoadFromXml(xml.Root());
    EXPECT_EQ(q->Material(), p->Material());
    EXPECT_EQ(q->Side(), fpfBack);
    EXPECT_EQ(q->TextureOrientation(), ftoCustom);
    EXPECT_EQ(q->TextureAngle(), 0);

    // Damaged stored sizes and angles read as the defaults, in both forms.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e308}) {
        TXBSDoc d;
        d.WriteFloat("Thick", bad);
        d.WriteFloat("MtWidth", bad);
        d.WriteInteger("TexDir", ftoCustom);
        d.WriteFloat("TexAngle", bad);
        TFurnPlastic *r = l.Add();
        r->LoadFromXBS(&d);
        EXPECT_EQ(r->Thickness(), 0) << bad;
        EXPECT_EQ(r->MaterialWidth(), -1) << bad;
        EXPECT_TRUE(std::isfinite(r->TextureAngle())) << bad;
        TNativeXml x;
        x.Root().WriteFloat("Thick", bad, 0);
        x.Root().WriteFloat("MtWidth", bad, -1);
        TFurnPlastic *t = l.Add();
        t->LoadFromXml(x.Root());
        EXPECT_EQ(t->Thickness(), 0) << bad;
        EXPECT_EQ(t->MaterialWidth(), -1) << bad;
    }
}

TEST(FurnPlasticList, AssignKeepsTheTextureAngle)
{
    TFurnPlasticList src(nullptr), dst(nullptr);
    TFurnPlastic *p = src.Add();
    p->SetTextureOrientation(ftoCustom);
    p->SetTextureAngle(0.25);
    p->SetMaterialWidth(600);
    src.Add()->SetSide(fpfBack);
    dst.Add();
    dst.Assign(src);
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_EQ(dst[0]->TextureAngle(), 0.25);
    EXPECT_EQ(dst[0]->MaterialWidth(), 600);
    EXPECT_EQ(dst[1]->Side(), fpfBack);

    TFurnPlastic single(nullptr);
    single.Assign(*p);
    EXPECT_EQ(single.TextureAngle(), 0.25);
}

TEST(FurnPlasticList, OrderAndOwnership)
{
    TFurnPlasticList l(nullptr);
    for (TFurnPanelFaceType s : {fpfFront, fpfBack, fpfFront, fpfBack})
        l.Add()->SetSide(s);
    EXPECT_EQ(l.FindLastPlastic(fpfBack), l[3]);
    EXPECT_EQ(l.FindLastPlastic(fpfFront), l[2]);
    EXPECT_EQ(l.FindLastPlastic(fpfDefault), nullptr);

    TFurnPlastic *first = l[0];
    l.ReverseList();
    EXPECT_EQ(l[3], first);
    std::unique_ptr<TFurnPlastic> taken = l.Delete(3);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(taken->Panel(), nullptr);
    EXPECT_EQ(l.Count(), 3);
    delete l[0];   // a covering freed directly leaves its list
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Remove(first), nullptr);

    TXBSDoc doc;
    l.SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), (QStringList{"Plastic", "Plastic"}));
    l.LoadFromXBS(nullptr);
    EXPECT_EQ(l.Count(), 0);
    l.LoadFromXBS(&doc);
    EXPECT_EQ(l.Count(), 2);
}

TEST_F(FurnPartsTest, CoveringsKnowTheirPanel)
{
    TFurnPlastic *p = Panel->Plastics().Add();
    EXPECT_EQ(p->Panel(), Panel);
}

// ---------------------------------------------------------------------------
// Cuts

TEST_F(FurnPartsTest, RegisteredAndTemporaryCuts)
{
    auto *c = new TFurnCut(Panel);   // the panel's list owns it
    EXPECT_EQ(c->Panel(), Panel);
    EXPECT_FALSE(c->Temp());
    ASSERT_EQ(Panel->Cuts().Count(), 1);
    EXPECT_TRUE(Panel->Cuts().Owns(0));
    EXPECT_EQ(c->IndexOfPanelElem(), -1);
    EXPECT_EQ(c->CutMode(), fcmRemove);
    EXPECT_EQ(c->CutType(), fctFreeForm);

    std::unique_ptr<TFurnCut> t = TFurnCut::CreateTemp(Panel);
    EXPECT_EQ(t->Panel(), nullptr);
    EXPECT_TRUE(t->Temp());
    EXPECT_EQ(Panel->Cuts().Count(), 1);

    // A registered cut freed leaves its list.
    delete c;
    EXPECT_EQ(Panel->Cuts().Count(), 0);

    TFurnCut *added = Panel->Cuts().Add();
    EXPECT_EQ(added->Panel(), Panel);
    EXPECT_EQ(Panel->Cuts().IndexOf(added), 0);
}

TEST_F(FurnPartsTest, ListsFreeOnlyWhatTheyOwn)
{
    std::unique_ptr<TFurnCut> temp = TFurnCut::CreateTemp(nullptr);
    temp->SetName(QStringLiteral("temp"));
    TFurnCut *own = Panel->Cuts().Add();
    Panel->Cuts().AddReference(temp.get());
    EXPECT_FALSE(Panel->Cuts().Owns(1));
    Panel->Cuts().Clear();
    EXPECT_EQ(Panel->Cuts().Count(), 0);
    EXPECT_EQ(temp->Name(), QStringLiteral("temp"));   // still alive

    // A list without a panel owns the cuts it makes and refers to the others.
    {
        TFurnCutList view(nullptr);
        TFurnCut *made = view.Add();
        EXPECT_TRUE(made->Temp());
        EXPECT_EQ(made->Panel(), nullptr);
        own = Panel->Cuts().Add();
        view.AddReference(own);
        view.AddReference(temp.get());
        EXPECT_EQ(view.Count(), 3);
        // Taking out a reference hands nothing over; taking out an owned cut does.
        EXPECT_EQ(view.RemoveReference(own), nullptr);
        std::unique_ptr<TFurnCut> back = view.Delete(0);
        EXPECT_EQ(back.get(), made);
        EXPECT_EQ(view.Count(), 1);
    }
    EXPECT_EQ(Panel->Cuts().Count(), 1);
    EXPECT_EQ(Panel->Cuts()[0], own);
    EXPECT_EQ(temp->Name(), QStringLiteral("temp"));

    // A cut taken out of the panel's list belongs to the caller, and its
    // end no longer touches the list.
    std::unique_ptr<TFurnCut> mine = Panel->Cuts().Delete(0);
    EXPECT_EQ(mine.get(), own);
    Panel->Cuts().Add();
    mine.reset();
    EXPECT_EQ(Panel->Cuts().Count(), 1);
}

TEST(FurnCut, StoredForms)
{
    std::unique_ptr<TFurnCut> c = TFurnCut::CreateTemp(nullptr);
    TXBSDoc plain;
    c->SaveToXBS(&plain);
    // A new cut's element index -1 is written; 0 is not.
    EXPECT_EQ(Keys(&plain), (QStringList{"Elem", "Thickness", "Contour", "Trajectory"}));
    EXPECT_EQ(plain.ReadInteger("Elem"), -1);
    c->SetIndexOfPanelElem(0);
    TXBSDoc zero;
    c->SaveToXBS(&zero);
    EXPECT_EQ(zero.FindNode("Elem"), nullptr);
    std::unique_ptr<TFurnCut> r = TFurnCut::CreateTemp(nullptr);
    r->LoadFromXBS(&zero);
    EXPECT_EQ(r->IndexOfPanelElem(), 0);

    c->SetName(QStringLiteral("Паз 4x5"));
    c->SetSign(QStringLiteral("П1"));
    c->SetMaterial(QStringLiteral("Дуб"));
    c->SetCutMode(fcmAdd);
    c->SetCutType(fctExtrusion);
    c->SetIndexOfPanelElem(2);
    c->SetThickness(-5);
    c->Contour().AddCircle(50, 50, 10);
    c->Trajectory().AddLine(0, 0, 100, 0);
    c->SetData(Variant(QStringLiteral("tool")));
    TXBSDoc doc;
    c->SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), (QStringList{"Name", "Sign", "Material", "Mode", "Type", "Elem", "Thickness", "Contour",
                                       "Trajectory", "Data"}));
    r->Assign(*c);
    TXBSDoc again;
    r->SaveToXBS(&again);
    EXPECT_EQ(TXBSNode::Compare(&doc, &again), 0);
    EXPECT_EQ(r->Data().AsString(), QStringLiteral("tool"));

    TNativeXml xml;
    c->SaveToXml(xml.Root());
    EXPECT_EQ(Keys(xml.Root()),
              (QStringList{"Name", "Sign", "Material", "Mode", "Type", "Elem", "Thickness", "Contour", "Trajectory"}));
    std::unique_ptr<TFurnCut> x = TFurnCut::CreateTemp(nullptr);
    x->LoadFromXml(xml.Root());
    EXPECT_EQ(x->Name(), c->Name());
    EXPECT_EQ(x->CutType(), fctExtrusion);
    EXPECT_EQ(x->Thickness(), -5);
    EXPECT_EQ(x->Contour().Count(), 1);
    EXPECT_EQ(x->Trajectory().Count(), 1);
    EXPECT_TRUE(x->Data().IsEmpty());

    // Kinds outside their enumerations read as the first kind.
    TXBSDoc bad;
    bad.WriteInteger("Mode", 7);
    bad.WriteInteger("Type", -3);
    x->LoadFromXBS(&bad);
    EXPECT_EQ(x->CutMode(), fcmRemove);
    EXPECT_EQ(x->CutType(), fctFreeForm);
}

TEST_F(FurnPartsTest, CutListStoredFormAndAssign)
{
    TFurnCut *a = Panel->Cuts().Add();
    a->SetName(QStringLiteral("A"));
    std::unique_ptr<TFurnCut> ref = TFurnCut::CreateTemp(nullptr);
    ref->SetName(QStringLiteral("B"));
    Panel->Cuts().AddReference(ref.get());
    TXBSDoc doc;
    Panel->Cuts().SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), (QStringList{"Cut", "Cut"}));

    TFurnCutList copy(nullptr);
    copy.Assign(Panel->Cuts());
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy[1]->Name(), QStringLiteral("B"));
    EXPECT_TRUE(copy.Owns(1));
    EXPECT_NE(copy[1], ref.get());
}

// The area of a section's even-odd region below and above the height Y,
// summed over horizontal lines across its elements (arcs taken as fine
// polylines): apart from the booleans and the ordering that ContourSide uses.
void ScanAreasAbout(const T2DElemList &Section, double Y, double &Below, double &Above)
{
    std::vector<std::pair<T2DPoint, T2DPoint>> segs;
    for (const T2DElement *e : Section) {
        const int n = e->IsArc() ? 200 : 1;
        T2DPoint prev;
        e->PointOn(0, prev);
        for (int k = 1; k <= n; ++k) {
            T2DPoint p;
            e->PointOn(double(k) / n, p);
            segs.emplace_back(prev, p);
            prev = p;
        }
    }
    T2DPoint mn, mx;
    Section.Gabarits(mn, mx);
    Below = Above = 0;
    const int lines = 4000;
    const double step = (mx.y - mn.y) / lines;
    std::vector<double> xs;
    for (int i = 0; i < lines; ++i) {
        const double y = mn.y + (i + 0.5) * step;
        xs.clear();
        for (const auto &[a, b] : segs)
            if ((a.y > y) != (b.y > y))
                xs.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
        std::sort(xs.begin(), xs.end());
        double width = 0;
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            width += xs[k + 1] - xs[k];
        (y < Y ? Below : Above) += width * step;
    }
}

// Sections whose halves differ by a few percent, with holes touching the
// outline and each other at vertices and a vertex on the line between the
// halves; each also mirrored top to bottom (the other answer).
TEST(FurnCut, SideOfTheSectionAsItsHalvesAreas)
{
    using TPolygon = std::vector<T2DPoint>;
    const std::vector<TPolygon> section = {
        {{0, 0}, {527.06660916795397, -155.6103168958285}, {549.43058481214712, -79.861452389688864},
         {22.363975644193101, 75.74886450613964}},
        {{141.32287445921415, -6.5347663783148775}, {11.18198782209655, 37.87443225306982},
         {144.92317557956881, 5.6597882074150618}, {274.71529240607356, -39.930726194844432}},
        {{147.60557702705552, 14.745331271378454}, {38.221405625743543, 57.341880228888328},
         {154.13062793618158, 36.846285282182514}, {235.23925455584518, -0.82535968514342528}},
        {{404.98740406956836, -83.895453462952446}, {325.47829704190713, -54.917915860371743},
         {408.77097688264945, -71.080140616660188}, {538.24859699005049, -117.73588464275869}},
        {{410.20927397209425, -66.208494667778297}, {282.1699509541379, -14.681104692797888},
         {417.6639325201586, -40.958873165731745}, {545.70325553811495, -92.48626314071214}}};
    const T2DPoint hole{399.02728614999768, -104.08292692084811};
    const T2DPoint holeFrom{405.14860262280206, -105.89017477070995}, holeTo{392.90596967719324, -102.27567907098627};
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as drawn");
        const auto at = [&](const T2DPoint &P) { return mirrored ? T2DPoint{P.x, -P.y} : P; };
        std::unique_ptr<TFurnCut> c = TFurnCut::CreateTemp(nullptr);
        T2DElemList &s = c->Contour();
        for (const TPolygon &poly : section)
            for (size_t i = 0; i < poly.size(); ++i) {
                // Mirrored, each contour runs the other way to keep its sense.
                const T2DPoint a = at(poly[i]), b = at(poly[(i + 1) % poly.size()]);
                mirrored ? s.AddLine(b, a) : s.AddLine(a, b);
            }
        s.AddArc(at(holeFrom), at(holeTo), at(hole), false);   // a round hole, clockwise either way
        s.AddArc(at(holeTo), at(holeFrom), at(hole), false);
        T2DPoint mn, mx;
        s.Gabarits(mn, mx);
        double below = 0, above = 0;
        ScanAreasAbout(s, (mn.y + mx.y) / 2, below, above);
        ASSERT_GT(std::abs(below - above), 0.01 * (below + above));   // far beyond the scan's error
        EXPECT_EQ(c->ContourSide(), below < above) << below << " below, " << above << " above";
    }
}

TEST(FurnCut, SideOfTheSection)
{
    std::unique_ptr<TFurnCut> c = TFurnCut::CreateTemp(nullptr);
    EXPECT_FALSE(c->ContourSide());   // no section at all
    // A triangle with its broad side down: most of it in the lower half.
    c->Contour().AddLine(0, 0, 10, 0);
    c->Contour().AddLine(10, 0, 5, 10);
    c->Contour().AddLine(5, 10, 0, 0);
    EXPECT_FALSE(c->ContourSide());
    c->Contour().Clear();
    c->Contour().AddLine(0, 10, 5, 0);
    c->Contour().AddLine(5, 0, 10, 10);
    c->Contour().AddLine(10, 10, 0, 10);
    EXPECT_TRUE(c->ContourSide());
    // Without a panel the section decides.
    EXPECT_TRUE(c->FrontSide());
    c->SetCutType(fctExtrusion);
    c->SetThickness(-1);
    EXPECT_TRUE(c->FrontSide());
    c->SetThickness(1);
    EXPECT_FALSE(c->FrontSide());
}

TEST_F(FurnPartsTest, PlankEndCutTakesItsPathFromTheContourEachTime)
{
    Panel->Contour().AddRectangle(0, 0, 600, 400);
    TFurnCut *c = Panel->Cuts().Add();
    c->SetCutType(fctPlankEnd);
    c->SetIndexOfPanelElem(2);   // the top edge, running from (600, 400) to (0, 400)
    c->Contour().AddRectangle(0, 11, 10, 16);
    T3DPtr<TSolidBody> body = c->CreateBody(Panel);
    EXPECT_EQ(c->IndexOfPanelElem(), 2);
    ASSERT_EQ(c->Trajectory().Count(), 1);
    T2DPoint p1, p2;
    c->Trajectory().Objects(0)->PointOn(0, p1);
    c->Trajectory().Objects(0)->PointOn(1, p2);
    EXPECT_TRUE(IsEqualPoints2D(p1, T2DPoint{600, 400}));
    EXPECT_TRUE(IsEqualPoints2D(p2, T2DPoint{0, 400}));
    // The groove lies inside the panel, along the edge, in the top 5 mm.
    TVector3d mn, mx;
    MeshBox(*body, mn, mx);
    EXPECT_NEAR(mn.y, 390, 1e-6);
    EXPECT_NEAR(mx.y, 400, 1e-6);
    EXPECT_NEAR(mn.z, 11, 1e-6);
    EXPECT_NEAR(mx.z, 16, 1e-6);
    EXPECT_NEAR(std::abs(MeshVolume(*body)), 600 * 10 * 5, 1e-3);

    // Still bound, the cut follows its edge when the contour changes.
    Panel->Contour().Clear();
    Panel->Contour().AddRectangle(0, 0, 300, 200);
    body = c->CreateBody(Panel);
    EXPECT_EQ(c->IndexOfPanelElem(), 2);
    MeshBox(*body, mn, mx);
    EXPECT_NEAR(mx.x, 300, 1e-6);
    EXPECT_NEAR(mx.y, 200, 1e-6);
}

TEST_F(FurnPartsTest, PlankEndPathRunsWithThePanelOnItsLeft)
{
    // A clockwise contour: its first edge runs up the left side with the
    // material on its right, so the path is turned round.
    Panel->Contour().AddLine(0, 0, 0, 400);
    Panel->Contour().AddLine(0, 400, 600, 400);
    Panel->Contour().AddLine(600, 400, 600, 0);
    Panel->Contour().AddLine(600, 0, 0, 0);
    TFurnCut *c = Panel->Cuts().Add();
    c->SetCutType(fctPlankEnd);
    c->SetIndexOfPanelElem(0);
    c->Contour().AddRectangle(0, 0, 8, 4);
    T3DPtr<TSolidBody> body = c->CreateBody(Panel);
    T2DPoint p1;
    c->Trajectory().Objects(0)->PointOn(0, p1);
    EXPECT_TRUE(IsEqualPoints2D(p1, T2DPoint{0, 400}));
    TVector3d mn, mx;
    MeshBox(*body, mn, mx);
    EXPECT_NEAR(mn.x, 0, 1e-6);
    EXPECT_NEAR(mx.x, 8, 1e-6);

    // An index beyond the contour unbinds the cut and keeps its own path.
    TFurnCut *d = Panel->Cuts().Add();
    d->SetCutType(fctPlankEnd);
    d->SetIndexOfPanelElem(9);
    d->Contour().AddRectangle(0, 0, 8, 4);
    d->Trajectory().AddLine(100, 100, 200, 100);
    body = d->CreateBody(Panel);
    EXPECT_EQ(d->IndexOfPanelElem(), -1);
    EXPECT_NEAR(std::abs(MeshVolume(*body)), 100 * 8 * 4, 1e-3);
}

TEST_F(FurnPartsTest, CutBodyMaterialsAndFailures)
{
    Panel->SetMaterialName(QStringLiteral("ЛДСП"));
    TFurnCut *c = Panel->Cuts().Add();
    c->Contour().AddRectangle(0, 0, 4, 4);
    c->Trajectory().AddLine(0, 0, 100, 0);
    T3DPtr<TSolidBody> body = c->CreateBody(Panel);
    EXPECT_EQ(body->Material(), Panel->Material());
    EXPECT_GT(body->TriCount(), 0);
    // A bead takes the material its name gives.
    c->SetCutMode(fcmAdd);
    c->SetName(QStringLiteral("Массив"));
    body = c->CreateBody(Panel);
    EXPECT_EQ(body->MaterialName(), QStringLiteral("Массив"));

    // No path: an empty body, no failure.
    c->Trajectory().Clear();
    body = c->CreateBody(Panel);
    EXPECT_EQ(body->TriCount(), 0);
}

TEST_F(FurnPartsTest, ExtrusionCutsAndSidesFollowThePanelFaces)
{
    Panel->SetThickness(16);
    Panel->MakeRectangleContour(600, 400);
    Panel->Build();
    ASSERT_EQ(Panel->LowZ(), 0);
    ASSERT_EQ(Panel->HighZ(), 16);

    std::unique_ptr<TFurnCut> c = TFurnCut::CreateTemp(nullptr);
    c->SetCutType(fctExtrusion);
    c->Contour().AddCircle(100, 100, 10);
    for (double t : {5.0, -5.0}) {
        c->SetThickness(t);
        T3DPtr<TSolidBody> body = c->CreateBody(Panel);
        TVector3d mn, mx;
        MeshBox(*body, mn, mx);
        EXPECT_NEAR(mn.z, t > 0 ? 0 : 11, 1e-9);
        EXPECT_NEAR(mx.z, t > 0 ? 5 : 16, 1e-9);
        EXPECT_NEAR(mn.x, 90, 1e-6);
        // The body is in panel coordinates, at the default place.
        EXPECT_TRUE(body->IsDefaultTransform());
    }

    // A swept section against the faces: reaching below the back face only,
    // above the front face only, or through both (then by its section).
    TFurnCut *s = Panel->Cuts().Add();
    s->Contour().AddRectangle(0, -1, 4, 5);
    EXPECT_FALSE(s->FrontSide());
    s->Contour().Clear();
    s->Contour().AddRectangle(0, 11, 4, 17);
    EXPECT_TRUE(s->FrontSide());
    s->Contour().Clear();
    s->Contour().AddLine(0, -1, 10, -1);
    s->Contour().AddLine(10, -1, 5, 17);
    s->Contour().AddLine(5, 17, 0, -1);
    EXPECT_FALSE(s->FrontSide());
}

TEST_F(FurnPartsTest, BandPathIsItsPreparedEdge)
{
    Panel->SetThickness(16);
    Panel->MakeRectangleContour(600, 400);
    TFurnButt *b = Panel->Butts().Add();
    b->SetElemIndex(0);
    b->SetThickness(2);
    TFurnButt *beyond = Panel->Butts().Add();
    beyond->SetElemIndex(4);
    Panel->Build();

    T2DElemList traj;
    ASSERT_TRUE(b->MakeTrajectory(Panel, traj));
    ASSERT_EQ(traj.Count(), 1);
    // The bottom edge after the band's offset, moved out by its thickness.
    T2DPoint mn, mx;
    traj.Gabarits(mn, mx);
    EXPECT_NEAR(mn.y, -2, 1e-9);
    EXPECT_NEAR(mx.y, -2, 1e-9);
    EXPECT_NEAR(mx.x - mn.x, 600, 1e-9);
    EXPECT_FALSE(beyond->MakeTrajectory(Panel, traj));
    EXPECT_EQ(traj.Count(), 1);
}
