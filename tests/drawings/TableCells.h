// A check for the tables of generated sheets: every text of a table stands
// inside its cell, crossed by none of the table's lines and not past its
// border.
#pragma once

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tablecells {

// Does segment A–B pass through the inside of the box Lo–Hi?
inline bool Crosses(Pnt A, Pnt B, Pnt Lo, Pnt Hi)
{
    double t0 = 0, t1 = 1;
    const double d[2] = {B.xp - A.xp, B.yp - A.yp};
    const double a[2] = {A.xp, A.yp}, lo[2] = {Lo.xp, Lo.yp}, hi[2] = {Hi.xp, Hi.yp};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-12) {
            if (a[k] <= lo[k] || a[k] >= hi[k])
                return false;
            continue;
        }
        double u = (lo[k] - a[k]) / d[k], v = (hi[k] - a[k]) / d[k];
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 >= t1)
            return false;
    }
    return true;
}

// The texts of the tables (blocks named "Таблица…") of Layer, in a view of
// scale Mstb, that stand outside their cells, one line each ("«250» in
// «Таблица координат отверстий»"); a text's box is taken Tolerance paper
// millimetres smaller on every side.
inline QStringList TextsOutsideCells(const TOblBufer &Layer, double Mstb, int *Checked = nullptr,
                                     double Tolerance = 0.1)
{
    QStringList r;
    TDraftValueScope<double> scale(DraftState().mstb, Mstb);
    const double e = Tolerance / Mstb;
    std::function<void(const TOblBufer &)> walk = [&](const TOblBufer &B) {
        for (int i = 0; i < B.Count(); ++i) {
            const TElement &el = *B.Items(i);
            const TOblBufer *nested = el.NestedBufer();
            if (!nested)
                continue;
            walk(*nested);
            if (!el.BlockName().startsWith(QStringLiteral("Таблица")))
                continue;
            std::vector<const TLin *> lines;
            std::vector<TText *> texts;
            for (int k = 0; k < nested->Count(); ++k) {
                TElement *c = nested->Items(k);
                if (const auto *l = dynamic_cast<const TLin *>(c))
                    lines.push_back(l);
                else if (auto *t = dynamic_cast<TText *>(c))
                    texts.push_back(t);
            }
            if (lines.empty())
                continue;
            Pnt lo = lines[0]->Tli.pl1, hi = lo;
            for (const TLin *l : lines)
                for (Pnt p : {l->Tli.pl1, l->Tli.pl2}) {
                    lo = {std::min(lo.xp, p.xp), std::min(lo.yp, p.yp)};
                    hi = {std::max(hi.xp, p.xp), std::max(hi.yp, p.yp)};
                }
            for (TText *t : texts) {
                if (t->Tte.txt.trimmed().isEmpty())
                    continue;
                if (Checked)
                    ++*Checked;
                Pnt p, q;
                t->Gabarit(p, q);
                const Pnt a{std::min(p.xp, q.xp) + e, std::min(p.yp, q.yp) + e};
                const Pnt b{std::max(p.xp, q.xp) - e, std::max(p.yp, q.yp) - e};
                bool out = a.xp < lo.xp || a.yp < lo.yp || b.xp > hi.xp || b.yp > hi.yp;
                for (size_t k = 0; !out && k < lines.size(); ++k)
                    out = a.xp < b.xp && a.yp < b.yp && Crosses(lines[k]->Tli.pl1, lines[k]->Tli.pl2, a, b);
                if (out)
                    r << QStringLiteral("«%1» in «%2»").arg(t->Tte.txt, el.BlockName());
            }
        }
    };
    walk(Layer);
    return r;
}

// The same over every drawing view and layer of a sheet.
inline QStringList TextsOutsideCells(const TOblOkn &Sheet, int *Checked = nullptr)
{
    QStringList r;
    for (int v = 1; v < Sheet.Count(); ++v)
        for (int l = 1; l < Sheet.Items(v)->Count(); ++l)
            r << TextsOutsideCells(*Sheet.Items(v)->Items(l), Sheet.Items(v)->MstbW, Checked);
    return r;
}

} // namespace tablecells
