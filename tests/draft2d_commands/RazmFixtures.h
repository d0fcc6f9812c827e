// The dimension working state for the placement tests: a text measure of
// 0.6 of the height per character (3 drawing units at height 5 and scale 1),
// the style's arrow size 5 and text height 5, drawing off; the state and
// style put back afterwards.
#pragma once

#include "CommandsFixtures.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"

#include <vector>

// Dividing by the scale turns paper size into drawing units: four characters at height 5 measure 4
// * 5 * 0.6 = 12 at scale 1 and 24 at mstb 0.5. The font arguments are ignored, so results do not
// depend on installed fonts.
inline double FakeRazmMeasure(const QString &, bool, const QString &Text, double Height)
{
    return Text.size() * Height * 0.6 / DraftState().mstb;
}

class RazmPlaceTest : public CommandsTest
{
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        TDraftState &s = DraftState();
        FStyle = s.ParRazmer80;
        FOpt = s.ParRazmer;
        FPoints = s.KomPoints;
        FRecords = s.TekPrimitivy;
        FOut = s.OutBufer;
        FDrawOff = s.DrawOff;
        // The value returned here is handed back to the same function in TearDown.
        FMeasure = SetRazmTextMeasure(FakeRazmMeasure);
        s.ParRazmer80 = Tparraz80{};
        s.DrawOff = true;
        s.RazmKind = 1;
        s.RazmSubKind = 0;
        s.RazmFramed = s.RazmAligned = s.RazmOnShelf = s.RazmTextAside = s.RazmToCentre = false;
        // Layer belongs to the fixture, so TearDown has to put the old buffer back before the
        // fixture is destroyed, or the state would point at a dead object.
        s.OutBufer = &Layer;
        for (Primitiv &p : s.TekPrimitivy)
            p = {};
        RazmRecord(rrLine).adres = -1;
    }
    // The saved members are restored, but the kind, subkind and flags are simply cleared. A field
    // that a new test changes needs adding here. The base class goes last, after the state is
    // back.
    void TearDown() override
    {
        TDraftState &s = DraftState();
        SetRazmTextMeasure(FMeasure);
        s.ParRazmer80 = FStyle;
        s.ParRazmer = FOpt;
        s.KomPoints = FPoints;
        s.TekPrimitivy = FRecords;
        s.OutBufer = FOut;
        s.DrawOff = FDrawOff;
        s.RazmKind = s.RazmSubKind = 0;
        s.RazmFramed = s.RazmAligned = s.RazmOnShelf = s.RazmTextAside = s.RazmToCentre = false;
        CommandsTest::TearDown();
    }
    // The working texts as the input dialog leaves them.
    static void Texts(const QString &Main, const QString &Second = {})
    {
        // Both records are blanked first so that nothing from an earlier call survives. Each
        // length is measured from its new text, and the gap is adjusted last, when both are filled
        // in.
        StrTxtNew &t1 = RazmRecord(rrText1).tt, &t2 = RazmRecord(rrText2).tt;
        t1 = {};
        t2 = {};
        t1.txt = Main;
        t2.txt = Second;
        t1.dlina = MeasureRazmText(Main);
        t2.dlina = MeasureRazmText(Second);
        AdjustRazmTextGap();
    }
    std::vector<LIN> Lines() const
    {
        std::vector<LIN> r;
        // Only elements marked ekLin are asked for their geometry, since p.L is the part read
        // back. The result keeps the layer's order.
        for (int i = 0; i < Layer.Count(); ++i)
            if (Layer.Items(i)->nom == ekLin) {
                Primitiv p;
                Layer.Items(i)->DaiGeom(p);
                r.push_back(p.L);
            }
        return r;
    }
    // The pointers still belong to Layer and are valid only while it keeps the elements. The cast
    // relies on the nom check before it.
    std::vector<const TText *> TextElems() const
    {
        std::vector<const TText *> r;
        for (int i = 0; i < Layer.Count(); ++i)
            if (Layer.Items(i)->nom == ekText)
                r.push_back(static_cast<const TText *>(Layer.Items(i)));
        return r;
    }

    TOblBufer Layer{1};

private:
    Tparraz80 FStyle;
    Tparraz FOpt;
    std::array<Pnt, 11> FPoints;
    std::array<Primitiv, 7> FRecords;
    TOblBufer *FOut = nullptr;
    bool FDrawOff = false;
    TRazmTextMeasure FMeasure = nullptr;
};
