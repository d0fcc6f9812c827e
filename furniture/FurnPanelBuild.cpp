// The native build of a furniture panel: side walls of the core and of every
// covering from the prepared contours, the two flat faces, the grooves
// subtracted and the beads and shaped bands added by mesh booleans, and the
// texture matrix of every triangle list.
#include "furniture/FurnPanel.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {

// A band's groove is cut whether or not the band has a profile.
bool HasButtGrooves(const TFurnButtList &Butts)
{
    for (int i = 0; i < Butts.Count(); ++i)
        if (Butts[i]->CutAssigned())
            return true;
    return false;
}

// The material of that name in the designer's list, made when missing.
TMaterial *NamedMaterial(const TObject3D *Obj, const QString &Name)
{
    // Without a designer or its material list the result is null, and a triangle list left without
    // a material is textured by CalcTextureMatrix with the panel's own.
    TDesigner3D *ds = Obj->DS();
    return ds && ds->MtList() ? ds->MtList()->AddMaterial(Name) : nullptr;
}

// A body's lists take its material explicitly before they move to the panel,
// where a list without one would show the panel's.
void MoveTriLists(TSolidBody &Body, TTriMesh &Dest)
{
    // Runs from the end because a list given a new owner leaves the body, which would shift the
    // indices still to come. Empty lists stay behind with the body.
    for (int i = Body.TriListsCount() - 1; i >= 0; --i) {
        TTriangleList *l = Body.GetTriList(i);
        if (!l->Count())
            continue;
        if (!l->Material())
            l->SetMaterial(Body.Material());
        l->SetOwner(&Dest);
    }
}

// A swept body of Section along Traj on Panel's designer; one that fails to
// build is left without triangles, like a cut's own body.
T3DPtr<TSolidBody> SweptBody(TFurnPanel &Panel, TMaterial *Material, const T2DElemList &Traj,
                             const T2DElemList &Section)
{
    auto body = TObject3D::CreateTemp<T2DTrajectoryBody>(Panel.DS());
    body->SetMaterial(Material);
    // Both lists are added as copies, so the body does not depend on the caller's local trajectory
    // or on the section owned by the band.
    body->Trajectory2D().AddList(Traj, true);
    body->Contour2D().AddList(Section, true);
    try {
        body->Build();
    } catch (const std::exception &) {
        // A half-built mesh would spoil the boolean, so it is emptied here; ApplyCuts then drops
        // the body because it has no triangles.
        body->ClearTriLists();
    }
    return T3DPtr<TSolidBody>(body.release());
}

} // namespace

bool TFurnPanel::BuildsBody() const noexcept
{
    return FForDrawing == fcmPart || FForDrawing == fcmPartContour;
}

// Gives the core's range before any covering is stacked on it: a 16 thick core spans -16 to 0, or
// 0 to 16 when the bend direction is front. Both builds call it first and then push FLowZ and
// FHighZ outwards.
void TFurnPanel::ResetHeights() noexcept
{
    if (FBentDirection != fpfFront) {
        FLowZ = -FThickness;
        FHighZ = 0;
    } else {
        FLowZ = 0;
        FHighZ = FThickness;
    }
}

// The steps depend on each other: contours give the walls, the lowest walls give the outline of
// the faces, the cuts need a closed body, and texture matrices are worked out while the panel is
// still flat. Modes without a body still get contours, heights and the size update.
void TFurnPanel::BuildNative()
{
    PrepareContours();
    if (!FContourList || !FContourList->Count())
        return;
    BeginUpdate();
    try {
        FBuildAccuracy = ObjectAccuracy();
        FHasArcsOrCircles = false;
        ClearTriLists();

        ResetHeights();
        const bool mesh = BuildsBody();
        TMaterial *frontMat = Material(), *backMat = Material();
        TFurnPlastic *frontCov = nullptr, *backCov = nullptr;
        std::vector<std::unique_ptr<TVectorList>> outline;

        if (mesh)
            BuildSides(nullptr, nullptr, &outline, FLowZ, FHighZ);

        // The first covering of a side lies on the core, each later one on the
        // one before; the back face's outline comes from the lowest walls.
        const bool fromBack = FBentDirection == fpfBack;
        for (int i = 0; i < FPlastics->Count(); ++i) {
            TFurnPlastic *cov = FPlastics->Plastics(i);
            TMaterial *mat = NamedMaterial(this, cov->Material());
            // The interlayer has no walls of its own; its thickness is added to the covering's.
            // With a core from -16 to 0, a front covering of 0.5 and an interlayer of 0.1 give
            // walls from 0 to 0.6.
            const double h = cov->Thickness() + FInterlayerThickness;
            // A panel bent towards the back swaps the sides: its front coverings go below the core
            // and its back ones above.
            if ((cov->Side() == fpfFront) != fromBack) {
                if (mesh)
                    BuildSides(mat, cov, nullptr, FHighZ, FHighZ + h);
                FHighZ += h;
                frontMat = mat;
                frontCov = cov;
            } else {
                // The points of the layer above are dropped, so that the back face closes the
                // outermost layer and not the core.
                outline.clear();
                if (mesh)
                    BuildSides(mat, cov, &outline, FLowZ - h, FLowZ);
                FLowZ -= h;
                backMat = mat;
                backCov = cov;
            }
        }

        if (mesh) {
            std::vector<const TVectorList *> loops;
            loops.reserve(outline.size());
            for (const auto &l : outline)
                loops.push_back(l.get());
            auto *back = new TFurnPanelFace(this, backMat);
            back->Side = fpfBack;
            back->Plastic = backCov;
            back->SetSourceObject(backCov);
            back->Triangulate(loops, NegZAxis);
            auto *front = new TFurnPanelFace(this, frontMat);
            front->Side = fpfFront;
            front->Plastic = frontCov;
            front->SetSourceObject(frontCov);
            // The front face is not triangulated from the loops; it is passed on with the finished
            // back face and the final top height, so this must follow both the covering loop and
            // the back's triangulation.
            AddTopCap(*front, *back, FHighZ);
            if (!InheritsFrom(TFurnPanelCrop::StaticClass()))
                ApplyCuts();
            // Runs after the cuts so that lists taken over from cut bodies get a matrix too, and
            // before bending because the matrix depends on the normals of the flat panel.
            TextureCoordsChanged();
            if (FBent && FBentContour) {
                BendMesh();
                back->SetAdvBoundary(true);
                front->SetAdvBoundary(true);
            }
        }
        SizeChanged();
    } catch (...) {
        // BeginUpdate has to be matched on the failing path as well, before the exception goes on
        // to the caller.
        EndUpdate();
        throw;
    }
    EndUpdate();
    TSolidBuilder::Build();
}

// Makes one wall list for each contour element between the two heights, and is called once for the
// core and once for each covering. A null Outline means the caller does not need the points.
void TFurnPanel::BuildSides(TMaterial *AMaterial, TFurnPlastic *Covering,
                            std::vector<std::unique_ptr<TVectorList>> *Outline, double ZLow, double ZHigh)
{
    TVectorList scratch;
    int ordered = 0;
    for (int c = 0; c < FContourList->Count(); ++c) {
        const auto *contour = dynamic_cast<const T2DElemList *>(FContourList->Objects(c));
        if (!contour)
            continue;
        TVectorList *points = &scratch;
        // Each contour gets a point list of its own, which becomes one loop of the back face. The
        // pointer stays valid when the vector grows, since the vector holds owning pointers and
        // not the lists themselves.
        if (Outline)
            points = Outline->emplace_back(std::make_unique<TVectorList>()).get();
        else
            scratch.Clear();
        double u = 0;
        for (const T2DElement *e : *contour) {
            if (!e)
                continue;
            const auto *rec = dynamic_cast<const TElemButtInfo *>(e->Data);
            // A band's material wins over that of the layer, so a banded edge looks the same
            // across the core and its coverings.
            auto *side = new TFurnPanelSide(this, rec && rec->Material ? rec->Material : AMaterial);
            side->ElemIndex = rec ? rec->ElemIndex : -1;
            side->Butt = rec ? rec->Butt : nullptr;
            side->SetSourceObject(Covering);
            // Joints inserted between moved elements have index -1 and are not counted: an
            // element, a joint and an element get 0, -1 and 1. The count runs on through all
            // contours of the layer.
            side->OrderedIndex = side->ElemIndex == -1 ? -1 : ordered++;
            if (e->ElType() == etArc || e->ElType() == etCircle)
                FHasArcsOrCircles = true;
            // The upper height goes first here, the reverse of this method's own parameters.
            side->Build(*e, u, *points, ZHigh, ZLow);
        }
    }
}

// Subtracts all grooves and removing cuts before anything is added, so that a bead or band profile
// is not cut by a groove made for it.
void TFurnPanel::ApplyCuts()
{
    // FHasEdging is set just for bands with a profile, so grooves of bands without one need the
    // separate test.
    if (!FCuts->Count() && !FHasEdging && !HasButtGrooves(*FButts))
        return;
    TCSGOperator op;
    op.Operand1().SetTransformToGCS(false);
    op.Operand2().SetTransformToGCS(false);
    // Edge processing costs more than the cutting itself on panels with many
    // grooves.
    op.SetProcessEdges(FCuts->Count() < 15);

    std::vector<T3DPtr<TSolidBody>> pending;
    const auto addCuts = [&](TFurnCutMode Mode) {
        for (int i = 0; i < FCuts->Count(); ++i) {
            TFurnCut *cut = FCuts->Cuts(i);
            if (cut->CutMode() != Mode)
                continue;
            T3DPtr<TSolidBody> body = cut->CreateBody(this);
            if (!body)
                continue;
            // The lists are tagged before they move to the panel, where the cut they came from
            // could no longer be told.
            for (int k = 0; k < body->TriListsCount(); ++k)
                body->GetTriList(k)->SetSourceObject(cut);
            pending.push_back(std::move(body));
        }
    };
    // Bodies whose boxes overlap none of a batch's are cut in one operation;
    // overlapping ones wait for a later batch.
    const auto process = [&] {
        std::erase_if(pending, [](const T3DPtr<TSolidBody> &b) { return !b->TriCount(); });
        struct TBox
        {
            TVector3d Min, Max;
        };
        std::vector<TBox> boxes(pending.size());
        // Boxes are measured once and share their index with pending, which is why used bodies are
        // reset below and not erased.
        for (size_t i = 0; i < pending.size(); ++i)
            pending[i]->CalculateGabarits(boxes[i].Min, boxes[i].Max, IdentityMatrix);
        std::vector<size_t> batch;
        std::vector<char> taken(pending.size(), 0);
        size_t left = pending.size();
        while (left) {
            batch.clear();
            // If body 1 overlaps body 2 and body 0 overlaps neither, the first batch takes 2 and
            // 0, the second takes 1. An empty batch accepts the first body left, so each pass
            // shortens the work and the loop ends.
            for (size_t i = pending.size(); i-- > 0;) {
                if (taken[i])
                    continue;
                bool free = true;
                for (size_t b : batch)
                    if (IsBoxesOverlap(boxes[i].Min, boxes[i].Max, boxes[b].Min, boxes[b].Max)) {
                        free = false;
                        break;
                    }
                if (free) {
                    batch.push_back(i);
                    taken[i] = 1;
                }
            }
            left -= batch.size();
            op.Operand1().AddObject(this);
            for (size_t b : batch)
                op.Operand2().AddObject(pending[b].get());
            op.Apply();
            for (size_t b : batch) {
                // Lists and edges are handed over after the boolean and before the reset that lets
                // the body go.
                MoveTriLists(*pending[b], *this);
                if (pending[b]->HasEdges())
                    AddBindings(pending[b].get(), false);
                pending[b].reset();
            }
        }
        pending.clear();
    };

    op.SetCSGFunction(csgfSubstraction);
    AddButtCutBodies(pending);
    addCuts(fcmRemove);
    // Must run before the function changes to union, as it applies the operator's current function
    // to everything pending.
    process();

    op.SetCSGFunction(csgfUnion);
    addCuts(fcmAdd);
    if (FHasEdging)
        AddButtProfileBodies(pending);
    process();
}

void TFurnPanel::AddButtCutBodies(std::vector<T3DPtr<TSolidBody>> &List)
{
    for (int i = 0; i < FButts->Count(); ++i) {
        TFurnButt *b = FButts->Butts(i);
        if (!b->CutAssigned())
            continue;
        T2DElemList traj;
        if (!b->MakeTrajectory(this, traj))
            continue;
        // Groove walls show the panel's material, whereas a profile takes the material of its
        // band.
        List.push_back(SweptBody(*this, Material(), traj, b->Cut()->Contour()));
    }
}

void TFurnPanel::AddButtProfileBodies(std::vector<T3DPtr<TSolidBody>> &List)
{
    for (int i = 0; i < FButts->Count(); ++i) {
        TFurnButt *b = FButts->Butts(i);
        if (!b->Profile() || !b->Profile()->Count())
            continue;
        T2DElemList traj;
        if (!b->MakeTrajectory(this, traj))
            continue;
        List.push_back(SweptBody(*this, NamedMaterial(this, b->Material()), traj, *b->Profile()));
    }
}

void TFurnPanel::TextureCoordsChanged()
{
    for (int i = 0; i < TriListsCount(); ++i)
        CalcTextureMatrix(GetTriList(i));
}

// Picks the angle by the kind of list, then scale and offset by the material's stretch mode. With
// no material at all the matrix stays identity.
void TFurnPanel::CalcTextureMatrix(TTriangleList *List)
{
    TMatrix3D &tm = List->TextureMatrix();
    tm.LoadIdentity();
    const TMaterial *m = List->Material() ? List->Material() : Material();
    if (!m)
        return;
    constexpr double halfPi = M_PI / 2;
    // The angle is kept in single precision, as the stored materials hold it.
    float a = float(m->Angle() * M_PI / 180);
    bool side = false;
    const bool horizontal = FTextureOrientation == ftoHorizontal;
    const auto *face = dynamic_cast<const TExtrusionFace *>(List);
    if (const auto *pf = dynamic_cast<const TFurnPanelFace *>(List)) {
        if (const TFurnPlastic *cov = pf->Plastic) {
            // A covering's own angle is in radians.
            if (cov->TextureOrientation() == ftoHorizontal)
                a = float(a + halfPi);
            else if (cov->TextureOrientation() == ftoCustom)
                a = float(a + cov->TextureAngle());
        } else if (horizontal) {
            a = float(a + halfPi);
        } else if (FTextureOrientation == ftoCustom) {
            // The panel's custom angle is in degrees.
            a = float(a + TextureAngle() * M_PI / 180);
        }
    } else if (face) {
        if (horizontal)
            a = float(a + halfPi);
    } else if (dynamic_cast<const TFurnPanelSide *>(List)) {
        // Walls are turned by a quarter whatever the panel's orientation; the flag later keeps the
        // contour's corner out of their offset.
        a = float(a + halfPi);
        side = true;
    } else if (List->Count() && horizontal && std::abs(List->GetTriangle(0).Normal.z) > 1 - GeomAccuracy) {
        a = float(a + halfPi);
    }

    double sx, sy, tx, ty;
    if (!m->Stretch()) {
        sx = m->TexSX();
        sy = m->TexSY();
        tx = m->TexDX();
        ty = m->TexDY();
        if (!side) {
            tx -= FContourSizeMin.x;
            ty -= FContourSizeMin.y;
        }
    } else {
        sx = FContourSizeMax.x - FContourSizeMin.x;
        sy = FContourSizeMax.y - FContourSizeMin.y;
        // Stretching fits the image to the contour's box, so the angle is rounded to a quarter
        // turn: 100 degrees becomes 90. A custom orientation keeps its exact angle.
        if (FTextureOrientation != ftoCustom)
            a = float(std::nearbyint(a / halfPi) * halfPi);
        tx = side ? 0 : -FContourSizeMin.x;
        ty = side ? 0 : -FContourSizeMin.y;
        // True near 90 or 270 degrees, where the angle over pi ends in a half. An 800 by 400 face
        // turned by 90 degrees then swaps to 400 by 800; a wall's built-in quarter turn alone
        // causes no swap.
        const bool quarter = std::abs(a / M_PI - std::nearbyint(a / M_PI)) > 0.01;
        if (quarter != side)
            std::swap(sx, sy);
    }
    // A size of practically zero gives scale 1 instead of a division by zero.
    double kx = std::abs(sx) < GeomAccuracy ? 1 : 1 / sx;
    double ky = std::abs(sy) < GeomAccuracy ? 1 : 1 / sy;
    if (Material() && Material()->Retry()) {
        kx /= 2;
        ky /= 2;
    }
    if (face && List->Count()) {
        // The first triangle tells which way the flat face looks: one facing down has its image
        // mirrored in x, one facing up has its x offset negated.
        if (List->GetTriangle(0).Normal.z < 0)
            kx = -kx;
        else
            tx = -tx;
    }
    // Scaling, turning and shifting do not commute, so changing this order would move the texture.
    tm.Scale(kx, -ky, 1);
    tm.RotateZ(a);
    tm.Translate(tx, ty, 0);
}
