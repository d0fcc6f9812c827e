// The options that all actions of one 3D view share: snapping, ortho, grid,
// zoom and middle-button settings, the point state of the 3D cursor, and the
// events through which actions report their creation, destruction, prompt,
// cursor and context menu to the window around the view.
#pragma once

#include "core/MessageList.h"
#include "kernel3d/Camera3D.h"
#include "geometry/Geometry3D.h"
#include "platform/Events.h"

#include <QString>

#include <memory>

class IActionNotificationWindow;
class IFurnMaterialBase;
class TActionDataStorage;
class TBaseAction;
class TDesigner3D;
class TFurnitureInfo;
class TObject3D;
class TScriptOptions;

// Generation of editing behaviour chosen in the settings; stored and
// reported, nothing branches on it.
enum TActionMode : uint8_t { amVorta7, amVorta8 };

using TActionEvent = TMethod<TBaseAction *>;
using TChangeHintEvent = TMethod<const QString &, TInfoMessageKind>;
using TPopupMenuEvent = TMethod<int, int>;

// The colour that stands for the capture colour in mark drawing.
inline constexpr uint32_t clCaptureColor = 0x1FFFFFFF;

// The window that shows an action's parameter tree.
class IActionPropertiesWindow
{
public:
    virtual ~IActionPropertiesWindow() = default;
    // Nil shows nothing.
    virtual void ShowProperties(TScriptOptions *Options) = 0;
};

class TActionOptions : public TObject
{
public:
    TActionOptions(TDesigner3D *AGL, TActionDataStorage *AStorage, IFurnMaterialBase *AMaterials);
    ~TActionOptions() override;

    TDesigner3D *DS() const noexcept { return FDS; }
    TActionDataStorage *Storage() const noexcept { return FStorage; }
    IFurnMaterialBase *Materials() const noexcept { return FMaterials; }
    IActionNotificationWindow *NotifyWnd() const noexcept { return FNotifyWindow; }
    void SetNotifyWindow(IActionNotificationWindow *Value) noexcept { FNotifyWindow = Value; }

    // Fired after ActionMode, CaptureDistance, CaptureRectWidth or
    // CaptureRectColor was set.
    TNotifyEvent OnChange;
    TActionEvent AfterActionCreation, BeforeActionDestruction, AfterActionDestruction;
    TPopupMenuEvent OnPopupMenu;
    TChangeHintEvent OnChangeHint;
    TActionEvent OnChangeCursor;

    TActionMode ActionMode() const noexcept { return FActionMode; }
    void SetActionMode(TActionMode Value);
    double CaptureDistance() const noexcept { return FCaptureDistance; }
    void SetCaptureDistance(double Value);
    double CaptureRectWidth() const noexcept { return FCaptureRectWidth; }
    void SetCaptureRectWidth(double Value);
    uint32_t CaptureRectColor() const noexcept { return FCaptureRectColor; }
    void SetCaptureRectColor(uint32_t Value);
    double ScaleFactor() const noexcept { return FScaleFactor; }
    // Kept within 0.1 .. 10.
    void SetScaleFactor(double Value);

    // Plain settings.
    bool ClickOnMouseUp = false;
    bool SelectionUsingShift = true;
    bool AutomaticEditorProjection = false;
    bool ViewportMaximization = true;
    bool NumberingObjects = false;
    bool SelectAuxObjects = false;
    bool TopViewOnly = false;
    TBindPointTypes BindingTypes{bptEnd, bptMiddle, bptIntersection};
    bool CapturePoints = false;
    bool CaptureForthcomingPoints = true;
    bool Parametrization = true;
    bool DynamicHighlight = true;
    double CapturePlaneTransparency = 0;
    uint32_t CapturePlaneColor = 0;
    uint32_t CapturePlaneColor2 = 0;
    bool OrthoEnabled = true;
    // 7 degrees, from its single-precision value.
    double OrthoAngle = 0.12217304855585098;
    double OrthoStep = 0;
    bool MiddleButtonChangeView = false;
    bool MiddleButtonInvDir = false;
    bool MiddleButtonPointCapture = true;
    QString ActiveMaterial;
    double ActiveMaterialWidth = 0;
    // clCaptureColor: keep the object's colour.
    uint32_t ActiveColor = 0;
    bool GridEnabled = true;
    double GridSize = 50;
    double GridPointSize = 1;
    IActionPropertiesWindow *PropertiesWindow = nullptr;

    // The 3D cursor's point state, shared by all actions of the view.
    TVector3d FPosValue{0, 0, 0};
    bool FPointAvailable = false;
    TBindPointType FPoint3Type = bptEnd;
    bool FPointAvailableDraw = false;
    TVector3d FPos3Near{0, 0, 0};
    bool FShowNearPoint = false;

    TProjection3d Projection3d() { return GetProjection3d(); }
    void SetProjection3d(TProjection3d Value) { DoSetProjection3d(Value); }

    // A new, empty parameter tree with no owner.
    virtual std::unique_ptr<TScriptOptions> CreateScriptOptions();
    // The projection of the designer's current camera.
    virtual TProjection3d GetProjection3d();
    // p3dAllowRotate frees the camera; any other view is set on it inside
    // one camera animation (the automatic side views swapped with
    // MiddleButtonInvDir).
    virtual void DoSetProjection3d(TProjection3d Value);
    // The object a pick of Obj selects.
    virtual TObject3D *GetSelectObj(TObject3D *Obj);
    virtual bool SelectFurniture(TFurnitureInfo *Furniture);
    // The window's dependent views after an action changed the model.
    virtual void UpdateContent();

private:
    void Changed();

    TDesigner3D *FDS;
    TActionDataStorage *FStorage;
    IFurnMaterialBase *FMaterials;
    IActionNotificationWindow *FNotifyWindow = nullptr;
    TActionMode FActionMode = amVorta8;
    double FScaleFactor = 1.2;
    double FCaptureDistance = 6;
    double FCaptureRectWidth = 1.5;
    uint32_t FCaptureRectColor = 0xFF00FF;
};
