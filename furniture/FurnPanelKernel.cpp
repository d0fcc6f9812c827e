// The panel built by the external solid-modelling kernel: the panel describes
// its layers, outline, bend and cuts to the kernel's panel builder, with an
// element record for every layer, face, outline element and cut; the records
// come back with the face groups of the solid and type its triangle lists.
#include "furniture/FurnPanel.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/C3DConvert.h"
#include "kernel3d/C3DInterface.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"

#include <algorithm>
#include <memory>

namespace {

struct TReleaseBuilder
{
    void operator()(IC3DPanelBuilder *B) const noexcept { B->Delete(); }
};
using TPanelBuilderPtr = std::unique_ptr<IC3DPanelBuilder, TReleaseBuilder>;

// A section is fed as closed contours, outlines before their holes.
void AddSectionToBuilder(const T2DElemList &Section, IC3DContourBuilder &Builder)
{
    TNestedContour ordered;
    ordered.OrderContours(Section);
    AddNestedContourToBuilder(ordered, Builder);
}

// Elements of a path meet end to start.
bool Continues(const T2DElement &Prev, const T2DElement &Next)
{
    T2DPoint a, b;
    return Prev.PointOn(1, a) && Next.PointOn(0, b) && IsEqualPoints2D(a, b);
}

// The chains of connected elements of Path, in order, as copies without
// tags: the cut's record, not theirs, goes with the faces.
std::vector<std::unique_ptr<T2DElemList>> SplitIntoChains(const T2DElemList &Path)
{
    std::vector<std::unique_ptr<T2DElemList>> chains;
    const T2DElement *prev = nullptr;
    for (const T2DElement *e : Path) {
        if (!e)
            continue;
        if (!prev || !Continues(*prev, *e))
            chains.push_back(std::make_unique<T2DElemList>());
        T2DElemList &chain = *chains.back();
        chain.Objects(chain.AddCopy(*e))->Data = nullptr;
        prev = e;
    }
    return chains;
}

} // namespace

void TFurnPanel::BuildWithKernel()
{
    // Only the finished part and its outline get a body; for the other
    // modes the program's own build prepares contours and heights, and an
    // earlier solid goes.
    if (!BuildsBody()) {
        SetC3DSolid(nullptr);
        BuildNative();
        return;
    }
    IC3DAPI *api = GetC3DAPI();
    TPanelBuilderPtr builder(api ? api->CreatePanelBuilder() : nullptr);
    // A kernel that builds no panels leaves them to the program's own build;
    // a solid of an earlier build would give the panel its old shape and size.
    if (!builder) {
        SetC3DSolid(nullptr);
        BuildNative();
        return;
    }
    PrepareContours();
    if (!FContourList || FContourList->ChildCount() == 0)
        return;

    BeginUpdate();
    try {
        ClearTriLists();
        FBuildAccuracy = ObjectAccuracy();
        const auto record = [this](TMaterial *Mt) {
            TElemButtInfo *r = FTempButtList.emplace_back(std::make_unique<TElemButtInfo>()).get();
            r->Material = Mt;
            return r;
        };
        const auto named = [this](const QString &Name) { return DS()->MtList()->AddMaterial(Name); };

        ResetHeights();
        TMaterial *front = Material(), *back = Material();
        builder->SetThickness(FThickness, FBentDirection == fpfFront);

        for (int i = 0; i < FPlastics->Count(); ++i) {
            const TFurnPlastic *covering = FPlastics->Plastics(i);
            TMaterial *mt = named(covering->Material());
            TElemButtInfo *r = record(mt);
            r->Plastic = i + 1;
            const double h = covering->Thickness() + FInterlayerThickness;
            const bool high = (covering->Side() == fpfFront) != (FBentDirection == fpfBack);
            if (h > GeomAccuracy)
                builder->AddLayer(h, r, high);
            if (high) {
                FHighZ += h;
                front = mt;
            } else {
                FLowZ -= h;
                back = mt;
            }
        }

        TElemButtInfo *backFace = record(back);
        backFace->Plastic = -11;
        TElemButtInfo *frontFace = record(front);
        frontFace->Plastic = -10;
        builder->SetFaces(frontFace, backFace);
        AddNestedContourToBuilder(*FContourList, *builder->Outline());

        if (FBent && FBentContour) {
            if (FBentDirection == fpfBack)
                builder->SetBendFromBack();
            T2DElemList line;
            KernelBendLine(line);
            AddElemListToContourBuilder(line, *builder->BendLine());
        }

        // A crop shows the outline alone, as in the program's own build.
        const bool crop = InheritsFrom(TFurnPanelCrop::StaticClass());
        for (int i = 0; !crop && i < FCuts->Count(); ++i) {
            TFurnCut &cut = *FCuts->Cuts(i);
            cut.TakePlankEndPath(*FContour);
            // An added cut is added, as in the program's own build, with the
            // material that build gives it.
            const bool adding = cut.CutMode() == fcmAdd;
            if (cut.CutType() == fctExtrusion) {
                TElemButtInfo *r = record(Material());
                r->Cut = i + 1;
                IC3DPanelCut *op = builder->AddCut(r, adding);
                AddSectionToBuilder(cut.Contour(), *op->Section());
                op->SetDepth(cut.Thickness());
                continue;
            }
            for (const auto &chain : SplitIntoChains(cut.Trajectory())) {
                TElemButtInfo *r = record(adding ? named(cut.Name()) : Material());
                r->Cut = i + 1;
                IC3DPanelCut *op = builder->AddCut(r, adding);
                AddSectionToBuilder(cut.Contour(), *op->Section());
                AddElemListToContourBuilder(*chain, *op->Trajectory());
            }
        }

        // Grooves are cut away first, whether or not their bands have a
        // profile; profiles are added after.
        for (const bool profiles : {false, true}) {
            if (crop || (profiles && !FHasEdging))
                break;
            for (int i = 0; i < FButts->Count(); ++i) {
                TFurnButt &butt = *FButts->Butts(i);
                const T2DElemList *section = profiles ? butt.Profile()
                                                      : (butt.CutAssigned() ? &butt.Cut()->Contour() : nullptr);
                T2DElemList path;
                if (!section || !butt.MakeTrajectory(this, path))
                    continue;
                for (T2DElement *e : path)
                    if (e)
                        e->Data = nullptr;
                TElemButtInfo *r = record(named(butt.Material()));
                r->Butt = &butt;
                IC3DPanelCut *op = builder->AddCut(r, profiles);
                AddSectionToBuilder(*section, *op->Section());
                AddElemListToContourBuilder(path, *op->Trajectory());
            }
        }

        ISolid *solid = builder->CreateSolid();
        if (!SetC3DSolid(solid) && !solid && DS()->C3DBuildError)
            DS()->C3DBuildError(this);
        Triangulate();
        TextureCoordsChanged();
        SizeChanged();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFurnPanel::Triangulate()
{
    ClearTriLists();
    ISolid *solid = C3DSolid();
    if (!UsesC3D() || !solid)
        return;
    solid->Triangulate(ObjectAccuracy());
    C3DSolidToBody(solid, this, [this](void *Data) { return CreateKernelFaceList(Data); });
    if (FBent) {
        T3DEdgeList &edges = *Edges();
        for (int i = 0; i < edges.Count(); ++i)
            edges.TransformToArc(i);
    }
}

TTriangleList *TFurnPanel::CreateKernelFaceList(void *Data)
{
    // Only the panel's own records and the designer's materials are looked
    // into: the library hands back whatever it was given.
    const auto found = std::find_if(FTempButtList.begin(), FTempButtList.end(),
                                    [Data](const std::unique_ptr<TElemButtInfo> &r) { return r.get() == Data; });
    if (Data && found != FTempButtList.end()) {
        const TElemButtInfo &r = **found;
        if (r.Plastic < -9) {
            auto *face = new TFurnPanelFace(this, r.Material);
            face->Side = r.Plastic == -10 ? fpfFront : fpfBack;
            face->Plastic = FPlastics->FindLastPlastic(face->Side);
            face->SetSourceObject(face->Plastic);
            return face;
        }
        if (r.Cut <= 0) {
            auto *side = new TFurnPanelSide(this, r.Material);
            side->ElemIndex = r.ElemIndex;
            side->Butt = r.Butt;
            if (r.Plastic <= 0)
                side->SetSourceObject(r.Butt);
            else if (r.Plastic - 1 < FPlastics->Count())
                side->SetSourceObject(FPlastics->Plastics(r.Plastic - 1));
            return side;
        }
        auto *list = new TTriangleList(this, r.Material);
        if (r.Cut - 1 < FCuts->Count())
            list->SetSourceObject(FCuts->Cuts(r.Cut - 1));
        return list;
    }
    TMaterial *mt = nullptr;
    if (Data && DS() && DS()->MtList()) {
        const std::vector<TMaterial *> known = DS()->MtList()->Materials();
        if (std::find(known.begin(), known.end(), static_cast<TMaterial *>(Data)) != known.end())
            mt = static_cast<TMaterial *>(Data);
    }
    return new TTriangleList(this, mt ? mt : Material());
}
