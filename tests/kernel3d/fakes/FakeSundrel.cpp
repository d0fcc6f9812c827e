// Built as a shared library in several variants (see tests/CMakeLists.txt).
#include "FakeSundrel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#ifndef FAKE_C3D_VERSION
// A variant can define its own number when it is compiled; GetC3DVersion returns whichever
// applies.
#define FAKE_C3D_VERSION 1002
#endif

// C linkage keeps the plain function name, so the entry can be looked up by name at run time, and
// default visibility exports it even when the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One copy per loaded library, shared by every object below and handed out by FakeC3DStats. It
// holds counters and last arguments, and also switches such as NoPanelSolid that change behaviour.
// Nothing here resets it, so values carry over from one use to the next.
TFakeC3DStats Stats;
TFakePanelLog PanelLog;
// Its address is what counts; the value is not read.
int ForeignMaterial;   // a material reference that is no material of the program

// Plain data that stands behind a curve handle: SilhEdge gives out the address of an entry and
// MakeCurve turns it back.
struct TCurveSpec
{
    int32_t Kind;
    TVector3d Start, End, Center, Normal;
    double Radius;
};

// The silhouette: a line, an arc (kind 2) and a circle (kind 3).
const TCurveSpec Curves[3] = {
    {1, {0, 0, 0}, {0, 0, 5}, {}, {}, 0},
    {2, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 1}, 2},
    {3, {3, 0, 1}, {3, 0, 1}, {0, 0, 1}, {0, 0, 1}, 3},
};

// Reads its answers from a spec it does not own. The specs are static, so they outlive the curves.
class TFakeCurve final : public IC3DCurve
{
public:
    explicit TFakeCurve(const TCurveSpec *S) : FSpec(S) {}
    void _Destructor() override {}
    void Delete() override
    {
        // Counted before the object destroys itself. Objects with such a Delete must come from new
        // and must not be touched afterwards.
        ++Stats.CurvesDeleted;
        delete this;
    }
    int32_t TestFun() override { return 0; }
    int32_t CurveType() override { return FSpec->Kind; }
    void GetStartPoint(TVector3d &P) override { P = FSpec->Start; }
    void GetEndPoint(TVector3d &P) override { P = FSpec->End; }
    double Radius() override { return FSpec->Radius; }
    void GetCenter(TVector3d &P) override { P = FSpec->Center; }
    void GetNormal(TVector3d &N) override { N = FSpec->Normal; }
    int32_t Tessellate(double Tolerance, TVector3f *Points, int32_t MaxCount) override
    {
        Stats.LastTolerance = Tolerance;
        // Five points of a quarter (arc) or a whole turn (circle), never more than asked.
        const int n = std::min<int32_t>(5, MaxCount);
        // Five points span four equal steps. For the arc of radius 2, i = 2 gives 45 degrees,
        // about (1.41, 1.41); for the circle, i = 4 comes back to the first point.
        const double sweep = FSpec->Kind == 3 ? 2 * M_PI : M_PI / 2;
        for (int i = 0; i < n; ++i) {
            const double a = sweep * i / 4;
            Points[i] = TVector3f{float(FSpec->Center.x + FSpec->Radius * std::cos(a)),
                                  float(FSpec->Center.y + FSpec->Radius * std::sin(a)), float(FSpec->Center.z)};
        }
        return n;
    }

private:
    const TCurveSpec *FSpec;
};

// The kind chosen at creation selects one misbehaviour: a failing Build, a failing box or an edge
// with too many vertices. Apart from those and the TestFun value, solids behave alike.
class TFakeSolid final : public ISolid
{
public:
    explicit TFakeSolid(int32_t Kind) : FKind(Kind) {}
    void _Destructor() override {}
    void Delete() override
    {
        ++Stats.SolidsDeleted;
        delete this;
    }
    int32_t TestFun() override { return FKind; }
    uint32_t ShellCount() override { return 1; }
    int32_t Build(int32_t UID) override
    {
        // The UID is stored even when the build is about to report failure with 7.
        Stats.BuildUID = UID;
        return FKind == fskBuildFails ? 7 : 0;
    }
    int32_t Triangulate(double Sag) override
    {
        Stats.LastSag = Sag;
        return 0;
    }
    int32_t CalculateGabarit(TVector3d &Min, TVector3d &Max) override
    {
        Min = TVector3d(0, 0, 0);
        Max = TVector3d(10, 20, 30);
        // The box is filled in either case, so the return code is what tells a caller whether to
        // use it.
        return FKind == fskNoBox ? 1 : 0;
    }
    uint32_t FaceCount() override { return 2; }
    void GetFaceInfo(uint32_t Index, int32_t &TriCount, void *&Material) override
    {
        // Must match the number of MakeTri calls in GetFace for the same index: two for face 0,
        // one for face 1.
        TriCount = Index == 0 ? 2 : 1;
        // Until SetFaceMaterial stores a material, the face reports a non-null pointer that the
        // program does not know.
        Material = Index < 2 && FMaterials[Index] ? FMaterials[Index] : &ForeignMaterial;
    }
    void GetFace(uint32_t Index, void *Data, TMakeTriCallBack MakeTri) override
    {
        // Vertex normals that differ from each other and from the face.
        const TVector3f n1{0, 0, 1}, n2{0, 0.6f, 0.8f}, n3{0.6f, 0, 0.8f};
        // Distinct coordinates per corner reveal swapped corners. The second triangle of face 0
        // completes the unit square and passes normals and coordinates in reverse order. The
        // callback gets addresses of local variables, so it must copy what it wants to keep.
        const T2DPoint t1{0.25, 0.5}, t2{1, 0}, t3{0, 1};
        const float z = float(Index);
        const TVector3f a{0, 0, z}, b{1, 0, z}, c{1, 1, z}, d{0, 1, z};
        MakeTri(Data, &a, &b, &c, &n1, &n2, &n3, t1, t2, t3);
        if (Index == 0)
            MakeTri(Data, &c, &d, &a, &n3, &n2, &n1, t3, t2, t1);
    }
    void SetFaceMaterial(uint32_t Index, void *Material) override
    {
        if (Index < 2)
            FMaterials[Index] = Material;
    }
    uint32_t EdgeCount() override { return FKind == fskOverlongEdge ? 1 : 4; }
    int32_t GetEdge(int32_t Index, int32_t &VertCount, TVector3f *Vertices, int32_t MaxVertices,
                    TVector3d *CenterNormal, double &Rad) override
    {
        Stats.LastMaxVertices = MaxVertices;
        if (FKind == fskOverlongEdge) {
            // Fills the buffer, then claims more than it holds.
            for (int i = 0; i < MaxVertices; ++i)
                Vertices[i] = TVector3f{float(i), 0, 0};
            // With room for 100 vertices this reports 600, although only 100 were written. A
            // caller has to limit the count to its own buffer.
            VertCount = MaxVertices + 500;
            return 4;
        }
        // The caller supplies two elements, centre first and normal second; both are written for
        // every ordinary edge, straight ones included.
        CenterNormal[0] = TVector3d(0, 0, 0);
        CenterNormal[1] = TVector3d(0, 0, 1);
        Rad = 1;
        const int kinds[4] = {1, 2, 3, 4};
        const int counts[4] = {3, 5, 3, 4};   // the line has an extra point the program ignores
        // Index must be 0 to 3, as EdgeCount promises. The count is cut to the buffer size. Edge 0
        // yields (0,0), (1,2), (2,4); the others step round the unit circle by quarter turns, so
        // the five points of edge 1 end where they began.
        VertCount = std::min(counts[Index], MaxVertices);
        for (int i = 0; i < VertCount; ++i) {
            const double a = M_PI / 2 * i;
            Vertices[i] = kinds[Index] == 1 ? TVector3f{float(i), float(2 * i), 0}
                                            : TVector3f{float(std::cos(a)), float(std::sin(a)), 0};
        }
        return kinds[Index];
    }
    bool HasNonPlanarFaces() override { return true; }
    int32_t GenSilhouette(const TVector3d &Eye, int32_t Perspective) override
    {
        Stats.LastEye = Eye;
        Stats.LastPerspective = Perspective;
        ++Stats.GenSilhouetteCalls;
        // Agrees with SilhEdgeCount and with the number of entries in Curves; change them
        // together.
        return 3;
    }
    int32_t SilhEdgeCount() override { return 3; }
    MbCurve3D SilhEdge(int32_t Index) override
    {
        // The handle is the address of a static entry, so nobody has to free it. The const_cast
        // merely fits the handle type, since TFakeCurve reads it through a const pointer again.
        return reinterpret_cast<MbCurve3D>(const_cast<TCurveSpec *>(&Curves[Index]));
    }
    void GetMatrix(TMatrix4 &Matrix) override { Matrix = IdentityMatrix; }

private:
    int32_t FKind;
    // Borrowed pointers, null until SetFaceMaterial is called.
    void *FMaterials[2] = {nullptr, nullptr};
};

// Appends one entry to the log. Callers with points or a second record fill them in through
// PanelLog.Calls.back() straight afterwards, so no other Record call may come in between.
void Record(const std::string &Op, void *Data = nullptr, double V = 0, bool Flag = false)
{
    TFakePanelCall c;
    c.Op = Op;
    c.Data = Data;
    c.V = V;
    c.Flag = Flag;
    PanelLog.Calls.push_back(c);
}

// The solid of a panel builder: one face group of one triangle per record,
// the triangle lying at z = its group's index.
class TFakePanelSolid final : public ISolid
{
public:
    // Holds its own copy of the records, so it stays usable after the builder is deleted.
    explicit TFakePanelSolid(std::vector<void *> Records) : FRecords(std::move(Records)) {}
    void _Destructor() override {}
    void Delete() override
    {
        ++Stats.SolidsDeleted;
        delete this;
    }
    int32_t TestFun() override { return 0; }
    uint32_t ShellCount() override { return 1; }
    int32_t Build(int32_t UID) override
    {
        Stats.BuildUID = UID;
        // The switch is read when Build runs, not when the solid is created.
        return Stats.PanelSolidFails ? 3 : 0;
    }
    int32_t Triangulate(double Sag) override
    {
        Stats.LastSag = Sag;
        return 0;
    }
    int32_t CalculateGabarit(TVector3d &Min, TVector3d &Max) override
    {
        Min = TVector3d(0, 0, 0);
        Max = TVector3d(1, 1, double(FRecords.size()));
        return 0;
    }
    uint32_t FaceCount() override { return uint32_t(FRecords.size()); }
    void GetFaceInfo(uint32_t Index, int32_t &TriCount, void *&Material) override
    {
        TriCount = 1;
        // Returning the record as the material lets a test trace each face back to the call that
        // produced it.
        Material = FRecords[Index];
    }
    void GetFace(uint32_t Index, void *Data, TMakeTriCallBack MakeTri) override
    {
        const TVector3f n{0, 0, 1};
        const T2DPoint t{0, 0};
        const float z = float(Index);
        const TVector3f a{0, 0, z}, b{1, 0, z}, c{0, 1, z};
        MakeTri(Data, &a, &b, &c, &n, &n, &n, t, t, t);
    }
    void SetFaceMaterial(uint32_t, void *) override {}
    uint32_t EdgeCount() override { return 0; }
    int32_t GetEdge(int32_t, int32_t &VertCount, TVector3f *, int32_t, TVector3d *, double &) override
    {
        VertCount = 0;
        return 1;
    }
    bool HasNonPlanarFaces() override { return false; }
    int32_t GenSilhouette(const TVector3d &, int32_t) override { return 0; }
    int32_t SilhEdgeCount() override { return 0; }
    MbCurve3D SilhEdge(int32_t) override { return nullptr; }
    void GetMatrix(TMatrix4 &Matrix) override { Matrix = IdentityMatrix; }

private:
    std::vector<void *> FRecords;
};

// Logs each call under a prefix that tells the contours apart, such as "Outline.Line" or
// "Cut0.Section.Line". Given a record list, it also adds the data of its elements there; the bend
// line and the cut contours pass null and so add no faces.
class TFakeContourBuilder final : public IC3DContourBuilder
{
public:
    TFakeContourBuilder(std::string Prefix, std::vector<void *> *Records)
        : FPrefix(std::move(Prefix)), FRecords(Records)
    {
    }
    void BeginContour(bool Outer) override { Record(FPrefix + "Begin", nullptr, 0, Outer); }
    void EndContour() override { Record(FPrefix + "End"); }
    void AddLine(const T2DPoint &P1, const T2DPoint &P2, void *Data) override
    {
        Record(FPrefix + "Line", Data);
        PanelLog.Calls.back().P[0] = P1;
        PanelLog.Calls.back().P[1] = P2;
        Keep(Data);
    }
    void AddArc(const T2DPoint &Center, const T2DPoint &P1, const T2DPoint &P2, bool CCW, void *Data) override
    {
        // The flag holds the direction, and the points are stored as centre, first point, second
        // point.
        Record(FPrefix + "Arc", Data, 0, CCW);
        PanelLog.Calls.back().P[0] = Center;
        PanelLog.Calls.back().P[1] = P1;
        PanelLog.Calls.back().P[2] = P2;
        Keep(Data);
    }
    void AddCircle(const T2DPoint &Center, double Radius, bool Dir, void *Data) override
    {
        Record(FPrefix + "Circle", Data, Radius, Dir);
        PanelLog.Calls.back().P[0] = Center;
        Keep(Data);
    }

private:
    // The faces of an outline element carry its record.
    void Keep(void *Data)
    {
        // Null data and records already in the list are skipped, so four lines sharing one record
        // give one face. The search covers the whole list, including records put there by layers,
        // faces or cuts.
        if (FRecords && Data && std::find(FRecords->begin(), FRecords->end(), Data) == FRecords->end())
            FRecords->push_back(Data);
    }
    std::string FPrefix;
    // Points into the panel builder, or is null; not owned.
    std::vector<void *> *FRecords;
};

class TFakePanelCut final : public IC3DPanelCut
{
public:
    explicit TFakePanelCut(const std::string &Prefix)
        : FPrefix(Prefix), FSection(Prefix + "Section.", nullptr), FTrajectory(Prefix + "Trajectory.", nullptr)
    {
    }
    // The address of a member, valid as long as the cut itself; callers do not delete it.
    IC3DContourBuilder *Section() override { return &FSection; }
    IC3DContourBuilder *Trajectory() override { return &FTrajectory; }
    void SetDepth(double Depth) override { Record(FPrefix + "Depth", nullptr, Depth); }

private:
    std::string FPrefix;
    TFakeContourBuilder FSection, FTrajectory;
};

// Logs the construction calls and collects their records in FRecords, in call order. CreateSolid
// turns that list into a solid with one face per entry, so the order of calls decides the face
// indices.
class TFakePanelBuilder final : public IC3DPanelBuilder
{
public:
    TFakePanelBuilder() : FOutline("Outline.", &FRecords), FBend("Bend.", nullptr) {}
    void _Destructor() override {}
    void Delete() override
    {
        ++Stats.PanelBuildersDeleted;
        delete this;
    }
    int32_t TestFun() override { return 0; }
    void SetThickness(double Thickness, bool FromFront) override
    {
        Record("Thickness", nullptr, Thickness, FromFront);
    }
    void AddLayer(double Thickness, void *Data, bool HighSide) override
    {
        Record("Layer", Data, Thickness, HighSide);
        // Pushed without the check that outline elements go through, so a null or repeated record
        // still gets a face of its own.
        FRecords.push_back(Data);
    }
    void SetFaces(void *FrontData, void *BackData) override
    {
        Record("Faces", FrontData);
        // Record takes one data pointer, so the back record is added to the entry just made.
        PanelLog.Calls.back().Data2 = BackData;
        FRecords.push_back(FrontData);
        FRecords.push_back(BackData);
    }
    IC3DContourBuilder *Outline() override { return &FOutline; }
    void SetBendFromBack() override { Record("BendFromBack"); }
    IC3DContourBuilder *BendLine() override { return &FBend; }
    IC3DPanelCut *AddCut(void *Data, bool Adding) override
    {
        // Numbered by the cuts made so far: the first is "Cut0.", the second "Cut1.".
        const std::string prefix = "Cut" + std::to_string(FCuts.size()) + ".";
        Record("Cut", Data, 0, Adding);
        FRecords.push_back(Data);
        // The vector holds pointers, so when it grows the cuts stay in place and pointers returned
        // earlier remain valid until the builder is deleted.
        return FCuts.emplace_back(std::make_unique<TFakePanelCut>(prefix)).get();
    }
    ISolid *CreateSolid() override
    {
        Record("CreateSolid");
        // The call is logged even when the switch makes it return null. The solid receives a copy,
        // so later calls on the builder do not alter it.
        return Stats.NoPanelSolid ? nullptr : new TFakePanelSolid(FRecords);
    }

private:
    std::vector<void *> FRecords;
    TFakeContourBuilder FOutline, FBend;
    std::vector<std::unique_ptr<TFakePanelCut>> FCuts;
};

class TFakeAPI final : public IC3DAPI
{
public:
    void _Destructor() override {}
    // Empty because the one API object is static and must not be freed.
    void Delete() override {}
    int32_t TestFun() override { return 42; }
    IC3DCurve *MakeCurve(MbCurve3D Curve) override
    {
        // Undoes the cast made in SilhEdge. The caller owns the new curve and releases it with
        // Delete.
        return new TFakeCurve(reinterpret_cast<const TCurveSpec *>(Curve));
    }
    IC3DPanelBuilder *CreatePanelBuilder() override
    {
        if (Stats.NoPanelBuilder)
            return nullptr;
        return new TFakePanelBuilder();
    }
};

TFakeAPI API;

} // namespace

FAKE_EXPORT IC3DAPI *InitC3DAPI()
{
    // Counted in the variant that returns null as well, so an attempted start can be seen.
    ++Stats.InitCalls;
#ifdef FAKE_C3D_NULL_API
    return nullptr;
#else
    return &API;
#endif
}

#ifndef FAKE_C3D_NO_VERSION_ENTRY
// Compiled out in one variant, where a lookup of this name then finds nothing.
FAKE_EXPORT int32_t GetC3DVersion()
{
    return FAKE_C3D_VERSION;
}
#endif

// Creates a solid directly, without a panel builder. The caller releases it with Delete, which
// raises SolidsDeleted.
FAKE_EXPORT ISolid *FakeC3DMakeSolid(int32_t Kind)
{
    return new TFakeSolid(Kind);
}

FAKE_EXPORT TFakeC3DStats *FakeC3DStats()
{
    // The live object, not a snapshot: tests read counters and set the failure switches through
    // it. The pointer is valid while the library stays loaded.
    return &Stats;
}

FAKE_EXPORT TFakePanelLog *FakeC3DPanelLog()
{
    // Entries from successive builders pile up in one list, so a test that counts calls should
    // start from a cleared log.
    return &PanelLog;
}
