// The two 8-bit code pages of the stored formats. Plain tables rather than a
// converter library: these run for every node name of every document, mostly
// on short strings, and must not depend on the process locale.

#include "platform/MarkedText.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <QStringDecoder>

#include <array>

namespace {

// Upper halves (0x80..0xFF) of the code pages. 0x98 is unassigned in
// Windows-1251; the system's conversion maps it to U+0098 both ways, so every
// byte survives a round trip.
constexpr char16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

constexpr char16_t Cp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // F8
};

// Every character of both pages lies below U+2600, so the reverse mapping is
// one direct-indexed table each (0 = not in the page).
constexpr char16_t ReverseLimit = 0x2600;
using TReverseTable = std::array<uint8_t, ReverseLimit>;

constexpr TReverseTable MakeReverse(const char16_t (&high)[128])
{
    TReverseTable t{};
    for (int i = 0; i < 128; ++i)
        t[i] = uint8_t(i);
    for (int i = 0; i < 128; ++i)
        t[high[i]] = uint8_t(0x80 + i);
    return t;
}

constexpr TReverseTable Cp1251Reverse = MakeReverse(Cp1251High);
constexpr TReverseTable Cp866Reverse = MakeReverse(Cp866High);

// Whole 256-entry tables for decoding: one load per byte, no branch.
using TForwardTable = std::array<char16_t, 256>;

constexpr TForwardTable MakeForward(const char16_t (&high)[128])
{
    TForwardTable t{};
    for (int i = 0; i < 128; ++i)
        t[i] = char16_t(i);
    for (int i = 0; i < 128; ++i)
        t[128 + i] = high[i];
    return t;
}

constexpr TForwardTable Cp1251Forward = MakeForward(Cp1251High);
constexpr TForwardTable Cp866Forward = MakeForward(Cp866High);

QString Decode(const QByteArray &s, const TForwardTable &table)
{
    const qsizetype n = s.size();
    QString result(n, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const uint8_t *>(s.constData());
    auto *dst = reinterpret_cast<char16_t *>(result.data());
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = table[src[i]];
    return result;
}

QByteArray Encode(const QString &s, const TReverseTable &reverse)
{
    const qsizetype n = s.size();
    QByteArray result(n, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const char16_t *>(s.constData());
    char *dst = result.data();
    qsizetype out = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            dst[out++] = char(c);
            continue;
        }
        // A surrogate pair is one character and becomes one '?'.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
            ++i;
        const uint8_t b = c < ReverseLimit ? reverse[c] : 0;
        dst[out++] = b ? char(b) : '?';
    }
    result.truncate(out);
    return result;
}

} // namespace

QString AnsiToUnicode(const QByteArray &s)
{
    return Decode(s, Cp1251Forward);
}

QByteArray UnicodeToAnsi(const QString &s)
{
    return Encode(s, Cp1251Reverse);
}

QString OemToUnicode(const QByteArray &s)
{
    return Decode(s, Cp866Forward);
}

QByteArray UnicodeToOem(const QString &s)
{
    return Encode(s, Cp866Reverse);
}

QString DecodeMarkedText(QByteArrayView Body, TTextMark Mark)
{
    const QStringConverter::Encoding e = Mark == TTextMark::Utf8      ? QStringConverter::Utf8
                                         : Mark == TTextMark::Utf16LE ? QStringConverter::Utf16LE
                                                                      : QStringConverter::Utf16BE;
    // The caller took the file's mark off: the decoder must not drop another.
    QStringDecoder dec(e, QStringConverter::Flag::ConvertInitialBom);
    QString text = dec.decode(Body);
    // The UTF-16 decoders pass lone surrogates through; no encoder writes them.
    const qsizetype n = text.size();
    QChar *c = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate())
            ++i;
        else if (c[i].isSurrogate())
            c[i] = QChar::ReplacementCharacter;
    }
    return text;
}

TVarRec::TVarRec(const QByteArray &v) : kind(vkString), i64(0), s(AnsiToUnicode(v)) {}

TTextEncoding SystemTextEncoding() noexcept
{
    // Qt takes the locale's encoding as UTF-8 on every Unix.
    return TTextEncoding::Utf8;
}

QString DecodeText(const QByteArray &Bytes, TTextEncoding &Encoding)
{
    const QByteArrayView bytes(Bytes);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        Encoding = TTextEncoding::Utf8Bom;
        return DecodeMarkedText(bytes.sliced(3), TTextMark::Utf8);
    }
    if (bytes.startsWith("\xFF\xFE")) {
        Encoding = TTextEncoding::Utf16LE;
        return DecodeMarkedText(bytes.sliced(2), TTextMark::Utf16LE);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        Encoding = TTextEncoding::Utf16BE;
        return DecodeMarkedText(bytes.sliced(2), TTextMark::Utf16BE);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        Encoding = TTextEncoding::Utf8;
        return text;
    }
    Encoding = TTextEncoding::Ansi;
    return AnsiToUnicode(Bytes);
}

QByteArray EncodeText(const QString &Text, TTextEncoding Encoding)
{
    switch (Encoding) {
    case TTextEncoding::Utf8:
        return Text.toUtf8();
    case TTextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
    case TTextEncoding::Utf16LE: {
        QStringEncoder enc(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc.encode(Text));
    }
    case TTextEncoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc.encode(Text));
    }
    case TTextEncoding::Ansi:
        break;
    }
    return UnicodeToAnsi(Text);
}
