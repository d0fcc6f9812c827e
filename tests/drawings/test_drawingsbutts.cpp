// Edge-band entries and lists of panel drawings, object colours and blocks.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"

#include "draft2d/model/DraftHooks.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"

using namespace drawings;

namespace {

// Fixture for the band tests: panels, blocks and fasteners are created under FDesigner's model, so
// the tests keep plain pointers to them and delete nothing.
class DrawingsButts : public DrawingsTest
{
protected:
    DrawingsButts() { RegisterFurnitureClasses(); }
    // Without an owner the panel goes straight into the model; a block or layer passed as Owner
    // nests it one level down, which the colour and file tests rely on.
    template <class T = TFurnPanel>
    T *Panel(T3DObjectList *Owner = nullptr)
    {
        auto *p = TObject3D::CreateOwned<T>(Owner ? Owner : FDesigner.Model());
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        return p;
    }
    // Elem is not checked against the contour, so a test can attach a band to an element that does
    // not exist. Bands given the same CutIndex belong to one groove; the default -1 puts the band
    // in none.
    static TFurnButt *Band(TFurnPanel *P, int Elem, const QString &Material, int CutIndex = -1)
    {
        TFurnButt *b = P->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(2);
        b->SetMaterial(Material);
        b->SetCutIndex(CutIndex);
        return b;
    }
    // Reads the tags of the entries' own band copies, so SetButtsTags must have run on this list
    // first; the panel's bands do not show the numbers.
    static std::vector<int> Tags(const TDrButtList &L)
    {
        std::vector<int> r;
        for (int i = 0; i < L.Count(); ++i)
            r.push_back(L.Items(i)->Butt->Tag());
        return r;
    }

    TDesigner3D FDesigner;
};

// Parameter 0 of PointOn is the start of the element and 1 its end.
T2DPoint GbtStart(const T2DElement &E)
{
    T2DPoint p;
    E.PointOn(0, p);
    return p;
}

} // namespace

// Bands 0 and 2 share groove 2 and so share number 0. The band between them has no groove and
// takes the next number, 1, if it is checked or invisible bands are included; otherwise it gets
// -1.
TEST_F(DrawingsButts, TagsOfBandsThatBelongTogether)
{
    TFurnPanel *p = Panel();
    const struct
    {
        bool SecondChecked, WithInvisible;
        std::vector<int> Expected;
    } cases[] = {
        {true, false, {0, 1, 0}},
        {false, false, {0, -1, 0}},
        {false, true, {0, 1, 0}},
    };
    Band(p, 0, QStringLiteral("A"), 2);
    TFurnButt *second = Band(p, 1, QStringLiteral("B"));
    Band(p, 2, QStringLiteral("C"), 2);
    for (const auto &c : cases) {
        second->SetChecked(c.SecondChecked);
        // A fresh list for each case: entries hold copies of the bands, so a SetChecked on the
        // panel's band would not reach a list filled earlier.
        TDrButtList list;
        AddPanelButts(*p, list);
        ASSERT_EQ(list.Count(), 3);
        list.SetButtsTags(c.WithInvisible);
        EXPECT_EQ(Tags(list), c.Expected) << c.SecondChecked << c.WithInvisible;
    }
    // A later unchecked band of the same groove shares the number.
    Band(p, 3, QStringLiteral("D"), 2)->SetChecked(false);
    second->SetChecked(true);
    TDrButtList list;
    AddPanelButts(*p, list);
    list.SetButtsTags(false);
    // The last band is unchecked and invisible bands are left out, yet it gets 0 and not -1,
    // because its groove was already numbered by the first band.
    EXPECT_EQ(Tags(list), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(DrawingsButts, EntriesOfPanelsAndElements)
{
    TFurnPanel *p = Panel();
    Band(p, 1, QStringLiteral("B"), 5)->SetTag(3);
    Band(p, 1, QStringLiteral("A"))->SetTag(1);
    Band(p, 1, QStringLiteral("C"))->SetChecked(false);
    Band(p, 7, QStringLiteral("Z"));   // no such element

    TDrButtList list;
    AddPanelButts(*p, list);
    ASSERT_EQ(list.Count(), 4);
    ASSERT_NE(list.Items(0)->Elem, nullptr);
    EXPECT_NE(list.Items(0)->Elem.get(), p->Contour().Objects(1));
    EXPECT_EQ(GbtStart(*list.Items(0)->Elem), GbtStart(*p->Contour().Objects(1)));
    // The rectangle has elements 0 to 3, so the band on element 7 still gets an entry, but with a
    // null Elem that users of the list must expect.
    EXPECT_EQ(list.Items(3)->Elem, nullptr);
    EXPECT_NE(list.Items(0)->Butt.get(), p->Butts().Butts(0));
    EXPECT_EQ(list.Items(0)->Butt->Material(), QStringLiteral("B"));

    TDrButtList out;
    // Elements are picked by index and the unchecked C is left out. The result does not keep list
    // order: B was added first, yet A, with tag 1 against 3, leads.
    list.GetElemButts(out, 1, false);
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out.Items(0)->Butt->Material(), QStringLiteral("A"));
    list.GetElemButts(out, 1, true);
    EXPECT_EQ(out.Count(), 3);
    // The same output list is passed again without clearing; a count of 0 after 3 shows that each
    // call replaces its contents.
    list.GetElemButts(out, 2, true);
    EXPECT_EQ(out.Count(), 0);

    std::vector<std::unique_ptr<TFurnButt>> bands;
    GetPanelElemButts(*p, bands, 1, false);
    EXPECT_EQ(bands.size(), 2u);
    GetPanelElemButts(*p, bands, 1, true);
    EXPECT_EQ(bands.size(), 3u);
    GetPanelElemButts(*p, bands, 0, true);
    EXPECT_TRUE(bands.empty());

    // A cropped panel lists the bands of its prepared elements only.
    auto *crop = Panel<TFurnPanelCrop>();
    Band(crop, 0, QStringLiteral("A"));
    Band(crop, 9, QStringLiteral("B"));
    // The contours must be prepared before the entries are collected, since the entries come from
    // the prepared elements. The band on element 9 is then dropped, where a plain panel would list
    // it with a null Elem.
    crop->PrepareContours();
    TDrButtList cropped;
    AddPanelButts(*crop, cropped);
    ASSERT_EQ(cropped.Count(), 1);
    EXPECT_EQ(cropped.Items(0)->Butt->ElemIndex(), 0);

    // Copies, and the element transform with its mirror.
    TDrButtList copy;
    copy.AddList(list);
    ASSERT_EQ(copy.Count(), 4);
    EXPECT_NE(copy.Items(0)->Elem.get(), list.Items(0)->Elem.get());
    const T2DPoint start = GbtStart(*list.Items(0)->Elem);
    // The third and sixth numbers of the matrix are the shift in x and y. The list also holds the
    // entry without an element, so Transform has to pass over a null Elem.
    copy.Transform(T2DMatrix{1, 0, 10, 0, 1, 20}, sNone);
    EXPECT_EQ(GbtStart(*copy.Items(0)->Elem), (T2DPoint{start.x + 10, start.y + 20}));
    T2DPoint end;
    list.Items(0)->Elem->PointOn(1, end);
    // AddList replaces what the list held: had the shifted entries stayed, the first one would
    // still carry the offset of 10 and 20.
    copy.AddList(list);
    copy.Transform(T2DMatrix{-1, 0, 0, 0, 1, 0}, sAxisX);
    // Mirroring also reverses the element, so its new start is the old end with x negated: an end
    // at (600, 400) would become a start at (-600, 400).
    EXPECT_EQ(GbtStart(*copy.Items(0)->Elem), (T2DPoint{-end.x, end.y}));
}

TEST_F(DrawingsButts, BandMaterialList)
{
    TFurnPanel *a = Panel();
    Band(a, 0, QStringLiteral("Кромка б"));
    Band(a, 1, QStringLiteral("Кромка Б"));
    TFurnPanel *b = Panel();
    Band(b, 0, QStringLiteral("ПВХ 2"));
    Band(b, 1, QStringLiteral("Кромка Б"));
    auto *fast = TObject3D::CreateOwned<TFastener>(FDesigner.Model());

    TButtList list;
    list.AddButts(*FDesigner.Model());
    ASSERT_EQ(list.Count(), 4);
    // Ordinal: capitals first, equal materials in model order.
    EXPECT_EQ(list.Items(0)->Material(), QStringLiteral("Кромка Б"));
    // The list points at the panels' own bands, not at copies, so checking or unchecking through
    // it changes the panels.
    EXPECT_EQ(list.Items(0), a->Butts().Butts(1));
    EXPECT_EQ(list.Items(1), b->Butts().Butts(1));
    EXPECT_EQ(list.Items(3)->Material(), QStringLiteral("ПВХ 2"));
    EXPECT_EQ(list.ButtNames(), (QStringList{QStringLiteral("Кромка Б"), QStringLiteral("Кромка б"),
                                             QStringLiteral("ПВХ 2")}));

    // A fastener has no bands, so adding it leaves the count at 4.
    list.AddObj(fast);
    EXPECT_EQ(list.Count(), 4);
    list.RemoveObj(a);
    EXPECT_EQ(list.Count(), 2);

    TCreateDrawingsParamsObjFilter filter("ButtFilter", QString());
    // The mask matches without regard to case: it catches ПВХ 2, which is unchecked, while Кромка
    // Б stays checked.
    filter.Exceptions = {QStringLiteral("пвх*")};
    list.ButtFilter = &filter;
    list.UnCheckAllButts();
    EXPECT_TRUE(list.Items(0)->Checked());
    EXPECT_FALSE(list.Items(1)->Checked());
    // A name in UserChecked wins over a matching exception, so the material no longer counts as
    // unchecked.
    filter.UserChecked = {QStringLiteral("пвх 2")};
    EXPECT_FALSE(list.UnChecked(QStringLiteral("ПВХ 2")));
    filter.UserChecked.clear();
    // CheckAll ignores the filter: ПВХ 2 is checked again although the exception is still set.
    list.CheckAll();
    EXPECT_TRUE(list.Items(1)->Checked());
    filter.UserUnChecked = {QStringLiteral("кромка б")};
    list.AddObjAndUnCheck(a);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_FALSE(list.Items(2)->Checked());
    EXPECT_FALSE(list.Items(3)->Checked());
    // With no filter attached no material counts as unchecked, whatever the exceptions said
    // before.
    list.ButtFilter = nullptr;
    EXPECT_FALSE(list.UnChecked(QStringLiteral("ПВХ 2")));
}

TEST_F(DrawingsButts, ObjectColoursAndBlocks)
{
    FDesigner.SetLinesColor(0x00123456);
    auto *block = TObject3D::CreateOwned<TFurnBlock>(FDesigner.Model());
    TFurnPanel *p = Panel(block);
    // The colour is looked up outwards: neither panel nor block has one yet, so the designer's
    // line colour applies; then the block's colour takes over, and finally the panel's own.
    EXPECT_EQ(TDrawingObjHelper::ObjColor(*p), 0x00123456u);
    block->SetColor(0x0000FF00);
    EXPECT_EQ(TDrawingObjHelper::ObjColor(*p), 0x0000FF00u);
    p->SetColor(0x000000FF);
    const TPColor red = TDrawingObjHelper::ObjColorTP(*p, 3);
    EXPECT_EQ(red.Color, 0x000000FFu);
    EXPECT_FALSE(red.PoSloy);

    EXPECT_TRUE(IsFurnBlock(block));
    EXPECT_FALSE(IsFurnBlock(p));
    auto *draft = TObject3D::CreateOwned<TDraftBlock>(FDesigner.Model());
    EXPECT_TRUE(IsDraftBlockAsBlock(draft, true));
    EXPECT_FALSE(IsDraftBlockAsBlock(draft, false));
    EXPECT_TRUE(IsDraftBlockAsAssembly(draft, false));
    EXPECT_FALSE(IsDraftBlockAsAssembly(block, false));

    // Both sheet gaps are multiples of this value, two and four times: 2.5 gives 5 and 10.
    TDraftValueScope<double> h(DraftState().ParRazmer80.htxtrn, 2.5);
    EXPECT_DOUBLE_EQ(SheetGap2(), 5);
    EXPECT_DOUBLE_EQ(SheetGap4(), 10);

    const TContoursAlingItem item;
    EXPECT_EQ(item.Mirror, sNone);
    EXPECT_TRUE(item.Gabarits.Equals(TBoundRect2P()));
    EXPECT_EQ(item.NewMstb, 0);
}

TEST_F(DrawingsButts, BandsAndFastenerHolesOfAModelFile)
{
    // Panel and fastener sit inside a layer, so the lists filled from the model after loading must
    // descend into nested owners to find them.
    auto *layer = TObject3D::CreateOwned<TLayer3D>(FDesigner.Model());
    TFurnPanel *p = Panel(layer);
    Band(p, 0, QStringLiteral("ПВХ 2"), 1);
    Band(p, 2, QStringLiteral("ABS 1"), 1);
    Band(p, 1, QStringLiteral("ПВХ 0,4"));
    auto *fast = TObject3D::CreateOwned<TFastener>(layer);
    fast->SetName(QStringLiteral("Эксцентрик"));
    // Three holes but two kinds: the two of depth 13 are equal in diameter and depth and count
    // once, leaving 15x13 and 15x34.
    for (const double depth : {13.0, 34.0, 13.0}) {
        THole *h = fast->Holes().NewHole();
        h->Direction = TVector3d(0, 0, -1);
        h->SetDiameter(15);
        h->Depth = depth;
        h->DrillMode = hdmBlind;
    }
    const QString file = FSettings.Dir("bands.q3d");
    {
        TXBS3DFile doc(&FDesigner);
        doc.WriteHeader();
        doc.SaveList(FDesigner.Model(), doc.ModelNode());
        doc.SaveToFile(file);
    }
    // Loading into a second designer makes the checks below depend on what the file holds, not on
    // the objects still alive in FDesigner.
    TDesigner3D read;
    TXBS3DFile doc(&read);
    doc.LoadFromFile(file);
    doc.LoadList(doc.ModelNode(), read.Model());

    TButtList bands;
    bands.AddButts(*read.Model());
    ASSERT_EQ(bands.Count(), 3);
    EXPECT_EQ(bands.ButtNames(), (QStringList{QStringLiteral("ABS 1"), QStringLiteral("ПВХ 0,4"), QStringLiteral("ПВХ 2")}));
    TFurnPanel *readPanel = nullptr;
    for (TObject3D *o : T3DRecursiveEnumerator(read.Model(), TFurnPanel::StaticClass()))
        readPanel = static_cast<TFurnPanel *>(o);
    ASSERT_NE(readPanel, nullptr);
    TDrButtList entries;
    AddPanelButts(*readPanel, entries);
    entries.SetButtsTags(false);
    // Entries follow the order in which the bands were added, elements 0, 2, 1: the first two
    // share groove 1 and number 0, the last takes 1.
    EXPECT_EQ(Tags(entries), (std::vector<int>{0, 0, 1}));

    TFastenerList fasts;
    fasts.AddFasteners(*read.Model());
    ASSERT_EQ(fasts.Count(), 1);
    TFastHoles *kinds = fasts.FastHoles(QStringLiteral("Эксцентрик"));
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->Count(), 2);
    EXPECT_EQ(kinds->Item(1)->FullName, QStringLiteral("Эксцентрик [D=15x34]"));
}
