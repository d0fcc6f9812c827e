/*
 * Checks layers, parameter anchors and mementos on the designer DS and model M that the shared
 * fixture supplies. The layer tests switch layers on and off and watch DS.ActiveRoot(), which
 * moves between the model and one top-level layer, so each step depends on the state left by the
 * one before. The storage tests write the model into a document and read it into a second
 * designer, so that nothing survives through the first. Anchor and memento tests compare world
 * positions, dependant counts and identities before and after an object is changed, freed or
 * restored.
 */
#include "Kernel3DTestUtil.h"

#include "kernel3d/Edges3D.h"
#include "kernel3d/Layers3D.h"
#include "platform/NativeXml.h"

using Layers3D = Kernel3DTest;

namespace {

TLayer3D *NewLayer(T3DObjectList *Owner)
{
    return TObject3D::CreateOwned<TLayer3D>(Owner);
}

} // namespace

TEST_F(Layers3D, ActivationSelectabilityAndTheActiveRoot)
{
    EXPECT_EQ(DS.ActiveRoot(), M);
    TLayer3D *a = NewLayer(M);
    // A new top-level layer placed while the model is the active root takes over.
    EXPECT_TRUE(a->Active());
    // The active root is now a, no longer the model, so a second layer joins the list without
    // taking over.
    TLayer3D *b = NewLayer(M);
    EXPECT_TRUE(a->Active());
    EXPECT_EQ(DS.LayerList().Count(), 2);
    EXPECT_TRUE(a->HasFlag(o3fLayer));

    // With this option on, only the active layer and its contents can be selected: a and the box
    // in it drop out once b is active.
    DS.SetAlwaysActiveCurrentLayer(true);
    // Hidden first, to show that activation makes a layer visible again.
    b->SetVisible(false);
    b->SetActive(true);
    EXPECT_FALSE(a->Selectable());
    EXPECT_TRUE(b->Selectable());
    EXPECT_TRUE(b->Visible());
    EXPECT_EQ(DS.ActiveRoot(), b);
    TTestBox *inA = NewBox(a);
    EXPECT_FALSE(inA->IsSelectable());
    EXPECT_TRUE(NewBox(b)->IsSelectable());

    // A nested layer never becomes active.
    TLayer3D *inner = NewLayer(b);
    inner->SetActive(true);
    EXPECT_FALSE(inner->Active());

    // Switching the active layer off gives the model back, whichever layer
    // it is; a layer that is not active is left alone.
    b->SetActive(false);
    EXPECT_EQ(DS.ActiveRoot(), M);
    a->SetActive(true);
    b->SetActive(false);
    EXPECT_EQ(DS.ActiveRoot(), a);
    a->SetActive(false);   // the first of several layers
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(DS.ActiveRoot(), M);
    // The nested layer goes before its owner b, while its pointer is still good.
    inner->Free();
    b->Free();
    a->Free();
    EXPECT_EQ(DS.LayerList().Count(), 0);
    EXPECT_EQ(DS.ActiveRoot(), M);
}

TEST_F(Layers3D, DeactivatingTheOnlyLayerGivesTheModelBack)
{
    TLayer3D *a = NewLayer(M);
    ASSERT_TRUE(a->Active());
    a->SetActive(false);
    EXPECT_EQ(DS.ActiveRoot(), M);
    EXPECT_FALSE(a->Active());
    // The model is the active root here, so the new layer becomes active at once. Freeing it makes
    // a active, not the model.
    NewLayer(M)->Free();   // a layer freed while active hands the activity on
    EXPECT_EQ(DS.ActiveRoot(), a);

    // A model stored with no active layer comes back with the model active.
    a->SetActive(false);
    NewLayer(M)->SetActive(false);   // placed while the model is active, it took over
    // The reload below proves something only if no layer is active at the moment of saving.
    ASSERT_EQ(DS.ActiveRoot(), M);
    TXBS3D doc(&DS);
    doc.SaveObj(M, doc.ModelNode());
    TDesigner3D ds2;
    TXBS3D doc2(&ds2);
    doc2.LoadToObj(doc.ModelNode(), ds2.Model());
    ASSERT_EQ(ds2.LayerList().Count(), 2);
    EXPECT_EQ(ds2.ActiveRoot(), ds2.Model());
}

// Only departures from the defaults are written. The first layer took over on creation, so its
// node has Active and no Selectable; the second has the reverse.
TEST_F(Layers3D, StoredActiveAndSelectable)
{
    TLayer3D *a = NewLayer(M);
    TLayer3D *b = NewLayer(M);
    b->SetSelectable(false);
    TXBS3D doc(&DS);
    doc.SaveObj(M, doc.ModelNode());
    const TXBSNode *objs = doc.ModelNode()->FindNode("Objs");
    ASSERT_NE(objs, nullptr);
    EXPECT_TRUE(objs->GetNode(0)->ReadBool("Active", false));
    EXPECT_EQ(objs->GetNode(0)->FindNode("Selectable"), nullptr);
    EXPECT_EQ(objs->GetNode(1)->FindNode("Active"), nullptr);
    EXPECT_FALSE(objs->GetNode(1)->ReadBool("Selectable", true));
    (void)a;

    TDesigner3D ds2;
    TXBS3D doc2(&ds2);
    doc2.LoadToObj(doc.ModelNode(), ds2.Model());
    ASSERT_EQ(ds2.LayerList().Count(), 2);
    // Children come back in their stored order, so index 0 is a's copy and index 1 is b's.
    auto *a2 = static_cast<TLayer3D *>(ds2.Model()->GetObjectByIndex(0));
    auto *b2 = static_cast<TLayer3D *>(ds2.Model()->GetObjectByIndex(1));
    EXPECT_TRUE(a2->Active());
    EXPECT_FALSE(b2->Selectable());

    // The XML form has no Selectable node even for b, whose flag is off.
    TXml3D xml(&DS);
    xml.SaveObj(b, xml.Root());
    EXPECT_FALSE(xml.Root().FindNode("Selectable"));
}

namespace {

// An object with one edge from (0, 0, 0) to (10, 0, 0) and a second of three vertices.
TTestBox *EdgeBox(TTestBox *B)
{
    B->Edges()->AddLine({0, 0, 0}, {10, 0, 0});
    T3DEdge *e = B->Edges()->AddSpline();
    for (int i = 0; i < 3; ++i)
        e->AddVertex(TVector3d(0, i, 0));
    return B;
}

} // namespace

// An anchor's value is a point on the object's edge, taken in world space, plus the anchor's own
// offset. It is valid only while the object, the edge and the point all exist.
TEST_F(Layers3D, AnchorValueAndValidity)
{
    TTestBox *target = EdgeBox(NewBox());
    target->SetPosition({100, 0, 0});
    TTestBox *owner = NewBox();
    TParamAnchor a(owner);
    EXPECT_FALSE(a.Valid());
    a.SetObj(target);
    a.SetEdgeIndex(0);
    a.SetPointIndex(TParamAnchor::piMiddle);
    a.SetMove({0, 0, 5});
    EXPECT_TRUE(a.Valid());
    EXPECT_EQ(a.Edge(), nullptr);   // the middle is no vertex
    // The middle of edge 0 is (5, 0, 0); the target's position makes it (105, 0, 0) and the offset
    // adds 5 in z.
    ExpectVec(a.Value(), TVector3d(105, 0, 5));

    // Edge 1 has vertices 0 to 2, so point 5 fails and 2 passes. Edges 2 and -1 do not exist.
    // Among negative points, -1 is refused while -2 is accepted on edge 0.
    struct
    {
        int Edge, Point;
        bool Valid;
    } cases[] = {{1, 5, false}, {1, 2, true}, {2, 0, false}, {-1, 0, false}, {1, -1, false}, {0, -2, true}};
    for (const auto &c : cases) {
        a.SetEdgeIndex(c.Edge);
        a.SetPointIndex(c.Point);
        EXPECT_EQ(a.Valid(), c.Valid) << c.Edge << " " << c.Point;
    }
    // The loop left the anchor on its last case, so a real vertex is chosen again. Only then does
    // Edge() return the edge.
    a.SetEdgeIndex(1);
    a.SetPointIndex(2);
    ASSERT_EQ(a.Edge(), &target->Edges()->Edges(1));

    // Through a clone the point is seen at the clone's placement.
    auto *clone = TObject3D::CreateOwned<T3DObjectClone>(M);
    clone->SetOriginal(target);
    clone->SetPosition({0, 50, 0});
    a.SetClone(clone);
    // Vertex 2 is (0, 2, 0); the clone adds 50 in y and the offset 5 in z. The target's own shift
    // of 100 in x plays no part.
    ExpectVec(a.Value(), TVector3d(0, 52, 5));

    TParamAnchor b(owner);
    // Assign copies the reference without the clone and works out an offset that puts the value on
    // the given point. The bare vertex is at (100, 2, 0), so reaching (1, 1, 1) takes (-99, -1,
    // 1).
    b.Assign(a, TVector3d(1, 1, 1));
    EXPECT_EQ(b.Obj(), target);
    EXPECT_EQ(b.Clone(), nullptr);
    ExpectVec(b.Value(), TVector3d(1, 1, 1));   // whatever Src's own offset
    // Source and destination are the same anchor, so the reference must survive its own
    // assignment.
    b.Assign(b, TVector3d(-4, 0, 2));
    ExpectVec(b.Value(), TVector3d(-4, 0, 2));
}

TEST_F(Layers3D, AnchorKeepsOneDependantEntryPerReference)
{
    TTestBox *target = EdgeBox(NewBox());
    TTestBox *owner = NewBox();
    {
        TParamAnchor a(owner);
        a.SetObj(target);
        a.SetObj(target);
        ASSERT_NE(target->Notifications(), nullptr);
        EXPECT_EQ(target->Notifications()->Count(), 1);
        a.SetObj(nullptr);
        EXPECT_EQ(target->Notifications()->Count(), 0);
        // Registered again so that the destructor has an entry to remove at the end of this block.
        a.SetObj(target);
    }
    EXPECT_EQ(target->Notifications()->Count(), 0) << "the destructor lets go";
}

TEST_F(Layers3D, AnchorStoredForms)
{
    TTestBox *target = EdgeBox(NewBox());
    TTestBox *owner = NewBox();
    TParamAnchor a(owner);
    a.SetObj(target);
    a.SetEdgeIndex(1);
    a.SetPointIndex(0);
    a.SetMove({1, 2, 3});
    TXBSDoc doc;
    a.SaveToXBS(&doc);
    // Point 0 and an absent clone leave no node, and the reader takes a missing Point as 0. The
    // object is stored by its UID.
    EXPECT_EQ(doc.FindNode("Point"), nullptr);
    EXPECT_EQ(doc.FindNode("Clone"), nullptr);
    EXPECT_EQ(doc.ReadInteger("Obj"), target->UID());

    TParamAnchor r(owner);
    r.LoadFromXBS(&doc);
    EXPECT_EQ(r.Obj(), target);
    EXPECT_EQ(r.EdgeIndex(), 1);
    EXPECT_EQ(r.PointIndex(), 0);
    ExpectVec(r.Move(), TVector3d(1, 2, 3));
    // Reading does not touch the dependants.
    EXPECT_EQ(target->Notifications()->Count(), 1);

    TNativeXml xml("A");
    a.SaveToXml(xml.Root());
    TParamAnchor x(owner);
    x.LoadFromXml(xml.Root());
    EXPECT_EQ(x.ObjUID(), target->UID());
    ExpectVec(x.Value(), a.Value());
}

// The memento holds the group's data and watches the object itself: GetObj() turns null when the
// group is freed and gives the new one after Restore().
TEST_F(Layers3D, MementoRestoresAFreedObjectInItsPlace)
{
    TTestGroup *g = NewGroup();
    NewBox(g);
    TTestGroup *sub = NewGroup(g);
    sub->SetName(QStringLiteral("sub"));
    TTestBox *leaf = NewBox(sub);
    leaf->SetSize({1, 2, 3});
    NewBox(g);
    const int subUID = sub->UID(), leafUID = leaf->UID();

    IObject3DMemPtr mem = sub->Memorize();
    EXPECT_EQ(mem->GetObj(), sub);
    ASSERT_NE(mem->GetData(), nullptr);
    sub->Free();
    EXPECT_EQ(mem->GetObj(), nullptr);
    EXPECT_EQ(g->Count(), 2);

    TObject3D *back = mem->Restore();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Owner(), g);
    // Index 1 is the place between the two boxes, where the group stood before it was freed.
    EXPECT_EQ(back->OwnerIndex(), 1);
    EXPECT_NE(back->UID(), subUID) << "the object itself gets a new identity";
    EXPECT_EQ(back->Name(), QStringLiteral("sub"));
    ASSERT_EQ(back->AsList()->Count(), 1);
    EXPECT_EQ(back->AsList()->GetObjectByIndex(0)->UID(), leafUID) << "free identities come back";
    EXPECT_EQ(mem->GetObj(), back);

    // Restoring a living list replaces its children.
    NewBox(back->AsList());
    mem->Restore();
    EXPECT_EQ(back->AsList()->Count(), 1);

    // CreateNew builds a copy outside any designer, so its child can carry the same UID as the
    // living leaf. The returned pointer owns the copy.
    TObject3DPtr copy = mem->CreateNew();
    EXPECT_EQ(copy->DS(), nullptr);
    ASSERT_EQ(copy->AsList()->Count(), 1);
    EXPECT_EQ(copy->AsList()->GetObjectByIndex(0)->UID(), leafUID);
}
