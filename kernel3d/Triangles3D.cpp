/*
 * Holds the geometry of single triangles and of the list that owns them, from building and
 * transforming to silhouette lines, texture mapping and storage. Each triangle carries a back
 * pointer to its list, which copying has to preserve, and the list reports to its owner object
 * when it is attached or detached. Silhouette candidates are cached in FSilh: PrepareBoundary
 * builds them on demand, DrawBoundary draws the lines last selected, and changes to the list's
 * contents drop the cache. Two stream forms, a raw one in chunks and a tagged one, store the same
 * fields in the same order, so each save method must stay in step with its load method.
 */
#include "kernel3d/Triangles3D.h"

#include "core/StreamWrapper.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/TriangleEdges3D.h"
#include "platform/Classes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// --- T3DTriangle -------------------------------------------------------------

TObject3D *T3DTriangle::Mesh() const noexcept
{
    return Owner ? Owner->Owner() : nullptr;
}

void T3DTriangle::CalcNormal() noexcept
{
    TriangleNormal(Vertex1, Vertex2, Vertex3, Normal);
}

// Reverses the winding while each corner keeps its own normal and texture point. Side 1-2 is still
// the same side afterwards, but the old side 2-3 now runs between corners 3 and 1, hence the
// exchange of Edge23 and Edge31. The face normal is left alone, which Transform relies on.
void T3DTriangle::SwapVertices() noexcept
{
    std::swap(Vertex1, Vertex2);
    std::swap(Normal1, Normal2);
    std::swap(TexCoord1, TexCoord2);
    std::swap(Edge23, Edge31);
}

// Turns the face over. Winding and normals change together, so a normal computed later from the
// corners agrees with the negated one.
void T3DTriangle::Invert() noexcept
{
    SwapVertices();
    Normal = -Normal;
    Normal1 = -Normal1;
    Normal2 = -Normal2;
    Normal3 = -Normal3;
}

TPlane T3DTriangle::Plane() const noexcept
{
    return MakePlane(Normal, Vertex1);
}

// Copies everything but the owner, so a triangle just made by TTriangleList::Add stays tied to its
// list even when the source belongs to another one.
void T3DTriangle::Assign(const T3DTriangle &Source) noexcept
{
    TTriangleList *owner = Owner;
    *this = Source;
    Owner = owner;
}

void T3DTriangle::Transform(const TMatrix4 &Matrix, bool Normals) noexcept
{
    Vertex1 = VectorTransform(Vertex1, Matrix);
    Vertex2 = VectorTransform(Vertex2, Matrix);
    Vertex3 = VectorTransform(Vertex3, Matrix);
    if (!Normals)
        return;
    Normal = VectorRotate(Normal, Matrix);
    Normal1 = VectorRotate(Normal1, Matrix);
    Normal2 = VectorRotate(Normal2, Matrix);
    Normal3 = VectorRotate(Normal3, Matrix);
    TVector3d n{};
    TriangleNormal(Vertex1, Vertex2, Vertex3, n);
    // The corners now wind against the rotated normal. For example, mirroring x turns (0,0,0),
    // (1,0,0), (0,1,0) into (0,0,0), (-1,0,0), (0,1,0), whose computed normal flips while the
    // rotated +z stays +z; exchanging two corners brings them back into agreement.
    if (n * Normal < 0)   // a mirroring matrix
        SwapVertices();
}

void T3DTriangle::GetGabarits(TVector3d &Min, TVector3d &Max) const noexcept
{
    for (int k = 0; k < 3; ++k) {
        Min.V[k] = Min3(Vertex1.V[k], Vertex2.V[k], Vertex3.V[k]);
        Max.V[k] = Max3(Vertex1.V[k], Vertex2.V[k], Vertex3.V[k]);
    }
}

// Blends in two steps: along side 2-3 by t, then from corner 1 towards that side by f. With
// corners (0,0,0), (4,0,0), (0,4,0) and the point (1,1,0), f is 0.5, q is (2,2,0) and t is 0.5,
// which weighs the corners 0.5, 0.25 and 0.25. Degenerate triangles, and points at corner 1, take
// the values of corner 1.
void T3DTriangle::InterpolateNormalAndTexture(const TVector3d &Intersect, TVector3d &ANormal,
                                              TVector2f &TexCoord) const noexcept
{
    auto fallback = [&] {
        ANormal = Normal1;
        TexCoord = TexCoord1;
    };
    TVector3d u = Vertex2 - Vertex3;
    double l = u.Length();
    if (l < GeomAccuracy)
        return fallback();
    u = u / l;
    const TVector3d a = Vertex1 - Vertex3;
    // Points from corner 1 to the foot of its perpendicular on the line through corners 2 and 3;
    // its length is the triangle's height.
    TVector3d w = u * (a * u) - a;
    l = w.Length();
    if (l < GeomAccuracy)
        return fallback();
    w = w / l;
    const double d = a * w;
    if (std::abs(d) < GeomTinyEps)
        return fallback();
    // d is minus the height, so w now has length 1 / height, and its product with an offset from
    // corner 1 gives the fraction f directly.
    w = w * (-1 / d);
    const double f = (Intersect - Vertex1) * w;
    // At corner 1 f is zero, and the division by f below would fail.
    if (f < GeomTinyEps)
        return fallback();
    // The ray from corner 1 through the point, extended until it meets side 2-3.
    const TVector3d q = Vertex1 + (Intersect - Vertex1) / f;
    const TVector3d side = VectorAbs(Vertex3 - Vertex2);
    // The axis on which side 2-3 is longest, so that the divisor of t is not zero: the side's
    // length was checked above.
    const int i = (side.x > side.y && side.x > side.z) ? 0 : (side.y > side.z ? 1 : 2);
    const double t = (q.V[i] - Vertex2.V[i]) / (Vertex3.V[i] - Vertex2.V[i]);
    ANormal = (Normal1 + ((Normal2 - Normal1) + (Normal3 - Normal2) * t) * f).NormalizeVec();
    const auto lerp = [&](float c1, float c2, float c3) {
        return float(c1 + f * ((c2 - c1) + (c3 - c2) * t));
    };
    TexCoord.x = lerp(TexCoord1.x, TexCoord2.x, TexCoord3.x);
    TexCoord.y = lerp(TexCoord1.y, TexCoord2.y, TexCoord3.y);
}

// --- TTriangleList -----------------------------------------------------------------

TTriangleList::TTriangleList(TObject3D *AOwner, TMaterial *AMaterial) : FMaterial(AMaterial)
{
    FTextureMatrix.SetAffine(true);
    // Comes last, so that the owner's TriangleListAttached finds the material already set.
    SetOwner(AOwner);
}

TTriangleList::TTriangleList(TObject3D *AOwner, const QString &MaterialName)
{
    FTextureMatrix.SetAffine(true);
    if (AOwner && AOwner->DS() && AOwner->DS()->MtList())
        FMaterial = AOwner->DS()->MtList()->AddMaterial(MaterialName);
    SetOwner(AOwner);
}

TTriangleList::~TTriangleList()
{
    // The triangles go first, so an owner told of the detachment sees an empty list. An exception
    // from its callback must not leave the destructor, as that would end the program.
    FList.clear();
    try {
        SetOwner(nullptr);
    } catch (...) {
    }
}

// The old owner is told while FOwner still names it, the new one after FOwner has changed. Owners
// that do not implement ITriangleListOwner are stored without a call.
void TTriangleList::SetOwner(TObject3D *Value)
{
    if (Value == FOwner)
        return;
    if (auto *old = dynamic_cast<ITriangleListOwner *>(FOwner))
        old->TriangleListDetached(this);
    FOwner = Value;
    if (auto *mesh = dynamic_cast<ITriangleListOwner *>(FOwner))
        mesh->TriangleListAttached(this);
}

T3DTriangle &TTriangleList::GetTriangle(int Index)
{
    // The cast turns a negative index into a huge one (-1 becomes 4294967295), so one comparison
    // covers both ends.
    if (static_cast<unsigned>(Index) >= FList.size())
        RaiseListIndexError(Index);
    return FList[size_t(Index)];
}

const T3DTriangle &TTriangleList::GetTriangle(int Index) const
{
    if (static_cast<unsigned>(Index) >= FList.size())
        RaiseListIndexError(Index);
    return FList[size_t(Index)];
}

// The returned reference holds only until the list next grows or shrinks, since the triangles lie
// in one block that may move.
T3DTriangle &TTriangleList::Add()
{
    FSilh.reset();
    T3DTriangle &t = FList.emplace_back(T3DTriangle{});
    t.Owner = this;
    return t;
}

TTriangleList &TTriangleList::AddRect(const TVector3d &Pos, const TVector3d &Dir1, const TVector3d &Dir2,
                                      bool TwoSided, bool Edges)
{
    const TVector3d p1 = Pos, p2 = Pos + Dir1, p3 = p2 + Dir2, p4 = Pos + Dir2;
    const TVector3d n = (Dir1 / Dir2).NormalizeVec();
    auto add = [&](const TVector3d &a, const TVector3d &b, const TVector3d &c, const TVector3d &nn) {
        T3DTriangle &t = Add();
        t.SetVertices(a, b, c);
        t.ApplyNormal(nn);
        // Each triangle is given so that its third side is the diagonal of the rectangle. Edge31
        // therefore stays unset and only the outline is flagged.
        if (Edges)
            t.Edge12 = t.Edge23 = true;
    };
    add(p1, p2, p3, n);
    add(p3, p4, p1, n);
    if (TwoSided) {
        add(p2, p1, p4, -n);
        add(p4, p3, p2, -n);
    }
    return *this;
}

void TTriangleList::Delete(int Index)
{
    if (static_cast<unsigned>(Index) >= FList.size())
        RaiseListIndexError(Index);
    FList.erase(FList.begin() + Index);
    FSilh.reset();
}

void TTriangleList::Clear()
{
    FList.clear();
    FSilh.reset();
}

void TTriangleList::Assign(const TTriangleList &Src)
{
    if (&Src == this)
        return;
    const TDesigner3D *ds = FOwner ? FOwner->DS() : nullptr;
    const TDesigner3D *srcDs = Src.FOwner ? Src.FOwner->DS() : nullptr;
    // A material belongs to its designer's list, so the pointer is taken over only within one
    // designer (or when neither side has one). Otherwise this list keeps its own material.
    if (ds == srcDs)
        FMaterial = Src.FMaterial;
    FTextureMatrix.Matrix = Src.FTextureMatrix.Matrix;
    Clear();
    FList.reserve(Src.FList.size());
    for (const T3DTriangle &t : Src.FList)
        Add().Assign(t);
}

void TTriangleList::AddTriangles(const TTriangleList &Src, const TMatrix4 &Transform)
{
    FList.reserve(FList.size() + Src.FList.size());
    const size_t n = Src.FList.size();   // Src may be this list
    // The bound is fixed before the loop: a list of 10 triangles appended to itself ends at 20,
    // where a live size would never be reached. Each triangle is changed in a copy, which leaves
    // the source as it was.
    for (size_t i = 0; i < n; ++i) {
        T3DTriangle t = Src.FList[i];
        t.Transform(Transform, true);
        Add().Assign(t);
    }
}

void TTriangleList::AddTriangles(const TTriangleList &Src, const TMatrix4 &Transform, const TMatrix4 &Texture)
{
    FList.reserve(FList.size() + Src.FList.size());
    const size_t n = Src.FList.size();
    for (size_t i = 0; i < n; ++i) {
        T3DTriangle t = Src.FList[i];
        t.Transform(Transform, true);
        t.TexCoord1 = TransformPoint2f(t.TexCoord1, Texture);
        t.TexCoord2 = TransformPoint2f(t.TexCoord2, Texture);
        t.TexCoord3 = TransformPoint2f(t.TexCoord3, Texture);
        Add().Assign(t);
    }
}

void TTriangleList::Transform(const TMatrix4 &Matrix, bool Normals)
{
    for (T3DTriangle &t : FList)
        t.Transform(Matrix, Normals);
    // The silhouette candidates hold copies of end points and normals, which the new positions
    // make stale.
    Changed();
}

// Keeps the silhouette cache: turning all faces over negates both normals of a candidate, and the
// sign of their product, which selects the lines, stays the same.
void TTriangleList::Invert() noexcept
{
    for (T3DTriangle &t : FList)
        t.Invert();
}

void TTriangleList::Changed() noexcept
{
    FSilh.reset();
}

double TTriangleList::SurfaceArea() const noexcept
{
    double s = 0;
    for (const T3DTriangle &t : FList)
        s += TriangleArea(t.Vertex1, t.Vertex2, t.Vertex3);
    return s;
}

// The box of the corners after the transformation by Mt. An empty list gives the box from -1 to 1
// and false, so callers still get usable bounds.
bool TTriangleList::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const noexcept
{
    if (FList.empty()) {
        Min = TVector3d(-1, -1, -1);
        Max = TVector3d(1, 1, 1);
        return false;
    }
    TVector3d mn(GeomInfinity, GeomInfinity, GeomInfinity), mx(-GeomInfinity, -GeomInfinity, -GeomInfinity);
    for (const T3DTriangle &t : FList) {
        for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3}) {
            const TVector3d p = VectorTransformPerspective(*v, Mt);
            for (int k = 0; k < 3; ++k) {
                // Both tests run for each coordinate, as the first point has to set the minimum
                // and the maximum.
                if (p.V[k] < mn.V[k])
                    mn.V[k] = p.V[k];
                if (p.V[k] > mx.V[k])
                    mx.V[k] = p.V[k];
            }
        }
    }
    Min = mn;
    Max = mx;
    return true;
}

// Collecting candidates walks the whole list, so it happens once; a new direction only selects
// among them again. The collection also recomputes the face normals of the triangles and skips
// sides already flagged as edges.
void TTriangleList::PrepareBoundary(const TVector3d &Dir)
{
    if (!FSilh) {
        FSilh = std::make_unique<TSilhouetteData>(false);
        FSilh->AddList(*this);
    }
    FSilh->MakeEdges(Dir);
}

void TTriangleList::DrawBoundary(TRenderer *Render) const
{
    if (FSilh && FSilh->Edges.Count() > 0 && Render)
        Render->DrawLines(FSilh->Edges);
}

T3DEdgeList *TTriangleList::MeshEdges() const
{
    return FOwner ? FOwner->Edges() : nullptr;
}

// Only sets flags: those already set remain set. Without an owner there is no edge list, and
// Bindings then has no effect.
int TTriangleList::SetEdgeFlags(bool CheckNormals, bool Bindings, double Eps)
{
    return TTriangleEdges::SetEdges(*this, CheckNormals, Bindings ? MeshEdges() : nullptr, Eps);
}

void TTriangleList::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    X0 = Y0 = 0;
    Width = Height = 1;
}

void TTriangleList::UpdateTextureMatrix()
{
    FTextureMatrix.LoadIdentity();
    if (!FMaterial)
        return;
    float angle = float(FMaterial->Angle() * M_PI / 180);
    double x0, y0, w, h;
    if (FMaterial->Stretch()) {
        GetTextureExtent(x0, y0, w, h);
        // Stretched textures turn by whole quarter turns only.
        angle = float(std::nearbyint(angle / (M_PI / 2)) * (M_PI / 2));
        // After the rounding angle / pi is a multiple of one half, and an odd quarter turn lies
        // 0.5 from the nearest whole number. For example, 100 degrees becomes 90, giving 0.5, so
        // width and height change places; 180 degrees gives 1 and they stay.
        if (std::abs(angle / M_PI - std::nearbyint(angle / M_PI)) > 0.01)
            std::swap(w, h);
    } else {
        w = FMaterial->TexSX();
        h = FMaterial->TexSY();
        x0 = FMaterial->TexDX();
        y0 = FMaterial->TexDY();
    }
    // A size of nearly zero counts as 1 instead of dividing by it. Otherwise a width of 4 gives
    // 0.25, or 0.125 with Retry.
    double sx = std::abs(w) < GeomAccuracy ? 1 : 1 / w;
    double sy = std::abs(h) < GeomAccuracy ? 1 : 1 / h;
    if (FMaterial->Retry()) {
        sx /= 2;
        sy /= 2;
    }
    FTextureMatrix.Scale(sx, -sy, 1);
    FTextureMatrix.Translate(x0, y0, 0);
    FTextureMatrix.RotateZ(angle);
}

// Without a model, a designer or a material list the current material stays, also when called
// during loading.
void TTriangleList::TakeMaterialByName(const QString &Name)
{
    TDesigner3D *ds = FOwner && FOwner->Model() ? FOwner->DS() : nullptr;
    if (ds && ds->MtList())
        FMaterial = ds->MtList()->AddMaterial(Name);
}

// --- raw form ----------------------------------------------------------------------------

namespace {

// One triangle as stored: 27 Singles and the flag word, little-endian.
struct TRawTriangle
{
    // Seven vectors of three values, then three texture points of two. With the flags that makes
    // 27 * 4 + 4 = 112 bytes without padding, as the record goes to the stream as it lies in
    // memory.
    float V[27];
    uint32_t Flags;
};
static_assert(sizeof(TRawTriangle) == TTriangleList::RawTriangleSize);

inline void PutVec(float *&p, const TVector3d &v) noexcept
{
    p[0] = float(v.x);
    p[1] = float(v.y);
    p[2] = float(v.z);
    p += 3;
}

// Narrows the coordinates from double to float, so a saved mesh comes back with single precision.
// The order is the one Unpack expects: corners from 0, vertex normals from 9, face normal from 18,
// texture points from 21.
inline void Pack(const T3DTriangle &t, TRawTriangle &r) noexcept
{
    float *p = r.V;
    PutVec(p, t.Vertex1);
    PutVec(p, t.Vertex2);
    PutVec(p, t.Vertex3);
    PutVec(p, t.Normal1);
    PutVec(p, t.Normal2);
    PutVec(p, t.Normal3);
    PutVec(p, t.Normal);
    p[0] = t.TexCoord1.x;
    p[1] = t.TexCoord1.y;
    p[2] = t.TexCoord2.x;
    p[3] = t.TexCoord2.y;
    p[4] = t.TexCoord3.x;
    p[5] = t.TexCoord3.y;
    // One bit per side: sides 1-2 and 3-1 together give 5.
    r.Flags = (t.Edge12 ? 1u : 0u) | (t.Edge23 ? 2u : 0u) | (t.Edge31 ? 4u : 0u);
}

// Writes a whole triangle past the caches: a loaded mesh is far larger than
// them, and this spares reading the old contents of every line first.
inline void StreamOut(const T3DTriangle &Src, T3DTriangle *Dest) noexcept
{
#if defined(__SSE2__)
    static_assert(sizeof(T3DTriangle) % 16 == 0);
    // The streaming store demands a destination on a 16-byte boundary; others take the plain copy.
    // The source may lie anywhere, as it is read with the unaligned load.
    if ((reinterpret_cast<uintptr_t>(Dest) & 15) == 0) {
        const __m128i *s = reinterpret_cast<const __m128i *>(&Src);
        __m128i *d = reinterpret_cast<__m128i *>(Dest);
        for (size_t i = 0; i < sizeof(T3DTriangle) / 16; ++i)
            _mm_stream_si128(d + i, _mm_loadu_si128(s + i));
        return;
    }
#endif
    std::memcpy(static_cast<void *>(Dest), &Src, sizeof(T3DTriangle));
}

inline void Unpack(const TRawTriangle &r, T3DTriangle &t) noexcept
{
    // The 21 vector values widened in one run, then placed: the file has
    // the face normal after the vertex normals, memory before them.
    double d[21];
    for (int i = 0; i < 21; ++i)
        d[i] = r.V[i];
    // Each copy fills three neighbouring members at once and so depends on the member order of
    // T3DTriangle. Owner is not touched; the caller sets it.
    std::memcpy(static_cast<void *>(&t.Vertex1), d, 9 * sizeof(double));
    std::memcpy(static_cast<void *>(&t.Normal1), d + 9, 9 * sizeof(double));
    std::memcpy(static_cast<void *>(&t.Normal), d + 18, 3 * sizeof(double));
    static_assert(offsetof(T3DTriangle, TexCoord3) - offsetof(T3DTriangle, TexCoord1) == 16);
    std::memcpy(static_cast<void *>(&t.TexCoord1), r.V + 21, 6 * sizeof(float));
    t.Edge12 = (r.Flags & 1u) != 0;
    t.Edge23 = (r.Flags & 2u) != 0;
    t.Edge31 = (r.Flags & 4u) != 0;
}

// Triangles move through a buffer of this many at a time.
constexpr size_t kRawChunk = 4096;

} // namespace

void TTriangleList::SaveToStream(TStream &Stream) const
{
    WriteStreamString(Stream, FMaterial ? FMaterial->MaterialName() : QString());
    Stream.WriteBuffer(&FTextureMatrix.Matrix, sizeof(TMatrix4));
    WriteStreamByte(Stream, FAdvBoundary ? 1 : 0);
    WriteStreamInt(Stream, Count());
    std::vector<TRawTriangle> buf(std::min(FList.size(), kRawChunk));
    for (size_t i = 0; i < FList.size(); i += kRawChunk) {
        // The last chunk may be short: 10000 triangles go out as 4096, 4096 and 1808.
        const size_t n = std::min(kRawChunk, FList.size() - i);
        for (size_t k = 0; k < n; ++k)
            Pack(FList[i + k], buf[k]);
        Stream.WriteBuffer(buf.data(), int64_t(n * sizeof(TRawTriangle)));
    }
}

void TTriangleList::LoadFromStream(TStream &Stream)
{
    // Name, matrix and flag are read before anything is changed, so an exception in these reads
    // leaves the list as it was.
    const QString name = ReadStreamString(Stream);
    TMatrix4 m;
    Stream.ReadBuffer(&m, sizeof(TMatrix4));
    const uint8_t adv = ReadStreamByte(Stream);
    TakeMaterialByName(name);
    FTextureMatrix.Matrix = m;
    FAdvBoundary = adv != 0;
    Clear();
    const int32_t n = ReadStreamInt(Stream);
    if (n <= 0)
        return;
    // The count is a claim: room is made only for what the stream still
    // holds, and triangles arrive chunk by chunk.
    const int64_t left = Stream.Size() - Stream.Position();
    // If the count says 1000000 but 1120 bytes are left, room is made for 10 triangles.
    if (left >= 0)
        FList.reserve(size_t(std::min<int64_t>(n, left / RawTriangleSize)));
    std::vector<TRawTriangle> buf(std::min(size_t(n), kRawChunk));
    for (size_t i = 0; i < size_t(n); i += kRawChunk) {
        const size_t cnt = std::min(kRawChunk, size_t(n) - i);
        const int64_t got = Stream.Read(buf.data(), int64_t(cnt * sizeof(TRawTriangle)));
        // Only whole records count: 300 bytes give 2 triangles, and the remaining 76 bytes are
        // dropped.
        const size_t whole = size_t(got > 0 ? got : 0) / sizeof(TRawTriangle);
        const size_t base = FList.size();
        FList.resize(base + whole);   // not cleared: every byte is written below
        // Taken anew for each chunk, because the resize may have moved the block.
        T3DTriangle *dst = FList.data() + base;
        T3DTriangle t{};
        // Set once for the chunk: Unpack leaves it alone and StreamOut copies it with the rest.
        t.Owner = this;
        for (size_t k = 0; k < whole; ++k) {
            Unpack(buf[k], t);
            StreamOut(t, dst + k);
        }
#if defined(__SSE2__)
        // Streaming stores are weakly ordered; the fence makes them visible before any store that
        // follows, which matters once another thread reads the list.
        _mm_sfence();
#endif
        // The whole triangles read so far stay in the list when this is thrown.
        if (whole < cnt)
            throw EReadError(QStringLiteral("Stream read error"));
    }
}

// --- tagged form ---------------------------------------------------------------------------

void TTriangleList::SaveTo(TExStream &Stream) const
{
    Stream.WriteString(FMaterial ? FMaterial->MaterialName() : QString());
    Stream.WriteMatrix(FTextureMatrix.Matrix);
    Stream.WriteBool(FAdvBoundary);
    Stream.WriteInteger(Count());
    for (const T3DTriangle &t : FList) {
        // The six texture numbers fill the last two vectors in sequence, so the second texture
        // point is split between them; LoadFrom puts it together again from v[7].z and v[8].x.
        const TVector3f v[9] = {t.Vertex1,
                                t.Vertex2,
                                t.Vertex3,
                                t.Normal1,
                                t.Normal2,
                                t.Normal3,
                                t.Normal,
                                {t.TexCoord1.x, t.TexCoord1.y, t.TexCoord2.x},
                                {t.TexCoord2.y, t.TexCoord3.x, t.TexCoord3.y}};
        Stream.WriteVector3fArray(v);
        Stream.WriteBool(t.Edge12);
        Stream.WriteBool(t.Edge23);
        Stream.WriteBool(t.Edge31);
    }
}

void TTriangleList::LoadFrom(TExStream &Stream)
{
    const QString name = Stream.ReadString();
    const TMatrix4 m = Stream.ReadMatrix();
    const bool adv = Stream.ReadBool();
    TakeMaterialByName(name);
    FTextureMatrix.Matrix = m;
    FAdvBoundary = adv;
    Clear();
    const int32_t n = Stream.ReadInteger();
    // Each triangle takes bytes of the stream: a damaged count ends with a
    // read error, and the vector grows only with what was read.
    for (int32_t i = 0; i < n; ++i) {
        // A count of zero or less never gets here and leaves the list empty.
        TVector3f v[9];
        Stream.ReadVector3fArray(v);
        T3DTriangle t;
        t.Vertex1 = v[0];
        t.Vertex2 = v[1];
        t.Vertex3 = v[2];
        t.Normal1 = v[3];
        t.Normal2 = v[4];
        t.Normal3 = v[5];
        t.Normal = v[6];
        t.TexCoord1 = TVector2f{v[7].x, v[7].y};
        t.TexCoord2 = TVector2f{v[7].z, v[8].x};
        t.TexCoord3 = TVector2f{v[8].y, v[8].z};
        t.Edge12 = Stream.ReadBool();
        t.Edge23 = Stream.ReadBool();
        t.Edge31 = Stream.ReadBool();
        // Set by hand because push_back bypasses Add. The silhouette cache needs no reset here, as
        // Clear has dropped it already.
        t.Owner = this;
        FList.push_back(t);
    }
}
