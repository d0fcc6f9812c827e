// The old text form of drafting texts (sheets below version 100): 8-bit text
// in which "@" switches a symbol mode (digits are Roman numerals, Latin
// letters Greek ones) and a backslash with two digits stands for a drafting
// symbol.
#include "draft2d/model/gprdat.h"

#include "platform/SysUtils.h"

namespace {

constexpr char16_t SymbolSwitch = u'@';

// Latin letter -> Greek letter of the symbol mode; 0 where none (J, U).
constexpr char16_t GreekCapitals[26] = {
    u'Α', u'Β', u'Ξ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', 0,    u'Κ', u'Λ', u'Μ',
    u'Ν', u'Ο', u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', 0,    u'Ψ', u'Ω', u'Χ', u'Υ', u'Ζ',
};
constexpr char16_t GreekSmall[26] = {
    u'α', u'β', u'ξ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', 0,    u'κ', u'λ', u'μ',
    u'ν', u'ο', u'π', u'θ', u'ρ', u'σ', u'τ', 0,    u'ψ', u'ω', u'χ', u'υ', u'ζ',
};
constexpr char16_t RomanOne = 0x2160;   // Roman one .. nine follow, then ten

// The drafting symbols by their two-digit numbers; 0 where a number has none.
constexpr char16_t Symbols[53] = {
    0x23E4, 0x23E5, 0x25EF, 0x232D, 0x2017, 0x2AFD, 0x23CA, 0x222B, 0x233E, 0x232F,   // 00..09
    0x2316, 0x2A30, 0x2197, 0x21C8, 0x2312, 0x2313, 0x24C2, 0x24C8, 0x24C5, u'M',     // 10..19
    u'C',   u'R',   0x25FA, 0x235C, 0x235B, 0x23D4, 0x23D5, u'Z',   0x2290, 0x2300,   // 20..29
    0x2395, 0x00B1, 0x2A2F, 0x00A7, 0x00B0, 0xFFF8, 0x2220, 0x29A3, 0x22B2, 0x22B3,   // 30..39
    0x2264, 0x2265, 0x2248, u'(',   u')',   0x00B9, 0,      0,      0,      0x2731,   // 40..49
    0,      0x2260, u'\'',                                                            // 50..52
};

// The character of the symbol mode for C, or 0.
char16_t SymbolModeChar(char16_t C)
{
    if (C >= u'1' && C <= u'9')
        return char16_t(RomanOne + (C - u'1'));
    if (C == u'0')
        return char16_t(RomanOne + 9);
    if (C >= u'A' && C <= u'Z')
        return GreekCapitals[C - u'A'];
    if (C >= u'a' && C <= u'z')
        return GreekSmall[C - u'a'];
    return 0;
}

// The Latin letter or digit that the symbol mode turns into C, or 0.
char16_t SymbolModeSource(char16_t C)
{
    if (C >= RomanOne && C <= RomanOne + 8)
        return char16_t(u'1' + (C - RomanOne));
    if (C == RomanOne + 9)
        return u'0';
    for (int i = 0; i < 26; ++i) {
        if (GreekCapitals[i] && GreekCapitals[i] == C)
            return char16_t(u'A' + i);
        if (GreekSmall[i] && GreekSmall[i] == C)
            return char16_t(u'a' + i);
    }
    return 0;
}

int SymbolNumber(char16_t C)
{
    for (int n = 0; n < int(std::size(Symbols)); ++n)
        if (Symbols[n] && Symbols[n] == C)
            return n;
    return -1;
}

} // namespace

QString OldTextToUnicode(const QString &S)
{
    QString out;
    out.reserve(S.size());
    bool symbols = false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S.at(i).unicode();
        // A backslash with two characters after it that read as a number
        // (the way the old program read them) ends the symbol mode; a number
        // of the table is that symbol, any other stays as written.
        int32_t n = 0;
        if (c == u'\\' && i + 2 < S.size() && TryStrToInt(S.mid(i + 1, 2), n)) {
            symbols = false;
            if (n >= 0 && n < int(std::size(Symbols)) && Symbols[n])
                out += QChar(Symbols[n]);
            else
                out += S.mid(i, 3);
            i += 2;
            continue;
        }
        if (c == SymbolSwitch) {
            symbols = !symbols;
            continue;
        }
        if (!symbols) {
            out += QChar(c);
            continue;
        }
        if (const char16_t r = SymbolModeChar(c))
            out += QChar(r);
    }
    return out;
}

QString UnicodeToOldText(const QString &S)
{
    QString out;
    out.reserve(S.size() + 8);
    bool symbols = false;
    for (const QChar ch : S) {
        const char16_t c = ch.unicode();
        if (const char16_t latin = SymbolModeSource(c)) {
            if (!symbols)
                out += QChar(SymbolSwitch);
            symbols = true;
            out += QChar(latin);
            continue;
        }
        if (symbols) {
            out += QChar(SymbolSwitch);
            symbols = false;
        }
        const int n = SymbolNumber(c);
        if (n >= 0)
            out += QLatin1Char('\\') + QString::number(n).rightJustified(2, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

char16_t DraftSymbolChar(int Number)
{
    return Number >= 0 && Number < int(std::size(Symbols)) ? Symbols[Number] : char16_t(0);
}
