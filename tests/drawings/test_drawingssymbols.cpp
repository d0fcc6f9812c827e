// Hole and groove symbols, and the stored sheet layouts.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsAlignViewsParams.h"
#include "drawings/DrawingsSymbols.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

using namespace drawings;

namespace {

// A fastener of the model with the given holes (diameter, depth, mode).
struct THoleSpec
{
    double Diameter, Depth;
    THoleDrillMode Mode;
    // Defaults to false, so a spec of three values describes a plain round hole.
    bool Shaped = false;
};

// Hands back a plain pointer for the test to use; the fastener is created under Owner and the
// tests never delete it.
TFastener *AddFastener(T3DObjectList *Owner, const QString &Name, std::initializer_list<THoleSpec> Holes)
{
    auto *f = TObject3D::CreateOwned<TFastener>(Owner);
    f->SetName(Name);
    for (const THoleSpec &s : Holes) {
        THole *h = f->Holes().NewHole();
        h->Direction = TVector3d(0, 0, -1);
        h->SetDiameter(s.Diameter);
        h->Depth = s.Depth;
        h->DrillMode = s.Mode;
        if (s.Shaped) {
            // Three lines that close a triangle, from (0, 0) to (10, 0) to (0, 5) and back.
            T2DElemList outline;
            outline.AddLine(0, 0, 10, 0);
            outline.AddLine(10, 0, 0, 5);
            outline.AddLine(0, 5, 0, 0);
            h->SetContour(&outline);
        }
    }
    return f;
}

} // namespace

TEST_F(DrawingsTest, HoleLabels)
{
    // The label length comes from the active set, so it has to be fixed before labels are asked
    // for.
    Params().ActiveSet()->Drawing->AdvParams->SizesHolesInfoCountSym = 3;
    const QString name = QStringLiteral("Шканты 8x30\rART-1");
    // The text before the carriage return is cut to 3 characters. The flag adds a dot only when
    // something was cut: a name that is just 3 long once its leading space is gone gets none.
    EXPECT_EQ(TVtHoleSymbol::GetShortNameExt(name, false), QStringLiteral("Шка"));
    EXPECT_EQ(TVtHoleSymbol::GetShortNameExt(name, true), QStringLiteral("Шка."));
    EXPECT_EQ(TVtHoleSymbol::GetShortNameExt(QStringLiteral(" Шок\rX"), true), QStringLiteral("Шок"));
    TVtFastSymbol fast;
    fast.Name = name;
    TVtHoleSymbol *h = fast.Add();
    // With no ShortName of its own, the hole takes its label from the name of the fastener symbol
    // it belongs to.
    EXPECT_EQ(h->GetShortName(), QStringLiteral("Шка"));
    EXPECT_TRUE(h->IsEmpty());
    // A typed label equal to the derived one still counts as empty; only a different one, such as
    // the single letter below, makes the hole and its fastener non-empty.
    h->ShortName = QStringLiteral("Шка");
    EXPECT_TRUE(h->IsEmpty());
    h->ShortName = QStringLiteral("Ш");
    EXPECT_FALSE(h->IsEmpty());
    EXPECT_FALSE(fast.IsEmpty());
}

TEST_F(DrawingsTest, FindingHoleSymbols)
{
    TVtFastSymbols list;
    TVtFastSymbol *f = list.Add();
    f->Name = QStringLiteral("Конфирмат");
    TVtHoleSymbol *blind = f->Add();
    blind->Diameter = 5;
    blind->Depth = 13;
    blind->Blind = true;
    TVtHoleSymbol *through = f->Add();
    through->Diameter = 8;
    through->Depth = 16;
    struct Case
    {
        bool Blind;
        double Depth, Diameter;
        TVtHoleSymbol *Expected;
    };
    // Diameters match within a tolerance: 5.0005 is off by 0.0005 and is found, 8.002 is off by
    // 0.002 and is not. Depth counts for blind holes only.
    const Case cases[] = {
        {true, 13, 5.0005, blind},   // within the accuracy
        {true, 12, 5, nullptr},      // another depth of a blind hole
        {false, 13, 5, nullptr},     // not blind
        {false, 99, 8, through},     // the depth of a through hole is not compared
        {false, 16, 8.002, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.FindHole(QStringLiteral("Конфирмат"), c.Blind, c.Depth, c.Diameter), c.Expected)
            << c.Blind << " " << c.Depth << " " << c.Diameter;
    // Names are compared with regard to case.
    EXPECT_EQ(list.FindHole(QStringLiteral("конфирмат"), true, 13, 5), nullptr);
}

TEST_F(DrawingsTest, TakingInFastenersOfTheModel)
{
    TDesigner3D ds;
    // Four holes but two kinds to record: blind 5 by 13, given twice, and through 8 by 30. The
    // last one has a contour.
    TFastener *a = AddFastener(ds.Model(), QStringLiteral("A"),
                               {{5, 13, hdmBlind}, {5, 13, hdmBlind}, {8, 30, hdmThrough}, {6, 0, hdmBlind, true}});
    TVtFastSymbols list;
    TVtFastSymbol *old = list.Add();
    old->Name = QStringLiteral("Old");
    // Marked by hand although the model has no such fastener, so that the import below has a stale
    // mark to clear.
    old->InModel = true;
    old->Add()->InModel = true;

    TVtFastSymbol *taken = list.AddFastener(*a, false);
    ASSERT_EQ(list.Count(), 2);
    // Two kinds: the shaped hole gets no symbol, the repeated one no second.
    ASSERT_EQ(taken->Count(), 2);
    EXPECT_FALSE(taken->InModel);
    // Taking in the same fastener again finds the existing symbols and adds nothing.
    list.AddFastener(*a, false);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(taken->Count(), 2);

    // The import renews the marks: symbols whose fastener is in the model get them, the others
    // lose them but stay in the list.
    list.ImportHolesFromFasteners(*ds.Model());
    EXPECT_FALSE(old->InModel);
    EXPECT_FALSE(old->Items(0)->InModel);
    EXPECT_TRUE(taken->InModel);
    EXPECT_TRUE(taken->Items(0)->InModel && taken->Items(1)->InModel);

    // Stored and read back: the symbols without their run-time marks.
    taken->Items(0)->FrontFragment = QStringLiteral("f.frw");
    TNativeXml xml;
    list.SaveTo(xml.Root());
    const QByteArray bytes = xml.SaveToBytes();
    // Only fragments that are set are written, so one of the stored holes has the element and none
    // has a BackFragment.
    EXPECT_EQ(bytes.count("<FrontFragment>"), 1);
    EXPECT_EQ(bytes.count("<BackFragment>"), 0);
    TVtFastSymbols back;
    back.LoadFrom(xml.Root());
    ASSERT_EQ(back.Count(), 2);
    // InModel is not stored, so it comes back false even though it was true when saved.
    EXPECT_FALSE(back.Items(1)->InModel);
    EXPECT_EQ(back.Items(1)->Items(0)->FrontFragment, QStringLiteral("f.frw"));
    EXPECT_EQ(back.Items(1)->Items(1)->Diameter, 8);
    // Loading must link each hole to its new fastener symbol, since the hole's derived label
    // depends on that parent.
    EXPECT_EQ(back.Items(1)->Items(0)->Parent, back.Items(1));
    // A copy keeps the run-time marks by position.
    TVtFastSymbols copy;
    copy.Assign(list);
    EXPECT_TRUE(copy.Items(1)->Items(1)->InModel);
}

TEST_F(DrawingsTest, GrooveSymbols)
{
    TDesigner3D ds;
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
    // Symbols go by name, so the second A adds none and the three grooves give two symbols.
    for (const char *name : {"A", "B", "A"})
        panel->Cuts().Add()->SetName(QString::fromUtf8(name));
    TVtCutSymbols list;
    list.AddCuts(*ds.Model());
    ASSERT_EQ(list.Count(), 2);
    // A repeated pass over the same model must not add duplicates.
    list.AddCuts(*ds.Model());
    ASSERT_EQ(list.Count(), 2);
    list.FindSymbol(QStringLiteral("A"))->Fragment = QStringLiteral("a.frw");
    TNativeXml xml;
    list.SaveTo(xml.Root());
    // B has no fragment and is not written. This differs from the fastener list, which stores
    // symbols without fragments too, so only A comes back.
    EXPECT_EQ(xml.SaveToBytes().count("<HoleSymbol>"), 1);
    TVtCutSymbols back;
    back.LoadFrom(xml.Root());
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Items(0)->Name, QStringLiteral("A"));
    EXPECT_EQ(back.Items(0)->Fragment, QStringLiteral("a.frw"));
}

// --- sheet layouts -----------------------------------------------------------------

TEST(DrawingsLayouts, NodesAndTheAlignSetter)
{
    TAlignObjectListParams group;
    TAlignObjectParams *leaf = group.AddObject(TAlignObjectType::oTShtampDrawer);
    // The starting state is not what SetAlign(alTop) would give: a new leaf is centred vertically,
    // while the setter puts it at the top.
    EXPECT_EQ(leaf->Align(), TAlign::alTop);
    EXPECT_EQ(leaf->HorizAlign, TAlignment::taCenter);
    EXPECT_EQ(leaf->VertAlign, TVerticalAlignment::taVerticalCenter);
    EXPECT_EQ(leaf->MstbItem, 0);
    struct Case
    {
        TAlign Align;
        TAlignment H;
        TVerticalAlignment V;
    };
    const Case cases[] = {
        {TAlign::alTop, TAlignment::taCenter, TVerticalAlignment::taAlignTop},
        {TAlign::alLeft, TAlignment::taLeftJustify, TVerticalAlignment::taAlignTop},
        {TAlign::alBottom, TAlignment::taLeftJustify, TVerticalAlignment::taAlignBottom},
        {TAlign::alRight, TAlignment::taRightJustify, TVerticalAlignment::taAlignBottom},
        {TAlign::alCustom, TAlignment::taRightJustify, TVerticalAlignment::taAlignBottom},
        {TAlign::alClient, TAlignment::taCenter, TVerticalAlignment::taVerticalCenter},
    };
    for (const Case &c : cases) {
        // One leaf goes through all the rows, each starting from the state the last one left.
        // alCustom expects the same pair as alRight just before it, so keep the rows in this
        // order.
        leaf->SetAlign(c.Align);
        EXPECT_EQ(leaf->HorizAlign, c.H) << int(c.Align);
        EXPECT_EQ(leaf->VertAlign, c.V) << int(c.Align);
    }
    // Only a group can be taken as a list; a leaf throws, so code walking a tree should ask List()
    // first.
    EXPECT_THROW(leaf->AsList(), EConvertError);
    EXPECT_EQ(&group.AsList(), &group);

    TAlignViewsModelParams page;
    page.PagesCount = 2;
    // Pages count from 1. An index outside 1 to PagesCount becomes 1: it is not clamped to the
    // last page, and 0 further down does not keep the earlier 2.
    page.SetPageIndex(3);
    EXPECT_EQ(page.PageIndex(), 1);
    page.SetPageIndex(2);
    EXPECT_EQ(page.PageIndex(), 2);
    page.SetPageIndex(0);
    EXPECT_EQ(page.PageIndex(), 1);
}

TEST(DrawingsLayouts, StoredForm)
{
    TAlignViewsTemplate1::TPage1 preset;
    EXPECT_EQ(preset.PagesCount, 2);
    EXPECT_EQ(preset.Align(), TAlign::alClient);
    ASSERT_EQ(preset.Count(), 2);
    EXPECT_EQ(preset.FindItem(TAlignObjectType::oTCutsViewDrawer)->MstbItem, 1);
    TAlignViewsTemplate2::TPage2 second;
    // FindItem gives null for a type the page does not hold.
    EXPECT_EQ(second.FindItem(TAlignObjectType::oTContourDrawers), nullptr);
    EXPECT_EQ(second.Count(), 6);

    // Differs from the default of 10, so reading it back shows that the value came from the XML.
    preset.ViewsOffset = 7.5;
    TNativeXml xml;
    preset.SaveTo(xml.Root());
    const QByteArray bytes = xml.SaveToBytes();
    EXPECT_TRUE(bytes.contains("<ObjectType>oTShtampDrawer</ObjectType>"));
    EXPECT_TRUE(bytes.contains("<HorizAlign>taRightJustify</HorizAlign>"));
    EXPECT_TRUE(bytes.contains("<GroupItem>"));
    TAlignViewsModelParams back;
    back.LoadFrom(xml.Root());
    EXPECT_EQ(back.ViewsOffset, 7.5);
    // A page keeps its own tree.
    EXPECT_EQ(back.Count(), 0);
    // Loading an element without ViewsOffset sets the default again and does not keep the 7.5 read
    // before.
    xml.LoadFromBytes("<P/>");
    back.LoadFrom(xml.Root());
    EXPECT_EQ(back.ViewsOffset, 10);

    // A group reads its items; other names are skipped, a custom side becomes the top.
    xml.LoadFromBytes("<G><Align>alLeft</Align><Items><Item><ObjectType>oTTableFGRDrawer</ObjectType>"
                      "<Align>alCustom</Align><MstbItem>0.5</MstbItem></Item><Other/><GroupItem><Items><Item/>"
                      "</Items></GroupItem></Items></G>");
    TAlignObjectListParams group;
    group.LoadFrom(xml.Root());
    EXPECT_EQ(group.Align(), TAlign::alLeft);
    // Of the three children, Item and GroupItem are read and Other is passed over.
    ASSERT_EQ(group.Count(), 2);
    TAlignObjectParams &leaf = group.Item(0)->AsObject();
    EXPECT_EQ(leaf.ObjectType, TAlignObjectType::oTTableFGRDrawer);
    EXPECT_EQ(leaf.Align(), TAlign::alTop);
    EXPECT_EQ(leaf.MstbItem, 0.5);
    // Must hold before AsList in the next line, which would throw on a leaf.
    ASSERT_TRUE(group.Item(1)->List());
    // An Item without an ObjectType is still kept, as otNone.
    EXPECT_EQ(group.Item(1)->AsList().Item(0)->AsObject().ObjectType, TAlignObjectType::otNone);
}

TEST(DrawingsLayouts, DeepGroupsAreCutOff)
{
    QByteArray deep;
    // Must stay above MaxLoadDepth, or the loader would have nothing to cut off and the last check
    // would fail.
    const int levels = 200;
    for (int i = 0; i < levels; ++i)
        deep += "<GroupItem><Items>";
    for (int i = 0; i < levels; ++i)
        deep += "</Items></GroupItem>";
    TNativeXml xml;
    xml.LoadFromBytes("<G><Items>" + deep + "</Items></G>");
    TAlignObjectListParams group;
    group.LoadFrom(xml.Root());
    int depth = 0;
    // Follows the first item down while there is one. The deepest group kept is empty and ends the
    // loop, so depth counts the groups that have a child, starting with the outer one.
    for (const TAlignObjectListParams *g = &group; g->Count() > 0; g = &g->Item(0)->AsList())
        ++depth;
    // Reaching the limit is no error: the levels above it are kept and the rest is dropped.
    EXPECT_EQ(depth, TAlignObjectListParams::MaxLoadDepth);
}
