/*
 * Checks what a single 3D object promises: identity, ownership, selection, colour, update
 * brackets, storage and bounds. Many answers depend on the chain of owners, so tests nest boxes in
 * groups and look at both ends of the chain. Changes travel up it as SizeChanged calls, which
 * BeginUpdate and EndUpdate can hold back. Small classes defined between the tests count those
 * calls or record the state seen while drawing.
 */
#include "Kernel3DTestUtil.h"

#include "platform/NativeXml.h"

#include <cmath>
#include <functional>

using Object3D = Kernel3DTest;

TEST_F(Object3D, FreeObjectWithoutDesignerAndTemporaryObject)
{
    auto o = TObject3D::Create<TTestBox>(nullptr);
    // An object without a designer has UID 0 and no model, and its accuracy falls back to 1. A
    // temporary object does have a designer but gets -1.
    EXPECT_EQ(o->UID(), 0);
    EXPECT_EQ(o->Model(), nullptr);
    EXPECT_EQ(o->ObjectAccuracy(), 1);
    auto t = TObject3D::CreateTemp<TTestBox>(&DS);
    EXPECT_EQ(t->UID(), -1);
    EXPECT_FALSE(t->IsVisible());
    // A requested UID does not help when there is no owner: creation raises.
    EXPECT_THROW(TObject3D::CreateOwnedID<TTestBox>(nullptr, 5), E3DError);
    EXPECT_EQ(M->AsList(), M);
}

TEST_F(Object3D, AsListOfNonListRaises)
{
    TTestBox *b = NewBox();
    try {
        b->AsList();
        // Reached when nothing was raised. The try block is used instead of EXPECT_THROW because
        // the message text is checked as well.
        FAIL();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The object is not list"));
    }
}

TEST_F(Object3D, CircularMoveIsRefusedAndKeepsTheObjectInTheModel)
{
    TTestGroup *outer = NewGroup();
    TTestGroup *inner = NewGroup(outer);
    try {
        // inner lies inside outer, so this move would cut both off from the model in a ring.
        outer->SetOwner(inner);
        FAIL();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Circular object reference"));
    }
    EXPECT_EQ(outer->Owner(), M);
    // The refusal must come before the object is taken out of its old place, so its index is
    // unchanged.
    EXPECT_EQ(M->IndexOf(outer), 0);
    EXPECT_THROW(outer->SetOwner(outer), E3DError);
    EXPECT_EQ(outer->Owner(), M);
    // The model root cannot be placed into its own descendants either.
    auto freeRoot = TObject3D::Create<TTestGroup>(&DS);
    TTestGroup *child = NewGroup(freeRoot.get());
    // std::move merely casts; the pointer is emptied when Add takes it. The circular check must
    // therefore happen first.
    EXPECT_THROW(child->Add(std::move(freeRoot)), E3DError);
    ASSERT_TRUE(freeRoot) << "a refused placement leaves the object with the caller";
    EXPECT_EQ(child->Owner(), freeRoot.get());
}

TEST_F(Object3D, FreedObjectLeavesSelectionOwnerAndGenerator)
{
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    b->SetSelected(true);
    b->SetHighlighted(true);
    // Read now because b no longer exists when the lookup is made.
    const int id = b->UID();
    std::vector<TObject3D *> events;
    struct Listener : TObject
    {
        std::vector<TObject3D *> *Seen;
        TModel3D *Model;
        void Changed(TObject *Sender)
        {
            // The sender is still whole and still placed when it is told.
            auto *o = static_cast<TObject3D *>(Sender);
            EXPECT_NE(o->Owner(), nullptr);
            Seen->push_back(o);
        }
    } l;
    l.Seen = &events;
    M->SetOnSelectionChange(TNotifyEvent(&l, &Listener::Changed));
    b->Free();
    // The box was both selected and highlighted, but freeing it reports one change.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(M->SelectionCount(), 0);
    EXPECT_EQ(M->HighlightCount(), 0);
    EXPECT_EQ(g->Count(), 0);
    EXPECT_EQ(DS.FindObject(id), nullptr);
    M->SetOnSelectionChange(nullptr);
}

TEST_F(Object3D, NotificationsCountReferences)
{
    TTestBox *a = NewBox();
    TTestBox *dep = NewBox();
    TTestBox *other = NewBox();
    a->AddNotification(dep);
    a->AddNotification(other);
    a->AddNotification(dep);
    // Equal entries stay adjacent.
    EXPECT_EQ(a->Notifications()->Items(1), dep);
    a->RemoveNotification(dep);
    // One of the two references to dep is gone, leaving dep and other; dep is still notified
    // below.
    EXPECT_EQ(a->Notifications()->Count(), 2);
    a->NotifyChanges();
    EXPECT_EQ(M->BuildList().Count(), 2);
    M->ProcessBuildRequests();
    EXPECT_EQ(dep->BuildCount, 1);
    EXPECT_EQ(other->BuildCount, 1);
}

TEST_F(Object3D, SelectingTheSameValueTwiceDoesNothing)
{
    TTestBox *a = NewBox();
    a->SetSelected(true);
    // Taken after the first selection, so that just the effect of the repeated one is measured.
    const int repaints = DS.RepaintRequests();
    DS.Render()->ResetModelChanged();
    a->SetSelected(true);
    EXPECT_EQ(DS.RepaintRequests(), repaints);
    EXPECT_FALSE(DS.Render()->ModelChanged());
    EXPECT_EQ(M->SelectionCount(), 1);
}

// A list that counts how often its box is recomputed.
class TCountingGroup : public T3DObjectList
{
    TV_3D_CLASS(TCountingGroup)
public:
    int Sizes = 0;
    void SizeChanged() override
    {
        // Calls that arrive while an update is open are not counted; what matters is the
        // recomputation after the bracket closes.
        if (!Updating())
            ++Sizes;
        T3DObjectList::SizeChanged();
    }
};
TV_3D_CLASS_IMPL(TCountingGroup, T3DObjectList);

TEST_F(Object3D, UpdateBracketFoldsMovesIntoOneChangePerLevel)
{
    auto *top = TObject3D::CreateOwned<TCountingGroup>(M);
    auto *mid = TObject3D::CreateOwned<TCountingGroup>(top);
    TTestBox *leaf = NewBox(mid);
    // Creating and placing the children already caused size changes, so the counters start afresh
    // here.
    top->Sizes = mid->Sizes = 0;

    leaf->BeginUpdate();
    for (int i = 0; i < 10; ++i)
        leaf->Translate(1, 0, 0);
    EXPECT_EQ(mid->Sizes, 0);
    // Ten moves reach each level of owners as a single change.
    leaf->EndUpdate(true);
    EXPECT_EQ(mid->Sizes, 1);
    EXPECT_EQ(top->Sizes, 1);
    // A bracket without changes produces nothing.
    leaf->BeginUpdate();
    leaf->EndUpdate(true);
    EXPECT_EQ(top->Sizes, 1);
    // EndUpdate(false) keeps the pending change for the next EndUpdate(true).
    leaf->BeginUpdate();
    leaf->Translate(1, 0, 0);
    leaf->BeginUpdate();
    // Neither closing call passes the move on, so the count stays at 1. The next bracket moves
    // nothing itself but delivers the change left pending.
    leaf->EndUpdate(false);
    leaf->EndUpdate(false);
    EXPECT_EQ(top->Sizes, 1);
    leaf->BeginUpdate();
    leaf->EndUpdate(true);
    EXPECT_EQ(top->Sizes, 2);
    // Ten moves and one more put the box at x 11, and its width of 10 takes the far side to 21; y
    // and z keep the box's 20 and 30.
    ExpectVec(mid->GMax(), TVector3d(21, 20, 30));
}

TEST_F(Object3D, VisibilitySelectionAndColourFollowTheOwnerChain)
{
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    EXPECT_TRUE(b->IsVisible());
    g->SetVisible(false);
    EXPECT_FALSE(b->IsVisible());
    g->SetVisible(true);

    g->SetSelected(true);
    EXPECT_TRUE(b->IsSelected());
    // IsSelected also looks at the owners, while Selected tells the object's own flag. The drawing
    // colour follows the former.
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(b->DrawColor(), DS.SelectionLinesColor());
    g->SetSelected(false);
    EXPECT_EQ(b->DrawColor(), DS.LinesColor());
    g->SetColor(0x123456);
    EXPECT_EQ(b->DrawColor(), 0x123456u);
    b->SetHighlighted(true);
    // Highlighting outranks the colour inherited from the group.
    EXPECT_EQ(b->DrawColor(), DS.HighlightedColor());
    b->SetPicked(false);
    EXPECT_FALSE(b->Picked());
    b->SetColor(0x111111);
    // Resetting the group also clears the colour set on the box inside it.
    g->ResetColor();
    EXPECT_EQ(b->Color(), clNoColor3D);
    EXPECT_EQ(g->Color(), clNoColor3D);
}

// A renderer that records the states it is asked to draw in.
class TRecordingRenderer : public TNullRenderer
{
public:
    // Reports that rendering is under way, whatever was drawn before.
    bool Rendering() const noexcept override { return true; }
    std::vector<std::pair<TRenderObjectState, bool>> Calls;
    // Notes just whether the object was given a colour, not which one.
    void BeginObject(const TMatrix4 &, bool HasColor, uint32_t) override { LastColor = HasColor; }
    bool LastColor = false;
};

// Stores the renderer's state at the moment Draw is called, the one point where the state set for
// this object can be seen.
class TDrawProbe : public TObject3D
{
    TV_3D_CLASS(TDrawProbe)
public:
    std::vector<TRenderObjectState> States;
    void Draw(TRenderer *R) override { States.push_back(R->State()); }
};
TV_3D_CLASS_IMPL(TDrawProbe, TObject3D);

TEST_F(Object3D, DrawInRendererUsesOwnStateOnly)
{
    TTestGroup *g = NewGroup();
    auto *p = TObject3D::CreateOwned<TDrawProbe>(g);
    p->SetColor(0x00FF00);
    TRecordingRenderer r;
    g->SetSelected(true);
    p->DrawInRenderer(&r);
    ASSERT_EQ(p->States.size(), 1u);
    // The group's selection does not turn the object's state to selected here, unlike the result
    // of IsSelected.
    EXPECT_EQ(p->States[0], rosNormal);
    EXPECT_FALSE(r.LastColor) << "an object inside a selection is drawn without its own colour";
    g->SetSelected(false);
    p->DrawInRenderer(&r);
    EXPECT_TRUE(r.LastColor);
    p->SetSelected(true);
    p->DrawInRenderer(&r);
    EXPECT_EQ(p->States.back(), rosSelected);
    // The state is put back after drawing, so the next object does not inherit it.
    EXPECT_EQ(r.State(), rosNormal);
    p->SetVisible(false);
    p->SetSelected(false);
    p->DrawInRenderer(&r);
    // Still the three calls from before: a hidden object is not drawn.
    EXPECT_EQ(p->States.size(), 3u);
}

TEST_F(Object3D, OwnKeysInXBS)
{
    TTestBox *b = NewBox();
    // Letters outside ASCII check that the name survives storage.
    b->SetName(QStringLiteral("Панель"));
    {
        TXBSDoc doc;
        b->SaveToXBS(&doc);
        EXPECT_EQ(doc.FindNode("Trans"), nullptr) << "default placement writes no Trans";
        EXPECT_EQ(doc.FindNode("Vis"), nullptr);
        EXPECT_EQ(doc.FindNode("Color"), nullptr);
        EXPECT_EQ(doc.ReadInteger("ID"), b->UID());
    }
    b->SetVisible(false);
    b->SetColor(0xABCDEF);
    b->SetPosition(TVector3d(1, 2, 3));
    b->RotateZ(0.5);
    b->Params()->WriteInteger("X", 1);
    TXBSDoc doc;
    b->SaveToXBS(&doc);
    EXPECT_FALSE(doc.ReadBool("Vis", true));
    ASSERT_NE(doc.FindNode("Trans"), nullptr);
    ASSERT_NE(doc.FindNode("Params"), nullptr);

    TTestBox *c = NewBox();
    // The target starts out displaced, so loading must replace the placement and not add to it.
    c->Translate(5, 5, 5);
    c->LoadFromXBS(&doc);
    EXPECT_EQ(c->Name(), b->Name());
    EXPECT_FALSE(c->Visible());
    EXPECT_EQ(c->Color(), 0xABCDEFu);
    ExpectVec(c->Position(), TVector3d(1, 2, 3));
    EXPECT_NEAR(c->Rotation().RealPart, b->Rotation().RealPart, 1e-15);
    EXPECT_EQ(c->Params()->ReadInteger("X"), 1);

    // A node without Trans and Params resets both.
    TXBSDoc empty;
    // Missing keys mean defaults: the hidden object c becomes visible again.
    c->LoadFromXBS(&empty);
    EXPECT_TRUE(c->DefaultTransform());
    EXPECT_FALSE(c->HasParams());
    EXPECT_TRUE(c->Visible());
}

TEST_F(Object3D, OwnKeysInXml)
{
    TTestBox *b = NewBox();
    b->SetColor(0x00FF8000);
    b->SetPosition(TVector3d(1, 2, 3));
    b->Rotate(TVector3d(0, 0, 1), M_PI / 2);
    TNativeXml xml("root");
    // Without this, values equal to their defaults might be written, and the check for a missing
    // "Vis" below relies on their absence.
    xml.SetWriteOnDefault(false);
    TXmlNode n = xml.Root().NodeNew("Obj");
    b->SaveToXml(n);
    EXPECT_EQ(n.ReadString("Color"), QStringLiteral("$00FF8000"));
    EXPECT_FALSE(n.FindNode("Vis"));
    // XML stores the turn as an angle in degrees, so a quarter turn is 90.
    EXPECT_NEAR(n.FindNode("Trans").ReadFloat("Ang"), 90, 1e-6);

    TTestBox *c = NewBox();
    c->LoadFromXml(n);
    EXPECT_EQ(c->Color(), 0x00FF8000u);
    // Mapping a point compares the whole placement at once, whatever form the rotation was read
    // from.
    ExpectVec(c->ObjectToLocal(TVector3d(1, 0, 0)), b->ObjectToLocal(TVector3d(1, 0, 0)), 1e-6);
}

TEST_F(Object3D, PlacementReadIntoATurnedObjectIsThePlacementRead)
{
    // Stored: moved only (no rotation is written), and moved and turned.
    TTestBox *moved = NewBox();
    moved->SetPosition(TVector3d(1, 2, 3));
    TTestBox *turned = NewBox();
    turned->SetPosition(TVector3d(-4, 0, 9));
    turned->Rotate(TVector3d(1, 0, 0), 0.7);
    for (TTestBox *src : {moved, turned}) {
        TNativeXml xml("root");
        xml.SetWriteOnDefault(false);
        TXmlNode n = xml.Root().NodeNew("Obj");
        src->SaveToXml(n);
        TXBSDoc doc;
        src->SaveToXBS(&doc);
        // Both readers go through the same checks. The lambdas refer to n and doc of this pass and
        // must not outlive it.
        const std::function<void(TObject3D *)> reads[] = {[&](TObject3D *o) { o->LoadFromXml(n); },
                                                         [&](TObject3D *o) { o->LoadFromXBS(&doc); }};
        for (int how = 0; how < 2; ++how) {
            TTestBox *fresh = NewBox();
            reads[how](fresh);
            TTestBox *reused = NewBox();
            // The earlier turn would show through if a stored placement without rotation left the
            // old one in place.
            reused->RotateZ(1.1);
            reads[how](reused);
            // The second read shows that loading is repeatable: a reader that added to the
            // placement would drift here.
            reads[how](reused);
            for (int i = 0; i < 16; ++i) {
                // XML keeps the angle in degrees to 15 digits.
                EXPECT_NEAR(fresh->LocalMatrix().M[i / 4][i % 4], src->LocalMatrix().M[i / 4][i % 4], 1e-6) << how;
                EXPECT_NEAR(reused->LocalMatrix().M[i / 4][i % 4], src->LocalMatrix().M[i / 4][i % 4], 1e-6) << how;
            }
        }
    }
}

TEST_F(Object3D, ADamagedStoredPlacementReadsAsNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // X, Rx, Rw as stored (the other values 0); the expected position's x and
    // whether the rotation read is none.
    const struct
    {
        double X, Rx, Rw;
        double PosX;
    } cases[] = {
        {nan, 0, 1, 0}, {inf, 0, 1, 0}, {5, nan, 1, 5},
        {5, 0, 0, 5},   {5, 1e300, 1e300, 5},
        {5, 0, 2, 5},   // scaled: read as the unit rotation it stands for
    };
    for (const auto &c : cases) {
        TXBSDoc doc;
        TXBSNode *t = doc.NodeNew("Trans");
        t->WriteFloat("X", c.X);
        t->WriteFloat("Rx", c.Rx);
        t->WriteFloat("Rw", c.Rw);
        TTestBox *b = NewBox();
        b->LoadFromXBS(&doc);
        EXPECT_EQ(b->Position().x, c.PosX) << c.X << ' ' << c.Rx << ' ' << c.Rw;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(b->LocalMatrix().M[i / 4][i % 4]));
        // Real part 1 with no imaginary part is the rotation that turns nothing.
        EXPECT_EQ(b->Rotation().RealPart, 1);
        EXPECT_EQ(b->Rotation().ImagPart.Length(), 0);
        // A single NaN in the matrix would spread into the bounds, so they are checked too.
        EXPECT_TRUE(std::isfinite(b->GabMin().x) && std::isfinite(b->GabMax().x));
    }
    // A turn stored through XML with a damaged angle is no turn either.
    TNativeXml xml("root");
    TXmlNode t = xml.Root().NodeNew("Trans");
    t.WriteFloat("Rz", 1);
    // The axis is valid and the angle alone is damaged.
    t.WriteFloat("Ang", inf);
    TTestBox *b = NewBox();
    b->LoadFromXml(xml.Root());
    EXPECT_TRUE(std::isfinite(b->GabMin().x) && std::isfinite(b->GabMax().y));
}

TEST_F(Object3D, BoundsAndDistance)
{
    TTestBox *b = NewBox();
    ExpectVec(b->GCenter(), TVector3d(5, 10, 15));
    // Half the diagonal of the 10 by 20 by 30 box: sqrt(1400) / 2, about 18.7.
    EXPECT_NEAR(b->SphereRad(), std::sqrt(100.0 + 400 + 900) / 2, 1e-12);
    EXPECT_EQ(b->GetMaxSize(), 30);
    b->SetPosition(TVector3d(100, 0, 0));
    ExpectVec(b->GabMin(), TVector3d(100, 0, 0));
    ExpectVec(b->GabMax(), TVector3d(110, 20, 30));
    // The point is in the object's own coordinates: (5, 5, 5) lies inside the box although the box
    // now stands at x 100.
    EXPECT_EQ(b->DistanceToPoint(TVector3d(5, 5, 5)), 0);
    // Only x leaves the box, 13 against 10, so the distance is 3.
    EXPECT_NEAR(b->DistanceToPoint(TVector3d(13, 20, 30)), 3, 1e-12);
}

TEST_F(Object3D, FindOwnersAndCommonOwner)
{
    TTestGroup *g1 = NewGroup();
    TTestGroup *g2 = NewGroup(g1);
    TTestBox *a = NewBox(g2);
    TTestBox *b = NewBox(g1);
    EXPECT_EQ(a->FindOwner(TTestGroup::StaticClass()), g2);
    // A base class matches as well, so the nearest owner g2 is found again.
    EXPECT_EQ(a->FindOwner(T3DObjectList::StaticClass()), g2);
    EXPECT_EQ(a->FindOwnerEquals(TModel3D::StaticClass()), M);
    // a sits one level deeper than b, so the search has to climb past g2.
    EXPECT_EQ(a->FindCommonOwner(b), g1);
    // Passing true creates the section. g2 has none, so the search from a goes on up to g1.
    g1->ParamSectionNode("Door", true);
    EXPECT_EQ(a->FindOwnerByParamSection("Door"), g1);
    // Ownership counts through levels: g1 holds a by way of g2.
    EXPECT_TRUE(a->IsOwner(g1));
    EXPECT_FALSE(g1->IsOwner(a));
    a->SetOwnerIndex(0);
    EXPECT_EQ(a->OwnerIndex(), 0);
}
