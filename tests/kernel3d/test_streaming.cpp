/*
 * Checks that object trees survive being written and read back, both as a binary node document and
 * as XML, plain or compressed. A tree is built in one designer, saved through a document object
 * and loaded into a second designer, then both are flattened into lists and compared. Other tests
 * cover how the class registry maps numbers and names, how UIDs are restored, and how unknown
 * classes, damaged data and too deep nesting are refused. One test pins the exact stored bytes.
 */
#include "Kernel3DTestUtil.h"

#include "platform/Classes.h"
#include "platform/NativeXml.h"

using Streaming = Kernel3DTest;

// Model "Model" (1000) > Objs > Obj TestGroup "G" (ID 3) > Objs > Obj
// TestBox (ID 4), "Vis" false, "Trans" at (1, 0, 0) with the identity rotation.
static const char KERNEL3D_SMALL_TREE_HEX[] =
    "010000ff00100000000000000001000000580100000059010000005a0200000049440200000052770200000052780200"
    "0000527902000000527a030000004f626a03000000566973040000004e616d65040000004f626a730400000054797065"
    "050000004d6f64656c050000005472616e73ffffffff01000000000e00000003000000000d0000000000000004e80300"
    "000b0000000000000006050000004d006f00640065006c000c00000001000000000900000004000000000d0000000000"
    "000004925f01000b0000000000000006010000004700040000000000000003030c000000010000000009000000040000"
    "00000d0000000000000004915f0100040000000000000003040a00000000000000010f00000007000000000100000000"
    "00000005000000000000f03f020000000000000005000000000000000003000000000000000500000000000000000600"
    "000000000000050000000000000000070000000000000005000000000000000008000000000000000500000000000000"
    "00050000000000000005000000000000f03f";

namespace {
// A tree of several classes: a group holding a placed box, a plain list with
// a named, coloured, hidden box and a clone; the whole model is streamed.
void BuildTree(TModel3D *M)
{
    // Creation order matters: the document stream test looks for the placed box at index 0 of the
    // first group and for the hidden one at index 0 of the second.
    auto *g = TObject3D::CreateOwned<TTestGroup>(M);
    g->SetName(QStringLiteral("Группа"));
    g->SetPosition(TVector3d(100, 0, 0));
    auto *b = TObject3D::CreateOwned<TTestBox>(g);
    b->Size.x = 42;
    b->RotateZ(0.25);
    b->SetArtPos(QStringLiteral("12"));
    auto *l = TObject3D::CreateOwned<TTestGroup>(M);
    auto *c = TObject3D::CreateOwned<TTestBox>(l);
    c->SetName(QStringLiteral("Box"));
    c->SetColor(0);
    c->SetVisible(false);
    c->SetUserProperty(QStringLiteral("Width"), 600);
    // The clone refers to a box in another branch, which stands earlier in the tree and is
    // therefore read before the clone.
    auto *k = TObject3D::CreateOwned<T3DObjectClone>(l);
    k->SetOriginal(b);
}

// A copy of one object's state with its depth, so that two trees can be compared as plain lists.
struct Flat
{
    QByteArray Class;
    int UID, OldUID;
    QString Name, ArtPos;
    bool Visible;
    uint32_t Color;
    TVector3d Pos;
    TQuaternion Rot;
    int Depth;
    Variant Width;
};

void Flatten(const T3DObjectList *L, int Depth, std::vector<Flat> &Out)
{
    for (int i = 0; i < L->Count(); ++i) {
        TObject3D *o = L->GetObjectByIndex(i);
        // The values follow the member order of Flat, so a new member has to go in at the same
        // place in both.
        Out.push_back({o->GetRegisteredXml(), o->UID(), o->OldUID(), o->Name(), o->ArtPos(), o->Visible(),
                       o->Color(), o->Position(), o->Rotation(), Depth,
                       o->GetUserProperty(QStringLiteral("Width"))});
        // Children are added right after their owner, before its next sibling. Together with
        // Depth, this order fixes the shape of the tree.
        if (o->List())
            Flatten(static_cast<T3DObjectList *>(o), Depth + 1, Out);
    }
}

void ExpectSameTree(const TModel3D *A, const TModel3D *B, bool SameUIDs, double Eps)
{
    std::vector<Flat> a, b;
    Flatten(A, 0, a);
    Flatten(B, 0, b);
    // The sizes must agree before the loop indexes both vectors. A failed ASSERT returns only from
    // this helper, so the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].Class, b[i].Class);
        if (SameUIDs) {
            EXPECT_EQ(a[i].UID, b[i].UID);
        }
        EXPECT_EQ(a[i].Name, b[i].Name);
        EXPECT_EQ(a[i].ArtPos, b[i].ArtPos);
        EXPECT_EQ(a[i].Visible, b[i].Visible);
        EXPECT_EQ(a[i].Color, b[i].Color);
        EXPECT_EQ(a[i].Depth, b[i].Depth);
        ExpectVec(a[i].Pos, b[i].Pos, Eps);
        // The tree is turned about Z alone, so the real part and the Z component describe the
        // whole rotation.
        EXPECT_NEAR(a[i].Rot.RealPart, b[i].Rot.RealPart, Eps);
        EXPECT_NEAR(a[i].Rot.ImagPart.z, b[i].Rot.ImagPart.z, Eps);
    }
}
} // namespace

TEST_F(Streaming, TreeRoundTripsThroughADocumentStream)
{
    BuildTree(M);
    TXBS3D doc(&DS);
    doc.SaveObj(M, doc.ModelNode());
    TMemoryStream ms;
    doc.SaveToStream(ms);

    TDesigner3D ds2;
    ms.SetPosition(0);
    TXBS3D back(&ds2);
    back.LoadFromStream(ms);
    // This has to be set before LoadToObj, as the UIDs are decided while the objects are read. The
    // second designer is fresh, so the stored UIDs are still free there.
    back.RestoreID = true;
    back.LoadToObj(back.ModelNode(), ds2.Model());
    ExpectSameTree(M, ds2.Model(), true, 0);
    // The loaded objects remember the UIDs they were stored under.
    const TObject3D *c = ds2.Model()->GetObjectByIndex(1)->AsList()->GetObjectByIndex(0);
    EXPECT_EQ(c->OldUID(), c->UID());
    EXPECT_EQ(c->GetUserProperty(QStringLiteral("Width")).AsInteger(), 600);
    EXPECT_EQ(static_cast<const TTestBox *>(ds2.Model()->GetObjectByIndex(0)->AsList()->GetObjectByIndex(0))->Size.x,
              42);
}

TEST_F(Streaming, TreeRoundTripsThroughModelXml)
{
    BuildTree(M);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        TXml3D xml(&DS);
        xml.Doc().SetWriteOnDefault(false);
        xml.SetCompress(compress);
        xml.SaveObj(M, xml.ModelNode());
        TMemoryStream ms;
        // Four bytes in front push the envelope to offset 4, so saving and loading are tested away
        // from the start of the stream.
        ms.WriteBuffer("junk", 4);
        xml.SaveToStream(ms);
        // One comparison covers both modes: the mark must be present when compressing and absent
        // when not.
        EXPECT_EQ(QByteArray(ms.Memory() + 4, 4) == QByteArray("QV80"), compress);
        TDesigner3D ds2;
        TXml3D back(&ds2);
        back.SetRestoreID(true);
        // The envelope is looked for at the stream's position.
        ms.SetPosition(4);
        back.LoadFromStream(ms);
        back.LoadToObj(back.ModelNode(), ds2.Model());
        // Numbers pass through text in XML, hence the tolerance; the binary document is compared
        // with none.
        ExpectSameTree(M, ds2.Model(), true, 1e-6);
        // Loading has moved the position, so it is set back. The XML text must come out readable
        // in both modes.
        ms.SetPosition(4);
        EXPECT_TRUE(back.GetXMLString(ms).contains(QStringLiteral("<Type>TestGroup</Type>")));
    }
}

TEST_F(Streaming, PlainListReadsBackAsTheClassFirstRegisteredUnderItsID)
{
    auto *l = TObject3D::CreateOwned<T3DObjectList>(M);
    TObject3D::CreateOwned<TTestBox>(l);
    TXBS3D doc(&DS);
    doc.SaveObj(l, doc.ModelNode());
    // The number 1000 does not tell a list from a model, so the class changes on reading while the
    // child is kept.
    EXPECT_EQ(doc.ModelNode()->ReadInteger("Type"), 1000);
    TObject3D *back = doc.LoadObj(doc.ModelNode(), NewGroup());
    EXPECT_EQ(back->ClassType(), TModel3D::StaticClass());
    EXPECT_EQ(back->AsList()->Count(), 1);
}

TEST_F(Streaming, RestoreIDWithFreeAndTakenIdentities)
{
    TTestBox *b = TObject3D::CreateOwnedID<TTestBox>(M, 57);
    TXBS3D doc(&DS);
    doc.SaveObj(b, doc.ModelNode());
    doc.RestoreID = true;
    // 57 is taken here: a new UID, the stored one kept as OldUID.
    TObject3D *taken = doc.LoadObj(doc.ModelNode(), M);
    EXPECT_NE(taken->UID(), 57);
    EXPECT_EQ(taken->OldUID(), 57);
    // In a designer where 57 is free the object gets it.
    TDesigner3D ds2;
    TXBS3D doc2(&ds2);
    // The nodes are copied into a document bound to ds2, so that the same stored object can be
    // loaded into the other designer.
    doc2.Assign(&doc);
    doc2.RestoreID = true;
    TObject3D *free = doc2.LoadObj(doc2.ModelNode(), ds2.Model());
    EXPECT_EQ(free->UID(), 57);
    EXPECT_EQ(free->OldUID(), 57);
    // Without RestoreID the stored UID is only remembered.
    doc2.RestoreID = false;
    TObject3D *fresh = doc2.LoadObj(doc2.ModelNode(), ds2.Model());
    EXPECT_NE(fresh->UID(), 57);
    EXPECT_EQ(fresh->OldUID(), 57);
}

TEST_F(Streaming, UnknownClassesAreSkippedWithAMessage)
{
    TXBS3D doc(&DS);
    TXBSNode *objs = doc.NodeNew("Objs");
    // A known box, an unknown 777 and a known group: finding the group at index 1 shows that
    // reading goes on past the skipped entry.
    objs->NodeNew("Obj")->WriteInteger("Type", 90001);
    objs->NodeNew("Obj")->WriteInteger("Type", 777);
    objs->NodeNew("Obj")->WriteInteger("Type", 90002);
    TTestGroup *g = NewGroup();
    doc.IgnoreUnknownObjects = true;
    doc.LoadList(objs, g);
    ASSERT_EQ(g->Count(), 2);
    EXPECT_EQ(g->GetObjectByIndex(1)->ClassType(), TTestGroup::StaticClass());
    EXPECT_EQ(doc.UnknownObjectInfo(), QStringLiteral("class 777 have not been registered"));

    TTestGroup *h = NewGroup();
    doc.IgnoreUnknownObjects = false;
    EXPECT_THROW(doc.LoadList(objs, h), E3DUnknownObj);
    EXPECT_EQ(h->Count(), 1) << "objects made before the failure stay";
    // The list must not be left in its updating state when the exception passes through.
    EXPECT_EQ(h->Updating(), false);

    TXml3D xml(&DS);
    xml.Root().NodeNew("Type").SetValueAsString(QStringLiteral("Nope"));
    try {
        xml.LoadObj(xml.Root(), M);
        FAIL();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("class Nope have not been registered"));
    }
}

TEST_F(Streaming, RegistryFirstMatchRules)
{
    T3DRegisteredClasses &r = T3DRegisteredClasses::Instance();
    // "Model" and "List" share 1000: 1000 reads as the model class.
    EXPECT_EQ(r.Get3DClass(1000), TModel3D::StaticClass());
    // The list class writes the shared 1000 as well, but the names are distinct, so looking up
    // "List" still finds the list class.
    EXPECT_EQ(r.GetStreamID(T3DObjectList::StaticClass()), 1000);
    EXPECT_EQ(r.Get3DClass(QByteArrayView("List")), T3DObjectList::StaticClass());
    // An alias is read, never written.
    EXPECT_EQ(r.Get3DClass(90003), TTestBox::StaticClass());
    EXPECT_EQ(r.GetStreamID(TTestBox::StaticClass()), 90001);
    EXPECT_EQ(r.GetXmlName(TTestBox::StaticClass()), QByteArray("TestBox"));
    // A descendant does not inherit its ancestor's registration.
    EXPECT_FALSE(r.IsRegistered(TTestUnregistered::StaticClass()));
    auto u = TObject3D::Create<TTestUnregistered>(&DS);
    TXBS3D doc(&DS);
    try {
        // The class is checked before the first write, so a refused object leaves no half-written
        // node behind.
        doc.SaveObj(u.get(), doc.ModelNode());
        FAIL();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("class TTestUnregistered have not been registered"));
    }
    EXPECT_EQ(doc.ModelNode()->Count(), 0) << "nothing of the object is written";
}

TEST_F(Streaming, EmptyListWritesEmptyObjsAndFreeListsKeepWorldPlacement)
{
    TTestGroup *g = NewGroup();
    g->SetPosition(TVector3d(0, 50, 0));
    g->RotateX(0.3);
    TXBS3D doc(&DS);
    TTestGroup *e = NewGroup();
    doc.SaveObj(e, doc.ModelNode());
    ASSERT_NE(doc.ModelNode()->FindNode("Objs"), nullptr);
    EXPECT_EQ(doc.ModelNode()->FindNode("Objs")->Count(), 0);

    TTestBox *b = NewBox(g);
    b->SetPosition(TVector3d(1, 2, 3));
    TList3D items;
    items.Add(b);
    TXBSNode *parent = doc.NodeNew("Sel");
    // The box is saved without its owner, so its world matrix goes along: 16 doubles of 8 bytes,
    // 128 in all. The owner is shifted and turned, so keeping the local placement alone would fail
    // the comparison below.
    doc.SaveListGCS(&items, parent);
    ASSERT_EQ(parent->GetNode(0)->FindNode("GMatrix")->DataSize(), 128);
    TList3D loaded;
    doc.LoadListGCS(parent, &loaded);
    ASSERT_EQ(loaded.Count(), 1);
    const TMatrix4 a = loaded[0]->GlobalMatrix(), w = b->GlobalMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.M[i][j], w.M[i][j], 1e-9);
    // The loaded objects are released here, and the list has to be empty again for the count after
    // the failed read to mean anything.
    loaded.FreeAndClear();

    // A damaged matrix block is an error, not a crash.
    parent->GetNode(0)->FindNode("GMatrix")->SetData("x", 1);
    EXPECT_THROW(doc.LoadListGCS(parent, &loaded), EReadError);
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(Streaming, DamagedEnvelopeIsAnError)
{
    TXml3D xml(&DS);
    // The mark makes the reader take the rest as compressed data, and unpacking it then fails.
    QByteArray bad("QV80");
    bad += "not zlib at all";
    TPointerStream s(bad.constData(), bad.size());
    EXPECT_THROW(xml.LoadFromStream(s), Exception);
}

// The stored bytes of a small tree: type codes, key names and their order.
TEST_F(Streaming, SmallTreeBytesAreStable)
{
    // The UIDs go into the bytes and depend on creation order, so making the box first or adding
    // another object before these would change the result.
    auto *g = TObject3D::CreateOwned<TTestGroup>(M);
    g->SetName(QStringLiteral("G"));
    auto *b = TObject3D::CreateOwned<TTestBox>(g);
    b->SetPosition(TVector3d(1, 0, 0));
    b->SetVisible(false);
    TXBS3D doc(&DS);
    doc.SaveObj(M, doc.ModelNode());
    TMemoryStream ms;
    doc.SaveToStream(ms);
    const QByteArray bytes = ms.ToByteArray().toHex();
    // On a mismatch the new bytes are printed in full as hex. Reordering keys or changing a type
    // code shows up here even when a save and reload still agree with each other.
    EXPECT_EQ(bytes, QByteArray(KERNEL3D_SMALL_TREE_HEX)) << bytes.constData();
}

TEST_F(Streaming, DeeplyNestedDocumentIsRefusedWithoutCrash)
{
    TXBS3D doc(&DS);
    TXBSNode *n = doc.ModelNode();
    // Nests ten groups more than the limit, so reading has to stop by counting levels and not by
    // running out of stack.
    for (int i = 0; i < kMax3DTreeDepth + 10; ++i) {
        n->WriteInteger("Type", 90002);
        n = n->NodeNew("Objs")->NodeNew("Obj");
    }
    TTestGroup *g = NewGroup();
    EXPECT_THROW(doc.LoadObj(doc.ModelNode(), g), EReadError);
    // The exception passes through all the open levels and must end the update on g as well.
    EXPECT_FALSE(g->Updating());
    // What was read stays in the tree and is freed with it.
    EXPECT_EQ(g->Count(), 1);
}
