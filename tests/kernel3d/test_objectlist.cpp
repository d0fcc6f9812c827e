/*
 * Checks how object containers measure, order, search, move and free their children, and how
 * clones follow the object they show. Each test builds a small tree of groups and boxes under the
 * fixture's model M, then reads the boxes back or compares visiting orders. A box from NewBox
 * measures 10 by 20 by 30, which is where most expected corners come from. Two rules return
 * throughout: boxes are recalculated through every level up to the model, and freeing an object
 * also ends its registration in the designer, its selection and the references to it.
 */
#include "Kernel3DTestUtil.h"
#include <functional>

using ObjectList = Kernel3DTest;

TEST_F(ObjectList, PlaceholderBoxesOfEmptyLists)
{
    // The root's placeholder is up to 1000 and gives no size.
    TDesigner3D ds;
    TModel3D *m = ds.Model();
    ExpectVec(m->GMin(), TVector3d(0, 0, 0));
    ExpectVec(m->GMax(), TVector3d(1000, 1000, 1000));
    EXPECT_FALSE(m->HasFlag(o3fSize));
    ExpectVec(m->GCenter(), TVector3d(0, 0, 0));
    EXPECT_EQ(m->SphereRad(), 0);
    // An empty group falls back to a unit box, not to the large one of the root.
    TTestGroup *g = NewGroup();
    ExpectVec(g->GMax(), TVector3d(1, 1, 1));
}

TEST_F(ObjectList, BoxGrowsFromChildrenThroughTheirPlacement)
{
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    // At x 5 the box spans 5 to 15. Nothing here asks for a recalculation, so moving or resizing a
    // child has to reach both the group and the model by itself; with size 1 the far side becomes
    // 5 + 1 = 6.
    b->SetPosition(TVector3d(5, 0, 0));
    ExpectVec(g->GMin(), TVector3d(5, 0, 0));
    ExpectVec(g->GMax(), TVector3d(15, 20, 30));
    ExpectVec(M->GMax(), TVector3d(15, 20, 30));
    b->SetSize(TVector3d(1, 1, 1));
    ExpectVec(M->GMax(), TVector3d(6, 1, 1));

    TVector3d a, c;
    // With its one child hidden the group has nothing visible to measure, so the result is false.
    b->SetVisible(false);
    EXPECT_FALSE(g->CalculateGabaritsVisibleObjects(a, c, IdentityMatrix));
}

TEST_F(ObjectList, CountIndexAndMoves)
{
    TTestGroup *g = NewGroup();
    TTestBox *a = NewBox(g);
    TTestBox *b = NewBox(g);
    TTestBox *c = NewBox(g);
    try {
        // SetCount can only shrink a list, as it has no class to create new objects from. FAIL()
        // returns from the test instead of throwing, so the catch block sees nothing but the
        // list's own error.
        g->SetCount(4);
        FAIL();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can not change 3d objects count."));
    }
    EXPECT_THROW(g->SetCount(-1), E3DError);
    // An index past the end is cut to the last place. The order a, b, c becomes b, c, a, and index
    // 3 is already out of range when reading.
    g->ChangeObjectIndex(a, 99);
    EXPECT_EQ(g->GetObjectByIndex(2), a);
    EXPECT_EQ(g->GetObjectByIndex(0), b);
    EXPECT_THROW(g->GetObjectByIndex(3), EListError);
    // The ID is read first because SetCount(1) keeps b and destroys c and a; the pointer c must
    // not be used after that.
    const int cid = c->UID();
    g->SetCount(1);
    EXPECT_EQ(g->Count(), 1);
    EXPECT_EQ(DS.FindObject(cid), nullptr);
    g->SetCount(0);
    EXPECT_EQ(g->Count(), 0);
}

TEST_F(ObjectList, SearchesInPreOrder)
{
    TTestGroup *g = NewGroup();
    TTestBox *deep = NewBox(g);
    TTestBox *top = NewBox();
    // The flat search sees the direct children g and top. The deep one enters g before it goes on
    // to top, so it meets the nested box first.
    EXPECT_EQ(M->FindChild(TTestBox::StaticClass(), false), top);
    EXPECT_EQ(M->FindChild(TTestBox::StaticClass(), true), deep);
    EXPECT_EQ(M->FindChild(deep->UID(), true), deep);
    EXPECT_EQ(M->FindChild(deep->UID(), false), nullptr);
    // FindChildEquals wants exactly the given class, and the tree holds no plain list. FindChild
    // also accepts derived classes and so returns the group.
    EXPECT_EQ(M->FindChildEquals(T3DObjectList::StaticClass(), true), nullptr);
    EXPECT_EQ(M->FindChild(T3DObjectList::StaticClass(), true), g);

    TList3D found;
    M->GetObjectsList(TTestBox::StaticClass(), &found);
    EXPECT_EQ(found.Count(), 2);
}

TEST_F(ObjectList, DoActionVisitsLastToFirstListsBeforeChildren)
{
    TTestGroup *g1 = NewGroup();
    TTestBox *a = NewBox(g1);
    TTestGroup *g2 = NewGroup();
    TTestGroup *g3 = NewGroup(g2);
    TTestBox *b = NewBox(g3);
    std::vector<TObject3D *> seen;
    M->DoAction([&](TObject3D *o) { seen.push_back(o); }, TTestGroup::StaticClass());
    // The tree is g1 with a, and g2 with g3 with b. Each level runs from last to first, but a
    // parent still comes before its own children. The class filter decides what is reported, not
    // where the walk descends: below, b is found although g2 and g3 are no boxes.
    EXPECT_EQ(seen, (std::vector<TObject3D *>{g2, g3, g1}));
    seen.clear();
    M->DoAction([&](TObject3D *o) { seen.push_back(o); });
    EXPECT_EQ(seen, (std::vector<TObject3D *>{g2, g3, b, g1, a}));

    TList3D l;
    l.Add(g1);
    l.Add(g2);
    seen.clear();
    l.DoAction([&](TObject3D *o) { seen.push_back(o); }, TTestBox::StaticClass());
    EXPECT_EQ(seen, (std::vector<TObject3D *>{b, a}));
}

TEST_F(ObjectList, EnumerationsFollowPreOrderAndFilters)
{
    TTestGroup *empty = NewGroup();
    TTestBox *box = NewBox();
    std::vector<TObject3D *> seen;
    for (TObject3D *o : M->GetEnumerator())
        seen.push_back(o);
    // Enumeration runs first to last, the reverse of DoAction.
    EXPECT_EQ(seen, (std::vector<TObject3D *>{empty, box}));

    auto *plain = TObject3D::CreateOwned<T3DObjectList>(M);
    TTestGroup *inner = NewGroup(plain);
    TTestBox *innerBox = NewBox(inner);
    seen.clear();
    // The plain list is no TTestGroup and is left out, yet its content is still searched and
    // yields inner.
    for (TObject3D *o : M->Enumerate(TTestGroup::StaticClass()))
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<TObject3D *>{empty, inner}));
    seen.clear();
    for (TObject3D *o : plain->GetEnumerator())
        seen.push_back(o);
    // The starting list is not part of its own enumeration.
    EXPECT_EQ(seen, (std::vector<TObject3D *>{inner, innerBox}));
    seen.clear();
    // Children stays on one level: empty, box and plain, without inner and innerBox.
    for (TObject3D *o : M->Children())
        seen.push_back(o);
    EXPECT_EQ(seen.size(), 3u);
    // An enumerator serves again after Reset.
    auto e = M->Enumerate(TTestBox::StaticClass());
    int n = 0;
    while (e.MoveNext())
        ++n;
    e.Reset();
    while (e.MoveNext())
        ++n;
    // Each pass finds box and innerBox, so two passes give 4.
    EXPECT_EQ(n, 4);
}

TEST_F(ObjectList, ClearAndDeleteSelectionLeaveTheSelectionClean)
{
    TTestGroup *g = NewGroup();
    TTestBox *a = NewBox(g);
    TTestGroup *sub = NewGroup(g);
    TTestBox *b = NewBox(sub);
    TTestBox *c = NewBox(sub);
    b->SetSelected(true);
    a->SetHighlighted(true);
    // Deletion reaches into nested groups: b goes from sub, while a stays because it is
    // highlighted and not selected.
    g->DeleteSelection();
    EXPECT_EQ(sub->Count(), 1);
    EXPECT_EQ(sub->GetObjectByIndex(0), c);
    c->SetSelected(true);
    // At this point a is still highlighted and c selected. Clearing the group must also take them
    // off the model's counts, which would otherwise include freed objects.
    g->Clear();
    EXPECT_EQ(M->SelectionCount(), 0);
    EXPECT_EQ(M->HighlightCount(), 0);
    ExpectVec(g->GMax(), TVector3d(1, 1, 1));
}

TEST_F(ObjectList, AddChildrenKeepsOrderAndCopiesGetNewIDs)
{
    TTestGroup *src = NewGroup();
    TTestBox *a = NewBox(src);
    TTestBox *b = NewBox(src);
    TTestGroup *dst = NewGroup();
    // The objects themselves move: the pointers stay valid, the owner changes and the source ends
    // up empty.
    dst->AddChildren(src);
    EXPECT_EQ(src->Count(), 0);
    ASSERT_EQ(dst->Count(), 2);
    EXPECT_EQ(dst->GetObjectByIndex(0), a);
    EXPECT_EQ(a->Owner(), dst);
    TTestGroup *copies = NewGroup();
    copies->AddChildrenCopies(dst);
    ASSERT_EQ(copies->Count(), 2);
    EXPECT_NE(copies->GetObjectByIndex(1)->UID(), b->UID());
    // A copy remembers the ID of its source in OldUID, which allows old references to be matched
    // to new objects.
    EXPECT_EQ(copies->GetObjectByIndex(1)->OldUID(), b->UID());
}

TEST_F(ObjectList, PlainListBoxAndFreeAndClear)
{
    TList3D l;
    TVector3d a, b;
    // The result is false for an empty list, but both corners are still filled, with a box from -1
    // to 1.
    EXPECT_FALSE(l.CalcGabarit(a, b, IdentityMatrix));
    ExpectVec(a, TVector3d(-1, -1, -1));
    ExpectVec(b, TVector3d(1, 1, 1));
    TTestBox *x = NewBox();
    x->SetPosition(TVector3d(10, 0, 0));
    l.Add(x);
    EXPECT_TRUE(l.CalcGabarit(a, b, IdentityMatrix));
    ExpectVec(a, TVector3d(10, 0, 0));
    ExpectVec(b, TVector3d(20, 20, 30));

    // FreeAndClear frees placed and free objects alike.
    l.Add(TObject3D::Create<TTestBox>(&DS).release());
    const int id = x->UID();
    l.FreeAndClear();
    EXPECT_EQ(l.Count(), 0);
    // Freeing the placed box through the list also removed it from the model.
    EXPECT_EQ(M->Count(), 0);
    EXPECT_EQ(DS.FindObject(id), nullptr);
}

TEST_F(ObjectList, ReferencesAndClones)
{
    TTestBox *src = NewBox();
    TObject3DID ref(src);
    EXPECT_EQ(ref.GetObject(), src);
    EXPECT_EQ(TObject3DID().GetObject(), nullptr);
    // A fresh ID that no object carries resolves to null.
    EXPECT_EQ(TObject3DID::CreateGen(DS.UIDGen()).GetObject(), nullptr);

    auto *clone = TObject3D::CreateOwned<T3DObjectClone>(M);
    ExpectVec(clone->GMax(), TVector3d(1, 1, 1));
    EXPECT_FALSE(clone->HasFlag(o3fSize));
    TVector3d a, b;
    // Without an original the clone reports failure, yet still hands out the unit box.
    EXPECT_FALSE(clone->CalculateGabarits(a, b, IdentityMatrix));
    ExpectVec(b, TVector3d(1, 1, 1));
    clone->SetOriginal(src);
    ExpectVec(clone->GMax(), TVector3d(10, 20, 30));
    // Freeing the original must reset both the reference and the clone, or they would keep a
    // dangling pointer.
    src->Free();
    EXPECT_EQ(ref.GetObject(), nullptr);
    EXPECT_EQ(clone->Original(), nullptr);
}

TEST_F(ObjectList, CloneCyclesAreRefused)
{
    // Each case sets up objects and names the clone and the source that would
    // close a cycle.
    struct Case
    {
        const char *name;
        // The objects are built when the case runs, not when the table is set up, so each case
        // adds its own to the same model.
        std::function<std::pair<T3DObjectClone *, TObject3D *>()> make;
    };
    const Case cases[] = {
        {"itself",
         [&] {
             auto *c = TObject3D::CreateOwned<T3DObjectClone>(M);
             return std::pair<T3DObjectClone *, TObject3D *>{c, c};
         }},
        {"each other",
         [&] {
             auto *a = TObject3D::CreateOwned<T3DObjectClone>(M);
             auto *b = TObject3D::CreateOwned<T3DObjectClone>(M);
             b->SetOriginal(a);
             return std::pair<T3DObjectClone *, TObject3D *>{a, b};
         }},
        {"its own group",
         [&] {
             TTestGroup *g = NewGroup();
             NewBox(g);
             // The clone sits two levels below g, so the check has to look further than the direct
             // owner.
             auto *c = TObject3D::CreateOwned<T3DObjectClone>(NewGroup(g));
             return std::pair<T3DObjectClone *, TObject3D *>{c, g};
         }},
        {"through a group",
         [&] {
             TTestGroup *g = NewGroup();
             auto *a = TObject3D::CreateOwned<T3DObjectClone>(M);
             auto *b = TObject3D::CreateOwned<T3DObjectClone>(g);
             // If a then showed g, the chain would be a, g, b and a again.
             b->SetOriginal(a);
             return std::pair<T3DObjectClone *, TObject3D *>{a, g};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto [clone, source] = c.make();
        EXPECT_THROW(clone->SetOriginal(source), E3DError);
        // A refused call leaves the clone as it was, with no original and the placeholder box.
        EXPECT_EQ(clone->Original(), nullptr);
        ExpectVec(clone->GMax(), TVector3d(1, 1, 1));
    }

    // Two clones of one box are no cycle.
    TTestBox *box = NewBox();
    auto *a = TObject3D::CreateOwned<T3DObjectClone>(M);
    auto *b = TObject3D::CreateOwned<T3DObjectClone>(M);
    a->SetOriginal(box);
    // A clone of a clone is allowed; b takes its size from box by way of a.
    b->SetOriginal(a);
    ExpectVec(b->GMax(), TVector3d(10, 20, 30));
}

TEST_F(ObjectList, CycleMadeByAMoveShowsNothing)
{
    // The clone shows g2; then its group moves into g2.
    TTestGroup *g1 = NewGroup();
    TTestGroup *g2 = NewGroup();
    NewBox(g2);
    auto *c = TObject3D::CreateOwned<T3DObjectClone>(g1);
    c->SetOriginal(g2);
    // SetOwner does not refuse the move, so the loop g2, g1, c, g2 now exists and measuring and
    // drawing have to break it themselves.
    g1->SetOwner(g2);
    c->SizeChanged();
    ExpectVec(g2->GMax(), TVector3d(10, 20, 30));
    // Nothing is expected of the drawing except that both calls return instead of recursing
    // without end.
    TNullRenderer r;
    c->Draw(&r);
    M->Draw(&r);
}
