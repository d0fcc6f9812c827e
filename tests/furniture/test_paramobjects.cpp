// Parametric model objects: anchored panels, containers of assembly copies,
// fittings and auxiliary lines, and their stored forms.
#include "FurnTestUtil.h"

#include "furniture/FurnClassesParams.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Kernel3D.h"

using furntest::Keys;

namespace {

// Fixture for the parametric object tests. One reference object, Ref, serves as the target of the
// anchors a test sets, so a later call of Anchor also moves the edge that earlier anchors refer
// to. A test that needs two anchors at different places has to use the two ends of the one edge.
struct ParamObjTest : FurnTest
{
    // An object whose edge 0 runs from P to P + (0, 100, 0).
    T3DObjectList *Ref = nullptr;
    void SetUpRef(const TVector3d &P)
    {
        // Ref is made once and then reused. Clearing it before the line is added lets index 0,
        // which Anchor relies on, mean the new line and not one left by an earlier call.
        if (!Ref)
            Ref = TObject3D::CreateOwned<T3DObjectList>(M);
        Ref->ClearBindings();
        Ref->Edges()->AddLine(P, P + TVector3d(0, 100, 0));
    }
    void Anchor(TParamAnchor &A, const TVector3d &P)
    {
        // The edge has to be in place before the anchor is pointed at it. Point index 0 is the
        // start of the edge, so the anchor's value is P itself; index 1 would be P + (0, 100, 0).
        SetUpRef(P);
        A.SetObj(Ref);
        A.SetEdgeIndex(0);
        A.SetPointIndex(0);
    }
    TParamFurnPanel *Panel()
    {
        // GetRectFromPanel must follow MakeRectangleContour because it takes the rectangle from
        // the contour. The tests count on a rectangle of 600 by 400 even after they have replaced
        // the contour.
        auto *p = TObject3D::CreateOwned<TParamFurnPanel>(M);
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        p->GetRectFromPanel();
        return p;
    }
    static std::string Box(const TFurnPanel &P)
    {
        // Gives the contour's bounds as "min x, min y, max x, max y".
        T2DPoint mn, mx;
        P.Contour().Gabarits(mn, mx);
        return Format("%g %g %g %g", mn.x, mn.y, mx.x, mx.y).toStdString();
    }
};

} // namespace

TEST_F(ParamObjTest, PanelRectangleFollowsItsEdgeAnchors)
{
    struct Case
    {
        const char *what;
        double left;         // x of the left anchor; < 0: none
        // The four numbers stand for left, bottom, right and top. With {10, 20, 30, 40} and the
        // left anchor at 100, the contour runs from 100 + 10 = 110 to 600 - 30 = 570 in x, and
        // from 0 + 20 = 20 to 400 - 40 = 360 in y.
        T2DRect offset;
        const char *box;
    } cases[] = {
        {"left anchored, height from the rectangle", 100, {0, 0, 0, 0}, "100 0 600 400"},
        {"insets: left and bottom in, right and top back", 100, {10, 20, 30, 40}, "110 20 570 360"},
        {"collapsed to no width: left alone", 600, {0, 0, 0, 0}, "0 0 50 50"},
        {"no edge anchor: left alone", -1, {10, 20, 30, 40}, "0 0 50 50"},
    };
    for (const Case &c : cases) {
        TParamFurnPanel *p = Panel();
        p->MakeRectangleContour(50, 50);   // what a build without new rectangle keeps
        p->SetPanelOffset(c.offset);
        // In the collapsed case the anchor at 600 meets the rectangle's right side, also 600. The
        // width is 0, so Build has no rectangle to make.
        if (c.left >= 0)
            Anchor(p->AnchorLeft(), TVector3d(c.left, 0, 0));
        p->Build();
        EXPECT_EQ(Box(*p), c.box) << c.what;
        EXPECT_EQ(p->PanelRect().Right, 600);   // the rectangle itself stays
        // The flag has to be down again after Build, also in the cases where the contour was left
        // as it was.
        EXPECT_FALSE(p->Building());
        // The panel goes before the next case moves Ref, so no old panel stays tied to the moved
        // edge.
        p->Free();
    }
}

TEST_F(ParamObjTest, PanelPositionFollowsItsAnchorAcrossTheAnchoredExtent)
{
    TParamFurnPanel *p = Panel();
    p->SetPosition(TVector3d(10, 20, 30));
    Anchor(p->AnchorPosition(), TVector3d(100, 200, 300));
    p->Build();
    EXPECT_EQ(p->Position(), TVector3d(100, 200, 300));   // nothing anchored: the point itself

    // Anchored in X: only the distance along X stays, the rest follows.
    p->SetPosition(TVector3d(10, 20, 30));
    // The anchor has to be set again because the SetPosition above counts as a move by hand and
    // releases it.
    Anchor(p->AnchorPosition(), TVector3d(100, 200, 300));
    // Set directly and not through Anchor, since Ref already has its edge. Point 1 is the far end,
    // (100, 300, 300), and anchoring this side is what makes X the anchored direction. The result
    // (10, 200, 300) takes x from the panel's own position, y and z from the point.
    TParamAnchor &left = p->AnchorLeft();
    left.SetObj(Ref);
    left.SetEdgeIndex(0);
    left.SetPointIndex(1);
    p->Build();
    EXPECT_EQ(p->Position(), TVector3d(10, 200, 300));
    EXPECT_TRUE(p->AnchorPosition().Valid());   // its own move keeps the anchor
    EXPECT_TRUE(ParamObjHasParams(p));

    // Moved by hand, the panel lets go of its point.
    p->SetPosition(TVector3d(0, 0, 0));
    EXPECT_FALSE(p->AnchorPosition().Valid());
    // No parameter may be left after this, the left anchor included.
    p->ClearParams();
    EXPECT_FALSE(ParamObjHasParams(p));
}

TEST_F(ParamObjTest, PanelStoresRectangleInsetsAndAnchors)
{
    TParamFurnPanel *p = Panel();
    p->SetPanelRect(T2DRect::Create(1, 2, 3, 4));
    p->SetPanelOffset(T2DRect::Create(5, 6, 7, 8));
    Anchor(p->AnchorTop(), TVector3d(0, 450, 0));
    TXBSDoc doc;
    p->SaveToXBS(&doc);
    const QStringList keys = Keys(&doc);
    ASSERT_GE(keys.size(), 6);
    // Only the last six keys are compared, because the plain panel's keys come before them. The
    // size check above keeps the start index from going below zero.
    EXPECT_EQ(keys.mid(keys.size() - 6),
              QStringList({"Rect", "AncLeft", "AncRight", "AncTop", "AncBottom", "AncPos"}));
    // The insets share the node with the rectangle and have a "d" before their names. Create takes
    // left, bottom, right, top, so 6 is the bottom inset.
    EXPECT_EQ(Keys(doc.FindNode("Rect")),
              QStringList({"Left", "Right", "Top", "Bottom", "dLeft", "dRight", "dTop", "dBottom"}));
    EXPECT_EQ(doc.FindNode("Rect")->ReadFloat("dBottom"), 6);

    // Created in the same DS as Ref, so the stored anchor leads back to the very same object.
    auto back = TObject3D::Create<TParamFurnPanel>(&DS);
    back->LoadFromXBS(&doc);
    EXPECT_EQ(back->PanelRect().Top, 4);
    EXPECT_EQ(back->PanelOffset().Right, 7);
    EXPECT_EQ(back->AnchorTop().Obj(), Ref);
    EXPECT_TRUE(back->AnchorTop().Valid());
    EXPECT_EQ(back->AnchorTop().Value(), TVector3d(0, 450, 0));
    EXPECT_FALSE(back->AnchorLeft().Valid());

    // A panel written without them reads zeros and empty anchors.
    auto plain = TObject3D::Create<TFurnPanel>(&DS);
    TXBSDoc bare;
    plain->SaveToXBS(&bare);
    // The same object is loaded a second time on purpose: it still holds the values from the first
    // load, so zeros here show that loading resets what the node lacks.
    back->LoadFromXBS(&bare);
    EXPECT_EQ(back->PanelRect().Top, 0);
    EXPECT_FALSE(back->AnchorTop().Valid());
}

TEST_F(ParamObjTest, ContainerFillsItsBoxWithCopies)
{
    // The container owns the model to be copied, and the model owns the limits object that Build
    // resizes to one cell of the box.
    auto *c = TObject3D::CreateOwned<TParamContainter>(M);
    auto *model = TObject3D::CreateOwned<T3DObjectList>(c);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(model);
    c->SetManagedModel(model);
    c->SetManagedObject(limits);
    c->SetSizeMax(TVector3d(200, 100, 300));
    c->SetObjCountX(2);
    c->SetObjCountZ(3);
    c->SetObjCountY(0);   // ignored
    EXPECT_EQ(c->ObjCountY(), 1);
    c->Build();
    // The box is divided by the counts: 200 / 2, 100 / 1 and 300 / 3.
    EXPECT_EQ(limits->LimitSize(), TVector3d(100, 100, 100));
    // There are 2 * 1 * 3 = 6 cells, and the model itself takes the first, which leaves five for
    // copies.
    ASSERT_EQ(c->Clones().Count(), 5);
    // Z runs fastest, then X. The cell at (0, 0, 0) is absent because the model stands there.
    const TVector3d expected[] = {{0, 0, 100}, {0, 0, 200}, {100, 0, 0}, {100, 0, 100}, {100, 0, 200}};
    for (int i = 0; i < 5; ++i) {
        auto *clone = dynamic_cast<T3DObjectClone *>(c->Clones().GetObject(i));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->Original(), model);
        EXPECT_EQ(clone->Name(), QStringLiteral("Копия сборки"));
        EXPECT_EQ(clone->Position(), expected[i]) << i;
    }
    // The ID shows later whether the first copy was kept or made anew.
    const int kept = c->Clones().GetIDs(0);

    // Fewer copies: the first ones stay, the rest go.
    c->SetObjCountX(1);
    c->Build();
    ASSERT_EQ(c->Clones().Count(), 2);
    EXPECT_EQ(c->Clones().GetIDs(0), kept);
    c->SetObjCountZ(1);
    c->Build();
    EXPECT_EQ(c->Clones().Count(), 0);
    EXPECT_EQ(c->Count(), 1);   // the model alone

    // An anchor moves a face of the box.
    Anchor(c->AnchorRight(), TVector3d(400, 0, 0));
    c->SetObjCountX(4);
    c->Build();
    // The box is now 400 wide, so four cells give 100 each. Without the anchor it would be 200 / 4
    // = 50.
    EXPECT_EQ(limits->LimitSize().x, 100);
    EXPECT_EQ(c->Clones().Count(), 3);
}

TEST_F(ParamObjTest, FittingAndAuxLineSitOnTheirPointAndStoreAsTheirBase)
{
    auto *f = TObject3D::CreateOwned<TParametricFastener>(M);
    Anchor(f->AnchorPosition(), TVector3d(5, 6, 7));
    f->Build();
    EXPECT_EQ(f->Position(), TVector3d(5, 6, 7));
    EXPECT_TRUE(f->AnchorPosition().Valid());
    f->SetPosition(TVector3d(0, 0, 0));
    EXPECT_FALSE(f->AnchorPosition().Valid());

    auto *line = TObject3D::CreateOwned<TParamAuxLine3D>(M);
    Anchor(line->AnchorPosition(), TVector3d(1, 2, 3));
    line->Build();
    EXPECT_EQ(line->Position(), TVector3d(1, 2, 3));
    line->SetPosition(TVector3d(0, 0, 0));
    EXPECT_TRUE(line->AnchorPosition().Valid());   // a line keeps its anchor

    TXBSDoc mine, plain;
    f->SaveToXBS(&mine);
    auto base = TObject3D::Create<TFastener>(&DS);
    // Gives the plain fitting the position f has by now, so that the comparison of keys does not
    // hinge on it.
    base->SetPosition(TVector3d(0, 0, 0));
    base->SaveToXBS(&plain);
    EXPECT_EQ(Keys(&mine), Keys(&plain));

    // The class table rows of the four classes.
    struct Row
    {
        // Each class must be found by its number and by its XML name, and must be written under
        // that same number.
        const T3DObjectClass *cls;
        int id;
        const char *xml;
    } rows[] = {{TParamFurnPanel::StaticClass(), 7000, "ParamPanel"},
                {TParamContainter::StaticClass(), 7001, "ParamContainer"},
                {TParametricFastener::StaticClass(), 7002, "ParamFurniture"},
                {TParamAuxLine3D::StaticClass(), 7003, "ParamAuxLine"}};
    auto &reg = T3DRegisteredClasses::Instance();
    for (const Row &r : rows) {
        EXPECT_EQ(TObject3D::Find3DClass(r.id), r.cls);
        EXPECT_EQ(TObject3D::Find3DClass(QByteArrayView(r.xml)), r.cls);
        EXPECT_EQ(reg.GetStreamID(r.cls), r.id);
    }
}
