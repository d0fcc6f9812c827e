// One view of a furniture panel on its drawing: the blank and part
// contours (banded elements as wide as their bands), the holes with their
// dimension rows and notes, the overall dimensions, the band signs, the
// grooves, the grain arrows and, for the main view, end views of the sides
// that carry holes. The panel sheet fills one drawer, copies it into its
// views and turns, mirrors and draws each.
#pragma once

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"
#include "drawings/DrawingsDrawersCuts.h"
#include "drawings/DrawingsDrawersHoles.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnParts.h"

#include <QStringList>

#include <memory>
#include <vector>

class T2DElemList;

namespace drawings {

class TContourDrawer : public TCustomItemDrawer
{
public:
    TContourDrawer();
    ~TContourDrawer() override;

    // Empties the layer, the dimension rows and the hole notes.
    void Clear() override;
    // The view's data (contours, faces, holes and their table entries,
    // grooves, bands, facings, dimension sides, grain, turn, colour, face and
    // the holes' shared data); nothing drawn, no bounds, no rows, not the
    // main-view flag.
    void Assign(const TCustomItemDrawer &Source) override;

    // The view, from an empty layer.
    void Draw();
    // Mirror (sNone, sAxisX, sAxisY) and turn by AngR radians of every datum.
    void TransformData(TSortAxis AMirrorAxis, double AngR);
    TBoundRect2P ContourGabarits() const;
    TBoundRect2P ContourCropGabarits() const;
    // The view's holes into a hole symbol table (only blind ones when asked).
    void GetFRGItems(TTableFGRDrawer &TableFGR, bool OnlyBlind) const;

    // Dimension rows of the holes on the sides of FSizedBase.
    void SetSizes(const std::vector<TDrilledHole *> &Holes, const QStringList *FastNames);
    // Groups of holes that get notes.
    void SetSpecznaks(const std::vector<TDrilledHole *> &Holes, const QStringList *FastNames);
    void DrawEndViews();

    // Set by copying.
    const T2DElemList &ContWithButts() const noexcept { return *FContWithButts; }
    void SetContWithButts(const T2DElemList &Value);
    const T2DElemList &ContWithOutButts() const noexcept { return *FContWithOutButts; }
    void SetContWithOutButts(const T2DElemList &Value);
    const TDrillHoleList &AllHoles() const noexcept { return *FAllHoles; }
    void SetAllHoles(const std::vector<TDrilledHole *> &Value);
    // The holes' entries in the coordinate table, by index (not owned).
    const std::vector<const TDrilledHole *> &AllHolesNumbers() const noexcept { return FAllHolesNumbers; }
    void SetAllHolesNumbers(const std::vector<const TDrilledHole *> &Value) { FAllHolesNumbers = Value; }
    TDrCutList &CutList() noexcept { return *FCutList; }
    void SetCutList(const TDrCutList &Value);
    TDrButtList &ButtList() noexcept { return *FButtList; }
    void SetButtList(const TDrButtList &Value);
    TFurnPlasticList &PlasticList() noexcept { return *FPlasticList; }
    void SetPlasticList(const TFurnPlasticList &Value);
    TSizesList &SizesList() noexcept { return FSizesList; }
    const TTextedHolesList &TextedHolesList() const noexcept { return FTextedHolesList; }
    TContourDrawerAddData &AdditionalData() noexcept { return *FAdditionalData; }

    TBoundRect4P FBoundsWithButts;
    TBoundRect4P FBoundsWithOutButts;
    TBoundRect4P FBoundsAll;
    // FBoundsAll widened on the sides with short band signs by their room:
    // where the dimension rows start.
    TBoundRect4P FBoundsSized;
    void SetBoundsSized();
    TSizedBase FSizedBase;
    FurnEnums::TFurnTextureOrientation FTextureOrientation = FurnEnums::ftoNone;
    bool FIsRotated = false;
    TPColor FPanelLinesColor;
    bool FIsFrontSide = true;
    double FPanelLowZ = 0;
    double FPanelHighZ = 0;
    bool FMainView = false;

private:
    bool BlankDrawn() const;
    void DrawBlankContour();
    void DrawPartContour();
    void DrawArcSizes();
    void DrawAndSizesHoles();
    void DrawHoleSizes();
    void DrawHoleNotes();
    void DrawGabaritSizes();
    void DrawButtsSigns();
    void DrawCuts();
    void DrawTurnedText();
    void DrawTextureDirection();
    void DrawEndView(int Side);
    // AddHoleSizes: one group of holes on every dimensioned side.
    void AddHoleSizes(std::vector<TDrilledHole *> &Group);

    std::unique_ptr<T2DElemList> FContWithButts;
    std::unique_ptr<T2DElemList> FContWithOutButts;
    std::unique_ptr<TDrillHoleList> FAllHoles;
    std::vector<const TDrilledHole *> FAllHolesNumbers;
    TSizesList FSizesList;
    TTextedHolesList FTextedHolesList;
    std::unique_ptr<TDrCutList> FCutList;
    std::unique_ptr<TDrButtList> FButtList;
    std::unique_ptr<TFurnPlasticList> FPlasticList;
    std::unique_ptr<TContourDrawerAddData> FAdditionalData;
};

// The views of one panel sheet: main (left), right and bottom.
class TContourDrawers : public TCustomItemDrawer
{
public:
    // Owning: three drawers made and owned; else none, and none owned.
    explicit TContourDrawers(bool AOwnObjects);
    ~TContourDrawers() override;

    TContourDrawer *LeftDrawer() const noexcept { return FLeftDrawer; }
    TContourDrawer *RightDrawer() const noexcept { return FRightDrawer; }
    TContourDrawer *BottomDrawer() const noexcept { return FBottomDrawer; }
    // Drawers lent by the caller (a container that does not own).
    void SetLeftDrawer(TContourDrawer *Value) noexcept { FLeftDrawer = Value; }
    void SetRightDrawer(TContourDrawer *Value) noexcept { FRightDrawer = Value; }
    void SetBottomDrawer(TContourDrawer *Value) noexcept { FBottomDrawer = Value; }
    void ClearLeftDrawer();
    void ClearRightDrawer();
    void ClearBottomDrawer();

    // Each present drawer takes the source's drawer of its place.
    void Assign(const TCustomItemDrawer &Source) override;
    // Copies of the left, right and bottom drawers' elements, in that order.
    void Draw();

private:
    void Free(TContourDrawer *&D);
    bool FOwnObjects;
    TContourDrawer *FLeftDrawer = nullptr;
    TContourDrawer *FRightDrawer = nullptr;
    TContourDrawer *FBottomDrawer = nullptr;
    std::vector<std::unique_ptr<TContourDrawer>> FOwned;
};

} // namespace drawings
