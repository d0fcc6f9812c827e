// Hole kinds, callouts, groupings and the fastener check list.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsSymbols.h"

#include "draft2d/model/FontRenderer.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Masks.h"

#include <cmath>

using namespace drawings;

namespace {

// Directions in the panel's own axes, where z is the normal to the face. A hole along -z belongs
// to the front, along +z to the back, and one lying in the plane to an edge.
const TVector3d GhlFront(0, 0, -1), GhlBack(0, 0, 1), GhlEdgeX(1, 0, 0);

// Drilled holes made in a test, owned by it.
class DrawingsHoles : public DrawingsTest
{
protected:
    // The fastener is created in the designer's model, which is where AddFasteners later looks for
    // it.
    TFastener *Fast(const QString &Name)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(FDesigner.Model());
        f->SetName(Name);
        return f;
    }
    // A fastener hole and a drilled hole made from it (Old false: no fastener hole).
    TDrilledHole *Hole(TFastener *F, double D, double Depth, THoleDrillMode Mode, const TVector3d &Dir,
                       bool Old = true)
    {
        const THole *old = nullptr;
        // Without a fastener there is nowhere to make a fastener hole, so OldHole stays null
        // whatever Old says.
        if (F && Old) {
            // The fastener hole gets the same values as the drilled one, so both agree until a
            // test changes one of them. Holes are added in call order, and later checks index them
            // by it.
            THole *fh = F->Holes().NewHole();
            fh->SetDiameter(D);
            fh->Depth = Depth;
            fh->DrillMode = Mode;
            fh->Direction = Dir;
            old = fh;
        }
        auto h = std::make_unique<TDrilledHole>(nullptr, F);
        h->OldHole = old;
        h->SetDiameter(D);
        h->Depth = Depth;
        h->DrillMode = Mode;
        h->Direction = Dir;
        FHoles.push_back(std::move(h));
        // The hole lives on the heap, so pointers and references to it survive further calls that
        // grow FHoles.
        return FHoles.back().get();
    }
    // Gives the hole a closed triangular outline, (0, 0) to (10, 0) to (0, 5) and back, which
    // turns it from a round hole into a shaped one. It works for fastener holes and drilled holes
    // alike.
    static void MakeShaped(THole &H)
    {
        T2DElemList outline;
        outline.AddLine(0, 0, 10, 0);
        outline.AddLine(10, 0, 0, 5);
        outline.AddLine(0, 5, 0, 0);
        H.SetContour(&outline);
    }

    // Declared before FHoles, so it is destroyed after it: the drilled holes go first, while the
    // fasteners they refer to still exist.
    TDesigner3D FDesigner;
    std::vector<std::unique_ptr<TDrilledHole>> FHoles;
};

// The diameter sign is obtained through the renderer's own conversion, so the expected callouts do
// not depend on which character it yields.
QString GhlDiam()
{
    return TFontRenderer::ConvertText(QStringLiteral("\\29"));
}

} // namespace

TEST_F(DrawingsHoles, KindsByDirectionAndMode)
{
    struct TCase
    {
        TVector3d Dir;
        THoleDrillMode Mode;
        // At most one of these is true in a row. An automatic hole has none of them and an empty
        // name, yet IsAnyHole still accepts it.
        bool Front, Back, Through, Edge;
        const char *Name;
    };
    // The through mode wins over the direction, so such a hole is neither front nor edge. The last
    // row is tilted by only 0.0005 towards the front and still counts as an edge hole.
    const TCase cases[] = {
        {GhlFront, hdmBlind, true, false, false, false, "лиц."},
        {GhlBack, hdmBlind, false, true, false, false, "обр."},
        {GhlEdgeX, hdmBlind, false, false, false, true, "торц."},
        {GhlFront, hdmThrough, false, false, true, false, "скв."},
        {GhlEdgeX, hdmThrough, false, false, true, false, "скв."},
        {GhlFront, hdmAutomatic, false, false, false, false, ""},
        {GhlBack, hdmAutomatic, false, false, false, false, ""},
        {GhlEdgeX, hdmAutomatic, false, false, false, false, ""},
        {TVector3d(0.7, 0.7, -0.0005), hdmBlind, false, false, false, true, "торц."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDrilledHole &h = *Hole(nullptr, 8, 12, c.Mode, c.Dir);
        EXPECT_EQ(THoleType::IsFrontHole(h), c.Front);
        EXPECT_EQ(THoleType::IsBackHole(h), c.Back);
        EXPECT_EQ(THoleType::IsSkvoznHole(h), c.Through);
        EXPECT_EQ(THoleType::IsTorecHole(h), c.Edge);
        EXPECT_TRUE(THoleType::IsAnyHole(h));
        EXPECT_EQ(THoleType::GetHoleStringName(h), QString::fromUtf8(c.Name));
    }
    EXPECT_EQ(TDrawingCalc::TorecHoleAxis(*Hole(nullptr, 8, 12, hdmBlind, GhlEdgeX)), sAxisX);
    // The sign does not matter for the axis: -y gives the same answer as +y would. A slanted
    // direction such as (0.6, 0.8) has no axis, and neither has a through hole.
    EXPECT_EQ(TDrawingCalc::TorecHoleAxis(*Hole(nullptr, 8, 12, hdmBlind, TVector3d(0, -1, 0))), sAxisY);
    EXPECT_EQ(TDrawingCalc::TorecHoleAxis(*Hole(nullptr, 8, 12, hdmBlind, TVector3d(0.6, 0.8, 0))), sNone);
    EXPECT_EQ(TDrawingCalc::TorecHoleAxis(*Hole(nullptr, 8, 12, hdmThrough, GhlEdgeX)), sNone);
    // The angle does keep the sign: a direction of (0, -1) gives minus a quarter turn.
    EXPECT_NEAR(TDrawingCalc::HoleAngle(*Hole(nullptr, 8, 12, hdmBlind, TVector3d(0, -1, 0))), -M_PI / 2, 1e-12);

    // Comparison: within 0.001, the position only for CompareHoles.
    TDrilledHole &a = *Hole(nullptr, 8, 12, hdmBlind, GhlFront);
    // The differences of 0.0005 in diameter and 0.0009 in depth both lie under the limit of 0.001.
    TDrilledHole &b = *Hole(nullptr, 8.0005, 12.0009, hdmBlind, GhlFront);
    // Five units apart, so the pair matches only while positions are ignored; 0.0009 below brings
    // it back within the limit.
    b.Position = TVector3d(5, 0, 0);
    EXPECT_TRUE(THoleType::CompareHolesWithoutPos(a, b));
    EXPECT_FALSE(THoleType::CompareHoles(a, b));
    b.Position = TVector3d(0.0009, 0, 0);
    EXPECT_TRUE(THoleType::CompareHoles(a, b));
    b.DrillMode = hdmThrough;
    EXPECT_FALSE(THoleType::CompareHolesWithoutPos(a, b));

    // Equal kinds and blind holes on both sides; a left-out hole does not count.
    TFastener *f = Fast(QStringLiteral("F"));
    TDrilledHole *front = Hole(f, 8, 12, hdmBlind, GhlFront), *front2 = Hole(f, 8, 12, hdmBlind, GhlFront);
    TDrilledHole *back = Hole(f, 8, 12, hdmBlind, GhlBack);
    EXPECT_FALSE(TDrawingCalc::GetHolesEqualsType({front, back}));
    EXPECT_TRUE(TDrawingCalc::GetHolesEqualsType({front, front2}));
    EXPECT_TRUE(TDrawingCalc::GetHolesEqualsType({}));
    EXPECT_TRUE(TDrawingCalc::BlindHolesOnBothSides({front, back}));
    // The mark for a left-out hole sits on the fastener hole, not on the drilled one. OldHole
    // points to const, but the hole itself was made as an ordinary object, so casting const away
    // here is allowed.
    const_cast<THole *>(back->OldHole)->Tag = -1;
    EXPECT_FALSE(TDrawingCalc::BlindHolesOnBothSides({front, back}));
    EXPECT_TRUE(NoHoleUsed({back}));
    // One used hole is enough to make the answer false, while an empty list counts as having none
    // used.
    EXPECT_FALSE(NoHoleUsed({back, front}));
    EXPECT_TRUE(NoHoleUsed({}));
    // A hole read back from a sheet has no fastener hole: used.
    EXPECT_FALSE(NoHoleUsed({Hole(f, 8, 12, hdmBlind, GhlFront, false)}));

    std::vector<TDrilledHole *> fronts;
    THoleType::GetHolesType({front, back, front2}, fronts, &THoleType::IsFrontHole);
    // The matches keep the order of the input, with the back hole dropped from between them.
    EXPECT_EQ(fronts, (std::vector<TDrilledHole *>{front, front2}));
}

TEST_F(DrawingsHoles, Callouts)
{
    TFastener *konf = Fast(QStringLiteral("Конфирмат"));
    // The callout looks symbols up in the shared parameters, so the test's symbol has to be
    // registered there.
    TVtFastSymbol *fs = Params().FastSymbols.Add();
    fs->Name = konf->Name();
    TVtHoleSymbol *hs = fs->Add();
    hs->Diameter = 8;
    hs->Depth = 12;
    hs->Blind = true;
    hs->ShortName = QStringLiteral("Конф");
    // The number of letters kept when a name has to be made from the fastener's: with 3, Конфирмат
    // becomes "Кон." in the back hole's callout. A symbol's own short name is not cut.
    Params().ActiveSet()->Drawing->AdvParams->SizesHolesInfoCountSym = 3;
    const QString d = GhlDiam();
    ASSERT_EQ(d.size(), 1);

    TDrilledHole &through = *Hole(konf, 5, 16, hdmThrough, GhlFront);
    // A count of 1 is left out, and a through hole shows neither its depth nor a face mark, so
    // only the diameter remains.
    EXPECT_EQ(TDrawingCalc::GetHolesText(through, 1, false, true), d + QStringLiteral("5"));
    TDrilledHole &blind = *Hole(konf, 8, 12, hdmBlind, GhlFront);
    // The third argument asks for the name and the fourth for the face mark. With both set, the
    // text is count, size, short name and face; with both off, it stops after 8x12.
    EXPECT_EQ(TDrawingCalc::GetHolesText(blind, 4, true, true), QStringLiteral("4отв ") + d + QStringLiteral("8x12 Конф лиц"));
    EXPECT_EQ(TDrawingCalc::GetHolesText(blind, 4, false, false), QStringLiteral("4отв ") + d + QStringLiteral("8x12"));
    // No symbol of that kind: the name made from the fastener's.
    TDrilledHole &back = *Hole(konf, 8, 10, hdmBlind, GhlBack);
    // The symbol is for depth 12 and this hole is 10 deep, so the lookup fails and the shortened
    // fastener name steps in.
    EXPECT_EQ(TDrawingCalc::GetHolesText(back, 1, true, true), d + QStringLiteral("8x10 Кон. обр"));
    TDrilledHole &edge = *Hole(konf, 8, 12, hdmBlind, GhlEdgeX);
    EXPECT_EQ(TDrawingCalc::GetHolesText(edge, 2, false, true), QStringLiteral("2отв ") + d + QStringLiteral("8x12 торц"));
    // A short name equal to the size text is not repeated.
    hs->ShortName = QStringLiteral("8x12");
    EXPECT_EQ(TDrawingCalc::GetHolesText(blind, 1, true, false), d + QStringLiteral("8x12"));
    // Put back because the lookups at the end of the test expect this short name again.
    hs->ShortName = QStringLiteral("Конф");

    // Shaped holes: no diameter.
    TDrilledHole &shaped = *Hole(konf, 8, 16, hdmThrough, GhlFront);
    MakeShaped(shaped);
    EXPECT_EQ(TDrawingCalc::GetHolesText(shaped, 1, false, true), QStringLiteral("отв"));
    TDrilledHole &shapedBlind = *Hole(konf, 8, 12, hdmBlind, GhlFront);
    MakeShaped(shapedBlind);
    EXPECT_EQ(TDrawingCalc::GetHolesText(shapedBlind, 1, false, false), QStringLiteral("отв гл.x12"));
    EXPECT_EQ(TDrawingCalc::GetHolesText(shapedBlind, 3, false, false), QStringLiteral("3отв  гл.x12"));

    // A hole without its fastener hole looks its symbol up by its own mode and depth.
    TDrilledHole &read = *Hole(konf, 8, 12, hdmBlind, GhlFront, false);
    EXPECT_EQ(TDrawingCalc::GetHolesText(read, 1, true, false), d + QStringLiteral("8x12 Конф"));
    // ... and a fastener hole's own blind flag and depth decide otherwise.
    TDrilledHole &deeper = *Hole(konf, 8, 14, hdmBlind, GhlFront);
    // The two depths now differ. The fastener hole's 12 finds the symbol, while the size text
    // still shows the drilled hole's own 14.
    const_cast<THole *>(deeper.OldHole)->Depth = 12;
    EXPECT_EQ(TDrawingCalc::GetHolesText(deeper, 1, true, false), d + QStringLiteral("8x14 Конф"));
}

TEST_F(DrawingsHoles, Groupings)
{
    TFastener *a = Fast(QStringLiteral("A")), *b = Fast(QStringLiteral("B")), *c = Fast(QStringLiteral("C"));
    TDrilledHole *h8f = Hole(a, 8, 12, hdmBlind, GhlFront);
    TDrilledHole *h5t = Hole(b, 5, 16, hdmThrough, GhlFront);
    // The diameter is off by 0.0004 on purpose: it must still fall in with the holes of 8.
    TDrilledHole *h8t = Hole(a, 8.0004, 12, hdmThrough, GhlBack);
    TDrilledHole *h8fb = Hole(b, 8, 12, hdmBlind, GhlFront);
    TDrilledHole *h8c = Hole(c, 8, 12, hdmBlind, GhlFront);
    TDrilledHole *h8auto = Hole(a, 8, 12, hdmAutomatic, GhlFront);
    const std::vector<TDrilledHole *> holes = {h8f, h5t, h8t, h8fb, h8c, h8auto};
    using TGroups = std::vector<std::vector<TDrilledHole *>>;
    TGroups groups;
    // Each group is handed over by reference and copied here, so the comparison does not rely on
    // the grouping's own storage.
    const auto collect = [&](std::vector<TDrilledHole *> &G) { groups.push_back(G); };

    GroupBy_Diam_Depth_Type(holes, collect);
    // Diameter 8 comes before 5, and within 8 the through hole comes before the front ones. The
    // automatic hole belongs to no kind and drops out.
    EXPECT_EQ(groups, (TGroups{{h8t}, {h8f, h8fb, h8c}, {h5t}}));
    groups.clear();
    GroupBy_Diam_Depth(holes, collect);
    // Without the kind as a key, the automatic hole is back and joins the others of diameter 8 and
    // depth 12, in input order.
    EXPECT_EQ(groups, (TGroups{{h8f, h8t, h8fb, h8c, h8auto}, {h5t}}));
    groups.clear();
    GroupByHoleTypeAction(holes, collect);
    // Here only the kind matters, so the through holes of 5 and 8 share a group.
    EXPECT_EQ(groups, (TGroups{{h5t, h8t}, {h8f, h8fb, h8c}}));

    // Fastener names: groups in the names' order, without regard to case;
    // holes of fasteners not named never reach the action.
    const QStringList names = {QStringLiteral("b"), QStringLiteral("A")};
    groups.clear();
    GroupBy_Diam_Depth_Fast(holes, collect, &names);
    // Size is the leading key and the name order works within it: B before A among the holes of 8,
    // then B's hole of 5. Fastener C is not named, so its hole is missing.
    EXPECT_EQ(groups, (TGroups{{h8fb}, {h8f, h8t, h8auto}, {h5t}}));
    groups.clear();
    GroupBy_Diam_Depth_Fast_Type(holes, collect, &names);
    // With the kind added, it ranks above the name: the through hole of A comes ahead of the front
    // hole of B.
    EXPECT_EQ(groups, (TGroups{{h8t}, {h8fb}, {h8f}, {h5t}}));
    groups.clear();
    // Missing names give no groups at all rather than one for every fastener, and an empty list of
    // holes gives none either.
    GroupBy_Diam_Depth_Fast(holes, collect, nullptr);
    GroupBy_Diam_Depth_Fast({}, collect, &names);
    EXPECT_TRUE(groups.empty());

    // The callouts of the groups and texted groups of used holes.
    TTextedHolesList texted;
    // This tag is on the drilled hole itself, not on its fastener hole; a nonzero value keeps the
    // hole out of the texted group.
    h8fb->Tag = 3;
    texted.AddHolesGroup({h8f, h8fb, h8c});
    ASSERT_EQ(texted.Count(), 1);
    EXPECT_EQ(texted.Items(0), (std::vector<TDrilledHole *>{h8f, h8c}));
}

TEST_F(DrawingsHoles, FastenerCheckList)
{
    // The exclusion rule.
    TCreateDrawingsParamsObjFilter filter("FastFilter", QString());
    // The three lists work together: a mask here excludes a name, an entry in UserChecked keeps it
    // despite the mask, and one in UserUnChecked excludes it without any mask. Case is ignored
    // throughout.
    filter.Exceptions = {QStringLiteral("*петля*")};
    filter.UserChecked = {QStringLiteral("ПЕТЛЯ 35 [D=35x13]")};
    filter.UserUnChecked = {QStringLiteral("Шкант [d=8x30]")};
    const struct
    {
        const TCreateDrawingsParamsObjFilter *Filter;
        const char *Name;
        bool Excluded;
    } rules[] = {
        {nullptr, "Петля 35 [D=35x12]", false},  {&filter, "Петля 35 [D=35x12]", true},
        {&filter, "Петля 35 [D=35x13]", false},  {&filter, "Шкант [D=8x30]", true},
        {&filter, "Шкант [D=8x31]", false},      {&filter, "Мини петля", true},
    };
    for (const auto &r : rules)
        EXPECT_EQ(ObjFilterExcludes(r.Filter, QString::fromUtf8(r.Name)), r.Excluded) << r.Name;

    // The masks read as the platform's file masks.
    const std::pair<const char *, const char *> masks[] = {
        {"шк?нт*", "Шкант [D=8]"}, {"[а-в]*", "Б"}, {"[!а]*", "Б"}, {"a[b", "A[B"}, {"a[b*", "a[bc"}, {"*", ""},
        {"*x*y", "axbxcy"}, {"п*а", "Петля"}, {"петля", "Петля 35"}, {"[!б]*", "Б"}, {"a[b*", "a[b*"}};
    for (const auto &[mask, name] : masks) {
        // A fresh filter with nothing but the one mask, so the checked and unchecked names cannot
        // influence the answer.
        TCreateDrawingsParamsObjFilter one("FastFilter", QString());
        one.Exceptions = {QString::fromUtf8(mask)};
        EXPECT_EQ(ObjFilterExcludes(&one, QString::fromUtf8(name)),
                  MatchesMask(QString::fromUtf8(name), QString::fromUtf8(mask)))
            << mask << " " << name;
    }

    TFastener *hinge = Fast(QStringLiteral("Петля 35"));
    TFastener *dowel = Fast(QStringLiteral("Шкант"));
    TFastener *hinge2 = Fast(QStringLiteral("Петля 35"));
    Hole(hinge, 35, 12, hdmBlind, GhlFront);
    Hole(hinge, 35, 13, hdmBlind, GhlFront);
    Hole(hinge, 35, 12, hdmBlind, GhlFront);
    Hole(hinge, 20, 12, hdmBlind, GhlFront);
    // The hole of 20 becomes shaped on the fastener's side, so it yields no entry among the round
    // kinds counted below.
    MakeShaped(*hinge->Holes().Items(3));
    Hole(dowel, 8, 30, hdmBlind, GhlFront);
    Hole(dowel, 8, 30, hdmThrough, GhlFront);
    Hole(hinge2, 35, 12, hdmBlind, GhlFront);
    // A mark left from earlier, which the fill is expected to reset to 0.
    hinge->Holes().Items(0)->Tag = -1;

    TFastenerList list;
    // The list keeps a pointer, so the filter has to outlive its use there. It is set before the
    // fill so that the entries start out checked or unchecked by it.
    list.FastFilter = &filter;
    list.AddFasteners(*FDesigner.Model());
    ASSERT_EQ(list.Count(), 3);
    // Sorted by name, ordinal.
    EXPECT_EQ(list.Items(0)->Name(), QStringLiteral("Петля 35"));
    EXPECT_EQ(list.Items(2), dowel);
    // Three fasteners but two names: fasteners with the same name share one entry.
    EXPECT_EQ(list.FastNames(), (QStringList{QStringLiteral("Петля 35"), QStringLiteral("Шкант")}));
    // Every hole marked used again.
    EXPECT_EQ(hinge->Holes().Items(0)->Tag, 0);

    // One entry per round hole kind: depths apart give two, equal ones one.
    TFastHoles *kinds = list.FastHoles(QStringLiteral("Петля 35"));
    ASSERT_NE(kinds, nullptr);
    // The holes of 35x12 collapse into one kind and 35x13 is the second.
    ASSERT_EQ(kinds->Count(), 2);
    EXPECT_EQ(kinds->Item(0)->FullName, QStringLiteral("Петля 35 [D=35x12]"));
    EXPECT_EQ(kinds->Item(0)->ShortName, QStringLiteral("[D=35x12]"));
    // The mask for hinges excludes 35x12, while 35x13 stays checked because the user's list names
    // it.
    EXPECT_FALSE(kinds->Item(0)->Checked);
    EXPECT_TRUE(kinds->Item(1)->Checked);
    TFastHoles *dowels = list.FastHoles(QStringLiteral("Шкант"));
    ASSERT_EQ(dowels->Count(), 2);
    // A through hole is named without its depth, so it forms a kind apart from the blind 8x30.
    EXPECT_EQ(dowels->Item(1)->FullName, QStringLiteral("Шкант [D=8]"));
    EXPECT_FALSE(dowels->Item(0)->Checked);

    // Carries the unchecked kinds over to the fastener holes as a Tag of -1. Every hole of such a
    // kind is marked, in each fastener of that name, so both 35x12 holes of the first hinge and
    // the one of the second are hit, and 35x13 stays at 0.
    list.UnCheckAllHoles();
    EXPECT_EQ(hinge->Holes().Items(0)->Tag, -1);
    EXPECT_EQ(hinge->Holes().Items(1)->Tag, 0);
    EXPECT_EQ(hinge->Holes().Items(2)->Tag, -1);
    EXPECT_EQ(hinge2->Holes().Items(0)->Tag, -1);
    EXPECT_EQ(dowel->Holes().Items(0)->Tag, -1);
    EXPECT_EQ(dowel->Holes().Items(1)->Tag, 0);

    // Without a filter nothing is left out; a new fill starts afresh.
    list.FastFilter = nullptr;
    // The count stays at 3 because the fill replaces the old contents, and the earlier marks of -1
    // are reset. With every entry checked, the call after it has nothing to mark.
    list.AddFasteners(*FDesigner.Model());
    list.UnCheckAllHoles();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(hinge->Holes().Items(0)->Tag, 0);
    EXPECT_TRUE(list.FastHoles(QStringLiteral("Шкант"))->Item(0)->Checked);
}
