// The OpenGL renderer of a 3D view: turns the kernel's drawing calls (colours,
// materials, lines, triangle lists, meshes) into fixed-function GL state and
// primitives, runs the passes of each draw mode, sets up the lights, outlines
// chosen bodies through the stencil buffer, draws hole axes of fittings and
// flashes a body. Every GL call goes through the view's GL table, on the
// thread that owns the view's context.
#pragma once

#include "kernel3d/GLUtils.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Renderer3D.h"

#include <GL/gl.h>

#include <QString>

#include <array>
#include <memory>
#include <vector>

class QImage;
class TBoundaryContoursCache;
class TGLApi;
class TGLBackground;
class TGLDataCache;
class TLightSource;
class TLightSourceList;

// What the renderer needs of the view that owns it.
class IGLRenderHost
{
public:
    virtual ~IGLRenderHost() = default;
    // Schedules a paint of the window.
    virtual void Invalidate() = 0;
    // Whether the view has a window that can paint at once.
    virtual bool HandleAllocated() const = 0;
    // Paints the window now.
    virtual void PaintNow() = 0;
    // The view's background; null without one.
    virtual const TGLBackground *Background() const = 0;
};

// A loaded texture as the renderer binds it: the texture cache's object kept
// in a material.
class TGLTextureRef : public TCustomTexture
{
public:
    // 0 while the picture is not in video memory.
    virtual GLuint GLName() const = 0;
    // Marks the texture used in the frame being drawn.
    virtual void MarkUsed() = 0;
    // Loads the picture into video memory again.
    virtual void Reload() = 0;
    // A video texture moves on to its current frame.
    virtual void NextFrame() {}
};

// The texture store of one context (or of all views sharing one).
class IGLTextureCache
{
public:
    virtual ~IGLTextureCache() = default;
    virtual std::unique_ptr<TCustomTexture> Load(const QString &FileName, bool Tile) = 0;
    virtual std::unique_ptr<TCustomTexture> Load(const QImage &Bitmap, bool Tile) = 0;
    virtual void ClearUseMarks() = 0;
    // Drops from video memory every texture not marked used.
    virtual void UnloadUnused() = 0;
    virtual void UnloadAll() = 0;
    virtual QString DefaultTexture() const = 0;
    virtual void SetDefaultTexture(const QString &Value) = 0;
    // The picture of a material as rows of R, G, B bytes from the top down.
    virtual bool GetTextureData(const QString &Path, bool Tile, int &Width, int &Height,
                                std::vector<uint8_t> &Data) = 0;
    // Whether a video texture is loaded and playing (the view then animates).
    virtual bool HasAnimatedTextures() const { return false; }
};

// The GL values of one light source.
struct TGLLightParams
{
    std::array<GLfloat, 4> Position{}, Diffuse{};
    std::array<GLfloat, 3> SpotDirection{0, 0, -1};
    GLfloat SpotCutOff = 180, SpotExponent = 0;
    GLfloat Constant = 1, Linear = 0, Quadratic = 0;
};
TGLLightParams GLLightParams(const TLightSource &Light);

// The GL material values of SetMaterial for the colour path and the texture
// path; Selected: the renderer's state or its selected material asks for the
// selection tint.
struct TGLMaterialColors
{
    std::array<GLfloat, 4> Diffuse{}, Ambient{}, Specular{};
    GLfloat Shininess = 0;
    bool Textured = false;
};
TGLMaterialColors GLMaterialColors(const TMaterial &Mt, TRenderObjectState State, bool SelectedMaterial,
                                   uint32_t HighlightedColor, uint32_t SelectionColor);

// The colour of model lines drawn in grey over a background.
uint32_t LinesColorOverBackground(const TGLBackground &Background);

// Phase 0..1 of a flash Elapsed ms after its start; negative or above 1 when
// it is over. Time 0 repeats every 2 s without end.
double FlashPhase(uint32_t Elapsed, uint32_t Time);

class TGLRenderer : public TRenderer
{
public:
    // GL: the table of the host's context (not owned).
    TGLRenderer(IGLRenderHost *AControl, TGLApi *AGL);
    ~TGLRenderer() override;

    IGLRenderHost *Control() const noexcept { return FControl; }
    TGLApi *GL() const noexcept { return FGL; }
    // Owned or shared; null: textures are not loaded.
    IGLTextureCache *Textures() const noexcept { return FTextures; }
    void SetTextures(IGLTextureCache *Cache, bool Owns);
    QString DefaultTexture() const;
    void SetDefaultTexture(const QString &Value);
    bool NeedDraw() const noexcept { return FNeedDraw; }
    void SetNeedDraw(bool Value) noexcept { FNeedDraw = Value; }
    void SetRendering(bool Value) noexcept { TRenderer::SetRendering(Value); }
    TObject3D *FlashBodyObject() const noexcept { return FFlashBody.get(); }
    double FlashAnimationPhase() const noexcept { return FFlashAnimation; }
    // Draw the model's triangle lists from vertex buffers (sets per
    // material) instead of vertex by vertex; on by default. Each pass first
    // walks the model without drawing to learn which meshes it reaches and
    // how (state, colour, line width); the buffers draw those, and the
    // walk that follows draws all the rest as before: selected and
    // highlighted meshes, transparent or selected materials, lines, texts,
    // silhouettes, meshes reached through clones, the temporary model.
    bool UseVBO() const noexcept { return FUseVBO; }
    void SetUseVBO(bool Value) noexcept { FUseVBO = Value; }
    TGLDataCache *ModelCache() const noexcept { return FModelCache.get(); }
    TBoundaryContoursCache *BoundaryCache() const noexcept { return FBD.get(); }
    // The triangle lists collected for outlines in the current scene.
    const std::vector<TTriangleList *> &BoundaryList() const noexcept { return FBoundaryList; }

    // --- for the view ---------------------------------------------------------------
    // Once per new context.
    void SetDefaultOptions();
    void RCCreated() {}
    void RCDeleting();
    void ApplyLighting(TLightSourceList *Lights);
    void DrawScene(bool Boundary, bool DrawAxes, double AxesOffset);
    void ResetColors();
    // Whether a flash body remains (the view then animates).
    bool FlashAnimation();
    void SetTexturing(bool Enabled);

    void DrawAxesForHoles(double Offset);
    void DrawBoundariesStencil(uint32_t AColor, bool ADepthTest);
    // The collected lists' silhouettes as computed contours (kept while the
    // view only pans and zooms) instead of stencil outlines.
    void DrawBoundaries();

    // --- the renderer contract -----------------------------------------------------------
    void PrepareView(TViewport3D *Viewport) override;
    void ResetModelChanged() override;
    void Repaint() override;
    void Update() override;
    void SetLineWidth(double Value) override;
    TFont3D *GetFont() override;
    void DrawModel() override;
    void DrawLines(const TVectorList &Lines) override;
    void DrawLines(const TVector2fList &Lines) override;
    void DrawTriangles(TTriangleList *Triangles) override;
    void DrawMesh(TTriMesh *Mesh) override;
    void SetMaterial(TMaterial *Mt) override;
    void SetColor(uint32_t Color, double Transparency) override;
    using TRenderer::SetColor;
    void FlashBody(TObject3DPtr Body, uint32_t Time) override;
    bool GetTextureData(TMaterial *Mt, int &Width, int &Height, std::vector<uint8_t> &Data) override;
    std::unique_ptr<TCustomTexture> AddTexture(const QString &FileName, bool Tile) override;
    std::unique_ptr<TCustomTexture> AddTexture(const QImage &Bitmap, bool Tile) override;
    void DrawObject(TObject3D *Obj) override;
    void BeginObject(const TMatrix4 &M, bool HasColor, uint32_t Color) override;
    void EndObject(bool HasColor) override;
    void SetPolygonFill(bool Fill) override;
    void SetDepthTest(bool Enabled) override;
    bool DepthTest() override;

private:
    void ModelAndTemp();
    void TempAndModel();
    void DrawSelectedMaterialOutline();
    void DrawTriangleVertices(const TTriangleList &List);
    void DepthPass(bool Collect);
    void LinePassState();
    void ShadedPass(bool Offset);
    void LineState(bool AlphaWrites);
    void DrawListOutlined(TTriangleList *List, GLuint &DisplayList);
    void LoadPannedProjection(double dx, double dy);
    void SetDepthWrites(bool On);
    template <class F>
    void WithIdentityMatrices(const F &Draw);
    // The current GL colour, opaque.
    void GLColor(uint32_t Color);
    void SetCurrentColor(const TGLColor4 &C);
    // Whether the buffers draw lists of Mt (null: the null material) in a filled pass.
    bool VBOMaterial(TMaterial *Mt) const;
    // The cache's entry of Mesh when the walk reached it from the model
    // through its owners; -1 otherwise.
    int ReachedEntry(const TTriMesh *Mesh) const;
    // A walk of the model drawing nothing (vwMark) or leaving out what the
    // buffers drew (vwSkip).
    enum TVBOWalk : uint8_t { vwNone, vwMark, vwSkip };
    void WalkModel(TVBOWalk Walk);

    IGLRenderHost *FControl;
    TGLApi *FGL;
    bool FOwnsTextures = false;
    IGLTextureCache *FTextures = nullptr;
    bool FNeedDraw = false;
    GLuint FActiveTexture = 0;
    bool FRestoreDepthMask = false;
    std::vector<TTriangleList *> FBoundaryList;
    bool FAddToBoundary = false;
    std::unique_ptr<TBoundaryContoursCache> FBD;
    std::unique_ptr<TGLDataCache> FModelCache;
    bool FUseVBO = true;
    // The model changed in a way the cache noticed only while drawing.
    bool FCacheStale = false;
    TVBOWalk FVBOWalk = vwNone;
    struct TWalkStep
    {
        const TObject3D *Obj;
        bool FromModel;   // reached from the model through owners alone
    };
    std::vector<TWalkStep> FWalk;
    TGLColor4 FCurColor{1, 1, 1, 1};
    std::vector<TGLColor4> FColorStack;
    TObject3DPtr FFlashBody;
    uint32_t FFlashTime = 0;
    double FFlashAnimation = 0;
    uint32_t FFlashStartTime = 0;
    bool FFontLoaded = false;
    bool FGL_Texture = false;
    TViewport3D *FViewport = nullptr;
};
