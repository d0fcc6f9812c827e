// The equidistant tool of the contour editor: a picked contour offset by a
// constant distance towards the cursor, with sharp or rounded corners,
// traced as one contour; optionally it replaces its source.
#pragma once

#include "editing/ContourSelectTools.h"
#include "geometry/Geometry2DElemList.h"

// Corner joints of the offset, as the tool stores them under "Mode".
enum class TEquidistantCorner : int { Rounded = 0, Sharp = 1 };

// Fills Dest (emptied first; it must own its elements) with the offset of
// Source by |Distance| on the side of RefPoint. Source is chained first and
// turned so that RefPoint lies on its left: a closed contour around RefPoint
// runs counter-clockwise, one not around it clockwise; an open chain is
// reversed when the segment from just left of its element nearest to
// RefPoint to RefPoint crosses it an odd number of times; a single circle
// keeps its direction. Dest stays empty when nothing remains.
void BuildEquidistant(const T2DElemList &Source, const T2DPoint &RefPoint, double Distance, TEquidistantCorner Corner,
                      T2DElemList &Dest);

// Picks one contour, then, once "Закончить" confirms it, follows the cursor
// with the offset; a click (or a typed distance) adds it as one history step.
class TEquidistantSubAction : public TSelectContourSubAction
{
public:
    using TSelectContourSubAction::TSelectContourSubAction;
    QString ClassName() const override { return QStringLiteral("TEquidistantSubAction"); }

    void Created() override;
    void DoneAction() override;
    void SaveData(TXmlNode *Node) override;
    void LoadData(TXmlNode *Node) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void UpdateHint() override;
    void SelectModeChanged(IDynControl *Sender) override;

    // Confirms the picked contour (the "Закончить" command).
    void Confirm(IDynControl *Sender = nullptr);

    TEquidistantCorner Mode() const noexcept { return TEquidistantCorner(FMode); }
    bool Confirmed() const noexcept { return FSrcSelected; }
    const T2DElemList &Dest() const noexcept { return FDest; }
    IDynFloat *OffsetField() const noexcept { return FOffset; }
    IDynButton *CornerButton() const noexcept { return FModeCorner; }
    IDynButton *RoundingButton() const noexcept { return FModeRounding; }
    IDynButton *RemoveSrcButton() const noexcept { return FRemoveSrc; }
    IDynButton *ApplyButton() const noexcept { return FApply; }

private:
    void OffsetChanged(IDynControl *Sender);
    void ModeChanged(IDynControl *Sender);
    void SetMode(int Mode);

    T2DElemList FDest;
    IDynFloat *FOffset = nullptr;
    IDynButton *FModeCorner = nullptr;
    IDynButton *FModeRounding = nullptr;
    IDynButton *FRemoveSrc = nullptr;
    IDynButton *FApply = nullptr;
    int FMode = 0;
};
