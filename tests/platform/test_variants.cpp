/*
 * Checks which type code a Variant takes from its source value, how it converts to numbers and
 * text, and how two variants compare. Conversions that cannot give a valid result must throw,
 * while comparisons that have no order return a code of their own.
 */
#include "platform/Variants.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Variant, KindsAndConversions)
{
    EXPECT_EQ(Variant().VarType(), varEmpty);
    EXPECT_EQ(Variant::Null().VarType(), varNull);
    EXPECT_EQ(Variant(uint8_t(255)).VarType(), varByte);
    EXPECT_EQ(Variant(int32_t(-1)).VarType(), varInteger);
    EXPECT_EQ(Variant(1.5).VarType(), varDouble);
    EXPECT_EQ(Variant(QStringLiteral("x")).VarType(), varUString);
    EXPECT_EQ(Variant::FromDateTime(2.0).VarType(), varDate);
    // Currency is held in ten-thousandths: 1.23456 becomes 12345.6, rounded to 12346.
    EXPECT_EQ(Variant::FromCurrency(1.23456).CurrencyScaled(), 12346);

    EXPECT_EQ(Variant(uint8_t(255)).AsInteger(), 255);
    EXPECT_EQ(Variant(2.5).AsInteger(), 2);   // halves to even
    EXPECT_EQ(Variant(QStringLiteral("12")).AsInteger(), 12);
    EXPECT_DOUBLE_EQ(Variant(QStringLiteral("1.25")).AsDouble(), 1.25);
    EXPECT_TRUE(Variant().AsString().isEmpty());
    EXPECT_TRUE(Variant::Null().AsString().isEmpty());
    EXPECT_EQ(Variant(int64_t(5000000000)).VarType(), varInt64);
    // The value fits 64 bits but exceeds 2147483647, so narrowing throws instead of wrapping.
    EXPECT_THROW(Variant(int64_t(5000000000)).AsInteger(), ERangeError);
    EXPECT_THROW(Variant(QStringLiteral("abc")).AsDouble(), EVariantTypeCastError);
    EXPECT_THROW(Variant(std::nan("")).AsInteger(), ERangeError);
}

TEST(Variant, EqualityAndOrder)
{
    // The expected cmp is -1, 0 or 1 for less, equal or greater, and -2 when the pair has no
    // order, as with NaN, or Null against 0.
    struct Case { Variant a, b; int cmp; };
    const Case cases[] = {
        {Variant(int32_t(1)), Variant(uint8_t(1)), 0},
        {Variant(int32_t(1)), Variant(1.0), 0},
        {Variant(int32_t(1)), Variant(2.0), -1},
        {Variant(QStringLiteral("b")), Variant(QStringLiteral("a")), 1},
        {Variant(QStringLiteral("a")), Variant(QStringLiteral("A")), 1},   // case-sensitive
        {Variant(QStringLiteral("2")), Variant(int32_t(2)), 0},
        {Variant(QStringLiteral("x")), Variant(int32_t(2)), -2},
        {Variant::Null(), Variant::Null(), 0},
        {Variant(), Variant(), 0},
        {Variant(), Variant::Null(), -2},
        {Variant::Null(), Variant(int32_t(0)), -2},
        {Variant(true), Variant(true), 0},
        {Variant(false), Variant(true), -1},
        {Variant(std::nan("")), Variant(1.0), -2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Variant::Compare(c.a, c.b), c.cmp) << c.a.AsString().toStdString() << " vs " << c.b.AsString().toStdString();
        // Equality must agree with Compare, so an unordered pair counts as unequal.
        EXPECT_EQ(c.a == c.b, c.cmp == 0);
    }
}
