// The older data brought into the current model: the estimate data
// document, the old fastener and furniture lists, old estimates and old
// fasteners as parametric fasteners.
#include "OldDataWriters.h"

#include "tools/EstimateDataHelper.h"
#include "tools/FastenerCache.h"
#include "tools/ImportOldSmeta.h"
#include "tools/OldFastenerLists.h"
#include "tools/VorFastenerImport.h"

#include "core/XBSFormat.h"
#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatSmeta.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UIDGenerator.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>

// An open that fails is passed over silently, so a test would then meet a missing or unchanged
// file. Truncate drops earlier contents, and an empty array leaves a file of zero bytes, which the
// furniture test uses as its empty list.
inline void WriteBytesForTest(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Data);
}

namespace {

// The returned node is a handle into Doc, so the caller's document must outlive it and each node
// taken from it. EXPECT is used because the ASSERT macros need a function returning void. After a
// parse error the test goes on with whatever root was read.
pugi::xml_node Parse(pugi::xml_document &Doc, const QByteArray &Text)
{
    EXPECT_TRUE(Doc.load_buffer(Text.constData(), size_t(Text.size()))) << Text.toStdString();
    return Doc.document_element();
}

// Names come in document order with repeats kept, so comparing the whole list checks the order of
// the elements and the absence of extra ones, not only their presence.
QStringList ChildNames(const pugi::xml_node &N)
{
    QStringList r;
    for (pugi::xml_node c = N.first_child(); c; c = c.next_sibling())
        r << QString::fromUtf8(c.name());
    return r;
}

// A path that leads nowhere gives a null node whose text is empty, so a missing element and an
// empty one look the same here. Where presence matters, the tests compare ChildNames as well.
QString Text(const pugi::xml_node &N, const char *Path)
{
    return QString::fromUtf8(N.first_element_by_path(Path).child_value());
}

} // namespace

// ---------------------------------------------------------------------------
// The estimate data document

TEST(EstimateData, EmptyDataIsOneCopyAndAnOrderAlone)
{
    TEstimateDataHelper h(false);
    // A helper that has read nothing holds 0 copies. Reading sets the order's values even from
    // empty data, and the count then becomes 1.
    EXPECT_EQ(h.OrderCount(), 0);
    h.LoadFromString(QByteArray());
    EXPECT_EQ(h.OrderCount(), 1);
    EXPECT_TRUE(h.OrderName().isEmpty());
    // It starts as false, so the true expected below can only have come from SaveToString.
    bool written = false;
    const QByteArray out = h.SaveToString(QByteArray(), &written);
    EXPECT_TRUE(written);
    EXPECT_FALSE(out.startsWith("<?xml"));
    pugi::xml_document d;
    pugi::xml_node root = Parse(d, out);
    EXPECT_STREQ(root.name(), "Estimate");
    EXPECT_EQ(ChildNames(root), QStringList{"Order"});
    // Every value is written, the defaults too.
    EXPECT_EQ(ChildNames(root.child("Order")), (QStringList{"OrderName", "CreatorName", "OrderCount"}));
    EXPECT_EQ(Text(root, "Order/OrderCount"), "1");
}

TEST(EstimateData, AnOldConversionKeepsItsElementsAndGetsTheOrderAfterThem)
{
    TSmeta sm;
    // The 7 is the count inside "Article". It must neither leak into the order's own count on
    // reading nor be changed when the order is saved with 3 copies.
    sm.KolZak = 7;
    const QByteArray old = OldSmetaToEstimate(sm);
    TEstimateDataHelper h(false);
    h.LoadFromString(old);
    // "OrderCount" of "Article" is not the order's.
    EXPECT_EQ(h.OrderCount(), 1);
    h.SetOrderName(QStringLiteral("Заказ «Кухня»"));
    h.SetOrderCount(3);
    pugi::xml_document d;
    // The old text is passed in again as the base of the result. SaveToString keeps its four
    // elements and puts the order behind them, so the helper needs no knowledge of what they hold.
    pugi::xml_node root = Parse(d, h.SaveToString(old));
    EXPECT_EQ(ChildNames(root), (QStringList{"Article", "Materials", "Operations", "Costs", "Order"}));
    EXPECT_EQ(Text(root, "Article/OrderCount"), "7");
    EXPECT_EQ(Text(root, "Order/OrderName"), QStringLiteral("Заказ «Кухня»"));
    EXPECT_EQ(Text(root, "Order/OrderCount"), "3");
}

TEST(EstimateData, MaterialsAreAppendedAndFoundByArticleAndName)
{
    const QByteArray src = "<Estimate><Materials><Material><Article>A1</Article><Name>Плита</Name>"
                           "<CountHand>2.5</CountHand></Material></Materials></Estimate>";
    TEstimateDataHelper h(true);
    h.LoadFromString(src);
    ASSERT_EQ(h.MaterialCount(), 1);
    EXPECT_EQ(h.Materials(0)->Name, QStringLiteral("Плита"));
    EXPECT_DOUBLE_EQ(h.Materials(0)->CountHand, 2.5);
    EXPECT_EQ(h.FindMaterial("A1", QStringLiteral("Плита")), h.Materials(0));
    // The lookup distinguishes case: the same word with a small first letter finds nothing,
    // although the article matches.
    EXPECT_EQ(h.FindMaterial("A1", QStringLiteral("плита")), nullptr);
    EXPECT_EQ(h.FindMaterial("A1", QStringLiteral("Кромка")), nullptr);

    // Clearing empties only the helper's list. The material written in src is not removed by it,
    // as the count of three after saving shows.
    h.ClearMaterials();
    for (const char *a : {"B1", "B2"}) {
        auto m = std::make_unique<TEstimateDataMaterial>();
        m->Article = QString::fromLatin1(a);
        // A value this small forces the exponent form, which is checked below in the saved text.
        m->CountHand = 1.5e-7;
        h.AddMaterial(std::move(m));
    }
    // The saved document holds one material from src plus the two added here, 1 + 2 = 3. The first
    // keeps its own CountHand of 2.5, so only those after it are compared with 1.5E-7.
    pugi::xml_document d;
    pugi::xml_node root = Parse(d, h.SaveToString(src));
    int n = 0;
    for (pugi::xml_node m : root.child("Materials").children("Material")) {
        ++n;
        if (n > 1)
            EXPECT_STREQ(m.child("CountHand").child_value(), "1.5E-7");
    }
    EXPECT_EQ(n, 3);

    // A helper without a list takes no material.
    TEstimateDataHelper plain(false);
    // Ownership passes to the helper with the call even though no list receives the material, so
    // the caller can't use it afterwards.
    plain.AddMaterial(std::make_unique<TEstimateDataMaterial>());
    EXPECT_EQ(plain.MaterialCount(), 0);
}

TEST(EstimateData, ReadingWithoutAnOrderKeepsTheCreator)
{
    // One helper reads twice. The second text has no order, so the name falls back to empty and
    // the count to 1, while the creator from the first reading survives. Code that reuses a helper
    // must expect this carry-over.
    TEstimateDataHelper h(false);
    h.LoadFromString("<Estimate><Order><OrderName>З</OrderName><CreatorName>Иванов</CreatorName>"
                     "<OrderCount>4</OrderCount></Order></Estimate>");
    EXPECT_EQ(h.OrderCount(), 4);
    EXPECT_EQ(h.CreatorName(), QStringLiteral("Иванов"));
    h.LoadFromString("<Estimate/>");
    EXPECT_EQ(h.CreatorName(), QStringLiteral("Иванов"));
    EXPECT_TRUE(h.OrderName().isEmpty());
    EXPECT_EQ(h.OrderCount(), 1);
}

TEST(EstimateData, ACountThatIsNoWholeNumberReadsAsOneCopy)
{
    // A fraction is not cut down to its whole part: "2.5" gives 1, not 2. A word and an empty
    // element take the same way.
    for (const char *count : {"2.5", "много", ""}) {
        TEstimateDataHelper h(false);
        h.LoadFromString(QByteArray("<Estimate><Order><OrderCount>") + count + "</OrderCount></Order></Estimate>");
        EXPECT_EQ(h.OrderCount(), 1) << count;
    }
}

TEST(EstimateData, DamagedDataIsReadAsFarAsItGoesAndNeverOverwritten)
{
    // The text breaks off inside the name of a cost, after the order has been closed. That is why
    // the order's name and count can still be read, while the document as a whole can't be parsed.
    const QByteArray damaged = "<Estimate><Order><OrderName>Шкаф</OrderName><OrderCount>2</OrderCount></Order>"
                               "<Costs><Cost><Name>Доставка";
    TEstimateDataHelper h(false);
    h.LoadFromString(damaged);
    EXPECT_EQ(h.OrderName(), QStringLiteral("Шкаф"));
    EXPECT_EQ(h.OrderCount(), 2);
    // The changed count gives the helper something to save, yet the source must come back byte for
    // byte. Writing from a partly read document would lose the part behind the break.
    h.SetOrderCount(5);
    // It starts as true, the opposite of the expected result, so SaveToString has to clear it.
    bool written = true;
    EXPECT_EQ(h.SaveToString(damaged, &written), damaged);
    EXPECT_FALSE(written);
}

TEST(EstimateData, NumbersHaveEightSignificantDigitsAndAPoint)
{
    // The limit of eight digits shows in 1.23456789: nine digits go in, the last is rounded away
    // and 1.2345679 comes out. Whole numbers get no point or trailing zeros, and exponents carry
    // neither a plus sign nor leading zeros, as in 1E20.
    struct
    {
        double Value;
        const char *Text;
    } const cases[] = {{0, "0"}, {45, "45"}, {1.5e-7, "1.5E-7"}, {1.23456789, "1.2345679"}, {-2.5, "-2.5"},
                       {1e20, "1E20"}};
    for (const auto &c : cases)
        EXPECT_EQ(EstimateFloatText(c.Value), QByteArray(c.Text)) << c.Value;
}

// ---------------------------------------------------------------------------
// Old estimates

TEST(OldEstimate, EmptyListsGiveTheArticleAndThreeEmptyGroups)
{
    // Only the two names are set. The groups are still written for the empty lists, so a reader
    // finds the elements in place, each without children.
    TSmeta sm;
    sm.ImjZak = QStringLiteral("Заказ");
    sm.ImjIzd = QStringLiteral("Тумба");
    pugi::xml_document d;
    pugi::xml_node root = Parse(d, OldSmetaToEstimate(sm));
    EXPECT_STREQ(root.name(), "Estimate");
    EXPECT_EQ(ChildNames(root), (QStringList{"Article", "Materials", "Operations", "Costs"}));
    EXPECT_EQ(ChildNames(root.child("Article")), (QStringList{"OrderCount", "OrderName", "ProductName"}));
    EXPECT_EQ(Text(root, "Article/ProductName"), QStringLiteral("Тумба"));
    for (const char *g : {"Materials", "Operations", "Costs"})
        EXPECT_FALSE(root.child(g).first_child()) << g;
}

TEST(OldEstimate, MaterialsOperationsAndCostsCarryTheirProducts)
{
    TSmeta sm;
    // This coefficient belongs to the estimate as a whole and reaches the operation as its "Coef".
    // The material has its own, 1.5, set below.
    sm.Kf = 1.25;
    // The material's sum follows from these numbers: 2 calculated plus 1 by hand makes 3, times
    // the price 10 and the coefficient 1.5 gives 45.
    auto m = std::make_unique<TZapisMaterial>();
    m->imj = QStringLiteral("ЛДСП");
    m->kod = "M1";
    m->Kol = 2;
    m->KolHand = 1;
    m->Kf = 1.5;
    m->Cena = 10;
    sm.Material->Append(std::move(m));
    // For the operation, 2 times the price 4 gives 8, and with the estimate's coefficient 1.25 the
    // labour value becomes 10. The price itself stays without the coefficient.
    auto o = std::make_unique<TZapisOperacij>();
    o->imj = QStringLiteral("Распил");
    o->imjM = QStringLiteral("Работы");
    o->Kol = 2;
    o->Cena = 4;
    sm.Operacij->Append(std::move(o));
    // Costs use the same record type as operations. Only the name, the function text and the price
    // are filled, and the price goes through to the result without a count.
    auto c = std::make_unique<TZapisOperacij>();
    c->imj = QStringLiteral("Доставка");
    c->FF = "A+B";
    c->Cena = 300;
    sm.DopZatrat->Append(std::move(c));

    pugi::xml_document d;
    pugi::xml_node root = Parse(d, OldSmetaToEstimate(sm));
    pugi::xml_node mat = root.child("Materials").child("Material");
    // The full list fixes both the set of elements and their order, so adding or moving one in the
    // conversion must be followed by a change here.
    EXPECT_EQ(ChildNames(mat), (QStringList{"Article", "Name", "Measure", "CountByCalcul", "CountHand", "Price", "Coef",
                                            "ClassLabel", "PriceEstimate", "OrderCount", "CountByRounding",
                                            "PriceRounding"}));
    EXPECT_EQ(Text(mat, "CountByRounding"), "3");
    EXPECT_EQ(Text(mat, "PriceEstimate"), "45");
    EXPECT_EQ(Text(mat, "PriceRounding"), "45");
    pugi::xml_node op = root.child("Operations").child("Operation");
    EXPECT_EQ(ChildNames(op).size(), 15);
    EXPECT_EQ(Text(op, "PriceEstimate"), "8");
    EXPECT_EQ(Text(op, "LabourRatio"), "10");
    EXPECT_EQ(Text(op, "LabourRatioRounding"), "10");
    EXPECT_EQ(Text(op, "Coef"), "1.25");
    EXPECT_EQ(Text(op, "ParentGroupName"), QStringLiteral("Работы"));
    pugi::xml_node cost = root.child("Costs").child("Cost");
    EXPECT_EQ(ChildNames(cost), (QStringList{"ParentGroupName", "Name", "PriceEstimate", "Function", "PriceRounding",
                                             "PriceRoundMaterial", "PriceRoundOperation"}));
    EXPECT_EQ(Text(cost, "PriceRoundOperation"), "300");
    EXPECT_EQ(Text(cost, "Function"), "A+B");
}

// ---------------------------------------------------------------------------
// Old fastener lists

struct OldLists : ::testing::Test
{
    // Each test gets a fixture object of its own, so the directory starts empty and is removed
    // with its files when the test ends. File names may therefore repeat from test to test.
    QTemporaryDir Dir;
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
};

TEST_F(OldLists, ElevenStandardGroupsAreCompletedToThirteen)
{
    WriteOldFastenerList(Path("v5.dat"), 5, StandardOldGroups());
    TSpisokKrepej l;
    ASSERT_TRUE(l.LoadKrepejDat(Path("v5.dat")));
    // Positions count from 0 and kinds from 1, so in a completed list of standard groups kind 12
    // stands at index 11 and kind 13 at index 12. The two added groups have no sets, hence the
    // current index of -1.
    ASSERT_EQ(l.Count(), 13);
    EXPECT_EQ(l.Items(0)->UslImjKr, QStringLiteral("Группа 1"));
    EXPECT_EQ(l.Items(11)->TipKr, 12);
    EXPECT_EQ(l.Items(11)->UslImjKr, QStringLiteral("Петли рояльные"));
    EXPECT_EQ(l.Items(11)->Count(), 0);
    EXPECT_EQ(l.Items(11)->TekIndex, -1);
    EXPECT_DOUBLE_EQ(l.Items(11)->DlOsi, 2);
    EXPECT_EQ(l.Items(12)->TipKr, 13);
    EXPECT_EQ(l.Items(12)->UslImjKr, QStringLiteral("Стяжки двойные"));
    EXPECT_FALSE(l.Pusto());
    EXPECT_EQ(l.Items(1)->Items(0)->imj, QStringLiteral("Набор 2"));

    WriteOldFastenerList(Path("v2.dat"), 2, StandardOldGroups());
    // The same list object reads a second file. A count of 13 rather than 26 shows that loading
    // replaces the contents instead of adding to them.
    ASSERT_TRUE(l.LoadKrepejDat(Path("v2.dat")));
    ASSERT_EQ(l.Count(), 13);
    EXPECT_EQ(l.Items(11)->UslImjKr, QStringLiteral("Петли рояльные"));
    EXPECT_EQ(l.Items(12)->TipKr, 13);
}

TEST_F(OldLists, SetsTakeTheirKindsCountAndNewGroupsGoLast)
{
    std::vector<TOldGroup> g = StandardOldGroups();
    g[2].Sets[0].Values = {1, 2, 3, 4, 5};   // kind 3 reads 3 values
    g[1].Sets[0].Values = {7};               // kind 2: the rest stay 0
    // The additional group repeats kind 2 and is put first in the file. After loading it stands at
    // index 13, behind the standard groups and the two that were completed, so the standard
    // positions don't shift.
    TOldGroup extra;
    extra.Tip = 2;
    extra.New = true;
    extra.Name = QStringLiteral("Мои евровинты");
    g.insert(g.begin(), extra);
    WriteOldFastenerList(Path("l.dat"), 4, g);
    TSpisokKrepej l;
    ASSERT_TRUE(l.LoadKrepejDat(Path("l.dat")));
    ASSERT_EQ(l.Count(), 14);
    EXPECT_EQ(l.Items(13)->UslImjKr, QStringLiteral("Мои евровинты"));
    EXPECT_TRUE(l.Items(13)->New);
    EXPECT_EQ(l.Items(12)->TipKr, 13);
    // Five values in the file become three here, and in the next group a single value becomes {7,
    // 0, 0, 0}. The size of MasParam follows the kind, not the count stored in the file.
    EXPECT_EQ(l.Items(2)->Items(0)->MasParam, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(l.Items(2)->Items(0)->MasCount, 3);
    EXPECT_EQ(l.Items(1)->Items(0)->MasParam, (std::vector<double>{7, 0, 0, 0}));
    // Kind 2 exists twice now, at index 1 and at index 13, and the search by kind gives the new
    // group.
    EXPECT_EQ(l.GetKrepegTipKr(2), l.Items(13));
}

TEST_F(OldLists, HingesGetTheirDefaults)
{
    std::vector<TOldGroup> g = StandardOldGroups();
    //                 0  1  2  3  4  5  6  7  8  9 10 11
    g[9].Sets[0].Values = {35, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    // The two hinges differ in what is filled in. The first has ones at positions 1 and 4 and gets
    // 12 at position 6 and 2 at positions 7 and 9. The second has zeros at 1 and 4, so 7 and 9
    // stay 0, and its own 11 at position 6 is kept.
    TOldSet quiet;
    quiet.Values = {35, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0};
    g[9].Sets.push_back(quiet);
    g[9].TekIndex = 5;   // past the last set
    WriteOldFastenerList(Path("h.dat"), 5, g);
    TSpisokKrepej l;
    ASSERT_TRUE(l.LoadKrepejDat(Path("h.dat")));
    const std::vector<double> &a = l.Items(9)->Items(0)->MasParam;
    EXPECT_EQ(a[6], 12);
    EXPECT_EQ(a[7], 2);
    EXPECT_EQ(a[9], 2);
    const std::vector<double> &b = l.Items(9)->Items(1)->MasParam;
    EXPECT_EQ(b[6], 11);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[9], 0);
    // The stored index 5 points past the two sets and is brought back to the first one, not to -1,
    // because the group isn't empty.
    EXPECT_EQ(l.Items(9)->TekIndex, 0);
}

TEST_F(OldLists, UnknownOrMissingFilesAndBadIndexes)
{
    TSpisokKrepej l;
    // The list is filled first so that the two kinds of failure can be told apart: a file that is
    // missing leaves the 13 groups, while one that opens but can't be accepted empties the list.
    WriteOldFastenerList(Path("v5.dat"), 5, StandardOldGroups());
    ASSERT_TRUE(l.LoadKrepejDat(Path("v5.dat")));
    // A missing file leaves the list as it was.
    EXPECT_FALSE(l.LoadKrepejDat(Path("none.dat")));
    EXPECT_EQ(l.Count(), 13);
    // An unknown header or ten groups: false and an empty list.
    WriteOldFastenerList(Path("bad.dat"), 5, StandardOldGroups(), -1, QStringLiteral("Параметры крепежа VORTA(6)"));
    EXPECT_FALSE(l.LoadKrepejDat(Path("bad.dat")));
    EXPECT_EQ(l.Count(), 0);
    WriteOldFastenerList(Path("ten.dat"), 5, StandardOldGroups(10));
    EXPECT_FALSE(l.LoadKrepejDat(Path("ten.dat")));
    EXPECT_EQ(l.Count(), 0);
    EXPECT_TRUE(l.Pusto());

    // The list is empty at this point, so no group index can be valid. The message is compared
    // too, which is why the exception is caught by hand and a return without one is reported as a
    // failure.
    l.TekIndexGr = 3;
    try {
        l.GetCurrentKrepej();
        ADD_FAILURE();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Недопустимый индекс группы крепежей"));
    }
    // The given name is dropped in favour of the standard name of kind 4. The last argument, 3, is
    // the group's DlOsi, read back at the end of this test.
    TTipKrepej *g = l.Add(4, QStringLiteral("не используется"), 3);
    EXPECT_EQ(g->UslImjKr, QStringLiteral("Шканты"));
    EXPECT_EQ(g->TekIndex, -1);
    try {
        // The group has no sets yet and its current index is -1. The message names the group, so
        // it also depends on the standard name given by Add.
        g->GetCurrentParamKrepej();
        ADD_FAILURE();
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Недопустимый индекс параметров крепежа: Шканты"));
    }
    g->Add(std::make_unique<TParamKrepej>(4));
    g->TekIndex = 0;
    EXPECT_EQ(g->GetCurrentParamKrepej(), g->Items(0));
    EXPECT_DOUBLE_EQ(l.GetTekKrepeg(0, 0)->DlOsi, 3);
}

TEST_F(OldLists, CountsOfTheFileNeverSizeAnything)
{
    // A set claiming a billion values, then a group claiming a billion sets,
    // then a negative count, each followed by the end of the file: the
    // reader's error, with the groups and sets read before kept.
    for (int32_t claim : {1000000000, -5}) {
        // With inSets the false count is that of the sets in the group. Otherwise the group
        // honestly states one set and the false count is that of the values in it.
        for (bool inSets : {false, true}) {
            {
                // The writer has a block of its own, so it is committed and destroyed before the
                // list opens the same file.
                TVtFileWriter w(Path("cut.dat"));
                w.WriteShortString(QStringLiteral("Параметры крепежа VORTA(5)"));
                // Eleven groups are announced but only one is written. With a negative count the
                // group itself can be read to its end, and the error comes from looking for the
                // second group.
                w.WriteInteger(11);
                w.WriteInteger(2);
                w.WriteBoolean(false);
                w.WriteShortString(QStringLiteral("Евровинты"));
                w.WriteDouble(2);
                w.WriteInteger(0);
                w.WriteInteger(inSets ? claim : 1);
                if (!inSets) {
                    w.WriteShortString(QStringLiteral("Евровинт 7x50"));
                    w.WriteShortString(QString());
                    w.WriteInteger(0);
                    w.WriteInteger(claim);
                    // The four values are as many as kind 2 keeps, so the reading gets past them
                    // and fails only on the surplus that the count claims. The unfinished set is
                    // then not added to the group.
                    if (claim > 0)
                        for (int i = 0; i < 4; ++i)
                            w.WriteDouble(i + 1);
                }
                w.Commit();
            }
            TSpisokKrepej l;
            // The list is new for each pass, and its contents after the exception are part of the
            // check: the group must already be in the list when reading its sets fails.
            EXPECT_THROW(l.LoadKrepejDat(Path("cut.dat")), EReadError) << claim << inSets;
            ASSERT_EQ(l.Count(), 1);
            EXPECT_EQ(l.Items(0)->UslImjKr, QStringLiteral("Евровинты"));
            // A negative count is none: the set keeps its zeros.
            if (!inSets && claim < 0) {
                ASSERT_EQ(l.Items(0)->Count(), 1);
                EXPECT_EQ(l.Items(0)->Items(0)->MasParam, (std::vector<double>{0, 0, 0, 0}));
            } else {
                EXPECT_EQ(l.Items(0)->Count(), 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Old furniture lists

TEST_F(OldLists, OldFurnitureLayoutsHaveFourOrSixLists)
{
    const TOldFurn handle{QStringLiteral("Ручка"), "R1", 1, {96, 128, 10}};
    const TOldFurn leg{QStringLiteral("Опора"), "N1", 10, {30, 100}};
    for (int version : {5210, 5211, 5212}) {
        std::vector<std::vector<TOldFurn>> lists{{handle}, {leg}, {}, {}};
        // The comma joins both additions into one statement under the condition. The fifth list
        // stays empty and the sixth holds the lamp, so a reader that mixed up the two would find
        // nothing in ListPodswet.
        if (version != 5210)
            lists.push_back({}), lists.push_back({TOldFurn{QStringLiteral("Свет"), "L", 50, {1}}});
        WriteOldFurnitureOld(Path("f.dat"), version, lists);
        TFurnReader r;
        ASSERT_TRUE(r.LoadVorShFurnDat(Path("f.dat"))) << version;
        ASSERT_EQ(r.ListRuka.Count(), 1);
        // A bracket handle of three values is brought to four.
        EXPECT_EQ(r.ListRuka.Items(0).MasParam, (std::vector<double>{96, 128, 10, 0}));
        EXPECT_EQ(r.ListRuka.Items(0).Kod, "R1");
        // Legs of ten values or fewer get eleven.
        EXPECT_EQ(r.ListNoga.Items(0).Count(), 11);
        EXPECT_EQ(r.ListPodswet.Count(), version == 5210 ? 0 : 1);
    }
}

TEST_F(OldLists, NewFurnitureLayoutSortsRecordsByKind)
{
    // The records lie in one flat sequence, and the number after the article decides which list
    // takes each. Several have fewer values than their kind needs, so the same reading also shows
    // the filling: 3 become 11 for the suspension and 1 becomes 4 for the footing.
    std::vector<TOldFurn> recs{
        {QStringLiteral("Опора"), "N", 12, std::vector<double>(11, 1.0)},
        {QStringLiteral("Подвес"), "P", 21, {1, 2, 3}},
        {QStringLiteral("Подпятник"), "PP", 30, {1}},
        {QStringLiteral("Профиль"), "PR", 73, {1, 2, 3, 4, 5, 6}},
        {QStringLiteral("Замок"), "Z", 61, {1}},
        {QStringLiteral("Планка"), "PL", 67, {1}},
        {QStringLiteral("Штангодержатель"), "SD", 100, {1}},
        {QStringLiteral("Подъёмник"), "L", 107, {1}},
        {QStringLiteral("Кнопка"), "K", 2, {25}},
        {QStringLiteral("Стоп"), "S", 101, {1}},
        {QStringLiteral("После"), "A", 1, {1, 2}},
    };
    WriteOldFurnitureNew(Path("n.dat"), 5400, recs);
    TFurnReader r;
    ASSERT_TRUE(r.LoadVorShFurnDat(Path("n.dat")));
    ASSERT_EQ(r.ListNoga.Count(), 1);
    const std::vector<double> &leg = r.ListNoga.Items(0).MasParam;
    // The leg came with eleven ones and leaves with thirteen values. The added ones are 1 and 0,
    // so the filling is not simply zeros.
    ASSERT_EQ(leg.size(), 13u);
    EXPECT_EQ(leg[11], 1);
    EXPECT_EQ(leg[12], 0);
    EXPECT_EQ(r.ListPodves.Items(0).Count(), 11);
    EXPECT_EQ(r.ListPodpat.Items(0).Count(), 4);
    // The profile is written as kind 73 and stored as kind 72, and its six values become seven.
    EXPECT_EQ(r.ListProfil.Items(0).Tip, 72);
    EXPECT_EQ(r.ListProfil.Items(0).Count(), 7);
    EXPECT_EQ(r.ListZamok.Count(), 1);
    EXPECT_EQ(r.ListPlanka.Count(), 1);
    EXPECT_EQ(r.ListStanDer.Count(), 1);
    EXPECT_EQ(r.ListLift.Count(), 1);
    // The knob of one value gets its second from the first; kind 101 ends
    // the reading, so the last handle never comes.
    ASSERT_EQ(r.ListRuka.Count(), 1);
    EXPECT_EQ(r.ListRuka.Items(0).MasParam, (std::vector<double>{25, 25}));
}

TEST_F(OldLists, DamagedFurnitureRecordsEndTheReadingWithWhatCameBefore)
{
    // More than ten old values: a format error, the records before kept.
    WriteOldFurnitureOld(Path("kol.dat"), 5210,
                         {{TOldFurn{QStringLiteral("А"), "", 1, {1, 2, 3, 4}},
                           TOldFurn{QStringLiteral("Б"), "", 1, {1, 2}, 11}},
                          {}, {}, {}});
    TFurnReader r;
    EXPECT_THROW(r.LoadVorShFurnDat(Path("kol.dat")), EReadError);
    ASSERT_EQ(r.ListRuka.Count(), 1);
    EXPECT_EQ(r.ListRuka.Items(0).Nam, QStringLiteral("А"));

    // A bracket handle of a single value gets zeros for the rest.
    WriteOldFurnitureNew(Path("one.dat"), 5300, {{QStringLiteral("Скоба"), "", 1, {128}}});
    TFurnReader one;
    ASSERT_TRUE(one.LoadVorShFurnDat(Path("one.dat")));
    EXPECT_EQ(one.ListRuka.Items(0).MasParam, (std::vector<double>{128, 0, 0, 0}));

    // A record claiming more values than the file holds.
    {
        TVtFileWriter w(Path("claim.dat"));
        w.WriteInteger(5400);
        w.WriteShortString(QStringLiteral("Ручка"));
        w.WriteShortString(QString());
        // The record states two billion values and is followed by a single one. Reading must end
        // at the end of the file, and the unfinished handle must not enter the list.
        w.WriteInteger(1);
        w.WriteInteger(2000000000);
        w.WriteDouble(1);
        w.Commit();
    }
    TFurnReader claim;
    EXPECT_THROW(claim.LoadVorShFurnDat(Path("claim.dat")), EReadError);
    EXPECT_EQ(claim.ListRuka.Count(), 0);

    // Empty, missing and unknown files.
    WriteBytesForTest(Path("empty.dat"), QByteArray());
    EXPECT_FALSE(TFurnReader().LoadVorShFurnDat(Path("empty.dat")));
    EXPECT_FALSE(TFurnReader().LoadVorShFurnDat(Path("none.dat")));
    // An unknown version number is not a failure of the reader: the result is true with no
    // handles, whereas an empty or missing file gives false. Callers can't take true as a sign
    // that something was read.
    WriteOldFurnitureNew(Path("unk.dat"), 9999, {{QStringLiteral("X"), "", 1, {1}}});
    TFurnReader unk;
    EXPECT_TRUE(unk.LoadVorShFurnDat(Path("unk.dat")));
    EXPECT_EQ(unk.ListRuka.Count(), 0);
}

// ---------------------------------------------------------------------------
// Old fasteners as parametric fasteners

struct OldFastenerKinds : OldLists
{
    // The kinds are registered before each test of the fixture, ahead of any conversion or loading
    // of a base that needs them.
    void SetUp() override { RegisterParamFastenerKinds(); }
    static TParamKrepej Set(int Tip, std::vector<double> Values, const QString &Name = QStringLiteral("Имя"),
                            const QString &Article = QString())
    {
        TParamKrepej p(Tip);
        p.imj = Name;
        p.kod = Article;
        p.MasParam = std::move(Values);
        // The count is taken from MasParam because Values has already been moved from on the line
        // before. It always matches the number of values, so a short set built here is short in
        // both.
        p.MasCount = int32_t(p.MasParam.size());
        return p;
    }
};

TEST_F(OldFastenerKinds, EveryKindTakesItsProperties)
{
    struct TCase
    {
        int Tip;
        std::vector<double> Values;
        TParamFastType Type;
        std::vector<std::pair<const char *, double>> Props;
    };
    // Some expected properties are derived rather than copied. For kind 2 the fourth value
    // switches h from 6 to 20. For kind 4 the length 30 is split into 10 and 20. A hinge whose
    // twelfth value isn't 0 repeats D2 and H2 as D3 and H3, here 5 and 12, and its depth of 60
    // turns into -1. For kind 13 H2 and x are 16, half of 32.
    const std::vector<TCase> cases{
        {2, {2, 4, 3, 0}, pftScrew, {{"d1", 2}, {"h", 6}, {"d2", 3}}},
        {2, {2, 4, 3, 1}, pftScrew, {{"d1", 2}, {"h", 20}, {"d2", 3}}},
        {3, {5, 12, 7}, pftShelfPin, {{"d", 5}, {"h", 12}, {"y", 7}}},
        {4, {8, 30, 0, 0}, pftPin, {{"d", 8}, {"h", 30}, {"h1", 10}, {"h2", 20}}},
        {5, {4, 16, 0, 0}, pftScrew, {{"d1", 4}, {"h", 16}, {"d2", 0}}},
        {6, {2, 40, 0, 0}, pftScrew, {{"d1", 2}, {"d2", 2}, {"h", 40}}},
        {7, {15, 13, 8, 34, 9, 10, 12}, pftMiniFix,
         {{"D", 15}, {"H", 13}, {"D2", 8}, {"Y", 34}, {"H2", 9}, {"D1", 10}, {"H1", 12}, {"A1", 0}, {"x2", 13}}},
        {8, {5, 16}, pftHole, {{"d", 5}, {"h", 16}}},
        {9, {5, 10}, pftBlindHole, {{"d", 5}, {"h", 10}}},
        {10, {35, 45, 9.5, 22, 32, 37, 13, 8, 11, 5, 12, 0}, pftHinge,
         {{"D", 35}, {"A1", 45}, {"Y1", 9.5}, {"Y", 22}, {"A2", 32}, {"X2", 37}, {"H", 13}, {"D1", 8}, {"H1", 11},
          {"D2", 5}, {"H2", 12}, {"D3", 0}, {"H3", 0}, {"X1", 0}, {"X3", 0}}},
        {10, {35, 45, 9.5, 22, 32, 37, 60, 8, 11, 5, 12, 1}, pftHinge, {{"H", -1}, {"D3", 5}, {"H3", 12}}},
        {11, {10, 12, 24, 13, 8, 5}, pftMiniFix,
         {{"D", 10}, {"H", 12}, {"Y", 24}, {"H1", 13}, {"D1", 8}, {"A1", 5}, {"D2", 0}, {"H2", 0}, {"x2", 0}}},
        {13, {15, 32, 8, 9, 11}, pftDblMiniFix,
         {{"D", 15}, {"A", 32}, {"D1", 8}, {"Y", 9}, {"H1", 11}, {"H", 32}, {"H2", 16}, {"x", 16}}},
    };
    TFastenerImporter imp;
    for (const TCase &c : cases) {
        std::unique_ptr<TParamFastener> f = imp.ConvertParamFastener(Set(c.Tip, c.Values, "N", "A"));
        ASSERT_TRUE(f) << c.Tip;
        EXPECT_EQ(f->Type(), c.Type) << c.Tip;
        // Name and article are joined into one string with a carriage return between them. Without
        // an article the name stands alone.
        EXPECT_EQ(f->Name(), QStringLiteral("N\rA")) << c.Tip;
        // Properties are found by their text at run time, so renaming one in a fastener class
        // still compiles and shows up only here.
        for (const auto &[name, v] : c.Props)
            EXPECT_DOUBLE_EQ(f->property(name).toDouble(), v) << c.Tip << " " << name;
    }
    // Piano hinges and unknown kinds have no parametric form.
    EXPECT_FALSE(imp.ConvertParamFastener(Set(12, {1})));
    EXPECT_FALSE(imp.ConvertParamFastener(Set(14, {1, 2})));
}

TEST_F(OldFastenerKinds, CornersHoleNamesAndShortSets)
{
    TFastenerImporter imp;
    std::unique_ptr<TParamFastener> f =
        imp.ConvertParamFastener(Set(1, {10, 5, 12, 20, 6, 13, 30, 7, 14, 40, 8, 15}));
    auto *corner = dynamic_cast<TLCornerFastener *>(f.get());
    ASSERT_TRUE(corner);
    ASSERT_EQ(corner->Plane1Holes().Count(), 2);
    ASSERT_EQ(corner->Plane2Holes().Count(), 2);
    const auto hole = [](TParamFastGroup &G, int I) { return dynamic_cast<THoleFastener *>(G.Items(I)); };
    EXPECT_DOUBLE_EQ(hole(corner->Plane1Holes(), 0)->x, 20);
    EXPECT_DOUBLE_EQ(hole(corner->Plane1Holes(), 1)->d, 8);
    EXPECT_DOUBLE_EQ(hole(corner->Plane2Holes(), 0)->h, 12);
    EXPECT_DOUBLE_EQ(hole(corner->Plane2Holes(), 1)->x, 30);
    // A corner of fewer than twelve values, and any set shorter than what
    // its kind reads, gives nothing.
    EXPECT_FALSE(imp.ConvertParamFastener(Set(1, {10, 5, 12})));
    EXPECT_FALSE(imp.ConvertParamFastener(Set(10, {35, 45, 9.5})));
    EXPECT_FALSE(imp.ConvertParamFastener(Set(2, {2, 4})));

    // A hole named by its sizes keeps an empty name.
    EXPECT_TRUE(imp.ConvertParamFastener(Set(8, {5, 16}, "5"))->Name().isEmpty());
    EXPECT_TRUE(imp.ConvertParamFastener(Set(9, {5, 10}, "5x10"))->Name().isEmpty());
    // For a blind hole the name made from sizes includes the depth, so "5" alone counts as a real
    // name and is kept. In the next line the article keeps the name, although "2.5" equals the
    // diameter.
    EXPECT_EQ(imp.ConvertParamFastener(Set(9, {5, 10}, "5"))->Name(), "5");
    EXPECT_EQ(imp.ConvertParamFastener(Set(8, {2.5, 16}, "2.5", "K"))->Name(), QStringLiteral("2.5\rK"));
}

TEST_F(OldFastenerKinds, HandlesOfTheFurnitureList)
{
    TFastenerImporter imp;
    // The second value, 128, becomes the length l, and h comes out as 16, twice the third value.
    // For the knob below, d1 is the second value, 30, not the first.
    TFurnSh bracket{QStringLiteral("Скоба"), "S1", 1, {10, 128, 8, 0}};
    std::unique_ptr<TParamFastener> b = imp.ConvertParamFurn(bracket);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Type(), pftCabHandle);
    EXPECT_EQ(b->Name(), QStringLiteral("Скоба\rS1"));
    EXPECT_DOUBLE_EQ(b->property("l").toDouble(), 128);
    EXPECT_DOUBLE_EQ(b->property("h").toDouble(), 16);
    TFurnSh knob{QStringLiteral("Кнопка"), "", 2, {25, 30}};
    std::unique_ptr<TParamFastener> k = imp.ConvertParamFurn(knob);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Type(), pftKnobHandle);
    EXPECT_DOUBLE_EQ(k->property("d1").toDouble(), 30);
    EXPECT_FALSE(imp.ConvertParamFurn(TFurnSh{QStringLiteral("Замок"), "", 60, {1}}));
}

TEST_F(OldFastenerKinds, ListsBecomeGroupsOfTheBaseWithoutDuplicates)
{
    const QString folder = Path("Крепеж");
    TFastenerImporter imp;
    // The destination must be set before importing, since the base is written there as
    // Fasteners.config. The folder itself isn't created by the test.
    imp.SetDestFolder(folder);
    WriteOldFastenerList(Path("old.dat"), 5, StandardOldGroups());
    ASSERT_TRUE(imp.ImportFastenerBase(Path("old.dat"), true)) << imp.LastError().toStdString();
    const QString config = QDir(folder).filePath("Fasteners.config");
    TParamFastDB db;
    db.LoadFromFile(config);
    TParamFastGroup *screws = db.FindGroup(QStringLiteral("Группа 2"), pftScrew);
    ASSERT_TRUE(screws);
    EXPECT_EQ(screws->Count(), 1);
    // The number of groups after the first import is the measure for the second. Repeating the
    // same file must change neither it nor the number of screws in the group.
    const int groups = db.Count();
    // Once more: nothing new.
    ASSERT_TRUE(imp.ImportFastenerBase(Path("old.dat"), true));
    db.LoadFromFile(config);
    EXPECT_EQ(db.Count(), groups);
    // The group is looked up again, because the reload has replaced the contents of db and the
    // pointer taken before it belongs to the earlier ones.
    EXPECT_EQ(db.FindGroup(QStringLiteral("Группа 2"), pftScrew)->Count(), 1);

    // Furniture handles go to their two groups.
    WriteOldFurnitureNew(Path("furn.dat"), 5400,
                         {{QStringLiteral("Кнопка"), "", 2, {25, 30}}, {QStringLiteral("Скоба"), "", 1, {10, 96, 8, 0}}});
    ASSERT_TRUE(imp.ImportFurnitureBase(Path("furn.dat"), true));
    db.LoadFromFile(config);
    ASSERT_TRUE(db.FindGroup(QStringLiteral("Ручки-кнопки"), pftKnobHandle));
    EXPECT_EQ(db.FindGroup(QStringLiteral("Ручки-кнопки"), pftKnobHandle)->Count(), 1);
    ASSERT_TRUE(db.FindGroup(QStringLiteral("Ручки-скобы"), pftCabHandle));
    // The fastener group is still there after the furniture import, so appending keeps what other
    // lists brought into the same base.
    EXPECT_TRUE(db.FindGroup(QStringLiteral("Группа 2"), pftScrew));
}

TEST_F(OldFastenerKinds, AnUnreadableOldFileWritesNothing)
{
    const QString folder = Path("base");
    QDir().mkpath(folder);
    const QString config = QDir(folder).filePath("Fasteners.config");
    TParamFastDB mine;
    mine.LoadDefaults();
    mine.SaveToFile(config);
    // The bytes are compared, not the loaded groups, so even rewriting the base with equal
    // contents in another form would be noticed.
    const QByteArray before = [&] {
        QFile f(config);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    TFastenerImporter imp;
    imp.SetDestFolder(folder);
    WriteBytesForTest(Path("trash.dat"), "not a list");
    // Replacing the base is tried first. Even then the old file has to be read successfully before
    // the existing base may be touched.
    for (bool append : {false, true}) {
        EXPECT_FALSE(imp.ImportFastenerBase(Path("trash.dat"), append));
        EXPECT_FALSE(imp.LastError().isEmpty());
        EXPECT_FALSE(imp.ImportFurnitureBase(Path("missing.dat"), append));
        EXPECT_FALSE(imp.ImportFastenerBase(Path("missing.dat"), append));
    }
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// ---------------------------------------------------------------------------
// Old fasteners as 3D models

TEST_F(OldFastenerKinds, EveryKindBuildsItsHolesAndProfiles)
{
    RegisterFurnitureClasses();
    struct THoleWant
    {
        double D, H;
    };
    struct TCase
    {
        int Tip;
        std::vector<double> Values;
        TFastenerDatumMode Mode;
        std::vector<THoleWant> Holes;
        int Profiles;
        int Rotating;
        // The range the fastener's L-angle may take, in radians as articles keep it.
        TRanged Angles{HalfPi, HalfPi};
    };
    // A corner opens from 5 degrees, a hinge from 50, both up to a right angle.
    const double CornerMin = 5 * std::numbers::pi / 180, HingeMin = 50 * std::numbers::pi / 180;
    // Zeros in a set leave parts out. The second corner has two empty triples and so builds two
    // holes instead of four. The second hinge has zeros at positions 1 and 4 and at the end, and
    // of six holes only the {35, 13} one remains. A dowel of 30 without depths of its own is
    // halved into 15 and 15.
    const std::vector<TCase> cases{
        {1, {10, 5, 12, 20, 6, 13, 30, 7, 14, 40, 8, 15}, fdmFaceFace, {{5, 12}, {6, 13}, {7, 14}, {8, 15}}, 2, 3,
         {CornerMin, HalfPi}},
        {1, {10, 5, 12, 20, 6, 13, 0, 0, 0, 0, 0, 0}, fdmFaceFace, {{5, 12}, {6, 13}}, 2, 2, {CornerMin, HalfPi}},
        {2, {2, 4, 3, 0}, fdmFaceButt, {{2, 16}, {3, 4}}, 0, 0},
        {3, {5, 12, 7}, fdmFaceFace, {{5, 12}}, 1, 0},
        {4, {8, 30, 0, 0}, fdmFaceEdge, {{8, 15}, {8, 15}}, 0, 0},
        {5, {4, 16, 0, 0}, fdmFaceButt, {{4, 16}}, 2, 0},
        {6, {2, 40, 0, 0}, fdmFaceButt, {{2, 40}}, 1, 0},
        {7, {15, 13, 8, 34, 9, 10, 12}, fdmFaceFace, {{15, 13}, {8, 9}, {10, 12}}, 0, 0},
        {8, {5, 16}, fdmFace, {{5, 16}}, 0, 0},
        {9, {5, 10}, fdmFace, {{5, 10}}, 0, 0},
        {10, {35, 45, 9.5, 22, 32, 37, 13, 8, 11, 5, 12, 6}, fdmFaceFace,
         {{35, 13}, {8, 11}, {8, 11}, {5, 12}, {5, 12}, {5, 12}}, 0, 3, {HingeMin, HalfPi}},
        {10, {35, 0, 9.5, 22, 0, 37, 13, 8, 11, 5, 12, 0}, fdmFaceFace, {{35, 13}}, 0, 1, {HingeMin, HalfPi}},
        {11, {10, 12, 24, 13, 8, 5}, fdmFaceFace, {{10, 12}, {8, 13}}, 0, 0},
        {13, {15, 32, 8, 9, 11}, fdmFaceEdge, {{15, 16}, {15, 16}, {8, 11}, {8, 11}}, 0, 0},
    };
    TFastenerImporter imp;
    for (const TCase &c : cases) {
        // The designer is declared before the model and the article, so it is destroyed after
        // them. Each case gets all three anew, and nothing built for one kind is counted for the
        // next.
        TDesigner3D ds;
        T3DPtr<T3DObjectList> model = TObject3D::CreateTemp<T3DObjectList>(&ds);
        T3DPtr<TFurnArticle> article = TObject3D::CreateTemp<TFurnArticle>(&ds);
        // One call fills both objects: the bodies go into the model, while the datum mode, the
        // angle range and the list of rotating parts are set on the article.
        ASSERT_TRUE(imp.ConvertFastener(*article, Set(c.Tip, c.Values), model.get())) << c.Tip;
        EXPECT_EQ(article->DatumMode(), c.Mode) << c.Tip;
        // Holes are gathered in the order of the model and compared by position, so the order in
        // which a kind builds its holes is fixed by the table too.
        std::vector<THoleWant> holes;
        int profiles = 0;
        for (int i = 0; i < model->Count(); ++i) {
            TObject3D *o = model->GetObjectByIndex(i);
            if (auto *h = dynamic_cast<TFastenerHole *>(o))
                holes.push_back({h->Hole().Diameter(), h->Hole().Depth});
            else if (auto *e = dynamic_cast<TExtrusionBody *>(o)) {
                ++profiles;
                EXPECT_EQ(e->MaterialName(), QStringLiteral("Крепёж"));
            }
        }
        ASSERT_EQ(holes.size(), c.Holes.size()) << c.Tip;
        for (size_t i = 0; i < holes.size(); ++i) {
            EXPECT_DOUBLE_EQ(holes[i].D, c.Holes[i].D) << c.Tip << " hole " << i;
            EXPECT_DOUBLE_EQ(holes[i].H, c.Holes[i].H) << c.Tip << " hole " << i;
        }
        EXPECT_EQ(profiles, c.Profiles) << c.Tip;
        EXPECT_EQ(article->RotationList().Count(), c.Rotating) << c.Tip;
        // The limits are computed from degrees, 50 degrees being about 0.8727 radians, so a small
        // tolerance is allowed here, unlike for the diameters and depths.
        EXPECT_NEAR(article->LAngleRange().Min, c.Angles.Min, 1e-12) << c.Tip;
        EXPECT_NEAR(article->LAngleRange().Max, c.Angles.Max, 1e-12) << c.Tip;
    }
}

TEST_F(OldFastenerKinds, ModelsThatCannotBeBuiltAddNothing)
{
    RegisterFurnitureClasses();
    TDesigner3D ds;
    T3DPtr<T3DObjectList> model = TObject3D::CreateTemp<T3DObjectList>(&ds);
    T3DPtr<TFurnArticle> article = TObject3D::CreateTemp<TFurnArticle>(&ds);
    TFastenerImporter imp;
    // Three reasons for refusing: a diameter of 0, a kind without a model, and a set of two values
    // where the kind reads seven. The shared model must still be empty after all of them, so the
    // check comes before anything is built.
    EXPECT_FALSE(imp.ConvertFastener(*article, Set(2, {0, 4, 3, 0}), model.get()));
    EXPECT_FALSE(imp.ConvertFastener(*article, Set(12, {5}), model.get()));
    EXPECT_FALSE(imp.ConvertFastener(*article, Set(7, {15, 13}), model.get()));
    EXPECT_EQ(model->Count(), 0);

    // Positions: the euro screw's blind part moves to 16 without a diameter.
    ASSERT_TRUE(imp.ConvertFastener(*article, Set(2, {5, 30, 0, 0}), model.get()));
    // The third value, the diameter of the blind part, is 0, yet that part is built as a second
    // hole.
    ASSERT_EQ(model->Count(), 2);
    EXPECT_EQ(model->GetObjectByIndex(1)->Position(), TVector3d(16, 0, 0));
    // The dowel's holes sit at -8 outside the sheet conversion.
    T3DPtr<T3DObjectList> dowel = TObject3D::CreateTemp<T3DObjectList>(&ds);
    ASSERT_TRUE(imp.ConvertFastener(*article, Set(4, {8, 30, 0, 0}), dowel.get()));
    EXPECT_EQ(dowel->GetObjectByIndex(0)->Position(), TVector3d(0, 0, -8));
    // The mode stays with the importer for the calls that follow, so the ordinary dowel has to be
    // converted before it is switched on.
    imp.SetLDWMode(true);
    T3DPtr<T3DObjectList> dowel2 = TObject3D::CreateTemp<T3DObjectList>(&ds);
    ASSERT_TRUE(imp.ConvertFastener(*article, Set(4, {8, 30, 0, 0}), dowel2.get()));
    EXPECT_EQ(dowel2->GetObjectByIndex(0)->Position(), TVector3d(0, 0, 0));

    // Holes named "Отв." are not for the estimate.
    T3DPtr<TFurnArticle> hole = TObject3D::CreateTemp<TFurnArticle>(&ds);
    T3DPtr<T3DObjectList> hm = TObject3D::CreateTemp<T3DObjectList>(&ds);
    ASSERT_TRUE(imp.ConvertFastener(*hole, Set(8, {5, 16}, QStringLiteral("Отв. 5")), hm.get()));
    EXPECT_FALSE(hole->ForEstimate());
    EXPECT_EQ(hole->Name(), QStringLiteral("Отверстие Отв. 5"));
}

TEST_F(OldFastenerKinds, AnOldFastenerBecomesAFastenerModelFile)
{
    RegisterFurnitureClasses();
    TFastenerImporter imp;
    const QString file = Path(QStringLiteral("Евровинт.f3d"));
    // A set that can't be built must fail before the file is created, otherwise an empty model
    // would remain in the library folder.
    EXPECT_FALSE(imp.ImportFastener(Set(2, {0, 50, 5, 0}), file));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(imp.ImportFastener(Set(2, {7, 50, 5, 0}, QStringLiteral("Евровинт"), "E-7"), file));

    // The fastener library lists it by its head.
    TFileStream in(file, fmOpenRead);
    FormFastenerSelector::TCacheFastFile head;
    FormFastenerSelector::ReadFastFileHead(in, head);
    EXPECT_EQ(head.FastSetupType, fdmFaceButt);

    // The model reader opens it.
    TDesigner3D ds;
    FileFormatX3D::TXml3D doc(&ds);
    doc.LoadFromFile(file);
    EXPECT_EQ(doc.Root().Name(), "Document");
    EXPECT_EQ(doc.Root().ReadInteger("VersionMajor"), 10);
    EXPECT_EQ(doc.Root().ReadInteger("VersionMinor"), 13);
    EXPECT_EQ(doc.ArticleNode().ReadString("Author"), QStringLiteral("Мастер конвертирования крепежа"));
    // The objects are loaded into the designer's own model, so it has to be a new designer for the
    // count below to show only what the file holds.
    doc.LoadList(doc.ModelNode(), ds.Model());
    int holes = 0;
    // The comparison gives 0 or 1 for each object and is added up. Two holes are expected, as kind
    // 2 builds them: one of diameter 7 and one of diameter 5.
    for (int i = 0; i < ds.Model()->Count(); ++i)
        holes += dynamic_cast<TFastenerHole *>(ds.Model()->GetObjectByIndex(i)) != nullptr;
    EXPECT_EQ(holes, 2);
}
