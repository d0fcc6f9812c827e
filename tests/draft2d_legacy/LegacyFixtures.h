// The legacy panel model registered for the test's thread, a document whose
// view holds the panels, recording panel routines, and a nested record form
// of the tests' own (the sheet reader's element records come later).
#pragma once

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/Unit3DDat.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include "DraftBytes.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

// Records every call; the points it answers are set by the test.
class TRecordingPanelHooks : public ILegacyPanelHooks
{
public:
    void NewDraw(TBlockM &P) override { Calls << QStringLiteral("NewDraw %1").arg(P.NomerPanel); }
    void NewDrawP(TBlockM &P) override { Calls << QStringLiteral("NewDrawP %1").arg(P.NomerPanel); }
    void NewKromka(TBlockM &P) override { Calls << QStringLiteral("NewKromka %1").arg(P.NomerPanel); }
    // The engine's point: the distance on its x axis (z of the panel).
    Pnt3 PanelPlastikPoint(const TBlockM &, double Dist) override
    {
        Calls << QStringLiteral("PlastikPoint %1").arg(Dist);
        return {Dist, 0, 0};
    }
    Pnt3 PanelDrawingPoint3D(const TBlockM &, const Pnt &P, double Depth) override
    {
        Calls << QStringLiteral("DrawingPoint %1").arg(Depth);
        return DrawingPoint.value_or(Pnt3{Depth, P.yp, P.xp});
    }
    void BuildNoteSign(int Number, const Pnt &, const Pnt &, double Height, const QString &Marker,
                       const QString &Count, const QString &Text, const QString &Third) override
    {
        Calls << QStringLiteral("NoteSign %1 %2 [%3] [%4] [%5] [%6]")
                     .arg(Number)
                     .arg(Height)
                     .arg(Marker, Count, Text, Third);
    }
    bool ReadFragment(const QString &FileName, TOblBufer &, Pnt &) override
    {
        Calls << QStringLiteral("ReadFragment ") + FileName;
        return false;
    }

    QStringList Calls;
    std::optional<Pnt3> DrawingPoint;
};

class LegacyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterLegacyPanelModel();
        FOldHooks = SetPanelHooks(&Hooks);
        Doc = std::make_unique<TOblOkn>(QString(), 1);
        DraftState().DrawOff = true;
        Doc->Activate();
    }
    void TearDown() override
    {
        Doc.reset();
        DraftState().DrawOff = false;
        DraftState().PendingError.clear();
        SetPanelHooks(FOldHooks);
        SetLegacyHooks(nullptr);
    }
    TOblBufer &Layer() { return *Doc->TekView()->Items(1); }

    TRecordingPanelHooks Hooks;
    std::unique_ptr<TOblOkn> Doc;

private:
    ILegacyPanelHooks *FOldHooks = nullptr;
};

// The tests' nested record: Word 1, Int32 32, then the segment; read back as
// a main line.
inline TBytes &NestedLine(TBytes &B, const LIN &L)
{
    return B.U16(1).I32(32).Pt(L.xl1(), L.yl1()).Pt(L.xl2(), L.yl2());
}

inline TElemRecordReader NestedLines()
{
    return [](TVtStreamWrapper &S, TOblBufer &Target, int32_t Count) {
        for (int32_t i = 0; i < Count; ++i) {
            if (S.ReadWord() != 1 || S.ReadInteger() != 32)
                throw EReadError(QStringLiteral("Stream read error"));
            LIN l;
            l.LoadFrom(S);
            AddLin(&Target, TPColor{0x112233, false}, 1, 0, 0, -1, l);
        }
    };
}

// A panel of type Tip whose contour is the rectangle (0, 0)-(W, H).
inline std::unique_ptr<TBlockM> RectPanel(int Tip, int Number, double W, double H, double Thickness = 16)
{
    auto b = std::make_unique<TBlockM>(Tip, TPColor{0x0000FF, false});
    b->NomerPanel = Number;
    b->X = W;
    b->Y = H;
    b->Z = Thickness;
    if (TOblBufer *k = b->KonturPaneli())
        AddRect(k, 0x0000FF, false, 1, Pnt{0, 0}, Pnt{W, H});
    return b;
}

// A fastener numbered N with Holes face holes.
inline std::unique_ptr<TKrepeg> Fastener(int N, int Holes = 0)
{
    auto k = std::make_unique<TKrepeg>(N, 0);
    k->txt = QStringLiteral("Евровинт");
    for (int i = 0; i < Holes; ++i)
        k->MasOtw.AddOK(Pnt{10.0 * i, 5}, false, 5, 10, 0, 0, false, true, k->txt, i, 1);
    return k;
}

inline QByteArray Cp1251(const QString &S)
{
    return UnicodeToAnsi(S);
}
