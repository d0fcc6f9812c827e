/*
 * Builds old fittings files in memory and checks how TFurnDBImporter reads them, converts them to
 * TParamFurnCustom objects and merges those into a TParamFurnDB. TOldList writes the bytes in two
 * layouts, typed records and counted sections, and the version number at the front decides which
 * one the reader expects. Converted takes such bytes straight to fittings, while the import tests
 * go through a file on disk and scripted dialog answers. Expected numbers are mostly tied to
 * parameter positions, so a shifted index in the conversion shows up as a wrong value. The last
 * test covers the lookups of TListFurnSh without any file.
 */
#include "doors/FurnDBImporter.h"
#include "doors/DoorsClasses.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

// Old fittings lists built byte by byte: 256-byte texts in Windows-1251,
// little-endian numbers.
class TOldList
{
public:
    // The version leads the file, so it is written before anything can be appended; every later
    // call only adds to the end, and the order of calls is the order of fields in the file.
    explicit TOldList(int Version) { Int(Version); }
    // Exactly four bytes in a fixed byte order, whatever the host's own order is.
    TOldList &Int(int V)
    {
        char b[4];
        qToLittleEndian<qint32>(V, b);
        Bytes.append(b, 4);
        return *this;
    }
    TOldList &Dbl(double V)
    {
        char b[8];
        qToLittleEndian<double>(V, b);
        Bytes.append(b, 8);
        return *this;
    }
    // The first byte holds the length in encoded bytes, the text follows, and zeros fill the rest.
    // T has to encode to at most 255 bytes: a longer one would not fit the length byte and would
    // push the field past 256, shifting everything after it.
    TOldList &Text(const char *T)
    {
        QStringEncoder enc("windows-1251");
        const QByteArray t = enc(QString::fromUtf8(T));
        QByteArray field(256, '\0');
        field[0] = char(t.size());
        field.replace(1, t.size(), t);
        Bytes.append(field);
        return *this;
    }
    // A typed record: its parameters stored as many as given.
    TOldList &Typed(const char *Name, int Code, std::vector<double> P, const char *Article = "А-1")
    {
        // Two texts of 256 bytes and the code put the parameter count at offset 516 of a record;
        // the parameters follow at eight bytes each.
        Text(Name).Text(Article).Int(Code).Int(int(P.size()));
        for (double v : P)
            Dbl(v);
        return *this;
    }
    // A sectioned record: K used of ten stored parameters.
    TOldList &Old(const char *Name, int Code, std::vector<double> P)
    {
        // The count is written before the resize, so it tells how many values are in use while the
        // record still stores ten. For {12} the file gets a count of 1, then 12 and nine zeros. P
        // should hold ten values at most, since the resize would cut off the rest but leave the
        // count.
        Text(Name).Text("").Int(Code).Int(int(P.size()));
        P.resize(10, 0.0);
        for (double v : P)
            Dbl(v);
        return *this;
    }
    QByteArray Bytes;
};

// The fittings are owned by the caller and outlive the importer. Errors from reading or converting
// pass through as exceptions, which the refusal test relies on.
std::vector<std::unique_ptr<TParamFurnCustom>> Converted(const QByteArray &Data)
{
    TFurnDBImporter i;
    i.ReadFromBytes(Data);
    return i.Convert();
}

// GoogleTest makes a new fixture for each test, so each one starts with its own empty directory
// and its own dialog script, and the door classes are registered before the test body runs.
class FurnDBImportTest : public ::testing::Test
{
protected:
    FurnDBImportTest() { RegisterDoorClasses(); }
    // The local QFile closes on return, so the bytes are on disk before the importer opens the
    // path. Writing the same name again replaces the earlier content.
    QString Write(const QByteArray &Data, const char *Name = "VorShFurn.dat")
    {
        const QString path = Dir.filePath(QString::fromLatin1(Name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
        return path;
    }
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
};

} // namespace

TEST_F(FurnDBImportTest, TypedRecordsGoToTheirListsUntilAnUnknownCode)
{
    TOldList f(5400);
    // The code sorts each record into its list. Code 120 belongs to none and ends the reading, so
    // the button after it never arrives and the handle list stays at one entry.
    f.Typed("Ручка-скоба", 1, {10, 128, 12, 1})
        .Typed("Опора", 10, {8, 0, 0, 20, 30, 0, 0})
        .Typed("Ничей", 120, {1})
        .Typed("После", 2, {5, 6});
    TFurnDBImporter i;
    i.ReadFromBytes(f.Bytes);
    EXPECT_EQ(i.List(TFurnDBImporter::lkRuka).Count(), 1);
    EXPECT_EQ(i.List(TFurnDBImporter::lkNoga).Count(), 1);
    EXPECT_EQ(i.List(TFurnDBImporter::lkRuka).Items(0).Nam, QStringLiteral("Ручка-скоба"));
    EXPECT_EQ(i.List(TFurnDBImporter::lkNoga).Items(0).Count(), 11);   // padded
    const auto made = i.Convert();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->FurnType(), TParamFurnCustom::pftHandleBracket);
    EXPECT_EQ(made[0]->property("HandleType").toInt(), 1);   // rectangular
    // Name and article are joined into one material string with a carriage return between them.
    EXPECT_EQ(made[0]->Material(), QStringLiteral("Ручка-скоба\rА-1"));
    EXPECT_EQ(made[1]->FurnType(), TParamFurnCustom::pftSupportCylindrical);
    EXPECT_DOUBLE_EQ(made[1]->property("Hole").value<QObject *>()->property("h").toDouble(), 0);
}

TEST_F(FurnDBImportTest, TheConversionTableSetsTheFieldsByPosition)
{
    // Each value carries its own index, so 8.25 in a field can only have come from P8. The entries
    // set below are exceptions, because they act as switches or choices. All 28 are supplied,
    // enough for the highest index expected here, P27 in MinHeightSection.
    std::vector<double> p(28);
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = double(k) + 0.25;
    p[5] = 1;     // a kitchen support
    p[6] = 1;     // with its clip
    p[10] = 2;    // hangers: stRight
    p[25] = 1;    // ltLeft
    p[26] = 1;
    const struct
    {
        int Code;
        int Type;
        // A property name, or a dotted path through nested objects: "Hole4.Hole.h" goes to Hole4,
        // then to its Hole, and reads h there. Rows with "Material" check just the fitting's type.
        const char *Field;
        double Value;
    } cases[] = {
        {2, TParamFurnCustom::pftHandleButton, "D1", 1.25},
        {4, TParamFurnCustom::pftHandleSinkRectangular, "R", 3.25},
        {13, TParamFurnCustom::pftSupportKitchen, "HolesCount", 3},
        {20, TParamFurnCustom::pftSuspensionFrontWall, "SuspensionType", 2},
        {21, TParamFurnCustom::pftSuspensionRearWall, "Hole1.d", 8.25},
        {23, TParamFurnCustom::pftSuspensionPlankOnSide, "Material", 0},
        {31, TParamFurnCustom::pftSaddle, "HolesCount", 1},
        {42, TParamFurnCustom::pftRodTelescopic, "L", 1},
        {43, TParamFurnCustom::pftRodTubeEllipseTop, "Hole3.d", 7.25},
        {50, TParamFurnCustom::pftLight, "Hole.d", 0.25},
        {60, TParamFurnCustom::pftCastleKey, "CenterHole.d", 21.25},
        {61, TParamFurnCustom::pftCastleLock, "Hole4.Hole.h", 16.25},
        {66, TParamFurnCustom::pftPlank, "S2", 16.25},
        {70, TParamFurnCustom::pftProfileEnd, "Y2", 1},
        {73, TParamFurnCustom::pftProfileConnector, "X2", 1.25},
        {75, TParamFurnCustom::pftProfileDust, "B", 1.25},
        {82, TParamFurnCustom::pftRailTop, "CutSetup", 1},
        {87, TParamFurnCustom::pftRailBottom, "Top", 0},
        {91, TParamFurnCustom::pftRollerBlockBottom, "Y", 1},
        {100, TParamFurnCustom::pftRodHolder, "Material", 0},
        {105, TParamFurnCustom::pftLiftTelescopic, "MinHeightSection", 27.25},
        {106, TParamFurnCustom::pftLiftHinge, "JointType", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        TOldList f(5310);
        f.Typed("Ф", c.Code, p);
        const auto made = Converted(f.Bytes);
        ASSERT_FALSE(made.empty());
        // A support with a clip converts to two fittings, clip first, so the one the row describes
        // is the last.
        const TParamFurnCustom *furn = made.back().get();
        EXPECT_EQ(furn->FurnType(), c.Type);
        if (QByteArray(c.Field) == "Material")
            continue;
        const QStringList path = QString::fromLatin1(c.Field).split(QLatin1Char('.'));
        const QObject *o = furn;
        // Stops one step before the end: the last name is the value itself, not an object. Each
        // earlier name must be an object property, or the next step would use a null pointer.
        for (qsizetype k = 0; k + 1 < path.size(); ++k)
            o = o->property(path[k].toLatin1()).value<QObject *>();
        EXPECT_DOUBLE_EQ(o->property(path.back().toLatin1()).toDouble(), c.Value) << c.Field;
    }
}

// What the conversion makes stores and reads back as the same fitting; a
// parameter that is no number (only a damaged file holds one) is refused,
// naming the entry and the parameter, instead of making a fitting that is not
// equal even to itself.
TEST_F(FurnDBImportTest, ConvertedFittingsReadBackEqualAndNoNumberIsRefused)
{
    // Runs from -3.75 upwards in steps of 1.5, so the round trip through text also meets negative
    // values and fractions.
    std::vector<double> p(28);
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = double(k) * 1.5 - 3.75;
    p[5] = 1;   // a kitchen support
    p[6] = 1;   // with its clip
    for (int code : {1, 2, 3, 4, 10, 13, 20, 21, 22, 23, 24, 25, 30, 32, 40, 41, 42, 43, 50, 60, 61, 66, 70, 71, 72,
                     74, 75, 81, 88, 90, 91, 92, 93, 100, 105, 106}) {
        SCOPED_TRACE(code);
        TOldList f(5400);
        f.Typed("Ф", code, p);
        for (const auto &furn : Converted(f.Bytes)) {
            // Starts from a blank fitting of the same type and fills it from the stored text
            // alone, so whatever the text loses shows up as a difference.
            auto again = TParamFurnCustom::CreateNew(furn->FurnType());
            again->SetAsString(furn->AsString());
            EXPECT_TRUE(TXBSObject::StoredEqual(furn.get(), again.get()));
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        int Code;
        std::vector<double> P;
        const char *Param;
    } refused[] = {
        {2, {nan, 4}, "P0"},
        {3, {4, nan}, "P1"},
        {50, {nan}, "P0"},
        {12, {8, 1, 2, 3, 4, 1, 0, 7, 8, 9, nan, 11, nan}, "P12"},   // an optional one too
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Code);
        TOldList f(5400);
        f.Typed("Кнопка", c.Code, c.P);
        try {
            Converted(f.Bytes);
            ADD_FAILURE() << "converted";
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Кнопка"))) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Param))) << e.what();
        }
    }
    // A value no conversion reads may be anything.
    TOldList f(5400);
    // A button takes its values from P0 and P1, so the NaN in P2 is never looked at.
    f.Typed("Кнопка", 2, {4, 5, nan});
    EXPECT_EQ(Converted(f.Bytes).size(), 1u);
}

TEST_F(FurnDBImportTest, SupportsBringTheirClipFirstAndLiftsCountTheirSetHoles)
{
    TOldList f(5400);
    // P5 of 1 makes it a kitchen support and P6 of 1 adds the clip. P10, here 11, becomes the
    // clip's Y, and P12, here 4, the depth of the support's own hole.
    f.Typed("Опора", 12, {8, 5, 10, 20, 30, 1, 1, 6, 7, 9, 11, 0, 4});
    std::vector<double> lift(28, 0.0);
    lift[6] = 3;        // T1
    lift[7] = 4;        // T2
    lift[8] = 1e12;     // T3: missing
    lift[14] = 5;       // X1
    lift[20] = 1e12;    // X4: missing
    f.Typed("Лифт", 105, lift);
    const auto made = Converted(f.Bytes);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->FurnType(), TParamFurnCustom::pftClip);
    EXPECT_EQ(made[0]->Material(), QStringLiteral("Клипса Опора\rА-1"));
    EXPECT_DOUBLE_EQ(made[0]->property("Y").toDouble(), 11);
    EXPECT_EQ(made[1]->FurnType(), TParamFurnCustom::pftSupportKitchen);
    EXPECT_DOUBLE_EQ(made[1]->property("Hole").value<QObject *>()->property("h").toDouble(), 4);
    // The huge marker value becomes 0 instead of a coordinate, and zeros do not count as holes. T1
    // and T2 therefore give two holes on the door, and X1 alone gives one on the side.
    EXPECT_EQ(made[2]->property("T3").toDouble(), 0);
    EXPECT_EQ(made[2]->property("X4").toDouble(), 0);
    EXPECT_EQ(made[2]->property("HoleCountOnDoor").toInt(), 2);
    EXPECT_EQ(made[2]->property("HoleCountOnSide").toInt(), 1);
}

TEST_F(FurnDBImportTest, SectionedLayoutsReadTheirSections)
{
    // Versions add rods (5211) and lights (5212).
    for (const auto &[version, expected] : {std::pair{5210, 2}, {5211, 3}, {5212, 4}}) {
        SCOPED_TRACE(version);
        TOldList f(version);
        f.Int(1).Old("Кнопка", 2, {12});                        // handles
        f.Int(1).Old("Опора", 14, {8, 0, 0, 20, 30, 2, 0});     // supports, short of P12
        f.Int(0).Int(0);                                        // hangers, saddles
        f.Int(1).Old("Штанга", 42, {1, 2, 3, 4, 5, 6});
        f.Int(1).Old("Свет", 50, {9});
        const auto made = Converted(f.Bytes);
        ASSERT_EQ(int(made.size()), expected);
        EXPECT_DOUBLE_EQ(made[0]->property("D1").toDouble(), 12);   // a one-parameter button doubled
        EXPECT_EQ(made[1]->FurnType(), TParamFurnCustom::pftSupportWheel);
    }
    // Empty names and counts of 0 are entries that make nothing.
    TOldList empty(5210);
    empty.Int(2).Old("", 2, {1, 2}).Old("Без параметров", 2, {});
    empty.Int(0).Int(0).Int(0);
    EXPECT_TRUE(Converted(empty.Bytes).empty());
}

TEST_F(FurnDBImportTest, AFailedImportNamesTheReasonAndChangesNothing)
{
    TParamFurnDB db;
    db.LoadFromFile(Dir.filePath(QStringLiteral("Furniture.config")));
    db.AddNew(TParamFurnCustom::pftLight)->SetMaterial(QStringLiteral("Свет"));
    db.Flush();
    // Taken after the Flush, as the reference for the byte comparison at the end of the test.
    const QByteArray saved = [&] {
        QFile f(db.FileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TOldList tooMany(5210);
    tooMany.Int(1).Old("Ручка", 1, {1, 2, 3});
    // Skips the version, the section count and the 516 bytes before the record's parameter count,
    // then raises that count from 3 to 11, more than the ten values a record stores. The explicit
    // length of 4 keeps the zero bytes, which would otherwise end the string.
    tooMany.Bytes.replace(4 + 4 + 516, 4, QByteArray("\x0b\0\0\0", 4));   // K = 11
    TOldList shortEntry(5400);
    // The record itself is complete, but a lock's conversion reads parameters far beyond P2, so
    // the failure comes from the conversion and names the entry.
    shortEntry.Typed("Замок", 61, {1, 2, 3});
    const TOldList shortFile = [] {
        TOldList f(5400);
        f.Typed("Кнопка", 2, {1, 2});
        // Cuts into the last double, so the file ends in the middle of a parameter.
        f.Bytes.chop(3);
        return f;
    }();
    const TOldList badHandle = [] {
        TOldList f(5300);
        f.Typed("Скоба", 1, {5});
        return f;
    }();
    const struct
    {
        const char *Name;
        QByteArray Data;
        const char *Reason;
    } cases[] = {
        {"version", TOldList(1234).Bytes, "1234"},
        {"count", tooMany.Bytes, "11"},
        {"short entry", shortEntry.Bytes, "Замок"},
        {"short file", shortFile.Bytes, "обрывается"},
        {"handle", badHandle.Bytes, "Скоба"},
        {"empty", QByteArray(), "обрывается"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.Clear();
        // A Yes is ready on purpose: if the question were asked too early, the database would be
        // emptied and the count below would no longer be 1.
        Boxes.Answers = {mrYes};
        const QString path = Write(c.Data);
        EXPECT_FALSE(TFurnDBImporter::Import(path, db));
        const QStringList errors = Boxes.Texts(mtError);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("VorShFurn.dat"))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.Reason))) << errors[0].toStdString();
        EXPECT_TRUE(Boxes.Texts(mtConfirmation).isEmpty());   // nothing asked before the file is good
        EXPECT_EQ(db.Count(), 1);
    }
    EXPECT_FALSE(TFurnDBImporter::Import(Dir.filePath(QStringLiteral("нет.dat")), db));
    QFile f(db.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
}

TEST_F(FurnDBImportTest, ImportsAskSaveAndImportNewAddsOnlyWhatIsMissing)
{
    TParamFurnDB db;
    db.LoadFromFile(Dir.filePath(QStringLiteral("Furniture.config")));
    db.AddNew(TParamFurnCustom::pftStop)->SetMaterial(QStringLiteral("Останов"));
    TOldList f(5400);
    f.Typed("Кнопка", 2, {1, 2}).Typed("Круглая", 3, {4, 5});
    const QString old = Write(f.Bytes);

    // No keeps the existing stop, so the two imported handles bring the count from 1 to 3.
    Boxes.Answers = {mrNo};
    EXPECT_TRUE(TFurnDBImporter::Import(old, db));
    EXPECT_EQ(db.Count(), 3);
    EXPECT_EQ(Boxes.Texts(mtConfirmation),
              QStringList{QStringLiteral("Очистить существующую базу фурнитуры перед импортом?")});
    EXPECT_EQ(Boxes.Texts(mtInformation), QStringList{QStringLiteral("База фурнитуры успешно импортирована")});
    Boxes.Answers = {mrNo};
    EXPECT_TRUE(TFurnDBImporter::Import(old, db));   // no test for duplicates
    EXPECT_EQ(db.Count(), 5);

    // Another installation's database: the first import brings its fittings,
    // the second nothing.
    TParamFurnDB other;
    other.LoadFromFile(Dir.filePath(QStringLiteral("other.config")));
    other.AddNew(TParamFurnCustom::pftStop)->SetMaterial(QStringLiteral("Останов"));
    other.AddNew(TParamFurnCustom::pftPozitioner)->SetMaterial(QStringLiteral("Позиционер"));
    // An exact copy of the positioner above, to show that ImportNew also compares with what it has
    // just added. Of the three fittings here the stop is already in db and one positioner is a
    // repeat, so the count goes from 5 to 6.
    other.AddNew(TParamFurnCustom::pftPozitioner)->SetMaterial(QStringLiteral("Позиционер"));
    other.Flush();
    for (int round = 0; round < 2; ++round) {
        Boxes.Answers = {mrNo};
        EXPECT_TRUE(TFurnDBImporter::ImportNew(other.FileName(), db));
        EXPECT_EQ(db.Count(), 6) << round;
    }
    // Emptying first, on Yes, and saved to the database's file.
    Boxes.Answers = {mrYes};
    EXPECT_TRUE(TFurnDBImporter::ImportNew(other.FileName(), db));
    EXPECT_EQ(db.Count(), 2);
    TParamFurnDB reread;
    reread.LoadFromFile(db.FileName());
    EXPECT_EQ(reread.Count(), 2);

    // Without the save the file stays as it was.
    Boxes.Answers = {mrNo};
    // The third argument turns the save off: db gains the two handles in memory, while its file
    // still holds the 2 fittings saved before.
    EXPECT_TRUE(TFurnDBImporter::Import(old, db, false));
    reread.LoadFromFile(db.FileName());
    EXPECT_EQ(reread.Count(), 2);
    EXPECT_FALSE(TFurnDBImporter::ImportNew(old, db));   // not a database
}

TEST(FurnShListTest, LookupsByNameArticleAndTypeCode)
{
    TListFurnSh list;
    const auto add = [&](const char *Nam, const char *Kod, int Tip) {
        TFurnSh f;
        f.Nam = QString::fromUtf8(Nam);
        f.Kod = QString::fromUtf8(Kod);
        f.Tip = Tip;
        f.MasParam = {1.0};
        list.Add(f);
    };
    // Names repeat on purpose, so that article and type code have to pick between entries. The
    // trailing numbers are the indexes the lookups return; the first match wins, and -1 means
    // none.
    add("Ручка", "R1", 9);    // 0
    add("Ручка", "R2", 10);   // 1
    add("Опора", "", 14);     // 2
    add("Опора", "O7", 15);   // 3
    const QString ruka = QStringLiteral("Ручка"), opora = QStringLiteral("Опора");

    EXPECT_EQ(list.Find(ruka, QStringLiteral("R2")), 1);
    EXPECT_EQ(list.Find(ruka, QStringLiteral("  ")), 0);   // a blank article matches any
    EXPECT_EQ(list.Find(QString(), QString()), -1);
    // Entry 2 has the same name but type 14, so the search goes past it to entry 3.
    EXPECT_EQ(list.FindTip(opora, QString(), 15), 3);
    // Name, article and type must all match in one entry: O7 belongs to type 15, and type 14 to
    // the entry without an article.
    EXPECT_EQ(list.FindTip(opora, QStringLiteral("O7"), 14), -1);
    EXPECT_EQ(list.FindName(opora), 2);
    EXPECT_EQ(list.FindName(QString()), -1);

    std::bitset<256> tips;
    EXPECT_EQ(list.FindSetTip(ruka, QString(), tips), -1);   // an empty set finds nothing
    tips.set(10).set(15);
    // Entry 0 has type 9, which is not in the set, so the result is entry 1 with type 10.
    EXPECT_EQ(list.FindSetTip(ruka, QString(), tips), 1);
    EXPECT_EQ(list.FindSetTip(opora, QString(), tips), 3);
    EXPECT_EQ(list.FindSetTip(opora, QStringLiteral("nope"), tips), -1);

    EXPECT_EQ(list.FindRuka(ruka, 10), 1);
    EXPECT_EQ(list.FindRuka(ruka, 14), -1);
    // A type of 0 is not a wildcard: no handle here has it, so nothing is found.
    EXPECT_EQ(list.FindRuka(ruka, 0), -1);
}
