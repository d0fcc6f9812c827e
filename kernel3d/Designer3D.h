// The controller of one 3D scene: it owns the model, the identities, the
// layers, the lights, the viewports with their cameras, the overlay canvas and
// a GLU tessellator, links to a renderer and holds the drawing settings and
// the hooks through which views and tools draw. Every view has its own
// designer, and so has a preview build on a worker thread: nothing here is
// shared between designers.
#pragma once

#include "geometry/Geometry3D.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Viewport3D.h"
#include "kernel3d/Snapping3D.h"
#include "geometry/Geometry3D.h"
#include "platform/Events.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TAppEnvironment;
class TCamera3D;
class TViewport3D;
class TGLCanvas;
class IGLOverlay;
class TLightSource;
class TLightSourceList;
class TParamAnchor;
class TRayInfo;
class TMaterial;
class TMaterialList;
class TList3D;
struct TPlane;
struct GLUtesselator;

using T2DPaintEvent = TMethod<TGLCanvas *>;
using TRenderEvent = TMethod<TRenderer *>;
using TViewRenderEvent = TMethod<TViewport3D *>;
using TDesigner3DProgressEvent = TMethod<const QString &, double>;
using T3DObjectActionProc = TMethod<TObject3D *>;

class TDesigner3D : public TObject
{
public:
    // Without a renderer the designer makes a null renderer of its own. The
    // generator comes before the model, so the model root gets UID 1.
    explicit TDesigner3D(TRenderer *ARender = nullptr);
    ~TDesigner3D() override;
    TDesigner3D(const TDesigner3D &) = delete;
    TDesigner3D &operator=(const TDesigner3D &) = delete;

    // --- owned parts ------------------------------------------------------------
    TRenderer *Render() const noexcept { return FRender; }
    TUIDGenerator *UIDGen() const noexcept { return FUIDGen.get(); }
    TModel3D *Model() const noexcept { return FModel; }
    // Frees the current model and takes AModel.
    void SetModel(T3DPtr<TModel3D> AModel);
    // The layers of the model (not owned: each layer is in it for its life).
    TList3D &LayerList() const noexcept { return *FLayerList; }
    // The list that receives new objects: the model or a top-level layer.
    T3DObjectList *ActiveRoot() const noexcept { return FActiveRoot; }
    void ApplyActiveRoot(T3DObjectList *Obj) noexcept { FActiveRoot = Obj; }
    // Only the active layer's objects can be selected.
    bool AlwaysActiveCurrentLayer() const noexcept { return FAlwaysActiveCurrentLayer; }
    void SetAlwaysActiveCurrentLayer(bool AValue) noexcept { FAlwaysActiveCurrentLayer = AValue; }
    TLightSourceList *LightList() const noexcept { return FLightList.get(); }
    // The render materials of this designer's scene.
    TMaterialList *MtList() const noexcept { return FMtList.get(); }
    TGLCanvas *Canvas() const noexcept { return FCanvas.get(); }
    // The GL target of the overlay canvas: the view's context, or a recorder.
    IGLOverlay *GLTarget() const noexcept { return FGLTarget; }
    void SetGLTarget(IGLOverlay *Target) noexcept;
    GLUtesselator *GLUTesselator() const noexcept { return FGLUTesselator; }
    // Without one set, a default environment owned by the designer.
    TAppEnvironment *Environment() const;
    // Takes AValue without owning it (an owned one is freed).
    void SetEnvironment(TAppEnvironment *AValue);
    TObject *TagObject() const noexcept { return FTagObject; }
    void SetTagObject(TObject *V) noexcept { FTagObject = V; }

    // --- frame ------------------------------------------------------------------
    void Repaint();
    void Update();
    void BeginUpdate() noexcept { FCanDraw = false; }
    void EndUpdate();
    bool CanDraw() const noexcept { return FCanDraw; }
    // Scene-change notice from the model (the box changed).
    void SceneChanged()
    {
        ++FSceneChanges;
        Repaint();
    }
    int RepaintRequests() const noexcept { return FRepaintRequests; }
    int SceneChanges() const noexcept { return FSceneChanges; }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    double Aspect() const noexcept { return double(FWidth) / FHeight; }
    void SetWindowSize(int AWidth, int AHeight);
    uint32_t LastDrawTime() const noexcept { return FLastDrawTime; }
    void SetLastDrawTime(uint32_t V) noexcept { FLastDrawTime = V; }
    int AnimateTime() const noexcept { return FAnimateTime; }
    void SetAnimateTime(int V) noexcept { FAnimateTime = V; }
    // Milliseconds of a monotonic clock; tests may put their own clock in.
    uint32_t TickCount() const;
    void SetTickSource(std::function<uint32_t()> Source) { FTickSource = std::move(Source); }
    void GLWriteLog(const QString &Str) const;

    // --- viewports and camera -------------------------------------------------------
    TViewport3D *ActiveViewport() const noexcept { return FActiveViewport; }
    void SetActiveViewport(TViewport3D *Value);
    int ViewportCount() const noexcept { return static_cast<int>(FViewPorts.size()); }
    TViewport3D *Viewports(int Index) const;
    TCamera3D *Camera() const noexcept;
    const TNotifyEvent &OnCameraChange() const noexcept { return FOnCameraChange; }
    void SetOnCameraChange(const TNotifyEvent &E) noexcept { FOnCameraChange = E; }
    // The viewport whose pixels (PixelRect) hold the window pixel x, y (y
    // downward); the maximized active one anywhere; nil outside every one.
    TViewport3D *ViewportAtPos(int x, int y) const;
    TViewport3D *AddViewport();
    void SaveViewports(TXBSNode *Node) const;
    void LoadViewports(TXBSNode *Node);
    void MoveTo(double x, double y);
    void RotateTo(double FiDX, double FiDY);
    void SetScaleFromPoint(double NewScale, TPoint MousePos);
    void ViewAll(int Offset, bool Selection);
    bool ViewRect(int x1, int y1, int x2, int y2);
    void TranslatePosition(double Val);
    void TranslateSide(double Val);
    void TranslateHeight(double Val);
    // Every camera drops its matrices, then the view repaints.
    void CamerasChanged();

    double AngleX() const;
    void SetAngleX(double V);
    double AngleY() const;
    void SetAngleY(double V);
    double MoveX() const;
    void SetMoveX(double V);
    double MoveY() const;
    void SetMoveY(double V);
    double Scale() const;
    void SetScale(double V);
    bool Perspective() const;
    void SetPerspective(bool V);
    double PerspAspect() const;
    void SetPerspAspect(double V);
    bool Navigation() const;
    void SetNavigation(bool V);
    TVector3d NavigationPosition() const;
    void SetNavigationPosition(const TVector3d &V);
    double NavigationAngleOfView() const;
    void SetNavigationAngleOfView(double V);
    TMatrix4 CurProjectionMatrix() const;
    TMatrix4 CurModelViewMatrix() const;
    TMatrix4 CurTransformMatrix() const;
    TMatrix4 CurInvProjectionMatrix() const;
    TMatrix4 CurInvModelViewMatrix() const;
    TMatrix4 CurInvTransformMatrix() const;
    TVector3d CurViewPosition() const;
    TVector3d CurViewDirection() const;
    TVector3d ViewDirection() const { return CurViewDirection(); }

    // --- conversions ---------------------------------------------------------------
    T2DPoint ModelToScreen(const TVector3d &Pos) const;
    T2DPoint ToScreen(const TVector3d &Pos) const { return ModelToScreen(Pos); }
    TPoint ModelCoordToScreen(const TVector3d &Pos) const;
    TVector2f ModelCoordToScreen(const TVector3d &Pos, uint8_t xz) const;
    double GetPointPerspCorrection(const TVector3d &Pos) const;
    double MillimetersInPixel() const;
    void CalculateGabaritsInPixels(TPoint &Min, TPoint &Max) const;
    void GetGabarits(double &MinX, double &MaxX, double &MinY, double &MaxY, double &MinZ, double &MaxZ) const;
    // The near and far distances the model's temporary area and the lights
    // need, widening [Near, Far] as the camera's projection asks.
    void TempDepthRange(double &Near, double &Far) const;

    // --- objects and axes -----------------------------------------------------------
    TObject3D *FindObject(int ID) const noexcept;
    TObject3D *FindObject(const T3DObjectClass *ObjClass) const noexcept;
    TObject3D *GetObjectByID(int ID) const noexcept { return FindObject(ID); }
    void SaveVisibility(TList3D *List) const;
    void RestoreVisibility(const TList3D *List);
    void UpdateTextureCoord();
    TVector3d ObservedDir() const;
    TVector3d ObservedRightDir() const;
    TVector3d ObservedUpDir() const;
    void FindObservedPlane(int &XAxis, int &YAxis, int &ZAxis) const;
    void FindObservedVectors(TVector3d &XAxis, TVector3d &YAxis, TVector3d &ZAxis) const;
    void DrawCoordinateSystem(const TMatrix4 &Transform, double AxisSize, double AxisWidth);
    QString FloatToStr(double Value) const;
    QString SizeFloatToStr(double Value) const;

    // --- picking ---------------------------------------------------------------------
    void GetRayFromPoint(double xp, double yp, TVector3d &RayPos, TVector3d &RayDir) const;
    void GetRayFromPoint(double xp, double yp, TRayInfo *Ray) const;
    TRayInfo *GetHitInfo(int x, int y);
    TRayInfo *GetHitInfo(TPoint Point) { return GetHitInfo(Point.X, Point.Y); }
    bool Get3DPoint(int x, int y, TVector3d &Pos);
    bool GetPointInfo(int x, int y, TVector3d &Pos, TObject3D *&Obj, TMaterial *&Mt);
    TObject3D *Get3DObject(int x, int y);
    bool Get3DObjectAndPosition(int x, int y, TObject3D *&Obj, TVector3d &Pos);
    TVector3d Get3dPointOnPlane(double x, double y, const TVector3d &Pos) const;
    TVector3d Get3dPointOnPlaneXZ(double x, double y, const TVector3d &Pos) const;
    TVector3d Get3dPointOnCustomPlane(double x, double y, const TPlane &Plane, const TVector3d &Pos) const;
    TVector3d Get3dPointOnNearestPlane(double x, double y, const TVector3d &PlanePos) const;
    double Get3dPointOnLine(double x, double y, const TVector3d &LineStart, const TVector3d &LineDir) const;
    TVector3d Get3dPointOnLine(double x, double y, const TVector3d &LineStart, const TVector3d &LineDir,
                               uint8_t Dummy) const;
    bool IsPointVisible(const TVector3d &P, bool IgnoreDrawMode);
    bool Get3DNormal(double xp, double yp, TVector3d &Normal);
    TLightSource *GetLightAtPos(int x, int y, bool &Target);

    // --- snapping (window pixels, y downward) ------------------------------------------
    // The object of the best characteristic point of a requested type within
    // Distance of the cursor, nil when none. Distance comes in as the search
    // radius and PointType as the type that ties start from; both describe
    // the point found.
    TObject3D *FindBindingPoint(TPoint Cursor, TVector3d &Pos, TBindPointTypes Types, double &Distance,
                                TBindPointType &PointType, TParamAnchor *Anchor = nullptr,
                                const T3DPointFilter &Filter = {});
    // The best edge under Root near the cursor; with List, every edge within
    // Distance is appended to it once.
    T3DEdge *FindEdgeList(TObject3D *Root, TPoint CursorPos, double Distance, std::vector<T3DEdge *> *List,
                          const T3DEdgeFilter &Filter, bool CheckVisibility);
    T3DEdge *FindEdge(TPoint CursorPos, double SearchDistance, const T3DEdgeFilter &Filter, bool CheckVisibility);
    T3DEdge *FindEdge(TObject3D *Root, TPoint CursorPos, double SearchDistance, const T3DEdgeFilter &Filter,
                      bool CheckVisibility);
    // The nearest edge, or the nearest crossing of two edges near the cursor
    // (then Edge is nil). A negative Distance searches within 12 pixels.
    bool FindEdgeIntPoint(TPoint CursorPos, bool SkewLines, TVector3d &Pos, T3DEdge *&Edge, double Distance);
    double PointToEdgeDistance(TPoint Point, const T3DEdge *Edge) const;

    // --- settings -------------------------------------------------------------------
    uint32_t SelectionColor() const noexcept { return FSelectionColor; }
    void SetSelectionColor(uint32_t V);
    uint32_t LinesColor() const noexcept { return FLinesColor; }
    void SetLinesColor(uint32_t V);
    uint32_t AuxLinesColor() const noexcept { return FAuxLinesColor; }
    void SetAuxLinesColor(uint32_t V);
    uint32_t PlaneLinesColor() const noexcept { return FPlaneLinesColor; }
    void SetPlaneLinesColor(uint32_t V);
    uint32_t GreyLinesColor() const noexcept { return FGreyLinesColor; }
    void SetGreyLinesColor(uint32_t V);
    uint32_t SelectionLinesColor() const noexcept { return FSelectionLinesColor; }
    void SetSelectionLinesColor(uint32_t V);
    uint32_t HighlightedColor() const noexcept { return FHighlightedColor; }
    void SetHighlightedColor(uint32_t V);
    double GreyLinesWidth() const noexcept { return FGreyLinesWidth; }
    void SetGreyLinesWidth(double V) noexcept { FGreyLinesWidth = V; }
    double LinesWidth() const noexcept { return FLinesWidth; }
    void SetLinesWidth(double V) noexcept { FLinesWidth = V; }
    bool BoundingBoxSelection() const noexcept { return FBoundingBoxSelection; }
    void SetBoundingBoxSelection(bool V);
    bool DrawLimits() const noexcept { return FDrawLimits; }
    void SetDrawLimits(bool V) noexcept { FDrawLimits = V; }
    TModelDrawMode DrawMode() const;
    void SetDrawMode(TModelDrawMode V);
    const TMatrix4 &CoordinateSystem() const noexcept { return FCoordinateSystem; }
    void SetCoordinateSystem(const TMatrix4 &V);
    bool CoordinateSystemVisible() const noexcept { return FCoordinateSystemVisible; }
    void SetCoordinateSystemVisible(bool V);
    bool DrawInvisibleLines() const noexcept { return FDrawInvisibleLines; }
    void SetDrawInvisibleLines(bool V);
    bool LineSmooth() const noexcept { return FLineSmooth; }
    void SetLineSmooth(bool V);
    double SceneAmbient() const noexcept { return FSceneAmbient; }
    void SetSceneAmbient(double V);
    bool DrawObjectsTransparent() const noexcept { return FDrawObjectsTransparent; }
    void SetDrawObjectsTransparent(bool V);
    double ObjectsTransparency() const noexcept { return FObjectsTransparency; }
    void SetObjectsTransparency(double V);
    double ModelAccuracy() const noexcept { return FModelAccuracy; }
    // Limited to 0.001 .. 1; the model rebuilds its objects.
    void SetModelAccuracy(double AValue);
    bool QualityLighting() const noexcept { return FQualityLighting; }
    void SetQualityLighting(bool V);
    bool IgnoreButtMaterial() const noexcept { return FIgnoreButtMaterial; }
    void SetIgnoreButtMaterial(bool V) noexcept { FIgnoreButtMaterial = V; }
    int PrecisionDigitsCount() const noexcept { return FPrecisionDigitsCount; }
    void SetPrecisionDigitsCount(int V);
    int SizeDigitsCount() const noexcept { return FSizeDigitsCount; }
    void SetSizeDigitsCount(int V) noexcept { FSizeDigitsCount = V; }

    // --- hooks ------------------------------------------------------------------------
    T2DPaintEvent On2DPaint, On2DPaintForAction;
    TDesigner3DProgressEvent OnProgress;
    TRenderEvent AfterDrawModel, AfterDrawModelForAction, AfterDrawModelForProperties;
    TRenderEvent BeforeDrawModel, BeforeDrawModelForAction;
    TViewRenderEvent OnDrawView2D, OnDrawView2DAction;

    // Bodies are built through the external solid-modelling kernel. Switching
    // on loads its library and stays off when that fails; either way the
    // model is rebuilt.
    bool C3D() const noexcept { return FC3D; }
    void SetC3D(bool AValue);
    // Told of a body whose build through that kernel failed.
    TMethod<TObject3D *> C3DBuildError;

private:
    friend class TViewport3D;
    friend class TCamera3D;
    void AddViewport(TViewport3D *V);
    void RemoveViewport(TViewport3D *V) noexcept;
    void CameraChanged(TCamera3D *Camera);
    void FreeViewports() noexcept;

    std::unique_ptr<TRenderer> FOwnRender;
    TRenderer *FRender = nullptr;
    GLUtesselator *FGLUTesselator = nullptr;
    std::unique_ptr<TUIDGenerator> FUIDGen;
    TViewport3D *FActiveViewport = nullptr;
    // A viewport joins in its constructor and leaves (released, not freed)
    // in its destructor; freed last to first.
    std::vector<std::unique_ptr<TViewport3D>> FViewPorts;
    TModel3D *FModel = nullptr;              // owned: freed before the generator
    std::unique_ptr<TList3D> FLayerList;
    T3DObjectList *FActiveRoot = nullptr;
    bool FAlwaysActiveCurrentLayer = false;
    std::unique_ptr<TMaterialList> FMtList;
    std::unique_ptr<TLightSourceList> FLightList;
    std::unique_ptr<TGLCanvas> FCanvas;
    IGLOverlay *FGLTarget = nullptr;
    uint32_t FLastDrawTime = 0;
    int FWidth = 100, FHeight = 100;
    uint32_t FSelectionColor = 0xFF5555;
    uint32_t FLinesColor = 0;
    uint32_t FAuxLinesColor = 0x00FF00;
    uint32_t FPlaneLinesColor = 0x808000;
    uint32_t FGreyLinesColor = 0xA0A0A0;
    uint32_t FSelectionLinesColor = 0xFF0000;
    uint32_t FHighlightedColor = 0x0000FF;
    double FGreyLinesWidth = 1, FLinesWidth = 1;
    bool FBoundingBoxSelection = false;
    bool FDrawLimits = true;
    TMatrix4 FCoordinateSystem = IdentityMatrix;
    bool FCoordinateSystemVisible = true;
    bool FDrawInvisibleLines = true;
    bool FLineSmooth = false;
    bool FCanDraw = true;
    double FSceneAmbient = 0.5;
    bool FDrawObjectsTransparent = false;
    double FObjectsTransparency = 0.6;
    TNotifyEvent FOnCameraChange;
    double FModelAccuracy = 0.25;
    bool FQualityLighting = false;
    bool FIgnoreButtMaterial = false;
    int FPrecisionDigitsCount = 0;
    int FSizeDigitsCount = 0;
    int FAnimateTime = 250;
    TAppEnvironment *FEnvironment = nullptr;
    mutable std::unique_ptr<TAppEnvironment> FOwnEnvironment;
    int FRepaintRequests = 0;
    int FSceneChanges = 0;
    bool FC3D = false;
    TObject *FTagObject = nullptr;
    std::function<uint32_t()> FTickSource;
};
