#include "core/VtSystem.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// TMulticastEvent

void TMulticastEvent::Add(const TNotifyEvent &Handler)
{
    if (!FHandler.Assigned())
        FHandler = Handler;
    else
        FHandlers.push_back(Handler);
}

void TMulticastEvent::Remove(const TNotifyEvent &Handler)
{
    if (FHandler.Assigned() && FHandler == Handler) {
        FHandler = nullptr;
        return;
    }
    FHandlers.erase(std::remove(FHandlers.begin(), FHandlers.end(), Handler), FHandlers.end());
}

void TMulticastEvent::Invoke(TObject *Sender)
{
    // Restore rather than clear, so that a nested Invoke from a listener does
    // not make the outer notification look finished.
    struct Restore {
        bool &Flag;
        bool Old;
        ~Restore() { Flag = Old; }
    } restore{FInvoking, FInvoking};
    FInvoking = true;

    // Listeners may add or remove listeners while being called: copy each
    // handler before the call and re-read the size every step, so a change of
    // the list never leaves us with a dangling element.
    if (FHandler.Assigned()) {
        const TNotifyEvent h = FHandler;
        h(Sender);
    }
    for (std::size_t i = 0; i < FHandlers.size(); ++i) {
        const TNotifyEvent h = FHandlers[i];
        if (h.Assigned())
            h(Sender);
    }
}

// ---------------------------------------------------------------------------
// Values

bool VariantEquals(const Variant &A, const Variant &B)
{
    const TVarType ta = A.VarType();
    const TVarType tb = B.VarType();
    if (A.IsOrdinal() && B.IsOrdinal()) {
        // True is -1 as an ordinal, as everywhere in the platform's variants.
        // A 64-bit unsigned value above the signed range needs care: its raw
        // bits read as a negative number.
        const auto ordinal = [](const Variant &V) -> int64_t {
            return V.VarType() == varBoolean ? (V.RawInt() ? -1 : 0) : V.RawInt();
        };
        const bool aHuge = ta == varUInt64 && A.RawInt() < 0;
        const bool bHuge = tb == varUInt64 && B.RawInt() < 0;
        if (aHuge != bHuge)
            return false;
        return ordinal(A) == ordinal(B);
    }
    if (ta != tb)
        return false;
    switch (ta) {
    case varEmpty:
    case varNull:
        return true;
    case varSingle:
    case varDouble:
    case varDate:
        return A.RawDouble() == B.RawDouble();
    case varCurrency:
        return A.CurrencyScaled() == B.CurrencyScaled();
    case varOleStr:
    case varUString:
        return A.RawString() == B.RawString();
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// 8-bit buffers

char *StrPCopy8(char *Dest, const QByteArray &Source, std::size_t DestSize)
{
    if (DestSize == 0)
        return Dest;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(Source.size()), DestSize - 1);
    if (n > 0)
        std::memcpy(Dest, Source.constData(), n);
    Dest[n] = '\0';
    return Dest;
}

QByteArray StrCopy8Sub(const QByteArray &S, int Index, int Count)
{
    const qsizetype len = S.size();
    qsizetype start = Index < 1 ? 0 : static_cast<qsizetype>(Index) - 1;
    if (Count <= 0 || start >= len)
        return QByteArray();
    const qsizetype n = std::min<qsizetype>(Count, len - start);
    return S.mid(start, n);
}

const char *StrEnd8(const char *Str)
{
    return Str + std::strlen(Str);
}

char *StrEnd8(char *Str)
{
    return Str + std::strlen(Str);
}

QByteArray StrPas8(const char *Str)
{
    if (!Str)
        return QByteArray();
    return QByteArray(Str, static_cast<qsizetype>(std::strlen(Str)));
}

QByteArray StrPas8(const char *Buf, std::size_t MaxLen)
{
    if (!Buf || MaxLen == 0)
        return QByteArray();
    const void *zero = std::memchr(Buf, 0, MaxLen);
    const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - Buf) : MaxLen;
    return QByteArray(Buf, static_cast<qsizetype>(n));
}

// ---------------------------------------------------------------------------
// Characters

bool IsDigitChar(QChar C)
{
    const char16_t u = C.unicode();
    if (u < 256)
        return u >= u'0' && u <= u'9';
    return C.category() == QChar::Number_DecimalDigit;
}

bool IsWhiteSpaceChar(QChar C)
{
    const char16_t u = C.unicode();
    if (u < 256)
        return u == 32 || (u >= 9 && u <= 13) || u == 133 || u == 160;
    switch (C.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
