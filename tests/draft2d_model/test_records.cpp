#include "draft2d/model/gprdat.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "DraftBytes.h"

#include <cstring>
#include <functional>

namespace {

// Reads Bytes with Read and checks that exactly all of them were used.
void ReadAll(const QByteArray &Bytes, const std::function<void(TVtStreamWrapper &)> &Read)
{
    TStringStream ms(Bytes);
    TVtStreamWrapper r(&ms);
    Read(r);
    EXPECT_TRUE(r.Eof()) << "left " << (Bytes.size() - r.Position()) << " bytes";
}

StrTxtNew SampleText()
{
    StrTxtNew t;
    t.kolsim = 6;
    t.zerk = -1;
    t.gde_tp = 2;
    t.nakstr = 0.5;
    t.hsim = 3.5;
    t.sug = 0.75;
    t.tp = {1, 2};
    t.tk = {10, -2};
    t.dlina = 9.25;
    t.txt = QStringLiteral("α±5 мм");
    t.FontName = QStringLiteral("osifont");
    t.Italic = true;
    return t;
}

// The fields before the text, as every StrTxtNew form starts.
TBytes TextHead(const StrTxtNew &t, bool WithSlope, int16_t Slope)
{
    TBytes b;
    b.U16(t.kolsim).I16(t.zerk).U8(t.gde_tp);
    if (WithSlope)
        b.I16(Slope);
    b.F64(t.nakstr).F64(t.hsim).F64(t.sug).Pt(t.tp.xp, t.tp.yp).Pt(t.tk.xp, t.tk.yp).F64(t.dlina);
    return b;
}

struct TRecordCase
{
    const char *Name;
    std::function<void(TVtStreamWrapper &)> Save;
    std::function<void(TVtStreamWrapper &)> LoadAndCheck;   // reads and compares with what Save wrote
    QByteArray Expected;
};

std::vector<TRecordCase> RecordCases()
{
    const Pnt p{1.5, -2.25};
    const Pnt3 p3{1, 2, -3.5};
    const LIN l{{0, 1}, {2, 3}};
    const OKR o{{4, 5}, 6.5};
    const DUGA d{true, {1, 0}, {0, 1}, {0, 0}};
    const TPColor c{0x00123456, true};
    const StrTxtNew t = SampleText();
    StrTxtOld old;
    old.kolsim = 3;
    old.zerk = 1;
    old.gde_tp = 4;
    old.naksim = 75;
    old.nakstr = 0.25;
    old.hsim = 5;
    old.sug = 1;
    old.tp = {7, 8};
    old.tk = {9, 8};
    old.dlina = 2;
    old.txt = QStringLiteral("Ось");

    StrTxtNew t81 = t;   // what survives the old text form
    t81.FontName.clear();

    auto check = [](auto expected, auto load) {
        return [expected, load](TVtStreamWrapper &s) {
            auto r = expected;
            r = {};
            load(r, s);
            EXPECT_EQ(r, expected);
        };
    };
    return {
        {"Pnt", [=](TVtStreamWrapper &s) { p.SaveTo(s); },
         check(p, [](Pnt &r, TVtStreamWrapper &s) { r.LoadFrom(s); }), TBytes().Pt(1.5, -2.25).B},
        {"Pnt3", [=](TVtStreamWrapper &s) { p3.SaveTo(s); },
         check(p3, [](Pnt3 &r, TVtStreamWrapper &s) { r.LoadFrom(s); }), TBytes().F64(1).F64(2).F64(-3.5).B},
        {"LIN", [=](TVtStreamWrapper &s) { l.SaveTo(s); },
         check(l, [](LIN &r, TVtStreamWrapper &s) { r.LoadFrom(s); }), TBytes().Pt(0, 1).Pt(2, 3).B},
        {"OKR", [=](TVtStreamWrapper &s) { o.SaveTo(s); },
         check(o, [](OKR &r, TVtStreamWrapper &s) { r.LoadFrom(s); }), TBytes().Pt(4, 5).F64(6.5).B},
        // The direction is not part of the arc's form.
        {"DUGA", [=](TVtStreamWrapper &s) { d.SaveTo(s); },
         check(DUGA{false, d.pl1, d.pl2, d.pl3}, [](DUGA &r, TVtStreamWrapper &s) { r.LoadFrom(s); }),
         TBytes().Pt(1, 0).Pt(0, 1).Pt(0, 0).B},
        {"TPColor", [=](TVtStreamWrapper &s) { c.SaveTo(s); },
         check(c, [](TPColor &r, TVtStreamWrapper &s) { r.LoadFrom(s); }), TBytes().I32(0x00123456).U8(1).B},
        {"StrTxtNew 100", [=](TVtStreamWrapper &s) { t.SaveTo(s, 100); },
         check(t, [](StrTxtNew &r, TVtStreamWrapper &s) { r.LoadFrom(s, false, 100); }),
         TextHead(t, false, 0).Utf8(t.txt).U8(1).Utf8(t.FontName).B},
        // Below 100: the slope for the italic flag, the text in the old text
        // form as a 255-character string, no font.
        {"StrTxtNew 81", [=](TVtStreamWrapper &s) { t.SaveTo(s, 81); },
         check(t81, [](StrTxtNew &r, TVtStreamWrapper &s) { r.LoadFrom(s, false, 81); }),
         TextHead(t, true, 75).Fixed(255, UnicodeToAnsi(QStringLiteral("@a@\\315 мм"))).B},
        {"StrTxtOld", [=](TVtStreamWrapper &s) { old.SaveTo(s); },
         check(old, [](StrTxtOld &r, TVtStreamWrapper &s) { r.LoadFrom(s); }),
         TBytes().U16(3).I16(1).U8(4).I16(75).F64(0.25).F64(5).F64(1).Pt(7, 8).Pt(9, 8).F64(2)
             .Fixed(80, UnicodeToAnsi(QStringLiteral("Ось"))).B},
    };
}

} // namespace

TEST(DraftRecords, EachRecordWritesItsBytesFieldByFieldAndReadsThemBack)
{
    for (const TRecordCase &c : RecordCases()) {
        SCOPED_TRACE(c.Name);
        const QByteArray bytes = Written(c.Save);
        EXPECT_EQ(bytes.toHex(' '), c.Expected.toHex(' '));
        ReadAll(c.Expected, c.LoadAndCheck);
    }
}

// A record cut short anywhere is a read error, never a record half made of
// whatever was in memory.
TEST(DraftRecords, ARecordCutShortIsAReadError)
{
    for (const TRecordCase &c : RecordCases()) {
        for (qsizetype n = 0; n < c.Expected.size(); ++n) {
            TStringStream ms(c.Expected.left(n));
            TVtStreamWrapper r(&ms);
            EXPECT_THROW(c.LoadAndCheck(r), EReadError) << c.Name << " cut at " << n;
        }
    }
}

TEST(DraftRecords, TextLineFormsByVersion)
{
    StrTxtNew t = SampleText();

    // An upright text below 100 carries the slope 90; any other slope reads
    // as italic.
    t.Italic = false;
    const QByteArray upright = Written([&](TVtStreamWrapper &s) { t.SaveTo(s, 81); });
    EXPECT_EQ(upright.mid(5, 2), TBytes().I16(90).B);
    for (auto [slope, italic] : {std::pair<int16_t, bool>{90, false}, {75, true}, {0, true}, {-90, true}}) {
        QByteArray b = upright;
        b.replace(5, 2, TBytes().I16(slope).B);
        StrTxtNew r;
        r.FontName = "kept?";
        ReadAll(b, [&](TVtStreamWrapper &s) { r.LoadFrom(s, false, 81); });
        EXPECT_EQ(r.Italic, italic) << slope;
        EXPECT_TRUE(r.FontName.isEmpty());
    }

    // The oldest records hold the text in 80 characters; below 100 it is in
    // the old text form there too.
    const QByteArray oldest = TextHead(t, true, 90).Fixed(80, "@ab@c \\34").B;
    StrTxtNew r;
    ReadAll(oldest, [&](TVtStreamWrapper &s) { r.LoadFrom(s, true, 81); });
    EXPECT_EQ(r.txt, QStringLiteral("αβc °"));
    EXPECT_FALSE(r.Italic);
    // From 100 on the 80 characters are followed by the italic flag and the font.
    const QByteArray oldest100 = TextHead(t, false, 0).Fixed(80, "@ab").U8(1).Utf8("GOST").B;
    ReadAll(oldest100, [&](TVtStreamWrapper &s) { r.LoadFrom(s, true, 100); });
    EXPECT_EQ(r.txt, "@ab");
    EXPECT_TRUE(r.Italic);
    EXPECT_EQ(r.FontName, "GOST");

    // The writer never uses the 80-character form: a long text keeps 255
    // characters below 100 and all of them from 100 on.
    t.txt = QString(300, QLatin1Char('x'));
    StrTxtNew back;
    ReadAll(Written([&](TVtStreamWrapper &s) { t.SaveTo(s, 81); }),
            [&](TVtStreamWrapper &s) { back.LoadFrom(s, false, 81); });
    EXPECT_EQ(back.txt, QString(255, QLatin1Char('x')));
    ReadAll(Written([&](TVtStreamWrapper &s) { t.SaveTo(s, 100); }),
            [&](TVtStreamWrapper &s) { back.LoadFrom(s, false, 100); });
    EXPECT_EQ(back.txt, t.txt);
}

// A text length from a damaged file is checked against the bytes that are
// there before anything is allocated for it.
TEST(DraftRecords, ADamagedTextLengthIsAReadError)
{
    const StrTxtNew t = SampleText();
    for (int32_t count : {0x7FFFFFFF, 1 << 20, 100}) {
        const QByteArray b = TextHead(t, false, 0).I32(count).B + QByteArray(50, 'x');
        StrTxtNew r;
        TStringStream ms(b);
        TVtStreamWrapper s(&ms);
        EXPECT_THROW(r.LoadFrom(s, false, 100), EReadError) << count;
    }
    // A negative count is an empty text with nothing after it.
    StrTxtNew r;
    ReadAll(TextHead(t, false, 0).I32(-5).U8(0).I32(0).B, [&](TVtStreamWrapper &s) { r.LoadFrom(s, false, 100); });
    EXPECT_TRUE(r.txt.isEmpty());
    EXPECT_FALSE(r.Italic);
}

TEST(DraftRecords, PointsAddScaleAndCompareWithinTheTolerance)
{
    const Pnt a{1, 2}, b{0.5, -1};
    EXPECT_EQ(a + b, (Pnt{1.5, 1}));
    EXPECT_EQ(a - b, (Pnt{0.5, 3}));
    EXPECT_EQ(a * 2, (Pnt{2, 4}));
    EXPECT_EQ(a / 4, (Pnt{0.25, 0.5}));

    EXPECT_TRUE(a.Equals({1.0009, 1.9991}));
    EXPECT_FALSE(a.Equals({1.0011, 2}));
    EXPECT_FALSE(a.Equals({1, 2.0011}));
    TDraftState &s = DraftState();
    const double tol = s.DraftTolerance;
    s.DraftTolerance = 0.1;
    EXPECT_TRUE(a.Equals({1.05, 2}));
    s.DraftTolerance = tol;
}

TEST(DraftRecords, CoordinateNamesReachThePoints)
{
    LIN l;
    l.xl1() = 1;
    l.yl2() = 4;
    EXPECT_EQ(l.pl1.xp, 1);
    EXPECT_EQ(l.pl2.yp, 4);
    OKR o;
    o.pl1 = {3, 5};
    EXPECT_EQ(o.XOC(), 3);
    EXPECT_EQ(o.YOC(), 5);
    DUGA d;
    d.XDC() = 7;
    d.YD2() = 8;
    EXPECT_EQ(d.pl3.xp, 7);
    EXPECT_EQ(d.pl2.yp, 8);
}
