// A sliding wardrobe made in code, for the tests and the benchmarks: a niche
// 2400 wide, 2400 high and 600 deep between four 16 mm panels; four frame
// doors in two planes (outer, inner, inner, outer) on top and bottom rails
// with bottom roller blocks, positioners, stops and handles at the outer
// edges; each door split across the middle into a chipboard field below and
// a mirror above.
#pragma once

#include "core/MaterialDB.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/ObjectList3D.h"

#include <memory>

// Constructing the object fills in the whole design: rails, frame profiles, the cutting of the
// doors and the handle setup. The niche panels do not exist until MakeNiche builds them into the
// caller's list and points Niche at them. Hand gives a maker the addresses of the four parameter
// members, not of Niche, so this object has to stay alive and in place for as long as the maker
// uses them.
struct TWardrobeDesign
{
    static constexpr double Width = 2400, Height = 2400, Depth = 600;

    TRailParamsSlide Rails;
    TDoorParamsCombo Frame;
    TDoorParamsCutting Cutting;
    TDrParamsSetupParams Setup;
    TFurnDoorPreview Sides;
    TFurnDrNiche Niche;
    // These names are the ones the constructor gives to the roller, the handle and the two filling
    // materials, so built parts can be matched against the members instead of repeated literals.
    const QString RollerName = QStringLiteral("Ролик нижний");
    const QString HandleName = QStringLiteral("Ручка-скоба");
    const QString Glass = QStringLiteral("Зеркало серебро");
    const QString Chipboard = QStringLiteral("ДСП белый");

    TWardrobeDesign()
    {
        RegisterDoorClasses();
        using F = TParamFurnCustom;
        using S = TRailParamsSlide;
        // Defaults come first so that the settings after them stand; the same order is kept for
        // Frame, Cutting, Setup and the handle.
        Rails.SetDefaults();
        Rails.DoubleRails = true;
        Rails.PerekrytieEqualsProfileHeight = true;
        // The list gets its four positions before Items is indexed with 0 to 3.
        Rails.DoorPositions()->SetSize(4);
        const bool outside[4] = {true, false, false, true};
        for (int i = 0; i < 4; ++i)
            Rails.DoorPositions()->Items(i)->OutSide = outside[i];
        Rails.DoorPositions()->Items(0)->HandleLeft = true;
        Rails.DoorPositions()->Items(3)->HandleRight = true;
        // The flag paired with each code is true for the bottom rail and false for the top one. It
        // goes to SetTop and also picks the slot the rail is stored in, so both uses have to
        // change together.
        for (const auto &[code, top] : {std::pair{F::pftRailTop, false}, {F::pftRailBottom, true}}) {
            std::unique_ptr<F> r = F::CreateNew(code);
            // The cast is unchecked and relies on the factory returning a rail for both codes. The
            // unique_ptr keeps ownership and destroys the rail at the end of each pass.
            auto *rail = static_cast<TParamFurnRail *>(r.get());
            rail->Setb(10);
            rail->Seth(8);
            rail->SetTop(top);
            if (top)
                Rails.SetRailBottom(rail);
            else
                Rails.SetRailTop(rail);
        }
        Rails.RailBottomTwo = true;
        std::unique_ptr<F> r = F::CreateNew(F::pftRollerBlockBottom);
        auto *roller = static_cast<TParamFurnRollerBlock *>(r.get());
        roller->SetL(40);
        roller->SetB(20);
        roller->SetH(15);
        roller->SetX1(10);
        roller->SetMaterial(RollerName);
        Rails.RollerBottomOutside = Rails.RollerBottomInside = true;
        Rails.RollerBottomOutsideEquals = Rails.RollerBottomInsideEquals = true;
        // One roller object is handed to both planes, so outer and inner blocks share the same
        // sizes and material.
        Rails.SetFurn(S::sfRollerBlockBottomOutside, roller);
        Rails.SetFurn(S::sfRollerBlockBottomInside, roller);
        Rails.PositionerSetup = true;
        Rails.PositionerOneItem = true;
        std::unique_ptr<F> positioner = F::CreateNew(F::pftPozitioner);
        positioner->SetMaterial(QStringLiteral("Позиционер"));
        Rails.SetPositioner(positioner.get());
        Rails.StopSetup = true;
        std::unique_ptr<F> stop = F::CreateNew(F::pftStop);
        stop->SetMaterial(QStringLiteral("Стопор"));
        Rails.SetStop(stop.get());

        Frame.SetDefaults();
        Frame.SetName(QStringLiteral("Шкаф-купе"));
        struct TSection
        {
            // High and low rows differ only in Y2 and T, 4 and 10 against 7 and 4. X1 depends on
            // the side: 50 for verticals, 40 for tops and 60 for bottoms.
            TDoorParamsCombo::TProfileSlot Slot;
            double X1, X2, Y1, Y2, T;
        };
        // 18 deep: a door stands within the 20 of its rail plane.
        for (const TSection &s : {TSection{TDoorParamsCombo::psHighVert, 50, 8, 18, 4, 10},
                                  {TDoorParamsCombo::psHighTop, 40, 8, 18, 4, 10},
                                  {TDoorParamsCombo::psHighBottom, 60, 8, 18, 4, 10},
                                  {TDoorParamsCombo::psLowVert, 50, 8, 18, 7, 4},
                                  {TDoorParamsCombo::psLowTop, 40, 8, 18, 7, 4},
                                  {TDoorParamsCombo::psLowBottom, 60, 8, 18, 7, 4}}) {
            TParamFurnProfileEnd p;
            p.SetX1(s.X1);
            p.SetX2(s.X2);
            p.SetY1(s.Y1);
            p.SetY2(s.Y2);
            p.SetT(s.T);
            Frame.SetProfile(s.Slot, &p);
        }
        TParamFurnProfileSeparator separator;
        separator.SetX1(24);
        separator.SetX2(8);
        separator.SetY1(18);
        separator.SetT(10);
        Frame.CuttingParams()->SetProfile_Separator(&separator);

        Cutting.SetDefaults();
        Cutting.Doors()->SetSize(4);
        // The order of adding matters: the glass becomes material 0 and the chipboard material 1,
        // the numbers SetMaterial is given below.
        TTempFurnMaterial glass(Glass, 4, 0), chipboard(Chipboard, 10, 0);
        Cutting.Materials()->AddMaterial(&glass);
        Cutting.Materials()->AddMaterial(&chipboard);
        for (int i = 0; i < 4; ++i) {
            TDoorParamsCuttingDoor *d = Cutting.Doors()->GetDoor(i);
            d->AddCutLine(T2DPoint{0, 500}, T2DPoint{500, 500});
            // Every cell of the grid gets a material, not just the two fields in use. The half is
            // an integer division, so with 5 rows, rows 0 and 1 would be chipboard and rows 2 to 4
            // mirror.
            for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
                for (int row = 0; row < TDoorParamsCuttingDoor::GridRows; ++row)
                    d->SetMaterial(c, row, row < TDoorParamsCuttingDoor::GridRows / 2 ? 1 : 0);
        }

        Setup.SetDefaults();
        Setup.SetCalcAccuracy(1);
        std::unique_ptr<TParamFastener> handle = TParamFastener::CreateNew(pftCabHandle);
        handle->SetDefaults();
        handle->SetName(HandleName);
        // The cast relies on the pftCabHandle code producing a TFurnitureHandle.
        Setup.Handles()->SetHandle(static_cast<TFurnitureHandle *>(handle.get()));
        Setup.Handles()->SetSetup(true);
        Setup.Handles()->SetAngle(90);
    }

    // The four sides in AList.
    void MakeNiche(T3DObjectList *AList)
    {
        // Size and owner are set before Make, and the panel pointers are read only after it. Niche
        // refers to those same panels, so they must outlive its use.
        Sides.Gabarits = TRange3d{{0, 0, 0}, {Width, Height, Depth}};
        Sides.SetOwner(AList);
        Sides.Make();
        Niche.Left = Sides.PanelLeft;
        Niche.Right = Sides.PanelRight;
        Niche.Top = Sides.PanelTop;
        Niche.Bottom = Sides.PanelBottom;
    }
    // The designs and settings for a full build.
    void Hand(TDoorsMaker &AMaker)
    {
        // The maker sees these very objects, so a test may still change a setting after this call
        // and before the build.
        AMaker.ParamsRails = &Rails;
        AMaker.ParamsDoor = &Frame;
        AMaker.ParamsCutting = &Cutting;
        AMaker.SetupParams = &Setup;
    }
};
