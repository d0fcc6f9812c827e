/*
 * Runs a drawing pass over the designer's model and leaves the actual output to virtual primitives
 * and hooks. PrepareView comes first: it copies the camera state and colours, carries out pending
 * builds and refreshes the draw order when the view or the model has changed. DrawObject then
 * wraps an object's drawing in its matrix, colour and selection state. That state lives on one
 * stack shared by the draw methods, so what they push they also pop, even when drawing throws. The
 * designer must be set before a view is prepared.
 */
#include "kernel3d/Renderer3D.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Font3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "geometry/VectorListsLib.h"

#include <algorithm>
#include <cmath>

TRenderer::TRenderer()
    : FFont(std::make_unique<TFont3D>()), FNullMaterial(std::make_unique<TMaterial>(QStringLiteral("~$$$Null$$$")))
{
    FSelState.reserve(32);
    // State() reads the top entry without a check, so the stack must never be empty; PopState
    // refuses to remove this one.
    FSelState.push_back(rosNormal);
    FNullMaterial->SetColorUse(true);
    FNullMaterial->SetDiffuseColor(255);
}

TRenderer::~TRenderer() = default;

// An entry is pushed even when the state stays the same, so that one PopState answers each call.
// Selected pushed on highlighted, for example, stores highlighted again.
TRenderObjectState TRenderer::PushState(TRenderObjectState NewState)
{
    const TRenderObjectState cur = State();
    TRenderObjectState r = cur;
    if (NewState == rosHighlighted)
        r = rosHighlighted;
    else if (NewState == rosSelected && cur == rosNormal)
        r = rosSelected;
    FSelState.push_back(r);
    return r;
}

void TRenderer::PopState() noexcept
{
    if (FSelState.size() > 1)
        FSelState.pop_back();
}

void TRenderer::SetSelectedMaterial(TMaterial *Value)
{
    FSelectedMaterial = Value;
    // Without a designer there is no model to search, and only the pointer is kept.
    if (Value && FDS)
        for (TObject3D *o : FDS->Model()->Enumerate(TTriMesh::StaticClass())) {
            auto *mesh = static_cast<TTriMesh *>(o);
            for (int i = 0; i < mesh->TriListsCount(); ++i)
                if (mesh->GetTriList(i)->Material() == Value)
                    mesh->GetTriList(i)->SetEdgeFlags(false, false, 1.0);
        }
    Repaint();
}

void TRenderer::SetNullMaterial(const TMaterial *Value)
{
    FNullMaterial->Assign(Value);
}

void TRenderer::SetDrawNullMaterialAsDefault(bool Value)
{
    FDrawNullMaterialAsDefault = Value;
    Repaint();
}

void TRenderer::PrepareView(TViewport3D *Viewport)
{
    TCamera3D *cam = Viewport->Camera();
    FCamera = cam;
    FModelViewMatrix = cam->ModelViewMatrix();
    FProjectionMatrix = cam->ProjectionMatrix();
    const TMatrix4 &tm = cam->TransformMatrix();
    // The change since the previous pass has to be worked out before FTransformMatrix is
    // overwritten below. The first pass compares with the identity.
    const TMatrix4 rel = MatrixMultiply(tm, MatrixInvert(FTransformMatrix));
    FViewRotated = false;
    // The diagonal is left out, so a change that only scales along the axes does not count as a
    // rotation.
    static constexpr int offDiagonal[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 3}};
    for (const auto &e : offDiagonal)
        if (std::abs(rel.M[e[0]][e[1]]) > 1e-12)
            FViewRotated = true;
    FTransformMatrix = tm;
    FViewPos = cam->ViewPosition();
    FViewDir = cam->ViewDirection();
    FDrawMode = Viewport->DrawMode();
    FLinesColor = FForceGreyLinesColor ? FDS->GreyLinesColor() : FDS->LinesColor();
    FSelectionColor = FDS->SelectionColor();
    FHighlightedColor = FDS->HighlightedColor();
    TModel3D *model = FDS->Model();
    // Builds come before the preparation below, which would otherwise work on outdated geometry.
    model->ProcessBuildRequests();
    if (FViewRotated || FModelChanged) {
        model->PrepareToDraw(FModelViewMatrix);
        model->Temp()->PrepareToDraw(FModelViewMatrix);
    }
}

void TRenderer::DrawObject(TObject3D *Obj)
{
    // Outside a pass there is no output to set up, so the object is only traversed, without state,
    // matrix or colour.
    if (!Rendering()) {
        Obj->Draw(this);
        return;
    }
    // Highlighting is tested first and so beats selection. When selection is shown by bounding
    // boxes, a selected object keeps its normal look.
    const TRenderObjectState want = Obj->Highlighted()                                 ? rosHighlighted
                                    : Obj->Selected() && !FDS->BoundingBoxSelection() ? rosSelected
                                                                                       : rosNormal;
    const TRenderObjectState st = PushState(want);
    // The object's own colour counts only in the normal state; otherwise it would hide the
    // selection or highlight colour.
    const bool hasColor = Obj->Color() != clNoColor3D && st == rosNormal && !FForceGreyLinesColor;
    BeginObject(Obj->IsDefaultTransform() ? IdentityMatrix : Obj->LocalMatrix(), hasColor, Obj->Color());
    try {
        Obj->Draw(this);
    } catch (...) {
        PopState();
        EndObject(hasColor);
        throw;
    }
    PopState();
    EndObject(hasColor);
}

void TRenderer::DrawModel()
{
    FDS->Model()->Draw(this);
}

void TRenderer::DrawTemp()
{
    FDS->Model()->Temp()->Draw(this);
}

void TRenderer::DrawSelection()
{
    TModel3D *model = FDS->Model();
    if (FDS->BoundingBoxSelection()) {
        TVectorList lines;
        for (TObject3D *o : model->SelectionList()) {
            const TVector3d &a = o->GMin(), &b = o->GMax();
            // Each tick covers a fifth of the box's side: on a side of 10, the ticks run 2 inwards
            // from both ends and leave 6 open.
            const TVector3d tick = (b - a) * 0.2;
            const TMatrix4 world = o->GlobalMatrix();
            const int corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
            for (const auto &c : corners) {
                const TVector3d p(c[0] ? b.x : a.x, c[1] ? b.y : a.y, c[2] ? b.z : a.z);
                for (int axis = 0; axis < 3; ++axis) {
                    TVector3d q = p;
                    // A corner on the maximum side draws its tick backwards, so ticks stay on the
                    // box's edges. Eight corners with three ticks give 24 segments, or 48 points,
                    // per object.
                    q[axis] += c[axis] ? -tick[axis] : tick[axis];
                    lines.Add(VectorTransform(p, world));
                    lines.Add(VectorTransform(q, world));
                }
            }
        }
        DrawLines(lines);
    } else {
        PushState(rosSelected);
        try {
            const_cast<TList3D &>(model->SelectionList()).DrawObj(this);
        } catch (...) {
            PopState();
            throw;
        }
        PopState();
    }
    if (TObject3D *f = model->SelectedFeatures())
        DrawObj(f);
}

void TRenderer::DrawHighlights()
{
    const_cast<TList3D &>(FDS->Model()->HighList()).DrawObj(this);
}

void TRenderer::FlashBody(TObject3DPtr Body, uint32_t)
{
    // The base has no display to keep the body on, so it is freed at once.
    Body.reset();
}

std::unique_ptr<TCustomTexture> TRenderer::AddTexture(const QString &, bool)
{
    return std::make_unique<TCustomTexture>();
}

std::unique_ptr<TCustomTexture> TRenderer::AddTexture(const QImage &, bool)
{
    return std::make_unique<TCustomTexture>();
}

void TRenderer::DrawObj(TObject3D *Obj)
{
    TMatrix4 zero{};
    Obj->PrepareToDraw(zero);
    Obj->DrawInRenderer(this);
}

void TRenderer::FlashTriList(const TTriangleList *TriList, uint32_t Time)
{
    // Stays empty for a null TriList, and FlashBody is still called with it.
    TObject3DPtr body;
    if (TriList) {
        T3DPtr<TTriMesh> mesh = TObject3D::CreateTemp<TTriMesh>(FDS);
        auto *copy = new TTriangleList(mesh.get(), QString());   // the mesh owns it
        copy->Assign(*TriList);
        // The copy is placed in a mesh of its own, so the original owner's world placement has to
        // be worked into the vertices.
        if (TriList->Owner())
            copy->Transform(TriList->Owner()->GlobalMatrix(), true);
        mesh->SizeChanged();
        body.reset(mesh.release());
    }
    FlashBody(std::move(body), Time);
}

void TRenderer::DrawText(const TVector3d &Pos, const QString &Text, double Size, double Angle)
{
    if (!Rendering())
        return;
    const QByteArray bytes = UnicodeToAnsi(Text);
    TMatrix3D m;
    m.Translate(Pos);
    // The width uses the absolute size, so a negative Size flips the text vertically without
    // mirroring it.
    m.Scale(std::abs(Size), Size, 1);
    // Upright text (pi/2) gives tan(0) = 0, no shear; pi/4 gives a shear factor of 1.
    m.Multiply(MakeShearMatrix(std::tan(M_PI / 2 - Angle)));
    TFont3D *font = GetFont();
    for (const char ch : bytes) {
        // The cast keeps codes above 127 from becoming negative. A character without a symbol is
        // skipped and takes no room, as in TextLength.
        const TFont3DSymbol *sym = font->GetSymbol(static_cast<uint8_t>(ch));
        if (!sym)
            continue;
        BeginObject(m.Matrix, false, 0);
        try {
            DrawLines(sym->Lines());
        } catch (...) {
            EndObject(false);
            throw;
        }
        EndObject(false);
        m.Translate(sym->IncX(), 0, 0);
    }
}

double TRenderer::TextLength(const QString &Text, double Size, double Angle)
{
    double sum = 0;
    TFont3D *font = GetFont();
    for (const char ch : UnicodeToAnsi(Text))
        if (const TFont3DSymbol *sym = font->GetSymbol(static_cast<uint8_t>(ch)))
            sum += sym->IncX();
    const double L = Size * sum;
    // Slanted text reaches further by the lean of its last stroke: advances of 3 at Size 10 and
    // Angle pi/4 give 30 + 10 = 40. Empty text stays at 0.
    return L > 0 ? L + Size * std::tan(M_PI / 2 - Angle) : L;
}

void TRenderer::DrawHighlighted(TObject3D *Obj, uint32_t Color, double Transparency)
{
    // The object colour's own "none" ($1FFFFFFF) is a default colour here
    // too: it is no colour to fill with.
    SetColor(Color == clDefaultColor || Color == clNoColor3D ? 0xFF00FF : Color, Transparency);
    const TRendererMode saved = FMode;
    // The highlight draws over everything; what is drawn after it (the
    // overlay, the next viewport) still needs the depth test it had.
    const bool depthTest = DepthTest();
    FMode = rmFill;
    SetPolygonFill(true);
    PushState(rosHighlighted);
    try {
        SetDepthTest(false);
        DrawObj(Obj);
        SetDepthTest(false);
        SetPolygonFill(false);
        FMode = rmLines;
        // The outline is more opaque than the fill: transparency 0.9 becomes 0.15, and 0.75 or
        // less becomes 0.
        SetColor(Color == clNoColor3D ? 0x9F009F : Color, std::clamp(Transparency - 0.75, 0.0, 1.0));
        SetLineWidth(2);
        DrawObj(Obj);
    } catch (...) {
        PopState();
        FMode = saved;
        SetDepthTest(depthTest);
        throw;
    }
    PopState();
    FMode = saved;
    SetDepthTest(depthTest);
}

// ResetModelChanged comes last because PrepareView reads the flag to decide whether the draw order
// must be refreshed.
void TNullRenderer::Update()
{
    TDesigner3D *ds = DS();
    if (!ds || !ds->ActiveViewport())
        return;
    PrepareView(ds->ActiveViewport());
    DrawModel();
    DrawTemp();
    ResetModelChanged();
}
