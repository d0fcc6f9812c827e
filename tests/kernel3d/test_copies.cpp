/*
 * Exercises the 3D kernel's object copying through the fixture's designer DS and model M. User
 * properties come first, because Assign and the clones have to carry them or the object's own keys
 * along. The copy tests then compare UIDs, since a copy must stay distinguishable from its source
 * within one designer. Replacement is checked by position in the owner's list, and the debug dump
 * by its returned length.
 */
#include "Kernel3DTestUtil.h"

using Copies = Kernel3DTest;

TEST_F(Copies, UserPropertiesLiveInTheUserSection)
{
    TTestBox *b = NewBox();
    EXPECT_FALSE(b->HasParams());
    b->SetUserProperty(QStringLiteral("Width"), 600);
    ASSERT_TRUE(b->HasParams());
    // This pointer is used again after later writes, so the section node must stay in place while
    // its properties change.
    TXBSNode *user = b->ParamSectionNode("User", false);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->Count(), 1);
    EXPECT_EQ(user->GetNode(0)->Name(), QByteArray("Var"));
    EXPECT_EQ(b->GetUserProperty(QStringLiteral("Width")).AsInteger(), 600);
    // Writing an existing key overwrites it: the count stays 1 and the value goes from 600 to 700.
    b->SetUserProperty(QStringLiteral("Width"), 700);
    EXPECT_EQ(b->UserPropCount(), 1);
    EXPECT_EQ(b->GetUserProperty(0).AsInteger(), 700) << "a numeric key selects by index";
    EXPECT_TRUE(b->GetUserProperty(QStringLiteral("0")).IsEmpty()) << "a text key selects by name";
    b->SetUserPropertyVariants(QStringLiteral("Width"), QStringLiteral("600;700"));
    EXPECT_EQ(b->GetUserPropertyVariants(0), QStringLiteral("600;700"));
    // A null string removes the Variants node instead of leaving an empty one behind.
    b->SetUserPropertyVariants(0, QString());
    EXPECT_EQ(user->GetNode(0)->FindNode("Variants"), nullptr);
    b->SetUserPropertyName(0, QStringLiteral("W"));
    EXPECT_EQ(b->GetUserPropertyName(0), QStringLiteral("W"));
    // Only index 0 exists here. An index out of range throws, whereas an unknown text key gives an
    // empty value.
    EXPECT_THROW(b->GetUserPropertyName(3), EListError);
    // Unassigned deletes the property; the empty section and store remain.
    b->SetUserProperty(QStringLiteral("W"), Variant());
    EXPECT_EQ(b->UserPropCount(), 0);
    EXPECT_TRUE(b->HasParams());
    // User is the only section, so removing it also ends the store and HasParams turns false.
    b->ParamRemoveSection("User");
    EXPECT_FALSE(b->HasParams());
}

TEST_F(Copies, AssignCopiesOwnKeysAndTheStore)
{
    TTestBox *a = NewBox();
    a->SetName(QStringLiteral("A"));
    a->Size.x = 5;
    a->SetUserProperty(QStringLiteral("K"), 1);
    TTestBox *b = NewBox();
    b->Assign(a);
    EXPECT_EQ(b->Name(), QStringLiteral("A"));
    EXPECT_EQ(b->Size.x, 5);
    EXPECT_EQ(b->GetUserProperty(QStringLiteral("K")).AsInteger(), 1);
    EXPECT_NE(b->UID(), a->UID());
    TTestBox *c = NewBox();
    // c has no store, so b loses the one it took from a: Assign replaces properties and does not
    // merge them.
    b->Assign(c);
    EXPECT_FALSE(b->HasParams());
}

TEST_F(Copies, CloneCopiesTheSubtreeWithNewUIDs)
{
    TTestGroup *g = NewGroup();
    std::vector<TTestBox *> kids;
    // The names "0", "1" and "2" let the loop below prove that the clone keeps the child order.
    for (int i = 0; i < 3; ++i) {
        kids.push_back(NewBox(g));
        kids.back()->SetName(QString::number(i));
    }
    auto copy = g->Clone();
    EXPECT_EQ(copy->Owner(), nullptr);
    // OldUID links each copy back to its source, at the root and for every child.
    EXPECT_EQ(copy->OldUID(), g->UID());
    auto *cl = copy->AsList();
    ASSERT_EQ(cl->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        TObject3D *c = cl->GetObjectByIndex(i);
        EXPECT_EQ(c->Name(), QString::number(i));
        EXPECT_NE(c->UID(), kids[size_t(i)]->UID());
        EXPECT_EQ(c->OldUID(), kids[size_t(i)]->UID());
        EXPECT_EQ(c->ClassType(), TTestBox::StaticClass());
    }
    // An unregistered class clones too.
    auto *u = TObject3D::CreateOwned<TTestUnregistered>(M);
    EXPECT_EQ(u->Clone()->ClassType(), TTestUnregistered::StaticClass());
}

TEST_F(Copies, CloneWithIDKeepsFreeUIDsOnly)
{
    TTestBox *b = NewBox();
    // b already holds its UID in DS, so the clone gets another; the empty second designer can keep
    // the number.
    auto same = b->CloneWithID(&DS);
    EXPECT_NE(same->UID(), b->UID());
    TDesigner3D other;
    auto there = b->CloneWithID(&other);
    EXPECT_EQ(there->UID(), b->UID());
    EXPECT_EQ(there->DS(), &other);
    auto temp = b->CloneTemp();
    EXPECT_EQ(temp->UID(), -1);
    EXPECT_EQ(static_cast<TTestBox *>(temp.get())->Size.x, b->Size.x);
}

TEST_F(Copies, ReplaceKeepsPlaceAndReversesChildren)
{
    TTestBox *before = NewBox();
    TTestGroup *g = NewGroup();
    TTestBox *after = NewBox();
    TTestBox *a = NewBox(g);
    TTestBox *b = NewBox(g);
    TTestBox *c = NewBox(g);
    // Taken before the call, as the lookup below needs the number once g has been replaced.
    const int gid = g->UID();
    // The children a, b, c arrive in the new group as c, b, a, while the group keeps index 1
    // between its neighbours.
    TObject3D *r = g->Replace(TObject3D::Create<TTestGroup>(&DS), false);
    EXPECT_EQ(M->GetObjectByIndex(0), before);
    EXPECT_EQ(M->GetObjectByIndex(1), r);
    EXPECT_EQ(M->GetObjectByIndex(2), after);
    ASSERT_EQ(r->AsList()->Count(), 3);
    EXPECT_EQ(r->AsList()->GetObjectByIndex(0), c);
    EXPECT_EQ(r->AsList()->GetObjectByIndex(1), b);
    EXPECT_EQ(r->AsList()->GetObjectByIndex(2), a);
    EXPECT_EQ(DS.FindObject(gid), nullptr);

    before->SetName(QStringLiteral("B"));
    TObject3D *r2 = before->Replace(TTestUnregistered::StaticClass());
    EXPECT_EQ(r2->Name(), QStringLiteral("B"));
    EXPECT_EQ(M->GetObjectByIndex(0), r2);
}

TEST_F(Copies, DebugWriteReportsTheFullSize)
{
    TTestBox *b = NewBox();
    const int size = b->DebugWrite(nullptr, 0);
    EXPECT_GT(size, 0);
    std::vector<char> buf(8, 'x');
    // With room for 8 bytes the result equals that of the null call, so a caller can measure first
    // and then allocate.
    EXPECT_EQ(b->DebugWrite(buf.data(), 8), size);
    EXPECT_NE(buf[0], 'x');
}
