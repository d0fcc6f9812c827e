// The designer as the object tree sees it: it owns the identity generator,
// the model root and the renderer, and takes repaint and scene-change
// requests. The view side (viewports, cameras, lights, materials, picking)
// builds on this class.
#pragma once

#include "geometry/Geometry3D.h"
#include "kernel3d/Kernel3DIDs.h"

#include <memory>

class TAppEnvironment;
class TMaterialList;

class TDesigner3D : public TObject
{
public:
    // Creates the generator first, then the model root (so the root gets
    // UID 1 and its temporary area UID 2). Without a renderer a null
    // renderer owned by the designer is used.
    explicit TDesigner3D(TRenderer *ARender = nullptr);
    ~TDesigner3D() override;
    TDesigner3D(const TDesigner3D &) = delete;
    TDesigner3D &operator=(const TDesigner3D &) = delete;

    TUIDGenerator *UIDGen() const noexcept { return FUIDGen.get(); }
    TModel3D *Model() const noexcept { return FModel; }
    TRenderer *Render() const noexcept { return FRender; }
    TAppEnvironment *Environment() const noexcept { return FEnvironment; }
    // The layers of the model (not owned: each layer is in it for its life).
    TList3D &LayerList() const noexcept { return *FLayerList; }
    // The list that receives new objects: the model or a top-level layer.
    T3DObjectList *ActiveRoot() const noexcept { return FActiveRoot; }
    void ApplyActiveRoot(T3DObjectList *Obj) noexcept { FActiveRoot = Obj; }
    // Only the active layer's objects can be selected.
    bool AlwaysActiveCurrentLayer() const noexcept { return FAlwaysActiveCurrentLayer; }
    void SetAlwaysActiveCurrentLayer(bool AValue) noexcept { FAlwaysActiveCurrentLayer = AValue; }
    // The render materials of this designer's scene.
    TMaterialList *MtList() const noexcept { return FMtList.get(); }
    // The direction the active camera looks in (world axes); the view side
    // overrides it, a designer without a view looks down the z axis.
    virtual TVector3d ViewDirection() const { return TVector3d(0, 0, -1); }
    // Whether the active camera projects in perspective (view side, as above).
    virtual bool Perspective() const { return false; }
    void SetEnvironment(TAppEnvironment *AValue) noexcept { FEnvironment = AValue; }

    TObject3D *FindObject(int ID) const noexcept;
    TObject3D *FindObject(const T3DObjectClass *ObjClass) const noexcept;
    TObject3D *GetObjectByID(int ID) const noexcept { return FindObject(ID); }

    // A repaint of the views is wanted.
    virtual void Repaint() { ++FRepaintRequests; }
    // Every viewport's camera is told that the scene changed.
    virtual void SceneChanged() { ++FSceneChanges; }
    int RepaintRequests() const noexcept { return FRepaintRequests; }
    int SceneChanges() const noexcept { return FSceneChanges; }

    double ModelAccuracy() const noexcept { return FModelAccuracy; }
    // Limited to 0.001 .. 1.
    void SetModelAccuracy(double AValue) noexcept;
    bool DrawLimits() const noexcept { return FDrawLimits; }
    void SetDrawLimits(bool AValue) noexcept { FDrawLimits = AValue; }
    uint32_t LinesColor() const noexcept { return FLinesColor; }
    uint32_t GreyLinesColor() const noexcept { return FGreyLinesColor; }
    uint32_t SelectionLinesColor() const noexcept { return FSelectionLinesColor; }
    uint32_t HighlightedColor() const noexcept { return FHighlightedColor; }

    // Bodies are built through the external solid-modelling kernel. Switching
    // on loads its library and stays off when that fails; either way the
    // model is rebuilt.
    bool C3D() const noexcept { return FC3D; }
    void SetC3D(bool AValue);
    // Told of a body whose build through that kernel failed.
    TMethod<TObject3D *> C3DBuildError;

private:
    std::unique_ptr<TUIDGenerator> FUIDGen;
    std::unique_ptr<TRenderer> FOwnRender;
    TRenderer *FRender = nullptr;
    TModel3D *FModel = nullptr;   // owned: freed before the generator
    std::unique_ptr<TMaterialList> FMtList;
    std::unique_ptr<TList3D> FLayerList;
    T3DObjectList *FActiveRoot = nullptr;
    bool FAlwaysActiveCurrentLayer = false;
    TAppEnvironment *FEnvironment = nullptr;
    int FRepaintRequests = 0;
    int FSceneChanges = 0;
    double FModelAccuracy = 0.25;
    bool FDrawLimits = false;
    bool FC3D = false;
    uint32_t FLinesColor = 0;
    uint32_t FGreyLinesColor = 0xA0A0A0;
    uint32_t FSelectionLinesColor = 0xFF0000;
    uint32_t FHighlightedColor = 0x0000FF;
};
