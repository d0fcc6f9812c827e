// Stretching the edited contour by dragging what lies inside a window (an
// axis-parallel rectangle picked by two corners):
// - the elastic move moves the element ends inside the window, so elements
//   crossing its border stretch;
// - the elastic thread cuts the contour at the window border, translates the
//   inside and joins every crossing again by a straight connecting line;
// - the angular thread rotates the inside about a base point and joins the
//   crossings by arcs about that point.
// Every tool repeats window, base point, (direction,) new position; each
// commit is one history step.
#pragma once

#include "editing/ContourSubAction.h"

#include <memory>
#include <vector>

enum TElasticActionState { easRectStart, easRectEnd, easPointFrom, easPointFromDir, easPointTo };

class TElasticMoveSubAction : public TObjListEditSubAction
{
public:
    using TObjListEditSubAction::TObjListEditSubAction;
    QString ClassName() const override { return QStringLiteral("TElasticMoveSubAction"); }
    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    // Collects what the window with corners ARectStart, ARectEnd affects.
    virtual void SelectByWindow(const T2DPoint &ARectStart, const T2DPoint &ARectEnd);
    // Rebuilds the preview for the displacement Delta.
    virtual void MoveElems(const T2DPoint &Delta);
    // Writes the preview into the edited contour: one history step.
    virtual void ApplyMove();

    TElasticActionState State() const noexcept { return FState; }
    IDynFloat *DxField() const noexcept { return FDx; }
    IDynFloat *DyField() const noexcept { return FDy; }
    const T2DElemList &SourceElems() const noexcept { return FSourceElems; }
    const T2DPoint &PointFrom() const noexcept { return FPointFrom; }
    const T2DPoint &PointFromDir() const noexcept { return FPointFromDir; }

protected:
    // The window corners in order (Min, Max).
    void WindowBox(T2DPoint &Min, T2DPoint &Max) const;

    // Copies of the caught elements as they were before the move.
    T2DElemList FSourceElems;
    TElasticActionState FState = easRectStart;
    T2DPoint FRectStart{0, 0};
    T2DPoint FRectEnd{0, 0};
    T2DPoint FPointFrom{0, 0};
    IDynFloat *FDx = nullptr;
    IDynFloat *FDy = nullptr;
    // The initial direction, relative to FPointFrom.
    T2DPoint FPointFromDir{0, 0};
    bool FNeedFromDir = false;

private:
    void SetState(TElasticActionState AState);
    void FinishMove();
    void DeltaChanged(IDynControl *Sender);
};

class TElasticThreadSubAction : public TElasticMoveSubAction
{
public:
    using TElasticMoveSubAction::TElasticMoveSubAction;
    QString ClassName() const override { return QStringLiteral("TElasticThreadSubAction"); }
    void Created() override;
    void DoneAction() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void SelectByWindow(const T2DPoint &ARectStart, const T2DPoint &ARectEnd) override;
    void MoveElems(const T2DPoint &Delta) override;
    void ApplyMove() override;

    const T2DElemList &WindowElems() const noexcept { return FWindowElems; }
    const T2DElemList &NewContour() const noexcept { return FNewContour; }
    const T2DElemList &StaticPart() const noexcept { return FStaticPart; }
    const T2DElemList &DynamicPart() const noexcept { return FDynamicPart; }

protected:
    // A point where a moving piece meets the window border, with that piece.
    struct TBorderPoint
    {
        T2DPoint P;
        const T2DElement *Piece;
    };
    // Whether a line or arc is stretched rather than cut (with the rule's data).
    using TSkipRule = bool (*)(const T2DElement &, const void *);
    // The ends on the window border of the moving pieces that are not
    // stretched instead (Skip), where a piece that stays ends too: only
    // there does the contour cross the border and need a connecting piece.
    void CollectBorderPoints(TSkipRule Skip, const void *Ctx, std::vector<TBorderPoint> &Points) const;
    // Appends copies of the caught elements that Stretched takes, their ends
    // inside the window mapped by M; none shorter than the tolerance.
    void AddStretched(TSkipRule Stretched, const void *Ctx, const T2DMatrix &M);
    bool OnBorder(const T2DPoint &P) const;
    bool InWidenedWindow(const T2DPoint &P) const;

    // The contour's elements caught by the window (not owned).
    T2DElemList FWindowElems;
    T2DElemList FStaticPart;
    T2DElemList FDynamicPart;
    T2DElemList FNewContour;
};

class TAngleElasticThreadSubAction : public TElasticThreadSubAction
{
public:
    using TElasticThreadSubAction::TElasticThreadSubAction;
    QString ClassName() const override { return QStringLiteral("TAngleElasticThreadSubAction"); }
    void Created() override;
    void DoneAction() override;
    void SelectByWindow(const T2DPoint &ARectStart, const T2DPoint &ARectEnd) override;
    void MoveElems(const T2DPoint &Delta) override;

    // The reference arc of the last preview (nil before the first).
    const T2DArc *OldArc() const noexcept { return FOldArc.get(); }

private:
    std::unique_ptr<T2DArc> FOldArc;
};
