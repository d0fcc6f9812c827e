/*
 * Exercises the model's central bookkeeping: selection and highlighting, change events, queued
 * builds, draw order, generated names and stored keys. The Kernel3DTest fixture supplies the
 * designer DS, the model M and the NewBox and NewGroup helpers, which place objects in the model
 * or in a given group. The fixture's model outlives locals of a test body, so tests that attach a
 * local Events object detach it before they end.
 */
#include "Kernel3DTestUtil.h"

#include "platform/NativeXml.h"

using Model = Kernel3DTest;

namespace {
// Counts notifications. It derives from TObject so that its methods can be bound as event
// handlers.
struct Events : TObject
{
    int Selections = 0, Transforms = 0;
    void OnSel(TObject *) { ++Selections; }
    void OnTrans(TModel3D *) { ++Transforms; }
};
} // namespace

TEST_F(Model, SelectionBookkeepingAndEvents)
{
    Events ev;
    M->SetOnSelectionChange(TNotifyEvent(&ev, &Events::OnSel));
    TTestBox *a = NewBox();
    TTestBox *b = NewBox();
    a->SetSelected(true);
    a->SetSelected(true);
    // The repeated selection changes nothing and must not fire a second event.
    EXPECT_EQ(ev.Selections, 1);
    b->SetSelected(true);
    // With two objects selected, SelectedObj is the one selected first; setting it replaces the
    // whole selection.
    EXPECT_EQ(M->SelectedObj(), a);
    M->SetSelectedObj(b);
    EXPECT_FALSE(a->Selected());
    EXPECT_EQ(M->SelectionCount(), 1);

    // The list is filled in selection order, b then a, and restoring must keep that order.
    TUIDList saved(M);
    a->SetSelected(true);
    M->SaveSelection(&saved);
    M->UnSelectAll();
    M->RestoreSelection(&saved);
    EXPECT_EQ(M->GetSelections(0), b);
    EXPECT_EQ(M->GetSelections(1), a);

    // The model takes ownership of the temporary object passed here.
    M->SetSelectedFeatures(TObject3D::Create<TTestBox>(&DS));
    ASSERT_NE(M->SelectedFeatures(), nullptr);
    a->SetSelected(false);
    EXPECT_EQ(M->SelectedFeatures(), nullptr) << "freed when the selection changes";
    // ev is about to go out of scope, and the model must not keep a handler that points to it.
    M->SetOnSelectionChange(nullptr);
}

TEST_F(Model, SelectionEnumeratorsSkipObjectsInsideSelectedOwners)
{
    TTestGroup *g = NewGroup();
    TTestBox *in = NewBox(g);
    TTestBox *h = NewBox();
    TTestBox *hs = NewBox(g);
    in->SetSelected(true);
    g->SetSelected(true);
    h->SetHighlighted(true);
    hs->SetHighlighted(true);
    std::vector<TObject3D *> seen;
    for (TObject3D *o : M->Selection())
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<TObject3D *>{g}));
    seen.clear();
    for (TObject3D *o : M->PickedObjects())
        seen.push_back(o);
    // Selected objects come before highlighted ones. The highlighted hs is left out because its
    // group g is selected.
    EXPECT_EQ(seen, (std::vector<TObject3D *>{g, h}));
    seen.clear();
    for (TObject3D *o : M->PickedObjects(TTestBox::StaticClass()))
        seen.push_back(o);
    // The class filter drops g, yet the boxes inside it stay skipped: being inside a selected
    // owner counts even when that owner is filtered out.
    EXPECT_EQ(seen, (std::vector<TObject3D *>{h}));
    M->UnPickAll();
    EXPECT_EQ(M->SelectionCount() + M->HighlightCount(), 0);
}

// Moving both the group and its selected child would carry the child 20 along x instead of 10.
TEST_F(Model, TranslateSelectionMovesNestedSelectionOnce)
{
    TTestGroup *g = NewGroup();
    TTestBox *c = NewBox(g);
    g->SetSelected(true);
    c->SetSelected(true);
    M->TranslateSelection(TVector3d(10, 0, 0));
    ExpectVec(c->ObjectToGlobal(TVector3d(0, 0, 0)), TVector3d(10, 0, 0));
    TVector3d a, b;
    EXPECT_TRUE(M->CalculateSelectionGabarit(a, b, IdentityMatrix));
    M->UnSelectAll();
    EXPECT_FALSE(M->CalculateSelectionGabarit(a, b, IdentityMatrix));
    // An empty selection returns false and falls back to the box starting at -1.
    ExpectVec(a, TVector3d(-1, -1, -1));
}

TEST_F(Model, SendObjectTransformFiresOncePerChange)
{
    Events ev;
    M->SetOnObjectTransform(TModelEvent(&ev, &Events::OnTrans));
    NewBox()->Translate(1, 0, 0);
    M->SendObjectTransform();
    // Nothing moved since the first call, so this one has no change to report.
    M->SendObjectTransform();
    EXPECT_EQ(ev.Transforms, 1);
    M->SetOnObjectTransform(nullptr);
}

TEST_F(Model, BuildRequestsRunOncePerFrameInUIDOrder)
{
    TTestBox *a = NewBox();
    TTestBox *dep = NewBox();
    TTestBox *dep2 = NewBox();
    a->AddNotification(dep);
    dep->AddNotification(dep2);
    M->BuildRequest(dep);
    M->BuildRequest(dep);
    // The second request for dep adds no entry; the two entries are dep and its dependant dep2.
    EXPECT_EQ(M->BuildList().Count(), 2) << "requests spread along the chain at once";
    M->ProcessBuildRequests();
    EXPECT_EQ(dep->BuildCount, 1);
    EXPECT_EQ(dep2->BuildCount, 1);
    EXPECT_EQ(M->BuildList().Count(), 0);

    // A failing build ends the pass and drops the rest.
    dep->FailBuild = true;
    M->BuildRequest(dep);
    M->BuildRequest(a);
    EXPECT_THROW(M->ProcessBuildRequests(), E3DError);
    // The building state must be cleared on failure too, since requests made while it is set are
    // dropped.
    EXPECT_FALSE(M->ParamBuilding());
    EXPECT_EQ(M->BuildList().Count(), 0);

    // A freed object is skipped.
    dep->FailBuild = false;
    M->BuildRequest(dep2);
    // dep2 is freed while its request is still queued; the pass below must get by without touching
    // it.
    dep2->Free();
    M->ProcessBuildRequests();
}

// Asks for another object's build while builds are processed.
class TRequestingBox : public TTestBox
{
    TV_3D_CLASS(TRequestingBox)
public:
    TObject3D *Other = nullptr;
    void Build() override
    {
        // The base build keeps BuildCount, which the test reads.
        TTestBox::Build();
        Model()->BuildRequest(Other);
    }
};
TV_3D_CLASS_IMPL(TRequestingBox, TTestBox);

// Box r asks for another build from inside its own; neither that box nor its dependant may be
// built or stay queued.
TEST_F(Model, RequestsMadeWhileProcessingAreDropped)
{
    auto *r = TObject3D::CreateOwned<TRequestingBox>(M);
    TTestBox *other = NewBox();
    TTestBox *dep = NewBox();
    other->AddNotification(dep);
    r->Other = other;
    M->BuildRequest(r);
    M->ProcessBuildRequests();
    EXPECT_EQ(r->BuildCount, 1);
    EXPECT_EQ(other->BuildCount, 0);
    EXPECT_EQ(dep->BuildCount, 0) << "not spread further while building";
    EXPECT_EQ(M->BuildList().Count(), 0);
}

TEST_F(Model, DrawOrderForgetsFreedChildren)
{
    TTestBox *a = NewBox();
    TTestBox *b = NewBox();
    // b was created second but lies at z -5, so it must come first in the draw order computed
    // below.
    b->SetPosition(TVector3d(0, 0, -5));
    M->PrepareToDraw(IdentityMatrix);
    ASSERT_EQ(M->DrawOrder().size(), 2u);
    EXPECT_EQ(M->DrawOrder()[0], b);
    a->Free();
    EXPECT_EQ(M->DrawOrder().size(), 1u);
    TNullRenderer r;
    // Drawing uses the order prepared earlier, so an entry left for the freed box would be a
    // dangling pointer here.
    M->Draw(&r);
}

TEST_F(Model, AccuracyAnimationAndNames)
{
    TDesigner3D ds;
    // Worked out: 0.25 * 0.0049999 + 1e-7 = 0.001250075, times 1000 is 1.250075.
    EXPECT_NEAR(ds.Model()->ModelBuildAccuracy(), 1000 * (0.25 * 0.0049999 + 1e-7), 1e-12);

    TTestBox *a = NewBox();
    a->SetName(QStringLiteral("Panel3"));
    NewBox()->SetName(QStringLiteral("Panel10"));
    NewBox()->SetName(QStringLiteral("Panelx"));
    // Endings are compared as numbers: 10 beats 3, so the next is 11. "Panelx" has no number and
    // is passed over. With no match at all, the given start value is used.
    EXPECT_EQ(M->GenObjectName(QStringLiteral("Panel"), 1), QStringLiteral("Panel11"));
    EXPECT_EQ(M->GenObjectName(QStringLiteral("Door"), 1), QStringLiteral("Door1"));

    a->SetAnimated(true);
    EXPECT_TRUE(a->Animated());
    a->SetVisible(false);
    // A hidden object does not make the model animated, although its own flag stays set.
    EXPECT_FALSE(M->AnimatedModel());
    a->SetVisible(true);
    EXPECT_TRUE(M->AnimatedModel());
    EXPECT_EQ(a->Animations, 1);
    a->Free();
    EXPECT_FALSE(M->AnimatedModel());

    TUIDList hidden(M);
    TTestGroup *g = NewGroup();
    g->SetVisible(false);
    M->SaveHiddenList(&hidden);
    EXPECT_EQ(hidden.Count(), 1);
}

TEST_F(Model, ModelKeysAndTempArea)
{
    M->SetUserProperty(QStringLiteral("K"), 2);
    M->Translate(5, 0, 0);
    TXBSDoc doc;
    M->SaveToXBS(&doc);
    // The model has been moved, yet neither its placement nor its ID is written.
    EXPECT_EQ(doc.FindNode("Trans"), nullptr);
    EXPECT_EQ(doc.FindNode("ID"), nullptr);
    EXPECT_EQ(doc.ReadString("Name"), QStringLiteral("Model"));
    EXPECT_NE(doc.FindNode("Params"), nullptr);

    TModel3D::TTempArea *t = M->Temp();
    EXPECT_EQ(t->Owner(), nullptr);
    EXPECT_EQ(t->Model(), M);
    const int scenes = DS.SceneChanges();
    TObject3D::CreateOwned<TTestBox>(t);
    EXPECT_GT(DS.SceneChanges(), scenes);
    // The box in the temporary area changes the scene but is not found among the model's children.
    EXPECT_EQ(M->FindChild(TTestBox::StaticClass(), true), nullptr);
}
