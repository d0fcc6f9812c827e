// Dimension texts from their stored data, the angle texts and boxes, and the
// tolerance table DOPUSK.WIN: lookups, hole mirrors, damaged files and the
// tables of the fits dialog.
#include "CommandsFixtures.h"
#include "DopuskFixture.h"

#include "draft2d/commands/Dopusk.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/model/FontRenderer.h"

#include <gtest/gtest.h>

namespace {

// The formatting settings and the error text live in the global DraftState, which outlasts a
// single test. The fixture saves the settings and puts them back, and it clears the error text on
// both sides, so no test sees another's values.
class RazmFormatTest : public CommandsTest
{
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        FStyle = DraftState().ParRazmer80;
        FOpt = DraftState().ParRazmer;
        FSub = DraftState().RazmSubKind;
        DraftState().RazmErrorText.clear();
    }
    void TearDown() override
    {
        DraftState().ParRazmer80 = FStyle;
        DraftState().ParRazmer = FOpt;
        DraftState().RazmSubKind = FSub;
        DraftState().RazmErrorText.clear();
        // The base class is torn down last, mirroring SetUp, where it comes first.
        CommandsTest::TearDown();
    }
    TTempSettings FSettings;
    Tparraz80 FStyle;
    Tparraz FOpt;
    uint8_t FSub = 0;
};

// One call of FormatRazmText with the settings it reads and the text it should give. Notation is
// written with the font's backslash codes and is converted before the comparison; a null Notation
// means that the result is Before alone.
struct TFormatCase
{
    const char *Name;
    // In the cases 1 is a linear dimension, 2 an angle, 3 a radius, 4 a radius with a break and 5
    // a diameter.
    int Kind;
    const char *Quality;
    // 1 asks for a diameter sign, which a linear dimension writes with sub-kind 1 but not with 2.
    // 2 makes a thread and 3 a chamfer.
    uint8_t Attribute;
    // Upper is not always a deviation: for a chamfer it holds the angle, as in 2 x 45 degrees, and
    // for a thread the pitch, where 0 means that none is written.
    double Value, Upper, Lower;
    // -1 writes no star, 0 a bare star, and a positive value a star followed by that number.
    int Star;
    bool Positional;
    const char *Before, *After;
    // KakKw selects what follows the value: 0 the quality and the deviations, 1 the quality only,
    // 2 the deviations only, 3 neither. For angles, 0 writes the deviations and 1 leaves them out.
    int KakKw, Decimals, SubKind, AnglePrecision;
    const char *Notation;   // before conversion
    const char *AfterText;  // appended unconverted
};

TEST_F(RazmFormatTest, TextsFromStoredData)
{
    // The table has to be in place before formatting, because cases with a quality such as g6 take
    // their deviations from it and not from the stored Upper and Lower.
    WriteDopusk(FSettings, TestDopuskBytes());
    // In the notation # opens the upper deviation and $ the lower one. Stacked values get the same
    // number of decimals, so 0.1 over -0.05 becomes +0.10 over -0.05, while equal and opposite
    // values collapse into one plus-minus figure. A deviation of 0 is left out.
    const TFormatCase cases[] = {
        {"value 0 after a text is the text", 1, "", 0, 0, 0.1, -0.05, 3, false, "A", "", 0, 1, 0, 1, nullptr, ""},
        {"stacked deviations", 1, "", 0, 25, 0.1, -0.05, -1, false, "", "", 0, 1, 0, 1, "25#+0.10$-0.05$", ""},
        {"table deviations in parentheses", 1, "g6", 0, 25, 0.1, -0.05, -1, false, "", "", 0, 1, 0, 1,
         "25g6\\43#-0.007$-0.020$\\44", ""},
        {"quality only", 1, "h7", 0, 25, 0.1, -0.05, -1, false, "", "", 1, 1, 0, 1, "25h7", ""},
        {"deviations only from the table", 1, "h7", 0, 25, 0, 0, -1, false, "", "", 2, 1, 0, 1, "25$-0.021$", ""},
        {"plus-minus", 1, "", 0, 25, 0.2, -0.2, -1, false, "", "", 0, 1, 0, 1, "25\\310.2", ""},
        {"zero lower not written", 1, "", 0, 25, 0.021, 0, -1, false, "", "", 0, 1, 0, 1, "25#+0.021#", ""},
        {"only a lower deviation", 1, "", 0, 25, 0, -0.1, -1, false, "", "", 0, 1, 0, 1, "25$-0.1$", ""},
        {"chamfer", 1, "", 3, 2, 45, 0, -1, false, "", "", 0, 1, 0, 1, "2\\3245\\34", ""},
        {"thread", 1, "6g", 2, 10, 1.25, 0, -1, false, "", "", 0, 1, 0, 1, "M10\\321.25-6g", ""},
        {"thread without pitch", 5, "", 2, 12, 0, 0, -1, false, "", "", 0, 1, 0, 1, "M12", ""},
        {"KakKw 3 writes neither", 1, "h7", 0, 25, 0.1, -0.1, -1, false, "", "", 3, 1, 0, 1, "25", ""},
        {"positional writes neither", 1, "h7", 0, 25, 0.1, -0.1, -1, true, "", "", 0, 1, 0, 1, "25", ""},
        {"after kept unconverted", 1, "", 0, 25, 0, 0, -1, false, "", "\\29x", 0, 1, 0, 1, "25", "\\29x"},
        {"before converted", 1, "", 0, 25, 0, 0, -1, false, "2\\32", "", 0, 1, 0, 1, "2\\3225", ""},
        {"star", 1, "", 0, 25, 0, 0, 0, false, "", "", 0, 1, 0, 1, "25\\49", ""},
        {"numbered star", 1, "", 0, 25, 0, 0, 3, false, "", "", 0, 1, 0, 1, "25\\49#3#", ""},
        {"radius", 3, "", 0, 25, 0, 0, -1, false, "", "", 0, 1, 0, 1, "R25", ""},
        {"radius with break", 4, "", 1, 25, 0, 0, -1, false, "", "", 0, 1, 0, 1, "R25", ""},
        {"diameter", 5, "", 0, 25, 0, 0, -1, false, "", "", 0, 1, 0, 1, "\\2925", ""},
        {"diameter sign of a linear one", 1, "", 1, 25, 0, 0, -1, false, "", "", 0, 1, 1, 1, "\\2925", ""},
        {"no sign on a chain", 1, "", 1, 25, 0, 0, -1, false, "", "", 0, 1, 2, 1, "25", ""},
        {"decimals rounded half up", 1, "", 0, 25.455, 0, 0, -1, false, "", "", 0, 2, 0, 1, "25.46", ""},
        {"trailing zeros dropped", 1, "", 0, 25.5, 0, 0, -1, false, "", "", 0, 3, 0, 1, "25.5", ""},
        {"angle at minutes", 2, "", 0, 30.5, 0, 0, -1, false, "", "", 0, 1, 0, 1, "30\\3430\\52", ""},
        {"angle plus-minus", 2, "", 0, 30, 0.5, -0.5, -1, false, "", "", 0, 1, 0, 1, "30\\34\\310\\3430\\52", ""},
        {"angle upper only", 2, "", 0, 30, 0.5, 0, -1, false, "", "", 0, 1, 0, 1, "30\\34#+0\\3430\\52#", ""},
        {"angle stacked", 2, "", 0, 30, 0.5, -0.25, -1, false, "", "", 0, 1, 0, 1,
         "30\\34#+0\\3430\\52$-0\\3415\\52$", ""},
        {"angle deviations not with KakKw 1", 2, "", 0, 30, 0.5, -0.25, -1, false, "", "", 1, 1, 0, 1, "30\\34", ""},
        {"angle of 0 after a text", 2, "", 0, 0.0001, 0, 0, -1, false, "x", "", 0, 1, 0, 0, "x0\\34", ""},
    };
    TDraftState &s = DraftState();
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // All four settings are assigned for every case, so none carries over from the case
        // before.
        s.ParRazmer80.KakKw = uint8_t(c.KakKw);
        s.ParRazmer.toslraz = uint16_t(c.Decimals);
        s.ParRazmer.tosuraz = uint16_t(c.AnglePrecision);
        s.RazmSubKind = uint8_t(c.SubKind);
        // The last argument is the text under the line. No expected result contains it, so it must
        // not leak into the returned string.
        const QString got = FormatRazmText(c.Kind, QString::fromUtf8(c.Quality), c.Attribute, c.Value, c.Upper,
                                           c.Lower, c.Star, c.Positional, QString::fromUtf8(c.Before),
                                           QString::fromUtf8(c.After), QStringLiteral("under"));
        // AfterText is joined on after the conversion, because the function must hand back the
        // trailing text with its codes untouched, whereas codes in the leading text are converted.
        const QString want = c.Notation ? TFontRenderer::ConvertText(QString::fromUtf8(c.Notation)) +
                                              QString::fromUtf8(c.AfterText)
                                        : QString::fromUtf8(c.Before);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(s.RazmErrorText.isEmpty()) << s.RazmErrorText.toStdString();
    }
}

TEST_F(RazmFormatTest, FailedLookupGivesNoDeviationsAndLeavesItsMessage)
{
    WriteDopusk(FSettings, TestDopuskBytes());
    // The stored 0.1 and -0.1 must not stand in for a quality that the table lacks: the text keeps
    // the name x9 and shows no deviations.
    const QString got = FormatRazmText(1, QStringLiteral("x9"), 0, 25, 0.1, -0.1, -1, false, {}, {}, {});
    EXPECT_EQ(got, QStringLiteral("25x9"));
    EXPECT_EQ(DraftState().RazmErrorText, QStringLiteral("Нет указанного квалитета"));
}

TEST_F(RazmFormatTest, AngleTextsAndBoxes)
{
    EXPECT_EQ(FormatAngleByPrecision(30.5, 1).Text, QStringLiteral("30\\3430\\52"));
    // At a precision of seconds 0.99999 degrees is 3599.964 seconds, which rounds to 3600 and has
    // to carry into 60 degrees instead of showing 60 seconds.
    EXPECT_EQ(FormatAngleByPrecision(59.99999, 2).Text, QStringLiteral("60\\34"));
    EXPECT_EQ(FormatAngleByPrecision(30.26, 0).Text, QStringLiteral("30\\34"));
    // 0.26 degrees is 15.6 minutes, that is 15 minutes and 36 seconds.
    EXPECT_EQ(FormatAngleDMS(30.26).Text, QStringLiteral("30\\3415\\5236\""));
    EXPECT_EQ(FormatAngleDMS(0).Text, QString());
    // With All set the precision is ignored and the split goes down to seconds; otherwise it stops
    // at the given unit and rounds there, so 15.6 minutes become 16. The sign sits on the first
    // part that is not zero: -0.5 gives -30 minutes, but -30.5 gives -30 degrees and +30 minutes.
    struct
    {
        bool All;
        double Angle;
        int Precision;
        double D, M, S;
    } split[] = {
        {true, 30.26, 1, 30, 15, 36},  {false, 30.26, 1, 30, 16, 0}, {false, 30.26, 0, 30, 0, 0},
        {false, -0.5, 1, 0, -30, 0},   {true, -30.5, 0, -30, 30, 0}, {false, 59.99999, 2, 60, 0, 0},
        {true, -0.00125, 2, 0, 0, -4},
    };
    for (const auto &c : split) {
        SCOPED_TRACE(c.Angle);
        const TAngleParts p = SplitAngleDMS(c.All, c.Angle, c.Precision);
        EXPECT_EQ(p.Deg, c.D);
        EXPECT_EQ(p.Min, c.M);
        EXPECT_EQ(p.Sec, c.S);
    }
    EXPECT_NEAR(RoundHalfUp(2.345, 2), 2.35, 1e-12);
    EXPECT_NEAR(RoundHalfUp(2.344, 2), 2.34, 1e-12);
    // Halves go towards plus infinity and not away from zero, so -2.345 becomes -2.34. The same
    // rule turns -4.5 seconds into -4 in the split above.
    EXPECT_NEAR(RoundHalfUp(-2.345, 2), -2.34, 1e-12);
    EXPECT_NEAR(RoundHalfUp(7.5, 0), 8, 1e-12);
}

struct TLookupCase
{
    const char *Name;
    double Size;
    double Upper, Lower;
    const char *Error;
};

TEST_F(RazmFormatTest, ToleranceLookups)
{
    WriteDopusk(FSettings, TestDopuskBytes());
    // A size belongs to the first range whose upper bound is not below it: 10 still gives -0.015,
    // while 10.001 gives -0.018. A hole in capitals is the shaft negated and swapped, so h7 with 0
    // and -0.021 makes H7 with 0.021 and 0. Trailing blanks in a name are ignored, leading ones
    // are not, and an empty name gives zeros without a message.
    const TLookupCase cases[] = {
        {"h7", 30, 0, -0.021, ""},       {"h7", 5, 0, -0.015, ""},        {"h7", 10, 0, -0.015, ""},
        {"h7", 10.001, 0, -0.018, ""},   {"H7", 30, 0.021, 0, ""},        {"JS8", 30, 0.0105, -0.0105, ""},
        {"F7", 30, 0.041, 0.020, ""},    {"h7  ", 30, 0, -0.021, ""},     {"g6", 12, -0.006, -0.017, ""},
        {"  h7", 30, 0, 0, "Нет указанного квалитета"},
        {"k6", 30, 0, 0, "Нет указанного квалитета"},
        {"h7", 30.5, 0, 0, "Допусков для данного размера нет в файле допусков."},
        {"", 30, 0, 0, ""},
    };
    for (const TLookupCase &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Size));
        // The message stays in the global state, so one left by an earlier case would be taken for
        // this one's.
        DraftState().RazmErrorText.clear();
        // 9 is a value no case expects, so a zero proves that the lookup wrote its outputs even
        // when it failed.
        double up = 9, lo = 9;
        LookupTolerance(QString::fromUtf8(c.Name), c.Size, up, lo);
        EXPECT_NEAR(up, c.Upper, 1e-12);
        EXPECT_NEAR(lo, c.Lower, 1e-12);
        EXPECT_EQ(DraftState().RazmErrorText, QString::fromUtf8(c.Error));
    }
}

TEST_F(RazmFormatTest, TableFileFoundWhateverTheCaseOfItsName)
{
    // The name differs in case from DOPUSK.WIN, which matters on file systems that tell the cases
    // apart.
    WriteDopusk(FSettings, TestDopuskBytes(), QStringLiteral("Dopusk.win"));
    double up = 9, lo = 9;
    LookupTolerance(QStringLiteral("h7"), 30, up, lo);
    EXPECT_NEAR(lo, -0.021, 1e-12);
    EXPECT_TRUE(DraftState().RazmErrorText.isEmpty());
}

TEST_F(RazmFormatTest, MissingOrDamagedTableReadsAsNoTable)
{
    const QByteArray good = TestDopuskBytes();
    QByteArray negative = good;
    // Four bytes of 0xFF make the first count -1. The second count occupies the next four bytes.
    negative[0] = char(0xFF), negative[1] = char(0xFF), negative[2] = char(0xFF), negative[3] = char(0xFF);
    QByteArray hugeFields = good;
    hugeFields[4] = 0, hugeFields[5] = 0, hugeFields[6] = 0, hugeFields[7] = 0x40;
    // Two counts whose product 16·n·m passes 2^63.
    QByteArray hugeBoth = good;
    // A product that overflows could wrap round to a small number and pass a plain comparison with
    // the file size, so the reader has to reject such counts before relying on it.
    for (int i = 0; i < 8; ++i)
        hugeBoth[i] = "\x03\x00\x40\x68\x20\x36\x20\x20"[i];
    const std::pair<const char *, QByteArray> cases[] = {
        {"counts whose product overflows", hugeBoth},
        {"cut", good.left(good.size() - 1)},
        {"negative count", negative},
        {"fields past the end", hugeFields},
        {"no counts", good.left(5)},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        TDopuskTable t;
        EXPECT_FALSE(ReadDopuskTable(bytes, t));
        // Each case gets a settings folder of its own, which lasts for one pass of the loop; after
        // the loop the fixture's folder is in force again.
        TTempSettings settings;
        WriteDopusk(settings, bytes);
        DraftState().RazmErrorText.clear();
        double up = 9, lo = 9;
        LookupTolerance(QStringLiteral("h7"), 5, up, lo);
        EXPECT_EQ(up, 0);
        EXPECT_EQ(lo, 0);
        // Damage is reported with the same message as an absent file, and both deviations are set
        // to 0.
        EXPECT_EQ(DraftState().RazmErrorText, QStringLiteral("Файл допусков не создан"));
        EXPECT_TRUE(BuildFitsTables(QStringLiteral("5")).NoTable);
    }
    TDopuskTable t;
    // The unchanged bytes do parse, so the refusals above come from the damage alone.
    EXPECT_TRUE(ReadDopuskTable(good, t));
    DraftState().RazmErrorText.clear();
    double up = 9, lo = 9;
    LookupTolerance(QStringLiteral("h7"), 5, up, lo);   // FSettings' folder holds no table
    EXPECT_EQ(DraftState().RazmErrorText, QStringLiteral("Файл допусков не создан"));
}

TEST_F(RazmFormatTest, AChangedTableIsReadAgain)
{
    WriteDopusk(FSettings, TestDopuskBytes());
    double up = 9, lo = 9;
    LookupTolerance(QStringLiteral("h7"), 30, up, lo);
    EXPECT_NEAR(lo, -0.021, 1e-12);
    // Table values are thousandths of a millimetre, so -33 reads as -0.033. A table remembered
    // from the first lookup would still give -0.021.
    WriteDopusk(FSettings, DopuskBytes({30}, {{"h7", {{0, -33}}}}));
    LookupTolerance(QStringLiteral("h7"), 30, up, lo);
    EXPECT_NEAR(lo, -0.033, 1e-12);
}

TEST_F(RazmFormatTest, FitsTables)
{
    WriteDopusk(FSettings, TestDopuskBytes());
    // The size arrives as typed text, so parsing it is part of what is tested.
    const TFitsTables t = BuildFitsTables(QStringLiteral("30"));
    EXPECT_EQ(t.SizeLabel, QStringLiteral("Значение размера = 30 мм."));
    EXPECT_FALSE(t.OutOfRange);
    EXPECT_EQ(t.RangeText, QStringLiteral("До 30"));
    ASSERT_EQ(t.Shaft.size(), 4u);   // zz absent
    ASSERT_EQ(t.Hole.size(), 4u);
    const std::pair<const char *, const char *> shaft[] = {{"h7", "0 -21"}, {"g6", "-7 -20"}, {"js8", "10.5 -10.5"},
                                                           {"f7", "-20 -41"}};
    // Each hole pair is the shaft pair at the same index, negated and swapped: g6 with -7 and -20
    // becomes G6 with 20 and 7. The dialog shows thousandths, where the lookup returns
    // millimetres.
    const std::pair<const char *, const char *> hole[] = {{"H7", "21 0"}, {"G6", "20 7"}, {"JS8", "10.5 -10.5"},
                                                          {"F7", "41 20"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t.Shaft[i].Name, QString::fromUtf8(shaft[i].first));
        EXPECT_EQ(t.Shaft[i].Pair, QString::fromUtf8(shaft[i].second));
        EXPECT_EQ(t.Hole[i].Name, QString::fromUtf8(hole[i].first));
        EXPECT_EQ(t.Hole[i].Pair, QString::fromUtf8(hole[i].second));
    }
    EXPECT_EQ(BuildFitsTables(QStringLiteral("10")).RangeText, QStringLiteral("До 10"));
    // A decimal comma is accepted: 10.5 lies past the bound 10 and falls into the range up to 18.
    EXPECT_EQ(BuildFitsTables(QStringLiteral("10,5")).RangeText, QStringLiteral("До 18"));
    EXPECT_TRUE(BuildFitsTables(QStringLiteral("31")).OutOfRange);
}

} // namespace
