// Fastening schemes: their stored forms, the lists of schemes and the
// placement rule that turns a scheme and a joint into fitting positions.
#include "SchemeTestUtil.h"

#include <functional>
#include <limits>
#include <vector>

using furntest::Dump;
using furntest::Keys;

namespace {

// Positions along a joint on the X axis from 0 to L: x and M(ain)/A(dditional).
std::string Row(const TInstallationScheme &S, double L, bool Block = false)
{
    // Turns a placement into one line of text, such as "10M 42A", so that a whole row can be
    // compared at once. The places keep the order in which SchemePlacement returns them and are
    // not sorted by x. Four significant digits are enough for values such as 124.8.
    std::string out;
    for (const TSchemePlace &p : SchemePlacement(S, TVector3d(0, 0, 0), TVector3d(L, 0, 0), Block)) {
        EXPECT_NEAR(p.Pos.y, 0, 1e-9);
        EXPECT_NEAR(p.Pos.z, 0, 1e-9);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%.4g%s", out.empty() ? "" : " ", p.Pos.x, p.Main ? "M" : "A");
        out += buf;
    }
    return out;
}

void SetRows(TInstallationScheme &S, std::initializer_list<TFurnInstallRelation> Rows)
{
    // The old rows must go first: a new scheme already has one row, and AddNewRelation only adds
    // to what is there.
    S.Relations().Clear();
    for (const TFurnInstallRelation &r : Rows)
        S.Relations().AddNewRelation(r.Length, r.Count);
}

} // namespace

TEST_F(SchemeTest, NewSchemeIsValidOnceNamedWithAMainFitting)
{
    TInstallationScheme s(&DS);
    EXPECT_EQ(s.Type(), pftJoint);
    EXPECT_EQ(s.DatumMode(), fdmJoint);
    ASSERT_EQ(s.Relations().Count(), 1);
    EXPECT_EQ(s.Relations()[0].Count, 2);
    EXPECT_EQ(s.PrimStep, 32);
    EXPECT_EQ(s.AdditStep, 32);
    EXPECT_FALSE(s.IsValid());
    s.SetName(QStringLiteral("Схема"));
    // A name alone is not enough, and the fitting set next completes the scheme. A step of zero
    // then makes it invalid again, so validity depends on the current values and is not settled
    // once.
    EXPECT_FALSE(s.IsValid());
    s.Furn().SetParams(Dowel().get());
    EXPECT_TRUE(s.IsValid());
    s.PrimStep = 0;
    EXPECT_FALSE(s.IsValid());

    // The scheme kind is made by its code like every fitting kind.
    auto made = TParamFastener::CreateNew(pftJoint);
    EXPECT_NE(dynamic_cast<TInstallationScheme *>(made.get()), nullptr);

    // The main fitting can be neither removed nor emptied.
    for (bool none : {true, false}) {
        // Two ways to lose the main fitting are tried, a null pointer and a description without
        // parameters, and each has its own message. ADD_FAILURE is reached only if SetFurn returns
        // without raising. The check after the loop shows that a refused call leaves the old
        // fitting in place.
        try {
            s.SetFurn(none ? nullptr : std::make_unique<TFurnitureInfo>(&DS));
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), none ? QStringLiteral("Попытка удалить основной крепеж")
                                        : QStringLiteral("Основной крепеж не имеет параметров"));
        }
    }
    EXPECT_TRUE(s.Furn().Exists());
}

TEST_F(SchemeTest, LengthTableValidityAndCounts)
{
    // A row with length 0 is the default for joints of any length, so it has to be the only one
    // that counts. A row with both length and count 0 is empty and does no harm beside a real row,
    // but a table with nothing else in it is invalid.
    struct Case
    {
        std::vector<TFurnInstallRelation> rows;
        bool valid;
    } cases[] = {
        {{}, false},
        {{{0, 2}}, true},
        {{{0, 0}}, false},
        {{{0, 2}, {500, 3}}, false},   // a default row beside a length row
        {{{0, 2}, {0, 3}}, false},     // two default rows
        {{{0, 2}, {0, 0}}, true},
        {{{500, 2}, {1000, 3}}, true},
    };
    for (const Case &c : cases) {
        TFurnInstallRelations r;
        for (const auto &row : c.rows)
            r.AddNewRelation(row.Length, row.Count);
        EXPECT_EQ(r.IsValid(), c.valid) << c.rows.size();
    }

    TInstallationScheme s(&DS);
    SetRows(s, {{500, 2}, {1000, 3}});
    // The row taken is the first whose length is not below that of the joint: 400 takes the row
    // for 500, and 700 takes the row for 1000. A joint longer than the last row, such as 1500,
    // takes the last one. An empty table gives 0.
    EXPECT_EQ(s.FurnCountForLength(400), 2);
    EXPECT_EQ(s.FurnCountForLength(700), 3);
    EXPECT_EQ(s.FurnCountForLength(1500), 3);
    EXPECT_EQ(s.FurnCountForLength(500), 2);   // a joint as long as a row takes that row
    EXPECT_EQ(s.FurnCountForLength(1000), 3);
    SetRows(s, {{0, 4}});
    EXPECT_EQ(s.FurnCountForLength(123), 4);
    s.Relations().Clear();
    EXPECT_EQ(s.FurnCountForLength(123), 0);

    // Clearing drops empty rows from the end first; sorting keeps equal rows in order.
    TFurnInstallRelations r;
    for (auto [l, n] : std::vector<std::pair<double, int>>{{900, 3}, {0, 0}, {300, 1}, {300.0005, 2}, {0, 0}})
        r.AddNewRelation(l, n);
    // The two empty rows go, and the other three end up by length as 300, 300.0005 and 900, which
    // puts their counts in the order 1, 2, 3.
    r.ClearExcessAndSort();
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r[0].Count, 1);
    EXPECT_EQ(r[1].Count, 2);
    EXPECT_EQ(r[2].Count, 3);
}

TEST_F(SchemeTest, SchemeStoresItsSixteenKeysInOrder)
{
    // Values other than the defaults are set where possible, so that a member that is not stored
    // shows up on reading. Nine rows are given to a table that stores eight. Group and Deleted are
    // set to show that neither gets into the document.
    TInstallationScheme s(&DS);
    s.SetName(QStringLiteral("Полка"));
    s.FileName = QStringLiteral("Полка.sch");
    s.SchType = stSymmetric;
    s.SetThickness1(16);
    s.SetThickness2(18);
    s.StartIndent = {itFix, 50};
    s.EndIndent = {itMin, 40};
    s.PrimStep = 32;
    s.AdditStep = 20;
    SetRows(s, {{100, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 6}, {700, 7}, {800, 8}, {900, 9}});
    s.Furn().SetParams(Dowel().get());
    s.CheckIntersection = true;
    s.Group = QStringLiteral("не пишется");
    s.Deleted = true;

    TXBSDoc doc;
    // Only the fixed indent gets a "Fix" key. The other has just its value, so on reading a
    // missing key stands for an indent that is not fixed.
    s.SaveTo(&doc);
    EXPECT_EQ(Keys(&doc), QStringList({"Name", "Elements", "Color", "Path", "Class", "FileName", "Type", "Thick1", "Thick2", "HingeOffset",
                                       "StartIndent", "EndIndent", "Table", "PrimStep", "AdditStep", "Furniture",
                                       "Additional furniture", "CheckIntersection"}));
    // The table holds the eight rows the editor offers.
    EXPECT_EQ(doc.FindNode("Table")->Count(), 8);
    // The description's published members, then the scheme's own keys.
    const std::string expected = R"(Name = Полка
Elements = 
Color = 536870911
Path = 
Class = 13
FileName = Полка.sch
Type = 1
Thick1 = 16
Thick2 = 18
HingeOffset = 0
StartIndent
  Value = 50
  Fix = true
EndIndent
  Value = 40
Table
)";
    // Only the start of the dump is compared, down to the "Table" line; the table's last row and
    // the fittings are checked below. Some lines of the expected text end in a space after "=", so
    // an editor that strips trailing spaces would break this comparison.
    EXPECT_EQ(Dump(&doc).substr(0, expected.size()), expected);
    // Node 7 is the eighth and last stored row, the one for 800. The lines with a dash merely
    // separate the three dumps. The scheme has no additional fitting, yet its node is still
    // written, with a size of zeros.
    const std::string tail = Dump(doc.FindNode("Table")->GetNode(7)) + "-\n" + Dump(doc.FindNode("Furniture")) +
                             "-\n" + Dump(doc.FindNode("Additional furniture"));
    EXPECT_EQ(tail, R"(Length = 800
FurnCount = 8
-
Name = Шкант
Param
  d = 8
  h = 30
  h1 = 0
  h2 = 0
  y = 0
  Name = Шкант
  Elements = 
  Color = 536870911
  Path = 
  Class = 3
Size
  x = 0
  y = 0
  z = 0
-
Size
  x = 0
  y = 0
  z = 0
)");

    // Reading into a fresh scheme shows what survives: the ninth row is gone, and Deleted and
    // Group are back at their defaults. Saving once more must give the same text, so nothing is
    // lost or added on the way.
    TInstallationScheme back(&DS);
    back.LoadFrom(&doc);
    EXPECT_EQ(back.Relations().Count(), 8);
    EXPECT_EQ(back.Relations()[7].Count, 8);
    EXPECT_EQ(back.SchType, stSymmetric);
    EXPECT_TRUE(back.StartIndent.GetFixType());
    EXPECT_EQ(back.EndIndent.Value, 40);
    EXPECT_TRUE(back.Fix());
    EXPECT_FALSE(back.Deleted);
    EXPECT_TRUE(back.Group.isEmpty());
    EXPECT_TRUE(back.CheckIntersection);
    EXPECT_EQ(back.FullName(), QStringLiteral("Полка (Шкант)"));
    TXBSDoc again;
    back.SaveTo(&again);
    EXPECT_EQ(Dump(&again), Dump(&doc));

    // Read back without a step, the scheme is invalid.
    doc.DeleteNode("PrimStep");
    // The scheme still holds the step 32 from the first load, so the 0 shows that a missing key
    // overwrites the old value. It is not replaced by the 32 a new scheme starts with either.
    back.LoadFrom(&doc);
    EXPECT_EQ(back.PrimStep, 0);
    EXPECT_FALSE(back.IsValid());
}

TEST_F(SchemeTest, OlderFormTakesTheNameFromTheNodeAndReadsTheGroup)
{
    // Builds the older form by hand. The scheme's name is the value of its own node and not a
    // "Name" key, and the group is a key that the newer form does not write.
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("Schemes")->NodeNew("Scheme");
    n->SetAsString(QStringLiteral("Задняя стенка"));
    n->WriteInteger("Type", stRearWall);
    n->WriteFloat("PrimStep", 100);
    n->WriteString("Group", QStringLiteral("Корпус"));
    TXBSNode *row = n->NodeNew("Table")->NodeNew(QByteArrayView());
    row->WriteFloat("Length", 0);
    row->WriteInteger("FurnCount", 3);
    // This fitting has a name and a file but no parameters. A file is enough for the scheme to
    // count as valid.
    TXBSNode *furn = n->NodeNew("Furniture");
    furn->WriteString("Name", QStringLiteral("Гвоздь"));
    furn->WriteString("File", QStringLiteral("g.q3d"));

    TInstallSchemes list(&DS);
    // The list already has one scheme before the load, so a count of 1 afterwards shows that
    // OldLoadFrom replaces the contents and does not add to them.
    list.CreateEmptyScheme();
    list.OldLoadFrom(&doc);
    ASSERT_EQ(list.Count(), 1);
    const TInstallationScheme &s = *list[0];
    EXPECT_EQ(s.Name(), QStringLiteral("Задняя стенка"));
    EXPECT_EQ(s.SchType, stRearWall);
    EXPECT_EQ(s.Group, QStringLiteral("Корпус"));
    EXPECT_EQ(s.Relations()[0].Count, 3);
    EXPECT_EQ(s.Furn().FileName(), QStringLiteral("g.q3d"));
    EXPECT_EQ(s.FullName(), QStringLiteral("Задняя стенка (Гвоздь)"));
    EXPECT_TRUE(s.IsValid());
}

TEST_F(SchemeTest, SchemeListsWriteValidSchemesAndKeepExistingNames)
{
    TInstallSchemes list(&DS);
    // The names cover a duplicate, a lower-case letter and an empty name, which makes its scheme
    // invalid. The steps set below tell the schemes apart where their names don't.
    for (const char *name : {"Б", "а", "Б", ""}) {
        TInstallationScheme *s = list.CreateEmptyScheme();
        s->SetName(QString::fromUtf8(name));
        s->Furn().SetParams(Dowel().get());
    }
    list[1]->PrimStep = 40;
    list[2]->PrimStep = 50;
    EXPECT_EQ(list.Find(QStringLiteral("Б")), list[2]);   // the last of that name
    // The search distinguishes upper and lower case.
    EXPECT_EQ(list.Find(QStringLiteral("б")), nullptr);
    // The first scheme counts as similar to the third although their steps are 32 and 50, so the
    // step plays no part. Once the first has a file name they differ, and the search ends at the
    // third scheme itself, index 2.
    EXPECT_EQ(list.GetSimilarSchemeNum(list[2]), 0);
    list[0]->FileName = QStringLiteral("f");
    EXPECT_EQ(list.GetSimilarSchemeNum(list[2]), 2);

    TXBSDoc doc;
    list.SaveTo(&doc);
    ASSERT_EQ(Keys(&doc), QStringList({"Schemes"}));
    EXPECT_EQ(doc.FindNode("Schemes")->Count(), 3);   // the unnamed one is not valid

    TInstallSchemes other(&DS);
    TInstallationScheme *mine = other.CreateEmptyScheme();
    mine->SetName(QStringLiteral("а"));
    // The document holds "Б", "а" and "Б" again. The stored "а" has step 40 but gives way to the
    // one already in the list, whose step is 32. The second "Б" is left out as well, because the
    // first one is in the list by then, so the count is 2.
    other.AddFrom(&doc);
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(other[0], mine);   // the existing "а" stays
    EXPECT_EQ(other[0]->PrimStep, 32);
    EXPECT_EQ(other[1]->Name(), QStringLiteral("Б"));

    // LoadFrom takes the "Schemes" node itself, whereas AddFrom takes its parent. It also keeps
    // schemes of the same name, hence three here.
    list.LoadFrom(doc.FindNode("Schemes"));
    ASSERT_EQ(list.Count(), 3);
    list.DoSort();
    // The order is alphabetical and not by character code, which would put the capital "Б" before
    // the small "а".
    EXPECT_EQ(list[0]->Name(), QStringLiteral("а"));
    // Setting Deleted only marks a scheme. It stays in the list, and keeps its index, until
    // ClearDeleted removes it and the later ones move up.
    list[1]->Deleted = true;
    list.ClearDeleted();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetNum(list[1]), 1);
    EXPECT_EQ(list.GetNum(nullptr), -1);
}

// A fitting of a kind that can't be made leaves its scheme without it (invalid,
// so not saved again) and the rest of the list loads; the error used to leave
// the list reader.
TEST_F(SchemeTest, FittingOfAKindThatCantBeMadeLeavesTheSchemeWithoutIt)
{
    TInstallSchemes list(&DS);
    for (const char *name : {"а", "б"}) {
        TInstallationScheme *s = list.CreateEmptyScheme();
        s->SetName(QString::fromUtf8(name));
        s->Furn().SetParams(Dowel().get());
    }
    TXBSDoc doc;
    list.SaveTo(&doc);
    TXBSNode *param = doc.FindNode("Schemes")->GetNode(0)->FindNode("Furniture")->FindNode("Param");
    ASSERT_NE(param, nullptr);
    // The old key is removed before the new one is written, so that the node holds a single
    // "Class" and the reader can't find the former value.
    ASSERT_TRUE(param->DeleteNode("Class"));
    param->WriteInteger("Class", 1000);

    TInstallSchemes back(&DS);
    ASSERT_NO_THROW(back.LoadFrom(doc.FindNode("Schemes")));
    // The first scheme is still in the list, with its name but without a fitting, and is therefore
    // invalid. The second must be unaffected.
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back[0]->Name(), QStringLiteral("а"));
    EXPECT_FALSE(back[0]->Furn().Exists());
    EXPECT_FALSE(back[0]->IsValid());
    EXPECT_TRUE(back[1]->IsValid());
}

// A number that can't be read where an integer belongs (a NaN, a value beyond
// 32 bits, a text) raised past the fitting's guard and out of the list reader,
// so that one damaged fitting lost every scheme of the list. Such a fitting is
// left out as one of an unknown kind is, the rest of its scheme read; an
// unreadable placement rule is the fixed one; a scheme whose own numbers
// can't be read is left out, the other schemes read, in each form of list.
TEST_F(SchemeTest, ValuesThatAreNoIntegerLoseNoMoreThanTheirPart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *what;
        // A path of node names separated by "/", starting at the scheme's node. An empty path
        // means the scheme node itself, and a slash at the end means the first child of the node
        // reached.
        const char *part;   // the node of the first scheme that holds the key
        const char *key;
        Variant value;
        int count;          // schemes read
        int oldCount;       // in the older form, which reads no colour of a scheme
        // Whether the first scheme should still have its main and its additional fitting. Where
        // count is 1 that scheme is not read, and these two are not looked at.
        bool main, additional;
    };
    const Case cases[] = {
        {"fitting kind NaN", "Furniture/Param", "Class", Variant(nan), 2, 2, false, true},
        {"fitting kind beyond 32 bits", "Furniture/Param", "Class", Variant(1e12), 2, 2, false, true},
        {"fitting kind a text", "Furniture/Param", "Class", Variant(QStringLiteral("шкант")), 2, 2, false, true},
        {"fitting colour NaN", "Furniture/Param", "Color", Variant(nan), 2, 2, false, true},
        {"additional fitting kind NaN", "Additional furniture/Param", "Class", Variant(nan), 2, 2, true, false},
        {"placement rule NaN", "", "Type", Variant(nan), 2, 2, true, true},
        {"placement rule a text", "", "Type", Variant(QStringLiteral("sym")), 2, 2, true, true},
        {"row count NaN", "Table/", "FurnCount", Variant(nan), 1, 1, false, false},
        {"scheme colour beyond 32 bits", "", "Color", Variant(-1e300), 1, 2, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TInstallSchemes list(&DS);
        // Both schemes get both fittings, so a damaged one can be told from the other. The rule is
        // symmetric because the fallback is the fixed one; a scheme that was fixed from the start
        // would not show the change.
        for (const char *name : {"а", "б"}) {
            TInstallationScheme *s = list.CreateEmptyScheme();
            s->SetName(QString::fromUtf8(name));
            s->Furn().SetParams(Dowel().get());
            s->SecondFurn().SetParams(Dowel(5).get());
            s->SchType = stSymmetric;
        }
        TXBSDoc doc;
        list.SaveTo(&doc);
        TXBSNode *schemes = doc.FindNode("Schemes");
        // Only the first scheme is damaged. The second must come through in every case and with
        // each reader.
        TXBSNode *node = schemes->GetNode(0);
        // Empty parts are skipped, so "" takes no step at all and "Table/" takes one.
        for (const QString &step : QString::fromUtf8(c.part).split(u'/', Qt::SkipEmptyParts))
            node = node->FindNode(step.toUtf8());
        if (QByteArrayView(c.part).endsWith("/"))
            node = node->GetNode(0);   // the first row of the table
        ASSERT_NE(node, nullptr);
        // Replaces the key with one that holds the bad value, so that the node has no second,
        // readable key of that name.
        node->DeleteNode(c.key);
        node->NodeNew(c.key)->SetValue(c.value);
        // The older form names each scheme in its node's value.
        TXBSDoc old;
        // Copied after the damage is done, so that the older form carries the same bad value as
        // the newer one.
        old.NodeNew("Schemes")->Assign(schemes);
        for (int i = 0; i < old.FindNode("Schemes")->Count(); ++i)
            old.FindNode("Schemes")->GetNode(i)->SetAsString(schemes->GetNode(i)->ReadString("Name"));

        const struct
        {
            // The three ways into a list differ in what they are given: LoadFrom the "Schemes"
            // node, the other two the document that holds it. The older reader has its own
            // expected count because the scheme colour does not matter to it.
            std::function<void(TInstallSchemes &)> read;
            int count;
        } readers[] = {
            {[&](TInstallSchemes &l) { l.LoadFrom(schemes); }, c.count},
            {[&](TInstallSchemes &l) { l.OldLoadFrom(&old); }, c.oldCount},
            {[&](TInstallSchemes &l) { l.AddFrom(&doc); }, c.count},
        };
        for (const auto &r : readers) {
            TInstallSchemes back(&DS);
            ASSERT_NO_THROW(r.read(back));
            ASSERT_EQ(back.Count(), r.count);
            // The last scheme read is "б" whether or not the first one was left out, so the index
            // is taken from the expected count.
            EXPECT_EQ(back[r.count - 1]->Name(), QStringLiteral("б"));
            EXPECT_TRUE(back[r.count - 1]->IsValid());
            // The details below hold only where the first scheme is read in both forms. With the
            // damaged scheme colour the older form reads two schemes, but the flags of that case
            // say nothing about the first.
            if (r.count < 2 || c.count < 2)
                continue;
            const TInstallationScheme &first = *back[0];
            EXPECT_EQ(first.Name(), QStringLiteral("а"));
            EXPECT_EQ(first.Furn().Exists(), c.main);
            EXPECT_EQ(first.SecondFurn().Exists(), c.additional);
            EXPECT_EQ(first.IsValid(), c.main);
            // An unreadable rule falls back to the fixed one; in the other cases the symmetric
            // rule must have been kept.
            EXPECT_EQ(first.SchType, QByteArrayView(c.key) == "Type" ? stFix : stSymmetric);
        }
    }
}

TEST_F(SchemeTest, PlacementRule)
{
    auto s = FileScheme(stFix);
    // Sets the values that the cases vary, so that a case does not inherit them from the one
    // before. FewAdditionalFurn is not among them and stays as it is until a case changes it,
    // which makes the order of the cases below matter.
    auto set = [&](TSchemeType Type, std::initializer_list<TFurnInstallRelation> Rows, TIndent Start, TIndent End,
                   double Prim, double Addit, bool Second) {
        s->SchType = Type;
        SetRows(*s, Rows);
        s->StartIndent = Start;
        s->EndIndent = End;
        s->PrimStep = Prim;
        s->AdditStep = Addit;
        if (Second)
            s->SecondFurn().SetFileName(QStringLiteral("add.q3d"));
        else
            s->SecondFurn().Clear();
    };
    // Fixed rule, three fittings on 400 with indents of 10: the span is 380, half of it is 190,
    // and the largest multiple of the step 32 within that is 160, which gives 10, 170 and 330.
    // Additional fittings stand AdditStep away from their main one: 10 + 32 = 42. On a joint of 40
    // with an additional step of 16, the one after 0 and the one before 32 both fall on 16 and
    // become one.
    struct Case
    {
        // Symmetric rule, three fittings on 400 with an indent of 50: the span is 300 and its half
        // 150, which holds 4 * 32 = 128, so they stand at 200 and 128 to either side. A fixed
        // indent drops the step and uses the full 150. For two fittings the distance is 9 * 32 =
        // 288, giving 56 and 344. A single one with an additional fitting shares the middle with
        // it, 16 to each side.
        const char *what;
        std::function<void()> setUp;
        // Rear wall on 600: the ends are at 8 and 592, so 584 is left. A step of 100 fits five
        // whole times, and 584 / 5 = 116.8 is the distance used, which makes six fittings. The
        // table's count of 2 and the additional fitting have no effect. A joint of 12 is shorter
        // than the two ends of 8 together and gets nothing.
        double length;
        // Passed on to SchemePlacement. The rule for few additional fittings takes effect only if
        // this and the scheme's own FewAdditionalFurn are both set.
        bool block;
        const char *row;
    } cases[] = {
        {"fixed: indents meet, one in the middle",
         [&] { set(stFix, {{0, 2}}, {itMin, 50}, {itMin, 50}, 32, 32, false); }, 80, false, "40M"},
        {"fixed: row from the start indent by step modules",
         [&] { set(stFix, {{0, 3}}, {itMin, 10}, {itMin, 10}, 32, 32, false); }, 400, false, "10M 170M 330M"},
        {"fixed: a row of one stands at its start with its additional fitting",
         [&] { set(stFix, {{0, 1}}, {itMin, 10}, {itMin, 10}, 32, 32, true); }, 400, false, "10M 42A"},
        {"symmetric: indents overlap, one in the middle",
         [&] { set(stSymmetric, {{0, 2}}, {itMin, 50}, {itMin, 0}, 32, 32, false); }, 90, false, "45M"},
        {"symmetric: three centred on 128 mm steps",
         [&] { set(stSymmetric, {{0, 3}}, {itMin, 50}, {itMin, 0}, 32, 32, false); }, 400, false, "72M 200M 328M"},
        {"symmetric: fixed indents fill the span",
         [&] { set(stSymmetric, {{0, 3}}, {itFix, 50}, {itMin, 0}, 32, 32, false); }, 400, false, "50M 200M 350M"},
        {"symmetric: one straddles the middle with its additional fitting",
         [&] { set(stSymmetric, {{0, 1}}, {itMin, 50}, {itMin, 0}, 32, 32, true); }, 400, false, "184M 216A"},
        {"symmetric: main after its additional fitting beyond the middle",
         [&] { set(stSymmetric, {{0, 2}}, {itMin, 50}, {itMin, 0}, 32, 32, true); }, 400, false,
         "56M 88A 312A 344M"},
        {"rear wall: spread evenly between 8 mm ends",
         [&] { set(stRearWall, {{0, 2}}, {itMin, 50}, {itMin, 50}, 100, 32, true); }, 600, false,
         "8M 124.8M 241.6M 358.4M 475.2M 592M"},
        {"rear wall: too short for its end indents",
         [&] { set(stRearWall, {{0, 2}}, {itMin, 0}, {itMin, 0}, 100, 32, false); }, 12, false, ""},
        {"additional fittings that would meet give one",
         [&] { set(stFix, {{0, 2}}, {itMin, 0}, {itMin, 0}, 32, 16, true); }, 40, false, "0M 16A 32M"},
        {"few additional: one main between two",
         [&] {
             set(stSymmetric, {{0, 1}}, {itMin, 50}, {itMin, 0}, 32, 32, true);
             // Stays on for the cases that follow, which rely on it. With one main fitting at 200,
             // the additional ones go 32 to each side. An odd row gets them inside its first and
             // last fitting, 72 + 32 and 328 - 32, and the last main one is listed before its
             // additional one. An even row gets a single one at the middle.
             s->FewAdditionalFurn = true;
         },
         400, true, "168A 200M 232A"},
        {"few additional: beside the first and last of an odd row",
         [&] { set(stSymmetric, {{0, 3}}, {itMin, 50}, {itMin, 0}, 32, 32, true); }, 400, true,
         "72M 104A 200M 328M 296A"},
        {"few additional: one at the centre of an even row",
         [&] { set(stSymmetric, {{0, 2}}, {itMin, 50}, {itMin, 0}, 32, 32, true); }, 400, true, "56M 200A 344M"},
        {"few additional is for joint blocks only",
         [&] { set(stSymmetric, {{0, 2}}, {itMin, 50}, {itMin, 0}, 32, 32, true); }, 400, false,
         "56M 88A 312A 344M"},
        {"no count for the length: nothing",
         [&] {
             // Turns off what an earlier case turned on, also for the checks after the loop.
             s->FewAdditionalFurn = false;
             set(stFix, {{0, 0}}, {itMin, 0}, {itMin, 0}, 32, 32, true);
         },
         400, false, ""},
    };
    for (const Case &c : cases) {
        // The set-up runs here and not when the table is built, because the cases share one scheme
        // and each overwrites it.
        c.setUp();
        EXPECT_EQ(Row(*s, c.length, c.block), c.row) << c.what;
    }

    // Along any direction: the same row, measured from the base end.
    set(stSymmetric, {{0, 3}}, {itMin, 50}, {itMin, 0}, 32, 32, false);
    // The direction has length 1, since 1 + 4 + 4 = 9 and the root is 3. The joint is therefore
    // 400 long, and the distances from its start must be those of the symmetric case above, 72 and
    // 328.
    const TVector3d a(100, 50, 20), dir = TVector3d(1, -2, 2) / 3;
    const auto places = SchemePlacement(*s, a, a + dir * 400, false);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_NEAR((places[0].Pos - a).Length(), 72, 1e-9);
    EXPECT_NEAR((places[2].Pos - a).Length(), 328, 1e-9);

    // Without a main fitting nothing is placed.
    s->Furn().Clear();
    EXPECT_EQ(Row(*s, 400), "");
}

TEST_F(SchemeTest, FittingsExchangeWithAFurnitureValueThroughTheirDocumentForm)
{
    // What the action parameters' fitting value keeps: the document form.
    struct Value : IFurnitureValue
    {
        // SaveToXBS hands these children out and LoadFromXBS takes new ones in. The scheme's
        // setters get the fitting from a value through the first, and its getters fill a value
        // through the second.
        TXBSDoc Doc;
        void SaveToXBS(TXBSNode *Node) const override { Node->AssignChildren(&Doc); }
        void LoadFromXBS(const TXBSNode *Node) override { Doc.AssignChildren(Node); }
    };
    TInstallationScheme s(&DS);
    s.SetName(QStringLiteral("Схема"));
    Value main;
    TFurnitureInfo dowel(&DS);
    dowel.SetParams(Dowel().get());
    dowel.SaveToXBS(&main.Doc);
    s.SetFurniture(main);
    // The full name shows the main fitting in round brackets and the additional one, once set, in
    // square brackets after it.
    EXPECT_EQ(s.FullName(), QStringLiteral("Схема (Шкант)"));
    Value second;
    second.Doc.WriteString("Name", QStringLiteral("Эксцентрик"));
    second.Doc.WriteString("File", QStringLiteral("e.q3d"));
    s.SetAdditionalFurniture(second);
    EXPECT_EQ(s.FullName(), QStringLiteral("Схема (Шкант) [Эксцентрик]"));
    EXPECT_EQ(s.SecondFurn().FileName(), QStringLiteral("e.q3d"));

    Value out;
    s.GetFurniture(out);
    // The form that comes back must equal the one given, so the exchange loses none of the
    // fitting's parameters.
    EXPECT_EQ(Dump(&out.Doc), Dump(&main.Doc));
    s.GetAdditionalFurniture(out);
    EXPECT_EQ(out.Doc.ReadString("File"), QStringLiteral("e.q3d"));
}
