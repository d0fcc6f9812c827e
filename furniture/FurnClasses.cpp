/*
 * Makes fittings from a parametric description or a library file and places them on or between
 * panels. A mount has Make return a free object, asks its datum mode how it sits, and derives a
 * frame for it; the joint, edge and plane mounts take the frame's origin from the foot of the
 * requested point on a line where two planes meet. The panel mounts then drill the panel's model
 * and build the object, while the plane mount just builds it. If no placement is found, the object
 * is freed and null returned. An info clones its one loaded model, after first trying a pool it
 * doesn't own, which must outlive that use.
 */
#include "furniture/FurnClasses.h"

#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnEps.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/XBS3DFileLoaders.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"
#include "platform/ReadFailure.h"

#include <cmath>

namespace {

// The fitting's frame: Z along Dir, Y toward Up (made perpendicular), at Pos.
void SetFrame(TObject3D *Obj, const TVector3d &Pos, const TVector3d &Dir, const TVector3d &Up)
{
    const TVector3d z = Dir.NormalizeVec();
    // With / as the cross product, Dir (0,0,1) and Up (0,1,0) give x = (1,0,0), and z / x below
    // gives (0,1,0) back as Y. The part of Up that runs along Dir drops out, so Up may be slanted,
    // but it must not be parallel to Dir: the product is then zero and no X axis follows.
    const TVector3d x = (Up / z).NormalizeVec();
    Obj->SetPosition(Pos);
    Obj->Orient(z, z / x);
}

// A block or other object that is no TFastener passes through unchanged, so the placements can
// call this without checking the type.
void SetParamOffset(TObject3D *Obj, double T)
{
    if (auto *f = dynamic_cast<TFastener *>(Obj))
        f->SetParamOffset(T);
}

// The line two planes meet at and the foot of Pos on it.
bool PlanesLine(const TPlane &A, const TPlane &B, const TVector3d &Pos, TVector3d &Dir, TVector3d &Foot)
{
    TVector3d point;
    if (!PlanesIntersection(A, B, Dir, point))
        return false;
    Dir.Normalize();
    ProjectPointOnLine(Pos, point, Dir, Foot);
    return true;
}

TPlane PlaneThrough(const TVector3d &Normal, const TVector3d &Point)
{
    return MakePlane(Normal.NormalizeVec(), Point);
}

// The two face planes that form the joint line nearest to Pos: line 0 =
// back/back, 1 = back/front, 2 = front/back, 3 = front/front. False when the
// backs are parallel.
bool NearestJointPlanes(const TFurnPanel *Panel1, const TFurnPanel *Panel2, const TVector3d &Pos, TPlane &Plane1,
                        TPlane &Plane2, TVector3d &LineDir, TVector3d &LinePoint)
{
    const TPlane p1[2] = {Panel1->CalcPanelPlane(true, true), Panel1->CalcPanelPlane(false, true)};
    const TPlane p2[2] = {Panel2->CalcPanelPlane(true, true), Panel2->CalcPanelPlane(false, true)};
    double best = 0;
    bool found = false;
    for (int line = 0; line < 4; ++line) {
        const TPlane &a = p1[line / 2];
        const TPlane &b = p2[line % 2];
        TVector3d dir, point;
        if (!PlanesIntersection(a, b, dir, point)) {
            // Parallel backs end the search at once, while a later pair that doesn't meet is just
            // passed over. The planes and the line are not set on this return, so a caller must
            // test the result before using them.
            if (line == 0)
                return false;
            continue;
        }
        dir.Normalize();
        const double d = DistanceToLine(Pos, point, dir);
        if (!found || d < best) {
            found = true;
            best = d;
            Plane1 = a;
            Plane2 = b;
            LineDir = dir;
            LinePoint = point;
        }
    }
    return found;
}

// An empty contour gives a zero box at the origin and is not asked for its bounds.
void ContourBox(const TFurnPanel *Panel, T2DPoint &Min, T2DPoint &Max)
{
    Min = T2DPoint{0, 0};
    Max = T2DPoint{0, 0};
    if (Panel->Contour().Count() > 0)
        Panel->Contour().Gabarits(Min, Max);
}

// Drills the placed fitting into the model of Panel, then builds it.
void DrillAndBuild(TObject3D *Obj, const TFurnPanel *Panel)
{
    // A panel that belongs to no model gets no holes, but its fitting is still built.
    if (TModel3D *model = Panel->Model())
        THoleDrilling::DrillFastenersInto(Obj, model);
    Obj->Build();
}

} // namespace

// "Hinge\rA12" gives "Hinge", which undoes the article part that Make appends. A name without a
// carriage return is just trimmed.
QString FurnitureBaseName(const QString &Name)
{
    const qsizetype cr = Name.indexOf(QLatin1Char('\r'));
    return (cr < 0 ? Name : Name.left(cr)).trimmed();
}

// --- TFastenerCache ---------------------------------------------------------------

TFastenerCache::~TFastenerCache() = default;

// The pool keeps ownership of the returned model. An index is good only until a model is handed
// out, because the models after it then move down.
TObject3D *TFastenerCache::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)].get();
}

void TFastenerCache::Add(TObject3DPtr Model)
{
    if (Model)
        FItems.push_back(std::move(Model));
}

// A model that already has no owner is taken over through the raw pointer, so the caller must not
// free it afterwards.
void TFastenerCache::Add(TObject3D *Model)
{
    if (!Model)
        return;
    if (Model->Owner())
        Add(Model->Detach());
    else
        Add(TObject3DPtr(Model));
}

// Pooled models go first, so cloning starts when no pooled one matches: with two models named
// "Hinge", the first two requests take them and the third clones the first one handed out. A model
// handed out belongs to the caller, hence only its identity is remembered; if the caller has freed
// it, the search moves on to the next, and null comes back when none is left.
template <class Accept>
TObject3DPtr TFastenerCache::NextFurn(const QString &Name, Accept Accepts)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (FurnitureBaseName((*it)->Name()) == Name && Accepts(it->get())) {
            TObject3DPtr model = std::move(*it);
            FItems.erase(it);
            FCloneCache.emplace_back(model.get());
            return model;
        }
    for (const TObject3DID &id : FCloneCache)
        if (TObject3D *model = id.GetObject(); model && FurnitureBaseName(model->Name()) == Name && Accepts(model))
            return model->Clone();
    return nullptr;
}

TObject3DPtr TFastenerCache::GetNextFurn(const QString &Name)
{
    return NextFurn(Name, [](const TObject3D *) { return true; });
}

// Models that are no TFastener, such as blocks, never match here, even when the name does.
TObject3DPtr TFastenerCache::GetNextFurn(const QString &Name, TParamFastType Kind)
{
    return NextFurn(Name, [Kind](const TObject3D *Model) {
        const auto *f = dynamic_cast<const TFastener *>(Model);
        return f && f->ParamType() == Kind;
    });
}

// The remembered identities go too, so models handed out earlier are no longer cloned, though they
// live on with their owners.
void TFastenerCache::Clear() noexcept
{
    FItems.clear();
    FCloneCache.clear();
}

// --- TFurnitureInfo ---------------------------------------------------------------

TFurnitureInfo::TFurnitureInfo(TDesigner3D *ADesigner) : FDesigner(ADesigner) {}

TFurnitureInfo::TFurnitureInfo(TDesigner3D *ADesigner, const QString &AFileName)
    : FDesigner(ADesigner), FFileName(AFileName)
{
}

TFurnitureInfo::~TFurnitureInfo() = default;

// The file name is kept, but Make prefers the description for as long as there is one. The copy is
// made before the old description is freed, so passing the info's own Params() works.
void TFurnitureInfo::SetParams(const TParamFastener *Description)
{
    FCacheModel.reset();
    FParams = Description ? Description->MakeCopy() : nullptr;
}

// The description has to go, since Make would use it and never reach the file.
void TFurnitureInfo::SetFileName(const QString &Value)
{
    FFileName = Value;
    FParams.reset();
    FCacheModel.reset();
}

QString TFurnitureInfo::GetName() const
{
    if (FName.isEmpty() && FParams)
        return FParams->Name();
    return FName;
}

// Leaves the info Empty(), so Make returns null until a description or a file name is set.
void TFurnitureInfo::Clear()
{
    FName.clear();
    FParams.reset();
    FFileName.clear();
}

// Copies by way of the stored form, so the copy has just what that holds. The loaded model, the
// pool and a failed FileExists are not carried over: the copy loads its file anew. A name that
// came from the description becomes the copy's own name.
std::unique_ptr<TFurnitureInfo> TFurnitureInfo::MakeCopy() const
{
    auto copy = std::make_unique<TFurnitureInfo>(FDesigner);
    TXBSDoc doc;
    SaveToXBS(&doc);
    copy->LoadFromXBS(&doc);
    return copy;
}

TFastenerDatumMode TFurnitureInfo::DatumMode(const TObject3D *Obj)
{
    if (const auto *f = dynamic_cast<const TFastener *>(Obj))
        return f->DatumMode();
    if (const auto *b = dynamic_cast<const TFurnBlock *>(Obj))
        return b->DatumMode();
    return fdmNone;
}

// Makes a whole object just to ask its mode and frees it on return. Make's side effects stay: the
// file may get loaded, the name updated, or the description's thicknesses set to 16.
TFastenerDatumMode TFurnitureInfo::FindDatumMode()
{
    TObject3DPtr obj = Make(16, 16, 0);
    return DatumMode(obj.get());
}

TObject3DPtr TFurnitureInfo::Make(double Thick1, double Thick2, double HingeOffset)
{
    if (FParams) {
        // A scheme is no fitting: mounting its preview blocks inside one
        // another would multiply with every level a damaged file nests.
        if (FParams->Type() == pftJoint)
            return nullptr;
        // These values stay in the description after the call. A fitting from a file, further
        // down, ignores the thicknesses and the offset.
        FParams->SetThickness1(Thick1);
        FParams->SetThickness2(Thick2);
        FParams->SetHingeOffset(HingeOffset);
        return FParams->MakeObject(FDesigner);
    }
    // FFileExists turns false when a load fails, so a damaged file is not read again on every
    // call.
    if (FFileName.isEmpty() || !FFileExists)
        return nullptr;
    TObject3DPtr obj;
    // The pool is asked by the bare name, because FName may carry an article part from an earlier
    // call. A hit skips the file, and FSize then stays as it was.
    if (FCacheFurnList)
        obj = FCacheFurnList->GetNextFurn(FurnitureBaseName(GetName()));
    if (!obj) {
        if (!FCacheModel) {
            try {
                FCacheModel = LoadFastenerOrFragement(FFileName, FDesigner);
            } catch (...) {
                ReadFailureMessage();   // a damaged file is as good as none; anything else passes on
                FFileExists = false;
                FCacheModel.reset();
                return nullptr;
            }
            FSize = FCacheModel->GSize();
            // A model with a limits box is as large as the box says; a
            // fitting file gives one fitting, which holds none.
            if (FCacheModel->List())
                if (const auto *limits =
                        dynamic_cast<const TModelLimits *>(static_cast<const T3DObjectList *>(FCacheModel.get())
                                                               ->FindChild(TModelLimits::StaticClass(), false)))
                    FSize = limits->LimitSize();
        }
        // The loaded model stays here as the master copy; handing it out would cost another load
        // on the next call.
        obj = FCacheModel->Clone();
    }
    // The name takes the form "Hinge\rA12" when the object has an article position, and later
    // calls cut it back with FurnitureBaseName.
    if (obj)
        FName = obj->ArtPos().isEmpty() ? obj->Name() : obj->Name() + QLatin1Char('\r') + obj->ArtPos();
    return obj;
}

// Finds the contour point of Panel2 lying farthest behind Pos, against the direction of Panel1's
// nearest face normal. Parallel panels or an empty contour give 0.
double TFurnitureInfo::HingeOffsetOf(const TFurnPanel *Panel1, const TFurnPanel *Panel2, const TVector3d &Pos)
{
    TPlane plane1{}, plane2{};
    TVector3d lineDir, linePoint;
    if (!NearestJointPlanes(Panel1, Panel2, Pos, plane1, plane2, lineDir, linePoint))
        return 0;
    // Into Panel2's coordinates: v lies in Panel2's face, across the joint line.
    const TVector3d n1 = Panel2->NGlobalToObject(plane1.N);
    const TVector3d n2 = Panel2->NGlobalToObject(plane2.N);
    // The double cross product is n1 with its part along n2 removed, so v lies in Panel2's face
    // even when the panels don't meet at a right angle.
    const TVector3d v = ((n2 / n1) / n2).NormalizeVec();
    const TVector3d pos = Panel2->GlobalToObject(Pos);
    TPlane face = plane2;
    face.Transform(MatrixInvertAffine(Panel2->GlobalMatrix()));
    TVectorList pts;
    Panel2->Contour().Approximate(Eps, pts, 0);
    double offset = 0;
    for (int i = 0; i < pts.Count(); ++i) {
        TVector3d q;
        ProjectPointOnPlane(pts[i], face, q);
        // Points on the positive side don't count. Sides of -5, 0 and 300 give an offset of 5; a
        // side of -40 gives 40, which a Panel1 of 16 cuts to 16 at the end.
        const double side = (q - pos) * v;
        if (side < 0)
            offset = std::max(offset, -side);
    }
    return std::min(offset, Panel1->ZThickness());
}

TObject3DPtr TFurnitureInfo::Mount(TFurnPanel *Panel1, TFurnPanel *Panel2, double Panel1Thickness,
                                   const TVector3d &Pos)
{
    if (!Panel1 || !Panel2)
        return nullptr;
    const double hingeOffset = FParams && FParams->Type() == pftHinge ? HingeOffsetOf(Panel1, Panel2, Pos) : 0;
    if (std::abs(Panel1Thickness) < Eps)
        Panel1Thickness = Panel1->ZThickness();
    // Panel2's thickness goes first and Panel1's second, the same order as in SimplePlaneMount;
    // swapping them would fit the description to the wrong panels.
    TObject3DPtr obj = Make(Panel2->ZThickness(), Panel1Thickness, hingeOffset);
    if (!obj)
        return nullptr;
    bool placed = false;
    if (DatumMode(obj.get()) == fdmFaceButt) {
        // The plane the fitting sits in: Panel1's middle, or a dowel's y off
        // the face nearer to Pos.
        const TVector3d n1 = Panel1->NObjectToGlobal(TVector3d(0, 0, 1));
        double z = Panel1Thickness / 2;
        // A description made from a file is null here, and the cast then yields null as well. With
        // Panel1 from z 0 to 16 and y = 5, a Pos at z 3 puts the plane at 5 and one at z 12 puts
        // it at 11.
        if (const auto *pin = dynamic_cast<const TPinFastener *>(FParams.get()); pin && std::abs(pin->y) >= Eps) {
            const double localZ = Panel1->GlobalToObject(Pos).z;
            z = localZ <= Panel1Thickness / 2 ? Panel1->LowZ() + pin->y : Panel1->HighZ() - pin->y;
        }
        const TPlane s = PlaneThrough(n1, Panel1->ObjectToGlobal(TVector3d(0, 0, z)));
        const TVector3d centre = Panel2->GlobalToObject(Panel1->ObjectToGlobal(Panel1->GCenter()));
        // The side of Panel2's LowZ on which Panel1's centre lies decides which face of Panel2 the
        // fitting works from.
        const TPlane f = Panel2->CalcPanelPlane(centre.z >= Panel2->LowZ(), true);
        TVector3d dir, foot;
        if (PlanesLine(f, s, Pos, dir, foot)) {
            SetParamOffset(obj.get(), Panel2->ZThickness());
            // The double cross product comes out as -s.N without any part along dir, so Y points
            // against Panel1's Z axis.
            SetFrame(obj.get(), foot, dir, dir / (-s.N / dir));
            placed = true;
        }
    } else {
        TPlane plane1{}, plane2{};
        TVector3d dir, point;
        // Every mode other than fdmFaceButt lands here, including none. Z runs against the line
        // found and Y toward Panel1's face normal.
        if (NearestJointPlanes(Panel1, Panel2, Pos, plane1, plane2, dir, point)) {
            TVector3d foot;
            ProjectPointOnLine(Pos, point, dir, foot);
            SetFrame(obj.get(), foot, -dir, plane1.N);
            placed = true;
        }
    }
    if (!placed)
        return nullptr;
    DrillAndBuild(obj.get(), Panel1);
    return obj;
}

TObject3DPtr TFurnitureInfo::MountButt(TFurnPanel *Panel, const TVector3d &Pos, const TVector3d &MountDir)
{
    if (!Panel)
        return nullptr;
    // There is no second panel, so 16 is passed as its thickness.
    TObject3DPtr obj = Make(Panel->ZThickness(), 16, 0);
    if (!obj)
        return nullptr;
    const TFastenerDatumMode mode = DatumMode(obj.get());
    TVector3d local = Panel->GlobalToObject(Pos);
    const TVector3d faceDir(0, 0, local.z <= Panel->MiddleZ() ? -1 : 1);
    if (mode == fdmFaceButt)
        local.z = Panel->MiddleZ();
    // The edge and face planes are both laid through this point, so their line passes through it
    // and the fitting is placed from there, not from the panel's real edge or face. Face-butt
    // fittings are moved to mid-thickness first for that reason.
    const TVector3d pos = Panel->ObjectToGlobal(local);
    const TPlane face = PlaneThrough(Panel->NObjectToGlobal(faceDir), pos);

    const TVector3d dir = Panel->NGlobalToObject(MountDir).NormalizeVec();
    T2DPoint min, max;
    ContourBox(Panel, min, max);
    TVector3d edgeNormal;
    // The edge is the one on the point's side of the contour box. In a box 600 by 300 from the
    // origin, a point at y 290 with MountDir along X gives the normal (0,1,0), since 290 > 150. A
    // slanted direction throws, and the object made above is freed on the way out.
    if (std::abs(dir.x) > 1 - Eps)
        edgeNormal = TVector3d(0, local.y > (min.y + max.y) / 2 ? 1 : -1, 0);
    else if (std::abs(dir.y) > 1 - Eps)
        edgeNormal = TVector3d(local.x > (min.x + max.x) / 2 ? 1 : -1, 0, 0);
    else
        throw E3DError("Invalid direction");
    const TPlane edge = PlaneThrough(Panel->NObjectToGlobal(edgeNormal), pos);

    const bool placed = mode == fdmFaceButt ? PlaceButtOnPlanes(obj.get(), edge, face, Panel->ZThickness(), pos)
                                            : PlaceFaceOnPlanes(obj.get(), edge, face, Panel->ZThickness(), pos);
    if (!placed)
        return nullptr;
    DrillAndBuild(obj.get(), Panel);
    return obj;
}

TObject3DPtr TFurnitureInfo::Mount1(TFurnPanel *Panel, const TVector3d &Pos, double Angle)
{
    if (!Panel)
        return nullptr;
    TObject3DPtr obj = Make(Panel->ZThickness(), Panel->ZThickness(), 0);
    if (!obj)
        return nullptr;
    TVector3d local = Panel->GlobalToObject(Pos);
    TVector3d faceDir(0, 0, 1);
    // Moves the point onto the nearer face and turns Z outward from it. A point exactly at the
    // middle goes to the high face.
    if (Panel->MiddleZ() > local.z) {
        local.z = Panel->LowZ();
        faceDir = TVector3d(0, 0, -1);
    } else {
        local.z = Panel->HighZ();
    }
    const TVector3d z = Panel->NObjectToGlobal(faceDir).NormalizeVec();
    const TVector3d y = Panel->NObjectToGlobal(TVector3d(0, 1, 0)).NormalizeVec();
    const TVector3d x = (y / z).NormalizeVec();
    const double a = Angle * Pi / 180;
    // The turn about the fitting's own Z axis: Y goes toward -X.
    SetFrame(obj.get(), Panel->ObjectToGlobal(local), z, y * std::cos(a) - x * std::sin(a));
    DrillAndBuild(obj.get(), Panel);
    return obj;
}

// Plane1 stands in for Panel1's face and Plane2 for Panel2's. Unlike Mount, an object without a
// datum mode is not placed, and null is returned.
TObject3DPtr TFurnitureInfo::SimplePlaneMount(const TPlane &Plane1, const TPlane &Plane2, const TVector3d &Pos,
                                              double P1ZThick, double P2ZThick, double HingeOffset)
{
    if (!(FParams && FParams->Type() == pftHinge))
        HingeOffset = 0;
    TObject3DPtr obj = Make(P2ZThick, P1ZThick, HingeOffset);
    if (!obj)
        return nullptr;
    bool placed = false;
    switch (DatumMode(obj.get())) {
    case fdmFaceButt: {
        // Plane1 shifts parallel to itself to where the fitting sits: by 8 for a P1ZThick of 16,
        // or by the dowel's y when that isn't zero. The shift goes on a copy, so the caller's
        // plane stays as it is.
        double a = P1ZThick / 2;
        if (const auto *pin = dynamic_cast<const TPinFastener *>(FParams.get()); pin && std::abs(pin->y) >= Eps)
            a = pin->y;
        TPlane moved = Plane1;
        moved.d += a;
        placed = PlaceButtOnPlanes(obj.get(), Plane2, moved, P2ZThick, Pos);
        break;
    }
    case fdmFaceFace:
        placed = PlaceFaceOnPlanes(obj.get(), Plane2, Plane1, P2ZThick, Pos);
        break;
    case fdmFaceEdge:
        placed = PlaceEdgeOnPlanes(obj.get(), Plane2, Plane1, P2ZThick, Pos);
        break;
    default:
        break;
    }
    if (!placed)
        return nullptr;
    obj->Build();
    return obj;
}

// --- stored forms ---------------------------------------------------------------------

void TFurnitureInfo::SaveToXBS(TXBSNode *Node) const
{
    // Writes the effective name, so a name taken from the description is stored as the info's own.
    Node->WriteString("Name", GetName());
    if (FParams)
        FParams->SaveTo(Node->NodeNew("Param"));
    Node->WriteString("File", FFileName);
    TXBSNode *size = Node->NodeNew("Size");
    size->WriteFloat("x", FSize.x);
    size->WriteFloat("y", FSize.y);
    size->WriteFloat("z", FSize.z);
}

// A null node still drops the loaded model but leaves the rest. File is read only when there is no
// Param node, and a missing Size gives zero.
void TFurnitureInfo::LoadFromXBS(const TXBSNode *Node)
{
    FCacheModel.reset();
    if (!Node)
        return;
    FName = Node->ReadString("Name");
    FParams.reset();
    if (TXBSNode *param = Node->FindNode("Param"))
        FParams = TParamFastener::CreateFromNode(param);
    else
        FFileName = Node->ReadString("File");
    FSize = TVector3d(0, 0, 0);
    if (const TXBSNode *size = Node->FindNode("Size"))
        FSize = TVector3d(size->ReadFloat("x"), size->ReadFloat("y"), size->ReadFloat("z"));
}

void TFurnitureInfo::SaveTo(TXmlNode Node) const
{
    Node.WriteString("Name", GetName());
    if (FParams)
        FParams->SaveToNodeXML(Node.NodeNew("Param"));
    Node.WriteString("File", FFileName);
}

// A null node changes nothing. The size isn't part of the XML form, so FSize keeps its value.
void TFurnitureInfo::LoadFrom(TXmlNode Node)
{
    if (!Node)
        return;
    FCacheModel.reset();
    FName = Node.ReadString("Name");
    FParams = TParamFastener::CreateFromNodeXML(Node.FindNode("Param"));
    FFileName = FParams ? QString() : Node.ReadString("File");
}

// --- planar placements -------------------------------------------------------------------

bool PlaceButtOnPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos)
{
    // The order of the operands fixes which way Z points; the direction found by PlanesLine serves
    // only to get the foot. Obj isn't touched when the planes are parallel.
    const TVector3d l = A.N / B.N;
    TVector3d foot, dir;
    if (l.Length() < Eps || !PlanesLine(A, B, Pos, dir, foot))
        return false;
    SetParamOffset(Obj, T);
    // A.N must be a unit vector for T to be a distance. With A.N (0,1,0), B.N (0,0,1) and T 16,
    // the origin lies 16 along Y from the foot, Z is (1,0,0) and Y is (0,0,-1).
    SetFrame(Obj, foot + A.N * T, l.NormalizeVec(), -B.N);
    return true;
}

namespace {

// Along the line of B and A (direction B × A): on the face (Z along the
// line, Y along B's normal) or on the edge (Z along B's normal, Y along it).
bool PlaceAlongPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos, bool Edge)
{
    // Opposite in sign to the product in PlaceButtOnPlanes. With A.N (0,1,0) and B.N (0,0,1) it is
    // (-1,0,0), which becomes Z on the face and Y on the edge. The foot is used without a shift by
    // T.
    const TVector3d l = B.N / A.N;
    TVector3d foot, dir;
    if (l.Length() < Eps || !PlanesLine(A, B, Pos, dir, foot))
        return false;
    SetParamOffset(Obj, T);
    if (Edge)
        SetFrame(Obj, foot, B.N, l.NormalizeVec());
    else
        SetFrame(Obj, foot, l.NormalizeVec(), B.N);
    return true;
}

} // namespace

bool PlaceFaceOnPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos)
{
    return PlaceAlongPlanes(Obj, A, B, T, Pos, false);
}

bool PlaceEdgeOnPlanes(TObject3D *Obj, const TPlane &A, const TPlane &B, double T, const TVector3d &Pos)
{
    return PlaceAlongPlanes(Obj, A, B, T, Pos, true);
}
