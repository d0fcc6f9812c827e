/*
 * Holds the settings shared by the actions of one 3D view and tells a listener when some of them
 * change. Four setters store their value and then go through Changed, which does nothing while no
 * handler is set; the zoom factor is stored silently. The projection calls keep no state here and
 * work on the designer's current camera.
 */
#include "editing/ActionOptions.h"

#include "editing/ScriptOptions.h"
#include "kernel3d/Designer3D.h"

#include <algorithm>

TActionOptions::TActionOptions(TDesigner3D *AGL, TActionDataStorage *AStorage, IFurnMaterialBase *AMaterials)
    : FDS(AGL), FStorage(AStorage), FMaterials(AMaterials)
{
}

TActionOptions::~TActionOptions() = default;

void TActionOptions::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TActionOptions::SetActionMode(TActionMode Value)
{
    FActionMode = Value;
    Changed();
}

void TActionOptions::SetCaptureDistance(double Value)
{
    FCaptureDistance = Value;
    Changed();
}

void TActionOptions::SetCaptureRectWidth(double Value)
{
    FCaptureRectWidth = Value;
    Changed();
}

void TActionOptions::SetCaptureRectColor(uint32_t Value)
{
    FCaptureRectColor = Value;
    Changed();
}

void TActionOptions::SetScaleFactor(double Value)
{
    FScaleFactor = std::clamp(Value, 0.1, 10.0);
}

std::unique_ptr<TScriptOptions> TActionOptions::CreateScriptOptions()
{
    return std::make_unique<TScriptOptions>();
}

TProjection3d TActionOptions::GetProjection3d()
{
    return FDS->Camera()->Projection();
}

void TActionOptions::DoSetProjection3d(TProjection3d Value)
{
    TCamera3D *cam = FDS->Camera();
    if (Value == p3dAllowRotate) {
        cam->SetFixedProjection(false);
        return;
    }
    // With the swap on, a request for p3dAutoLeft reaches the camera as p3dAutoRight; views
    // outside these four pass unchanged.
    if (MiddleButtonInvDir) {
        switch (Value) {
        case p3dAutoLeft: Value = p3dAutoRight; break;
        case p3dAutoRight: Value = p3dAutoLeft; break;
        case p3dAutoTop: Value = p3dAutoBottom; break;
        case p3dAutoBottom: Value = p3dAutoTop; break;
        default: break;
        }
    }
    cam->BeginAnimate();
    try {
        cam->SetProjection(Value);
    } catch (...) {
        // Balances BeginAnimate when SetProjection throws, so the camera is not left inside an
        // open animation.
        cam->EndAnimate();
        throw;
    }
    cam->EndAnimate();
}

TObject3D *TActionOptions::GetSelectObj(TObject3D *Obj)
{
    return Obj;
}

bool TActionOptions::SelectFurniture(TFurnitureInfo *)
{
    return false;
}

void TActionOptions::UpdateContent() {}
