// A small variant value with the kinds the stored formats use. Kind codes are
// the OLE Automation VARTYPE numbers, which the error messages of the file
// formats print ("Unsupported variant type %x").
#pragma once

#include "platform/SysUtils.h"

#include <QString>
#include <cstdint>

enum TVarType : uint16_t {
    varEmpty = 0x0000,   // unassigned
    varNull = 0x0001,
    varSmallint = 0x0002,   // 16-bit signed
    varInteger = 0x0003,    // 32-bit signed
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,   // 64-bit fixed point, 4 decimals
    varDate = 0x0007,       // OLE Automation date
    varOleStr = 0x0008,
    varBoolean = 0x000B,
    varShortInt = 0x0010,   // 8-bit signed
    varByte = 0x0011,       // 8-bit unsigned
    varWord = 0x0012,       // 16-bit unsigned
    varLongWord = 0x0013,   // 32-bit unsigned
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varUString = 0x0102,    // text
};

class Variant
{
public:
    Variant() noexcept : FType(varEmpty), FInt(0) {}
    Variant(bool v) noexcept : FType(varBoolean), FInt(v ? 1 : 0) {}
    Variant(int8_t v) noexcept : FType(varShortInt), FInt(v) {}
    Variant(uint8_t v) noexcept : FType(varByte), FInt(v) {}
    Variant(int16_t v) noexcept : FType(varSmallint), FInt(v) {}
    Variant(uint16_t v) noexcept : FType(varWord), FInt(v) {}
    Variant(int32_t v) noexcept : FType(varInteger), FInt(v) {}
    Variant(uint32_t v) noexcept : FType(varLongWord), FInt(v) {}
    Variant(int64_t v) noexcept : FType(varInt64), FInt(v) {}
    Variant(uint64_t v) noexcept : FType(varUInt64), FInt(static_cast<int64_t>(v)) {}
    Variant(float v) noexcept : FType(varSingle), FDouble(v) {}
    Variant(double v) noexcept : FType(varDouble), FDouble(v) {}
    Variant(const QString &v) : FType(varUString), FInt(0), FString(v) {}
    Variant(QString &&v) noexcept : FType(varUString), FInt(0), FString(std::move(v)) {}
    Variant(const char *v) = delete;   // say QStringLiteral or QString::fromUtf8

    static Variant Null() noexcept { Variant v; v.FType = varNull; return v; }
    static Variant FromDateTime(TDateTime dt) noexcept { Variant v(dt); v.FType = varDate; return v; }
    // Currency from its scaled 64-bit representation (value * 10000).
    static Variant FromCurrencyScaled(int64_t scaled) noexcept { Variant v(scaled); v.FType = varCurrency; return v; }
    static Variant FromCurrency(double value);

    TVarType VarType() const noexcept { return FType; }
    bool IsEmpty() const noexcept { return FType == varEmpty; }
    bool IsNull() const noexcept { return FType == varNull; }
    bool IsEmptyOrNull() const noexcept { return FType == varEmpty || FType == varNull; }
    bool IsInteger() const noexcept;   // any integer kind (not Boolean)
    bool IsOrdinal() const noexcept { return IsInteger() || FType == varBoolean; }
    bool IsFloat() const noexcept { return FType == varSingle || FType == varDouble || FType == varCurrency || FType == varDate; }
    bool IsNumeric() const noexcept { return IsInteger() || IsFloat(); }
    bool IsString() const noexcept { return FType == varUString || FType == varOleStr; }

    // Conversions. Text converts to numbers with '.' as decimal separator;
    // Null and unassigned convert to 0 / false, except that AsString gives
    // empty text. A failed conversion raises EVariantTypeCastError; an
    // integer out of range raises ERangeError.
    bool AsBool() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    TDateTime AsDateTime() const { return AsDouble(); }
    QString AsString() const;
    int64_t CurrencyScaled() const noexcept { return FInt; }   // only for varCurrency

    // Raw access for hot paths that already checked VarType().
    int64_t RawInt() const noexcept { return FInt; }
    double RawDouble() const noexcept { return FDouble; }
    const QString &RawString() const noexcept { return FString; }

    void Clear() noexcept { FType = varEmpty; FInt = 0; FString = QString(); }

    // Equality of values: numbers by value across kinds, texts exactly,
    // Booleans with Booleans, Null equals Null, unassigned equals unassigned.
    friend bool operator==(const Variant &a, const Variant &b);
    friend bool operator!=(const Variant &a, const Variant &b) { return !(a == b); }

    // -1, 0 or 1; -2 when the two values can't be ordered.
    static int Compare(const Variant &a, const Variant &b);

private:
    TVarType FType;
    union {
        int64_t FInt;
        double FDouble;
    };
    QString FString;
};
