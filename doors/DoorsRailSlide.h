// The sliding-door system: the rails of an opening and the doors that run in
// them (one or two rail planes, which plane each door runs in, its handles
// and positioners), the roller blocks, stops, positioners, a decorative
// plank over the top rail and extra parts per door. The door leaves are a
// design of their own, built into the boxes the system lays out.
#pragma once

#include "doors/DoorsClasses.h"

#include <QStringList>

#include <memory>
#include <vector>

class TParamFurnCustom;
class TParamFurnPozitioner;
class TParamFurnRail;
class TParamFurnRollerBlock;
class TParamFurnStop;
class TXBSNode;

// Where one door of the system runs and what it gets.
class TRailParamsSlideDoorPos : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(bool OutSide MEMBER OutSide)
    Q_PROPERTY(bool HandleLeft MEMBER HandleLeft)
    Q_PROPERTY(bool HandleRight MEMBER HandleRight)
    Q_PROPERTY(bool Closer MEMBER Closer)
public:
    Q_INVOKABLE TRailParamsSlideDoorPos();
    // In the outer plane, no handles, positioners.
    void SetDefaults() override;

    // The door runs in the outer plane.
    bool OutSide = true;
    bool HandleLeft = false;
    bool HandleRight = false;
    // The door gets positioners.
    bool Closer = true;
};

// One position per door, left to right.
class TRailParamsSlideDoorPositions : public TObject
{
public:
    // More doors than any opening holds: a stored count beyond it is damage.
    static constexpr int MaxSize = 1000;

    TRailParamsSlideDoorPositions();
    ~TRailParamsSlideDoorPositions() override;
    TRailParamsSlideDoorPositions(const TRailParamsSlideDoorPositions &) = delete;
    TRailParamsSlideDoorPositions &operator=(const TRailParamsSlideDoorPositions &) = delete;

    int Size() const noexcept { return static_cast<int>(FItems.size()); }
    // Appends positions at their defaults or deletes from the end (negative:
    // none; ERangeError beyond MaxSize).
    void SetSize(int AValue);
    // EListError outside 0..Size-1.
    TRailParamsSlideDoorPos *Items(int Index) const;

    // "Count" (not when 0), then "Items" with Item0 ...
    void SaveTo(TXBSNode *Node) const;
    // Size := "Count" (when missing: none beside "Items", else 1); each
    // position from its item, missing items at their defaults. A count
    // beyond MaxSize raises EReadError.
    void LoadFrom(TXBSNode *Node);
    void Assign(const TRailParamsSlideDoorPositions &Source);

private:
    std::vector<std::unique_ptr<TRailParamsSlideDoorPos>> FItems;
};

// Per door, the names of extra parts for the estimate.
class TRailParamsSlideDoorParts : public TObject
{
public:
    static constexpr int MaxSize = TRailParamsSlideDoorPositions::MaxSize;

    TRailParamsSlideDoorParts();
    ~TRailParamsSlideDoorParts() override;

    int Size() const noexcept { return static_cast<int>(FItems.size()); }
    // Appends empty lists or deletes from the end, as the positions.
    void SetSize(int AValue);
    // EListError outside 0..Size-1.
    QStringList &Items(int Index);
    const QStringList &Items(int Index) const;

    // "Count" (not when 0), then "Items" with Item0 ... as comma text, each
    // only for a list that is not empty.
    void SaveTo(TXBSNode *Node) const;
    // Size := "Count" as the positions read it; a missing item is an empty list.
    void LoadFrom(TXBSNode *Node);
    void Assign(const TRailParamsSlideDoorParts &Source);

private:
    std::vector<QStringList> FItems;
};

class TRailParamsSlide : public TRailsParamsCustom
{
    Q_OBJECT
    Q_PROPERTY(double PerekrytieDverey MEMBER PerekrytieDverey)
    Q_PROPERTY(bool PerekrytieEqualsProfileHeight MEMBER PerekrytieEqualsProfileHeight)
    Q_PROPERTY(double DoorWidthOneRail MEMBER DoorWidthOneRail)
    Q_PROPERTY(double CutRailsSize MEMBER CutRailsSize)
    Q_PROPERTY(bool DoubleRails MEMBER DoubleRails)
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(double X3 MEMBER X3)
    Q_PROPERTY(double X4 MEMBER X4)
    Q_PROPERTY(double X5 MEMBER X5)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(bool RailTopTwo MEMBER RailTopTwo)
    Q_PROPERTY(double RailTopOffset MEMBER RailTopOffset)
    Q_PROPERTY(bool RailTopCutSaw MEMBER RailTopCutSaw)
    Q_PROPERTY(bool RollerTopOutside MEMBER RollerTopOutside)
    Q_PROPERTY(bool RollerTopOutsideEquals MEMBER RollerTopOutsideEquals)
    Q_PROPERTY(bool RollerTopInside MEMBER RollerTopInside)
    Q_PROPERTY(bool RollerTopInsideEquals MEMBER RollerTopInsideEquals)
    Q_PROPERTY(bool RailBottomTwo MEMBER RailBottomTwo)
    Q_PROPERTY(double RailBottomOffset MEMBER RailBottomOffset)
    Q_PROPERTY(bool RailBottomCutSaw MEMBER RailBottomCutSaw)
    Q_PROPERTY(bool RollerBottomOutside MEMBER RollerBottomOutside)
    Q_PROPERTY(bool RollerBottomOutsideEquals MEMBER RollerBottomOutsideEquals)
    Q_PROPERTY(bool RollerBottomInside MEMBER RollerBottomInside)
    Q_PROPERTY(bool RollerBottomInsideEquals MEMBER RollerBottomInsideEquals)
    Q_PROPERTY(bool PositionerSetup MEMBER PositionerSetup)
    Q_PROPERTY(bool PositionerOnTopRail MEMBER PositionerOnTopRail)
    Q_PROPERTY(bool PositionerOneItem MEMBER PositionerOneItem)
    Q_PROPERTY(bool StopSetup MEMBER StopSetup)
    Q_PROPERTY(bool StopOnTopRail MEMBER StopOnTopRail)
    Q_PROPERTY(bool StopOneItem MEMBER StopOneItem)
    Q_PROPERTY(bool DecorativePanel MEMBER DecorativePanel)
    Q_PROPERTY(bool DecorativePanelInsert MEMBER DecorativePanelInsert)
    Q_PROPERTY(double DecorativePanelOffset MEMBER DecorativePanelOffset)
    Q_PROPERTY(QString NameRailTop MEMBER NameRailTop)
    Q_PROPERTY(QString NameRailBottom MEMBER NameRailBottom)
public:
    // The twelve fittings in their stored order.
    enum TSlideFurn {
        sfRailTop, sfRailBottom,
        sfRollerBlockTopOutside, sfRollerBlockTopOutsideRight, sfRollerBlockTopInside, sfRollerBlockTopInsideRight,
        sfRollerBlockBottomOutside, sfRollerBlockBottomOutsideRight, sfRollerBlockBottomInside,
        sfRollerBlockBottomInsideRight,
        sfPositioner, sfStop
    };
    static constexpr int SlideFurnCount = sfStop + 1;
    // The stored key of each.
    static const char *FurnKey(TSlideFurn Which) noexcept;

    Q_INVOKABLE TRailParamsSlide();
    ~TRailParamsSlide() override;

    // Overlap of two neighbouring doors in different planes.
    double PerekrytieDverey = 0;
    // The overlap is the wider vertical profile of the two frame doors.
    bool PerekrytieEqualsProfileHeight = false;
    // Door width when all doors run in one plane.
    double DoorWidthOneRail = 0;
    // Rails end this far short of each side (or an angled side's cut plane).
    double CutRailsSize = 0;
    // Two rail planes (outer and inner doors).
    bool DoubleRails = false;
    // Set-back of the top rail line from the niche front; the rail line to
    // the door zone; depth of the inner plane; bottom rail line from the
    // zone's rear; X5 is the editor's.
    double X1 = 0, X2 = 0, X3 = 0, X4 = 0, X5 = 0;
    // Gaps between the doors and the top (bottom) side; Y1 also drops the plank.
    double Y1 = 0, Y2 = 0;
    bool RailTopTwo = false;
    double RailTopOffset = 0;
    bool RailTopCutSaw = false;
    bool RollerTopOutside = false;
    bool RollerTopOutsideEquals = false;
    bool RollerTopInside = false;
    bool RollerTopInsideEquals = false;
    bool RailBottomTwo = false;
    double RailBottomOffset = 0;
    bool RailBottomCutSaw = false;
    bool RollerBottomOutside = false;
    bool RollerBottomOutsideEquals = false;
    bool RollerBottomInside = false;
    bool RollerBottomInsideEquals = false;
    bool PositionerSetup = false;
    bool PositionerOnTopRail = false;
    bool PositionerOneItem = false;
    bool StopSetup = false;
    bool StopOnTopRail = false;
    bool StopOneItem = false;
    bool DecorativePanel = false;
    bool DecorativePanelInsert = false;
    double DecorativePanelOffset = 0;
    // Names given to the rail bodies; empty keeps the fitting's own.
    QString NameRailTop;
    QString NameRailBottom;

    TRailParamsSlideDoorPositions *DoorPositions() const noexcept { return FDoorPositions.get(); }
    TRailParamsSlideDoorParts *DoorParts() const noexcept { return FDoorParts.get(); }
    int DoorsCount() const noexcept { return FDoorPositions->Size(); }

    TParamFurnRail *RailTop() const;
    TParamFurnRail *RailBottom() const;
    TParamFurnRollerBlock *RollerBlock(TSlideFurn Which) const;
    TParamFurnPozitioner *Positioner() const;
    TParamFurnStop *Stop() const;
    // The fitting held in that place, or null.
    TParamFurnCustom *Furn(TSlideFurn Which) const noexcept { return FFurn[Which].get(); }
    // Keeps a copy of AValue (null clears); a fitting of a kind that can't
    // stand in that place raises EConvertError and leaves the place as it was.
    void SetFurn(TSlideFurn Which, const TParamFurnCustom *AValue);
    void SetRailTop(const TParamFurnCustom *AValue) { SetFurn(sfRailTop, AValue); }
    void SetRailBottom(const TParamFurnCustom *AValue) { SetFurn(sfRailBottom, AValue); }
    void SetPositioner(const TParamFurnCustom *AValue) { SetFurn(sfPositioner, AValue); }
    void SetStop(const TParamFurnCustom *AValue) { SetFurn(sfStop, AValue); }

    TDoorMaterialCustom *DecorativeMaterial() const noexcept { return FDecorativeMaterial.get(); }
    // Copies AValue into the owned material.
    void SetDecorativeMaterial(const TDoorMaterialCustom *AValue);

    // Name: the translated "Новая система раздвижных дверей", and the
    // defaults of the properties; the lists, fittings and material stay.
    void SetDefaults() override;
    // The common keys and properties, "DoorPositions", "DoorParts", the
    // fittings held (in FurnKey order), then "DecorativeMaterial".
    void SaveTo(TXBSNode *Node) const override;
    // A fitting node of the wrong kind raises EConvertError; the design then
    // holds what was read before it.
    void LoadFrom(TXBSNode *Node) override;

private:
    std::unique_ptr<TRailParamsSlideDoorPositions> FDoorPositions;
    std::unique_ptr<TRailParamsSlideDoorParts> FDoorParts;
    std::unique_ptr<TParamFurnCustom> FFurn[SlideFurnCount];
    std::unique_ptr<TDoorMaterialCustom> FDecorativeMaterial;
};

// Registers the sliding system's design with the door designs' factory and
// its builder with the door maker (once, at start-up).
void RegisterRailSlideKind();
