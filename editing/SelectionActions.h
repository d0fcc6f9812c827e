// Selecting model objects with the mouse, and dragging lights.
//
// A click selects the object under the cursor (mapped through GetSelectObj,
// so that a part may stand for its panel or block); Shift or Ctrl toggles
// it. A drag with Shift or Ctrl, or any drag in a fixed projection, draws a
// selection window: dragged to the right it selects what lies wholly inside
// (a window), dragged to the left what it touches (crossing). Lights are
// picked by their markers; TMoveLightAction drags a light or its target.
#pragma once

#include "editing/BaseAction.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Viewport3D.h"

class TLightSource;

class TSelectionAction : public TBaseAction
{
public:
    // The pick ray: auxiliary lines are hit only when asked for.
    class TSelectRay : public TRayInfo
    {
    public:
        bool SelectAuxLines = false;
        bool Admits(const TObject3D *Obj) const override;
        bool CanIntersect(const TObject3D *Obj) const override;
    };

    using TBaseAction::TBaseAction;
    ~TSelectionAction() override;

    QString ClassName() const override;

    bool SelectObjects() const noexcept { return FSelectObjects; }
    void SetSelectObjects(bool AValue) noexcept { FSelectObjects = AValue; }
    bool SelectLights() const noexcept { return FSelectLights; }
    void SetSelectLights(bool AValue) noexcept { FSelectLights = AValue; }
    // The last light pick hit the light's target point.
    bool SelectLightTarget() const noexcept { return FSelectLightTarget; }
    TObject3D *ObjUnderCursor() const noexcept { return FObjUnderCursor; }
    void SetObjUnderCursor(TObject3D *AValue) noexcept { FObjUnderCursor = AValue; }
    bool SelectByWindow() const noexcept { return FSelectByWindow; }

    // Nothing calls it; descendants may.
    virtual bool SelectionHook();
    // Sets Selected of every object the rectangle (window pixels) takes to
    // Select: given left to right a window (wholly inside), right to left a
    // crossing rectangle (any point inside). Then a repaint.
    virtual void SelectByRect(const TRect &Rect, bool Select);
    // Told after a click changed the selection (Obj may be nil).
    virtual void ObjectSelected(TObject3D *Obj);
    // The object a pick of Obj selects: the options' choice.
    virtual TObject3D *GetSelectObj(TObject3D *Obj);

    // The pick of a click at (X, Y).
    void SelectAt(int X, int Y, TShiftState Shift);

    void Created() override;
    void DoneAction() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick(TMouseButton Button, int X, int Y) override;
    void Paint2D() override;
    void SelectionChanged(TObject3D *Obj) override;
    void OptionsChanged() override;

protected:
    void SetSelectLightTarget(bool AValue) noexcept { FSelectLightTarget = AValue; }

private:
    // Whether the model point lies strictly inside the rectangle on screen.
    struct TRectTest;
    bool TestObject(const TRectTest &T, TObject3D *Obj, bool Window) const;
    void WalkRect(const TRectTest &T, T3DObjectList *List, bool Window, bool Select);

    bool FSelectObjects = false;
    bool FSelectLights = false;
    bool FSelectOnMouseUp = false;
    bool FSelectLightTarget = false;
    TObject3D *FObjUnderCursor = nullptr;   // not owned
    bool FObjAlreadySelect = false;
    bool FSelectByWindow = false;
    TVector3d FSelectWindowPos1{0, 0, 0};
    bool FSelectionUsingShift = true;
    std::unique_ptr<TSelectRay> FTempRay;
};

class TMoveLightAction : public TSelectionAction
{
public:
    using TSelectionAction::TSelectionAction;

    QString ClassName() const override;

    // A dragged target point lands on the model surface under the mouse.
    bool SmartTargetPoint() const noexcept { return FSmartTargetPoint; }
    void SetSmartTargetPoint(bool AValue) noexcept { FSmartTargetPoint = AValue; }
    TLightSource *MoveLight() const noexcept { return FMoveLight; }

    void Created() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool FSmartTargetPoint = false;
    bool FMoveStarted = false;
    TLightSource *FMoveLight = nullptr;   // not owned
};
