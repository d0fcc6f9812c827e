// The price base tree: groups and their codes, finders, editing, renaming
// and the upkeep of accompanying links.
#include "CostingFixtures.h"

#include <gtest/gtest.h>

// Groups are found by their full path, ignoring case, and a path can exist only once. Codes are
// given out by the base in order of creation, while new subgroups go to the front, so code order
// and position differ.
TEST(CostingTree, GroupsPathsAndCodes)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    EXPECT_EQ(b.ImjSklada, QStringLiteral("База материалов"));
    ASSERT_TRUE(b.AddNewGruppa(QStringLiteral("Плиты")));
    EXPECT_FALSE(b.AddNewGruppa(QStringLiteral("ПЛИТЫ")));   // a path already there
    EXPECT_EQ(b.Count(), 1);
    TGruppa *plity = b.Items(0);
    TGruppa *ldsp = plity->AddGruppaInGruppa(QStringLiteral("ЛДСП"));
    TGruppa *mdf = plity->AddGruppaInGruppa(QStringLiteral("МДФ"));
    EXPECT_EQ(ldsp->fullimj, QStringLiteral("Плиты/ЛДСП"));
    // Inserted at the front, coded in creation order.
    EXPECT_EQ(plity->Items(0), mdf);
    EXPECT_EQ(plity->Items(1), ldsp);
    EXPECT_EQ(plity->kodG, 1);
    EXPECT_EQ(ldsp->kodG, 2);
    EXPECT_EQ(mdf->kodG, 3);
    TGruppa *g = nullptr;
    ASSERT_TRUE(b.FindGruppa(QStringLiteral("плиты/лдсп"), g));
    EXPECT_EQ(g, ldsp);
    EXPECT_FALSE(b.FindGruppa(QStringLiteral("Плиты/ДСП"), g));
    // A failed search sets g to the base's NilGruppa and not to a null pointer, so callers have to
    // test the returned bool.
    EXPECT_EQ(g, b.NilGruppa.get());
    EXPECT_EQ(b.FindParendGruppa(ldsp), plity);
    EXPECT_EQ(b.FindParendGruppa(plity), nullptr);
    // A new base starts the codes again.
    TBaza b2(3, ctx);
    // The number given to the constructor selects the default name. The context is shared with the
    // first base, yet the codes begin at 1, so they are counted per base.
    EXPECT_EQ(b2.ImjSklada, QStringLiteral("База расходов"));
    b2.AddNewGruppa(QStringLiteral("X"));
    EXPECT_EQ(b2.Items(0)->kodG, 1);
}

TEST(CostingTree, AddingAndRemovingItems)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("Плиты"));
    // The name is stored trimmed, and a code of eight zeros is stored as empty. The three calls
    // after it are refused for a repeated name, a negative value and an unknown group; the counts
    // below show that none of them left an item behind.
    EXPECT_TRUE(b.AddGRNMat(QStringLiteral("Плиты"), QStringLiteral(" Дуб "), QStringLiteral("м2"), 1, 10, 1,
                            QStringLiteral("00000000")));
    EXPECT_FALSE(b.AddGRNMat(QStringLiteral("Плиты"), QStringLiteral("Дуб"), QStringLiteral("м2"), 1, 10, 1, {}));
    EXPECT_FALSE(b.AddGRNMat(QStringLiteral("Плиты"), QStringLiteral("Бук"), QStringLiteral("м2"), -1, 10, 1, {}));
    EXPECT_FALSE(b.AddGRNMat(QStringLiteral("Нет"), QStringLiteral("Бук"), QStringLiteral("м2"), 1, 10, 1, {}));
    auto *dub = static_cast<TZapisMaterial *>(b.Items(0)->Items(0));
    EXPECT_EQ(dub->imj, QStringLiteral("Дуб"));
    EXPECT_TRUE(dub->kod.isEmpty());
    EXPECT_EQ(dub->MainG, b.Items(0));
    // Two counters move together, one in the base and one in the context, and deleting the item
    // takes both back to 0.
    EXPECT_EQ(b.CountZapis, 1);
    EXPECT_EQ(ctx.CountMaterial, 1);
    EXPECT_EQ(dub->ParamM.Count(), 4);
    EXPECT_TRUE(b.DelGRZapis(QStringLiteral("Плиты"), dub));
    EXPECT_EQ(b.CountZapis, 0);
    EXPECT_EQ(ctx.CountMaterial, 0);
    EXPECT_EQ(b.Items(0)->Count(), 0);

    // The counters are 32-bit: running past them is an error.
    ctx.CountMaterial = INT32_MAX;
    // One more item would take the counter beyond INT32_MAX. Signed overflow is undefined in C++,
    // so the limit has to be checked before counting.
    EXPECT_THROW(b.Items(0)->AddNMat(QStringLiteral("Бук"), {}, 1, 1, 1, {}), ERangeError);
}

TEST(CostingTree, FindersTakeTheFirstInDepthFirstOrder)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("A"));
    b.AddNewGruppa(QStringLiteral("B"));
    TGruppa *a = b.Items(0);
    // In A: a subgroup (standing first) holding Дуб, then A's own Дуб.
    TGruppa *sub = a->AddGruppaInGruppa(QStringLiteral("S"));
    TZapisMaterial *inSub = AddMat(*sub, QStringLiteral("Дуб"), {}, 1, QStringLiteral("12"));
    TZapisMaterial *inA = AddMat(*a, QStringLiteral("Бук"), {}, 1);
    // The item is put directly into the list, past the adding methods, and nothing in this test
    // sets its MainG. The check further down finds it pointing to A after the searches.
    a->Structur.push_back(std::make_unique<TZapisMaterial>());
    auto *dubA = static_cast<TZapisMaterial *>(a->Structur.back().get());
    dubA->imj = QStringLiteral("Дуб");
    TZapisMaterial *inB = AddMat(*b.Items(1), QStringLiteral("Дуб"), {}, 1);

    EXPECT_EQ(b.Find_TowarImj(QStringLiteral(" Дуб ")), inSub);
    // Besides returning the item, a search leaves the group holding it in the context's
    // TekGruppaZ. The next search overwrites it, so it has to be read at once.
    EXPECT_EQ(ctx.TekGruppaZ, sub);
    EXPECT_EQ(b.Find_TowarImj(QStringLiteral("Бук")), inA);
    EXPECT_EQ(ctx.TekGruppaZ, a);
    EXPECT_EQ(b.Find_TowarKod(QStringLiteral("12")), inSub);
    // Searching by name trims the blanks, searching by code does not.
    EXPECT_EQ(b.Find_TowarKod(QStringLiteral(" 12")), nullptr);
    // Here name and code must both match. The Дуб in the subgroup comes first but has the code 12,
    // so the empty code leads to A's own item.
    EXPECT_EQ(b.Find_Towar(QStringLiteral("Дуб"), QString()), dubA);
    EXPECT_EQ(b.Find_TowarImj(QStringLiteral("  ")), nullptr);
    EXPECT_EQ(b.Items(1)->Find_TowarImj(QStringLiteral("Дуб")), inB);
    EXPECT_EQ(dubA->MainG, a);

    // The lookups of a calculation give the finders' answers.
    TBaza o(2, ctx);
    ctx.TekBazaM = &b;
    ctx.TekBazaO = &o;
    // The index is built from the two bases the context points to, so both pointers are set first.
    // For a repeated name it has to keep the first item in depth-first order, as the finders do.
    const TCenaIndex idx(ctx);
    for (const QString &n : {QStringLiteral("Дуб"), QStringLiteral("Бук")}) {
        // The search has to run before the holder is compared, as it is what sets TekGruppaZ for
        // this name.
        TZapisMaterial *m = b.Find_TowarImj(n);
        EXPECT_EQ(idx.Mat.value(n).Item, m) << n.toStdString();
        EXPECT_EQ(idx.Mat.value(n).Holder, ctx.TekGruppaZ) << n.toStdString();
    }
    // Parents are looked up by the case-folded full path of the group.
    EXPECT_EQ(idx.ParentM.value(sub->fullimj.toCaseFolded()), b.FindParendGruppa(sub));
}

TEST(CostingTree, DeletingGroups)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("A"));
    TGruppa *sub = b.Items(0)->AddGruppaInGruppa(QStringLiteral("S"));
    TGruppa stranger(QStringLiteral("X"));
    // A group that is not in the base is no error; the first group is the current one afterwards.
    b.DeleteGr(&stranger);
    EXPECT_EQ(b.TekGrupp, b.Items(0));
    b.DeleteGr(sub);
    EXPECT_EQ(b.Items(0)->Count(), 0);
    // Deleting the only top group does not leave the base empty: a group called Noname takes its
    // place and becomes the current one.
    b.DeleteGr(b.Items(0));
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.Items(0)->imj, QStringLiteral("Noname"));
    EXPECT_EQ(b.TekGrupp, b.Items(0));
}

TEST(CostingTree, CodesAndRenaming)
{
    TCostingBases t;
    TBaza &b = t.M;
    // A code three levels down is taken.
    TGruppa *deep = static_cast<TGruppa *>(b.Items(0)->Items(1))->AddGruppaInGruppa(QStringLiteral("Глубже"));
    AddMat(*deep, QStringLiteral("ЛДСП 18"), {}, 1)->kodG = QStringLiteral("K");
    // False means the code is already in use, here by an item in a group two levels below Плиты.
    EXPECT_FALSE(b.ProwerkaGrupp(QStringLiteral("K")));
    EXPECT_TRUE(b.ProwerkaGrupp(QStringLiteral("Z")));

    // Renaming: the group's entry, the item of that name and the entries
    // in items of the subtree.
    TGruppa *plity = b.Items(0);
    SoputMat(plity->SoputM, QStringLiteral("Клей"), 1);
    // One call reaches three places: the entry in the group Плиты, the entry in Кромка ПВХ and the
    // item Клей itself, although that item lies in another group. Name and code are replaced
    // together.
    b.ZameniImjElementa(QStringLiteral("Клей"), {}, QStringLiteral("Клей ПВА"), QStringLiteral("K7"));
    EXPECT_EQ(plity->SoputM.Items(0)->imj, QStringLiteral("Клей ПВА"));
    EXPECT_EQ(plity->SoputM.Items(0)->kod, QStringLiteral("K7"));
    TZapisMaterial *pvh = b.Find_TowarImj(QStringLiteral("Кромка ПВХ"));
    EXPECT_EQ(pvh->SoputM.Items(0)->imj, QStringLiteral("Клей ПВА"));
    EXPECT_EQ(b.Find_TowarImj(QStringLiteral("Клей ПВА"))->kod, QStringLiteral("K7"));
    // Operations are not renamed in a material base.
    b.ZameniImjElementa(QStringLiteral("Распил"), {}, QStringLiteral("Пил"), {});
    EXPECT_EQ(b.Find_TowarImj(QStringLiteral("ЛДСП 16"))->SoputO.Items(0)->imj, QStringLiteral("Распил"));

    // Dai_KodT answers by the trimmed name and stores it trimmed.
    TZapisMaterial *l16 = b.Find_TowarImj(QStringLiteral("ЛДСП 16"));
    // The blanks are put in directly to show that the lookup compares trimmed names and also
    // writes the trimmed name back into the item, so a query changes the base.
    l16->imj = QStringLiteral("  ЛДСП 16 ");
    QString kod = QStringLiteral("old");
    EXPECT_TRUE(b.Dai_KodT(QStringLiteral("ЛДСП 16 "), kod));
    EXPECT_EQ(kod, QStringLiteral("L16"));
    EXPECT_EQ(l16->imj, QStringLiteral("ЛДСП 16"));
    EXPECT_FALSE(b.Dai_KodT(QStringLiteral("Нет"), kod));
    // A failed lookup empties the code passed in, so an earlier value cannot be taken for an
    // answer.
    EXPECT_TRUE(kod.isEmpty());
}

TEST(CostingTree, LinksAreSetAndRefreshed)
{
    TCostingBases t;
    TZapisMaterial *l16 = t.M.Find_TowarImj(QStringLiteral("ЛДСП 16"));
    SoputMat(l16->SoputM, QStringLiteral("Нет в базе"), 1);
    // Linking sets the InBM and InBO pointers by name. An item in the base points to itself, an
    // entry points to the base item of its name, and an entry without one, such as the second
    // here, gets a null pointer.
    t.M.UstanowkaPointerM(t.O);
    t.O.UstanowkaPointerO(t.M);
    EXPECT_EQ(l16->InBM, l16);
    EXPECT_EQ(l16->SoputM.Items(0)->InBM, t.M.Find_TowarImj(QStringLiteral("Кромка ПВХ")));
    EXPECT_EQ(l16->SoputM.Items(1)->InBM, nullptr);
    EXPECT_EQ(l16->SoputO.Items(0)->InBO, t.O.Find_OperacijImj(QStringLiteral("Распил")));
    EXPECT_EQ(t.M.Items(0)->SoputO.Items(0)->InBO, t.O.Find_OperacijImj(QStringLiteral("Упаковка")));
    EXPECT_EQ(t.M.Items(0)->Items(0)->MainG, t.M.Items(0));
    TZapisOperacij *cut = t.O.Find_OperacijImj(QStringLiteral("Распил"));
    EXPECT_EQ(cut->InBO, cut);
    EXPECT_EQ(cut->SoputM.Items(0)->InBM, t.M.Find_TowarImj(QStringLiteral("Клей")));

    // The entries take their base items' fields; unlinked ones go.
    t.M.Find_TowarImj(QStringLiteral("Кромка ПВХ"))->Cena = 6;
    cut->ParamPanel = 4;
    // The fields changed above reach the entries only through this call, which follows the links
    // and copies price, unit, parameter and code. It also removes the unlinked entry, so two
    // materials become one. Linking therefore has to come first; without it the entries would have
    // nothing to copy from.
    t.M.ProwerkaSoputForM(t.O);
    ASSERT_EQ(l16->SoputM.Count(), 1);
    EXPECT_EQ(l16->SoputM.Items(0)->Cena, 6);
    EXPECT_EQ(l16->SoputM.Items(0)->EdIz, QStringLiteral("м.п."));
    EXPECT_EQ(l16->SoputO.Items(0)->ParamPanel, 4);
    EXPECT_EQ(l16->SoputO.Items(0)->kod, QStringLiteral("R1"));
}

TEST(CostingTree, LoopCheckOfDerivedEntries)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("G"));
    TGruppa *g = b.Items(0);
    TZapisMaterial *a = AddMat(*g, QStringLiteral("A"), {}, 1);
    TZapisMaterial *bb = AddMat(*g, QStringLiteral("B"), {}, 1);
    TZapisMaterial *c = AddMat(*g, QStringLiteral("C"), {}, 1);
    // The Parend pointers form the chain A, B, C. As long as it ends, Prowerka returns an empty
    // string.
    a->Parend = bb;
    bb->Parend = c;
    EXPECT_TRUE(a->Prowerka().isEmpty());
    // C leads back to A: the walk ends at the repeated name.
    c->Parend = a;
    // The walk goes A, B, C, A and puts each name in front of the earlier ones, giving A/C/B/A
    // behind the group's name. The four backslashes in the literal are two in the text.
    EXPECT_EQ(a->Prowerka(), QStringLiteral("G\\\\/A/C/B/A"));
}
