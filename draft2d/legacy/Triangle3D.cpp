/*
 * Collects the contours of one polygon, feeds them to GLU's tessellator and keeps the result as a
 * list of vertices and a list of triangles that refer to them by index. The triangles arrive while
 * EndPolygon runs gluTessEndPolygon: OnVertex gathers vertex addresses and OnEnd turns them into
 * indices. Calls must come in the order BeginPolygon, BeginContour, AddContourVertex per corner,
 * EndContour, EndPolygon. Polygons cut one after another add to the same lists until ClearData
 * empties them.
 */
#include "draft2d/legacy/Triangle3D.h"

#include "draft2d/model/gprdat.h"
#include "platform/SysUtils.h"

#include <GL/glu.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <cstring>

namespace legacy {

namespace {

const QString &SizeError()
{
    static const QString text = QStringLiteral("Неправильный размер списка");
    return text;
}

void RecordError(const QString &Text)
{
    qWarning("%s", Text.toUtf8().constData());
    DraftState().PendingError = Text;
}

} // namespace

void RecordKarkasError(const char *Text)
{
    RecordError(QString::fromUtf8(Text));
}

// ---------------------------------------------------------------------------
// TVectorList

int TVectorList::Add(const TSVector &Item)
{
    AddPtr(Item);
    return FCount - 1;
}

TSVector *TVectorList::AddPtr(const TSVector &Item)
{
    // Holds at counts 0, 1024, 2048 and so on, when the last block is full. Only the array of
    // block pointers may move then; the vertices stay where they are, so addresses already handed
    // to GLU remain valid.
    if (FCount == int(FBlocks.size()) * BlockSize) {
        FBlocks.push_back(std::make_unique<TSVector[]>(BlockSize));
        const std::pair<const TSVector *, int> b{FBlocks.back().get(), int(FBlocks.size()) - 1};
        FBlockOf.insert(std::upper_bound(FBlockOf.begin(), FBlockOf.end(), b,
                                         [](const auto &x, const auto &y) { return std::less<>()(x.first, y.first); }),
                        b);
    }
    TSVector *p = Items(FCount++);
    *p = Item;
    return p;
}

void TVectorList::Clear()
{
    FBlockOf.clear();
    FBlocks.clear();
    FCount = 0;
}

int TVectorList::IndexOf(const TSVector *P) const
{
    // Finds the first block that starts after P; the one before it is the only block that can hold
    // P. std::less orders pointers into different arrays, which a plain < does not promise.
    auto it = std::upper_bound(FBlockOf.begin(), FBlockOf.end(), P,
                               [](const TSVector *x, const auto &y) { return std::less<>()(x, y.first); });
    if (it == FBlockOf.begin())
        return -1;
    --it;
    const uintptr_t bytes = reinterpret_cast<uintptr_t>(P) - reinterpret_cast<uintptr_t>(it->first);
    if (bytes % sizeof(TSVector) != 0 || bytes / sizeof(TSVector) >= size_t(BlockSize))
        return -1;
    const size_t off = bytes / sizeof(TSVector);
    // With 24-byte vertices, an address 120 bytes into block 2 gives place 5 and index 2 * 1024 +
    // 5 = 2053. A slot allocated but not yet filled lies at or past FCount and gives -1.
    const int i = it->second * BlockSize + int(off);
    return i < FCount ? i : -1;
}

// ---------------------------------------------------------------------------
// TTriangleList

TTriangleList::~TTriangleList()
{
    Clear();
}

void TTriangleList::Grow()
{
    // From empty the capacity goes 4, 8, 12, 28, 44, 60, 76, 95: the limits 8 and 64 themselves
    // still take the smaller step.
    int delta = 4;
    if (FCapacity > 64)
        delta = FCapacity / 4;
    else if (FCapacity > 8)
        delta = 16;
    SetCapacity(FCapacity + delta);
}

int TTriangleList::Add(const TSTriangle &Item)
{
    if (FCount == FCapacity) {
        // The last step may stop at the bound; beyond it nothing fits.
        if (FCapacity >= MaxTriangles)
            throw EListError(SizeError());
        const int before = FCapacity;
        Grow();
        // A step past the bound is refused and leaves the capacity as it was, for example 150,000
        // asked for at 120,000; the list then takes the bound itself.
        if (FCapacity == before)
            SetCapacity(MaxTriangles);
        if (FCount == FCapacity)
            throw EListError(SizeError());
    }
    FList[FCount] = Item;
    return FCount++;
}

PSTriangle TTriangleList::Get(int Index) const
{
    if (Index < 0 || Index >= FCount)
        RaiseListIndexError(Index);
    return FList + Index;
}

int TTriangleList::IndexOf(const void *Item) const
{
    if (!FList)
        return -1;
    const auto *p = static_cast<const TSTriangle *>(Item);
    const std::ptrdiff_t d = p - FList;
    return d >= 0 && d < FCount ? int(d) : -1;
}

void TTriangleList::Clear()
{
    std::free(FList);
    FList = nullptr;
    FCount = 0;
    FCapacity = 0;
}

void TTriangleList::SetCapacity(int Value)
{
    if (Value < FCount || Value > MaxTriangles) {
        RecordError(SizeError());
        return;
    }
    if (Value == FCapacity)
        return;
    if (Value == 0) {
        std::free(FList);
        FList = nullptr;
    } else {
        // The block may move, so pointers from Get do not survive a growth. On failure realloc
        // leaves the old block alone and FList still points at it.
        void *p = std::realloc(FList, size_t(Value) * sizeof(TSTriangle));
        if (!p)
            throw std::bad_alloc();
        FList = static_cast<TSTriangle *>(p);
    }
    FCapacity = Value;
}

void TTriangleList::SetCount(int Value)
{
    if (Value < 0 || Value > MaxTriangles) {
        RecordError(SizeError());
        return;
    }
    if (Value > FCapacity)
        SetCapacity(Value);
    if (Value > FCount)
        std::memset(static_cast<void *>(FList + FCount), 0, size_t(Value - FCount) * sizeof(TSTriangle));
    FCount = Value;
}

// ---------------------------------------------------------------------------
// TMeshPanel

TMeshPanel::TMeshPanel() = default;

TMeshPanel::~TMeshPanel()
{
    if (Tess)
        gluDeleteTess(Tess);
}

void TMeshPanel::BeginPolygon()
{
    if (FProgress)
        return;
    Tess = gluNewTess();
    if (!Tess) {
        RecordError(QStringLiteral("GLU: no tessellator"));
        return;
    }
    using Fn = void(GLAPIENTRY *)();
    gluTessCallback(Tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&TMeshPanel::OnBegin));
    gluTessCallback(Tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&TMeshPanel::OnVertex));
    // With an edge flag callback registered GLU delivers separate triangles instead of strips and
    // fans.
    gluTessCallback(Tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&TMeshPanel::OnEdgeFlag));
    gluTessCallback(Tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&TMeshPanel::OnCombine));
    gluTessCallback(Tess, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&TMeshPanel::OnEnd));
    gluTessCallback(Tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(&TMeshPanel::OnError));
    gluTessNormal(Tess, 0, 0, 1);
    // The callbacks are static; this pointer comes back as their Data argument and is their only
    // way to the panel.
    gluTessBeginPolygon(Tess, this);
    FProgress = true;
}

void TMeshPanel::BeginContour()
{
    if (FProgress)
        gluTessBeginContour(Tess);
}

void TMeshPanel::EndContour()
{
    if (FProgress)
        gluTessEndContour(Tess);
}

void TMeshPanel::AddContourVertex(const TSVector &Vertex)
{
    if (!FProgress)
        return;
    // GLU reads the coordinates through &p->x, so x, y and z must stay adjacent doubles in this
    // order; p itself comes back in OnVertex.
    TSVector *p = FVertexList.AddPtr(Vertex);
    gluTessVertex(Tess, &p->x, p);
}

void TMeshPanel::EndPolygon()
{
    if (!FProgress)
        return;
    FOverflow = false;
    gluTessEndPolygon(Tess);
    gluDeleteTess(Tess);
    Tess = nullptr;
    FProgress = false;
    FPointList.clear();
    FEdgeFlag.clear();
    FMode = 0;
    // Raised only after the tessellator is deleted and the state reset, so another polygon can be
    // started; the triangles that fitted stay in the list.
    if (FOverflow)
        throw EListError(SizeError());
}

void TMeshPanel::ClearData()
{
    FVertexList.Clear();
    FTriangles.Clear();
}

void TMeshPanel::OnBegin(unsigned Mode, void *Data)
{
    auto *m = static_cast<TMeshPanel *>(Data);
    m->FPointList.clear();
    m->FMode = Mode;
}

void TMeshPanel::OnVertex(void *Vertex, void *Data)
{
    auto *m = static_cast<TMeshPanel *>(Data);
    m->FPointList.push_back(Vertex);
    // GLU reports an edge flag only when it changes, so the last one is repeated here to keep one
    // flag per vertex.
    m->FEdgeFlag.push_back(m->FLastEdgeFlag);
}

void TMeshPanel::OnEdgeFlag(unsigned char Flag, void *Data)
{
    static_cast<TMeshPanel *>(Data)->FLastEdgeFlag = Flag != 0;
}

// GLU asks for a new vertex where edges cross. It goes into the same list as the contour's own
// vertices, otherwise IndexOf would give -1 for it in EndPrimitive.
void TMeshPanel::OnCombine(const double Coords[3], void *[4], const float[4], void **OutData, void *Data)
{
    auto *m = static_cast<TMeshPanel *>(Data);
    *OutData = m->FVertexList.AddPtr({Coords[0], Coords[1], Coords[2]});
}

void TMeshPanel::OnEnd(void *Data)
{
    static_cast<TMeshPanel *>(Data)->EndPrimitive();
}

void TMeshPanel::OnError(unsigned Error, void *)
{
    const auto *s = reinterpret_cast<const char *>(gluErrorString(Error));
    RecordError(QStringLiteral("GLU: ") + QString::fromLatin1(s ? s : "error"));
}

void TMeshPanel::AddTriangle(const TSTriangle &T)
{
    // No exception may cross the tessellator: a full list is remembered and
    // raised once it has returned.
    if (FOverflow)
        return;
    try {
        FTriangles.Add(T);
    } catch (const EListError &) {
        FOverflow = true;
    }
}

void TMeshPanel::EndPrimitive()
{
    const int n = int(FPointList.size());
    auto index = [&](int i) { return FVertexList.IndexOf(static_cast<const TSVector *>(FPointList[size_t(i)])); };
    if (n > 0) {
        // Room for the primitive's triangles at once rather than step by step.
        const int want = std::min(MaxTriangles, FTriangles.Count() + n);
        if (want > FTriangles.Capacity())
            FTriangles.SetCapacity(want);
        switch (FMode) {
        case GL_TRIANGLES:
            for (int t = 0; t < n / 3; ++t) {
                TSTriangle tr;
                tr.V1 = index(3 * t);
                tr.V2 = index(3 * t + 1);
                tr.V3 = index(3 * t + 2);
                // A vertex's flag belongs to the edge that starts there: flags 1, 0, 1 give 1 + 0
                // + 4 = 5, so V1-V2 and V3-V1 are boundary.
                tr.VState = int(FEdgeFlag[size_t(3 * t)]) + 2 * int(FEdgeFlag[size_t(3 * t + 1)]) +
                            4 * int(FEdgeFlag[size_t(3 * t + 2)]);
                AddTriangle(tr);
            }
            break;
        case GL_TRIANGLE_STRIP:
            for (int i = 0; i + 2 < n; ++i)
                AddTriangle({nullptr, index(i), index(i + 1), index(i + 2), 0});
            break;
        case GL_TRIANGLE_FAN:
            for (int i = 1; i + 1 < n; ++i)
                AddTriangle({nullptr, index(0), index(i), index(i + 1), 0});
            break;
        default:
            break;
        }
    }
    FPointList.clear();
    FEdgeFlag.clear();
    FMode = 0;
}

} // namespace legacy
