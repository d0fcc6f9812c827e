/*
 * Draws a model and its temporary objects through fixed-function OpenGL as faces, outlines or
 * both, with selection and highlights on top. DrawScene chooses passes by draw mode; a pass sets
 * GL state and a renderer mode, then walks the model. With vertex buffers on, a fill or line pass
 * over the model makes a marking walk that draws nothing, a buffer draw of the marked meshes, and
 * a second walk that draws the rest directly. The walks share FVBOWalk, FWalk and FCurColor, which
 * scope objects restore. Collecting passes leave lists in FBoundaryList for the stencil outlines.
 */
#include "render/GLRenderer.h"

#include "render/BoundaryContoursCache.h"
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLDataCache.h"

#include "furniture/Fasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Font3D.h"
#include "kernel3d/GLUtils.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "geometry/VectorListsLib.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

// Every visible object under List, lists descended into.
template <class F>
void ForEachVisible(T3DObjectList *List, const F &Fn)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        // A hidden list is left out with everything below it, even where its children are visible
        // themselves.
        if (!o->Visible())
            continue;
        // A list object is passed to Fn before its children, so callers pick out the kinds they
        // want.
        Fn(o);
        if (o->List())
            ForEachVisible(o->AsList(), Fn);
    }
}

// Must run between Begin(GL_LINES) and End. The corners go out in the mesh's own coordinates, so
// the caller has the mesh's matrix loaded already.
void LineEdges(TGLApi &GL, const TTriangleList &List)
{
    for (const T3DTriangle &t : List) {
        if (t.Edge12) {
            GL.Vertex3d(t.Vertex1.x, t.Vertex1.y, t.Vertex1.z);
            GL.Vertex3d(t.Vertex2.x, t.Vertex2.y, t.Vertex2.z);
        }
        if (t.Edge23) {
            GL.Vertex3d(t.Vertex2.x, t.Vertex2.y, t.Vertex2.z);
            GL.Vertex3d(t.Vertex3.x, t.Vertex3.y, t.Vertex3.z);
        }
        if (t.Edge31) {
            GL.Vertex3d(t.Vertex3.x, t.Vertex3.y, t.Vertex3.z);
            GL.Vertex3d(t.Vertex1.x, t.Vertex1.y, t.Vertex1.z);
        }
    }
}

void Vertex(TGLApi &GL, const TVector3d &V)
{
    GL.Vertex3d(V.x, V.y, V.z);
}

} // namespace

// ---------------------------------------------------------------------------
// Pure parts

TGLLightParams GLLightParams(const TLightSource &Light)
{
    TGLLightParams p;
    const TVector3d pos = Light.GPosition();
    // The 1 as fourth component makes the light positional; with 0 GL would take it as a direction
    // and ignore the attenuation set below.
    p.Position = {GLfloat(pos.x), GLfloat(pos.y), GLfloat(pos.z), 1};
    p.Diffuse = ColorToRGBA(Light.Color(), 1);
    if (Light.LightStyle() == lsSpot) {
        const TVector3d dir = Light.NObjectToGlobal(ZAxis);
        p.SpotDirection = {GLfloat(dir.x), GLfloat(dir.y), GLfloat(dir.z)};
        p.SpotCutOff = GLfloat(Light.SpotCutOff());
        // GL takes exponents up to 128 and ignores the call beyond.
        p.SpotExponent = GLfloat(std::clamp(Light.SpotCutOff() * Light.SpotAttenuation(), 0.0, 128.0));
    }
    p.Constant = GLfloat(Light.Brightness());
    p.Linear = 0;
    // A light at distance 0 has no fall-off rather than an infinite one.
    const double d = Light.LightDistance();
    // GL divides the light by Constant + Linear * d + Quadratic * d * d. The quadratic term
    // reaches 1 at LightDistance, so with a constant of 1 the light is halved there.
    p.Quadratic = std::abs(d) > 0 ? GLfloat(1 / (d * d)) : 0;
    return p;
}

TGLMaterialColors GLMaterialColors(const TMaterial &Mt, TRenderObjectState State, bool SelectedMaterial,
                                   uint32_t HighlightedColor, uint32_t SelectionColor)
{
    TGLMaterialColors r;
    const GLfloat alpha = 1 - Mt.TransparentValue();
    r.Shininess = Mt.ShinessValue();
    const GLfloat b = Mt.BrightValue();
    r.Specular = {b, b, b, 1};
    // The selected material is tinted on objects in the normal state too, and then takes the
    // selection colour; the highlight colour is used only for highlighted objects.
    const bool tinted = State != rosNormal || SelectedMaterial;
    const uint32_t tint = State == rosHighlighted ? HighlightedColor : SelectionColor;
    if (Mt.ColorUse()) {
        r.Diffuse = ColorToRGBA(Mt.DiffuseColor(), alpha);
        if (tinted) {
            // Moves each channel a quarter of the way to the tint: 0.2 against a tint of 1 becomes
            // 0.4. The alpha is left alone, so transparency survives selection.
            const TGLColor4 t = ColorToRGBA(tint, alpha);
            for (int k = 0; k < 3; ++k)
                r.Diffuse[k] += 0.25f * (t[k] - r.Diffuse[k]);
        }
        // The ambient alpha can stay 1 because GL takes the alpha of a lit colour from the diffuse
        // material alone.
        r.Ambient = {0.6f * r.Diffuse[0], 0.6f * r.Diffuse[1], 0.6f * r.Diffuse[2], 1};
    } else {
        r.Textured = true;
        // White lets the texture show in its own colours when the two are multiplied; a tint takes
        // the place of the white completely here, not by a quarter.
        r.Diffuse = tinted ? ColorToRGBA(tint, alpha) : TGLColor4{1, 1, 1, alpha};
        r.Ambient = {0.6f, 0.6f, 0.6f, 1};
    }
    return r;
}

uint32_t LinesColorOverBackground(const TGLBackground &Background)
{
    switch (Background.Mode()) {
    case bmFillColor: {
        const TVector3d c = ColorToRGB(Background.Color());
        // Weighs the channels by how bright the eye sees them. White gives 1 and gets lines at
        // 0.75 grey; black gives 0 and gets white lines.
        if (0.3 * c.x + 0.59 * c.y + 0.11 * c.z > 0.5)
            return RGBToColor(c * 0.75);
        return RGBToColor(TVector3d(1 - c.x, 1 - c.y, 1 - c.z));
    }
    case bmInterpolateColor:
        // The mean of the two ends, darkened to three quarters: channels of 1 and 0.5 give 1.5 *
        // 0.375 = 0.5625.
        return RGBToColor((ColorToRGB(Background.Color()) + ColorToRGB(Background.TopColor())) * (0.75 / 2));
    default:
        return 0xC0C0C0;
    }
}

double FlashPhase(uint32_t Elapsed, uint32_t Time)
{
    // A Time of 0 means flashing without end, in cycles of 2000 ticks: 5000 elapsed gives 2.5 and
    // so phase 0.5. Otherwise the phase runs past 1, as 1500 of 1000 gives 1.5, which
    // FlashAnimation takes as the end.
    if (Time == 0) {
        const double t = Elapsed / 2000.0;
        return t - std::floor(t);
    }
    return double(Elapsed) / Time;
}

// ---------------------------------------------------------------------------
// TGLRenderer

TGLRenderer::TGLRenderer(IGLRenderHost *AControl, TGLApi *AGL)
    : FControl(AControl), FGL(AGL), FBD(std::make_unique<TBoundaryContoursCache>())
{
}

TGLRenderer::~TGLRenderer()
{
    FFlashBody.reset();
    if (FOwnsTextures)
        delete FTextures;
}

void TGLRenderer::SetTextures(IGLTextureCache *Cache, bool Owns)
{
    // Passing the cache already in use must not delete it; only its ownership changes then.
    if (FOwnsTextures && FTextures != Cache)
        delete FTextures;
    FTextures = Cache;
    FOwnsTextures = Owns;
}

QString TGLRenderer::DefaultTexture() const
{
    return FTextures ? FTextures->DefaultTexture() : QString();
}

void TGLRenderer::SetDefaultTexture(const QString &Value)
{
    if (FTextures)
        FTextures->SetDefaultTexture(Value);
}

void TGLRenderer::SetDefaultOptions()
{
    FGL->Disable(GL_POINT_SMOOTH);
    FGL->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Pixel rows are packed without padding: five RGB pixels take 15 bytes, where GL's default
    // alignment of 4 would expect 16.
    FGL->PixelStorei(GL_PACK_ALIGNMENT, 1);
    FGL->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLfloat none[4] = {0, 0, 0, 0};
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    int major = 0, minor = 0;
    ParseGLVersion(FGL->GetString(GL_VERSION), major, minor);
    // Separate specular colour came with GL 1.2 and keeps highlights from being darkened by the
    // texture. An older GL would report an error for the call.
    if (major > 1 || (major == 1 && minor >= 2))
        FGL->LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    FGL->LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
}

void TGLRenderer::RCDeleting()
{
    // Textures and vertex buffers are GL objects, so this has to run while the context is still
    // current. DrawScene makes a new cache when it next finds none.
    if (FTextures)
        FTextures->UnloadAll();
    FActiveTexture = 0;
    FModelCache.reset();
}

void TGLRenderer::PrepareView(TViewport3D *Viewport)
{
    TRenderer::PrepareView(Viewport);
    FViewport = Viewport;
    // Other code may have bound a texture since the last frame; 0 makes the first textured
    // material bind again.
    FActiveTexture = 0;
    if (FTextures)
        FTextures->ClearUseMarks();
    if (ForceGreyLinesColor() && FControl)
        if (const TGLBackground *bg = FControl->Background())
            FLinesColor = LinesColorOverBackground(*bg);
}

void TGLRenderer::ResetModelChanged()
{
    // SetMaterial marks the textures it uses after PrepareView has cleared the marks, so the
    // unloading here belongs after a drawn frame.
    TRenderer::ResetModelChanged();
    if (FTextures)
        FTextures->UnloadUnused();
}

void TGLRenderer::Repaint()
{
    TRenderer::Repaint();
    // Further calls before FNeedDraw is cleared ask for no second repaint.
    if (FNeedDraw)
        return;
    SetDraftRender(true);
    if (FControl)
        FControl->Invalidate();
    FNeedDraw = true;
}

void TGLRenderer::Update()
{
    TRenderer::Update();
    // A live control paints through its own path. Without one the model is drawn into the current
    // context, which needs the view prepared first.
    if (FControl && FControl->HandleAllocated()) {
        FControl->PaintNow();
        return;
    }
    if (!FDS || !FDS->ActiveViewport())
        return;
    PrepareView(FDS->ActiveViewport());
    DrawModel();
    DrawTemp();
}

void TGLRenderer::SetLineWidth(double Value)
{
    // The base class keeps the value, as DrawMesh stores LineWidth() with each mark and DrawModel
    // puts it back after the buffers.
    TRenderer::SetLineWidth(Value);
    FGL->LineWidth(GLfloat(Value));
}

TFont3D *TGLRenderer::GetFont()
{
    TFont3D *font = TRenderer::GetFont();
    if (!FFontLoaded) {
        // Set before loading, so that a font that fails to load is tried once and not again for
        // each text.
        FFontLoaded = true;
        try {
            font->LoadFromRes(QStringLiteral("FONT3D"));
        } catch (const std::exception &) {
            // Texts are then left out; the view works on.
        }
    }
    return font;
}

void TGLRenderer::SetTexturing(bool Enabled)
{
    // FGL_Texture mirrors the GL switch to spare calls, so texturing has to be switched through
    // this method alone or the two drift apart.
    if (Enabled == FGL_Texture)
        return;
    if (Enabled)
        FGL->Enable(GL_TEXTURE_2D);
    else
        FGL->Disable(GL_TEXTURE_2D);
    FGL_Texture = Enabled;
}

void TGLRenderer::GLColor(uint32_t Color) { SetCurrentColor(ColorToRGBA(Color, 1)); }

void TGLRenderer::SetCurrentColor(const TGLColor4 &C)
{
    // FCurColor mirrors the GL colour: the marking walk copies it into marks, and DrawModel
    // restores the GL colour from it.
    FCurColor = C;
    FGL->Color4f(C[0], C[1], C[2], C[3]);
}

void TGLRenderer::SetDepthWrites(bool On)
{
    FGL->DepthMask(On);
    // Remembers that writes are off, so that the next SetColor or SetMaterial, or the end of
    // DrawScene, turns them on again.
    FRestoreDepthMask = !On;
}

void TGLRenderer::SetColor(uint32_t Color, double Transparency)
{
    const double alpha = 1 - Transparency;
    const TGLColor4 c = ColorToRGBA(Color, alpha);
    if (FVBOWalk == vwMark) {
        // Only the colour later edges take is learnt.
        FCurColor = c;
        return;
    }
    if (FRestoreDepthMask)
        SetDepthWrites(true);
    SetTexturing(false);
    FGL->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c.data());
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c.data());
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c.data());
    SetCurrentColor(c);
    // Faces that let enough light through must not hide what is drawn after them. A transparency
    // of 0.05 still writes depth, one of 0.2 does not.
    if (alpha < 0.9)
        SetDepthWrites(false);
}

void TGLRenderer::ResetColors()
{
    const GLfloat white[4] = {1, 1, 1, 1};
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    FGL->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    FGL->Normal3f(0, 0, 0);
}

void TGLRenderer::SetMaterial(TMaterial *Mt)
{
    // The marking walk needs no material: DrawMesh works out a mesh's materials itself and
    // compares them in Matches.
    if (FVBOWalk == vwMark)
        return;
    if (FRestoreDepthMask)
        SetDepthWrites(true);
    // A null material shows as plain red. DrawMesh and the cache put NullMaterial() in its place
    // before they call.
    if (!Mt) {
        const GLfloat red[4] = {1, 0, 0, 1};
        FGL->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, red);
        FGL->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, red);
        FGL->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
        FGL->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
        return;
    }
    const TGLMaterialColors c =
        GLMaterialColors(*Mt, State(), Mt == SelectedMaterial(), HighlightedColor(), SelectionColor());
    if (c.Diffuse[3] < 0.9f)
        SetDepthWrites(false);
    FGL->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, c.Shininess);
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c.Specular.data());
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c.Diffuse.data());
    SetTexturing(c.Textured);
    if (c.Textured) {
        // The texture is loaded at its first use and then kept by the material.
        if (!Mt->TextureObject())
            Mt->SetTextureObject(AddTexture(Mt->Path(), Mt->Retry()));
        if (auto *tex = dynamic_cast<TGLTextureRef *>(Mt->TextureObject())) {
            tex->MarkUsed();
            // A name of 0 means that no GL texture is there to bind, so it is loaded again before
            // the comparison with the active one.
            if (tex->GLName() == 0)
                tex->Reload();
            // Materials that share the texture already bound skip the bind, and NextFrame with it.
            if (tex->GLName() != FActiveTexture) {
                FGL->BindTexture(GL_TEXTURE_2D, tex->GLName());
                tex->NextFrame();
                FActiveTexture = tex->GLName();
            }
        }
    }
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c.Ambient.data());
}

// Draw runs with identity projection and model-view; both are restored after.
template <class F>
void TGLRenderer::WithIdentityMatrices(const F &Draw)
{
    FGL->MatrixMode(GL_PROJECTION);
    FGL->PushMatrix();
    FGL->LoadIdentity();
    FGL->MatrixMode(GL_MODELVIEW);
    FGL->PushMatrix();
    FGL->LoadIdentity();
    Draw();
    FGL->PopMatrix();
    FGL->MatrixMode(GL_PROJECTION);
    FGL->PopMatrix();
    // The rest of the code counts on model-view being the current matrix mode; BeginObject, for
    // one, pushes without setting it.
    FGL->MatrixMode(GL_MODELVIEW);
}

void TGLRenderer::ApplyLighting(TLightSourceList *Lights)
{
    FGL->Enable(GL_LIGHTING);
    // Eight is the least number of lights that GL guarantees, used if the query writes nothing.
    GLint maxLights = 8;
    FGL->GetIntegerv(GL_MAX_LIGHTS, &maxLights);
    const GLfloat halfSpecular[4] = {0.5f, 0.5f, 0.5f, 0};
    FGL->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, halfSpecular);
    int used = 0;
    if (Lights && Lights->EnableLighting())
        for (int i = 0; i < Lights->Count() && used < maxLights; ++i) {
            const TLightSource *l = Lights->GetLight(i);
            if (!l->Visible())
                continue;
            // Only visible lights take a number. If the first of three is hidden, the others
            // become lights 0 and 1, and the last loop switches off everything from 2 up.
            const GLenum id = GL_LIGHT0 + used++;
            const TGLLightParams p = GLLightParams(*l);
            FGL->Enable(id);
            // GL moves the position through the model-view matrix at this call, so the camera's
            // matrix must be loaded before the lights are applied.
            FGL->Lightfv(id, GL_POSITION, p.Position.data());
            FGL->Lightfv(id, GL_DIFFUSE, p.Diffuse.data());
            FGL->Lightf(id, GL_SPOT_CUTOFF, p.SpotCutOff);
            if (l->LightStyle() == lsSpot)
                FGL->Lightfv(id, GL_SPOT_DIRECTION, p.SpotDirection.data());
            FGL->Lightf(id, GL_SPOT_EXPONENT, p.SpotExponent);
            FGL->Lightf(id, GL_CONSTANT_ATTENUATION, p.Constant);
            FGL->Lightf(id, GL_LINEAR_ATTENUATION, p.Linear);
            FGL->Lightf(id, GL_QUADRATIC_ATTENUATION, p.Quadratic);
        }
    if (used == 0) {
        // A head light from the upper right front, in eye space.
        const GLfloat none[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 0}, pos[4] = {0.35f, 0.35f, 1, 0};
        FGL->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        // Light 0 may still hold the spot and attenuation values of a model light from an earlier
        // frame, so each of them is set again.
        FGL->Lightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
        FGL->Lightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
        FGL->Lightfv(GL_LIGHT0, GL_AMBIENT, none);
        FGL->Lightfv(GL_LIGHT0, GL_DIFFUSE, white);
        FGL->Lightfv(GL_LIGHT0, GL_SPECULAR, white);
        FGL->Lightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1);
        FGL->Lightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0);
        FGL->Lightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0);
        FGL->Enable(GL_LIGHT0);
        used = 1;
        // Under an identity model-view the position stays fixed to the viewer and the head light
        // turns with the camera. Its fourth component of 0 makes it a direction.
        WithIdentityMatrices([&] { FGL->Lightfv(GL_LIGHT0, GL_POSITION, pos); });
    }
    for (int i = used; i < maxLights; ++i)
        FGL->Disable(GL_LIGHT0 + i);
}

// --- the passes -------------------------------------------------------------------

void TGLRenderer::ModelAndTemp()
{
    DrawModel();
    DrawTemp();
}

void TGLRenderer::TempAndModel()
{
    // Used with the depth test off, where the last thing drawn lies on top: here the model covers
    // the temporary objects.
    DrawTemp();
    DrawModel();
}

// Fills the depth buffer only, a little behind, so that the lines drawn next
// on the same faces win.
void TGLRenderer::DepthPass(bool Collect)
{
    FGL->Enable(GL_DEPTH_TEST);
    FGL->Disable(GL_LIGHTING);
    FGL->Disable(GL_BLEND);
    FGL->Enable(GL_CULL_FACE);
    FGL->PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Colour writes are still off when this returns; the LinePassState that follows turns them on.
    FGL->ColorMask(false, false, false, false);
    FGL->Enable(GL_POLYGON_OFFSET_FILL);
    // Moves the faces back by one smallest depth step plus an amount that grows with their slope,
    // so steep faces do not break up the lines either.
    FGL->PolygonOffset(1, 1);
    SetMode(rmFill);
    // While this is set DrawMesh gathers the lists to be outlined; it is cleared again so that
    // later passes do not gather them twice.
    FAddToBoundary = Collect;
    ModelAndTemp();
    FAddToBoundary = false;
    FGL->Disable(GL_POLYGON_OFFSET_FILL);
}

// Lit, culled, filled faces; Offset moves them a little behind for lines drawn over them.
void TGLRenderer::ShadedPass(bool Offset)
{
    FGL->Enable(GL_DEPTH_TEST);
    FGL->Enable(GL_LIGHTING);
    FGL->Enable(GL_CULL_FACE);
    FGL->Enable(GL_BLEND);
    FGL->ColorMask(true, true, true, true);
    FGL->PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (Offset) {
        FGL->Enable(GL_POLYGON_OFFSET_FILL);
        FGL->PolygonOffset(1, 1);
    }
    SetMode(rmFill);
    ModelAndTemp();
    if (Offset)
        FGL->Disable(GL_POLYGON_OFFSET_FILL);
}

// Unlit outlines without texture; AlphaWrites false keeps the picture's alpha.
void TGLRenderer::LineState(bool AlphaWrites)
{
    FGL->Disable(GL_CULL_FACE);
    FGL->Disable(GL_LIGHTING);
    FGL->Enable(GL_BLEND);
    SetTexturing(false);
    FGL->ColorMask(true, true, true, AlphaWrites);
    FGL->PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}

void TGLRenderer::LinePassState()
{
    // Relies on the DepthPass before it, which has turned lighting off and the depth test on;
    // neither is set here.
    SetTexturing(false);
    FGL->Enable(GL_BLEND);
    FGL->PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    FGL->ColorMask(true, true, true, true);
    FGL->Disable(GL_CULL_FACE);
    GLColor(LinesColor());
    SetMode(rmLines);
}

void TGLRenderer::DrawScene(bool Boundary, bool DrawAxes, double AxesOffset)
{
    TDesigner3D *G = FDS;
    // Clears both flags even when a pass throws; otherwise the primitives would go on drawing
    // outside a scene.
    struct TRenderingScope
    {
        TGLRenderer *R;
        ~TRenderingScope()
        {
            R->FAddToBoundary = false;
            R->SetRendering(false);
        }
    } scope{this};
    SetRendering(true);
    FBoundaryList.clear();
    FAddToBoundary = false;
    GLColor(LinesColor());
    // Forced grey lines do not tell hidden edges from visible ones, so both line modes fall back
    // to plain lines.
    TModelDrawMode dm = DrawMode();
    if (ForceGreyLinesColor() && (dm == dmVisibleLine || dm == dmVisibleAndHideLine))
        dm = dmLines;
    if (FUseVBO) {
        if (!FModelCache) {
            FModelCache = std::make_unique<TGLDataCache>(*FGL, this);
            FCacheStale = true;
        }
        // Besides a reported model change, a refill is due when a marking walk found a mesh that
        // no longer matches, or when the rule for null materials changed, since that decides which
        // set a list goes to.
        if (ModelChanged() || FCacheStale || FModelCache->NullAsDefault() != DrawNullMaterialAsDefault()) {
            FModelCache->Update(G->Model());
            FCacheStale = false;
            // Calls the base method directly: the override also unloads unused textures, and no
            // material of this scene has marked its texture yet.
            TRenderer::ResetModelChanged();
        }
    }

    switch (dm) {
    case dmShade:
        ShadedPass(false);
        LineState(true);
        // DrawMesh returns at once in this mode, so the second pass adds only what other objects
        // draw over the shaded faces.
        SetMode(rmLinesFill);
        ModelAndTemp();
        break;
    case dmLines:
        FGL->Disable(GL_DEPTH_TEST);
        LineState(true);
        GLColor(LinesColor());
        SetMode(rmLines);
        FAddToBoundary = Boundary;
        TempAndModel();
        if (DrawAxes)
            DrawAxesForHoles(AxesOffset);
        FAddToBoundary = false;
        if (Boundary)
            DrawBoundariesStencil(clDefaultColor, false);
        break;
    case dmVisibleLine:
        DepthPass(Boundary);
        LinePassState();
        ModelAndTemp();
        if (DrawAxes)
            DrawAxesForHoles(AxesOffset);
        if (Boundary)
            DrawBoundariesStencil(clDefaultColor, true);
        break;
    case dmVisibleAndHideLine: {
        // Hidden lines first, grey and thin, then the visible ones over them.
        FGL->Disable(GL_DEPTH_TEST);
        LineState(false);
        SetLineWidth(G->GreyLinesWidth());
        GLColor(G->GreyLinesColor());
        SetMode(rmLines);
        FAddToBoundary = Boundary;
        const bool grey = ForceGreyLinesColor();
        // Keeps the objects' own colours out, so that every hidden line takes the grey set above.
        SetForceGreyLinesColor(true);
        try {
            DrawModel();
        } catch (...) {
            SetForceGreyLinesColor(grey);
            throw;
        }
        SetForceGreyLinesColor(grey);
        FAddToBoundary = false;
        if (Boundary)
            DrawBoundariesStencil(G->GreyLinesColor(), false);
        DrawTemp();
        SetLineWidth(G->LinesWidth());
        // With the depth test off the grey lines wrote no depth, so the buffer is filled only now.
        // The wider lines then pass only where no face lies in front. The outline lists were
        // gathered by the first walk, hence false.
        DepthPass(false);
        LinePassState();
        DrawModel();
        if (Boundary)
            DrawBoundariesStencil(clDefaultColor, true);
        DrawTemp();
        break;
    }
    case dmShadeAndLines:
        ShadedPass(true);
        LineState(false);
        GLColor(LinesColor());
        SetMode(rmLines);
        ModelAndTemp();
        break;
    }

    // Selection and highlights are drawn without a depth test, so they show through anything in
    // front of them.
    FGL->Disable(GL_DEPTH_TEST);
    GLColor(G->SelectionLinesColor());
    SetMode(rmLines);
    DrawSelection();
    DrawSelectedMaterialOutline();
    GLColor(G->HighlightedColor());
    DrawHighlights();

    // A transparent material may have been the last one set. GL's clear obeys the depth mask, so
    // with writes left off the next frame could not clear its depth buffer.
    if (FRestoreDepthMask)
        FGL->DepthMask(true);
    FRestoreDepthMask = false;
}

void TGLRenderer::DrawSelectedMaterialOutline()
{
    TMaterial *sel = SelectedMaterial();
    if (!sel)
        return;
    ForEachVisible(FDS->Model(), [&](TObject3D *o) {
        if (!o->IsMesh())
            return;
        auto *mesh = static_cast<TTriMesh *>(o);
        bool pushed = false;
        for (int i = 0; i < mesh->TriListsCount(); ++i) {
            const TTriangleList *l = mesh->GetTriList(i);
            // A list counts when its own material is the selected one, or when it has none and the
            // mesh's is.
            if (l->Material() != sel && (l->Material() || mesh->Material() != sel))
                continue;
            // The matrix is pushed at the first list that counts, so meshes without the material
            // cost no GL calls.
            if (!pushed) {
                const TMatrix4 m = mesh->GlobalMatrix();
                FGL->PushMatrix();
                FGL->MultMatrixd(&m.M[0][0]);
                pushed = true;
            }
            FGL->Begin(GL_LINES);
            LineEdges(*FGL, *l);
            FGL->End();
        }
        if (pushed)
            FGL->PopMatrix();
    });
}

// DrawMarkedTriangles asks this for each set and DrawMesh for each list it might skip. Both must
// get the same answer, or faces are drawn twice or not at all.
bool TGLRenderer::VBOMaterial(TMaterial *Mt) const
{
    if (!Mt)
        Mt = NullMaterial();
    // Transparent faces keep the walk's back-to-front order; the selected
    // material is tinted.
    return Mt != SelectedMaterial() && Mt->TransparentValue() <= 0;
}

int TGLRenderer::ReachedEntry(const TTriMesh *Mesh) const
{
    // The innermost walk step must be this very mesh: an object may draw some other mesh from its
    // Draw, and that one has no place in the buffers.
    if (FWalk.empty() || FWalk.back().Obj != Mesh || !FWalk.back().FromModel)
        return -1;
    return FModelCache->Find(Mesh);
}

void TGLRenderer::WalkModel(TVBOWalk Walk)
{
    struct TScope
    {
        TGLRenderer &R;
        TGLApi *GL;
        TGLColor4 Color;
        size_t Colors;
        ~TScope()
        {
            // Only the marking walk switched rendering off, so only then is it switched on again.
            if (R.FVBOWalk == vwMark)
                R.SetRendering(true);
            R.FVBOWalk = vwNone;
            R.FWalk.clear();
            // Needed before the method ends, as FGL may point to a local object that goes out of
            // life with it.
            R.FGL = GL;
            // A walk that is broken off may leave colours pushed; the stack goes back to the
            // height it had at the start.
            if (R.FColorStack.size() > Colors)
                R.FColorStack.resize(Colors);
            // The marking walk moves FCurColor while the real GL colour stands still; this brings
            // the two together again.
            R.FCurColor = Color;
        }
    } scope{*this, FGL, FCurColor, FColorStack.size()};
    TGLNullApi none;
    if (Walk == vwMark) {
        // Objects that draw by other means than this renderer (texts of a
        // text manager) do so only while a pass is rendering.
        SetRendering(false);
        FGL = &none;
    }
    FVBOWalk = Walk;
    FWalk.clear();
    TRenderer::DrawModel();
}

void TGLRenderer::DrawModel()
{
    const TRendererMode mode = Mode();
    // Buffers serve only fill and line passes of a running scene. The test on FVBOWalk sends a
    // call made within a walk the plain way, so walks do not nest.
    if (!FUseVBO || !FModelCache || FVBOWalk != vwNone || !Rendering() || (mode != rmFill && mode != rmLines)) {
        TRenderer::DrawModel();
        return;
    }
    // The order is fixed: old marks go, the walk sets new ones, the buffers draw by them, and the
    // second walk reads them to leave out what was drawn.
    FModelCache->NewMarks();
    WalkModel(vwMark);
    if (mode == rmFill) {
        FModelCache->DrawMarkedTriangles(this, [this](TMaterial *Mt) { return VBOMaterial(Mt); });
    } else {
        FModelCache->DrawMarkedLines();
        // The marked lines left the colour and width of their last run in GL.
        FGL->Color4f(FCurColor[0], FCurColor[1], FCurColor[2], FCurColor[3]);
        FGL->LineWidth(GLfloat(LineWidth()));
    }
    // Draws what the buffers could not: unmarked meshes, transparent faces, those of the selected
    // material, and objects that are no meshes.
    WalkModel(vwSkip);
}

void TGLRenderer::DrawObject(TObject3D *Obj)
{
    if (FVBOWalk == vwNone) {
        TRenderer::DrawObject(Obj);
        return;
    }
    // A clone draws its original's children with its own placement: they
    // are not where the buffers hold them.
    const TObject3D *parent = FWalk.empty() ? FDS->Model() : FWalk.back().Obj;
    // The chain must hold at every level. When a clone draws a child of its original, the child's
    // owner is the original and not the clone, so the child and all below it count as not from the
    // model.
    const bool fromModel = (FWalk.empty() || FWalk.back().FromModel) && Obj->Owner() == parent;
    FWalk.push_back({Obj, fromModel});
    struct TPop
    {
        std::vector<TWalkStep> &W;
        ~TPop() { W.pop_back(); }
    } pop{FWalk};
    // The second walk really draws, so the base class handles state, placement and colour as in a
    // plain pass.
    if (FVBOWalk != vwMark) {
        TRenderer::DrawObject(Obj);
        return;
    }
    // The state and colour a rendering pass gives the object (the pass
    // itself reports no rendering meanwhile).
    const TRenderObjectState want = Obj->Highlighted()                                  ? rosHighlighted
                                    : Obj->Selected() && !FDS->BoundingBoxSelection() ? rosSelected
                                                                                       : rosNormal;
    const TRenderObjectState st = PushState(want);
    // A selected or highlighted object, or forced grey lines, leave the object's own colour
    // unused, and the mark then takes the surrounding one.
    const bool hasColor = Obj->Color() != clNoColor3D && st == rosNormal && !ForceGreyLinesColor();
    // Nothing is drawn in this walk, so the placement does not matter and identity will do; the
    // call serves to put the object's colour into FCurColor for Mark.
    BeginObject(IdentityMatrix, hasColor, Obj->Color());
    struct TEnd
    {
        TGLRenderer &R;
        bool HasColor;
        ~TEnd()
        {
            R.PopState();
            R.EndObject(HasColor);
        }
    } end{*this, hasColor};
    Obj->Draw(this);
}

// --- primitives -----------------------------------------------------------------

void TGLRenderer::DrawLines(const TVectorList &Lines)
{
    if (FVBOWalk == vwMark || !Rendering())
        return;
    FGL->Begin(GL_LINES);
    // Points are taken in pairs and an odd last one is dropped: five points give two lines.
    for (int i = 0; i + 1 < Lines.Count(); i += 2) {
        Vertex(*FGL, Lines[i]);
        Vertex(*FGL, Lines[i + 1]);
    }
    FGL->End();
}

void TGLRenderer::DrawLines(const TVector2fList &Lines)
{
    if (FVBOWalk == vwMark || !Rendering())
        return;
    FGL->Begin(GL_LINES);
    for (int i = 0; i + 1 < Lines.Count(); i += 2) {
        FGL->Vertex2f(Lines[i].x, Lines[i].y);
        FGL->Vertex2f(Lines[i + 1].x, Lines[i + 1].y);
    }
    FGL->End();
}

void TGLRenderer::DrawTriangleVertices(const TTriangleList &List)
{
    FGL->Begin(GL_TRIANGLES);
    for (const T3DTriangle &t : List) {
        // GL attaches the current normal and texture coordinate to a corner at the vertex call, so
        // both must come before it.
        FGL->Normal3d(t.Normal1.x, t.Normal1.y, t.Normal1.z);
        FGL->TexCoord2f(t.TexCoord1.x, t.TexCoord1.y);
        Vertex(*FGL, t.Vertex1);
        FGL->Normal3d(t.Normal2.x, t.Normal2.y, t.Normal2.z);
        FGL->TexCoord2f(t.TexCoord2.x, t.TexCoord2.y);
        Vertex(*FGL, t.Vertex2);
        FGL->Normal3d(t.Normal3.x, t.Normal3.y, t.Normal3.z);
        FGL->TexCoord2f(t.TexCoord3.x, t.TexCoord3.y);
        Vertex(*FGL, t.Vertex3);
    }
    FGL->End();
}

void TGLRenderer::DrawTriangles(TTriangleList *Triangles)
{
    if (FVBOWalk == vwMark || !Rendering() || !Triangles)
        return;
    DrawTriangleVertices(*Triangles);
}

void TGLRenderer::DrawMesh(TTriMesh *Mesh)
{
    // Rendering is reported off during the marking walk, which still has to get through here.
    if (!Mesh || (!Rendering() && FVBOWalk != vwMark))
        return;
    const TRendererMode mode = Mode();
    if (FVBOWalk == vwMark) {
        const bool reached = !FWalk.empty() && FWalk.back().Obj == Mesh && FWalk.back().FromModel;
        // Edges carry their colour in the mark, so a mesh can be marked for lines in any state.
        // Faces of a selected or highlighted mesh need tinted materials and stay with direct
        // drawing.
        if (reached && (mode == rmLines || (mode == rmFill && State() == rosNormal))) {
            const int e = FModelCache->Find(Mesh);
            if (e >= 0 && FModelCache->Matches(e, Mesh))
                FModelCache->Mark(e, FCurColor, GLfloat(LineWidth()));
            else if (Mesh->IsVisible())
                // Changed unnoticed: drawn vertex by vertex now, refilled next frame.
                FCacheStale = true;
        }
        return;
    }
    if (mode == rmLinesFill)
        return;
    // What the buffers drew in this pass.
    const int entry = FVBOWalk == vwSkip ? ReachedEntry(Mesh) : -1;
    // The entry is -1 outside the second walk, and then the whole mesh is drawn directly.
    const bool cached = entry >= 0 && FModelCache->Marked(entry);
    if (mode == rmLines) {
        // Called for marked meshes too, since the buffers hold only the flagged edges of the
        // triangles.
        Mesh->DrawBoundary(this);
        if (!cached) {
            FGL->Begin(GL_LINES);
            for (int i = 0; i < Mesh->TriListsCount(); ++i)
                LineEdges(*FGL, *Mesh->GetTriList(i));
            FGL->End();
        }
    } else {
        bool first = true;
        TMaterial *applied = nullptr;
        for (int i = 0; i < Mesh->TriListsCount(); ++i) {
            TTriangleList *l = Mesh->GetTriList(i);
            TMaterial *mt = l->Material();
            if (!mt && DrawNullMaterialAsDefault())
                mt = Mesh->Material();
            // Tested before null gives way to NullMaterial(), so VBOMaterial sees the same value
            // that the cache passed for the set.
            if (cached && VBOMaterial(mt))
                continue;
            if (!mt)
                mt = NullMaterial();
            // Lists with materials A, A, B set a material twice, not three times. The flag makes
            // the first list drawn always set one, since an earlier object may have left another.
            if (first || mt != applied) {
                SetMaterial(mt);
                applied = mt;
                first = false;
            }
            // The matrix stays loaded afterwards; the next list loads its own, and the buffers
            // load identity.
            FGL->MatrixMode(GL_TEXTURE);
            FGL->LoadMatrixd(&l->TextureMatrix().Matrix.M[0][0]);
            FGL->MatrixMode(GL_MODELVIEW);
            DrawTriangleVertices(*l);
        }
    }
    // Lists are gathered whether buffers or direct calls drew them. The marking walk returned
    // earlier, so a pass over the model adds each mesh once.
    if (FAddToBoundary)
        for (int i = 0; i < Mesh->TriListsCount(); ++i)
            if (Mesh->GetTriList(i)->AdvBoundary())
                FBoundaryList.push_back(Mesh->GetTriList(i));
}

// --- outlines ------------------------------------------------------------------------

// The camera's projection moved by (dx, dy) pixels of the viewport.
void TGLRenderer::LoadPannedProjection(double dx, double dy)
{
    TMatrix4 p = ProjectionMatrix();
    if (dx != 0 || dy != 0) {
        // At least 1, so that a view without a size does not divide by zero.
        const int w = FViewport ? std::max(FViewport->WWidth(), 1) : std::max(FDS->Width(), 1);
        const int h = FViewport ? std::max(FViewport->WHeight(), 1) : std::max(FDS->Height(), 1);
        TMatrix4 pan = IdentityMatrix;
        // The view is 2 units wide after projection, so one pixel of 800 is 2 / 800 = 0.0025.
        // Shifting at that stage moves near and far points by the same number of pixels.
        pan.M[3][0] = 2 * dx / w;
        pan.M[3][1] = 2 * dy / h;
        p = MatrixMultiply(pan, p);   // after the projection
    }
    FGL->MatrixMode(GL_PROJECTION);
    FGL->LoadMatrixd(&p.M[0][0]);
    FGL->MatrixMode(GL_MODELVIEW);
}

// The list with its owner's placement; compiled on the first call, replayed after.
void TGLRenderer::DrawListOutlined(TTriangleList *List, GLuint &DisplayList)
{
    const TMatrix4 m = List->Owner() ? List->Owner()->GlobalMatrix() : IdentityMatrix;
    FGL->PushMatrix();
    FGL->MultMatrixd(&m.M[0][0]);
    // The owner's matrix is applied outside the display list, which holds bare corners. The caller
    // keeps the name, passes 0 the first time, and deletes the list.
    if (DisplayList) {
        FGL->CallList(DisplayList);
    } else {
        DisplayList = FGL->GenLists(1);
        FGL->NewList(DisplayList, GL_COMPILE_AND_EXECUTE);
        FGL->Begin(GL_TRIANGLES);
        for (const T3DTriangle &t : *List) {
            Vertex(*FGL, t.Vertex1);
            Vertex(*FGL, t.Vertex2);
            Vertex(*FGL, t.Vertex3);
        }
        FGL->End();
        FGL->EndList();
    }
    FGL->PopMatrix();
}

void TGLRenderer::DrawBoundariesStencil(uint32_t AColor, bool ADepthTest)
{
    if (FBoundaryList.empty())
        return;
    const double W = FDS->LinesWidth();
    static constexpr double pans[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    std::vector<TTriangleList *> done;
    done.reserve(FBoundaryList.size());
    for (TTriangleList *list : FBoundaryList) {
        // A list may have been gathered more than once in a scene; it is outlined only once.
        if (std::find(done.begin(), done.end(), list) != done.end())
            continue;
        done.push_back(list);
        GLuint dl = 0;
        // Cleared for each list, or the band of the one before would be painted again in this
        // one's colour.
        FGL->Clear(GL_STENCIL_BUFFER_BIT);
        FGL->ColorMask(false, false, false, false);
        FGL->Enable(GL_STENCIL_TEST);
        FGL->StencilFunc(GL_ALWAYS, 1, 1);
        FGL->StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // The band must cover the whole silhouette, including parts behind other bodies; depth is
        // tested only when the band is painted.
        if (ADepthTest)
            FGL->Disable(GL_DEPTH_TEST);
        FGL->PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        try {
            // The body widened by W pixels each way marks 1, the body itself 0:
            // a band around the silhouette stays.
            for (const auto &p : pans) {
                LoadPannedProjection(p[0] * W, p[1] * W);
                DrawListOutlined(list, dl);
            }
            FGL->StencilFunc(GL_ALWAYS, 0, 1);
            LoadPannedProjection(0, 0);
            DrawListOutlined(list, dl);

            FGL->ColorMask(true, true, true, true);
            FGL->StencilFunc(GL_EQUAL, 1, 1);
            // The default colour stands for the colour of the list's owner.
            GLColor(AColor == clDefaultColor && list->Owner() ? list->Owner()->DrawColor() : AColor);
            if (ADepthTest) {
                // Painting the shifted bodies again gives the band real depths to test, so nearer
                // faces hide it.
                FGL->Enable(GL_DEPTH_TEST);
                for (const auto &p : pans) {
                    LoadPannedProjection(p[0] * W, p[1] * W);
                    DrawListOutlined(list, dl);
                }
                LoadPannedProjection(0, 0);
            } else {
                // Without a depth test one rectangle over the whole view is enough, as the stencil
                // lets only the band through.
                WithIdentityMatrices([&] {
                    FGL->Begin(GL_QUADS);
                    FGL->Vertex2f(-1, -1);
                    FGL->Vertex2f(1, -1);
                    FGL->Vertex2f(1, 1);
                    FGL->Vertex2f(-1, 1);
                    FGL->End();
                });
            }
        } catch (...) {
            // The shifted projection, the display list, the colour mask and the stencil test must
            // not outlast a failure.
            LoadPannedProjection(0, 0);
            if (dl)
                FGL->DeleteLists(dl, 1);
            FGL->ColorMask(true, true, true, true);
            FGL->Disable(GL_STENCIL_TEST);
            throw;
        }
        if (dl)
            FGL->DeleteLists(dl, 1);
        // The callers are in the middle of line passes, which draw polygons as outlines.
        FGL->PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        FGL->Disable(GL_STENCIL_TEST);
    }
}

void TGLRenderer::DrawBoundaries()
{
    FBD->SetTransformMatrix(TransformMatrix());
    FGL->MatrixMode(GL_PROJECTION);
    FGL->PushMatrix();
    // The lines of the boundary cache are drawn under its own matrix alone, so the model-view is
    // identity and the owner's placement is not applied here.
    FGL->LoadMatrixd(&FBD->AdvTransform().M[0][0]);
    FGL->MatrixMode(GL_MODELVIEW);
    FGL->PushMatrix();
    FGL->LoadIdentity();
    SetLineWidth(FDS->LinesWidth());
    for (TTriangleList *list : FBoundaryList) {
        GLColor(list->Owner() ? list->Owner()->DrawColor() : LinesColor());
        FGL->Begin(GL_LINES);
        for (const TBDLine &l : FBD->GetBoundary(*list)) {
            Vertex(*FGL, l.V1);
            Vertex(*FGL, l.V2);
        }
        FGL->End();
    }
    FGL->PopMatrix();
    FGL->MatrixMode(GL_PROJECTION);
    FGL->PopMatrix();
    FGL->MatrixMode(GL_MODELVIEW);
}

// --- hole axes --------------------------------------------------------------------------

void TGLRenderer::DrawAxesForHoles(double Offset)
{
    FGL->LineStipple(2, 0x1C7F);
    FGL->Enable(GL_LINE_STIPPLE);
    const TVector3d view = ViewDir();
    try {
        // One block spans the whole walk. GL allows no matrix changes inside it, so the points are
        // transformed here before they are sent.
        FGL->Begin(GL_LINES);
        ForEachVisible(FDS->Model(), [&](TObject3D *o) {
            auto *f = dynamic_cast<TFastener *>(o);
            if (!f)
                return;
            const TMatrix4 g = f->GlobalMatrix();
            for (int i = 0; i < f->Holes().Count(); ++i) {
                const THole *h = f->Holes()[i];
                const TMatrix4 M = MatrixMultiply(g, h->TransformMatrix());
                const TVector3d centre = VectorTransform(ZeroVector, M);
                const TVector3d axis = VectorRotate(ZAxis, M);
                // The product is near 0 when the hole is seen from the side, where a cross would
                // shrink to a line. Its arms reach past the rim: radius 4 with offset 2 gives 6.
                if (std::abs(axis * view) > 0.001) {
                    // Seen more or less along the axis: a cross over the hole.
                    const double r = h->Radius + Offset;
                    for (const TVector3d &end : {TVector3d(-r, 0, 0), TVector3d(r, 0, 0), TVector3d(0, r, 0),
                                                 TVector3d(0, -r, 0)}) {
                        Vertex(*FGL, centre);
                        Vertex(*FGL, VectorTransform(end, M));
                    }
                }
                // The axis sticks out by Offset at both ends: a hole 10 deep with offset 2 gets a
                // line of 14.
                Vertex(*FGL, VectorTransform(TVector3d(0, 0, -Offset), M));
                Vertex(*FGL, VectorTransform(TVector3d(0, 0, h->Depth + Offset), M));
            }
        });
        FGL->End();
    } catch (...) {
        // End comes first because GL refuses Disable inside an open block.
        FGL->End();
        FGL->Disable(GL_LINE_STIPPLE);
        throw;
    }
    FGL->Disable(GL_LINE_STIPPLE);
}

// --- flashing --------------------------------------------------------------------------

void TGLRenderer::FlashBody(TObject3DPtr Body, uint32_t Time)
{
    // A null Body ends the flashing, since FlashAnimation then returns false at once.
    FFlashBody = std::move(Body);
    FFlashTime = Time;
    FFlashAnimation = 0;
    FFlashStartTime = FDS ? FDS->TickCount() : 0;
    Repaint();
}

bool TGLRenderer::FlashAnimation()
{
    if (!FFlashBody)
        return false;
    const uint32_t now = FDS ? FDS->TickCount() : FFlashStartTime;
    // The unsigned difference survives the tick counter starting over: a start 5 ticks before the
    // wrap and a reading of 5 after it give 10.
    FFlashAnimation = FlashPhase(now - FFlashStartTime, FFlashTime);
    // A phase of exactly 1 is still shown. With a time of 0 the phase stays below 1, so the body
    // flashes until another FlashBody call.
    if (FFlashAnimation > 1 || FFlashAnimation < 0)
        FFlashBody.reset();
    return FFlashBody != nullptr;
}

// --- textures -----------------------------------------------------------------------------

std::unique_ptr<TCustomTexture> TGLRenderer::AddTexture(const QString &FileName, bool Tile)
{
    return FTextures ? FTextures->Load(FileName, Tile) : TRenderer::AddTexture(FileName, Tile);
}

std::unique_ptr<TCustomTexture> TGLRenderer::AddTexture(const QImage &Bitmap, bool Tile)
{
    return FTextures ? FTextures->Load(Bitmap, Tile) : TRenderer::AddTexture(Bitmap, Tile);
}

bool TGLRenderer::GetTextureData(TMaterial *Mt, int &Width, int &Height, std::vector<uint8_t> &Data)
{
    if (!Mt || !FTextures)
        return false;
    return FTextures->GetTextureData(Mt->Path(), Mt->Retry(), Width, Height, Data);
}

// --- object hooks ---------------------------------------------------------------------------

void TGLRenderer::BeginObject(const TMatrix4 &M, bool HasColor, uint32_t Color)
{
    FGL->PushMatrix();
    FGL->MultMatrixd(&M.M[0][0]);
    if (HasColor) {
        // Saves the GL colour while FColorStack saves its mirror. EndObject must get the same
        // HasColor, or both stacks lose their balance.
        FGL->PushAttrib(GL_CURRENT_BIT);
        FColorStack.push_back(FCurColor);
        GLColor(Color);
    }
}

void TGLRenderer::EndObject(bool HasColor)
{
    if (HasColor) {
        FGL->PopAttrib();
        if (!FColorStack.empty()) {
            // Given again: Mesa's software driver keeps drawing in the
            // object's colour when no vertex was drawn between the push and
            // the pop (the buffers drew the object).
            SetCurrentColor(FColorStack.back());
            FColorStack.pop_back();
        }
    }
    FGL->PopMatrix();
}

void TGLRenderer::SetPolygonFill(bool Fill)
{
    FGL->PolygonMode(GL_FRONT_AND_BACK, Fill ? GL_FILL : GL_LINE);
}

void TGLRenderer::SetDepthTest(bool Enabled)
{
    if (Enabled)
        FGL->Enable(GL_DEPTH_TEST);
    else
        FGL->Disable(GL_DEPTH_TEST);
}

// The passes switch the test straight through FGL and keep no copy of it, so GL itself is asked.
bool TGLRenderer::DepthTest() { return FGL->IsEnabled(GL_DEPTH_TEST); }
