// Small shared facilities of the core: the multicast notify event, and text
// and value helpers used by the table readers and others.
#pragma once

#include "platform/Events.h"
#include "platform/Variants.h"

#include <QByteArray>
#include <QChar>

#include <cstddef>
#include <vector>

// An event with any number of listeners, called in the order they were added.
// A value type living inside its owner; used on the main thread only, so it
// has no lock.
class TMulticastEvent
{
public:
    // The first listener goes into the single slot while that is empty; the
    // rest are appended. The same handler may be added more than once.
    void Add(const TNotifyEvent &Handler);

    // When Handler is the first listener, only that slot is emptied (further
    // copies in the list stay). Otherwise every equal entry of the list goes,
    // the order of the rest kept.
    void Remove(const TNotifyEvent &Handler);

    // Calls the first listener, then the list, with Sender. A listener that
    // raises stops the rest; the invoking state is restored all the same.
    void Invoke(TObject *Sender);

    // True while Invoke runs: lets an owner tell that it is inside its own
    // notification.
    bool Invoking() const noexcept { return FInvoking; }

private:
    TNotifyEvent FHandler;
    std::vector<TNotifyEvent> FHandlers;
    bool FInvoking = false;
};

// Same kind, or both ordinal (integers of any width, Boolean), and equal.
// Never raises for values of different kinds.
bool VariantEquals(const Variant &A, const Variant &B);

// ---------------------------------------------------------------------------
// 8-bit texts in zero-terminated buffers.

// Copies Source into Dest and terminates it. At most DestSize - 1 bytes are
// copied, so a too small buffer truncates instead of overrunning; DestSize 0
// writes nothing. Returns Dest.
char *StrPCopy8(char *Dest, const QByteArray &Source, std::size_t DestSize);

// Count bytes of S from the 1-based position Index, clipped to the text (an
// index below 1 counts from the first byte, a negative count gives nothing).
QByteArray StrCopy8Sub(const QByteArray &S, int Index, int Count);

// The terminating zero of Str.
const char *StrEnd8(const char *Str);
char *StrEnd8(char *Str);

// The bytes of Str up to its terminating zero (empty for a null pointer).
QByteArray StrPas8(const char *Str);
// The same for a buffer that need not be terminated: at most MaxLen bytes.
QByteArray StrPas8(const char *Buf, std::size_t MaxLen);

// ---------------------------------------------------------------------------
// Character tests on a UTF-16 code unit.

// 0..9 below code 256, otherwise any Unicode decimal digit (category Nd).
bool IsDigitChar(QChar C);
// Space, 9..13, 133 and 160 below code 256, otherwise the Unicode space,
// line and paragraph separators.
bool IsWhiteSpaceChar(QChar C);
