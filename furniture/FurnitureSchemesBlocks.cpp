// Joint blocks: the data a joint block keeps, their rebuild along a segment
// between two planes, and the removal of colliding fittings after mounting.
#include "furniture/FurnitureSchemes.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnEps.h"
#include "furniture/ModelInspector.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Triangles3D.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The thickness a joint block takes for a part whose thickness is not known.
constexpr double DefaultThickness = 16;

// The child of Block that holds Obj (Obj itself when it is one).
TObject3D *ChildOf(TFurnBlock *Block, TObject3D *Obj)
{
    // Climbs the owner chain until the next owner is Block. Null comes back when the chain ends
    // first, that is when Obj is null or does not lie below Block.
    while (Obj && Obj->Owner() != Block)
        Obj = Obj->Owner();
    return Obj;
}

// Whether Obj, or one of its owners below Block, bears the main fitting's name.
bool OfMainFitting(const TFurnBlock *Block, const TObject3D *Obj, const QString &MainName)
{
    // Each level is compared, so a part nested deep inside the main fitting still counts as that
    // fitting, whatever its own name. Block's own name is left out of the comparison.
    for (const TObject3D *o = Obj; o && o != Block; o = o->Owner())
        if (FurnitureBaseName(o->Name()) == MainName)
            return true;
    return false;
}

} // namespace

TModelLimits *AddJointLine(TFurnBlock *Block, double Z, bool Visible)
{
    auto *limits = TObject3D::CreateOwned<TModelLimits>(Block);
    limits->SetName(TranslateText("Линия стыка"));
    // The size along Z is the absolute value, so a joint running down has to start at its lower
    // end. Z = -300 gives position -300 and size 300, which covers -300..0; Z = 300 starts at 0
    // and covers 0..300.
    limits->SetPosition(Z > Eps ? TVector3d(0, 0, 0) : TVector3d(0, 0, Z));
    limits->SetLimitSize(TVector3d(0, 0, std::abs(Z)));
    limits->Build();
    limits->SetVisible(Visible);
    return limits;
}


int NewJointUniqueID()
{
    // One generator per thread, seeded on that thread's first call, so concurrent callers share no
    // state and need no lock.
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 2147483646)(gen);
}

// --- TBaseFurnJointData -------------------------------------------------------------------

TBaseFurnJointData::TBaseFurnJointData(const TVector3d &PointStart, const TVector3d &PointEnd,
                                       const TVector3d &Direction, const TInstallationScheme &NewScheme)
    : FScheme(NewScheme.MakeCopy())
{
    const TVector3d d = PointEnd - PointStart;
    // The dot product with Direction only picks the sign. From (0, 0, 0) to (0, 0, 300) with
    // Direction (0, 0, -1) it is -300, so the size becomes (0, 0, -300). A Direction perpendicular
    // to the segment also gives the negative sign.
    FSize = TVector3d(0, 0, d * Direction > 0 ? d.Length() : -d.Length());
}

// Keeps the whole difference vector instead of folding it onto Z. For a joint starting at the
// origin, Size is therefore its end point, which is how the rebuild from NewData reads it.
TBaseFurnJointData::TBaseFurnJointData(const TVector3d &PointStart, const TVector3d &PointEnd,
                                       const TInstallationScheme &NewScheme)
    : FSize(PointEnd - PointStart), FScheme(NewScheme.MakeCopy())
{
}

TBaseFurnJointData::TBaseFurnJointData(TDesigner3D *Ds) : FScheme(std::make_unique<TInstallationScheme>(Ds)) {}

// The delegated constructor makes the scheme first, so LoadFromString has an object to fill. With
// an empty text the result is a zero size and a newly made scheme.
TBaseFurnJointData::TBaseFurnJointData(TDesigner3D *Ds, const QString &JointData) : TBaseFurnJointData(Ds)
{
    LoadFromString(JointData);
}

TBaseFurnJointData::~TBaseFurnJointData() = default;

void TBaseFurnJointData::SetScheme(const TInstallationScheme &Value)
{
    // The copy is complete before the old scheme is released, so passing this object's own
    // Scheme() works too. References obtained earlier from Scheme() dangle afterwards.
    FScheme = Value.MakeCopy();
}

QString TBaseFurnJointData::DataString() const
{
    TXBSDoc doc;
    doc.SetCompress(true);
    SaveToXBS(&doc);
    return doc.DataString();
}

void TBaseFurnJointData::LoadFromString(const QString &Data)
{
    if (Data.isEmpty())
        return;
    TXBSDoc doc;
    doc.SetDataString(Data);
    LoadFromXbs(&doc);
}

void TBaseFurnJointData::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteFloat("x", FSize.x);
    Node->WriteFloat("y", FSize.y);
    Node->WriteFloat("z", FSize.z);
    FScheme->SaveTo(Node->NodeNew("Scheme"));
}

void TBaseFurnJointData::LoadFromXbs(const TXBSNode *Node)
{
    if (!Node)
        return;
    // The size is always overwritten, but without a "Scheme" child the present scheme stays.
    FSize = TVector3d(Node->ReadFloat("x"), Node->ReadFloat("y"), Node->ReadFloat("z"));
    if (TXBSNode *scheme = Node->FindNode("Scheme"))
        FScheme->LoadFrom(scheme);
}

// --- TFurnPlaneJoint -------------------------------------------------------------------------

TFurnPlaneJoint::TFurnPlaneJoint(const TTriangleList &Plane1, const TTriangleList &Plane2, double P1ZThick,
                                 double P2ZThick, double HingeOffset)
    : UniqueID(NewJointUniqueID())
{
    // On this and the next early return Created stays false and the segment, length and
    // thicknesses stay zero, so callers have to test Created before using the joint.
    if (Plane1.Count() == 0 || Plane2.Count() == 0)
        return;
    // One triangle stands for the whole list, which therefore has to be flat. The parameters hide
    // the members of the same name, hence this->.
    this->Plane1 = MakePlane(Plane1[0].Normal, Plane1[0].Vertex1);
    this->Plane2 = MakePlane(Plane2[0].Normal, Plane2[0].Vertex1);
    TVector3d dir, point;
    double t1 = 0, t2 = 0;
    if (!PlanesIntersection(this->Plane1, this->Plane2, dir, point) ||
        !FindIntervals(point, dir, Plane1, Plane2, t1, t2))
        return;
    PointStart = point + dir * t1;
    PointEnd = point + dir * t2;
    Dir = (PointEnd - PointStart).NormalizeVec();
    Created = true;
    Length = (PointEnd - PointStart).Length();
    P1Thick = P1ZThick;
    P2Thick = P2ZThick;
    this->HingeOffset = HingeOffset;
}

TFurnPlaneJoint::TFurnPlaneJoint(const TPlane &Plane1, const TPlane &Plane2, const TVector3d &PtEnd,
                                 double P1ZThick, double P2ZThick, double HingeOffset)
    : UniqueID(NewJointUniqueID()), Created(true), Plane1(Plane1), Plane2(Plane2), PointEnd(PtEnd),
      Length(PtEnd.Length()), P1Thick(P1ZThick), P2Thick(P2ZThick), HingeOffset(HingeOffset)
{
    // A zero end point leaves Dir at zero instead of dividing by zero.
    if (Length > 0)
        Dir = PtEnd / Length;
}

bool TFurnPlaneJoint::FindIntervals(const TVector3d &JPos, const TVector3d &JDir, const TTriangleList &Plane,
                                    double &t1, double &t2)
{
    if (Plane.Count() == 0)
        return false;
    // Dividing by the squared length makes s a multiple of JDir, so JPos + JDir * s is the
    // projected point even when JDir is not a unit vector. With JDir (0, 0, 2) and a vertex 300
    // further along Z, s = 600 / 4 = 150. JDir must not be zero.
    const double dd = JDir * JDir;
    t1 = 1e300;
    t2 = -1e300;
    for (const T3DTriangle &t : Plane)
        for (const TVector3d *p : {&t.Vertex1, &t.Vertex2, &t.Vertex3}) {
            const double s = (*p - JPos) * JDir / dd;
            t1 = std::min(t1, s);
            t2 = std::max(t2, s);
        }
    return true;
}

bool TFurnPlaneJoint::FindIntervals(const TVector3d &JPos, const TVector3d &JDir, const TTriangleList &Plane1,
                                    const TTriangleList &Plane2, double &t1, double &t2)
{
    double a1, a2, b1, b2;
    if (!FindIntervals(JPos, JDir, Plane1, a1, a2) || !FindIntervals(JPos, JDir, Plane2, b1, b2))
        return false;
    // Spans that merely touch make no joint: 0..600 and 600..900 fail, while 0..600 and 100..800
    // give 100..600. On failure t1 and t2 keep the caller's values.
    if (!(b1 + Eps < a2 && b2 - Eps > a1))
        return false;
    t1 = std::max(a1, b1);
    t2 = std::min(a2, b2);
    return true;
}

void TFurnPlaneJoint::Remount(TFurnBlock *Block, const TBaseFurnJointData &JointData)
{
    // Works on a copy, so the default thicknesses filled in below do not change the caller's data.
    // They do reach the block, because the copy is what gets written back as its joint data.
    std::unique_ptr<TInstallationScheme> s = JointData.Scheme().MakeCopy();
    if (std::abs(s->Thickness1()) < Eps)
        s->SetThickness1(DefaultThickness);
    if (std::abs(s->Thickness2()) < Eps)
        s->SetThickness2(DefaultThickness);
    Block->SetName(s->Name());
    if (!Remounting)
        Block->Clear();

    // What is left is offered for reuse; the rest is freed with the cache.
    TFastenerCache cache;
    bool limitsVisible = true;
    // Runs backwards because Detach takes the child out of Block, which would shift the indexes
    // still to come. The old joint line is detached as well; only its visibility is carried over
    // to the new one.
    for (int i = Block->Count() - 1; i >= 0; --i) {
        TObject3D *child = Block->GetObjectByIndex(i);
        if (child->InheritsFrom(TModelLimits::StaticClass()))
            limitsVisible = child->Visible();
        cache.Add(child->Detach());
    }
    // With an invalid scheme the block ends up renamed and without its former children, while its
    // joint length and data text stay as they were.
    if (!s->IsValid())
        return;

    s->Furn().SetCacheFurnList(&cache);
    s->SecondFurn().SetCacheFurnList(&cache);
    // Main and additional fittings come in one ordered list, each mounted from its own info. A
    // place where mounting yields no object is skipped and the row goes on.
    for (const TSchemePlace &p : SchemePlacement(*s, PointStart, PointEnd, true)) {
        TFurnitureInfo &info = p.Main ? s->Furn() : s->SecondFurn();
        if (TObject3DPtr obj =
                info.SimplePlaneMount(Plane1, Plane2, p.Pos, s->Thickness1(), s->Thickness2(), s->HingeOffset()))
            Block->Add(std::move(obj));
    }
    // The cache is declared after the scheme copy and so is destroyed before it; the pointers are
    // dropped while the cache still exists.
    s->Furn().SetCacheFurnList(nullptr);
    s->SecondFurn().SetCacheFurnList(nullptr);

    // Stores the extent just used together with the scheme, so the next rebuild starts from this
    // state. Only the Z part goes into the joint length and the joint line, which suits a joint
    // along the block's Z axis.
    const TBaseFurnJointData data(PointStart, PointEnd, *s);
    Block->SetJointLength(data.Size().z);
    Block->SetJointData(data.DataString());
    AddJointLine(Block, data.Size().z, limitsVisible);
    // Runs last because the inspection needs all the fittings in place.
    RemoveCollidingFittings(Block, *s);
}

// Gives the joint in the block's own coordinates, from the origin to PEnd. The thicknesses and
// hinge offset passed here do not affect mounting: Remount takes those from the scheme.
TFurnPlaneJoint TFurnPlaneJoint::BlockJoint(const TVector3d &PEnd)
{
    // The joint starts at the block's origin, between y = 0 and x = 0.
    const TPlane p1 = MakePlane(TVector3d(0, 1, 0), TVector3d(0, 0, 0));
    const TPlane p2 = MakePlane(TVector3d(-1, 0, 0), TVector3d(0, 0, 0));
    return TFurnPlaneJoint(p1, p2, PEnd, DefaultThickness, DefaultThickness, 0);
}

void TFurnPlaneJoint::RemountAndDrill(TFurnBlock *Block, TFurnPlaneJoint &Joint, const TBaseFurnJointData &Data)
{
    Joint.Remount(Block, Data);
    // A block that is not in a model is remounted but not drilled.
    if (TModel3D *model = Block->Model())
        THoleDrilling::DrillFastenersInto(Block, model);
}

void TFurnPlaneJoint::RemountFurnBlock(TFurnBlock *Block, const TVector3d &PEnd, bool Remounting)
{
    if (Block->JointData().isEmpty())
        throw E3DError("This is not parametric joint. Joint data is empty");
    TFurnPlaneJoint joint = BlockJoint(PEnd);
    joint.Remounting = Remounting;
    // Only the scheme of the stored data matters here. PEnd replaces the stored size, and Remount
    // writes it back as the new one.
    const TBaseFurnJointData data(Block->DS(), Block->JointData());
    RemountAndDrill(Block, joint, data);
}

void TFurnPlaneJoint::RemountFurnBlock(TFurnBlock *Block, const TBaseFurnJointData &NewData)
{
    TFurnPlaneJoint joint = BlockJoint(NewData.Size());
    joint.Remounting = true;
    RemountAndDrill(Block, joint, NewData);
}

void TFurnPlaneJoint::RemountFurnBlock(TFurnBlock *Block, TInstallationScheme &NewScheme)
{
    TBaseFurnJointData data(Block->DS(), Block->JointData());
    // Has to come before SetScheme, which takes a copy. The caller's NewScheme is changed by this
    // call as well.
    NewScheme.LoadPlanesInfoFrom(data.Scheme());
    data.SetScheme(NewScheme);
    RemountFurnBlock(Block, data);
}

void TFurnPlaneJoint::RemountFurnBlock(TFurnBlock *Block, double Thickness1, double Thickness2)
{
    if (Block->JointData().isEmpty())
        return;
    // The stored size passes through unchanged, so only the thicknesses differ in the rebuild.
    // With 18 and 0, the first becomes 18 and the second stays.
    TBaseFurnJointData data(Block->DS(), Block->JointData());
    if (Thickness1 > Eps)
        data.Scheme().SetThickness1(Thickness1);
    if (Thickness2 > Eps)
        data.Scheme().SetThickness2(Thickness2);
    RemountFurnBlock(Block, data);
}

void TFurnPlaneJoint::RotateBlock(TFurnBlock *Block, const TVector3d &NewZ)
{
    const TVector3d z(0, 0, 1);
    const TVector3d n = NewZ.NormalizeVec();
    // Between vectors the slash is the cross product, which gives the axis to turn about. Nearly
    // parallel directions, in either sense, give no usable axis, hence the return.
    TVector3d axis = z / n;
    if (axis.Length() < Eps * Eps)
        return;
    axis = Block->NObjectToLocal(axis.NormalizeVec());
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN; the clamp prevents that.
    Block->Rotate(axis, std::acos(std::clamp(z * n, -1.0, 1.0)));
}

void TFurnPlaneJoint::RotateAndResizeBlock(TFurnBlock *Block, const TVector3d &NewZ, const TVector3d &NewValue,
                                           bool MoveStart)
{
    // Converted before the turn, while the block still has its old orientation; done after Rotate,
    // the same NewValue would give a different position.
    const TVector3d start = Block->ObjectToLocal(NewValue);
    // Unlike RotateBlock, the turn starts from where the block's Z axis points in world terms, so
    // the axis is found in world terms and then brought into the owner's coordinates. Only
    // orientation and, with MoveStart, position change here; the joint length stays.
    const TVector3d g = Block->NObjectToGlobal(TVector3d(0, 0, 1)).NormalizeVec();
    const TVector3d n = NewZ.NormalizeVec();
    const TVector3d axis = g / n;
    if (axis.Length() >= Eps * Eps) {
        const TVector3d local =
            Block->Owner() ? Block->Owner()->NGlobalToObject(axis.NormalizeVec()) : axis.NormalizeVec();
        Block->Rotate(local.NormalizeVec(), std::acos(std::clamp(g * n, -1.0, 1.0)));
    }
    if (MoveStart)
        Block->SetPosition(start);
}

// --- removal of colliding fittings --------------------------------------------------------------

void RemoveCollidingFittings(TFurnBlock *Block, const TInstallationScheme &Scheme)
{
    if (!Scheme.CheckIntersection)
        return;
    TModelInspector inspector;
    inspector.Options().SetCheckTypes(InspectorTypeBit(ieFastIntersect));
    inspector.Run(Block);
    const QString mainName = FurnitureBaseName(Scheme.Furn().GetName());
    TInspectorErrorList &errors = inspector.ErrorList();
    for (int e = 0; e < errors.Count(); ++e) {
        TInspectorError &err = *errors[e];
        // By index into the error: freeing one fitting may free another
        // object of the error with it.
        std::vector<int> live;
        for (int i = 0; i < err.ErrorObjectsCount(); ++i)
            if (err.ErrObjects(i))
                live.push_back(i);
        T3DObjectList *owner = nullptr;
        // Finds the nearest common owner: starts at the first object's owner and climbs until it
        // also owns each of the others. With fewer than two live objects it stays null.
        if (live.size() >= 2) {
            owner = err.ErrObjects(live[0])->Owner();
            for (size_t i = 1; i < live.size() && owner; ++i)
                while (owner && !err.ErrObjects(live[i])->IsOwner(owner))
                    owner = owner->Owner();
        }
        // A common owner strictly below Block means that the objects are parts of one fitting. If
        // it is Block itself, different fittings collide and the loop below decides.
        if (owner && owner != Block && owner->IsOwner(Block)) {
            // The fitting's own parts collide.
            if (Scheme.CheckIntersectionInsideFurn)
                if (TObject3D *child = ChildOf(Block, owner))
                    child->Free();
            // Skipped even when the inside check is off, so that the rule for pairs of fittings
            // does not remove parts of a single one.
            continue;
        }
        // Of two colliding fittings the one that is not the main fitting
        // goes; of two others the first.
        bool mainMet = false;
        // For an additional fitting A and a main one M, the order A, M frees A at once, and M, A
        // frees A after M is met. Two additional ones A, B lose A, while B stays as the last. A
        // second main fitting is freed like any other once one has been met.
        for (size_t i = 0; i < live.size(); ++i) {
            // Read again from the error, because a fitting freed earlier in this loop may have
            // taken this object with it.
            TObject3D *o = err.ErrObjects(live[i]);
            if (!o)
                continue;
            if (mainMet)
                ChildOf(Block, o)->Free();
            else if (OfMainFitting(Block, o, mainName))
                mainMet = true;
            else if (i + 1 < live.size())
                ChildOf(Block, o)->Free();
        }
    }
}
