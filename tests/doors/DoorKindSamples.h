// One design of each of the five kinds, made in code, for the threaded
// previews, the preview pictures and the benchmarks: a panel door with
// bands, the wardrobe's frame door, cutting door and sliding system, and a
// horizontal hinged pair with its lock, latch and lifts.
#pragma once

#include "FurnKindSamples.h"
#include "WardrobeDesign.h"

#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsRailOpen.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/FurnParts.h"

#include <vector>

struct TDoorKindSamples
{
    TWardrobeDesign Wardrobe;
    TDoorParamsPanels Panels;
    TRailParamsOpen Hinged;

    TDoorKindSamples()
    {
        Panels.SetDefaults();
        Panels.SetName(QStringLiteral("Фасад"));
        for (TFurnButt *b : {Panels.ButtLeft(), Panels.ButtRight(), Panels.ButtTop(), Panels.ButtBottom()}) {
            b->SetMaterial(QStringLiteral("Кромка 2"));
            b->SetThickness(2);
        }

        Hinged.SetDefaults();
        Hinged.SetupHorizontal = true;
        Hinged.DoubleDoors = true;
        THingeFastener hinge;
        hinge.SetDefaults();
        Hinged.SetHinge(&hinge);
        TParamFurnCastleKey castle;
        SetSampleValues(&castle, 5);
        TParamFurnPlank plank;
        SetSampleValues(&plank, 3);
        TParamFurnCastleLock latch;
        SetSampleValues(&latch, 4);
        TParamFurnLiftTelescopic lift;
        SetSampleValues(&lift, 6);
        Hinged.SetCastle(&castle);
        Hinged.SetCastlePlank(&plank);
        Hinged.SetCastleLock(&latch);
        Hinged.SetCastleLockPlank(&plank);
        Hinged.SetLiftLeft(&lift);
        Hinged.SetLiftRight(&lift);
    }

    // The five kinds in the order of their names below.
    std::vector<const TDrParamsCustom *> All() const
    {
        return {&Panels, &Wardrobe.Frame, &Wardrobe.Cutting, &Hinged, &Wardrobe.Rails};
    }
    static const char *Name(int AKind)
    {
        static const char *const names[] = {"panel", "frame", "cutting", "hinged", "sliding"};
        return names[AKind];
    }
    // The design as the one set of a preview: a system, a cutting door or
    // a door leaf.
    static void HandPreview(TDoorsMaker &AMaker, TDrParamsCustom *AParams)
    {
        if (auto *rails = qobject_cast<TRailsParamsCustom *>(AParams))
            AMaker.ParamsRails = rails;
        else if (auto *cutting = qobject_cast<TDoorParamsCutting *>(AParams))
            AMaker.ParamsCutting = cutting;
        else
            AMaker.ParamsDoor = qobject_cast<TDoorParamsCustom *>(AParams);
    }
};
