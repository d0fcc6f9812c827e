// Built as a shared library in several variants (see tests/CMakeLists.txt).
#include "FakeSundrel.h"

#include <cmath>

#ifndef FAKE_C3D_VERSION
#define FAKE_C3D_VERSION 1002
#endif

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TFakeC3DStats Stats;
int ForeignMaterial;   // a material reference that is no material of the program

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

class TFakeCurve final : public IC3DCurve
{
public:
    explicit TFakeCurve(const TCurveSpec *S) : FSpec(S) {}
    void _Destructor() override {}
    void Delete() override
    {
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
        return FKind == fskNoBox ? 1 : 0;
    }
    uint32_t FaceCount() override { return 2; }
    void GetFaceInfo(uint32_t Index, int32_t &TriCount, void *&Material) override
    {
        TriCount = Index == 0 ? 2 : 1;
        Material = Index < 2 && FMaterials[Index] ? FMaterials[Index] : &ForeignMaterial;
    }
    void GetFace(uint32_t Index, void *Data, TMakeTriCallBack MakeTri) override
    {
        // Vertex normals that differ from each other and from the face.
        const TVector3f n1{0, 0, 1}, n2{0, 0.6f, 0.8f}, n3{0.6f, 0, 0.8f};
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
            VertCount = MaxVertices + 500;
            return 4;
        }
        CenterNormal[0] = TVector3d(0, 0, 0);
        CenterNormal[1] = TVector3d(0, 0, 1);
        Rad = 1;
        const int kinds[4] = {1, 2, 3, 4};
        const int counts[4] = {3, 5, 3, 4};   // the line has an extra point the program ignores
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
        return 3;
    }
    int32_t SilhEdgeCount() override { return 3; }
    MbCurve3D SilhEdge(int32_t Index) override
    {
        return reinterpret_cast<MbCurve3D>(const_cast<TCurveSpec *>(&Curves[Index]));
    }
    void GetMatrix(TMatrix4 &Matrix) override { Matrix = IdentityMatrix; }

private:
    int32_t FKind;
    void *FMaterials[2] = {nullptr, nullptr};
};

class TFakeAPI final : public IC3DAPI
{
public:
    void _Destructor() override {}
    void Delete() override {}
    int32_t TestFun() override { return 42; }
    IC3DCurve *MakeCurve(MbCurve3D Curve) override
    {
        return new TFakeCurve(reinterpret_cast<const TCurveSpec *>(Curve));
    }
};

TFakeAPI API;

} // namespace

FAKE_EXPORT IC3DAPI *InitC3DAPI()
{
    ++Stats.InitCalls;
#ifdef FAKE_C3D_NULL_API
    return nullptr;
#else
    return &API;
#endif
}

#ifndef FAKE_C3D_NO_VERSION_ENTRY
FAKE_EXPORT int32_t GetC3DVersion()
{
    return FAKE_C3D_VERSION;
}
#endif

FAKE_EXPORT ISolid *FakeC3DMakeSolid(int32_t Kind)
{
    return new TFakeSolid(Kind);
}

FAKE_EXPORT TFakeC3DStats *FakeC3DStats()
{
    return &Stats;
}
