// The rectangles of a projected view: the tree built from the objects, the
// extents and leader flags, the lines gathered to the owners and fused per
// colour, hidden pieces under visible ones, progress and cancel. Line sets
// compare as sets.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsObjects3DDrawers.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "platform/SysUtils.h"

#include <array>
#include <cmath>
#include <deque>
#include <numbers>

using namespace drawings;

namespace {

using GvrSeg = std::array<double, 4>;

// A counter-clockwise arc of the circle (Cx, Cy, R) from angle A to B.
std::unique_ptr<T2DArc> GvrArc(double Cx, double Cy, double R, double A, double B)
{
    return std::make_unique<T2DArc>(T2DPoint{Cx + R * std::cos(A), Cy + R * std::sin(A)},
                                    T2DPoint{Cx + R * std::cos(B), Cy + R * std::sin(B)}, T2DPoint{Cx, Cy}, true);
}

// The view drawer as the rectangles see it.
class TGvrDrawer : public IObjectViewDrawer
{
public:
    // Set by a test before the extents are calculated, since the leader flags depend on the kind
    // of view.
    TAssemblyViewType View = avFront;
    TRectList Rects;
    TAssemblyViewType ViewType() const override { return View; }
    TRectList &FlatRectList() override { return Rects; }
};

class DrawingsViewRects : public DrawingsTest
{
protected:
    // Without an Owner the object goes straight under the model. Without a Color none is set, so
    // the object takes its colour from an owner or the designer.
    template <class T>
    T *Obj(T3DObjectList *Owner = nullptr, uint32_t Color = clNoColor3D)
    {
        T *o = TObject3D::CreateOwned<T>(Owner ? Owner : FDesigner.Model());
        if (Color != clNoColor3D)
            o->SetColor(Color);
        return o;
    }
    // The lines lie in the plane z = 0 and stay in the fixture's store; the rectangles receive
    // only pointers to them.
    THLLine *Line(double x1, double y1, double x2, double y2, TObject3D *Owner = nullptr)
    {
        return &FStore.emplace_back(TVector3d(x1, y1, 0), TVector3d(x2, y2, 0), Owner);
    }
    // Equal chords of a whole circle, visible lines of Rect.
    void Circle(TObjectViewRect &Rect, double Cx, double Cy, double R, TObject3D *Owner, bool Visible = true)
    {
        // With 24 chords of 15 degrees, corners fall at 0, 90, 180 and 270 degrees, so the extents
        // of the polygon equal those of the circle.
        const int n = 24;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n, b = 2 * std::numbers::pi * (i + 1) / n;
            Rect.AddHLLine(Line(Cx + R * std::cos(a), Cy + R * std::sin(a), Cx + R * std::cos(b),
                                Cy + R * std::sin(b), Owner),
                           Visible);
        }
    }
    // Rounds, orders the ends and sorts, so neither the direction of a piece nor its place in the
    // list affects a comparison.
    static std::vector<GvrSeg> Set(const THLLines &L)
    {
        std::vector<GvrSeg> out;
        for (const THLLine *l : L) {
            TVector3d a = l->Pos1, b = l->Pos2;
            if (std::tie(b.x, b.y) < std::tie(a.x, a.y))
                std::swap(a, b);
            const auto r = [](double v) { return std::round(v * 1e4) / 1e4 + 0.0; };
            out.push_back({r(a.x), r(a.y), r(b.x), r(b.y)});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The view's root over the model, in the drawer.
    TObjectViewRect &Root(TGvrDrawer &D)
    {
        // The root has no owner to take a drawer from, so the drawer is set by hand. The returned
        // reference is valid as long as D keeps this root.
        D.Rects.ModelRect = std::make_unique<TObjectViewRect>(nullptr, FDesigner.Model());
        D.Rects.ModelRect->FViewDrawer = &D;
        return *D.Rects.ModelRect;
    }

    TDesigner3D FDesigner;
    // A deque, because adding at its end leaves the existing elements in place. In a vector,
    // growth would invalidate the pointers already handed to rectangles.
    std::deque<THLLine> FStore;
};

} // namespace

TEST_F(DrawingsViewRects, TreeOfTheDrawnObjects)
{
    // The model mixes objects that get a rectangle with ones that do not: the empty layer, the
    // light, the auxiliary line and the limits are left out. The hidden panel depends on a
    // setting, and the dimensions are collected apart.
    T3DObjectList &model = *FDesigner.Model();
    TFurnPanel *panel = Obj<TFurnPanel>();
    Obj<TLayer3D>();   // a list without children
    Obj<TLightSource>();
    Obj<TAuxLine3D>();
    Obj<TModelLimits>();
    TFurnPanel *hidden = Obj<TFurnPanel>();
    hidden->SetVisible(false);
    TLayer3D *layer = Obj<TLayer3D>();
    TLayer3D *inner = Obj<TLayer3D>(layer);
    TFurnPanel *deep = Obj<TFurnPanel>(inner);
    // Two layers deep, so it shows that a nested dimension still reaches the root.
    TSize3D *size = Obj<TSize3D>(inner);
    TSize3D *topSize = Obj<TSize3D>();

    for (bool withHidden : {false, true}) {
        SCOPED_TRACE(withHidden);
        Params().ActiveSet()->AddHiddenObjects = withHidden;
        // A new drawer for each pass, so rectangles of the first pass are not counted in the
        // second.
        TGvrDrawer d;
        TObjectViewRect &root = Root(d);
        TList3D objs;
        objs.AddList(&model);
        root.AddObjects(objs);

        // The flat list runs depth first, an owner before its contents: layer, inner, deep.
        std::vector<TObject3D *> flat;
        for (TObjectViewRect *r : d.Rects)
            flat.push_back(r->Obj);
        std::vector<TObject3D *> expected{panel};
        if (withHidden)
            expected.push_back(hidden);
        expected.insert(expected.end(), {layer, inner, deep});
        EXPECT_EQ(flat, expected);
        EXPECT_EQ(root.RectList.Count(), withHidden ? 3 : 2);   // The tree mirrors the objects; dimensions go to the root at any depth.
        TObjectViewRect *l = d.Rects.RectByObj(layer);
        ASSERT_EQ(l->RectList.Count(), 1);
        EXPECT_EQ(l->RectList[0]->Obj, inner);
        EXPECT_EQ(l->RectList[0]->RectList[0]->FOwner, l->RectList[0]);
        // The drawer was set on the root only and has to be passed down while the tree is built.
        EXPECT_EQ(l->RectList[0]->RectList[0]->FViewDrawer, &d);
        EXPECT_EQ(root.Sizes.Count(), 2);
        EXPECT_GE(root.Sizes.IndexOf(size), 0);
        EXPECT_GE(root.Sizes.IndexOf(topSize), 0);
        EXPECT_EQ(l->Sizes.Count(), 0);

        // The deepest panel comes last, at index 3 without the hidden panel and 4 with it.
        EXPECT_EQ(d.Rects.RectIndexByObj(deep), int(expected.size()) - 1);
        // The index lookup answers -1 for an object without a rectangle, while RectByObj throws,
        // so a caller unsure of the object should ask for the index.
        EXPECT_EQ(d.Rects.RectIndexByObj(size), -1);
        EXPECT_THROW(d.Rects.RectByObj(size), EListError);
    }
}

TEST_F(DrawingsViewRects, ExtentsAndLeaderFlags)
{
    TFurnPanel *a = Obj<TFurnPanel>();
    for (TAssemblyViewType view : {avFront, avStandart}) {
        SCOPED_TRACE(int(view));
        TGvrDrawer d;
        d.View = view;
        TObjectViewRect &root = Root(d);
        // AddObjects is not used here, so each rectangle is put by hand into both the tree, which
        // the root's CalcRect covers, and the flat list, which CalcRectsKoefs covers.
        auto *strip = root.RectList.Add(new TObjectViewRect(&root, a));
        auto *circle = root.RectList.Add(new TObjectViewRect(&root, a));
        auto *empty = root.RectList.Add(new TObjectViewRect(&root, a));
        for (auto *r : {strip, circle, empty})
            d.Rects.Add(r);
        // The visible line at y = 0 and the hidden one at y = 10 together span 40 by 10. The area
        // of 400 below shows that hidden lines count in the extents.
        strip->AddHLLine(Line(0, 0, 40, 0), true);
        strip->AddHLLine(Line(0, 10, 40, 10), false);   // A piece shorter than 0.001 in x and y is not taken.
        strip->AddHLLine(Line(5, 5, 5.0005, 5.0009), true);
        EXPECT_EQ(strip->VisibleLines.Count(), 1);
        Circle(*circle, 100, 50, 20, a);
        // The chords are recognised as one circle and leave the line list. The null argument means
        // no progress callback, and false limits the pass to this rectangle.
        circle->OptimizeLines(nullptr, false);
        ASSERT_EQ(circle->VisibleLines.Count(), 0) << "every piece went into the circle";
        ASSERT_EQ(circle->VisibleArcs.Count(), 1);
        EXPECT_TRUE(circle->VisibleArcs.Objects(0)->IsCircle());

        EXPECT_TRUE(root.CalcRect());
        EXPECT_NEAR(circle->Min.x, 80, 1e-6);
        EXPECT_NEAR(circle->Max.y, 70, 1e-6);
        EXPECT_NEAR(circle->Center.x, 100, 1e-6);
        EXPECT_NEAR(circle->Center.y, 50, 1e-6);
        EXPECT_DOUBLE_EQ(strip->AreaRect(), 400);
        // The root has no lines of its own. Its extents join the strip's 0 to 40 and the circle's
        // 80 to 120.
        EXPECT_NEAR(root.Min.x, 0, 1e-6);
        EXPECT_NEAR(root.Max.x, 120, 1e-6);
        // A rectangle without lines or arcs has no extents, and CalcRect says so by returning
        // false.
        EXPECT_FALSE(empty->CalcRect());

        d.Rects.CalcRectsKoefs();
        EXPECT_TRUE(empty->FNotDrawSPC);
        // 999999 stands in for a ratio where none applies. It is assigned, not computed, so an
        // exact comparison is right.
        EXPECT_EQ(empty->KoefRect, 999999.0);
        if (view == avStandart) {
            EXPECT_TRUE(strip->FNotDrawSPC);
            EXPECT_EQ(strip->KoefRect, 999999.0);
            EXPECT_EQ(circle->KoefRect, 999999.0);
        } else {
            EXPECT_FALSE(strip->FNotDrawSPC);
            // The shorter side over the longer, 10 / 40. A circle's box is square and gives 1.
            EXPECT_DOUBLE_EQ(strip->KoefRect, 0.25);
            EXPECT_NEAR(circle->KoefRect, 1, 1e-9);
        }
    }
}

// Pieces of differently coloured objects that continue each other stay
// apart; of one colour (its own, an owner's or the designer's) they fuse,
// also when gathered to the root first.
TEST_F(DrawingsViewRects, FusingByColour)
{
    // The designer's colour is the last resort for an object with no colour of its own or of an
    // owner. Red is in the low byte, so 0x0000FF is red.
    FDesigner.SetLinesColor(0x00FF00);
    TLayer3D *red = Obj<TLayer3D>(nullptr, 0x0000FF);
    // Has no colour itself and takes red from its layer, so it must fuse with alsoRed but not with
    // blue.
    TFurnPanel *inRed = Obj<TFurnPanel>(red);
    TFurnPanel *alsoRed = Obj<TFurnPanel>(nullptr, 0x0000FF);
    TFurnPanel *blue = Obj<TFurnPanel>(nullptr, 0xFF0000);
    TFurnPanel *plain1 = Obj<TFurnPanel>();
    TFurnPanel *plain2 = Obj<TFurnPanel>();
    TFurnPanel *green = Obj<TFurnPanel>(nullptr, 0x00FF00);
    struct TCase
    {
        const char *Name;
        TObject3D *A, *B;
        size_t Lines;
    };
    const TCase cases[] = {
        {"different colours", alsoRed, blue, 2},
        {"one colour", alsoRed, inRed, 1},
        {"no colours: the designer's", plain1, plain2, 1},
        {"the designer's colour given", plain1, green, 1},
        {"an owner's colour", inRed, blue, 2},
    };
    for (const TCase &c : cases)
        for (bool gathered : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (gathered ? ", gathered to the root" : ""));
            TGvrDrawer d;
            TObjectViewRect &root = Root(d);
            auto *ra = root.RectList.Add(new TObjectViewRect(&root, c.A));
            auto *rb = root.RectList.Add(new TObjectViewRect(&root, c.B));
            // A's pieces end at x = 10, where B's begin. The visible pair lies at y = 0 and the
            // hidden pair at y = -5, so the pairs cannot fuse with each other.
            ra->AddHLLine(Line(0, 0, 10, 0, c.A), true);
            ra->AddHLLine(Line(0, -5, 10, -5, c.A), false);
            rb->AddHLLine(Line(10, 0, 25, 0, c.B), true);
            rb->AddHLLine(Line(10, -5, 25, -5, c.B), false);
            TObjectViewRect *pass = &root;
            if (gathered)
                root.MoveLinesToOwner();
            else {
                // One rectangle holding both objects' pieces, as a block would.
                for (THLLine *l : rb->VisibleLines)
                    ra->VisibleLines.Add(l);
                // The pieces now belong to ra alone; left here, they would be held by two
                // rectangles.
                rb->VisibleLines.Clear();
                pass = ra;
            }
            pass->OptimizeLines(nullptr, false);
            EXPECT_EQ(pass->VisibleLines.Count(), int(c.Lines));   // The hidden pieces fuse without colour groups.
            // Only after gathering are both hidden pieces in one rectangle, so only then can they
            // fuse, even for different colours.
            if (gathered)
                EXPECT_EQ(Set(root.HiddenLines), (std::vector<GvrSeg>{{0, -5, 25, -5}}));
        }
}

TEST_F(DrawingsViewRects, GatheringToTheOwner)
{
    TFurnPanel *a = Obj<TFurnPanel>();
    TSize3D *size = Obj<TSize3D>();
    // Has no drawer, unlike the roots made by Root, so dimensions must find the root through the
    // owners.
    TObjectViewRect root(nullptr, FDesigner.Model());
    auto *child = root.RectList.Add(new TObjectViewRect(&root, a));
    auto *grand = child->RectList.Add(new TObjectViewRect(child, a));
    grand->AddHLLine(Line(0, 0, 5, 0, a), true);
    grand->AddHLLine(Line(0, 1, 5, 1, a), false);
    // The visible circle starts two levels down and the hidden one a level down, so both depths
    // and both arc lists are exercised.
    grand->VisibleArcs.Add(std::make_unique<T2DCircle>(T2DPoint{0, 0}, 3));
    child->HiddenArcs.Add(std::make_unique<T2DCircle>(T2DPoint{0, 0}, 4));
    grand->Sizes.Add(size);   // A lone rectangle sends its dimensions to its own root.
    TList3D sizes;
    sizes.Add(size);
    grand->AddObjects(sizes);
    // The dimension passed to AddObjects went to the root, past grand. The one put into grand by
    // hand is still there.
    EXPECT_EQ(root.Sizes.Count(), 1);

    root.MoveLinesToOwner();
    EXPECT_EQ(root.VisibleLines.Count(), 1);
    EXPECT_EQ(root.HiddenLines.Count(), 1);
    ASSERT_EQ(root.VisibleArcs.Count(), 1);
    ASSERT_EQ(root.HiddenArcs.Count(), 1);
    // Arcs are owned by their list, so a move must change the owner as well. Otherwise the old
    // list would still claim them.
    EXPECT_EQ(root.VisibleArcs.Objects(0)->Owner(), &root.VisibleArcs);
    // The same dimension arrived twice, once through AddObjects and once by gathering; equal
    // entries are not joined.
    EXPECT_EQ(root.Sizes.Count(), 2);
    for (TObjectViewRect *r : {child, grand}) {
        EXPECT_EQ(r->VisibleLines.Count() + r->HiddenLines.Count(), 0);
        EXPECT_EQ(r->VisibleArcs.Count() + r->HiddenArcs.Count(), 0);
        EXPECT_EQ(r->Sizes.Count(), 0);
    }
    // The root keeps its own.
    root.MoveLinesToOwner();
    // Gathering again with nothing below neither loses nor doubles what the root holds.
    EXPECT_EQ(root.VisibleArcs.Count(), 1);
}

// A hidden element goes only when visible ones cover it fully. The partly covered arc and line
// stay, and so does the circle of another radius. The order of the remaining ones is kept.
TEST_F(DrawingsViewRects, HiddenElementsUnderVisibleOnes)
{
    T2DElemList visible, hidden;
    visible.Add(std::make_unique<T2DCircle>(T2DPoint{0, 0}, 5));
    // Runs from 0 to about 1.571. The hidden arc from 0.2 to 1.0 lies inside it, while the one
    // from 1.0 to 2.5 reaches beyond.
    visible.Add(GvrArc(50, 0, 10, 0.0, std::numbers::pi / 2));
    visible.AddLine(100, 0, 120, 0);
    hidden.Add(std::make_unique<T2DCircle>(T2DPoint{0, 0}, 5));   // under the circle
    hidden.Add(GvrArc(50, 0, 10, 0.2, 1.0));   // inside the arc
    hidden.Add(GvrArc(50, 0, 10, 1.0, 2.5));   // partly
    hidden.Add(std::make_unique<T2DCircle>(T2DPoint{0, 0}, 6));   // beside
    hidden.AddLine(105, 0, 110, 0);   // under the line
    hidden.AddLine(110, 0, 130, 0);   // partly
    RemoveInvisibleArcsUnderVisible(visible, hidden);
    ASSERT_EQ(hidden.Count(), 3);
    EXPECT_TRUE(hidden.Objects(0)->IsArc());
    EXPECT_TRUE(hidden.Objects(1)->IsCircle());
    EXPECT_TRUE(hidden.Objects(2)->IsLine());
    EXPECT_EQ(visible.Count(), 3);   // In a rectangle's pass: a hidden circle exactly under a visible one goes.
    TFurnPanel *a = Obj<TFurnPanel>();
    TObjectViewRect r(nullptr, a);
    Circle(r, 0, 0, 10, a, true);
    Circle(r, 0, 0, 10, a, false);
    Circle(r, 40, 0, 10, a, false);
    r.OptimizeLines(nullptr, false);
    EXPECT_EQ(r.VisibleArcs.Count(), 1);
    ASSERT_EQ(r.HiddenArcs.Count(), 1);
    // The survivor is the circle beside the visible one, not the one under it.
    EXPECT_NEAR(r.HiddenArcs.Objects(0)->AsCircle().Center.x, 40, 1e-6);
}

TEST_F(DrawingsViewRects, ProgressAndCancel)
{
    TFurnPanel *a = Obj<TFurnPanel>();
    // Gives the root two children, each with two pieces of one colour that meet at x = 10. A
    // finished pass leaves one line in a child, an untouched child keeps two.
    auto build = [&](TObjectViewRect &Root) {
        for (int k = 0; k < 2; ++k) {
            auto *c = Root.RectList.Add(new TObjectViewRect(&Root, a));
            c->AddHLLine(Line(0, k, 10, k, a), true);
            c->AddHLLine(Line(10, k, 20, k, a), true);
        }
    };
    {
        SCOPED_TRACE("children report in their shares");
        TObjectViewRect root(nullptr, FDesigner.Model());
        build(root);
        std::vector<double> seen;
        // True takes the children into the pass. Progress is a percentage, and each of the two
        // children fills half of it.
        root.OptimizeLines([&](double P, bool &) { seen.push_back(P); }, true);
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), 0);   // After the root's start: the first child's values, then the second's.
        size_t i = 1;
        // A value of exactly 50 is counted with the first child, whether it is that child's end or
        // the second's start.
        for (; i < seen.size() && seen[i] <= 50; ++i)
            EXPECT_GE(seen[i], 0);
        EXPECT_GT(i, 1u);
        ASSERT_LT(i, seen.size());
        // From here on no value may fall below 50, so progress does not run backwards when the
        // second child begins.
        for (; i < seen.size(); ++i) {
            EXPECT_GE(seen[i], 50);
            EXPECT_LE(seen[i], 100);
        }
        EXPECT_EQ(root.RectList[0]->VisibleLines.Count(), 1);
        EXPECT_EQ(root.RectList[1]->VisibleLines.Count(), 1);
    }
    {
        SCOPED_TRACE("a cancel in the first child stops the pass");
        TObjectViewRect root(nullptr, FDesigner.Model());
        build(root);
        int calls = 0;
        // The first call is the root's own start, so the third comes while the first child is
        // being worked on.
        root.OptimizeLines([&](double, bool &Cancel) { Cancel = ++calls >= 3; }, true);
        EXPECT_EQ(root.RectList[1]->VisibleLines.Count(), 2) << "the second child was not touched";
    }
    {
        SCOPED_TRACE("a cancel at the start");
        TObjectViewRect r(nullptr, a);
        r.AddHLLine(Line(0, 0, 10, 0, a), true);
        r.AddHLLine(Line(10, 0, 20, 0, a), true);
        r.OptimizeLines([](double, bool &Cancel) { Cancel = true; }, false);
        // Both pieces are still there: a cancel at the first report leaves the lines as they were.
        EXPECT_EQ(r.VisibleLines.Count(), 2);
    }
}

TEST_F(DrawingsViewRects, ElementsByColourOwnTheirElementsAgain)
{
    TFurnPanel *red = Obj<TFurnPanel>(nullptr, 0x0000FF);
    TFurnPanel *blue = Obj<TFurnPanel>(nullptr, 0xFF0000);
    T2DElemList elems;
    for (int i = 0; i < 4; ++i) {
        // Data names the object whose colour sorts the element into a group. Colours alternate
        // along the row, so pieces of one colour never touch and merging cannot join them.
        elems.AddLine(i * 10, 0, i * 10 + 10, 0)->Data = i % 2 ? blue : red;
    }
    std::vector<std::pair<int, uint32_t>> groups;
    ProcessArcsByColor(elems, [&](T2DElemList &Group, uint32_t Color) {
        groups.emplace_back(Group.Count(), Color);
        if (Color == 0x0000FF)
            MergeOverlappingElements(Group);   // may drop what it merges
    });
    // The blue group comes first although the first element is red, so the order of the elements
    // does not decide the order of the groups.
    EXPECT_EQ(groups, (std::vector<std::pair<int, uint32_t>>{{2, 0xFF0000}, {2, 0x0000FF}}));
    // The elements are handed out to the groups during the call. Afterwards the list must own them
    // again, and each element must name it as its owner.
    EXPECT_TRUE(elems.OwnsObjects());
    EXPECT_EQ(elems.Count(), 4);
    for (const T2DElement *e : elems)
        EXPECT_EQ(e->Owner(), &elems);

    EXPECT_THROW(ProcessArcsByColor(elems,
                                    [](T2DElemList &Group, uint32_t Color) {
                                        // By the order seen above, red is the second group, so the
                                        // exception comes after blue has been handled.
                                        if (Color == 0x0000FF)
                                            throw EListError(QStringLiteral("stop"));
                                        (void)Group;
                                    }),
                 EListError);
    EXPECT_TRUE(elems.OwnsObjects());
    // Only a lower bound is required after an exception, but whatever is in the list must be owned
    // by it.
    EXPECT_GE(elems.Count(), 2);
    for (const T2DElement *e : elems)
        EXPECT_EQ(e->Owner(), &elems);
}
