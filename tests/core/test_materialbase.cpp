/*
 * Checks how a material base passes between memory and its XML text, and how it copes with a
 * missing, damaged, old or partly impossible file. kGolden and GoldenBase are the text and
 * in-memory sides of one base: the first test compares saving and loading against them, and the
 * damaged-file test cuts the text short. Tests of Open work in a temporary folder; the rest feed
 * XML text to LoadFromBytes, call Seed, or try the name filter alone. Sheets are compared by
 * value, while bands sit behind pointers and are compared getter by getter.
 */
#include "core/MaterialBase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The file as the program writes it: a reviewer can read and hand-edit it.
const char *const kGolden = R"(<?xml version="1.0" encoding="UTF-8"?>
<MaterialBase>
  <Sheets>
    <Sheet>
      <Name>ДСП бук</Name>
      <Article>A-16</Article>
      <Thick>16</Thick>
      <Kind>0</Kind>
      <Width>0</Width>
      <Color>d9a56b</Color>
      <Texture>Бук.png</Texture>
      <Transparency>0</Transparency>
      <Reflection>0</Reflection>
    </Sheet>
    <Sheet>
      <Name>Профиль</Name>
      <Article />
      <Thick>20</Thick>
      <Kind>1</Kind>
      <Width>40</Width>
      <Color>000000</Color>
      <Texture />
      <Transparency>0.25</Transparency>
      <Reflection>0.5</Reflection>
    </Sheet>
  </Sheets>
  <Bands>
    <Band>
      <Mat>Кромка ПВХ)" "\r" R"(K-2</Mat>
      <Thick>2</Thick>
      <Width>22</Width>
      <IsTape>Y</IsTape>
      <Sign>=</Sign>
      <Overhung>0.5</Overhung>
      <Allowance>1</Allowance>
      <Clip>1</Clip>
      <SingleCut>Y</SingleCut>
      <Edging>E</Edging>
      <CutName>Паз 4</CutName>
    </Band>
  </Bands>
</MaterialBase>
)";

// Has to be changed together with kGolden, since the two must describe the same base field for
// field. The first sheet gives no transparency or reflection, so it relies on the record's own
// defaults being 0, as the text has them.
TMaterialBase GoldenBase()
{
    TMaterialBase b;
    b.Sheets.push_back({QStringLiteral("ДСП бук"), QStringLiteral("A-16"), 16, skSheet, 0, 0xD9A56B,
                        QStringLiteral("Бук.png")});
    b.Sheets.push_back({QStringLiteral("Профиль"), QString(), 20, skLinear, 40, 0, QString(), 0.25, 0.5});
    // The name and article are joined by a bare carriage return, which is why kGolden is spliced
    // with an ordinary "\r" literal. The reader has to keep that character: turned into a line
    // feed, it would make the lookup by name fail.
    auto band = std::make_shared<TTempButtMaterial>(JoinMaterialName(QStringLiteral("Кромка ПВХ"), QStringLiteral("K-2")));
    band->SetThickness(2);
    band->SetWidth(22);
    band->SetIsTape(true);
    band->SetSign(QStringLiteral("="));
    band->SetOverhung(0.5);
    band->SetAllowance(1);
    band->SetClipPanel(bcmClip);
    band->SetSingleCut(true);
    band->SetEdging(QStringLiteral("E"));
    band->SetCutName(QStringLiteral("Паз 4"));
    b.Bands.push_back(band);
    return b;
}

// Compares through the getters because comparing the pointers in Bands would compare addresses.
// The numbers are compared exactly, so a value that changed in its last digit on the way through
// the text would fail.
void ExpectSameBand(const IButtMaterial &A, const IButtMaterial &B)
{
    EXPECT_EQ(A.Name(), B.Name());
    EXPECT_EQ(A.Thickness(), B.Thickness());
    EXPECT_EQ(A.Width(), B.Width());
    EXPECT_EQ(A.IsTape(), B.IsTape());
    EXPECT_EQ(A.Sign(), B.Sign());
    EXPECT_EQ(A.Overhung(), B.Overhung());
    EXPECT_EQ(A.Allowance(), B.Allowance());
    EXPECT_EQ(A.ClipPanel(), B.ClipPanel());
    EXPECT_EQ(A.SingleCut(), B.SingleCut());
    EXPECT_EQ(A.Edging(), B.Edging());
    EXPECT_EQ(A.CutName(), B.CutName());
}

// Each call in the same folder replaces base.xml, as opening for writing only truncates it. The
// data is on disk once f is closed by its destructor, so callers may open the name right away.
// EXPECT is used because ASSERT cannot return from a function that has a result.
QString WriteFile(const QTemporaryDir &Dir, const QByteArray &Data)
{
    const QString name = Dir.filePath(QStringLiteral("base.xml"));
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
    return name;
}

} // namespace

TEST(MaterialBase, WritesTheGoldenFileAndReadsItBack)
{
    const TMaterialBase written = GoldenBase();
    // Byte for byte: element order, indentation, the short form of empty elements and the last
    // line break all count.
    EXPECT_EQ(written.SaveToBytes().toStdString(), std::string(kGolden));

    TMaterialBase read;
    // Reads the fixed text and not the bytes just saved, so that a mistake made alike in writing
    // and reading cannot cancel itself out.
    read.LoadFromBytes(QByteArray(kGolden));
    ASSERT_EQ(read.Sheets.size(), 2u);
    EXPECT_EQ(read.Sheets, written.Sheets);
    EXPECT_EQ(read.Sheets[0].Text(), QStringLiteral("ДСП бук\rA-16"));
    ASSERT_EQ(read.Bands.size(), 1u);
    ExpectSameBand(*read.Bands[0], *written.Bands[0]);
    // The lookup has to give the very object in the list, not an equal copy.
    EXPECT_EQ(read.FindBand(QStringLiteral("Кромка ПВХ\rK-2")), read.Bands[0]);
    EXPECT_EQ(read.FindSheet(QStringLiteral("Профиль"))->Width, 40);
}

TEST(MaterialBase, DamagedOrForeignFileGivesMessageAndEmptyBase)
{
    QTemporaryDir dir;
    // The cut at 300 bytes falls inside the first sheet, so the root element is never closed. The
    // second case passes its length, 9, because its first byte is zero and a plain C string would
    // end there. The foreign root is well-formed XML and must be refused for its name alone.
    const struct {
        const char *What;
        QByteArray Data;
    } cases[] = {
        {"truncated", QByteArray(kGolden).left(300)},
        {"not xml", QByteArray("\x00\x01garbage", 9)},
        {"empty", QByteArray()},
        {"foreign root", QByteArray("<CutEdge><Cuts/></CutEdge>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString name = WriteFile(dir, c.Data);
        // Starts from a filled base, so that the empty lists below show that a failed Open drops
        // the old contents.
        TMaterialBase base = GoldenBase();
        QString error;
        EXPECT_FALSE(base.Open(name, error));
        EXPECT_TRUE(error.contains(name));
        EXPECT_TRUE(base.Sheets.empty());
        EXPECT_TRUE(base.Bands.empty());
        // The damaged file is left for the user; the empty base still takes entries.
        QFile f(name);
        // Equal bytes show that Open did not write a seed over the file, as it does when there is
        // none.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.Data);
        base.Sheets.push_back({QStringLiteral("МДФ"), QString(), 16, skSheet, 0, 0, QString()});
        EXPECT_NE(base.FindSheet(QStringLiteral("МДФ")), nullptr);
    }
}

TEST(MaterialBase, MissingFileIsSeededAndWritten)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("sub-missing.xml"));
    TMaterialBase base;
    QString error;
    // A missing file is no error as long as the seed can be saved: Open returns true and leaves
    // the message empty.
    ASSERT_TRUE(base.Open(name, error));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_NE(base.FindSheet(QStringLiteral("МДФ")), nullptr);
    ASSERT_NE(base.FindSheet(QStringLiteral("Зеркало")), nullptr);
    for (const char *band : {"Кромка ПВХ 0.4", "Кромка ПВХ 1", "Кромка ABS 2"})
        EXPECT_NE(base.FindBand(QString::fromUtf8(band)), nullptr) << band;
    EXPECT_EQ(base.FindBand(QStringLiteral("Кромка ABS 2"))->Thickness(), 2);

    // The second base finds the file written by the first and loads it, so this compares the seed
    // on disk with the seed in memory. Bands are only counted, because their pointers differ
    // between the two bases.
    TMaterialBase again;
    ASSERT_TRUE(again.Open(name, error));
    EXPECT_EQ(again.Sheets, base.Sheets);
    EXPECT_EQ(again.Bands.size(), base.Bands.size());
}

TEST(MaterialBase, ASeedThatCannotBeWrittenIsKeptAndTheReasonGiven)
{
    QTemporaryDir dir;
    // The folder does not exist and Open does not create it, so writing the seed fails. Open then
    // returns false but leaves the seed in the base for use.
    const QString name = dir.filePath(QStringLiteral("no folder/base.xml"));
    TMaterialBase base;
    QString error;
    EXPECT_FALSE(base.Open(name, error));
    // Only the start is compared; the text after the line break is left open.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось сохранить базу материалов \"%1\".\n").arg(name)))
        << error.toStdString();
    // The number of sheets in the seed. Adding or removing a seeded sheet means changing it here.
    EXPECT_EQ(base.Sheets.size(), 15u);
    EXPECT_FALSE(QFile::exists(name));
}

TEST(MaterialBase, FilterIgnoresCaseInEveryAlphabet)
{
    // The filter may match anywhere in the text, as "бук" does at the end of "ДСП Бук", and an
    // empty filter matches everything. The Cyrillic pairs, "Ё" among them, would fail with a
    // comparison that folds only Latin letters.
    const struct {
        const char *Text, *Filter;
        bool Match;
    } cases[] = {
        {"ДСП Бук", "бук", true}, {"ДСП бук", "БУК", true}, {"Кромка ABS", "abs", true},
        {"ДСП бук", "", true},    {"ДСП бук", "дуб", false}, {"Ёлка", "ёл", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaterialMatches(QString::fromUtf8(c.Text), QString::fromUtf8(c.Filter)), c.Match)
            << c.Text << " / " << c.Filter;
}

// A base file of an earlier version has no colours, transparency or
// reflection: it still reads, and each entry takes the defaults of what it is
// (boards, linear materials, glass and mirrors each their own colour, glass
// transparent, mirrors reflecting); values that are there are kept, shares
// out of range brought into 0..1.
TEST(MaterialBase, EntriesWithoutColoursTakeTheDefaultsOfTheirKind)
{
    // The first four sheets lack colour and both shares, and the file has no Bands element at all.
    // The fifth gives all three, with a leading "#" that saving does not write and with shares on
    // either side of 0..1.
    const QByteArray old = R"(<?xml version="1.0" encoding="UTF-8"?>
<MaterialBase>
  <Sheets>
    <Sheet><Name>ДСП бук</Name><Thick>16</Thick><Kind>0</Kind></Sheet>
    <Sheet><Name>Профиль</Name><Thick>20</Thick><Kind>1</Kind><Width>40</Width></Sheet>
    <Sheet><Name>Стекло тонированное</Name><Thick>4</Thick><Kind>0</Kind></Sheet>
    <Sheet><Name>ЗЕРКАЛО серебро</Name><Thick>4</Thick><Kind>0</Kind></Sheet>
    <Sheet><Name>Стекло</Name><Thick>4</Thick><Color>#102030</Color><Transparency>7</Transparency><Reflection>-1</Reflection></Sheet>
  </Sheets>
</MaterialBase>
)";
    TMaterialBase b;
    b.LoadFromBytes(old);
    ASSERT_EQ(b.Sheets.size(), 5u);
    // Rows follow the first four sheets. The third and fourth both have Kind 0, so their look can
    // come only from the name: "Стекло тонированное" gives slGlass with 0.6 and 0.1, and "ЗЕРКАЛО
    // серебро", in capitals, still gives slMirror with 0 and 0.8.
    const struct
    {
        TSheetLook Look;
        double Transparency, Reflection;
    } want[] = {{slBoard, 0, 0}, {slLinear, 0, 0}, {slGlass, 0.6, 0.1}, {slMirror, 0, 0.8}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(b.Sheets[i].Name.toStdString());
        EXPECT_EQ(GuessSheetLook(b.Sheets[i].Name, b.Sheets[i].Kind), want[i].Look);
        EXPECT_EQ(b.Sheets[i].Color, DefaultSheetColor(want[i].Look));
        EXPECT_DOUBLE_EQ(b.Sheets[i].Transparency, want[i].Transparency);
        EXPECT_DOUBLE_EQ(b.Sheets[i].Reflection, want[i].Reflection);
        // Compares each colour with those before it, six pairs for the four sheets.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(b.Sheets[i].Color, b.Sheets[j].Color) << "the same colour as " << j;
    }
    // Stored values win over the glass defaults of 0.6 and 0.1: 7 is brought down to 1 and -1 up
    // to 0.
    EXPECT_EQ(b.Sheets[4].Color, 0x102030u);
    EXPECT_DOUBLE_EQ(b.Sheets[4].Transparency, 1);
    EXPECT_DOUBLE_EQ(b.Sheets[4].Reflection, 0);
}

// The seed gives every sheet a colour of its own kind: glass lets light
// through, a mirror reflects, boards do neither.
TEST(MaterialBase, TheSeedGivesGlassAndMirrorsTheirLook)
{
    TMaterialBase b;
    b.Seed();
    for (const TSheetMaterialRec &s : b.Sheets) {
        SCOPED_TRACE(s.Name.toStdString());
        const TSheetLook look = GuessSheetLook(s.Name, s.Kind);
        // Comparing two truth values checks both directions: glass must let light through, and
        // nothing else may.
        EXPECT_EQ(s.Transparency > 0, look == slGlass);
        // The limit is 0.5 and not 0 because glass may reflect a little, 0.1 by default, without
        // being a mirror.
        EXPECT_EQ(s.Reflection >= 0.5, look == slMirror);
    }
    const TSheetMaterialRec *mdf = b.FindSheet(QStringLiteral("МДФ"));
    const TSheetMaterialRec *glass = b.FindSheet(QStringLiteral("Стекло прозрачное"));
    const TSheetMaterialRec *mirror = b.FindSheet(QStringLiteral("Зеркало"));
    ASSERT_TRUE(mdf && glass && mirror);
    EXPECT_NE(mdf->Color, glass->Color);
    EXPECT_NE(glass->Color, mirror->Color);
    EXPECT_NE(mdf->Color, mirror->Color);
}

// A size no door can have (a hand-edited or foreign file) keeps its entry from
// the choosers, so it never reaches a door; the other entries are read, the
// message names the entry and its field, and a save writes the entry back.
TEST(MaterialBase, EntriesWithSizesNoDoorCanHaveAreLeftOutAndKept)
{
    // The entries sit around the limits. A thickness of 100 stays and 101 goes; 0, negative
    // numbers, NaN and words go too. A width of 1e9 drops the linear "Профиль" but not "Лист
    // широкий", whose Kind is 0. For bands, a width of 10001, an overhang of -1 and an allowance
    // of 1e9 are refused.
    const QByteArray file = R"(<?xml version="1.0" encoding="UTF-8"?>
<MaterialBase>
  <Sheets>
    <Sheet><Name>Плита</Name><Thick>1E9</Thick></Sheet>
    <Sheet><Name>ДСП бук</Name><Thick>16</Thick></Sheet>
    <Sheet><Name>Ноль</Name><Thick>0</Thick></Sheet>
    <Sheet><Name>Минус</Name><Thick>-4</Thick></Sheet>
    <Sheet><Name>Не число</Name><Thick>NaN</Thick></Sheet>
    <Sheet><Name>Слово</Name><Thick>толстый</Thick></Sheet>
    <Sheet><Name>Сто</Name><Thick>100</Thick></Sheet>
    <Sheet><Name>Профиль</Name><Thick>20</Thick><Kind>1</Kind><Width>1e9</Width></Sheet>
    <Sheet><Name>Профиль узкий</Name><Thick>20</Thick><Kind>1</Kind><Width>40</Width></Sheet>
    <Sheet><Name>Лист широкий</Name><Thick>4</Thick><Kind>0</Kind><Width>1e9</Width></Sheet>
  </Sheets>
  <Bands>
    <Band><Mat>Толстая</Mat><Thick>101</Thick></Band>
    <Band><Mat>Кромка</Mat><Thick>2</Thick></Band>
    <Band><Mat>Широкая</Mat><Thick>2</Thick><Width>10001</Width></Band>
    <Band><Mat>Свес</Mat><Thick>2</Thick><Overhung>-1</Overhung></Band>
    <Band><Mat>Припуск</Mat><Thick>2</Thick><Allowance>1e9</Allowance></Band>
  </Bands>
</MaterialBase>
)";
    QTemporaryDir dir;
    const QString name = WriteFile(dir, file);
    TMaterialBase base;
    QString error;
    // Entries left out are no failure of Open. They are reported through LeftOut and
    // LeftOutMessage, so a caller that looks only at the result and error does not learn of them.
    ASSERT_TRUE(base.Open(name, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    QStringList kept;
    for (const auto &s : base.Sheets)
        kept << s.Name;
    for (const auto &b : base.Bands)
        kept << b->Name();
    EXPECT_EQ(kept, (QStringList{"ДСП бук", "Сто", "Профиль узкий", "Лист широкий", "Кромка"}));

    // One row for each entry left out, in file order with sheets before bands. The field is the
    // name shown to the user, not the XML tag.
    const struct
    {
        const char *Material, *Field;
    } want[] = {{"Плита", "Толщина"}, {"Ноль", "Толщина"}, {"Минус", "Толщина"}, {"Не число", "Толщина"},
                {"Слово", "Толщина"}, {"Профиль", "Ширина"}, {"Толстая", "Толщина"}, {"Широкая", "Ширина"}, {"Свес", "Свес"},
                {"Припуск", "Припуск"}};
    ASSERT_EQ(base.LeftOut.size(), std::size(want));
    const QString message = base.LeftOutMessage(name);
    EXPECT_TRUE(message.contains(name));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].Material);
        EXPECT_EQ(base.LeftOut[i].Material, QString::fromUtf8(want[i].Material));
        EXPECT_EQ(base.LeftOut[i].Field, QString::fromUtf8(want[i].Field));
        EXPECT_TRUE(message.contains(QStringLiteral("«%1»: поле \"%2\"").arg(QString::fromUtf8(want[i].Material),
                                                                           QString::fromUtf8(want[i].Field))));
    }
    // Each value as the file holds it, a text that is no number too.
    for (const char *stored : {"«Плита»: поле \"Толщина\" = 1E9\n", "«Не число»: поле \"Толщина\" = NaN\n",
                               "«Слово»: поле \"Толщина\" = толстый\n", "«Свес»: поле \"Свес\" = -1\n"})
        EXPECT_TRUE(message.contains(QString::fromUtf8(stored))) << message.toStdString();
    EXPECT_EQ(base.FindSheet(QStringLiteral("Плита")), nullptr);

    // Opening leaves the file as it was; a save (an edit in a chooser) keeps
    // the left-out entries, read back left out again.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), file);
    // The clone has to carry the left-out entries along with the usable ones, or the save below
    // would lose them. Erasing the first of four usable sheets leaves three, while the six sheets
    // and four bands left out stay.
    TMaterialBase edited = base.Clone();
    edited.Sheets.erase(edited.Sheets.begin());
    TMaterialBase back;
    back.LoadFromBytes(edited.SaveToBytes());
    EXPECT_EQ(back.Sheets.size(), 3u);
    EXPECT_EQ(back.Bands.size(), 1u);
    EXPECT_EQ(back.LeftOutSheets.size(), 6u);
    EXPECT_EQ(back.LeftOutBands.size(), 4u);
    // A left-out entry keeps its number beside the stored text: 1E9 reads as 1e9 but is written
    // back with its capital E. Index 2 of the bands is "Свес", after "Толстая" and "Широкая".
    EXPECT_EQ(back.LeftOutSheets[0].Thickness, 1e9);
    EXPECT_EQ(back.LeftOutBands[2]->Overhung(), -1);
    // Written back as stored: no number is made of a text.
    const QByteArray saved = edited.SaveToBytes();
    for (const char *stored : {"<Thick>NaN</Thick>", "<Thick>толстый</Thick>", "<Thick>1E9</Thick>"})
        EXPECT_TRUE(saved.contains(stored)) << stored;
    // Loading and saving again changes nothing, so repeated edits do not alter the left-out
    // entries or their message.
    EXPECT_EQ(back.SaveToBytes(), saved);
    EXPECT_EQ(back.LeftOutMessage(name), message);
    TMaterialBase none;
    none.Seed();
    EXPECT_TRUE(none.LeftOutMessage(name).isEmpty());
}
