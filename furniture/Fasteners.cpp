// Fittings and their holes: the hole's frame, ray test and stored forms, the
// fitting's rotating part, size box, mirroring, the library description
// shared by its instances, the fitting made of a model, the dynamic hole
// edges and their silhouettes, and the body that shows one hole.
#include "furniture/Fasteners.h"

#include "furniture/FurnParts.h"
#include "furniture/FurnStored.h"

#include "core/SettingsValues.h"
#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/ReadFailure.h"

#include <QByteArray>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

TV_3D_CLASS_IMPL(TFastener, TTriMesh);
TV_3D_CLASS_IMPL(TFastenerHole, TCustomExtrusionBody);
TV_3D_CLASS_IMPL(THoleExtrusion, TCustomExtrusionBody);

namespace {

constexpr int32_t MaxFastID = 2147483647;

// The generator of fitting identities: one per thread (previews build on
// workers), seeded once from the system's entropy and never again, so that
// fittings made within one clock tick, or on two threads at once, differ.
std::mt19937 &FastIDGenerator()
{
    thread_local std::mt19937 gen = [] {
        std::random_device rd;
        const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        const auto tid = uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        // The clock and the thread's id are mixed in beside the entropy words, because the
        // standard lets random_device repeat its sequence. Both are split in halves, since
        // seed_seq works with 32-bit values.
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), uint32_t(now), uint32_t(now >> 32), uint32_t(tid),
                          uint32_t(tid >> 32)};
        return std::mt19937(seq);
    }();
    return gen;
}

// Description nodes are found by their exact name: the name hash alone lets
// two identities meet, and one fitting would then load the other's data.
const TXBSNode *FindExact(const TXBSNode *Parent, const char *Name)
{
    // Null is accepted so that a caller can pass on the result of a failed FindNode, as
    // LoadFromXBS does with a document that has no FurnList.
    if (!Parent)
        return nullptr;
    const int32_t hash = TXBSIdentObj::NameHash(Name);
    for (int i = 0; i < Parent->Count(); ++i) {
        const TXBSNode *n = Parent->GetNode(i);
        if (n->NameHash() == hash && n->Name() == Name)
            return n;
    }
    return nullptr;
}

// A vector stored as three keys, through Write (Name, Value) and Read (Name).
using TXYZKeys = std::array<const char *, 3>;
// These names are part of the stored formats, shared by the writers and the readers; a renamed key
// would read as 0 from files already saved.
constexpr TXYZKeys PosKeys{"X", "Y", "Z"}, DirKeys{"DirX", "DirY", "DirZ"}, MinKeys{"MinX", "MinY", "MinZ"},
                   MaxKeys{"MaxX", "MaxY", "MaxZ"};

template <class W>
void WriteXYZ(const TXYZKeys &Keys, const TVector3d &V, W &&Write)
{
    for (int k = 0; k < 3; ++k)
        Write(Keys[size_t(k)], V.V[k]);
}

template <class R>
TVector3d ReadXYZ(const TXYZKeys &Keys, R &&Read)
{
    TVector3d v;
    for (int k = 0; k < 3; ++k)
        v.V[k] = Read(Keys[size_t(k)]);
    return v;
}

// A stored outline keeps only the elements a build can take.
void DropDamagedElements(T2DElemList &List)
{
    // Runs backwards, as Delete shifts the elements behind it.
    for (int i = List.Count() - 1; i >= 0; --i)
        if (!List.Objects(i) || !IsSaneContourElem(*List.Objects(i)))
            List.Delete(i);
}

QByteArray DescriptionName(int FastID)
{
    // For example 1234 becomes F1234. The letter is needed because an XML element name cannot
    // begin with a digit.
    return "F" + QByteArray::number(FastID);
}

// The box of a hole's cylinder, (-R, -R, 0)..(R, R, Depth) in its frame.
void GrowByHole(const THole &H, TVector3d &Min, TVector3d &Max)
{
    TVector3d a(-H.Radius, -H.Radius, 0), b(H.Radius, H.Radius, H.Depth);
    // Turns the box in the hole's frame into an axis-aligned box of the fitting. A hole of radius
    // 5 and depth 10 from the origin along X goes from (-5, -5, 0)..(5, 5, 10) to (0, -5,
    // -5)..(10, 5, 5).
    TransformRange(a, b, H.TransformMatrix());
    VectorMin(Min, a, Min);
    VectorMax(Max, b, Max);
}

// The two silhouette lines of the cylinder of radius R from z = 0 to Depth
// seen from Eye (perspective) or along ViewDir (parallel), both in the
// cylinder's frame: P[0]-P[1] and P[2]-P[3]. False when there are none.
bool CylinderSilhouette(double R, double Depth, bool Perspective, const TVector3d &Eye, const TVector3d &ViewDir,
                        TVector3d P[4])
{
    TVector3d a, b;
    if (Perspective) {
        const double p = std::hypot(Eye.x, Eye.y);
        // From inside the cylinder there is no tangent. The negated test also turns away NaN, and
        // p <= 0 guards the division when the radius is 0 too.
        if (!(p >= R) || p <= 0)
            return false;
        // The tangent points lie acos(R / p) to either side of the direction to the eye. With R =
        // 5 and the eye at (10, 0) that is 60 degrees, so the lines stand at (2.5, 4.33) and (2.5,
        // -4.33).
        const double base = std::atan2(Eye.y, Eye.x), da = std::acos(R / p);
        a = TVector3d(R * std::cos(base + da), R * std::sin(base + da), 0);
        b = TVector3d(R * std::cos(base - da), R * std::sin(base - da), 0);
    } else {
        // Seen along its axis the cylinder shows just its end circle, and len below would be close
        // to 0.
        if (std::abs(ViewDir.x) < GeomAccuracy && std::abs(ViewDir.y) < GeomAccuracy)
            return false;
        const double len = std::hypot(ViewDir.y, ViewDir.x);
        // The direction turned by a right angle in the XY plane and scaled to R: looking along (1,
        // 0) gives a = (0, -R) and b = (0, R).
        a = TVector3d(R * ViewDir.y / len, -R * ViewDir.x / len, 0);
        b = -a;
    }
    P[0] = a;
    P[1] = TVector3d(a.x, a.y, Depth);
    P[2] = b;
    P[3] = TVector3d(b.x, b.y, Depth);
    return true;
}

bool RendererPerspective(const TRenderer *Renderer, const TObject3D *Obj)
{
    // The renderer's own camera decides; without one the object's viewport does, and without
    // either the view counts as parallel.
    if (const TCamera3D *cam = Renderer->Camera())
        return cam->Perspective();
    return Obj->DS() && Obj->DS()->Perspective();
}

// Writes the silhouette of a round hole into two line edges; Frame takes the
// hole's frame into the object's coordinates. Without silhouette both lines
// collapse onto the hole's start.
void SetSilhouetteEdges(const TObject3D *Obj, TRenderer *Renderer, const TMatrix4 &Frame, double R, double Depth,
                        T3DEdge &L1, T3DEdge &L2)
{
    const TMatrix4 inv = MatrixInvertAffine(Frame);
    // The eye goes from global to object coordinates and then into the hole's frame. It is a point
    // and takes the translation, while the view direction below is only rotated.
    const TVector3d eye = VectorTransform(Obj->GlobalToObject(Renderer->ViewPos()), inv);
    const TVector3d dir = VectorRotate(Obj->NGlobalToObject(Renderer->ViewDir()), inv);
    TVector3d p[4];
    if (!CylinderSilhouette(R, Depth, RendererPerspective(Renderer, Obj), eye, dir, p))
        p[0] = p[1] = p[2] = p[3] = TVector3d(0, 0, 0);
    L1.SetCount(2);
    L2.SetCount(2);
    L1.SetVertices(0, VectorTransform(p[0], Frame));
    L1.SetVertices(1, VectorTransform(p[1], Frame));
    L2.SetVertices(0, VectorTransform(p[2], Frame));
    L2.SetVertices(1, VectorTransform(p[3], Frame));
}

// The bytes of a node's raw data as a read-only stream.
struct TNodeDataReader
{
    explicit TNodeDataReader(const TXBSNode *Node) : Bytes(Node->DataSize(), Qt::Uninitialized)
    {
        Node->GetData(Bytes.data(), int(Bytes.size()));
    }
    // Must stay declared before Stream, whose initialiser points into this array. The constructor
    // body fills the same buffer afterwards; the array is not shared, so data() does not move it.
    QByteArray Bytes;
    TPointerStream Stream{Bytes.constData(), Bytes.size()};
};

} // namespace

// --- THole -----------------------------------------------------------------------

THole::~THole() = default;

void THole::SetContour(const T2DElemList *List)
{
    // The copy is finished before the old outline is dropped, so the hole's own contour may be
    // passed in.
    std::unique_ptr<T2DElemList> copy;
    if (List) {
        copy = std::make_unique<T2DElemList>();
        copy->AddList(*List, true);
    }
    FContour = std::move(copy);
}

// Copies the geometry, the drilling mode and the outline, but not Tag; a caller that needs Tag
// copies it itself, as ForStoredHoles does.
void THole::Assign(const THole &Src)
{
    if (&Src == this)
        return;
    Position = Src.Position;
    Direction = Src.Direction;
    Radius = Src.Radius;
    Depth = Src.Depth;
    DrillMode = Src.DrillMode;
    SetContour(Src.Contour());
}

// Compares placement, size and mode; neither the outline nor Tag takes part.
bool THole::CompareHole(const THole &Hole) const
{
    return IsEqualVectors(Position, Hole.Position) && IsEqualVectors(Direction, Hole.Direction) &&
           std::abs(Radius - Hole.Radius) < GeomAccuracy && std::abs(Depth - Hole.Depth) < GeomAccuracy &&
           DrillMode == Hole.DrillMode;
}

TMatrix4 THole::TransformMatrix() const
{
    // The hole's frame: z runs along Direction and the origin is Position, with the translation in
    // row 3. The frame is derived each time, so its turn about the axis follows from Direction
    // alone.
    TMatrix4 m = MakeRotationBetween(ZAxis, Direction);
    m.M[3][0] = Position.x;
    m.M[3][1] = Position.y;
    m.M[3][2] = Position.z;
    return m;
}

void THole::Transform(const TMatrix4 &Matrix)
{
    // Must be taken before Position and Direction change, as the frame is computed from them.
    // Radius and Depth are not touched, so a scale in Matrix does not reach them.
    const TMatrix4 oldFrame = TransformMatrix();
    Position = VectorTransform(Position, Matrix);
    Direction = VectorRotate(Direction, Matrix);
    if (!FContour)
        return;
    // Old frame, then Matrix, then back into the new frame.
    const TMatrix4 m = MatrixMultiply(MatrixInvertAffine(TransformMatrix()), MatrixMultiply(Matrix, oldFrame));
    // The new frame need not be the old one carried along, so the outline takes up the difference.
    // Turning a hole along Z by 90 degrees about Z leaves Direction and the rotation of the frame
    // as they were; m is then that quarter turn, and the outline itself is rotated.
    FContour->Transform(Matrix4To2D(m));
}

bool THole::RayIntersect(TRayInfo &Ray) const
{
    // The ray is taken into the hole's frame, where the cylinder stands on the origin from z = 0
    // to Depth. The test uses Radius even when the hole has an outline.
    const TMatrix4 inv = MatrixInvertAffine(TransformMatrix());
    double t = 0;
    if (!RayCylinderIntersect(VectorTransform(Ray.Position(), inv), VectorRotate(Ray.Direction(), inv), Radius, 0,
                              Depth, t))
        return false;
    // A hit level with the present distance still counts, within GeomAccuracy, so a hole can win
    // over a surface hit found at the same place. NaN fails the test and is refused.
    if (!(t < Ray.Distance() + GeomAccuracy))
        return false;
    Ray.SetDistance(t);
    return true;
}

// The binary form has no keys: LoadFrom must read the same values in the same order. Tag is not
// part of it.
void THole::SaveTo(TExStream &Stream) const
{
    Stream.WriteVector(Position);
    Stream.WriteVector(Direction);
    Stream.WriteDouble(Radius);
    Stream.WriteDouble(Depth);
    Stream.WriteInteger(DrillMode);
    Stream.WriteBool(FContour != nullptr);
    if (FContour)
        WriteElemListToStream(Stream, *FContour);
}

void THole::LoadFrom(TExStream &Stream)
{
    Position = Stream.ReadVector();
    Direction = Stream.ReadVector();
    Radius = StoredSize(Stream.ReadDouble(), 0);
    Depth = StoredSize(Stream.ReadDouble(), 0);
    DrillMode = StoredEnum(Stream.ReadInteger(), hdmBlind, hdmAutomatic);
    FContour.reset();
    if (Stream.ReadBool()) {
        FContour = std::make_unique<T2DElemList>();
        ReadElemListFromStream(Stream, *FContour, true);
        // If every element is dropped the list stays, empty but not null, so the hole still counts
        // as one with an outline and not as a round one.
        DropDamagedElements(*FContour);
    }
}

void THole::SaveToXBS(TXBSNode *Node) const
{
    const auto write = [Node](const char *Name, double Value) { Node->WriteFloat(Name, Value); };
    WriteXYZ(PosKeys, Position, write);
    WriteXYZ(DirKeys, Direction, write);
    Node->WriteFloat("Radius", Radius);
    Node->WriteFloat("Depth", Depth);
    Node->WriteInteger("Tag", Tag);
    Node->WriteInteger("DrillMode", DrillMode);
    // The Contour node exists just for holes with an outline; its presence is what tells the
    // loader to make one.
    if (FContour)
        SaveElemListToXBS(Node->NodeNew("Contour"), *FContour);
}

void THole::LoadFromXBS(const TXBSNode *Node)
{
    // A hole may be loaded over an earlier one, and a node without Contour must leave it round.
    FContour.reset();
    const auto read = [Node](const char *Name) { return Node->ReadFloat(Name, 0); };
    Position = ReadXYZ(PosKeys, read);
    Direction = ReadXYZ(DirKeys, read);
    Radius = StoredSize(Node->ReadFloat("Radius", 0), 0);
    Depth = StoredSize(Node->ReadFloat("Depth", 0), 0);
    Tag = Node->ReadInteger("Tag", 0);
    DrillMode = StoredEnum(Node->ReadInteger("DrillMode", 0), hdmBlind, hdmAutomatic);
    if (const TXBSNode *c = Node->FindNode("Contour")) {
        FContour = std::make_unique<T2DElemList>();
        LoadElemListFromXBS(c, *FContour, true);
        DropDamagedElements(*FContour);
    }
}

void THole::SaveToXml(TXmlNode Node) const
{
    // The 0 passed with a value is the default LoadFromXml reads for a missing key; the two have
    // to stay the same.
    const auto write = [&Node](const char *Name, double Value) { Node.WriteFloat(Name, Value, 0); };
    WriteXYZ(PosKeys, Position, write);
    WriteXYZ(DirKeys, Direction, write);
    Node.WriteFloat("Radius", Radius, 0);
    Node.WriteFloat("Depth", Depth, 0);
    Node.WriteInteger("Tag", Tag, 0);
    Node.WriteInteger("DrillMode", DrillMode, 0);
    if (FContour)
        SaveElemListToXml(Node.NodeNew("Contour"), *FContour);
}

void THole::LoadFromXml(TXmlNode Node)
{
    FContour.reset();
    const auto read = [&Node](const char *Name) { return Node.ReadFloat(Name, 0); };
    Position = ReadXYZ(PosKeys, read);
    Direction = ReadXYZ(DirKeys, read);
    Radius = StoredSize(Node.ReadFloat("Radius", 0), 0);
    Depth = StoredSize(Node.ReadFloat("Depth", 0), 0);
    Tag = Node.ReadInteger("Tag", 0);
    DrillMode = StoredEnum(Node.ReadInteger("DrillMode", 0), hdmBlind, hdmAutomatic);
    if (TXmlNode c = Node.FindNode("Contour")) {
        FContour = std::make_unique<T2DElemList>();
        LoadElemListFromXml(c, *FContour, true);
        DropDamagedElements(*FContour);
    }
}

// --- THoleList -------------------------------------------------------------------

THole *THoleList::Items(int Index) const
{
    // The cast folds both bounds into one test: -1 becomes 4294967295, which is beyond any real
    // count.
    if (static_cast<unsigned>(Index) >= FItems.size())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

THole *THoleList::NewHole()
{
    // The list keeps ownership. The holes are allocated one by one, so the returned pointer stays
    // good while the list grows, until the hole is deleted.
    return FItems.emplace_back(std::make_unique<THole>()).get();
}

THole *THoleList::Insert(int Index, std::unique_ptr<THole> Hole)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count())
        RaiseListIndexError(Index);
    return FItems.insert(FItems.begin() + Index, std::move(Hole))->get();
}

void THoleList::Delete(int Index)
{
    if (static_cast<unsigned>(Index) >= FItems.size())
        RaiseListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

bool THoleList::RayIntersect(TRayInfo &Ray) const
{
    bool hit = false;
    for (const auto &h : FItems)
        hit = h->RayIntersect(Ray) || hit;
    return hit;
}

// --- TFastener: header and parameter document ---------------------------------------

TFastener::TFastener() : FHoles(std::make_unique<THoleList>()) {}

TFastener::~TFastener() = default;

// Declares which angle the geometry stands for and turns nothing. FNeedRotAngle is left as it is.
void TFastener::SetLAngle(double AValue) noexcept
{
    FLAngle = AValue;
    FRotAngle = AValue;
}

void TFastener::SetRotationAngle(double AValue) noexcept
{
    // FRotAngle - FNeedRotAngle is the angle the geometry really stands at, since Build has not
    // yet applied the rest. Standing at 1.5, a call with 2.0 leaves 0.5 to turn; a second call
    // with 1.7 before the build gives 1.7 - (2.0 - 0.5) = 0.2.
    FNeedRotAngle = AValue - (FRotAngle - FNeedRotAngle);
    FRotAngle = AValue;
}

TXBSNode *TFastener::GetParams()
{
    // Made on first use, so the result is not null; the fitting owns it.
    if (!FAdvParamData)
        FAdvParamData = std::make_unique<TXBSDoc>("ParData");
    return FAdvParamData.get();
}

void TFastener::SetAdvParamData(const TXBSNode *Node)
{
    if (!Node) {
        FAdvParamData.reset();
        return;
    }
    if (Node == FAdvParamData.get())
        return;
    // Filled before the old document is replaced, because Node may lie inside that document.
    auto doc = std::make_unique<TXBSDoc>("ParData");
    doc->AssignChildren(Node);
    FAdvParamData = std::move(doc);
}

bool TFastener::FillElements(QStringList *List) const
{
    if (!FAdvParamData)
        return false;
    const TXBSNode *el = FAdvParamData->FindNode("Elements");
    if (!el)
        return false;
    // List may be null when the caller just asks whether there are elements. Names are appended to
    // what the list already holds.
    if (List)
        for (int i = 0; i < el->Count(); ++i)
            List->append(el->GetNode(i)->AsString());
    return el->Count() > 0;
}

// --- TFastener: geometry ------------------------------------------------------------

namespace {

// The turn of the rotating part: about Z for face-to-face fittings, a shift
// along Z by the same value for fittings between parallel faces.
bool RotationMatrix(TFastenerDatumMode Mode, double Angle, TMatrix4 &M)
{
    // False means there is nothing to turn and M is left untouched; RotatePart then returns at
    // once and the save code stores the geometry as it is.
    if (Angle == 0)
        return false;
    if (Mode == fdmFaceFace)
        M = MakeRotationMatrixZ(Angle);
    else if (Mode == fdmParallelFaces)
        M = MakeTranslationMatrix(0, 0, Angle);
    else
        return false;
    return true;
}

} // namespace

void TFastener::Build()
{
    // A pending turn is applied once and then cleared. One below GeomAccuracy stays in
    // FNeedRotAngle and counts towards the next SetRotationAngle.
    if (std::abs(FNeedRotAngle) >= GeomAccuracy) {
        RotatePart(FNeedRotAngle);
        FNeedRotAngle = 0;
        ReCalcGabarits();
        SizeChanged();
    }
    // Comes after the turn, since the hole edges are made from the holes' present positions.
    UpdateHoleEdges();
    TTriMesh::Build();
}

void TFastener::RotatePart(double Angle)
{
    TMatrix4 m;
    if (!RotationMatrix(FDatumMode, Angle, m))
        return;
    // The rotating part is the tail of each list: triangle lists, holes and edges from their first
    // index to the end. A negative index means that nothing of that kind turns.
    if (FFirstRotTriList >= 0)
        for (int i = FFirstRotTriList; i < TriListsCount(); ++i)
            GetTriList(i)->Transform(m, true);
    if (FFirstRotHole >= 0)
        for (int i = FFirstRotHole; i < FHoles->Count(); ++i)
            FHoles->Items(i)->Transform(m);
    if (FFirstRotEdge >= 0 && HasEdges()) {
        T3DEdgeList *edges = TObject3D::GetEdges();
        for (int i = FFirstRotEdge; i < edges->Count(); ++i)
            edges->Edges(i).Transform(m);
    }
    ReCalcGabarits();
}

bool TFastener::StoredRotation(TMatrix4 &Matrix) const
{
    // The way back from where the geometry stands to LAngle. With LAngle 1.5 and the part built at
    // 2.0 the stored copy is turned by -0.5; a turn still pending is left out, as the geometry has
    // not made it.
    return RotationMatrix(FDatumMode, FLAngle - (FRotAngle - FNeedRotAngle), Matrix);
}

void TFastener::ReCalcGabarits()
{
    TVector3d mn, mx;
    // The cached box covers the mesh and the cylinders of the holes, so a fitting that is nothing
    // but holes still has a size.
    const bool meshBox = TTriMesh::CalculateGabarits(mn, mx, IdentityMatrix);
    if (FHoles->Count() == 0 && !meshBox) {
        // The same empty box as a fitting made of an empty model.
        FSizeMin = TVector3d(1, 1, 1);
        FSizeMax = TVector3d(-1, -1, -1);
        return;
    }
    if (!meshBox) {
        // Starts inside out, so that the first hole sets both corners.
        mn = TVector3d(GeomInfinity, GeomInfinity, GeomInfinity);
        mx = -mn;
    }
    for (int i = 0; i < FHoles->Count(); ++i)
        GrowByHole(*FHoles->Items(i), mn, mx);
    FSizeMin = mn;
    FSizeMax = mx;
}

bool TFastener::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const
{
    // Answers from the cached box, without looking at the geometry; code that changes triangles or
    // holes has to call ReCalcGabarits for the size to follow.
    Min = FSizeMin;
    Max = FSizeMax;
    TransformRangePerspective(Min, Max, Mt);
    return true;
}

void TFastener::RayIntersect(TRayInfo &Ray)
{
    TTriMesh::RayIntersect(Ray);
    // Drilling rays pass through the holes of fittings.
    if (Ray.Tag == 2 || FHoles->Count() == 0)
        return;
    // Push and Pop must stay paired, so nothing returns between them. The mesh was tested first,
    // so a hole is hit only if it is no farther than the mesh, within the tolerance of
    // THole::RayIntersect.
    Ray.Push(this);
    if (Ray.CanIntersect(this) && FHoles->RayIntersect(Ray))
        Ray.SetHit(this, nullptr, nullptr);
    Ray.Pop();
}

void TFastener::Transform(const TMatrix4 &Matrix)
{
    TTriMesh::Transform(Matrix, true, false);
    for (int i = 0; i < FHoles->Count(); ++i)
        FHoles->Items(i)->Transform(Matrix);
    // A mirrored fitting has a library identity of its own; mirroring twice
    // restores it.
    if (MatrixDeterminantAffine(Matrix) < 0)
        FFastID = MaxFastID - FFastID;
}

void TFastener::Symmetry()
{
    if (!FSymmetrizable)
        return;
    // Face and face-edge fittings are mirrored across X, the others across Z. Either scale has a
    // negative determinant, so Transform also swaps the identity.
    if (FDatumMode == fdmFace || FDatumMode == fdmFaceEdge)
        Transform(MakeScaleMatrix(-1, 1, 1));
    else
        Transform(MakeScaleMatrix(1, 1, -1));
    // Transform leaves the cached box as it was.
    ReCalcGabarits();
    SizeChanged();
    FSymmetrized = !FSymmetrized;
}

void TFastener::CalcHolesPlacement(const TMatrix4 &Matrix, TRange3d &Range) const
{
    // Covers the start points of the holes, not their radius or depth; a fitting without holes is
    // represented by its origin.
    if (FHoles->Count() == 0) {
        Range.Min = Range.Max = VectorTransform(TVector3d(0, 0, 0), Matrix);
        return;
    }
    Range.Min = TVector3d(GeomInfinity, GeomInfinity, GeomInfinity);
    Range.Max = -Range.Min;
    for (int i = 0; i < FHoles->Count(); ++i) {
        const TVector3d p = VectorTransform(FHoles->Items(i)->Position, Matrix);
        VectorMin(Range.Min, p, Range.Min);
        VectorMax(Range.Max, p, Range.Max);
    }
}

void TFastener::GenerateNewId()
{
    std::uniform_int_distribution<int32_t> pick(0, MaxFastID - 1);
    // Adding 1 keeps out 0, which the save code takes as no identity. The largest pick gives
    // MaxFastID, so the sum cannot overflow.
    FFastID = pick(FastIDGenerator()) + 1;
}

// To be called after the holes were filled in from outside. The new identity matters: under the
// old one a document that already holds that description would keep its old geometry.
void TFastener::MakeFromHoles()
{
    ReCalcGabarits();
    SizeChanged();
    GenerateNewId();
}

void TFastener::MakeFromModel(const T3DObjectList *Model, const TList3D *RotatedList)
{
    FHoles->Clear();
    ClearTriLists();
    ClearBindings();
    TVector3d mn(GeomInfinity, GeomInfinity, GeomInfinity), mx = -mn;
    // Set for the first pass, because TakeMeshTriangles merges into lists from this index on.
    FFirstRotTriList = 0;
    if (Model)
        TakeModelLeaves(Model, RotatedList, false, mn, mx);
    // The model is walked twice, fixed leaves first and rotating ones second. The indices taken in
    // between make the rotating part a closed tail of each list, and moving the first list index
    // keeps rotating triangles from being merged into a fixed list of the same material.
    FFirstRotTriList = TriListsCount();
    FFirstRotHole = FHoles->Count();
    FFirstRotEdge = EdgesCount();
    if (Model)
        TakeModelLeaves(Model, RotatedList, true, mn, mx);
    TVector3d a, b;
    // The walks put only the holes into the box; the triangles are added here at one go.
    if (TTriMesh::CalculateGabarits(a, b, IdentityMatrix)) {
        VectorMin(mn, a, mn);
        VectorMax(mx, b, mx);
    }
    // Still inside out means that the model gave nothing, and the box gets the same empty mark as
    // in ReCalcGabarits.
    if (mn.x > mx.x) {
        mn = TVector3d(1, 1, 1);
        mx = TVector3d(-1, -1, -1);
    }
    FSizeMin = mn;
    FSizeMax = mx;
    SizeChanged();
    GenerateNewId();
}

void TFastener::TakeModelLeaves(const T3DObjectList *List, const TList3D *RotatedList, bool Rotating,
                                TVector3d &Min, TVector3d &Max)
{
    const auto rotates = [RotatedList](const TObject3D *Obj) {
        if (!RotatedList)
            return false;
        // The owners are searched too, so naming a block in RotatedList makes all its parts
        // rotate.
        for (const TObject3D *o = Obj; o; o = o->Owner())
            if (RotatedList->IndexOf(o) >= 0)
                return true;
        return false;
    };
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *obj = List->GetObjectByIndex(i);
        // The fitting may itself stand in the model it is made from and must not take in its own
        // geometry.
        if (!obj->Visible() || obj == this)
            continue;
        if (obj->List()) {
            TakeModelLeaves(static_cast<const T3DObjectList *>(obj), RotatedList, Rotating, Min, Max);
            continue;
        }
        // Each leaf is taken in exactly one of the two passes.
        if (rotates(obj) != Rotating)
            continue;
        // A hole body turns into a hole of the fitting, moved into global coordinates, and gives
        // no triangles.
        if (auto *hb = dynamic_cast<TFastenerHole *>(obj)) {
            THole *h = FHoles->NewHole();
            h->Assign(hb->Hole());
            h->Transform(hb->GlobalMatrix());
            GrowByHole(*h, Min, Max);
            continue;
        }
        if (!obj->IsMesh())
            continue;
        TakeMeshTriangles(static_cast<TTriMesh *>(obj));
        if (auto *f = dynamic_cast<TFastener *>(obj)) {
            // A fitting inside the model leaves its name here, which FillElements later lists, and
            // its holes are taken over along with its triangles.
            GetParams()->FindOrCreate("Elements")->NodeNew("Elem")->SetAsString(f->Name());
            const TMatrix4 g = f->GlobalMatrix();
            for (int k = 0; k < f->Holes().Count(); ++k) {
                THole *h = FHoles->NewHole();
                h->Assign(*f->Holes()[k]);
                h->Transform(g);
                GrowByHole(*h, Min, Max);
            }
        }
    }
}

void TFastener::TakeMeshTriangles(TTriMesh *Mesh)
{
    const TMatrix4 g = Mesh->GlobalMatrix();
    TMaterialList *mine = DS() ? DS()->MtList() : nullptr;
    for (int i = 0; i < Mesh->TriListsCount(); ++i) {
        const TTriangleList *src = Mesh->GetTriList(i);
        // A triangle list's own material goes before that of the mesh, which is just the fallback.
        TMaterial *mt = src->Material() ? src->Material() : Mesh->Material();
        // Another designer's material is taken by its name.
        if (mt && Mesh->DS() != DS() && mine)
            mt = mine->AddMaterial(mt->MaterialName());
        TTriangleList *target = nullptr;
        // Lists of one material are joined, except those with AdvBoundary, which get a list of
        // their own so that the flag does not spread to other triangles.
        if (!src->AdvBoundary())
            for (int k = std::max(FFirstRotTriList, 0); k < TriListsCount() && !target; ++k) {
                TTriangleList *l = GetTriList(k);
                if (l->Material() == mt && !l->AdvBoundary())
                    target = l;
            }
        if (!target) {
            target = NewTriList(mt);
            target->SetAdvBoundary(src->AdvBoundary());
        }
        target->AddTriangles(*src, g, src->TextureMatrix().Matrix);
        target->SetEdgeFlags(false, false, 1.0);
    }
    if (DS() && DS()->C3D() && Mesh->HasEdges()) {
        T3DEdgeList *edges = TObject3D::GetEdges();
        // Dynamic edges are left behind, as UpdateHoleEdges makes them anew from the holes.
        for (const T3DEdge &e : *Mesh->TObject3D::GetEdges())
            if (!e.DynamicEdge())
                edges->Add(e.CloneWOOwner());
    }
}

// --- TFastener: hole edges and drawing --------------------------------------------------

void TFastener::UpdateHoleEdges()
{
    T3DEdgeList *edges = TObject3D::GetEdges();
    // Leaves the stored edges in front and puts the dynamic ones behind them: a point at the
    // origin, the edges of the holes, and last two lines for each round hole. UpdateSilhouettes
    // and the save code rely on this order.
    edges->ClearDynamicEdges();
    // Everything added here is dynamic: the next build drops it before it
    // adds the edges anew, and the stored edge data never holds it.
    edges->AddPoint(TVector3d(0, 0, 0))->SetDynamicEdge(true);
    const double accuracy = ObjectAccuracy();
    int round = 0;
    for (int i = 0; i < FHoles->Count(); ++i) {
        const THole &h = *FHoles->Items(i);
        if (h.Contour()) {
            // The outline is extruded in a temporary body in the hole's own frame, and its edges
            // are then copied and moved by that frame into the fitting.
            auto body = TObject3D::CreateTemp<THoleExtrusion>(DS());
            body->Accuracy = accuracy;
            body->Contour().AddList(*h.Contour(), true);
            body->SetThickness(h.Depth);
            try {
                body->Build();
            } catch (const Exception &) {
                // An outline the extrusion cannot close only shows no edges.
                continue;
            }
            if (!body->HasEdges())
                continue;
            const TMatrix4 frame = h.TransformMatrix();
            for (const T3DEdge &e : *body->TObject3D::GetEdges()) {
                T3DEdge *c = edges->Add(e.Clone());
                c->Transform(frame);
                c->SetDynamicEdge(true);
            }
            continue;
        }
        ++round;
        for (const TVector3d &center : {h.Position, h.EndPosition()}) {
            T3DEdge *c = edges->AddCircle();
            c->SetCenter(center);
            c->SetNormal(h.Direction);
            c->SetRadius(h.Radius);
            c->Approximate();
            c->SetDynamicEdge(true);
        }
    }
    // Placeholders of no length, which UpdateSilhouettes sets for the view at hand. They go in
    // after all holes are done so that they end the list: three holes, one with an outline, leave
    // 2 * 2 = 4 lines there.
    for (int i = 0; i < round; ++i)
        for (int k = 0; k < 2; ++k)
            edges->AddLine(TVector3d(0, 0, 0), TVector3d(0, 0, 0))->SetDynamicEdge(true);
}

void TFastener::UpdateSilhouettes(TRenderer *Renderer)
{
    if (!HasEdges())
        return;
    T3DEdgeList *edges = TObject3D::GetEdges();
    int e = edges->Count() - 2;
    // Pairs holes and lines from the back. For a round A, an outlined B and a round C the list
    // ends in the lines of A and then of C: C takes the last pair, B is passed over and A takes
    // the pair before.
    for (int i = FHoles->Count() - 1; i >= 0 && e >= 0; --i) {
        const THole &h = *FHoles->Items(i);
        if (h.Contour())
            continue;
        T3DEdge &l1 = edges->Edges(e), &l2 = edges->Edges(e + 1);
        // If the holes no longer match the last build, this stops before the lines of a silhouette
        // are written into a stored edge.
        if (!l1.DynamicEdge() || !l2.DynamicEdge())
            break;
        SetSilhouetteEdges(this, Renderer, h.TransformMatrix(), h.Radius, h.Depth, l1, l2);
        e -= 2;
    }
}

void TFastener::Draw(TRenderer *Renderer)
{
    TTriMesh::Draw(Renderer);
    const TRendererMode mode = Renderer->Mode();
    if (mode == rmFill)
        return;
    // The silhouettes depend on the view, so they are set at each draw, before the lines go out.
    UpdateSilhouettes(Renderer);
    if (!Renderer->Rendering() || !HasEdges())
        return;
    // In line mode the whole edge list is drawn here, in the remaining modes just the dynamic
    // edges.
    if (mode == rmLines)
        TObject3D::GetEdges()->DrawLines(Renderer);
    else
        TObject3D::GetEdges()->DrawDynamicLines(Renderer);
}

// --- TFastener: stored forms ----------------------------------------------------------------

namespace {

// Calls Fn with every triangle list as the description stores it: the lists
// of the rotating part turned by M (copies) when Turn.
template <class F>
void ForStoredTriLists(const TTriMesh &Mesh, bool Turn, int FirstRot, const TMatrix4 &M, F &&Fn)
{
    for (int i = 0; i < Mesh.TriListsCount(); ++i) {
        const TTriangleList *l = Mesh.GetTriList(i);
        if (!Turn || FirstRot < 0 || i < FirstRot) {
            Fn(*l);
            continue;
        }
        // A copy is turned, so that saving leaves the shown fitting as it is. A negative FirstRot
        // means no list belongs to the rotating part.
        TTriangleList turned(nullptr, l->Material());
        turned.Assign(*l);
        turned.SetAdvBoundary(l->AdvBoundary());
        turned.Transform(M, true);
        Fn(turned);
    }
}

// Calls Fn with every hole as the description stores it.
template <class F>
void ForStoredHoles(const THoleList &Holes, bool Turn, int FirstRot, const TMatrix4 &M, F &&Fn)
{
    for (int i = 0; i < Holes.Count(); ++i) {
        const THole &h = *Holes[i];
        if (!Turn || FirstRot < 0 || i < FirstRot) {
            Fn(h);
            continue;
        }
        THole turned;
        turned.Assign(h);
        // Assign leaves Tag out, and without this line the holes of the rotating part would lose
        // it in the stored form.
        turned.Tag = h.Tag;
        turned.Transform(M);
        Fn(turned);
    }
}

} // namespace

void TFastener::SaveToXBS(TXBSNode *Node) const
{
    // What differs between instances, such as the real angle and the flags, goes into the
    // fitting's own node; the geometry goes into the description.
    TTriMesh::SaveToXBS(Node);
    Node->WriteInteger("FastID", FFastID);
    Node->WriteFloat("RealLAngle", FRotAngle, HalfPi);
    Node->WriteBool("ForEstimate", FForEstimate, true);
    Node->WriteBool("Symmetrize", FSymmetrizable);
    Node->WriteBool("Symmetrized", FSymmetrized);
    // Kept as a node so that the loader can tell whether it is there; if not, the value of the
    // description stands.
    Node->NodeNew("LumetType")->SetAsInteger(FLumetType);

    // One description per identity and document, shared by the instances. A
    // fitting without identity shares it with nobody: its description stays
    // in its own node, where readers look first.
    TXBSNode *parent = Node;
    if (FFastID != 0 && Node->Doc())
        if (TXBSNode *list = Node->Doc()->FindNode("FurnList"))
            parent = list;
    const QByteArray name = DescriptionName(FFastID);
    // A description that exists is not written again, so fittings with one identity must have the
    // same geometry. Whoever changes the geometry has to give a new identity.
    if (!FindExact(parent, name))
        SaveDescriptionXBS(parent->NodeNew(name));
}

void TFastener::SaveDescriptionXBS(TXBSNode *Node) const
{
    Node->WriteString("Name", Name());
    Node->WriteString("Article", FCodeNumber);
    Node->WriteInteger("FastID", FFastID);
    Node->WriteInteger("DatumMode", FDatumMode);
    Node->WriteInteger("ParamType", FParamType);
    Node->WriteInteger("LumetType", FLumetType);
    Node->WriteFloat("ParamOffset", FParamOffset);
    if (FAdvParamData)
        Node->NodeNew("ParData")->AssignChildren(FAdvParamData.get());
    if (Color() != clNoColor3D)
        Node->WriteInteger("Color", int32_t(Color()));
    Node->WriteFloat("LAngle", FLAngle, HalfPi);
    Node->WriteFloat("LAngle.Min", FLAngleRange.Min, HalfPi);
    Node->WriteFloat("LAngle.Max", FLAngleRange.Max, HalfPi);
    const auto write = [Node](const char *Name, double Value) { Node->WriteFloat(Name, Value); };
    WriteXYZ(MinKeys, FSizeMin, write);
    WriteXYZ(MaxKeys, FSizeMax, write);
    Node->WriteBool("ForEstimate", FForEstimate, true);
    Node->WriteBool("Symmetrize", FSymmetrizable);

    // The geometry is stored at LAngle; copies are turned, this fitting is not.
    TMatrix4 turn = IdentityMatrix;
    const bool turned = StoredRotation(turn);
    if (FHoles->Count() > 0) {
        TXBSNode *holes = Node->NodeNew("Holes");
        ForStoredHoles(*FHoles, turned, FFirstRotHole, turn,
                       [holes](const THole &H) { H.SaveToXBS(holes->NodeNew("Hole")); });
    }
    if (TriListsCount() > 0) {
        {
            // The count comes first, then the lists one after another. The inner scope ends this
            // stream before the Edges node is made.
            auto s = Node->NodeNew("TriData")->GetDataStream();
            WriteStreamInt(*s, TriListsCount());
            ForStoredTriLists(*this, turned, FFirstRotTriList, turn,
                              [&s](const TTriangleList &L) { L.SaveToStream(*s); });
        }
        T3DEdgeList stored(nullptr);
        if (HasEdges())
            for (int i = 0; i < EdgesCount(); ++i) {
                const T3DEdge &e = const_cast<TFastener *>(this)->TObject3D::GetEdges()->Edges(i);
                // The dynamic edges all stand behind the stored ones, so the first of them ends
                // the copying, and FFirstRotEdge fits the stored list unchanged.
                if (e.DynamicEdge())
                    break;
                T3DEdge *c = stored.Add(e.Clone());
                if (turned && FFirstRotEdge >= 0 && i >= FFirstRotEdge)
                    c->Transform(turn);
            }
        auto s = Node->NodeNew("Edges")->GetDataStream();
        stored.SaveToStream(*s);
    }
    Node->WriteInteger("RotTriIndex", FFirstRotTriList);
    Node->WriteInteger("RotHoleIndex", FFirstRotHole);
    Node->WriteInteger("RotEdgeIndex", FFirstRotEdge);
}

// The keys both stored forms of a description share; N is a document node
// or an XML node.
template <class N>
void TFastener::ReadDescriptionCommon(const N &Node, bool SetColor)
{
    FCodeNumber = Node.ReadString("Article");
    FFastID = Node.ReadInteger("FastID", 0);
    FDatumMode = StoredEnum(Node.ReadInteger("DatumMode", 0), fdmJoint, fdmNone);
    FParamType = StoredEnum(Node.ReadInteger("ParamType", 0), pftBox, pftNone);
    FParamOffset = Node.ReadFloat("ParamOffset", 0);
    if (SetColor)
        this->SetColor(uint32_t(Node.ReadInteger("Color", int32_t(clNoColor3D))));
    // The geometry is stored at LAngle, so both angles start there; the callers set the real angle
    // of the instance afterwards.
    FLAngle = FRotAngle = Node.ReadFloat("LAngle", HalfPi);
    FLAngleRange = TRanged{Node.ReadFloat("LAngle.Min", HalfPi), Node.ReadFloat("LAngle.Max", HalfPi)};
    const auto read = [&Node](const char *Name) { return Node.ReadFloat(Name, 0); };
    FSizeMin = ReadXYZ(MinKeys, read);
    FSizeMax = ReadXYZ(MaxKeys, read);
    FForEstimate = Node.ReadBool("ForEstimate", true);
    FSymmetrizable = Node.ReadBool("Symmetrize", false);
    // A missing index reads as 0, which makes the whole fitting the rotating part.
    FFirstRotTriList = Node.ReadInteger("RotTriIndex", 0);
    FFirstRotHole = Node.ReadInteger("RotHoleIndex", 0);
    FFirstRotEdge = Node.ReadInteger("RotEdgeIndex", 0);
}

void TFastener::LoadFurnitureXBS(const TXBSNode *Node, bool SetColor)
{
    if (!Node)
        return;
    // Holes are added to those already there, so a caller that reuses a fitting clears it first,
    // as LoadFromXBS does.
    ReadDescriptionCommon(*Node, SetColor);
    FLumetType = StoredEnum(Node->ReadInteger("LumetType", 0), lftLeg, lftNone);
    if (const TXBSNode *p = Node->FindNode("ParData"))
        SetAdvParamData(p);
    else
        FAdvParamData.reset();
    if (const TXBSNode *holes = Node->FindNode("Holes"))
        for (int i = 0; i < holes->Count(); ++i)
            FHoles->NewHole()->LoadFromXBS(holes->GetNode(i));
    if (const TXBSNode *tri = Node->FindNode("TriData")) {
        TNodeDataReader r(tri);
        LoadTriData(r.Stream);
    }
    if (const TXBSNode *e = Node->FindNode("Edges")) {
        TNodeDataReader r(e);
        TObject3D::GetEdges()->LoadFromStream(r.Stream);
    }
    SizeChanged();
}

void TFastener::LoadFromXBS(const TXBSNode *Node)
{
    ClearBindings();
    // The order counts: clear, load the base part, read the description, and then let the values
    // of the instance replace those the description has just set.
    FHoles->Clear();
    ClearTriLists();
    TTriMesh::LoadFromXBS(Node);
    FFastID = Node->ReadInteger("FastID", 0);
    const QByteArray name = DescriptionName(FFastID);
    // The fitting's own node is searched before the shared list, which is where a fitting without
    // identity keeps its description.
    const TXBSNode *desc = FindExact(Node, name);
    if (!desc && Node->Doc())
        desc = FindExact(Node->Doc()->FindNode("FurnList"), name);
    // Without a description the fitting stays without holes and keeps just what the base class has
    // read.
    if (!desc)
        return;
    LoadFurnitureXBS(desc, false);
    // Files before version 11 keep the flag in the description only; a
    // document without a version is a copy, which keeps it.
    const int version = Node->Doc() ? Node->Doc()->Version() : 0;
    if (version == 0 || version >= 11)
        FForEstimate = Node->ReadBool("ForEstimate", true);
    FSymmetrizable = Node->ReadBool("Symmetrize", false);
    FSymmetrized = Node->ReadBool("Symmetrized", false);
    FRotAngle = Node->ReadFloat("RealLAngle", HalfPi);
    if (const TXBSNode *l = Node->FindNode("LumetType"))
        FLumetType = StoredEnum(l->AsInteger(), lftLeg, lftNone);
    // The geometry stands at LAngle and the next Build turns it the rest of the way: LAngle 1.5
    // and RealLAngle 2.0 leave 0.5.
    FNeedRotAngle = FRotAngle - FLAngle;
}

void TFastener::SaveToXml(TXmlNode Node) const
{
    TTriMesh::SaveToXml(Node);
    Node.WriteInteger("FastID", FFastID, 0);
    Node.WriteFloat("RealLAngle", FRotAngle, HalfPi);
    // As in the document form: a fitting without identity keeps its
    // description in its own element.
    TXmlNode parent = Node;
    if (FFastID != 0 && Node.Document())
        if (TXmlNode list = Node.Document()->Root().FindNode("FurnList"))
            parent = list;
    const QByteArray name = DescriptionName(FFastID);
    if (!parent.FindNode(name))
        SaveDescriptionXml(parent.NodeNew(name));
}

void TFastener::SaveDescriptionXml(TXmlNode Node) const
{
    Node.WriteString("Name", Name());
    Node.WriteString("Article", FCodeNumber);
    Node.WriteInteger("FastID", FFastID, 0);
    Node.WriteInteger("DatumMode", FDatumMode, 0);
    Node.WriteInteger("ParamType", FParamType, 0);
    Node.WriteFloat("ParamOffset", FParamOffset, 0);
    Node.WriteInteger("Color", int32_t(Color()), int32_t(clNoColor3D));
    Node.WriteFloat("LAngle", FLAngle, HalfPi);
    Node.WriteFloat("LAngle.Min", FLAngleRange.Min, HalfPi);
    Node.WriteFloat("LAngle.Max", FLAngleRange.Max, HalfPi);
    const auto write = [&Node](const char *Name, double Value) { Node.WriteFloat(Name, Value, 0); };
    WriteXYZ(MinKeys, FSizeMin, write);
    WriteXYZ(MaxKeys, FSizeMax, write);
    Node.WriteBool("ForEstimate", FForEstimate, true);
    if (FSymmetrizable)
        Node.WriteBool("Symmetrize", true, false);

    TMatrix4 turn = IdentityMatrix;
    // As in the document form the geometry is brought back to LAngle on copies, so that the loader
    // can start from FRotAngle = FLAngle.
    const bool turned = StoredRotation(turn);
    if (FHoles->Count() > 0) {
        TXmlNode holes = Node.NodeNew("Holes");
        ForStoredHoles(*FHoles, turned, FFirstRotHole, turn,
                       [&holes](const THole &H) { H.SaveToXml(holes.NodeNew("Hole")); });
    }
    if (TriListsCount() > 0) {
        TMemoryStream mem;
        {
            // The writer goes out of scope before the bytes are taken from mem, so nothing it may
            // still hold back can be missing from the encoded text.
            TExStream s(&mem);
            s.WriteInteger(TriListsCount());
            ForStoredTriLists(*this, turned, FFirstRotTriList, turn, [&s](const TTriangleList &L) { L.SaveTo(s); });
        }
        TXmlNode tri = Node.NodeNew("TriData");
        WriteBase64(tri, mem.ToByteArray());
    }
    Node.WriteInteger("RotTriIndex", FFirstRotTriList, 0);
    Node.WriteInteger("RotHoleIndex", FFirstRotHole, 0);
    Node.WriteInteger("RotEdgeIndex", FFirstRotEdge, 0);
}

void TFastener::LoadFurniture(TXmlNode Node, bool SetColor)
{
    if (!Node)
        return;
    ReadDescriptionCommon(Node, SetColor);
    // Values from an earlier load must not mix with those of this description; GetParams makes a
    // new document when there is a block to read.
    FAdvParamData.reset();
    if (TXmlNode p = Node.FindNode("ParData")) {
        // The library form: a few named values, each taken into the same key.
        TXBSNode *params = GetParams();
        if (TXmlNode v = p.FindNode("HingeOffset"))
            params->WriteFloat("HingeOffset", v.ValueAsFloat(0));
        for (const char *key : {"Top", "Bottom"})
            if (TXmlNode v = p.FindNode(key))
                params->WriteInteger(key, v.ValueAsInteger(0));
        if (TXmlNode v = p.FindNode("Step"))
            params->WriteFloat("Step", v.ValueAsFloat(0));
        if (p.FindNode("Dir")) {
            TVector3d dir;
            ReadVectorXml(p, "Dir", dir);
            WriteVectorXBS(params, "Dir", dir);
        }
    }
    if (TXmlNode holes = Node.FindNode("Holes"))
        for (TXmlNode h : holes)
            FHoles->NewHole()->LoadFromXml(h);
    if (TXmlNode tri = Node.FindNode("TriData")) {
        const QByteArray bytes = ReadBase64(tri);
        TPointerStream in(bytes.constData(), bytes.size());
        TExStream s(&in);
        try {
            LoadTriData(s);
        } catch (...) {
            // A damaged block keeps the lists read so far; anything else passes on.
            ReadFailureMessage();
        }
    }
    SizeChanged();
}

void TFastener::LoadFromXml(TXmlNode Node)
{
    ClearBindings();
    FHoles->Clear();
    ClearTriLists();
    TTriMesh::LoadFromXml(Node);
    FFastID = Node.ReadInteger("FastID", 0);
    const QByteArray name = DescriptionName(FFastID);
    // Same search as in LoadFromXBS: the own element first, then FurnList under the root.
    TXmlNode desc = Node.FindNode(name);
    if (!desc && Node.Document())
        if (TXmlNode list = Node.Document()->Root().FindNode("FurnList"))
            desc = list.FindNode(name);
    if (!desc)
        return;
    LoadFurniture(desc, false);
    // Must follow LoadFurniture, which sets FRotAngle to LAngle. The difference is left for Build
    // to turn.
    FRotAngle = Node.ReadFloat("RealLAngle", HalfPi);
    FNeedRotAngle = FRotAngle - FLAngle;
}

// --- TFastenerHole -------------------------------------------------------------------

TFastenerHole::TFastenerHole() : FHole(std::make_unique<THole>())
{
    // The body's own matrix places the hole. Building, size box, ray test and drawing take it as
    // standing on the origin along Z and do not read Position or Direction, whereas MakeFromModel
    // starts from them.
    FHole->Direction = ZAxis;
    FHole->Radius = 5;
    FHole->Depth = 10;
}

TFastenerHole::~TFastenerHole() = default;

void TFastenerHole::Build()
{
    ClearTriLists();
    ClearBindings();
    FContour->Clear();
    // An outlined hole is built as a real extrusion, its thickness being the depth.
    if (const T2DElemList *shape = FHole->Contour()) {
        FContour->AddList(*shape, true);
        SetThickness(FHole->Depth);
        TCustomExtrusionBody::Build();
        return;
    }
    // A round hole is its outline only: the silhouette lines (set while
    // drawing) and the circles at both ends.
    T3DEdgeList *edges = TObject3D::GetEdges();
    // These two lines have to come first, as Draw sets them by their indices 0 and 1.
    edges->AddLine(TVector3d(0, 0, 0), TVector3d(0, 0, 0));
    edges->AddLine(TVector3d(0, 0, 0), TVector3d(0, 0, 0));
    for (double z : {0.0, FHole->Depth}) {
        T3DEdge *c = edges->AddCircle();
        c->SetCenter(TVector3d(0, 0, z));
        c->SetNormal(ZAxis);
        c->SetRadius(FHole->Radius);
        c->Approximate();
    }
    SizeChanged();
}

bool TFastenerHole::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const
{
    if (FHole->Contour())
        return TCustomExtrusionBody::CalculateGabarits(Min, Max, Mt);
    const double r = FHole->Radius;
    // In the round case there are no triangles to measure, so the box comes from radius and depth.
    Min = TVector3d(-r, -r, 0);
    Max = TVector3d(r, r, FHole->Depth);
    TransformRangePerspective(Min, Max, Mt);
    return true;
}

void TFastenerHole::RayIntersect(TRayInfo &Ray)
{
    if (FHole->Contour()) {
        TCustomExtrusionBody::RayIntersect(Ray);
        return;
    }
    // The ray is compared in the body's own coordinates, so the cylinder needs no further frame.
    // Here a hit must be strictly nearer than the present distance, and Pop runs whether or not
    // there was one.
    Ray.Push(this);
    double t = 0;
    if (Ray.CanIntersect(this) &&
        RayCylinderIntersect(Ray.Position(), Ray.Direction(), FHole->Radius, 0, FHole->Depth, t) &&
        t < Ray.Distance()) {
        Ray.SetDistance(t);
        Ray.SetHit(this, nullptr, nullptr);
    }
    Ray.Pop();
}

void TFastenerHole::Draw(TRenderer *Renderer)
{
    if (Renderer->Mode() == rmFill)
        return;
    TCustomExtrusionBody::Draw(Renderer);
    if (FHole->Contour() || !HasEdges())
        return;
    T3DEdgeList *edges = TObject3D::GetEdges();
    // Both silhouette lines must exist before they are set by index.
    if (edges->Count() <= 1)
        return;
    // The frame is the identity because the hole's frame and that of the body are the same here.
    SetSilhouetteEdges(this, Renderer, IdentityMatrix, FHole->Radius, FHole->Depth, edges->Edges(0),
                       edges->Edges(1));
    if (Renderer->Rendering())
        edges->DrawLines(Renderer);
}

void TFastenerHole::SaveToXBS(TXBSNode *Node) const
{
    TCustomExtrusionBody::SaveToXBS(Node);
    // The hole writes its keys into the same node as the body, so a new key in either of them must
    // not use a name of the other.
    FHole->SaveToXBS(Node);
}

void TFastenerHole::LoadFromXBS(const TXBSNode *Node)
{
    TCustomExtrusionBody::LoadFromXBS(Node);
    FHole->LoadFromXBS(Node);
}

void TFastenerHole::SaveToXml(TXmlNode Node) const
{
    TCustomExtrusionBody::SaveToXml(Node);
    FHole->SaveToXml(Node);
}

void TFastenerHole::LoadFromXml(TXmlNode Node)
{
    TCustomExtrusionBody::LoadFromXml(Node);
    FHole->LoadFromXml(Node);
}
