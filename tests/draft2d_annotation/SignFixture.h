// A current sheet for the sign builders: drawing off, scale and text style
// set, and helpers that build a sign into its own nested buffer and read its
// parts.
#pragma once

#include "draft2d/annotation/Specznak.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class SignTest : public ::testing::Test
{
protected:
    SignTest()
    {
        Doc = NewOblOkn();
        Doc->Activate();
        s.mstb = 1;
        s.ParRazmer80.htxtrn = 3.5;
        s.ParRazmer80.FontName.clear();
        s.ParRazmer80.Italic = false;
        for (size_t i = 0; i < s.LineTypeColors.size(); ++i)
            s.LineTypeColors[i] = TPColor{uint32_t(0x100 * i + 7), false};
    }

    TOblBufer &Layer() const { return *Doc->TekBufer(); }

    // A sign Number at Anchor whose nested buffer Build fills.
    TSpecznak &Make(int Number, const Pnt &Anchor, const std::function<void()> &Build)
    {
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        TSpecznak *sign = AddSpecznak(Layer(), Number, Anchor);
        Build();
        return *sign;
    }

    static int Count(const TSpecznak &S) { return S.Structur.Count(); }
    static const TElement &El(const TSpecznak &S, int I) { return *S.Structur.Items(I); }
    static const LIN &Line(const TSpecznak &S, int I)
    {
        EXPECT_EQ(El(S, I).nom, ekLin) << "element " << I;
        return static_cast<const TLin &>(El(S, I)).Tli;
    }
    static const StrTxtNew &Text(const TSpecznak &S, int I)
    {
        EXPECT_EQ(El(S, I).nom, ekText) << "element " << I;
        return static_cast<const TText &>(El(S, I)).Tte;
    }
    static const OKR &Circle(const TSpecznak &S, int I)
    {
        EXPECT_EQ(El(S, I).nom, ekOkr) << "element " << I;
        return static_cast<const TOkr &>(El(S, I)).TOk;
    }
    // The kinds of the nested elements, one letter each: l line, c circle,
    // a arc, t text.
    static std::string Kinds(const TSpecznak &S)
    {
        std::string k;
        for (int i = 0; i < Count(S); ++i)
            switch (El(S, i).nom) {
            case ekLin: k += 'l'; break;
            case ekOkr: k += 'c'; break;
            case ekDug: k += 'a'; break;
            case ekText: k += 't'; break;
            default: k += '?';
            }
        return k;
    }
    static double Len(const LIN &L) { return std::hypot(L.pl2.xp - L.pl1.xp, L.pl2.yp - L.pl1.yp); }

    TDraftState &s = DraftState();
    TDraftValueScope<bool> Off{s.DrawOff, true};
    TDraftValueScope<double> Scale{s.mstb, 1.0};
    TDraftValueScope<Tparraz80> Style{s.ParRazmer80, s.ParRazmer80};
    TDraftValueScope<std::array<TPColor, 11>> Colors{s.LineTypeColors, s.LineTypeColors};
    TDraftValueScope<TOblBufer *> Out{s.OutBufer, s.OutBufer};
    std::unique_ptr<TOblOkn> Doc;
};

// P equals (X, Y) to 1e-6.
inline ::testing::AssertionResult SignPntNear(const Pnt &P, double X, double Y)
{
    if (std::fabs(P.xp - X) < 1e-6 && std::fabs(P.yp - Y) < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << P.xp << ", " << P.yp << ") is not (" << X << ", " << Y << ")";
}
