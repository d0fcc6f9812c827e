// A current sheet (drawing off) for the title-block drawing: its list set to
// a form and format, an empty title block added to layer 1 of the sheet
// view and drawn into; and a readable digest of what was drawn.
#pragma once

#include "draft2d/annotation/KomShtamp.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <memory>
#include <vector>

struct TShtampSheet
{
    TShtampSheet(int Form, int Nomf, int Kratf, int Orienf, bool Columns)
    {
        Doc = NewOblOkn();
        Doc->Activate();
        TListStamp &list = *Doc->ListStampOkn;
        list.InitSt(Form);
        list.Nomf = uint8_t(Nomf);
        list.Kratf = uint8_t(Kratf);
        list.Orienf = uint8_t(Orienf);
        list.wsp_graf = Columns;
    }
    TListStamp &List() { return *Doc->ListStampOkn; }
    TOblBufer *Layer() const { return Doc->Items(0)->Items(1); }
    // The value cell titled Title (the first one).
    TMasStamp &Cell(const char *Title)
    {
        for (int i = 0; i < List().Count(); ++i)
            if (!List().Items(i).fics && List().Items(i).fics_txt == QString::fromUtf8(Title))
                return List().Items(i);
        ADD_FAILURE() << "no cell " << Title;
        return List().Items(0);
    }
    // Adds the title block and draws into it; its nested buffer.
    TOblBufer &Draw()
    {
        TDraftValueScope<TOblBufer *> target(s.OutBufer, nullptr);
        Stamp = AddStamp(*Layer(), List());
        DrawStampAndFrame(List(), Stamp->Width, Stamp->Height);
        return Stamp->Structur;
    }
    // Draws a border of a given size (no AddStamp sizes).
    TOblBufer &DrawSized(double W, double H)
    {
        TDraftValueScope<TOblBufer *> target(s.OutBufer, nullptr);
        Stamp = AddStamp(*Layer(), List());
        s.OutBufer = &Stamp->Structur;
        DrawStampAndFrame(List(), W, H);
        return Stamp->Structur;
    }

    TDraftState &s = DraftState();
    TDraftValueScope<bool> Off{s.DrawOff, true};
    std::unique_ptr<TOblOkn> Doc;
    TStamp *Stamp = nullptr;
};

inline QString ShtampNum(double V)
{
    const double r = std::round(V * 1000) / 1000;
    return QString::number(r == 0 ? 0.0 : r, 'f', 3);
}

// One line per element: "L <type> x1 y1 x2 y2", "C <type> x y r",
// "T x y h factor slope align <text>", "S <number> x y {" ... "}".
inline void ShtampDigest(const TOblBufer &B, QStringList &Out, const QString &Indent = QString())
{
    for (int i = 0; i < B.Count(); ++i) {
        const TElement *e = B.Items(i);
        switch (e->nom) {
        case ekLin: {
            const LIN &l = static_cast<const TLin *>(e)->Tli;
            Out << Indent + QStringLiteral("L %1 %2 %3 %4 %5")
                                .arg(e->tipl)
                                .arg(ShtampNum(l.pl1.xp), ShtampNum(l.pl1.yp), ShtampNum(l.pl2.xp),
                                     ShtampNum(l.pl2.yp));
            break;
        }
        case ekOkr: {
            const OKR &o = static_cast<const TOkr *>(e)->TOk;
            Out << Indent + QStringLiteral("C %1 %2 %3 %4")
                                .arg(e->tipl)
                                .arg(ShtampNum(o.pl1.xp), ShtampNum(o.pl1.yp), ShtampNum(o.RO));
            break;
        }
        case ekText: {
            const StrTxtNew &t = static_cast<const TText *>(e)->Tte;
            Out << Indent + QStringLiteral("T %1 %2 %3 %4 %5 %6 %7%8")
                                .arg(ShtampNum(t.tp.xp), ShtampNum(t.tp.yp), ShtampNum(t.hsim), ShtampNum(t.sug),
                                     ShtampNum(t.nakstr))
                                .arg(t.gde_tp)
                                .arg(t.Italic ? QStringLiteral("i ") : QString(), t.txt);
            break;
        }
        case ekSpecznak: {
            const auto *sg = static_cast<const TSpecznak *>(e);
            Out << Indent + QStringLiteral("S %1 {").arg(sg->nomspc);
            ShtampDigest(*e->NestedBufer(), Out, Indent + QStringLiteral("  "));
            Out << Indent + QStringLiteral("}");
            break;
        }
        default:
            Out << Indent + QStringLiteral("? %1").arg(e->nom);
        }
    }
}

// The texts of a buffer.
inline std::vector<const StrTxtNew *> ShtampTexts(const TOblBufer &B)
{
    std::vector<const StrTxtNew *> out;
    for (int i = 0; i < B.Count(); ++i)
        if (B.Items(i)->nom == ekText)
            out.push_back(&static_cast<const TText *>(B.Items(i))->Tte);
    return out;
}

// The lines of a buffer of a line type.
inline std::vector<LIN> ShtampLinesOf(const TOblBufer &B, int Type)
{
    std::vector<LIN> out;
    for (int i = 0; i < B.Count(); ++i)
        if (B.Items(i)->nom == ekLin && B.Items(i)->tipl == Type)
            out.push_back(static_cast<const TLin *>(B.Items(i))->Tli);
    return out;
}
