// Dimensions as the dimension command lays them out, for the tests and the
// benchmarks: the builders' records set for a dimension of the kind, its
// number formatted and measured; a linear dimension (of subkind Sub) between
// two points with its line through a third.
#pragma once

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typeRazmer.h"

#include <cmath>

inline TRazmer &RazmBegin(TOblBufer &Layer, int Kind, int Sub, double Value)
{
    TDraftState &s = DraftState();
    TRazmer *r = AddRazmer(Layer);
    s.OutBufer = &r->Structur;
    s.RazmKind = uint8_t(Kind);
    s.RazmSubKind = uint8_t(Sub);
    s.RazmFramed = s.RazmAligned = s.RazmOnShelf = s.RazmTextAside = s.RazmToCentre = false;
    for (Primitiv &p : s.TekPrimitivy)
        p = {};
    RazmRecord(rrLine).adres = -1;
    SetRazmerParams(*r, uint8_t(Kind), 0, false, -1, 0, {}, Value, 0, 0, {}, {}, {});
    r->podtip = uint8_t(Sub);
    r->gde_nadp = 1;
    StrTxtNew &t1 = RazmRecord(rrText1).tt;
    t1 = {};
    RazmRecord(rrText2).tt = {};
    t1.txt = FormatRazmText(Kind, {}, 0, Value, 0, 0, -1, false, {}, {}, {});
    t1.dlina = MeasureRazmText(t1.txt);
    AdjustRazmTextGap();
    return *r;
}

inline TRazmer &RazmLinear(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, int Sub = 0)
{
    TDraftState &s = DraftState();
    TRazmer &r = RazmBegin(Layer, 1, Sub, std::hypot(P2.xp - P1.xp, P2.yp - P1.yp));
    s.KomPoints[1] = P1;
    s.KomPoints[2] = P2;
    s.KomPoints[3] = P3;
    BuildLinearRazmLines(true, Sub, 2, 2);
    LIN l = RazmRecord(rrLine).L;
    OrientRazmLine(l);
    PlaceRazmText(l);
    r.Zna = RazmRecord(rrLine).max;
    return r;
}
