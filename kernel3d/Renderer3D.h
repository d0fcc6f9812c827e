// The renderer contract: the view state of one drawing pass (camera,
// matrices, colours, draw mode), the selection-state stack and the pass over
// the designer's model. The OpenGL and ray-cast renderers derive from it and
// implement the primitives; the null renderer draws nothing but still runs the
// preparation of a pass (build requests, draw order), so that a model built
// off screen is ready to be shown.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/Viewport3D.h"
#include "geometry/Geometry3D.h"

#include <QString>

#include <memory>
#include <vector>

class QImage;
class TCamera3D;
class TCustomTexture;
class TFont3D;
class TMaterial;
class TTriangleList;
class TTriMesh;
class TVectorList;
class TVector2fList;

enum TRendererMode : uint8_t { rmLines, rmFill, rmLinesFill };
// Ordered: a later state dominates.
enum TRenderObjectState : uint8_t { rosNormal, rosSelected, rosHighlighted };

inline constexpr uint32_t clDefaultColor = 0x20000000;

class TRenderer : public TObject
{
public:
    TRenderer();
    ~TRenderer() override;
    TRenderer(const TRenderer &) = delete;
    TRenderer &operator=(const TRenderer &) = delete;

    TDesigner3D *Designer() const noexcept { return FDS; }
    TDesigner3D *DS() const noexcept { return FDS; }
    void SetDesigner(TDesigner3D *AValue) noexcept { FDS = AValue; }

    TRendererMode Mode() const noexcept { return FMode; }
    void SetMode(TRendererMode Value) noexcept { FMode = Value; }
    TCamera3D *Camera() const noexcept { return FCamera; }
    uint32_t LinesColor() const noexcept { return FLinesColor; }
    uint32_t HighlightedColor() const noexcept { return FHighlightedColor; }
    uint32_t SelectionColor() const noexcept { return FSelectionColor; }
    TModelDrawMode DrawMode() const noexcept { return FDrawMode; }
    const TVector3d &ViewPos() const noexcept { return FViewPos; }
    const TVector3d &ViewDir() const noexcept { return FViewDir; }
    const TMatrix4 &ModelViewMatrix() const noexcept { return FModelViewMatrix; }
    const TMatrix4 &ProjectionMatrix() const noexcept { return FProjectionMatrix; }
    const TMatrix4 &TransformMatrix() const noexcept { return FTransformMatrix; }
    bool DraftRender() const noexcept { return FDraftRender; }
    void SetDraftRender(bool Value) noexcept { FDraftRender = Value; }
    TMaterial *SelectedMaterial() const noexcept { return FSelectedMaterial; }
    void SetSelectedMaterial(TMaterial *Value);
    bool DrawNullMaterialAsDefault() const noexcept { return FDrawNullMaterialAsDefault; }
    void SetDrawNullMaterialAsDefault(bool Value);
    // The material of surfaces without one ("~$$$Null$$$", red); setting it
    // copies the values of Value.
    TMaterial *NullMaterial() const noexcept { return FNullMaterial.get(); }
    void SetNullMaterial(const TMaterial *Value);
    TFont3D *Font() { return GetFont(); }
    virtual TFont3D *GetFont() { return FFont.get(); }
    bool ForceGreyLinesColor() const noexcept { return FForceGreyLinesColor; }
    void SetForceGreyLinesColor(bool AValue) noexcept { FForceGreyLinesColor = AValue; }
    int LockLevel() const noexcept { return FLockLevel; }
    void LockUpdate() noexcept { ++FLockLevel; }
    void UnLockUpdate() noexcept { --FLockLevel; }
    double LineWidth() const noexcept { return FLineWidth; }
    bool ModelChanged() const noexcept { return FModelChanged; }
    void SetModelChanged() noexcept { FModelChanged = true; }
    bool ViewRotated() const noexcept { return FViewRotated; }
    // True while a pass draws (objects then push their matrix and colour
    // through BeginObject / EndObject).
    virtual bool Rendering() const noexcept { return FRendering; }

    TRenderObjectState State() const noexcept { return FSelState.back(); }
    // Pushes the state that NewState gives on top of the current one:
    // highlighted always wins, selected upgrades normal, normal keeps.
    TRenderObjectState PushState(TRenderObjectState NewState);
    // The bottom entry stays.
    void PopState() noexcept;
    int StateDepth() const noexcept { return static_cast<int>(FSelState.size()); }

    // --- the pass -------------------------------------------------------------
    virtual void PrepareView(TViewport3D *Viewport);
    virtual void ResetModelChanged() { FModelChanged = false; }
    virtual void Repaint() {}
    virtual void Update() {}
    virtual void SetLineWidth(double Value) { FLineWidth = Value; }
    virtual void DrawObject(TObject3D *Obj);
    virtual void DrawModel();
    virtual void DrawTemp();
    virtual void DrawSelection();
    virtual void DrawHighlights();

    // --- primitives -------------------------------------------------------------
    // Point pairs 2k, 2k+1 as separate segments.
    virtual void DrawLines(const TVectorList &Lines) = 0;
    virtual void DrawLines(const TVector2fList &Lines) = 0;
    virtual void DrawTriangles(TTriangleList *Triangles) = 0;
    virtual void DrawMesh(TTriMesh *Mesh) = 0;
    virtual void SetMaterial(TMaterial *Mt) = 0;
    virtual void SetColor(uint32_t Color, double Transparency) = 0;
    void SetColor(uint32_t Color) { SetColor(Color, 0); }
    // Shows Body for Time milliseconds, then frees it.
    virtual void FlashBody(TObject3DPtr Body, uint32_t Time);
    virtual bool GetTextureData(TMaterial *, int &, int &, std::vector<uint8_t> &) { return false; }
    // A texture of a picture file or of a picture; the caller (the material
    // it is cached in) owns it. The base makes a plain texture object.
    virtual std::unique_ptr<TCustomTexture> AddTexture(const QString &FileName, bool Tile);
    virtual std::unique_ptr<TCustomTexture> AddTexture(const QImage &Bitmap, bool Tile);

    // Draws Obj alone with its world placement, without the tree's draw order.
    void DrawObj(TObject3D *Obj);
    // A copy of TriList in world coordinates flashed as a temporary mesh.
    void FlashTriList(const TTriangleList *TriList, uint32_t Time);
    // Stroke text of the font in the system code page; Angle is the slant of
    // upright strokes in radians (pi/2 upright). Drawn only during a pass.
    void DrawText(const TVector3d &Pos, const QString &Text, double Size, double Angle);
    void DrawText(const QString &Text, double Size, double Angle) { DrawText(ZeroVector, Text, Size, Angle); }
    void DrawText(double X, double Y, const QString &Text, double Size, double Angle)
    {
        DrawText(TVector3d(X, Y, 0), Text, Size, Angle);
    }
    double TextLength(const QString &Text, double Size, double Angle);
    // A filled pass without depth test, then an outline pass of width 2; the
    // depth test is left as it was found.
    void DrawHighlighted(TObject3D *Obj, uint32_t Color, double Transparency);

    // --- output hooks of a pass (the GL renderer issues the matching calls) --------
    // Around one object's Draw while Rendering: M multiplied onto the current
    // matrix and, when HasColor, Color (0x00BBGGRR) as the current colour.
    virtual void BeginObject(const TMatrix4 &, bool /*HasColor*/, uint32_t /*Color*/) {}
    virtual void EndObject(bool /*HasColor*/) {}
    // Polygons drawn filled or as outlines.
    virtual void SetPolygonFill(bool /*Fill*/) {}
    virtual void SetDepthTest(bool /*Enabled*/) {}
    // Whether depth testing is on now, so that a pass that switches it off
    // can put it back.
    virtual bool DepthTest() { return true; }

protected:
    void SetRendering(bool Value) noexcept { FRendering = Value; }

    TRendererMode FMode = rmFill;
    TDesigner3D *FDS = nullptr;
    TCamera3D *FCamera = nullptr;
    uint32_t FLinesColor = 0, FHighlightedColor = 0, FSelectionColor = 0;
    TModelDrawMode FDrawMode = dmShade;
    TVector3d FViewPos{}, FViewDir{};
    TMatrix4 FModelViewMatrix = IdentityMatrix, FProjectionMatrix = IdentityMatrix, FTransformMatrix = IdentityMatrix;

private:
    std::unique_ptr<TFont3D> FFont;
    std::unique_ptr<TMaterial> FNullMaterial;
    std::vector<TRenderObjectState> FSelState;
    bool FDraftRender = false;
    TMaterial *FSelectedMaterial = nullptr;
    bool FDrawNullMaterialAsDefault = true;
    bool FForceGreyLinesColor = false;
    int FLockLevel = 0;
    double FLineWidth = 1;
    bool FModelChanged = false;
    bool FViewRotated = false;
    bool FRendering = false;
};

// The renderer of a designer without a view: every primitive does nothing,
// a pass only prepares the model.
class TNullRenderer : public TRenderer
{
public:
    void Update() override;
    void DrawLines(const TVectorList &) override {}
    void DrawLines(const TVector2fList &) override {}
    void DrawTriangles(TTriangleList *) override {}
    void DrawMesh(TTriMesh *) override {}
    void SetMaterial(TMaterial *) override {}
    void SetColor(uint32_t, double) override {}
};
