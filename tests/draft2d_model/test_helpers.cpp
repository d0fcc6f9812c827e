#include "draft2d/model/gprdat.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "NullDialogs.h"

#include <cmath>
#include <limits>

namespace {

// Boxes shown, recorded; every question answered with Result.
class TRecordingDialogs : public TNullDialogsUI
{
public:
    bool ShowMessageBox(const TMessageBox &Box, int &R, bool &Checked) override
    {
        Boxes.push_back(Box);
        R = Result;
        Checked = false;
        return true;
    }
    std::vector<TMessageBox> Boxes;
    int Result = mrOk;
};

class DraftHelpers : public ::testing::Test
{
protected:
    void SetUp() override { FPrevious = TDialogs::SetUI(&Dialogs); }
    void TearDown() override
    {
        TDialogs::SetUI(FPrevious);
        FormatSettings.DecimalSeparator = QLatin1Char('.');
        DraftState().DraftTolerance = 0.001;
        DraftState().QuietMode = false;
        DraftState().PendingError.clear();
    }
    TRecordingDialogs Dialogs;

private:
    IDialogsUI *FPrevious = nullptr;
};

} // namespace

TEST_F(DraftHelpers, FloatToStrTrim)
{
    const struct
    {
        double X;
        const char *Text;
    } cases[] = {
        {0.0004, "0"},   // below the tolerance
        {-0.0009, "0"},
        {0, "0"},
        {1, "1"},
        {0.5, "0.5"},
        {0.00345, "0.0034"},   // two significant digits, cut
        {0.0019999, "0.002"},   // six decimals first: 0.002000
        {0.00123456, "0.0012"},
        {0.345678, "0.345"},   // three decimals, cut
        {0.9999999, "1"},      // six decimals round it up first
        {12.5, "12.5"},
        {12.34567, "12.346"},  // from 1 on: three decimals, rounded
        {100, "100"},
        {-5.000123, "-5.00012"},
        {-3, "-3"},
        {-0.25, "-0.25"},
        {-1234.5, "-1234.5"},
        {1e20, "1E20"},   // too long for fixed notation: the general form, its zeros kept
        {-1e20, "-1E20"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStrTrim(c.X), c.Text) << c.X;

    FormatSettings.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStrTrim(0.00345), "0,0034");
    EXPECT_EQ(FloatToStrTrim(12.5), "12,5");
    EXPECT_EQ(FloatToStrTrim(-7), "-7");
}

TEST_F(DraftHelpers, DigitsAndRounding)
{
    const struct
    {
        int N;
        double X;
        const char *Text;
    } cases[] = {
        {2, 1.005, "1.01"},   // a half stored a hair below it still rounds up
        {2, 2.675, "2.68"},
        {0, 3.5, "4"},        // halves up, not to even
        {0, -2.5, "-2"},
        {2, 1.00499, "1"},    // a value below the half stays below
        {2, 1.5, "1.5"},
        {0, 2.5, "3"},
        {0, 100, "100"},   // a whole number keeps its zeros
        {1, 0.0004, "0"},
        {3, -2.25, "-2.25"},
        {-1, 1234, "1230"},
        {-2, 1250, "1300"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStrDigits(c.N, c.X), c.Text) << c.N << " " << c.X;

    // Values on the grid, or too fine for a double to round, are kept;
    // nothing is added to the others.
    EXPECT_EQ(RoundToDigits(20, 1.5), 1.5);
    EXPECT_EQ(RoundToDigits(6, 2), 2);
    EXPECT_EQ(RoundToDigits(6, 2.0000004), 2);
    EXPECT_EQ(RoundToDigits(6, 1234.5678904), 1234.56789);
    EXPECT_EQ(RoundToDigits(6, -0.1234565), -0.123456);
    EXPECT_THROW(RoundToDigits(21, 1.5), ERangeError);
    EXPECT_THROW(RoundToDigits(-21, 1.5), ERangeError);

    DraftState().ParRazmer.toslraz = 2;
    EXPECT_EQ(FloatToStrRazmer(3.14159), "3.14");
    DraftState().ParRazmer.toslraz = 1;

    EXPECT_EQ(FloatToStrExp(123.45), "1.23450000000000E+0002");
    EXPECT_EQ(FloatToStrExp(-0.001), "-1.00000000000000E-0003");

    EXPECT_TRUE(SameReal(1, 1.0009));
    EXPECT_FALSE(SameReal(1, 1.0011));
}

TEST_F(DraftHelpers, CheckNumberInput)
{
    double v = 0;
    EXPECT_TRUE(CheckNumberInput("1,5", v, 0, 10));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(CheckNumberInput(" -2.25 ", v, -5, 10));
    EXPECT_EQ(v, -2.25);
    EXPECT_TRUE(Dialogs.Boxes.empty());

    // Only the first comma becomes a point.
    for (const char *bad : {"1,5,5", "", "abc", "1.5.5", "nan"}) {
        Dialogs.Boxes.clear();
        DraftState().PendingError = "left over";
        EXPECT_FALSE(CheckNumberInput(bad, v, 0, 10)) << bad;
        ASSERT_EQ(Dialogs.Boxes.size(), 1u) << bad;
        EXPECT_EQ(Dialogs.Boxes[0].Text, "Ошибка при вводе числа");
        EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtError);
        EXPECT_TRUE(DraftState().PendingError.isEmpty());
    }

    // Out of range: the value is kept all the same, the box names the range.
    Dialogs.Boxes.clear();
    EXPECT_FALSE(CheckNumberInput("12", v, -0.5, 10.125));
    EXPECT_EQ(v, 12);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "Ошибка");
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtError);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Значение должно быть в интервале от -0.5 до 10.125");
    EXPECT_FALSE(CheckNumberInput("-1", v, 0.0001, 3));
    EXPECT_EQ(Dialogs.Boxes.back().Text, "Значение должно быть в интервале от 0 до 3");

    // Quiet mode silences the parse error's box, not the result.
    Dialogs.Boxes.clear();
    DraftState().QuietMode = true;
    EXPECT_FALSE(CheckNumberInput("x", v, 0, 1));
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(DraftHelpers, NumberKeyFilter)
{
    const QChar none(0);
    const struct
    {
        char16_t Key;
        bool Minus;
        const char *Text;
        bool Decimal;
        bool Operators;
        QChar Result;
    } cases[] = {
        {u'5', false, "", false, false, u'5'},
        {8, false, "", false, false, QChar(8)},
        {13, false, "", false, false, QChar(13)},
        {u'a', true, "", true, true, none},
        {u'-', false, "", true, true, none},
        {u'-', true, "", false, false, u'-'},
        {u'.', false, "", false, false, none},   // no decimals asked for
        {u',', false, "1", true, false, u'.'},   // becomes the separator
        {u'.', false, "1.5", true, false, none},   // one separator per number
        {u'.', false, "1.5", true, true, u'.'},    // formulas may hold several
        {u'5', false, "1.5", true, false, u'5'},
        {u'*', false, "", false, false, none},
        {u'*', false, "", false, true, u'*'},
        {u'+', false, "", false, true, u'+'},
        {u'/', false, "", false, true, u'/'},
        {u'٣', false, "", true, true, none},   // above 255
        {u'é', false, "", true, true, none},
        // An exponent and the sign right after it, in real numbers only.
        {u'e', false, "1", true, false, u'e'},
        {u'E', false, "1.5", true, false, u'E'},
        {u'e', false, "1", false, false, none},
        {u'-', false, "2.5e", true, false, u'-'},
        {u'+', false, "1E", true, false, u'+'},
        {u'-', false, "1e", false, false, none},
        {u'-', false, "1e5", true, false, none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FilterNumberKeyEx(QChar(c.Key), c.Minus, c.Text, c.Decimal, c.Operators), c.Result)
            << int(c.Key) << " in " << c.Text;

    // The sign goes where the caret is: after the exponent letter or not.
    EXPECT_EQ(FilterNumberKeyEx(QLatin1Char('-'), false, "1e5", true, false, 2), QLatin1Char('-'));
    EXPECT_EQ(FilterNumberKeyEx(QLatin1Char('-'), false, "1e5", true, false, 0), none);

    FormatSettings.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FilterNumberKey(QLatin1Char('.'), false, true), QLatin1Char(','));
    EXPECT_EQ(FilterNumberKeyEx(QLatin1Char('.'), false, "2,", true, false), none);
    EXPECT_EQ(FilterNumberKeyEx(QLatin1Char('.'), false, "2.", true, false), QLatin1Char(','));
}

TEST_F(DraftHelpers, OldTextForm)
{
    const struct
    {
        const char *Old;
        const char *Unicode;
    } toUnicode[] = {
        {"@ab@c", "αβc"},   // a letter after the second switch stays Latin
        {"@ABCQVW@", "ΑΒΞΘΨΩ"},
        {"@1290@0", "ⅠⅡⅨⅩ0"},
        {"@aJuU, b", "αβ"},   // J, U, punctuation and blanks have no symbol: gone
        {"\\34", "°"},
        {"t\\31 0.1", "t± 0.1"},
        {"\\47", "\\47"},   // a number without a symbol stays
        {"\\43C\\44", "(C)"},
        {"@a\\34b", "α°b"},   // an escape ends the symbol mode
        {"@a\\47b", "α\\47b"},
        {"a\\3", "a\\3"},     // fewer than two characters after the backslash
        {"a\\", "a\\"},
        {"\\y1", "\\y1"},
        {"\\x1", "\u23E5"},   // "x1" reads as a hexadecimal number, as it always did
        {"@a\\y1", "αυⅠ"},   // a plain backslash in symbol mode has no symbol either
        {"50 мм", "50 мм"},
    };
    for (const auto &c : toUnicode)
        EXPECT_EQ(OldTextToUnicode(QString::fromUtf8(c.Old)), QString::fromUtf8(c.Unicode)) << c.Old;

    const struct
    {
        const char *Unicode;
        const char *Old;
    } toOld[] = {
        {"(C)", "\\43\\20\\44"},
        {"αβc", "@ab@c"},
        {"MRZ'", "\\19\\21\\27\\52"},
        {"Ⅳ", "@4"},   // no closing switch at the end
        {"α°", "@a@\\34"},
        {"⌀25", "\\2925"},
        {"ABC", "AB\\20"},
        {"Лист 1", "Лист 1"},
    };
    for (const auto &c : toOld)
        EXPECT_EQ(UnicodeToOldText(QString::fromUtf8(c.Unicode)), QString::fromUtf8(c.Old)) << c.Unicode;

    // Every symbol and every letter of the symbol mode survives the way there and back.
    QString all = QStringLiteral("ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩ ΑΒΞΔΕΦΓΗΙΚΛΜΝΟΠΘΡΣΤΨΩΧΥΖ αβξδεφγηικλμνοπθρστψωχυζ "
                                 "⏤⏥◯⌭‗⫽⏊∫⌾⌯⌖⨰↗⇈⌒⌓ⓂⓈⓅMCR◺⍜⍛⏔⏕Z⊐⌀⎕±⨯§°\uFFF8∠⦣⊲⊳≤≥≈()¹✱≠' x");
    EXPECT_EQ(OldTextToUnicode(UnicodeToOldText(all)), all);
}

TEST_F(DraftHelpers, ShortenPathToWidth)
{
    // One unit per character.
    auto width = [](const QString &S) { return double(S.size()); };
    const QString path = QStringLiteral("C:\\alpha\\beta\\gamma\\f.ldw");
    const struct
    {
        double Max;
        const char *Result;
    } steps[] = {
        {100, "C:\\alpha\\beta\\gamma\\f.ldw"},
        {24, "C:\\...\\beta\\gamma\\f.ldw"},
        {20, "C:\\...\\gamma\\f.ldw"},
        {15, "C:\\...\\f.ldw"},
        {10, "...\\f.ldw"},
        {8, "f.ldw"},
        {0, "f.ldw"},   // the name alone is never cut
    };
    for (const auto &s : steps)
        EXPECT_EQ(ShortenPathToWidth(path, width, s.Max), s.Result) << s.Max;

    // Paths of this system's own form, and odd ones: every one ends as its name.
    const struct
    {
        const char *Path;
        double Max;
        const char *Result;
    } others[] = {
        {"/home/u/Чертежи/f.ldw", 21, "/home/u/Чертежи/f.ldw"},
        {"/home/u/Чертежи/f.ldw", 20, "/.../u/Чертежи/f.ldw"},
        {"/home/u/Чертежи/f.ldw", 18, "/.../Чертежи/f.ldw"},
        {"/home/u/Чертежи/f.ldw", 10, "/.../f.ldw"},
        {"/home/u/Чертежи/f.ldw", 9, ".../f.ldw"},
        {"/home/u/Чертежи/f.ldw", 8, "f.ldw"},
        {"dir/f.ldw", 0, "f.ldw"},
        {"C:f.ldw", 0, "f.ldw"},
        {"//server/share/f.ldw", 0, "f.ldw"},
        {"\\...\\x\\f", 0, "f"},
        {"a/b\\c/", 0, ""},
        {"", 0, ""},
    };
    for (const auto &o : others)
        EXPECT_EQ(ShortenPathToWidth(QString::fromUtf8(o.Path), width, o.Max), QString::fromUtf8(o.Result)) << o.Path;
}
