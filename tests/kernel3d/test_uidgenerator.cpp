#include "Kernel3DTestUtil.h"

#include "platform/NativeXml.h"

using UIDGen = Kernel3DTest;

TEST_F(UIDGen, IssuesInCreationOrderAndPlantsRequestedIDs)
{
    // The model root holds 1 and its temporary area 2.
    EXPECT_EQ(M->UID(), 1);
    EXPECT_EQ(M->Temp()->UID(), 2);
    TUIDGenerator *g = DS.UIDGen();
    TTestBox *a = NewBox();
    TTestBox *b = NewBox();
    EXPECT_EQ(a->UID(), 3);
    EXPECT_EQ(b->UID(), 4);
    EXPECT_EQ(g->CurrentValue(), 5);

    TTestBox *c = TObject3D::CreateOwnedID<TTestBox>(M, 10);
    EXPECT_EQ(c->UID(), 10);
    EXPECT_EQ(g->CurrentValue(), 11);
    EXPECT_EQ(NewBox()->UID(), 11);

    // A taken UID is replaced by a fresh one; the first holder keeps its entry.
    TTestBox *d = TObject3D::CreateOwnedID<TTestBox>(M, 10);
    EXPECT_EQ(d->UID(), 12);
    EXPECT_EQ(g->GetObjectByID(10), c);

    // A UID below the counter lands in sorted place.
    TTestBox *e = TObject3D::CreateOwnedID<TTestBox>(M, 7);
    EXPECT_EQ(e->UID(), 7);
    EXPECT_EQ(g->IndexOf(7) + 1, g->IndexOf(10));
    EXPECT_EQ(g->CurrentValue(), 13);
}

TEST_F(UIDGen, ReleasedEntriesResolveToNilAndAreReused)
{
    TUIDGenerator *g = DS.UIDGen();
    TTestBox *a = NewBox();
    const int id = a->UID();
    a->Free();
    EXPECT_EQ(g->GetObjectByID(id), nullptr);
    EXPECT_EQ(g->DeletedCount(), 1);
    // A fresh object never reuses the released UID ...
    EXPECT_NE(NewBox()->UID(), id);
    // ... but an object loaded with it takes the released entry over.
    TTestBox *b = TObject3D::CreateOwnedID<TTestBox>(M, id);
    EXPECT_EQ(b->UID(), id);
    EXPECT_EQ(g->GetObjectByID(id), b);
    EXPECT_EQ(g->DeletedCount(), 0);
}

TEST_F(UIDGen, HundredthReleaseCompactsAndResetsTheCounter)
{
    TUIDGenerator *g = DS.UIDGen();
    std::vector<TTestBox *> boxes;
    for (int i = 0; i < 150; ++i)
        boxes.push_back(NewBox());
    const int keep = boxes[10]->UID();
    // Free all but one, newest first, so that the highest survivor is `keep`.
    for (int i = 149; i >= 0; --i)
        if (i != 10)
            boxes[size_t(i)]->Free();
    // 149 releases: one compaction after 100, 49 pending.
    EXPECT_EQ(g->DeletedCount(), 49);
    g->RemoveDeleted();
    EXPECT_EQ(g->Count(), 3);   // model, temporary area, keep
    EXPECT_EQ(g->CurrentValue(), keep + 1);
    EXPECT_EQ(g->GetObjectByID(keep), boxes[10]);
}

TEST(UIDGenerator, LowestEntryIsReleasedLikeAnyOther)
{
    // A designer's model holds UID 1; freeing the designer's tree must leave
    // no entry behind, whatever its place in the registry.
    auto ds = std::make_unique<TDesigner3D>();
    auto free = TObject3D::Create<TTestBox>(ds.get());
    const int rootID = ds->Model()->UID();
    ASSERT_EQ(rootID, 1);
    auto obj = TObject3D::CreateID<TTestBox>(ds.get(), 0);
    EXPECT_EQ(ds->UIDGen()->GetObjectByID(rootID), ds->Model());
    // Objects made without a designer are not registered at all.
    EXPECT_EQ(TObject3D::Create<TTestBox>(nullptr)->UID(), 0);
    free.reset();
    obj.reset();
    EXPECT_EQ(ds->UIDGen()->DeletedCount(), 2);
}

TEST_F(UIDGen, FindByClassReturnsHighestUIDAndCounterRules)
{
    TUIDGenerator *g = DS.UIDGen();
    NewBox();
    TTestGroup *grp = NewGroup();
    TTestBox *last = NewBox(grp);
    EXPECT_EQ(g->FindObject(TTestBox::StaticClass()), last);
    EXPECT_EQ(g->FindObject(TTestGroup::StaticClass()), grp);
    EXPECT_EQ(DS.FindObject(TModel3D::StaticClass()), M);
    EXPECT_EQ(g->FindObject(TTestUnregistered::StaticClass()), nullptr);

    const int before = g->CurrentValue();
    EXPECT_THROW(g->IncCounter(-1), E3DError);
    EXPECT_EQ(g->CurrentValue(), before);
    g->IncCounter(99);
    EXPECT_EQ(g->CurrentValue(), before + 99);
    g->ResetCounter();
    EXPECT_EQ(g->CurrentValue(), last->UID() + 1);
}

TEST_F(UIDGen, TemporaryObjectsAreNeverRegistered)
{
    auto t = TObject3D::CreateTemp<TTestBox>(&DS);
    EXPECT_EQ(t->UID(), -1);
    EXPECT_EQ(DS.UIDGen()->Count(), 2);
    t.reset();
    EXPECT_EQ(DS.UIDGen()->DeletedCount(), 0);
}

TEST_F(UIDGen, UIDListResolvesPacksAndWalks)
{
    TUIDList list(M);
    TTestBox *a = NewBox();
    TTestGroup *g = NewGroup();
    TTestBox *b = NewBox(g);
    list.Add(a);
    list.Add(g);
    list.Add(b);
    list.Add(a);
    EXPECT_EQ(list.GetObject(2), b);

    std::vector<TObject3D *> seen;
    list.DoAction([&](TObject3D *o) { seen.push_back(o); }, TTestBox::StaticClass());
    EXPECT_EQ(seen, (std::vector<TObject3D *>{a, b, a}));

    a->Free();
    seen.clear();
    list.DoAction([&](TObject3D *o) { seen.push_back(o); });
    EXPECT_EQ(seen, (std::vector<TObject3D *>{b, g}));
    seen.clear();
    for (TObject3D *o : list.GetEnumerator())
        seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<TObject3D *>{g, b}));

    g->Free();   // frees b with it
    list.Pack();
    EXPECT_EQ(list.Count(), 0);

    TUIDList unbound;
    unbound.Add(5);
    EXPECT_THROW(unbound.GetObject(0), E3DError);
    EXPECT_THROW(unbound.GetEnumerator(), E3DError);
}

TEST(UIDList, SavesToXBSWithoutZeroAndToXmlWithIt)
{
    TUIDList l;
    l.Add(7);
    l.Add(0);
    l.Add(9);

    TXBSDoc doc;
    l.SaveToXBS(&doc);
    TUIDList x;
    x.LoadFromXBS(&doc);
    ASSERT_EQ(x.Count(), 2);
    EXPECT_EQ(x.GetIDs(0), 7);
    EXPECT_EQ(x.GetIDs(1), 9);

    TNativeXml xml("root");
    xml.SetWriteOnDefault(false);
    l.SaveToXml(xml.Root());
    TNativeXml back("root");
    back.LoadFromBytes(xml.SaveToBytes());
    TUIDList y;
    y.LoadFromXml(back.Root());
    ASSERT_EQ(y.Count(), 3);
    EXPECT_EQ(y.GetIDs(1), 0);
    EXPECT_EQ(y.GetIDs(2), 9);

    y.LoadFromXBS(nullptr);
    EXPECT_EQ(y.Count(), 0);
    x.LoadFromXml(TXmlNode());
    EXPECT_EQ(x.Count(), 0);
}

TEST_F(UIDGen, MassReleaseKeepsLookupsAndCounterRight)
{
    TUIDGenerator *g = DS.UIDGen();
    TTestGroup *grp = NewGroup();
    std::vector<int> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(NewBox(grp)->UID());
    TTestBox *survivor = NewBox();
    // Freed last to first, as Clear does: ten compactions.
    grp->Clear();
    EXPECT_EQ(g->DeletedCount(), 0);
    for (int id : ids)
        EXPECT_EQ(g->GetObjectByID(id), nullptr);
    EXPECT_EQ(g->GetObjectByID(survivor->UID()), survivor);
    EXPECT_EQ(g->Count(), 4);   // model, temporary area, group, survivor
    EXPECT_EQ(g->CurrentValue(), survivor->UID() + 1);
    // A compacted-away UID can be planted again, in sorted place.
    TTestBox *back = TObject3D::CreateOwnedID<TTestBox>(M, ids[500]);
    EXPECT_EQ(back->UID(), ids[500]);
    EXPECT_EQ(g->GetObjectByID(ids[500]), back);
    EXPECT_EQ(g->FindObject(TTestBox::StaticClass()), survivor);
    g->RemoveDeleted();
    EXPECT_EQ(g->Count(), 5);
    EXPECT_EQ(g->GetObjectByID(ids[500]), back);
    EXPECT_EQ(g->GetObjectByID(grp->UID()), grp);
}
