#include "kernel3d/Designer3D.h"

#include "kernel3d/C3DInterface.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"

#include <algorithm>

TDesigner3D::TDesigner3D(TRenderer *ARender)
    : FUIDGen(std::make_unique<TUIDGenerator>()), FLayerList(std::make_unique<TList3D>())
{
    if (!ARender) {
        FOwnRender = std::make_unique<TNullRenderer>();
        ARender = FOwnRender.get();
    }
    FRender = ARender;
    FRender->SetDesigner(this);
    FMtList = std::make_unique<TMaterialList>(FRender);
    T3DPtr<TModel3D> model = TObject3D::Create<TModel3D>(this);
    model->SetName(QStringLiteral("Model"));
    FModel = model.release();
    FActiveRoot = FModel;
}

TDesigner3D::~TDesigner3D()
{
    // The model goes before the generator its objects are registered in.
    TObject3DDelete()(FModel);
    FModel = nullptr;
    FActiveRoot = nullptr;
    FMtList.reset();
}

TObject3D *TDesigner3D::FindObject(int ID) const noexcept
{
    return FUIDGen->GetObjectByID(ID);
}

TObject3D *TDesigner3D::FindObject(const T3DObjectClass *ObjClass) const noexcept
{
    return FUIDGen->FindObject(ObjClass);
}

void TDesigner3D::SetModelAccuracy(double AValue) noexcept
{
    FModelAccuracy = std::clamp(AValue, 0.001, 1.0);
}

void TDesigner3D::SetC3D(bool AValue)
{
    if (AValue == FC3D)
        return;
    FC3D = AValue && LoadC3DAPI();
    FModel->Build();
}
