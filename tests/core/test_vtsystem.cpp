/*
 * Covers a multicast event, the comparison of variants, helpers for zero-terminated 8-bit text and
 * two character tests. The event tests share a fixture whose listeners append their letters to one
 * log, so the log shows who was called and in which order. Several listeners act on the event from
 * inside a call, by removing, adding or invoking again. The remaining tests are tables or short
 * sequences that concentrate on limits and near misses.
 */
#include "core/VtSystem.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// A listener that records its calls into a shared log.
struct TListener : TObject {
    std::string *Log = nullptr;
    char Name = '?';
    // Must be set before CheckInvoking, RemoveVictim or AddMore is used as a listener, since they
    // dereference it.
    TMulticastEvent *Event = nullptr;
    bool SawInvoking = false;

    TListener(std::string *ALog, char AName) : Log(ALog), Name(AName) {}
    void Handle(TObject *) { *Log += Name; }
    void Raise(TObject *) { throw std::runtime_error("listener failed"); }
    void CheckInvoking(TObject *) { SawInvoking = Event->Invoking(); }
    TNotifyEvent Victim;
    void RemoveVictim(TObject *) { *Log += Name; Event->Remove(Victim); }
    void AddMore(TObject *) { for (int i = 0; i < 100; ++i) Event->Add(TNotifyEvent(this, &TListener::Handle)); }
    // Builds a new event value on each call, so removing a listener works only if method and
    // object are compared.
    TNotifyEvent OnHandle() { return TNotifyEvent(this, &TListener::Handle); }
};

struct MulticastEvent : ::testing::Test {
    // The listeners keep this string's address, so it is declared before them and outlives them.
    std::string log;
    TListener a{&log, 'A'}, b{&log, 'B'}, c{&log, 'C'};
    TMulticastEvent event;
};

TEST_F(MulticastEvent, CallsListenersInOrderAndRemovingTheFirstOnlyEmptiesItsSlot)
{
    event.Add(a.OnHandle());
    event.Add(b.OnHandle());
    event.Add(a.OnHandle());
    // Adding the same listener twice is allowed, and each copy is called.
    event.Invoke(nullptr);
    EXPECT_EQ(log, "ABA");

    log.clear();
    // The slots hold A, B, A. Only the first is emptied, so B and the later A still run.
    event.Remove(a.OnHandle());   // a is the first listener: the copy in the list stays
    event.Invoke(nullptr);
    EXPECT_EQ(log, "BA");

    log.clear();
    event.Remove(a.OnHandle());   // now every copy in the list goes
    event.Invoke(nullptr);
    EXPECT_EQ(log, "B");

    log.clear();
    event.Add(c.OnHandle());      // fills the empty first slot, so it runs first
    event.Invoke(nullptr);
    EXPECT_EQ(log, "CB");
}

TEST_F(MulticastEvent, RemoveMatchesMethodAndObject)
{
    TListener other{&log, 'X'};
    event.Add(a.OnHandle());
    event.Add(b.OnHandle());
    event.Add(c.OnHandle());
    event.Add(b.OnHandle());
    // Neither removal matches both parts of a stored listener, so the list must stay as it is.
    event.Remove(TNotifyEvent(&b, &TListener::Raise));   // same object, other method
    event.Remove(other.OnHandle());                      // same method, other object
    event.Invoke(nullptr);
    EXPECT_EQ(log, "ABCB");

    log.clear();
    // Here b is not the first listener, so a single call removes both of its copies.
    event.Remove(b.OnHandle());
    event.Invoke(nullptr);
    EXPECT_EQ(log, "AC");
}

TEST_F(MulticastEvent, InvokingIsSetOnlyDuringInvokeAndClearedAfterARaise)
{
    TMulticastEvent empty;
    empty.Invoke(nullptr);   // no listeners at all
    EXPECT_FALSE(empty.Invoking());

    a.Event = &event;
    event.Add(TNotifyEvent(&a, &TListener::CheckInvoking));
    // Sits between the other two on purpose: the one before it records the flag, and the one after
    // it must not be reached.
    event.Add(TNotifyEvent(&b, &TListener::Raise));
    event.Add(c.OnHandle());
    EXPECT_FALSE(event.Invoking());
    EXPECT_THROW(event.Invoke(nullptr), std::runtime_error);
    EXPECT_TRUE(a.SawInvoking);
    EXPECT_FALSE(event.Invoking());
    EXPECT_EQ(log, "");   // the raise stopped the listeners after it
}

TEST_F(MulticastEvent, NestedInvokeKeepsTheOuterOneInvoking)
{
    // The first listener re-enters the event once; the second one runs in the
    // inner call and then again in the outer one, which must still be invoking.
    struct TReenter : TObject {
        TMulticastEvent *Event;
        bool Done = false;
        void Handle(TObject *) { if (!Done) { Done = true; Event->Invoke(nullptr); } }
    } reenter;
    // The order of calls is: reenter, which starts the inner round; reenter again, now doing
    // nothing; a in the inner round; a in the outer round. SawInvoking is overwritten each time,
    // so it would end up false if the inner round had cleared the flag.
    reenter.Event = &event;
    a.Event = &event;
    event.Add(TNotifyEvent(&reenter, &TReenter::Handle));
    event.Add(TNotifyEvent(&a, &TListener::CheckInvoking));
    event.Invoke(nullptr);
    EXPECT_TRUE(reenter.Done);
    EXPECT_TRUE(a.SawInvoking);   // recorded last, by the outer call
    EXPECT_FALSE(event.Invoking());
}

TEST_F(MulticastEvent, ListenersMayChangeTheListWhileBeingCalled)
{
    // A listener that drops a later one (as a destroyed object would) keeps
    // it from being called; one that adds many makes the list grow under the
    // running loop.
    a.Event = &event;
    // The victim is c, which stands last in the list, so it is removed before its turn comes.
    a.Victim = c.OnHandle();
    b.Event = &event;
    event.Add(b.OnHandle());
    event.Add(TNotifyEvent(&a, &TListener::RemoveVictim));
    event.Add(TNotifyEvent(&b, &TListener::AddMore));
    event.Add(c.OnHandle());
    event.Invoke(nullptr);
    // Only the first two letters are fixed. The hundred added listeners also log B, and the test
    // leaves open how many of them run in this round.
    EXPECT_EQ(log.substr(0, 2), "BA");
    EXPECT_EQ(log.find('C'), std::string::npos);
    EXPECT_FALSE(event.Invoking());
}

// ---------------------------------------------------------------------------

TEST(VariantEquals, SameKindOrBothOrdinalAndEqual)
{
    struct Case {
        Variant a, b;
        bool equal;
        const char *what;
    };
    const QString one = QStringLiteral("1");
    // Ordinals are compared by value, not by bits: byte 255 and shortint -1 are both FF in memory
    // but differ, as do the largest uint64 and int64 -1. Boolean true counts as -1, so it equals
    // integer -1 and not 1. Other types must match exactly, which is why 1.0 differs from integer
    // 1 and even from a single 1.0.
    const Case cases[] = {
        {Variant(int32_t(1)), Variant(uint8_t(1)), true, "integer 1 vs byte 1"},
        {Variant(int32_t(1)), Variant(one), false, "integer 1 vs text 1"},
        {Variant(int16_t(-5)), Variant(int64_t(-5)), true, "smallint vs int64"},
        {Variant(uint8_t(255)), Variant(int8_t(-1)), false, "byte 255 vs shortint -1"},
        {Variant(true), Variant(true), true, "true vs true"},
        {Variant(true), Variant(int32_t(-1)), true, "Boolean true vs integer -1 (True's ordinal)"},
        {Variant(true), Variant(int32_t(1)), false, "Boolean true vs integer 1"},
        {Variant(false), Variant(int32_t(0)), true, "Boolean false vs integer 0"},
        {Variant(true), Variant(false), false, "true vs false"},
        {Variant(uint64_t(~0ull)), Variant(int64_t(-1)), false, "uint64 max vs int64 -1"},
        {Variant(uint64_t(~0ull)), Variant(uint64_t(~0ull)), true, "uint64 max twice"},
        {Variant(1.5), Variant(1.5), true, "double vs double"},
        {Variant(1.0), Variant(int32_t(1)), false, "double vs integer"},
        {Variant(1.0f), Variant(1.0), false, "single vs double"},
        {Variant(one), Variant(one), true, "text vs text"},
        {Variant(one), Variant(QStringLiteral("2")), false, "different texts"},
        {Variant(), Variant(), true, "unassigned twice"},
        {Variant::Null(), Variant::Null(), true, "null twice"},
        {Variant(), Variant::Null(), false, "unassigned vs null"},
        {Variant(), Variant(int32_t(0)), false, "unassigned vs 0"},
        {Variant::FromCurrencyScaled(10000), Variant::FromCurrencyScaled(10000), true, "currency"},
        {Variant::FromDateTime(2.0), Variant(2.0), false, "date vs double"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VariantEquals(c.a, c.b), c.equal) << c.what;
        // The swapped order must agree, so the result may not depend on which side picks the way
        // of comparing.
        EXPECT_EQ(VariantEquals(c.b, c.a), c.equal) << c.what << " (swapped)";
    }
}

// ---------------------------------------------------------------------------

TEST(Text8, CopyIntoBufferTerminatesAndNeverOverruns)
{
    char buf[8];
    // The filler makes a missing terminator or a byte written too far visible.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(StrPCopy8(buf, QByteArray("abc"), sizeof buf), buf);
    EXPECT_STREQ(buf, "abc");

    std::memset(buf, 'x', sizeof buf);
    // The size includes the terminator: of 5 bytes four hold digits and the fifth the zero, so
    // buf[5] keeps its filler.
    StrPCopy8(buf, QByteArray("0123456789"), 5);
    EXPECT_STREQ(buf, "0123");
    EXPECT_EQ(buf[5], 'x');

    StrPCopy8(buf, QByteArray(), sizeof buf);
    EXPECT_STREQ(buf, "");
    buf[0] = 'q';
    StrPCopy8(buf, QByteArray("abc"), 0);   // no room at all: untouched
    EXPECT_EQ(buf[0], 'q');
}

TEST(Text8, SubstringByPositionAndCount)
{
    struct Case {
        int index, count;
        const char *expected;
    };
    // Positions count from 1. One below that is taken as 1 without shortening the count, so {-3,
    // 2} still gives "ab". A count past the end is cut, and the largest int must not overflow when
    // the position is added.
    const Case cases[] = {
        {1, 3, "abc"}, {2, 2, "bc"}, {4, 10, "def"}, {6, 1, "f"}, {7, 1, ""},
        {0, 2, "ab"}, {-3, 2, "ab"}, {2, 0, ""}, {2, -1, ""}, {1, 2147483647, "abcdef"},
    };
    const QByteArray s("abcdef");
    for (const Case &c : cases)
        EXPECT_EQ(StrCopy8Sub(s, c.index, c.count), QByteArray(c.expected)) << c.index << "," << c.count;
    EXPECT_EQ(StrCopy8Sub(QByteArray(), 1, 1), QByteArray());
}

TEST(Text8, EndAndPas)
{
    // The array holds ten bytes: four letters, a zero, four more letters and the closing zero.
    // Text after the first zero must never show up.
    char buf[] = "name\0rest";
    EXPECT_EQ(StrEnd8(buf), buf + 4);
    const char *cbuf = buf;
    EXPECT_EQ(StrEnd8(cbuf), cbuf + 4);
    EXPECT_EQ(StrPas8(buf), QByteArray("name"));
    EXPECT_EQ(StrPas8(nullptr), QByteArray());

    // A field of fixed width that fills it entirely has no terminator.
    const char field[11] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'};
    // With a size given, the search for the terminator stops at the field's end, so all eleven
    // letters come back and nothing behind them is read.
    EXPECT_EQ(StrPas8(field, sizeof field), QByteArray("ABCDEFGHIJK"));
    EXPECT_EQ(StrPas8(buf, sizeof buf), QByteArray("name"));
    // The limit is reached before the terminator and cuts the text.
    EXPECT_EQ(StrPas8(buf, 2), QByteArray("na"));
    EXPECT_EQ(StrPas8(buf, 0), QByteArray());
}

// ---------------------------------------------------------------------------

TEST(CharTests, DigitsAndWhiteSpace)
{
    struct Case {
        char16_t c;
        bool digit, space;
    };
    // Decimal digits of any script count, while superscripts and circled numbers do not. The code
    // points next to the white-space ranges, such as 8, 14 and 0x200B, check that the ranges end
    // where they should.
    const Case cases[] = {
        {u'0', true, false},     {u'9', true, false},     {u'a', false, false},   {u'/', false, false},
        {0x00B2, false, false},  // superscript two: a number, but not a decimal digit
        {0x00B9, false, false},
        {0x0660, true, false},   // Arabic-Indic zero
        {0x0966, true, false},   // Devanagari zero
        {0xFF10, true, false},   // full-width zero
        {0x2460, false, false},  // circled one
        {u' ', false, true},     {9, false, true},        {10, false, true},      {11, false, true},
        {12, false, true},       {13, false, true},       {133, false, true},     {160, false, true},
        {8, false, false},       {14, false, false},      {0x1C, false, false},   {0x1F, false, false},
        {0x2000, false, true},   {0x200A, false, true},   {0x2028, false, true},  {0x2029, false, true},
        {0x3000, false, true},   {0x200B, false, false},  // zero-width space is a format character
        {0xFEFF, false, false},
    };
    for (const Case &c : cases) {
        // The code is printed in hex, as many of these characters would be invisible in a failure
        // message.
        EXPECT_EQ(IsDigitChar(QChar(c.c)), c.digit) << std::hex << unsigned(c.c);
        EXPECT_EQ(IsWhiteSpaceChar(QChar(c.c)), c.space) << std::hex << unsigned(c.c);
    }
}

} // namespace
