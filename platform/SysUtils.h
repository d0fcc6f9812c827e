// Runtime services the rest of the system leans on: the exception hierarchy,
// Delphi-compatible text formatting and number conversions, rounding, OLE
// Automation dates and the two 8-bit code pages of the stored formats.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <type_traits>

// ---------------------------------------------------------------------------
// Exceptions. One hierarchy for the whole system; every failure carries a
// message. `what()` gives the message in UTF-8 for logs and test output.

class Exception : public std::exception
{
public:
    explicit Exception(const QString &msg);
    ~Exception() override;
    const QString &Message() const noexcept { return FMessage; }
    void SetMessage(const QString &msg);
    const char *what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

#define TV_DECLARE_EXCEPTION(Name, Base)                                         \
    class Name : public Base                                                     \
    {                                                                            \
    public:                                                                      \
        using Base::Base;                                                        \
    }

// Silent cancellation: windows do not report it.
TV_DECLARE_EXCEPTION(EAbort, Exception);
// Streams and files. Everything that means "this file could not be read or
// written" derives from EStreamError, so callers can treat it as one family.
TV_DECLARE_EXCEPTION(EStreamError, Exception);
TV_DECLARE_EXCEPTION(EFilerError, EStreamError);
TV_DECLARE_EXCEPTION(EReadError, EFilerError);
TV_DECLARE_EXCEPTION(EWriteError, EFilerError);
TV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
TV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
// Damaged or misused zlib data.
TV_DECLARE_EXCEPTION(EZLibError, EStreamError);
TV_DECLARE_EXCEPTION(EZCompressionError, EZLibError);
TV_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);
// Conversions and arithmetic.
TV_DECLARE_EXCEPTION(EConvertError, Exception);
TV_DECLARE_EXCEPTION(EIntError, Exception);
TV_DECLARE_EXCEPTION(ERangeError, EIntError);
TV_DECLARE_EXCEPTION(EDivByZero, EIntError);
TV_DECLARE_EXCEPTION(EVariantError, Exception);
TV_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
// Lists and properties.
TV_DECLARE_EXCEPTION(EListError, Exception);
TV_DECLARE_EXCEPTION(EPropertyConvertError, Exception);
TV_DECLARE_EXCEPTION(EInvalidOperation, Exception);
// A call given an argument it cannot take (a path with characters no path holds).
TV_DECLARE_EXCEPTION(EArgumentException, Exception);
TV_DECLARE_EXCEPTION(EOSError, Exception);

// Standard messages of the runtime layer (English, as the stored formats and
// logs expect; user-facing texts are translated elsewhere).
namespace SysConst {
inline constexpr const char *SReadError = "Stream read error";
inline constexpr const char *SWriteError = "Stream write error";
inline constexpr const char *SFOpenErrorEx = "Cannot open file \"%s\". %s";
inline constexpr const char *SFCreateErrorEx = "Cannot create file \"%s\". %s";
// A file written in place whose old bytes can't be kept for recovery.
inline constexpr const char *SRecoveryCopyErrorEx =
    "Cannot save file \"%s\": no recovery copy of it can be written to the folder \"%s\". %s";
inline constexpr const char *SListIndexError = "List index out of bounds (%d)";
inline constexpr const char *SRangeError = "Range check error";
inline constexpr const char *SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char *SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char *SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char *SInvalidPropertyElement = "Invalid property element: %s";
inline constexpr const char *SInvalidVarCast = "Invalid variant type conversion";
} // namespace SysConst

// Raises EListError "List index out of bounds (%d)".
[[noreturn]] void RaiseListIndexError(int64_t index);
// Raises ERangeError "Range check error".
[[noreturn]] void RaiseRangeError();

// ---------------------------------------------------------------------------
// Format settings. The program-wide `FormatSettings` (the user's separators,
// starting with '.') is set while the program starts and only read after;
// it serves texts the user sees and types. Stored forms pass their own fixed
// settings, so the number conversions take the settings explicitly.

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QString CurrencyString = QStringLiteral("$");
    uint8_t CurrencyFormat = 0;   // 0: $1, 1: 1$, 2: $ 1, 3: 1 $
    uint8_t NegCurrFormat = 0;    // as the earlier platform: 0 = ($1), 1 = -$1 ...
    uint8_t CurrencyDecimals = 2;
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');

    static TFormatSettings Invariant();
};

extern TFormatSettings FormatSettings;
// The fixed '.' form of stored texts; made once, never changed.
const TFormatSettings &InvariantFormatSettings() noexcept;

// ---------------------------------------------------------------------------
// Delphi-style Format: %[index:][-][width][.precision]type with the types
// d u e f g n m p s x and the '*' width/precision taken from the arguments.
// %x prints upper-case hexadecimal of the 32-bit (or 64-bit) value.
// A mismatch between a directive and its argument raises EConvertError.

struct TVarRec
{
    enum Kind : uint8_t { vkInt, vkInt64, vkUInt64, vkDouble, vkString, vkPointer, vkChar };
    Kind kind;
    union {
        int32_t i;
        int64_t i64;
        uint64_t u64;
        double d;
        const void *p;
        char16_t ch;
    };
    QString s;

    TVarRec(int v) : kind(vkInt), i(v) {}
    TVarRec(unsigned v) : kind(vkInt64), i64(v) {}
    TVarRec(long v) : kind(vkInt64), i64(v) {}
    TVarRec(long long v) : kind(vkInt64), i64(v) {}
    TVarRec(unsigned long v) : kind(vkUInt64), u64(v) {}
    TVarRec(unsigned long long v) : kind(vkUInt64), u64(v) {}
    TVarRec(short v) : kind(vkInt), i(v) {}
    TVarRec(unsigned short v) : kind(vkInt), i(v) {}
    TVarRec(signed char v) : kind(vkInt), i(v) {}
    TVarRec(unsigned char v) : kind(vkInt), i(v) {}
    TVarRec(bool v) = delete;   // the earlier platform had no Boolean directive
    TVarRec(double v) : kind(vkDouble), d(v) {}
    TVarRec(float v) : kind(vkDouble), d(v) {}
    TVarRec(QChar v) : kind(vkChar), ch(v.unicode()) {}
    TVarRec(const QString &v) : kind(vkString), i64(0), s(v) {}
    TVarRec(const char *v) : kind(vkString), i64(0), s(QString::fromUtf8(v)) {}
    TVarRec(const QByteArray &v);   // 8-bit text in the system code page
    TVarRec(const void *v) : kind(vkPointer), p(v) {}
};

QString FormatV(const QString &fmt, std::initializer_list<TVarRec> args, const TFormatSettings &fs);

template <class... A>
QString Format(const QString &fmt, const A &...args)
{
    return FormatV(fmt, {TVarRec(args)...}, FormatSettings);
}
template <class... A>
QString Format(const char *fmt, const A &...args)
{
    return FormatV(QString::fromUtf8(fmt), {TVarRec(args)...}, FormatSettings);
}
template <class... A>
QString FormatFS(const TFormatSettings &fs, const QString &fmt, const A &...args)
{
    return FormatV(fmt, {TVarRec(args)...}, fs);
}

// ---------------------------------------------------------------------------
// Numbers and text.

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General form with 15 significant digits: "0.1", "1E20", "1E-5", "NAN", "INF".
QString FloatToStr(double value, const TFormatSettings &fs);
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &fs);
// Text to number with the settings' decimal separator; leading and trailing
// blanks allowed. StrToFloat raises EConvertError "'%s' is not a valid
// floating point value".
bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &fs);
double StrToFloat(const QString &s, const TFormatSettings &fs);
double StrToFloatDef(const QString &s, double def, const TFormatSettings &fs);

QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);
// Decimal or $-hexadecimal, optional sign, surrounding blanks allowed.
bool TryStrToInt(const QString &s, int32_t &value);
int32_t StrToInt(const QString &s);
int32_t StrToIntDef(const QString &s, int32_t def);
bool TryStrToInt64(const QString &s, int64_t &value);
// Compares by UTF-16 code units with only the Latin letters a..z taken as
// upper case: below, equal or above zero.
int CompareText(const QString &s1, const QString &s2);

// ---------------------------------------------------------------------------
// Rounding. Round and RoundTo round halves to even; converting a non-finite or
// out-of-range value to an integer raises ERangeError.

int64_t Round(double value);
int64_t Trunc(double value);
int32_t RoundInt(double value);   // Round checked against the 32-bit range
// RoundTo(1234.5, 0) = 1234, RoundTo(1.2345, -3) = 1.234 (digit = power of ten).
double RoundTo(double value, int digit);
// Rounds halves away from zero (the earlier platform's SimpleRoundTo).
double SimpleRoundTo(double value, int digit = -2);

// ---------------------------------------------------------------------------
// OLE Automation dates: days since 1899-12-30, the fraction is the time of day
// (for negative values the fraction still counts forward from midnight).

using TDateTime = double;

TDateTime EncodeDate(int year, int month, int day);   // EConvertError on invalid dates
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime &dt);
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
TDateTime Now();
TDateTime Date();
class QDateTime;
QDateTime DateTimeToQDateTime(TDateTime dt);   // local time
TDateTime QDateTimeToDateTime(const QDateTime &dt);

// ---------------------------------------------------------------------------
// Code pages. 8-bit texts in files are Windows-1251 (the system code page of
// the stored formats) or 866 (OEM, dBase tables), never the process locale.

QString AnsiToUnicode(const QByteArray &s);
QByteArray UnicodeToAnsi(const QString &s);
QString OemToUnicode(const QByteArray &s);
QByteArray UnicodeToOem(const QString &s);
