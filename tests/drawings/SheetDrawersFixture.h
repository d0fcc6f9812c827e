// The drafting state of the sheet drawer tests: a sheet scale and text
// height, a text measure of 0.6 of the height per character, arrows of 5
// mm, drawing off and a layer to draw into; the state put back afterwards.
// Walkers of what the drawers made: the lines, texts and blocks of a layer.
#pragma once

#include "DrawingsTestSupport.h"

#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"

#include <memory>
#include <vector>

// Gives the width in drawing units: paper width divided by the scale current at the moment of the
// call. Ten characters of height 3.5 are 21 wide at scale 1 and 42 at scale 0.5.
inline double SheetDrawersMeasure(const QString &, bool, const QString &Text, double Height)
{
    return Text.size() * Height * 0.6 / DraftState().mstb;
}

class SheetDrawersTest : public DrawingsTest
{
protected:
    // Saves the drafting state before replacing it, since that state is shared by the whole
    // process. The records are cleared too, so that no test starts from primitives left by the one
    // before.
    SheetDrawersTest()
    {
        TDraftState &s = DraftState();
        FStyle = s.ParRazmer80;
        FOpt = s.ParRazmer;
        FPoints = s.KomPoints;
        FRecords = s.TekPrimitivy;
        FOut = s.OutBufer;
        FDrawOff = s.DrawOff;
        FMstb = s.mstb;
        // Installing a measure returns the one it replaces, which the destructor hands back.
        FMeasure = SetRazmTextMeasure(SheetDrawersMeasure);
        s.ParRazmer80 = Tparraz80{};
        s.ParRazmer80.htxtrn = 3.5;
        s.ParRazmer = Tparraz{};
        s.DrawOff = true;
        s.mstb = 1;
        for (Primitiv &p : s.TekPrimitivy)
            p = {};
    }
    // The body runs before the members are destroyed, so OutBufer has its old value again before
    // Layer goes, even if a test pointed it at Layer.
    ~SheetDrawersTest() override
    {
        TDraftState &s = DraftState();
        SetRazmTextMeasure(FMeasure);
        s.ParRazmer80 = FStyle;
        s.ParRazmer = FOpt;
        s.KomPoints = FPoints;
        s.TekPrimitivy = FRecords;
        s.OutBufer = FOut;
        s.DrawOff = FDrawOff;
        s.mstb = FMstb;
        // These dimension flags are not saved by the constructor; they are cleared to zero and
        // false whatever they were before the test.
        s.RazmKind = s.RazmSubKind = 0;
        s.RazmFramed = s.RazmAligned = s.RazmOnShelf = s.RazmTextAside = s.RazmToCentre = false;
        TempBufer().AllClear();
    }

    drawings::TCreateDrawingsParamsDrawing &Set() { return *Params().ActiveSet()->Drawing; }
    drawings::TCreateDrawingsParamsDrawingAdvanced &Adv() { return *Set().AdvParams; }

    // A hole at (X, Y, Z) along Dir; its fitting hole keeps Tag.
    TDrilledHole *Hole(double X, double Y, double D = 5, double Depth = 10,
                       const TVector3d &Dir = TVector3d(0, 0, -1), THoleDrillMode Mode = hdmBlind, double Z = 0,
                       int Tag = 0)
    {
        // The drilled hole refers to this one by plain pointer. Holding it through a unique_ptr
        // keeps its address fixed when the vector grows.
        THole *fh = FFastHoles.emplace_back(std::make_unique<THole>()).get();
        fh->Tag = Tag;
        fh->DrillMode = Mode;
        fh->Depth = Depth;
        auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
        h->OldHole = fh;
        h->Position = TVector3d(X, Y, Z);
        h->Direction = Dir;
        h->DrillMode = Mode;
        h->SetDiameter(D);
        h->Depth = Depth;
        FHoles.push_back(std::move(h));
        return FHoles.back().get();
    }

    // Walks only the buffer's own elements, not those nested in blocks. Kind must be the number
    // that belongs to T, as the cast is not checked; the buffer keeps ownership.
    template <class T>
    static std::vector<T *> Of(const TOblBufer &B, uint8_t Kind)
    {
        std::vector<T *> r;
        for (int i = 0; i < B.Count(); ++i)
            if (B.Items(i)->nom == Kind)
                r.push_back(static_cast<T *>(B.Items(i)));
        return r;
    }
    static std::vector<TLin *> Lines(const TOblBufer &B) { return Of<TLin>(B, ekLin); }
    static std::vector<TText *> Texts(const TOblBufer &B) { return Of<TText>(B, ekText); }
    static std::vector<TRazmer *> Razmers(const TOblBufer &B) { return Of<TRazmer>(B, ekRazmer); }
    static std::vector<TBlock *> Blocks(const TOblBufer &B) { return Of<TBlock>(B, ekBlock); }

    TOblBufer Layer{1};
    // Declared before FHoles, so it is destroyed after it and OldHole never outlives its target.
    std::vector<std::unique_ptr<THole>> FFastHoles;
    std::vector<std::unique_ptr<TDrilledHole>> FHoles;

private:
    Tparraz80 FStyle;
    Tparraz FOpt;
    std::array<Pnt, 11> FPoints;
    std::array<Primitiv, 7> FRecords;
    TOblBufer *FOut = nullptr;
    bool FDrawOff = false;
    double FMstb = 1;
    TRazmTextMeasure FMeasure = nullptr;
};
