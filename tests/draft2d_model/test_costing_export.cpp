// Exports of a price base and its drawing into a tree view.
#include "CostingFixtures.h"
#include "DraftBytes.h"
#include "NullDialogs.h"

#include "core/DBFDat.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

QByteArray Ansi(const QString &S)
{
    return QStringEncoder("windows-1251").encode(S);
}

// Appends a text as the warehouse stream stores it: a 32-bit count one above the text's length in
// bytes, then a length byte and a field of that many bytes. "Дуб" takes 4 + 1 + 4 = 9 bytes, with
// a count of 4 and a length byte of 3. B is returned so that calls can be nested; the innermost
// text is written first.
TBytes &Sklad(TBytes &B, const QString &S)
{
    const QByteArray a = Ansi(S);
    return B.I32(int32_t(a.size()) + 1).Fixed(int(a.size()) + 1, a);
}

// Answers the questions in turn and keeps what was asked.
class TAnswers : public TNullDialogsUI
{
public:
    // Installs itself as the dialog handler for its whole lifetime and remembers the one before,
    // which the destructor puts back. Two of these alive together must therefore be destroyed in
    // reverse order of creation.
    explicit TAnswers(std::vector<int> Results) : FResults(std::move(Results)) { FOld = TDialogs::SetUI(this); }
    ~TAnswers() override { TDialogs::SetUI(FOld); }
    TAnswers(const TAnswers &) = delete;
    TAnswers &operator=(const TAnswers &) = delete;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &) override
    {
        Boxes.push_back(Box);
        // The box is stored first, so its index is also the index of its answer. A question beyond
        // the prepared answers makes at() throw instead of returning an arbitrary button.
        Result = FResults.at(Boxes.size() - 1);
        return true;
    }
    std::vector<TMessageBox> Boxes;

private:
    std::vector<int> FResults;
    IDialogsUI *FOld;
};

} // namespace

TEST(CostingExport, ItemAndPriceTables)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("Плиты"));
    TGruppa *g = b.Items(0);
    TGruppa *sub = g->AddGruppaInGruppa(QStringLiteral("ЛДСП"));
    // The price has more decimals than the table keeps and the code has a leading blank and ten
    // digits. The first table must give 12.346 and 12345678.
    AddMat(*sub, QStringLiteral("Дуб"), QStringLiteral("м2"), 12.34567, QStringLiteral(" 1234567890"));
    AddMat(*g, QString(100, QLatin1Char('N')), QString(30, QLatin1Char('u')), 1, QStringLiteral("42"));
    AddMat(*g, QStringLiteral("Без кода"), {}, 0);
    TDbfIII t;
    CreateDBFTable(t);
    b.SaveDBF(t);
    // The subgroup stands in front of the items of Плиты, so its Дуб is record 1 although the
    // subgroup's own code is 2. Codes are padded with zeros to eight digits ("42" gives 00000042,
    // no code gives 00000000), names are cut to 80 characters and units to 20.
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.KodErr, dbfOk);
    const struct {
        int rec;
        const char *code, *grp;
        QString name, grpName, unit;
        double price;
    } rows[] = {
        {1, "12345678", "00000002", QStringLiteral("Дуб"), QStringLiteral("Плиты/ЛДСП"), QStringLiteral("м2"), 12.346},
        {2, "00000042", "00000001", QString(80, QLatin1Char('N')), QStringLiteral("Плиты"), QString(20, QLatin1Char('u')), 1},
        {3, "00000000", "00000001", QStringLiteral("Без кода"), QStringLiteral("Плиты"), QString(), 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(t.ReadFieldSym(QStringLiteral("ITEMCODE"), r.rec, true), QLatin1String(r.code)) << r.rec;
        EXPECT_EQ(t.ReadFieldSym(QStringLiteral("ITEMNAME"), r.rec, true), r.name) << r.rec;
        EXPECT_EQ(t.ReadFieldSym(QStringLiteral("GRP_CODE"), r.rec, true), QLatin1String(r.grp)) << r.rec;
        EXPECT_EQ(t.ReadFieldSym(QStringLiteral("GRP_NAME"), r.rec, true), r.grpName) << r.rec;
        EXPECT_EQ(t.ReadFieldSym(QStringLiteral("UNITNAME"), r.rec, true), r.unit) << r.rec;
        EXPECT_DOUBLE_EQ(t.ReadFieldNum(QStringLiteral("PRICE"), r.rec), r.price) << r.rec;
    }

    TDbfIII c;
    CreateDBFCenaTable(c);
    // This table holds the same three items in the same order but other values: the code is not
    // padded, and the price is multiplied by a hundred, 12.34567 becoming 1234.567. The date
    // passed in goes into the records.
    b.SaveDBFCena(c, EncodeDate(2026, 3, 4));
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.ReadFieldSym(QStringLiteral("KKKK"), 2, true), QStringLiteral("42"));
    EXPECT_EQ(c.ReadFieldSym(QStringLiteral("IIII"), 1, true), QStringLiteral("Дуб"));
    EXPECT_DOUBLE_EQ(c.ReadFieldNum(QStringLiteral("CCCC"), 1), 1234.567);
    EXPECT_EQ(c.ReadFieldData(QStringLiteral("DDDD"), 3), EncodeDate(2026, 3, 4));
}

TEST(CostingExport, WarehouseStreamBytes)
{
    TCenaContext ctx;
    TBaza b(1, ctx);
    b.AddNewGruppa(QStringLiteral("G"));
    AddMat(*b.Items(0), QStringLiteral("Дуб"), QStringLiteral("м2"), 5, QStringLiteral("K"));
    // The date is passed in rather than taken from the clock, because it is written into the
    // stream twice and the bytes are compared exactly.
    const double today = EncodeDate(2026, 1, 2);
    const QByteArray got = Written([&](TVtStreamWrapper &s) { b.SaveFileSklad(s, false, false, today); });

    TBytes e;
    // Four fields of 255 characters, each with its length byte, make 4 * 256 = 1024 bytes. The ten
    // integers after them add 40, so the flag bytes start at offset 1064.
    e.Fixed(255, Ansi(QStringLiteral("VORTA-СКЛАД"))).Fixed(255, Ansi(QStringLiteral("База материалов")));
    e.Fixed(255, "1.2").Fixed(255, "");
    for (int i = 0; i < 10; ++i)
        e.I32(0);
    e.U8(1).U8(0).U8(1).F64(today).F64(today).I32(1);
    Sklad(e, QStringLiteral("1")).I32(0).I32(0);
    e.I32(1);
    Sklad(e, QStringLiteral("G")).I32(1);
    e.I32(2).I32(1).I32(0);
    // The nesting writes name, unit and code in that order. The item's price of 5 is not among the
    // expected values: the seven numbers that follow are zero.
    Sklad(Sklad(Sklad(e, QStringLiteral("Дуб")), QStringLiteral("м2")), QStringLiteral("K"));
    for (int i = 0; i < 7; ++i)
        e.F64(0);
    Sklad(e, QString()).U8(0);
    Sklad(Sklad(e, QString()), QStringLiteral("м2")).F64(1.0);
    Sklad(Sklad(e, QStringLiteral("м2")), QStringLiteral("м2")).I32(0).U8(0).I32(1);
    Sklad(e, QStringLiteral("Дуб"));
    for (int i = 0; i < 4 + 7; ++i)
        e.I32(0);
    EXPECT_EQ(got, e.B);

    // A text past the length byte is cut to 254 characters.
    const QByteArray longStr = Written([](TVtStreamWrapper &s) { WriteSkladStr(s, QString(300, QLatin1Char('x'))); });
    // The count takes 4 bytes, the length byte 1 and the field 255, one more than the 254
    // characters kept, so 260 in all.
    EXPECT_EQ(longStr.size(), 4 + 1 + 255);
    // Where char is signed, 254 would compare as -2, hence the cast.
    EXPECT_EQ(uint8_t(longStr.at(4)), 254);
}

TEST(CostingExport, WarehouseQuestionsAndNumbers)
{
    // Yes to the first question means codes typed by hand: both flags become false and the second
    // question is not asked. No turns automatic codes on, and the second answer alone decides
    // whether the base receives them.
    const struct {
        std::vector<int> answers;
        bool awto, wbazu;
        size_t asked;
    } cases[] = {
        {{mrYes}, false, false, 1},
        {{mrNo, mrYes}, true, true, 2},
        {{mrNo, mrNo}, true, false, 2},
    };
    for (const auto &c : cases) {
        TAnswers a(c.answers);
        // Both flags start at the opposite of the expected value, so a flag that AskSkladKod left
        // untouched would fail the check.
        bool awto = !c.awto, wbazu = !c.wbazu;
        AskSkladKod(awto, wbazu);
        EXPECT_EQ(awto, c.awto);
        EXPECT_EQ(wbazu, c.wbazu);
        // This has to stop the test on a mismatch, since the lines below index into Boxes.
        ASSERT_EQ(a.Boxes.size(), c.asked);
        EXPECT_EQ(a.Boxes[0].Caption, QStringLiteral("Вопрос"));
        EXPECT_EQ(a.Boxes[0].Text, QStringLiteral("Код товара на складе вводится вручную?"));
        EXPECT_EQ(a.Boxes[0].DlgType, mtConfirmation);
        if (c.asked == 2) {
            EXPECT_EQ(a.Boxes[1].Text, QStringLiteral("Поставить соответсвующий код автоматически и в VORTAе?"));
        }
    }

    // Two items in two groups are numbered 1 and 2; with the codes put into
    // the base they become the items' codes.
    for (bool wbazu : {false, true}) {
        // A fresh context for each pass lets the number counter begin anew. It reaches 2 in both
        // passes, so items are counted even when their own codes X1 and Y1 are kept.
        TCenaContext ctx;
        TBaza b(1, ctx);
        b.AddNewGruppa(QStringLiteral("A"));
        b.AddNewGruppa(QStringLiteral("B"));
        TZapisMaterial *x = AddMat(*b.Items(0), QStringLiteral("x"), {}, 1, QStringLiteral("X1"));
        TZapisMaterial *y = AddMat(*b.Items(1), QStringLiteral("y"), {}, 1, QStringLiteral("Y1"));
        const QByteArray s = Written([&](TVtStreamWrapper &w) { b.SaveFileSklad(w, wbazu, wbazu); });
        EXPECT_EQ(ctx.SchetSklad, 2);
        EXPECT_EQ(x->kod, wbazu ? QStringLiteral("1") : QStringLiteral("X1"));
        EXPECT_EQ(y->kod, wbazu ? QStringLiteral("2") : QStringLiteral("Y1"));
        // The automatic-code flag stands after the ten zeros and a True.
        EXPECT_EQ(s.at(4 * 256 + 40 + 1), char(wbazu));
    }
}

TEST(CostingExport, DrawTreeWithItems)
{
    TCostingBases t;
    AddMat(*t.M.Items(0), QStringLiteral("Дуб"), QStringLiteral("м2"), 1);
    TMemTree tree;
    t.M.DrawTree(tree, true);
    // Each level is indented by two blanks. Дуб was appended behind the two subgroups of Плиты but
    // is drawn before them: a group's own items come first, with the unit after the name.
    EXPECT_EQ(tree.Dump(), QStringList({
                               "База материалов(-1)",
                               "  Плиты(0)",
                               "    Дуб   [ м2 ](2)",
                               "    Кромка(0)",
                               "      Кромка ПВХ   [ м.п. ](2)",
                               "    ЛДСП(0)",
                               "      ЛДСП 16   [ м2 ](2)",
                               "  Фурнитура(0)",
                               "    Клей   [ кг ](2)",
                           }));
    // After drawing, the full path begins with the base's name, whereas a group just added to a
    // base has a path such as Плиты/ЛДСП.
    EXPECT_EQ(t.M.Items(0)->fullimj, QStringLiteral("База материалов/Плиты"));
    EXPECT_EQ(static_cast<TGruppa *>(t.M.Items(0)->Items(1))->fullimj, QStringLiteral("База материалов/Плиты/ЛДСП"));
    EXPECT_EQ(tree.Selected, tree.Top[0].get());
    EXPECT_TRUE(tree.Top[0]->Expanded);
    EXPECT_FALSE(tree.Top[0]->Children[0]->Expanded);
    EXPECT_EQ(tree.Top[0]->Data, t.M.NilGruppa.get());
    // Each lock taken on the tree while drawing must have been released, and the base's drawing
    // flag must be down again.
    EXPECT_EQ(tree.Locks, 0);
    EXPECT_FALSE(t.M.EsDrawTree);
    EXPECT_EQ(TreeNodePath(tree, tree.Top[0]->Children[1].get()), QStringLiteral("База материалов/Фурнитура"));

    // Operations show their prices; without All only groups are drawn.
    t.O.Find_OperacijImj(QStringLiteral("Распил"))->Cena = 12.5;
    // Drawing into a used tree replaces its content: the first top node is now the root of the
    // operations base.
    t.O.DrawTree(tree, true);
    EXPECT_EQ(tree.Top[0]->Children[0]->Children[0]->Text, QStringLiteral("Распил   [ 12.5 ]"));
    t.O.DrawTree(tree, false);
    EXPECT_TRUE(tree.Top[0]->Children[0]->Children.empty());
}

TEST(CostingExport, DrawTreesOfAccompanyingItems)
{
    TCostingBases t;
    // Both bases link their entries to base items before the first drawing. An entry added later
    // needs the linking repeated, as is done below for the loop.
    t.M.UstanowkaPointerM(t.O);
    t.O.UstanowkaPointerO(t.M);
    TMemTree tree;
    EXPECT_TRUE(t.M.DrawTreeBM(tree));
    // Упаковка belongs to the group Плиты and appears again under each item of its subgroups, so
    // items inherit the group's entries. Under ЛДСП 16 the entry Кромка ПВХ brings its own
    // subtree, Клей and the inherited Упаковка. Клей in Фурнитура has nothing below it, because
    // that group has no entries.
    EXPECT_EQ(tree.Dump(), QStringList({
                               "База материалов(-1)",
                               "  Плиты(0)",
                               "    Упаковка(5)",
                               "    Кромка(0)",
                               "      Кромка ПВХ(2)",
                               "        Клей(3)",
                               "        Упаковка(5)",
                               "    ЛДСП(0)",
                               "      ЛДСП 16(2)",
                               "        Кромка ПВХ(3)",
                               "          Клей(3)",
                               "          Упаковка(5)",
                               "        Распил(5)",
                               "          Клей(3)",
                               "        Упаковка(5)",
                               "  Фурнитура(0)",
                               "    Клей(2)",
                           }));
    EXPECT_TRUE(t.M.DrawTreeBM1(tree));
    // By name: the group's entries are not inherited by the items.
    EXPECT_TRUE(t.M.DrawTreeBM50(tree));
    // In the linked drawing above, Упаковка follows Клей at this place; here ЛДСП follows at once.
    EXPECT_EQ(tree.Dump().mid(4, 3), QStringList({"      Кромка ПВХ(2)", "        Клей(3)", "    ЛДСП(0)"}));

    // A takes B and B takes A: a loop.
    TZapisMaterial *a = t.M.Find_TowarImj(QStringLiteral("Клей"));
    SoputMat(a->SoputM, QStringLiteral("Кромка ПВХ"), 1);
    t.M.UstanowkaPointerM(t.O);
    EXPECT_FALSE(t.M.DrawTreeBM(tree));
    ASSERT_NE(tree.Selected, nullptr);
    EXPECT_EQ(tree.Selected->Image, 9);
    EXPECT_EQ(tree.Selected->Text, QStringLiteral("Кромка ПВХ"));
    // The chain is Кромка ПВХ, Клей, Кромка ПВХ. Two steps up from the selected node is therefore
    // its first occurrence, which is marked with the same image.
    TMemTree::TMemNode *match = tree.Selected->Parent->Parent;
    EXPECT_EQ(match->Text, QStringLiteral("Кромка ПВХ"));
    EXPECT_EQ(match->Image, 9);
    bool allOpen = true;
    tree.Walk([&](TMemTree::TMemNode &n) { allOpen = allOpen && (n.Children.empty() || n.Expanded); });
    EXPECT_TRUE(allOpen);

    // Going on past loops, the last matching ancestor is selected.
    EXPECT_FALSE(t.M.DrawTreeBM1(tree));
    EXPECT_EQ(tree.Selected->Image, 9);
    int marked = 0;
    tree.Walk([&](TMemTree::TMemNode &n) { marked += n.Image == 9; });
    EXPECT_GT(marked, 2);
    // Drawing by name stops at the repeated node too.
    EXPECT_FALSE(t.M.DrawTreeBM50(tree));

    // An entry the base does not hold is drawn without a subtree.
    TMemTree plain;
    SoputMat(t.M.Items(1)->SoputM, QStringLiteral("Нет такого"), 1);
    // Removing the entry of Клей opens the loop again; otherwise this drawing would also return
    // false.
    a->SoputM.AllClear();
    EXPECT_TRUE(t.M.DrawTreeBM50(plain));
    EXPECT_TRUE(plain.Dump().contains(QStringLiteral("    Нет такого(3)")));
}
