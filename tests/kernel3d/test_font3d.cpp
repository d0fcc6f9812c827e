#include "kernel3d/Font3D.h"
#include "platform/Resources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

bool EmptySymbol(const TFont3DSymbol *S)
{
    return S->Lines().Count() == 0 && S->IncX() == 0;
}

// Every point of the symbol lies within its advance (with the usual
// bearing slack) and between the descender and the accent line (tall signs
// such as the integral reach higher).
void ExpectWithinMetrics(const TFont3DSymbol *S, const char *What, float Top = 1.4f)
{
    for (int i = 0; i < S->Lines().Count(); ++i) {
        const TVector2f p = S->Lines()[i];
        EXPECT_GE(p.x, -0.01f) << What;
        EXPECT_LE(p.x, S->IncX() + 0.2) << What;
        EXPECT_GE(p.y, -0.5f) << What;
        EXPECT_LE(p.y, Top) << What;
    }
}

} // namespace

TEST(Font3D, FreshFontIsEmptyAndSpecialNumbersAreChecked)
{
    TFont3D font;
    for (int i = 0; i < TFont3D::SymbolCount; ++i)
        EXPECT_TRUE(EmptySymbol(font.GetSymbol(uint8_t(i))));
    for (int i = 1; i <= TFont3D::SpcSymbolCount; ++i)
        EXPECT_TRUE(EmptySymbol(font.GetSpcSymbol(i)));
    EXPECT_THROW(font.GetSpcSymbol(0), ERangeError);
    EXPECT_THROW(font.GetSpcSymbol(53), ERangeError);
}

TEST(Font3D, FileRoundTripKeepsTwoSignificantDigits)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("font.xml");
    TFont3D font;
    font.GetSymbol('A')->AddLine(0.05f, 0.05f, 0.35f, 0.95f);
    font.GetSymbol('A')->AddLine(0.35f, 0.95f, 0.654f, 0.05f);
    font.GetSymbol('A')->SetIncX(0.8);
    font.GetSymbol(255)->SetIncX(0.1234);
    font.GetSpcSymbol(52)->AddLine(0, 0, 3.36f, 0.3f);
    font.GetSpcSymbol(52)->SetIncX(3.4);
    font.SaveToFile(file);

    TFont3D back;
    back.LoadFromFile(file);
    const TFont3DSymbol *a = back.GetSymbol('A');
    ASSERT_EQ(a->Lines().Count(), 4);
    EXPECT_FLOAT_EQ(a->Lines()[3].x, 0.65f);
    EXPECT_FLOAT_EQ(a->Lines()[1].y, 0.95f);
    EXPECT_DOUBLE_EQ(a->IncX(), 0.8);
    EXPECT_DOUBLE_EQ(back.GetSymbol(255)->IncX(), 0.12);
    EXPECT_FLOAT_EQ(back.GetSpcSymbol(52)->Lines()[1].x, 3.4f);
    EXPECT_TRUE(EmptySymbol(back.GetSymbol('B')));

    // The stored form: root "Font", author and version, every code in order.
    TNativeXml xml;
    xml.LoadFromFile(file);
    EXPECT_EQ(xml.Root().Name(), "Font");
    EXPECT_EQ(xml.Root().ReadString("Author"), "Vorta8");
    EXPECT_EQ(xml.Root().ReadInteger("VersionMajor"), 8);
    EXPECT_EQ(xml.Root().FindNode("Symbols").NodeCount(), 256);
    EXPECT_EQ(xml.Root().FindNode("SpcSymbols").NodeCount(), 52);
    EXPECT_EQ(xml.Root().FindNode("SpcSymbols").Nodes(0).ReadInteger("ID"), 1);
}

TEST(Font3D, ReaderSkipsUnknownNumbersAndKeepsWhatIsMissing)
{
    TNativeXml xml("Font");
    TXmlNode symbols = xml.Root().NodeNew("Symbols");
    for (int id : {300, -1, 66}) {
        TXmlNode s = symbols.NodeNew("Glyph");   // any element name
        s.WriteInteger("ID", id);
        s.WriteFloat("IncX", 0.5);
        TXmlNode seg = s.NodeNew("Lines").NodeNew("Seg");
        seg.WriteFloat("x1", 0.1);
        seg.WriteFloat("y2", 0.9);
    }
    TFont3D font;
    font.GetSpcSymbol(3)->SetIncX(1.5);
    font.GetSymbol('B')->AddLine(0, 0, 1, 1);
    // A symbol read replaces the one held, also when read again; special
    // symbols missing from the file stay.
    for (int pass = 0; pass < 2; ++pass) {
        font.LoadFromXml(xml);
        ASSERT_EQ(font.GetSymbol('B')->Lines().Count(), 2) << pass;
        EXPECT_FLOAT_EQ(font.GetSymbol('B')->Lines()[0].x, 0.1f);
        EXPECT_FLOAT_EQ(font.GetSymbol('B')->Lines()[1].y, 0.9f);
        EXPECT_DOUBLE_EQ(font.GetSymbol('B')->IncX(), 0.5);
    }
    EXPECT_DOUBLE_EQ(font.GetSpcSymbol(3)->IncX(), 1.5);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(i == 'B' || EmptySymbol(font.GetSymbol(uint8_t(i)))) << i;

    TFont3D bad;
    EXPECT_THROW(bad.LoadFromFile(QStringLiteral("/nonexistent/font.xml")), EStreamError);
}

TEST(Font3D, ProgramFontCoversItsCodes)
{
    TFont3D font;
    font.LoadFromRes(QStringLiteral("FONT3D"));
    const int strokesOfA = font.GetSymbol('A')->Lines().Count();
    font.LoadFromRes(QStringLiteral("FONT3D"));
    EXPECT_EQ(font.GetSymbol('A')->Lines().Count(), strokesOfA) << "a second load doubles nothing";
    auto filled = [](int c) {
        return (c >= 33 && c <= 126) || c >= 192 || c == 168 || c == 184 || c == 185;
    };
    for (int c = 0; c < 256; ++c) {
        const TFont3DSymbol *s = font.GetSymbol(uint8_t(c));
        if (c == 32) {
            EXPECT_EQ(s->Lines().Count(), 0);
            EXPECT_DOUBLE_EQ(s->IncX(), 0.7);
        } else if (filled(c)) {
            EXPECT_GT(s->Lines().Count(), 0) << c;
            EXPECT_EQ(s->Lines().Count() % 2, 0) << c;
            EXPECT_GT(s->IncX(), 0.1) << c;
            ExpectWithinMetrics(s, "symbol");
        } else {
            EXPECT_TRUE(EmptySymbol(s)) << c;
        }
    }
    // Every one of the 52 drafting signs has strokes and an advance of 0.3 to
    // 3.4. Those it draws sit at their numbers in drafting texts (the
    // diameter, degree, plus-minus, times, angle, comparisons, asterisk and
    // apostrophe the generated sheets write among them); the others are one
    // and the same box, which none of those is.
    const std::set<int> signs = {2, 5, 22, 29, 31, 32, 33, 34, 36, 40, 41, 49, 51, 52};
    const TFont3DSymbol *box = nullptr;
    for (int i = 1; i <= TFont3D::SpcSymbolCount; ++i)
        if (!signs.count(i))
            box = font.GetSpcSymbol(i);
    ASSERT_NE(box, nullptr);
    const auto sameStrokes = [](const TFont3DSymbol *a, const TFont3DSymbol *b) {
        if (a->Lines().Count() != b->Lines().Count() || a->IncX() != b->IncX())
            return false;
        for (int k = 0; k < a->Lines().Count(); ++k)
            if (a->Lines()[k].x != b->Lines()[k].x || a->Lines()[k].y != b->Lines()[k].y)
                return false;
        return true;
    };
    for (int i = 1; i <= TFont3D::SpcSymbolCount; ++i) {
        EXPECT_EQ(sameStrokes(font.GetSpcSymbol(i), box), !signs.count(i)) << i;
        EXPECT_GT(font.GetSpcSymbol(i)->Lines().Count(), 0) << i;
        EXPECT_GE(font.GetSpcSymbol(i)->IncX(), 0.3) << i;
        EXPECT_LE(font.GetSpcSymbol(i)->IncX(), 3.4) << i;
        ExpectWithinMetrics(font.GetSpcSymbol(i), "drafting sign", 1.6f);
    }
    // Capitals stand on the baseline and reach about 0.95, Latin and Cyrillic alike.
    for (int c : {int('A'), int('H'), 0xC1 /* Б */, 0xDF /* Я */}) {
        const TVector2fList &l = font.GetSymbol(uint8_t(c))->Lines();
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < l.Count(); ++i) {
            lo = std::min(lo, l[i].y);
            hi = std::max(hi, l[i].y);
        }
        EXPECT_NEAR(lo, 0, 0.03) << c;
        EXPECT_NEAR(hi, 0.95, 0.03) << c;
    }
    EXPECT_THROW(font.LoadFromRes(QStringLiteral("NO_SUCH_RESOURCE")), EResNotFound);
}
