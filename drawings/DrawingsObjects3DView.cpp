/*
 * Projects 3D objects onto a plane and writes the result as drafting lines, arcs and blocks. Draw
 * sets the camera, derives one matrix from model to view, builds a tree of rectangles over the
 * objects and feeds their edges and bodies to the hidden-line model. AddHLLinesToRects hands the
 * lines back to the rectangles of their owners, joins them and has DrawLines write the tree. The
 * rectangles point at lines held by the model, so they are cleared before it. DrawAgain repeats
 * just the writing, from the rectangles and matrix an earlier Draw left.
 */
#include "drawings/DrawingsObjects3DView.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/BoundaryDetection.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/Viewport3D.h"

#include <cmath>
#include <unordered_map>

namespace drawings {

namespace {

// Lists with more triangles than this get a silhouette outline.
constexpr int ObjViewOutlineMinTriangles = 6;

const TVtModelViewParams &ObjViewDefaultParams()
{
    static const TVtModelViewParams defaults;
    return defaults;
}

// Gives the drawer's live settings by reference, or the shared defaults when the rectangle has no
// drawer or the drawer has no settings, so callers need no null check.
const TVtModelViewParams &ObjViewParamsOf(const TObjectViewRect &R)
{
    const TVtModelViewParams *p = R.FViewDrawer ? R.FViewDrawer->ModelViewParams() : nullptr;
    return p ? *p : ObjViewDefaultParams();
}

bool ObjViewIsA(const TObject3D *Obj, const T3DObjectClass *Class)
{
    return Obj && Obj->InheritsFrom(Class);
}

// Starts at the owner, so a CSG operation does not count as being inside itself, though one nested
// in another does.
bool ObjViewInsideCSG(const TObject3D *Obj)
{
    for (const TObject3D *o = Obj ? Obj->Owner() : nullptr; o; o = o->Owner())
        if (o->InheritsFrom(TCSGOperation::StaticClass()))
            return true;
    return false;
}

// Every mesh of Obj, lists walked into.
void ObjViewCollectMeshes(TObject3D *Obj, std::vector<TTriMesh *> &Out)
{
    if (Obj->InheritsFrom(TTriMesh::StaticClass()))
        Out.push_back(static_cast<TTriMesh *>(Obj));
    // Not an else branch: an object that is both a mesh and a list is added itself and has its
    // children walked as well.
    if (Obj->InheritsFrom(T3DObjectList::StaticClass())) {
        auto *l = static_cast<T3DObjectList *>(Obj);
        for (int i = 0; i < l->Count(); ++i)
            ObjViewCollectMeshes((*l)[i], Out);
    }
}

// The silhouette of Obj's meshes as visible lines of HL.
void ObjViewAddOutline(THLModel &HL, TObject3D *Obj)
{
    std::vector<TTriMesh *> meshes;
    ObjViewCollectMeshes(Obj, meshes);
    if (meshes.empty())
        return;
    TBoundaryDetection detector;
    // The detector gets the same matrix as the hidden-line model, so its boundary comes out in
    // view coordinates and can be added to HL without another transformation.
    detector.SetTransformMatrix(HL.TransformationMatrix);
    for (TTriMesh *mesh : meshes)
        for (int i = 0; i < mesh->TriListsCount(); ++i) {
            const TTriangleList *list = mesh->GetTriList(i);
            if (list->Count() <= ObjViewOutlineMinTriangles)
                continue;
            try {
                detector.Render(*list);
                const auto &b = detector.Boundary();
                // Room is made for the whole boundary before the loop; fewer lines may be added,
                // as those seen end-on are dropped below.
                if (HL.LineCount() + int(b.size()) > HL.LinesCapacity())
                    HL.SetLinesCapacity(HL.LineCount() + int(b.size()));
                // A line that runs along the viewing direction shrinks to a point and is skipped:
                // (5, 5, 0) to (5, 5, 18) has no length in x or y.
                for (const TBDLine &l : b)
                    if (std::fabs(l.V1.x - l.V2.x) >= GeomAccuracy || std::fabs(l.V1.y - l.V2.y) >= GeomAccuracy)
                        HL.AddLine(l.V1, l.V2, mesh, false);
            } catch (const std::exception &) {
                // An outline that cannot be made leaves the list to its edges.
            }
        }
}

Pnt ObjViewPnt(const TVector3d &V)
{
    return Pnt{V.x, V.y};
}

LIN ObjViewLin(const THLLine &L)
{
    return LIN{Pnt{L.Pos1.x, L.Pos1.y}, Pnt{L.Pos2.x, L.Pos2.y}};
}

// Depth is ignored: two points one behind the other count as the same point of the view.
bool ObjViewSamePoint(const TVector3d &A, const TVector3d &B)
{
    return std::fabs(A.x - B.x) < GeomAccuracy && std::fabs(A.y - B.y) < GeomAccuracy;
}

// An arc or circle of a fused element list.
void ObjViewAddArcElem(TOblBufer &Buf, const T2DElement &E, const TPColor &Cl, uint16_t LineType)
{
    // An element that is neither circle, arc nor line falls through all three tests and is left
    // undrawn.
    if (const auto *c = dynamic_cast<const T2DCircle *>(&E)) {
        OKR o;
        ElemToOkr(*c, o);
        AddOkr(&Buf, Cl, LineType, -1, o);
    } else if (const auto *a = dynamic_cast<const T2DArc *>(&E)) {
        DUGA d;
        ElemToDug(*a, d);
        AddDug(&Buf, Cl, LineType, 0, 0, -1, d);
    } else if (const auto *l = dynamic_cast<const T2DLine *>(&E)) {
        LIN lin;
        ElemToLin(*l, lin);
        AddLin(&Buf, Cl, LineType, 0, 0, -1, lin);
    }
}

// The texture direction of a panel as an arrow line.
void ObjViewDrawTextureArrow(TOblBufer &Buf, const TFurnPanel &Panel, const TMatrix4 &View)
{
    if (Panel.TextureOrientation() == ftoNone)
        return;
    T2DPoint mn{}, mx{};
    Panel.Contour().Gabarits(mn, mx);
    double minX = mn.x, maxX = mx.x;
    const double minY = mn.y, maxY = mx.y;
    // On a bent panel the points are first laid out along the length of the bent contour, starting
    // from 0, and bent into place further down.
    if (Panel.Bent() && Panel.BentContour()) {
        minX = 0;
        maxX = Panel.BentContour()->ObjLength();
    }
    const double z = (Panel.LowZ() + Panel.HighZ()) / 2;
    // The ends of the middle third in each direction, at half the thickness. A contour from (0, 0)
    // to (600, 300) gives (200, 150) and (400, 150) across, (300, 100) and (300, 200) upwards.
    TVector3d pts[4] = {
        TVector3d(minX + (maxX - minX) / 3, (minY + maxY) / 2, z),
        TVector3d(maxX - (maxX - minX) / 3, (minY + maxY) / 2, z),
        TVector3d((minX + maxX) / 2, minY + (maxY - minY) / 3, z),
        TVector3d((minX + maxX) / 2, maxY - (maxY - minY) / 3, z),
    };
    const TMatrix4 world = Panel.GlobalMatrix();
    for (TVector3d &p : pts) {
        // Bending works on the panel's own coordinates, so it has to come before the world matrix.
        // The normal is a dummy the call requires; its result is not used.
        if (Panel.Bent()) {
            TVector3d n{};
            Panel.BentVNTransform(p, n, false);
        }
        p = VectorTransformPerspective(VectorTransform(p, world), View);
    }
    const bool vertical = Panel.TextureOrientation() == ftoVertical;
    const TVector3d &a = vertical ? pts[2] : pts[0];
    const TVector3d &b = vertical ? pts[3] : pts[1];
    if (ObjViewSamePoint(a, b) || ObjViewSamePoint(pts[2], pts[3]))
        return;
    AddLin(&Buf, TPColor{0x808080, false}, 2, 1, 1, -1, LIN{ObjViewPnt(a), ObjViewPnt(b)});
}

// The 3D dimensions as parallel dimensions of the view.
void ObjViewDrawSizes(TOblBufer &Buf, const TList3D &Sizes, const TMatrix4 &View)
{
    for (TObject3D *o : Sizes) {
        if (!o->InheritsFrom(TSize3D::StaticClass()))
            continue;
        const auto &s = static_cast<const TSize3D &>(*o);
        const TMatrix4 world = s.GlobalMatrix();
        const auto view = [&](const TVector3d &P) {
            return VectorTransformPerspective(VectorTransform(P, world), View);
        };
        // In the dimension's own frame the measured stretch runs along x from the origin, and the
        // offset of the dimension line runs along y.
        const TVector3d p0 = view(TVector3d(0, 0, 0)), pe = view(TVector3d(s.Size(), 0, 0)),
                        pl = view(TVector3d(0, s.Length(), 0));
        // A dimension pointing straight at the viewer has no extent in this view and is left out.
        if (ObjViewSamePoint(pe, p0))
            continue;
        // The dimension's own value goes along with the projected points, which lie closer
        // together than the real distance when the view is slanted.
        TSizeDrawer::DrawParallelRazmer(Buf, ObjViewPnt(pe), ObjViewPnt(p0), ObjViewPnt(pl), s.Value());
    }
}

// Clears the buffer pointers of the whole subtree, because descendants may share the buffer of a
// block that has just been taken out or point into blocks nested in it.
void ObjViewForgetBufers(TObjectViewRect &R)
{
    R.BlockBufer = nullptr;
    for (TObjectViewRect *c : R.RectList)
        ObjViewForgetBufers(*c);
}

} // namespace

// ---------------------------------------------------------------------------
// TRectList

void TObjectViewRectList::Delete(int Index)
{
    // The pointer is fetched before the erase, since afterwards the index names the next item. In
    // an owning list the rectangle is destroyed here, so callers must drop their pointers to it.
    TObjectViewRect *r = Items(Index);
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects)
        delete r;
}

// Takes out one entry, the last that matches, and returns false when the rectangle is not in the
// list.
bool TRectList::Remove(const TObjectViewRect *Rect)
{
    for (int i = Count() - 1; i >= 0; --i)
        if ((*this)[i] == Rect) {
            Delete(i);
            return true;
        }
    return false;
}

// Removes rectangles from the list, not just a mark on them: of those with equal number and equal
// centre the earliest stays. Walking from the end keeps the indices still to be visited valid.
// Rectangles without an object compare as having an empty number.
void TRectList::UnCheckDuplicates()
{
    for (int i = Count() - 1; i >= 1; --i) {
        const TObjectViewRect *r = (*this)[i];
        const QString &pos = r->Obj ? r->Obj->ArtPos() : QString();
        for (int j = 0; j < i; ++j) {
            const TObjectViewRect *e = (*this)[j];
            if ((e->Obj ? e->Obj->ArtPos() : QString()) == pos &&
                std::fabs(e->Center.x - r->Center.x) < GeomAccuracy &&
                std::fabs(e->Center.y - r->Center.y) < GeomAccuracy) {
                // The break must follow at once, as r may have been destroyed by the removal.
                Remove(r);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// TObjectViewRect: feeding and drawing

void TObjectViewRect::AddObjectsToHL(THLModel &HL, const THLProgressEvent &AOnProgress, bool OnlyEdges)
{
    // Children are fed before the tests below, so a plain list, which returns early, still
    // contributes everything beneath it.
    for (TObjectViewRect *c : RectList)
        c->AddObjectsToHL(HL, AOnProgress, OnlyEdges);
    if (!Obj)
        return;
    const bool isCSG = Obj->InheritsFrom(TCSGOperation::StaticClass());
    if (Obj->InheritsFrom(T3DObjectList::StaticClass()) && !isCSG)
        return;
    const TVtModelViewParams &params = ObjViewParamsOf(*this);
    // Draw calls this twice, first for edges and then for bodies. A fastener gives edges with
    // fdsBodyAndHoles, or with fdsOnlyBody if it has no triangle lists. Extrusion bodies and CSG
    // operations give none here and get an outline in the second pass.
    if (OnlyEdges) {
        if (Obj->InheritsFrom(TFastener::StaticClass())) {
            const auto *f = static_cast<const TFastener *>(Obj);
            if (params.FastDrawStyle == fdsBodyAndHoles ||
                (params.FastDrawStyle == fdsOnlyBody && f->TriListsCount() == 0))
                HL.AddObjectEdges(Obj);
        } else if (!Obj->InheritsFrom(TExtrusionBody::StaticClass()) && !isCSG) {
            HL.AddObjectEdges(Obj);
        }
        return;
    }
    HL.AddObject(Obj);
    if (isCSG || Obj->InheritsFrom(TTrajectoryBody::StaticClass()) || Obj->InheritsFrom(TExtrusionBody::StaticClass()))
        ObjViewAddOutline(HL, Obj);
}

void TObjectViewRect::DrawVisibleLines()
{
    // A rectangle has no buffer before its parent assigns one, or after its empty block was
    // dropped.
    if (!BlockBufer)
        return;
    TOblBufer &buf = *BlockBufer;
    ProcessLinesByColor(VisibleLines, [&buf](THLLines &Group, uint32_t Color) {
        const TPColor cl{Color, false};
        for (const THLLine *l : Group)
            AddLin(&buf, cl, 1, 0, 0, -1, ObjViewLin(*l));
    });
    ProcessArcsByColor(VisibleArcs, [&buf](T2DElemList &Group, uint32_t Color) {
        const TPColor cl{Color, false};
        for (const T2DElement *e : Group)
            if (e)
                ObjViewAddArcElem(buf, *e, cl, 1);
    });
}

void TObjectViewRect::DrawLines(const THLProgressEvent &OnProgress, const TMatrix4 &TransformationMatrix)
{
    if (!BlockBufer)
        return;
    const TVtModelViewParams &params = ObjViewParamsOf(*this);
    TOblBufer &own = *BlockBufer;
    for (TObjectViewRect *c : RectList) {
        TBlock *block = nullptr;
        // The child draws straight into this buffer when blocks are off, when it is part of a CSG
        // operation, or when it is a layer; otherwise it gets a block of its own.
        if (!params.MakeObjectsBlocks || ObjViewInsideCSG(c->Obj) || ObjViewIsA(c->Obj, TLayer3D::StaticClass())) {
            c->BlockBufer = &own;
        } else {
            // An object named Door whose formatted number is 3 gets the block name "Door (поз.3)",
            // with the word in the current language.
            QString name = c->Obj ? c->Obj->Name() : QString();
            if (c->Obj && !c->Obj->ArtPos().isEmpty())
                name += QStringLiteral(" (") + TranslateText("поз") + QStringLiteral(".") +
                        TDrawingCalc::GetObjArtPosFormat(*c->Obj) + QStringLiteral(")");
            // AddBlock makes the block the target of new elements; the
            // drawer writes into explicit layers, so the target is kept.
            TDraftValueScope<TOblBufer *> target(DraftState().OutBufer, DraftState().OutBufer);
            block = AddBlock(own, name, false);
            c->BlockBufer = block->NestedBufer();
        }
        // The handler is passed down unchanged, so each rectangle that draws reports 50 and 100
        // for itself; the figures do not add up to overall progress.
        c->DrawLines(OnProgress, TransformationMatrix);
        if (block && block->NestedBufer()->Count() == 0) {
            for (int i = own.Count() - 1; i >= 0; --i)
                if (own.Items(i) == block) {
                    own.Extract(i);
                    break;
                }
            // Nothing of the subtree is drawn: no buffer of it is left.
            ObjViewForgetBufers(*c);
        }
    }
    bool cancel = false;
    const TPColor hidden{params.HideLinesColor, false};
    const uint16_t hiddenType = params.HideLinesStyle == 1 ? 3 : 2;
    // Hidden lines go into the buffer before the visible ones, and both after the elements of the
    // children.
    for (const THLLine *l : HiddenLines)
        AddLin(&own, hidden, hiddenType, 0, 0, -1, ObjViewLin(*l));
    for (const T2DElement *e : HiddenArcs)
        if (e)
            ObjViewAddArcElem(own, *e, hidden, hiddenType);
    if (OnProgress)
        OnProgress(50, cancel);
    DrawVisibleLines();
    if (OnProgress)
        OnProgress(100, cancel);
    if (params.DrawPanelsTextureDirection && ObjViewIsA(Obj, TFurnPanel::StaticClass()))
        ObjViewDrawTextureArrow(own, static_cast<const TFurnPanel &>(*Obj), TransformationMatrix);
    if (Sizes.Count() > 0)
        ObjViewDrawSizes(own, Sizes, TransformationMatrix);
}

// ---------------------------------------------------------------------------
// TObjViewDrawer

TObjViewDrawer::TObjViewDrawer(TAssemblyViewType AViewType)
    : FViewType(AViewType), FParams(std::make_unique<TVtModelViewParams>()),
      FDoorProfileLines(std::make_unique<T2DElemList>()), FHL(std::make_unique<THLModel>())
{
    // The angles are in degrees and are applied by Draw. The camera view leaves them at 0, because
    // Draw then uses the user's camera as it stands.
    switch (AViewType) {
    case avFront: FAngleX = 0, FAngleY = 0; break;
    case avBack: FAngleX = 0, FAngleY = 180; break;
    case avLeft: FAngleX = 0, FAngleY = 90; break;
    case avRight: FAngleX = 0, FAngleY = -90; break;
    case avTop: FAngleX = 90, FAngleY = 0; break;
    case avBottom: FAngleX = -90, FAngleY = 0; break;
    case avStandart: FAngleX = 20, FAngleY = -20; break;
    case avCamera: break;
    }
}

// Members are destroyed in reverse order of declaration, which would take FHL before FRectList;
// the explicit clearing turns that round.
TObjViewDrawer::~TObjViewDrawer()
{
    // The rectangles hold lines of the model: they go first.
    FRectList.Clear();
    FRectList.ModelRect.reset();
}

void TObjViewDrawer::SetParams(const TVtModelViewParams &Value)
{
    FParams->Assign(Value);
    // Kept by Assign only as far as stored: the rest is copied here.
    FParams->OptimizeLines = Value.OptimizeLines;
    FParams->ShowProgress = Value.ShowProgress;
}

void TObjViewDrawer::Report(double Progress, bool &Cancel, const QString &Info) const
{
    if (FOnProgress)
        FOnProgress(Progress, Cancel, Info);
}

// The object must belong to a designer, as its DS() is dereferenced without a check.
TMatrix4 TObjViewDrawer::Draw(TObject3D &AObj)
{
    TList3D list;
    list.Add(&AObj);
    return Draw(*AObj.DS(), list, nullptr);
}

TMatrix4 TObjViewDrawer::Draw(TDesigner3D &DS, const TList3D &List3D, TObject3D *)
{
    // The rectangles of the last run go before the model is cleared, since they point at its
    // lines.
    FRectList.Clear();
    FHL->Clear();
    TRenderer *render = DS.Render();
    render->LockUpdate();
    struct TUnlock
    {
        TRenderer *R;
        ~TUnlock() { R->UnLockUpdate(); }
    } unlock{render};

    TCamera3D *camera = DS.Camera();
    std::unique_ptr<TCamera3D> kept;
    // Gives the user's camera back on every way out.
    struct TRestore
    {
        TCamera3D *Camera;
        std::unique_ptr<TCamera3D> &Kept;
        // Can be called twice: the first call empties Kept, so the destructor then does nothing.
        // Declared after the unlock guard, it also runs before it, and the camera is back in place
        // before updates resume.
        void Now()
        {
            if (Kept) {
                Camera->Assign(Kept.get());
                Camera->Changed();
                Kept.reset();
            }
        }
        ~TRestore() { Now(); }
    } restore{camera, kept};
    if (FViewType != avCamera) {
        kept = std::make_unique<TCamera3D>(DS.ActiveViewport());
        kept->Assign(camera);
        camera->SetNavigation(false);
        camera->SetPerspective(false);
        camera->SetAngleX(FAngleX);
        camera->SetAngleY(FAngleY);
    }
    // The angles set above must reach the camera's matrices before these are read below.
    camera->Update();
    camera->Changed();
    DS.Update();

    TMatrix4 m;
    // Window coordinates are in pixels with y downwards, hence the factor k and the flipped sign:
    // at 0.5 mm per pixel, (200, 100) becomes (100, -50) before the origin is shifted.
    if (camera->Perspective() || camera->Navigation()) {
        const double k = DS.MillimetersInPixel();
        m = MatrixMultiply(MakeScaleMatrix(k, -k, 1), camera->WindowTransformMatrix());
    } else {
        m = MatrixMultiply(MakeScaleMatrix(1, 1, -1), camera->ModelViewMatrix());
    }
    // Finds where the model origin lands and shifts everything by that much, so that it ends up at
    // (0, 0, 0).
    const TVector3d o = VectorTransform(TVector3d(0, 0, 0), m);
    m = MatrixMultiply(MakeTranslationMatrix(-o.x, -o.y, -o.z), m);
    // From here on the matrix alone is needed, so the user's camera returns before the long part
    // of the work.
    restore.Now();

    FRectList.Clear();
    FRectList.ModelRect = std::make_unique<TObjectViewRect>(nullptr, DS.Model());
    TObjectViewRect &root = *FRectList.ModelRect;
    root.FViewDrawer = this;
    root.BlockBufer = &OblBufer();
    root.AddObjects(List3D);

    FHL->TransformationMatrix = m;
    root.AddObjectsToHL(*FHL, nullptr, true);
    root.AddObjectsToHL(*FHL, nullptr, false);

    // Maps the model's 0 to 100 onto 40 to 50 of the whole: 50 is reported as 45.
    FHL->OnProgress = [this](double p, bool &Cancel) {
        Report(40 + p / 10, Cancel, TranslateText("Удаление невидимых линий..."));
    };
    struct TDropProgress
    {
        THLModel &HL;
        ~TDropProgress() { HL.OnProgress = nullptr; }
    } dropProgress{*FHL};
    // Styles 2 and 3 both separate hidden from visible lines; style 3 also hands the hidden ones
    // to the rectangles later. Other styles keep every line as visible.
    if (FParams->ViewStyle == 2 || FParams->ViewStyle == 3)
        FHL->HideLines();
    AddHLLinesToRects(*FHL);
    FViewGabarits4P = Gabarits4P();
    const double s = DraftState().mstb;
    // Dividing by the scale undoes it: an extent of 600 at scale 0.1 becomes 6000.
    FViewGabarits = TBoundRect2P(root.Min.x / s, root.Min.y / s, root.Max.x / s, root.Max.y / s);
    return m;
}

// Does nothing before the first Draw. DrawLines assigns the children's buffers anew, including
// those forgotten earlier because their block was empty.
void TObjViewDrawer::DrawAgain()
{
    TObjectViewRect *root = FRectList.ModelRect.get();
    if (!root)
        return;
    // The leaders of the earlier scale are placed anew.
    for (TObjectViewRect *r : FRectList)
        r->SPCPos = r->SPCStart = T2DPoint{0, 0};
    root->BlockBufer = &OblBufer();
    root->DrawLines({}, FHL->TransformationMatrix);
    FViewGabarits4P = Gabarits4P();
    const double s = DraftState().mstb;
    FViewGabarits = TBoundRect2P(root->Min.x / s, root->Min.y / s, root->Max.x / s, root->Max.y / s);
}

void TObjViewDrawer::AddHLLinesToRects(THLModel &HL)
{
    bool cancel = false;
    Report(50, cancel, TranslateText("Добавление видимых линий..."));
    std::unordered_map<const TObject3D *, TObjectViewRect *> byObj;
    byObj.reserve(size_t(FRectList.Count()));
    // Should two rectangles show the same object, emplace keeps the first and it receives all the
    // lines. Lines whose owner has no rectangle are passed over.
    for (TObjectViewRect *r : FRectList)
        byObj.emplace(r->Obj, r);
    const auto sortLines = [&](const std::vector<THLLine *> &Lines, bool Visible) {
        for (THLLine *l : Lines) {
            const auto it = byObj.find(l->Owner);
            if (it != byObj.end())
                it->second->AddHLLine(l, Visible);
        }
    };
    sortLines(HL.Lines(), true);
    if (FParams->ViewStyle == 3) {
        Report(60, cancel, TranslateText("Добавление невидимых линий..."));
        sortLines(HL.HiddenLines(), false);
    }
    TObjectViewRect *root = FRectList.ModelRect.get();
    if (!root)
        return;
    if (!cancel && FParams->OptimizeLines) {
        bool stop = false;
        root->OptimizeLines(
            [&](double p, bool &Cancel) {
                Report(70 + p * 0.15, Cancel, TranslateText("Объединение линий..."));
                stop = stop || Cancel;
            },
            true);
        // Stopping during this first joining leaves before the extents are computed and before
        // anything is drawn.
        if (stop)
            return;
    }
    root->CalcRect();
    // Without blocks the lines are moved to the owners and joined once more, whatever
    // OptimizeLines says. This pass covers 85 to 95 of the progress, after 70 to 85 for the first.
    if (!FParams->MakeObjectsBlocks) {
        root->MoveLinesToOwner();
        bool stop = false;
        root->OptimizeLines(
            [&](double p, bool &Cancel) {
                Report(85 + p * 0.1, Cancel, TranslateText("Объединение линий..."));
                stop = stop || Cancel;
            },
            false);
    }
    // The flag comes from the reports at 50 and 60; a cancel there still lets the extents be
    // computed but skips the drawing.
    if (!cancel)
        root->DrawLines(
            [this](double p, bool &Cancel) { Report(95 + p * 0.05, Cancel, TranslateText("Отрисовка объектов...")); },
            HL.TransformationMatrix);
}

} // namespace drawings
