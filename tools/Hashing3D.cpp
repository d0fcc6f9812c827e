/*
 * Turns a 3D object into three 64-bit hashes, so that equal parts can be found whatever their
 * place, rotation or turned side. THashCalculator::Hash opens a THashScope, which makes the
 * settings and rounding offset reachable through a per-thread context, clones the object and
 * passes it to the hasher for its class. That hasher moves the part into a frame derived from its
 * own geometry, writes sorted and rounded values into an XBS document and hashes the saved bytes.
 * Where several frames or sides are equally good, the largest hash wins, because equal parts
 * produce the same candidates. Each hash is computed three times with shifted rounding, and
 * HashesIdentical accepts a match between any two of them. Node names and the order of writing are
 * part of the hashed bytes, so changing either changes the hashes.
 */
#include "tools/Hashing3D.h"

#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <cstring>

// --- settings ----------------------------------------------------------------------

THashSettings::THashSettings()
{
    THashSettings::SetDefaults();
}

// 510 is binary 111111110: bits 1 to 8 are on, bit 0 and the bits from 9 up are off. The bit
// numbers are the ho... constants used with GetOption.
void THashSettings::SetDefaults()
{
    Options = 510;
    ComparisonAccuracy = GeomAccuracy;
}

void THashSettings::Assign(const THashSettings &Settings)
{
    Options = Settings.Options;
    ComparisonAccuracy = Settings.ComparisonAccuracy;
}

// Sets just the options that have a counterpart in O; the other bits keep the value they had.
// Accuracy type 0 gives 0.1, type 1 gives 0.01, and any other value falls back to GeomAccuracy.
void THashSettings::Assign(const TFurnPositionOptions &O)
{
    SetOption(hoObjectName, O.FComparePanelNames);
    SetOption(hoButts, O.FComparePanelButts);
    SetOption(hoCuts, O.FComparePanelCuts);
    SetOption(hoPlastics, O.FComparePanelPlastics);
    SetOption(hoThickness, O.FComparePanelThickness);
    SetOption(hoTextureOrient, O.FComparePanelTexture);
    SetOption(hoPanelFaceType, O.FComparePanelFaceType);
    SetOption(hoThroughHoleDirection, O.FCompareThroughHolesDir);
    SetOption(hoUserProperties, O.FCompareUserProperties);
    SetOption(hoHoles, O.FComparePanelHoles);
    SetOption(hoButtOrder, O.FComparePanelButtOrder);
    switch (O.FComparisonAccuracyType) {
    case 0: ComparisonAccuracy = 0.1; break;
    case 1: ComparisonAccuracy = 0.01; break;
    default: ComparisonAccuracy = GeomAccuracy; break;
    }
}

bool THashSettings::GetOption(int Opt) const noexcept
{
    // The option set is handled as 16 bits. A number outside 0 to 15 reads as off here and is
    // ignored by SetOption, which also keeps the shifts within range.
    if (Opt < 0 || Opt > 15)
        return false;
    return (Options >> Opt) & 1;
}

void THashSettings::SetOption(int Opt, bool Value) noexcept
{
    if (Opt < 0 || Opt > 15)
        return;
    if (Value)
        Options = THashOptions(Options | (1u << Opt));
    else
        Options = THashOptions(Options & ~(1u << Opt));
}

// One common value among the nine pairs is enough. With accuracy 0.1 and rounding to nearest,
// 0.249 gives 2 and 0.251 gives 3 without an offset, but with the offset of +0.01 the first
// becomes 2.59 and also gives 3. So the second hash of one part can meet the first hash of the
// other.
bool HashesIdentical(const TObjectHash &A, const TObjectHash &B) noexcept
{
    for (int64_t a : A)
        for (int64_t b : B)
            if (a == b)
                return true;
    return false;
}

// --- lookup3 -------------------------------------------------------------------------

namespace {

// k must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t Rot(uint32_t x, int k) noexcept
{
    return (x << k) | (x >> (32 - k));
}

// The mixing step of lookup3 for a full 12-byte block. The rotation counts and the order of the
// statements define the hash, and the same holds for Final, which stirs the last block.
inline void Mix(uint32_t &a, uint32_t &b, uint32_t &c) noexcept
{
    a -= c; a ^= Rot(c, 4);  c += b;
    b -= a; b ^= Rot(a, 6);  a += c;
    c -= b; c ^= Rot(b, 8);  b += a;
    a -= c; a ^= Rot(c, 16); c += b;
    b -= a; b ^= Rot(a, 19); a += c;
    c -= b; c ^= Rot(b, 4);  b += a;
}

inline void Final(uint32_t &a, uint32_t &b, uint32_t &c) noexcept
{
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
}

// Puts the number together byte by byte, so the result depends neither on the byte order of the
// machine nor on the alignment of p.
inline uint32_t Load32(const uint8_t *p) noexcept
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The context of the innermost THashScope on this thread, or null outside one. It points into that
// scope object, and each thread has its own pointer, so calculations on different threads do not
// share settings or offset.
thread_local THashContext *GContext = nullptr;

// Windows-1251 to UTF-16, made once from the platform's code page.
const std::array<char16_t, 256> &Cp1251Table()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QString u = AnsiToUnicode(all);
        // If the conversion gives fewer than 256 units, the remaining bytes map to their own
        // number, so every entry of the table is defined.
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = i < u.size() ? char16_t(u[i].unicode()) : char16_t(i);
        return t;
    }();
    return table;
}

} // namespace

// lookup3 over a byte string. The loop runs while more than 12 bytes are left, so the last 1 to 12
// bytes go to the switch and through Final instead of Mix: 24 bytes take one Mix and a tail of 12,
// 25 bytes take two and a tail of 1.
uint32_t HashLittle(const void *Key, size_t Length, uint32_t InitVal) noexcept
{
    uint32_t a, b, c;
    a = b = c = 0xdeadbeefu + uint32_t(Length) + InitVal;
    const auto *k = static_cast<const uint8_t *>(Key);
    while (Length > 12) {
        a += Load32(k);
        b += Load32(k + 4);
        c += Load32(k + 8);
        Mix(a, b, c);
        Length -= 12;
        k += 12;
    }
    // Each case adds its highest byte and falls through to the lower ones, so a tail of 6 fills a
    // completely and the two low bytes of b. Length 0 can come up just for an empty key, which
    // returns c without the final stirring.
    switch (Length) {
    case 12: c += uint32_t(k[11]) << 24; [[fallthrough]];
    case 11: c += uint32_t(k[10]) << 16; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 8; [[fallthrough]];
    case 9: c += k[8]; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    case 0: return c;
    }
    Final(a, b, c);
    return c;
}

// --- THasher ---------------------------------------------------------------------------

static constexpr uint32_t HashInitValue = 0x1BD4CF9Du;

// Hashes two bytes per UTF-16 unit, so a character outside the basic plane counts as two units.
// The 32-bit result is reinterpreted as signed.
int32_t THasher::HashUnits(const char16_t *Units, size_t Count)
{
    // Little-endian code units, whatever the machine.
    std::vector<uint8_t> bytes(Count * 2);
    for (size_t i = 0; i < Count; ++i) {
        bytes[2 * i] = uint8_t(Units[i] & 0xFF);
        bytes[2 * i + 1] = uint8_t(Units[i] >> 8);
    }
    return int32_t(HashLittle(bytes.data(), bytes.size(), HashInitValue));
}

int32_t THasher::HashString(const QString &Str)
{
    return HashUnits(reinterpret_cast<const char16_t *>(Str.utf16()), size_t(Str.size()));
}

// Hashes the saved document as if it were a string: each byte is widened to the UTF-16 unit of its
// Windows-1251 character, so n bytes become 2n. The result equals HashUnits over those units. It
// is sign-extended, so the 64-bit value stays in the 32-bit signed range.
int64_t THasher::HashDocument(TXBSDoc &Doc)
{
    TMemoryStream stream;
    Doc.SaveToStream(stream);
    const auto &table = Cp1251Table();
    const size_t n = size_t(stream.Size());
    const auto *src = reinterpret_cast<const uint8_t *>(stream.Memory());
    std::vector<uint8_t> bytes(n * 2);
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = table[src[i]];
        bytes[2 * i] = uint8_t(u & 0xFF);
        bytes[2 * i + 1] = uint8_t(u >> 8);
    }
    return int64_t(int32_t(HashLittle(bytes.data(), bytes.size(), HashInitValue)));
}

// The gate to the shared settings. Normalize and everything built on it needs a live THashScope
// with settings on the same thread; without one this throws rather than rounding with unknown
// accuracy.
THashContext &THasher::Context()
{
    if (!GContext || !GContext->Settings)
        throw Exception(QStringLiteral("Hashing outside a hash calculation"));
    return *GContext;
}

// Converts a measure to a whole number of accuracy steps, after adding the offset set by
// CalcHashWith. With accuracy 0.01 and no offset, 12.34 becomes 1234. The range is tested before
// rounding, so infinities, NaN and values beyond 32 bits throw instead of giving an undefined
// conversion.
int32_t THasher::Normalize(double Value)
{
    const THashContext &ctx = Context();
    const double v = (Value + ctx.Offset) * (1 / ctx.Settings->ComparisonAccuracy);
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0)
        throw ERangeError(QStringLiteral("Range check error"));
    return RoundInt(v);
}

// Scopes nest: the constructor remembers the previous context and the destructor puts it back,
// also when an exception passes through. They must therefore end in the reverse order of their
// creation. Settings is kept as a pointer and must outlive the scope.
THashScope::THashScope(const THashSettings *Settings) : FPrevious(GContext)
{
    FContext.Settings = Settings;
    GContext = &FContext;
}

THashScope::~THashScope()
{
    GContext = FPrevious;
}

// Differences up to and including Epsilon count as equal, so noise smaller than the accuracy does
// not decide the sort order.
int CompareValue(double A, double B, double Epsilon) noexcept
{
    if (std::abs(A - B) <= Epsilon)
        return 0;
    return A < B ? -1 : 1;
}

// --- contours --------------------------------------------------------------------------

namespace {

// What identifies a contour element in sorting and in the hash: its midpoint and its length.
// Neither depends on the direction of travel: a line from (0,0) to (10,0) gives 5, 0, 10, and so
// does the same line reversed.
struct TElemKey
{
    double X, Y, L;
};

TElemKey KeyOf(const T2DElement &E)
{
    T2DPoint p{0, 0};
    E.PointOn(0.5, p);
    return TElemKey{p.x, p.y, E.ObjLength()};
}

int CompareKeys(const TElemKey &A, const TElemKey &B, double Eps)
{
    int r = CompareValue(A.X, B.X, Eps);
    if (r == 0)
        r = CompareValue(A.Y, B.Y, Eps);
    if (r == 0)
        r = CompareValue(A.L, B.L, Eps);
    return r;
}

void WriteElem(const TElemKey &K, TXBSNode *Node)
{
    TXBSNode *e = Node->NodeNew("E");
    e->WriteInteger("L", THasher::Normalize(K.L), 0);
    e->WriteInteger("CX", THasher::Normalize(K.X), 0);
    e->WriteInteger("CY", THasher::Normalize(K.Y), 0);
}

} // namespace

// Orders the elements by midpoint X, then Y, then length, so the result does not depend on which
// element the contour starts with. The contour itself is not reordered, and the returned pointers
// still belong to it, so they are valid only as long as its elements are.
T2DElemArray TContourHasher::SortContourElements(const T2DElemList &Contour)
{
    const double eps = THasher::Accuracy();
    std::vector<std::pair<TElemKey, T2DElement *>> keyed;
    keyed.reserve(size_t(Contour.Count()));
    for (T2DElement *e : Contour)
        keyed.emplace_back(KeyOf(*e), e);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [eps](const auto &a, const auto &b) { return CompareKeys(a.first, b.first, eps) < 0; });
    T2DElemArray r;
    r.reserve(keyed.size());
    for (auto &k : keyed)
        r.push_back(k.second);
    return r;
}

void TContourHasher::WriteSortedContourElements(const T2DElemArray &Elems, TXBSNode *Node)
{
    for (const T2DElement *e : Elems)
        WriteElem(KeyOf(*e), Node);
}

void TContourHasher::WriteContour(const T2DElemList &Contour, TXBSNode *Node)
{
    WriteSortedContourElements(SortContourElements(Contour), Node);
}

// Collects the longest elements, which serve as candidates for the part's own frame. Lengths
// within GeomAccuracy count as equal, whatever accuracy the settings ask for. A 600 by 400
// rectangle gives its two sides of 600.
void TContourHasher::CalcMaxContourElements(const T2DElemList &Contour, T2DElemArray &List)
{
    List.clear();
    // A clearly longer element throws away what was gathered so far; one of equal length joins the
    // list. maxLen keeps the length that started the list.
    auto pass = [&](bool LinesAndArcs) {
        double maxLen = 0;
        for (T2DElement *e : Contour) {
            if (LinesAndArcs && !e->IsLine() && !e->IsArc())
                continue;
            const double len = e->ObjLength();
            if (len > maxLen + GeomAccuracy) {
                List.clear();
                List.push_back(e);
                maxLen = len;
            } else if (std::abs(len - maxLen) <= GeomAccuracy) {
                List.push_back(e);
            }
        }
    };
    // Lines and arcs take precedence: other kinds of element are considered only when the contour
    // has neither.
    bool any = false;
    for (const T2DElement *e : Contour)
        any = any || e->IsLine() || e->IsArc();
    pass(any);
}

// Builds the matrix that brings the element's middle to the origin and its direction onto the
// positive X axis. Applied to the whole contour, it cancels the part's position and rotation. A
// circle has no direction to align, so it gives the identity.
T2DMatrix TContourHasher::CalcMatrixForElement(const T2DElement &Elem)
{
    if (Elem.IsCircle())
        return Identity2DMatrix;
    T2DPoint d{1, 0};
    T2DPoint mid{0, 0};
    Elem.PointOn(0.5, mid);
    if (Elem.IsLine()) {
        d = Elem.AsLine().NormDir();
    } else if (Elem.IsArc()) {
        const T2DArc &a = Elem.AsArc();
        // The radius to Pos1 turned by a quarter, to the side ArcDir selects, is the tangent at
        // the arc's start point; this stands for the arc's direction.
        const T2DPoint r = Sub2D(a.Pos1, a.Center);
        d = a.ArcDir ? r.PerpCCW() : r.PerpCW();
        d.Normalize();
    } else if (Elem.IsEllipse()) {
        // The centre and the major axis: the same frame whatever the
        // ellipse's start point and however the part is turned.
        const T2DEllipse &el = Elem.AsEllipse();
        mid = el.Center;
        d = T2DPoint{std::cos(el.MajorAxisAngle), std::sin(el.MajorAxisAngle)};
    }
    // Minus the angle of d: d goes to the positive X axis.
    const double angle = std::atan2(-d.y, d.x);
    // The right-hand matrix is applied first: move the middle to the origin, then rotate about it.
    // The same order of factors holds for the other products in these hashers.
    T2DMatrix m = Multiply2DMatrix(Make2DRotation(angle), Make2DTranslation(-mid.x, -mid.y));
    // An element has two possible frames, half a turn apart. The probe lies 0.01 below the origin
    // in the new frame, mapped back to contour coordinates. If it is inside the closed outline,
    // the part lies below the X axis, and a further half turn puts it above.
    const T2DPoint probe = Transform2DPoint(T2DPoint{0, -0.01}, Invert2DMatrix(m));
    if (const T2DElemList *owner = Elem.Owner()) {
        // The inside test needs an ordered contour, so the ordering is done on a separate list and
        // the owner keeps its order. An open contour, or an element without an owner, keeps the
        // frame found so far.
        T2DElemList ordered;
        ordered.AddList(*owner, true);
        ordered.OrderContours(true);
        if (ordered.IsClosedContour() && ordered.IsPointInside(probe))
            m = Multiply2DMatrix(Make2DRotation(M_PI), m);
    }
    return m;
}

// A three-way comparison for sorting. The contour with fewer elements comes first; with equal
// counts the sorted elements are compared in pairs and the first difference decides. Nested lists
// are compared recursively when both sides are lists.
int TContourHasher::CompareContours(const T2DElemList &Left, const T2DElemList &Right)
{
    if (Left.Count() != Right.Count())
        return Left.Count() < Right.Count() ? -1 : 1;
    const double eps = THasher::Accuracy();
    const T2DElemArray l = SortContourElements(Left), r = SortContourElements(Right);
    for (size_t i = 0; i < l.size(); ++i) {
        int c;
        if (l[i]->IsList() && r[i]->IsList())
            c = CompareContours(l[i]->AsList(), r[i]->AsList());
        else
            c = CompareKeys(KeyOf(*l[i]), KeyOf(*r[i]), eps);
        if (c != 0)
            return c;
    }
    return 0;
}

// --- grooves -------------------------------------------------------------------------------

void TCutHasher::NormalizeCut(TFurnCut &Cut)
{
    T2DElemList &traj = Cut.Trajectory();
    traj.OrderContours(false);
    if (traj.Count() == 0)
        return;
    bool reverse = false;
    if (traj.IsClosedContour()) {
        reverse = traj.IsClockOtherWise();
    } else {
        T2DPoint s{0, 0}, e{0, 0};
        traj.First()->PointOn(0, s);
        traj.Last()->PointOn(1, e);
        // An open trajectory is made to run toward larger X, or toward larger Y when the X of both
        // ends agree within 0.001. From (500,0) to (100,0) delta is 400, so it is reversed and
        // then runs from 100 to 500.
        double delta = s.x - e.x;
        if (std::abs(delta) < 0.001)
            delta = s.y - e.y;
        reverse = delta > 0.001;
    }
    if (reverse) {
        // Travelling the other way swaps left and right, so the section is mirrored in X along
        // with the reversal. Doing one without the other would describe a different groove.
        traj.InvertDirection();
        T2DTransform mirror;
        mirror.Scale(-1, 1);
        Cut.Contour().Transform(mirror);
    }
}

// Normalizes the cuts first and sorts them by section, then by trajectory, so their order in the
// list does not matter. The order of the steps counts: the comparison needs trajectories that
// already lie in the final frame and direction. The cuts stay reordered inside and turned
// afterwards, which is why this works on the object's copy.
void TCutHasher::WritePanelCuts(TFurnCutList &Cuts, TXBSNode *Node)
{
    std::vector<TFurnCut *> cuts;
    for (int i = 0; i < Cuts.Count(); ++i) {
        TFurnCut *c = Cuts.Cuts(i);
        c->Contour().OrderContours(true);
        NormalizeCut(*c);
        cuts.push_back(c);
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](TFurnCut *a, TFurnCut *b) {
        int r = TContourHasher::CompareContours(a->Contour(), b->Contour());
        if (r == 0)
            r = TContourHasher::CompareContours(a->Trajectory(), b->Trajectory());
        return r < 0;
    });
    for (TFurnCut *c : cuts) {
        TXBSNode *n = Node->NodeNew("Cut");
        TContourHasher::WriteContour(c->Contour(), n->NodeNew("Contour"));
        TContourHasher::WriteContour(c->Trajectory(), n->NodeNew("Trajectory"));
    }
}

// --- edge bands ------------------------------------------------------------------------------

void TButtHasher::WriteButts(const TFurnButtList &Butts, const T2DElemList &Contour, TXBSNode *Node)
{
    WriteButts(Butts, Contour, TContourHasher::SortContourElements(Contour), Node);
}

// Writes the bands in the order of the elements they lie on. SortedElems must hold the elements of
// this same Contour, since they are looked up by pointer, and ElemIndex counts in the contour's
// own order, so the contour must not be reordered before this.
void TButtHasher::WriteButts(const TFurnButtList &Butts, const T2DElemList &Contour, const T2DElemArray &SortedElems,
                             TXBSNode *Node)
{
    const double eps = THasher::Accuracy();
    struct TItem
    {
        TFurnButt *Butt;
        int Index;
        TElemKey Key;
        const T2DElement *Elem;
    };
    std::vector<TItem> items;
    for (int i = 0; i < Butts.Count(); ++i) {
        TFurnButt *b = Butts.Butts(i);
        const int ei = b->ElemIndex();
        // A band whose element index is out of range is still written, with zeros as its key.
        const T2DElement *e = ei >= 0 && ei < Contour.Count() ? Contour.Objects(ei) : nullptr;
        items.push_back(TItem{b, i, e ? KeyOf(*e) : TElemKey{0, 0, 0}, e});
    }
    std::stable_sort(items.begin(), items.end(), [eps](const TItem &a, const TItem &b) {
        const int r = CompareKeys(a.Key, b.Key, eps);
        if (r != 0)
            return r < 0;
        // Bands on the same element stay in the order of the band list.
        return a.Index < b.Index;
    });
    auto sortedPos = [&](const T2DElement *e) {
        const auto it = std::find(SortedElems.begin(), SortedElems.end(), e);
        return it == SortedElems.end() ? -1 : int(it - SortedElems.begin());
    };
    for (const TItem &it : items) {
        TFurnButt *b = it.Butt;
        TXBSNode *n = Node->NodeNew("B");
        n->WriteInteger("CX", THasher::Normalize(it.Key.X), 0);
        n->WriteInteger("CY", THasher::Normalize(it.Key.Y), 0);
        n->WriteString("Mat", b->Material(), QString());
        if (THasher::Option(hoThickness))
            n->WriteInteger("Th", THasher::Normalize(b->Thickness()), 0);
        // The stored CutIndex is a number that just groups bands, so it is replaced by values
        // drawn from the geometry. Each band of a group gets the highest sorted position among the
        // group's elements, and as order the list place of the group's first band. If the bands at
        // places 1 and 3 share CutIndex 7 and lie on sorted elements 0 and 2, both write CutIndex
        // 2 and OrderIndex 1. A negative CutIndex gives -1 and the band's own place.
        int cutIndex = -1, orderIndex = it.Index;
        if (b->CutIndex() >= 0) {
            bool firstFound = false;
            for (int j = 0; j < Butts.Count(); ++j) {
                const TFurnButt *o = Butts.Butts(j);
                if (o->CutIndex() != b->CutIndex())
                    continue;
                if (!firstFound) {
                    orderIndex = j;
                    firstFound = true;
                }
                const int ei = o->ElemIndex();
                if (ei >= 0 && ei < Contour.Count())
                    cutIndex = std::max(cutIndex, sortedPos(Contour.Objects(ei)));
            }
        }
        n->WriteInteger("CutIndex", cutIndex, 0);
        if (THasher::Option(hoButtOrder))
            n->WriteInteger("OrderIndex", orderIndex, 0);
        n->WriteBool("Clip", b->ClipPanel(), false);
        n->WriteInteger("Typ", int(b->ButtType()), 0);
        n->WriteInteger("Overhung", THasher::Normalize(b->Overhung()), 0);
        n->WriteInteger("Allowance", THasher::Normalize(b->Allowance()), 0);
        if (b->Profile() && b->Profile()->Count() > 0)
            TContourHasher::WriteContour(*b->Profile(), n->NodeNew("Profile"));
    }
}

// --- face coverings ---------------------------------------------------------------------------

TPlasticHasher::TPlasticHasher(TFurnPanel *Panel)
    : FPanel(Panel), FOrderedPlastics(std::make_unique<TFurnPlasticList>(Panel))
{
}

TPlasticHasher::~TPlasticHasher() = default;

// Appends one layer to the working stack. With hoTextureOrient on, the first layer that has a
// texture orientation also sets the main texture direction, against which the others are measured.
void TPlasticHasher::AddLayer(const QString &Material, double Thickness, TFurnTextureOrientation Orient, double Angle)
{
    TFurnPlastic *p = FOrderedPlastics->Add();
    p->SetMaterial(Material);
    p->SetThickness(Thickness);
    p->SetTextureOrientation(Orient);
    p->SetTextureAngle(Angle);
    if (THasher::Option(hoTextureOrient) && FMainTextureOrientation == ftoNone && Orient != ftoNone) {
        FMainTextureOrientation = Orient;
        double a = p->TextureAngle();
        // A texture direction is the same after half a turn, so the angle is folded once by pi:
        // 3pi/2 becomes pi/2 and -pi/4 becomes 3pi/4. An angle within 0.001 of pi becomes exactly
        // 0, so that noise does not separate 0 from pi.
        if (std::abs(a - M_PI) < 0.001)
            a = 0;
        else if (a > M_PI - 0.001)
            a -= M_PI;
        else if (a < -0.001)
            a += M_PI;
        FMainTextureAngle = a;
    }
}

// Rebuilds the stack through the panel: back coverings from last to first, then the panel's own
// sheet, then front coverings from first to last. Without hoPlastics the sheet is the only layer.
// It must run again after the panel is turned over, because the sides and the main texture
// direction may change.
void TPlasticHasher::ReOrderPlastics()
{
    FMainTextureOrientation = ftoNone;
    FMainTextureAngle = 0;
    FOrderedPlastics->Clear();
    const bool plastics = THasher::Option(hoPlastics);
    const TFurnPlasticList &src = FPanel->Plastics();
    // The stored angle of a custom orientation, whatever the getter folds.
    auto storedAngle = [](const TFurnPlastic *p) {
        return p->TextureOrientation() == ftoCustom ? p->TextureAngle() : 0.0;
    };
    if (plastics)
        for (int i = src.Count() - 1; i >= 0; --i)
            if (src[i]->Side() == fpfBack)
                AddLayer(src[i]->Material(), src[i]->Thickness(), src[i]->TextureOrientation(), storedAngle(src[i]));
    AddLayer(FPanel->MaterialName(), FPanel->Thickness(), FPanel->TextureOrientation(),
             FPanel->TextureOrientation() == ftoCustom ? FPanel->TextureAngle() : 0.0);
    if (plastics)
        for (int i = 0; i < src.Count(); ++i)
            if (src[i]->Side() == fpfFront)
                AddLayer(src[i]->Material(), src[i]->Thickness(), src[i]->TextureOrientation(), storedAngle(src[i]));
}

// Writes the stack left by ReOrderPlastics, so that must have run before.
void TPlasticHasher::WritePlastics(TXBSNode *Node) const
{
    const bool tex = THasher::Option(hoTextureOrient) && FMainTextureOrientation != ftoNone;
    for (int i = 0; i < FOrderedPlastics->Count(); ++i) {
        const TFurnPlastic *p = FOrderedPlastics->Plastics(i);
        TXBSNode *n = Node->NodeNew("P");
        n->WriteString("Mat", p->Material(), QString());
        if (THasher::Option(hoThickness))
            n->WriteInteger("Th", THasher::Normalize(p->Thickness()), 0);
        if (tex) {
            // The texture angle is written in degrees relative to the main one, so turning the
            // whole panel does not change it. Negative differences get 180 added: main 0 with a
            // layer at 90 gives -90, written as 90.
            double t = (FMainTextureAngle - p->TextureAngle()) * (180 / M_PI);
            if (t < -0.001)
                t += 180;
            n->WriteInteger("TexAngle", THasher::Normalize(t), 0);
        }
    }
}

// --- holes ------------------------------------------------------------------------------------

void THoleHasher::AssignHoles(const TDrillHoleList &SrcHoles, TDrillHoleList &DestHoles)
{
    TXBSDoc doc;
    SrcHoles.SaveToXBS(&doc);
    DestHoles.LoadFromXBS(&doc);
}

// Writes the holes sorted by depth and then position. Through holes may be flipped in place, so
// callers pass their own copies.
void THoleHasher::WriteHoles(TDrillHoleList &Holes, TXBSNode *Node)
{
    const double eps = THasher::Accuracy();
    std::vector<TDrilledHole *> holes;
    for (int i = 0; i < Holes.Count(); ++i) {
        TDrilledHole *h = Holes[i];
        // A through hole can be described from either end. Unless the direction is to be compared,
        // its first component outside 0.001, taken in the order X, Y, Z, is made positive.
        if (!THasher::Option(hoThroughHoleDirection) && h->DrillMode == hdmThrough) {
            double c = h->Direction.x;
            if (std::abs(c) < 0.001)
                c = h->Direction.y;
            if (std::abs(c) < 0.001)
                c = h->Direction.z;
            if (c < -0.001) {
                // The start moves to the other end before the direction changes sign; the reverse
                // order would move it away from the hole. With Direction of unit length, a hole at
                // z 16 going down 16 becomes one at z 0 going up 16.
                h->Position = h->Position + h->Direction * h->Depth;
                h->Direction = h->Direction * -1.0;
            }
        }
        holes.push_back(h);
    }
    std::stable_sort(holes.begin(), holes.end(), [eps](const TDrilledHole *a, const TDrilledHole *b) {
        int r = CompareValue(a->Depth, b->Depth, eps);
        if (r == 0)
            r = CompareValue(a->Position.x, b->Position.x, eps);
        if (r == 0)
            r = CompareValue(a->Position.y, b->Position.y, eps);
        if (r == 0)
            r = CompareValue(a->Position.z, b->Position.z, eps);
        return r < 0;
    });
    for (const TDrilledHole *h : holes) {
        TXBSNode *n = Node->NodeNew("H");
        n->WriteInteger("Diameter", THasher::Normalize(h->Diameter()), 0);
        n->WriteInteger("Depth", THasher::Normalize(h->Depth), 0);
        n->WriteInteger("typ", int(h->DrillMode), 0);
        n->WriteInteger("Posx", THasher::Normalize(h->Position.x), 0);
        n->WriteInteger("Posy", THasher::Normalize(h->Position.y), 0);
        n->WriteInteger("Posz", THasher::Normalize(h->Position.z), 0);
        n->WriteInteger("Dirx", THasher::Normalize(h->Direction.x), 0);
        n->WriteInteger("Diry", THasher::Normalize(h->Direction.y), 0);
        n->WriteInteger("Dirz", THasher::Normalize(h->Direction.z), 0);
    }
}

// --- user properties ----------------------------------------------------------------------------

QStringList TUserPropertiesHasher::GetSortedPropNames(const TObject3D *Obj)
{
    QStringList names;
    for (int i = 0; i < Obj->UserPropCount(); ++i)
        names.append(Obj->GetUserPropertyName(i));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

void TUserPropertiesHasher::WriteUserProperties(const TObject3D *Obj, TXBSNode *Node)
{
    for (const QString &name : GetSortedPropNames(Obj)) {
        Node->WriteString("name", name, QString());
        Node->WriteString("value", Obj->GetUserProperty(Variant(name)).AsString(), QString());
    }
}

// --- object hashers ---------------------------------------------------------------------------------

namespace {

void WriteProps(const TObject3D *Obj, TXBSNode *Node)
{
    // An object without properties gets no Props node, so it is written the same as with
    // hoUserProperties off.
    if (THasher::Option(hoUserProperties) && Obj->UserPropCount() > 0)
        TUserPropertiesHasher::WriteUserProperties(Obj, Node->NodeNew("Props"));
}

// A new document as the hashes want it: no compression, no password.
std::unique_ptr<TXBSDoc> NewHashDoc()
{
    auto doc = std::make_unique<TXBSDoc>();
    doc->SetCompress(false);
    doc->SetPassword(QByteArray());
    return doc;
}

void TransformHoles(TDrillHoleList &Holes, const TMatrix4 &M)
{
    for (int i = 0; i < Holes.Count(); ++i)
        Holes[i]->Transform(M);
}

} // namespace

TObject3DHasher::TObject3DHasher(TObject3D *Obj, TBodyDrillInfo *Drilling) : FObject(Obj)
{
    // The holes are copied because the hashers turn and transform them, while the drilling data
    // belongs to the caller. FDrillHoles stays null when there are none, and the other methods
    // test for that.
    if (Drilling && Drilling->Holes.Count() > 0) {
        FDrillHoles = std::make_unique<TDrillHoleList>();
        THoleHasher::AssignHoles(Drilling->Holes, *FDrillHoles);
    }
}

TObject3DHasher::~TObject3DHasher() = default;

// The fallback for classes without a hasher of their own: the name, whatever hoObjectName says,
// and the user properties. No geometry goes in.
int64_t TObject3DHasher::CalcHashValue()
{
    auto doc = NewHashDoc();
    doc->WriteString("Name", FObject->Name(), QString());
    WriteProps(FObject, doc.get());
    return THasher::HashDocument(*doc);
}

// Turns the holes with an object that is turned over in its own space. They are held in world
// coordinates, hence the way into the object and back. The turn is about the height Z/2: with Z
// 16, a hole at local z 4 goes to 12, and its x changes sign.
void TObject3DHasher::TurnHoles(double Z)
{
    if (!FDrillHoles)
        return;
    const TMatrix4 g = FObject->GlobalMatrix();
    const TMatrix4 inv = MatrixInvert(g);
    // Into the object, down by Z/2, half a turn about Y, up again, back to the world.
    TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(0, 0, -Z / 2), inv);
    m = MatrixMultiply(MakeRotationMatrixY(M_PI), m);
    m = MatrixMultiply(MakeTranslationMatrix(0, 0, Z / 2), m);
    m = MatrixMultiply(g, m);
    TransformHoles(*FDrillHoles, m);
}

// Hashes the same object with offsets of 0 and plus and minus a tenth of the accuracy, so values
// near a rounding border agree in at least one run more often. CalcHashValue runs three times on
// one hasher, so it must leave the object in a state from which the next run gives the same set of
// candidates.
TObjectHash TObject3DHasher::CalcHashWith(TObject3DHasher &Hasher)
{
    THashContext &ctx = THasher::Context();
    const double acc = ctx.Settings->ComparisonAccuracy;
    TObjectHash r{0, 0, 0};
    ctx.Offset = 0;
    r[0] = Hasher.CalcHashValue();
    ctx.Offset = acc / 10;
    r[1] = Hasher.CalcHashValue();
    ctx.Offset = -acc / 10;
    r[2] = Hasher.CalcHashValue();
    return r;
}

// The first matching class decides, so a class derived from another one tested here has to be
// tested before it. Swept bodies have a CalcHash of their own, as some of them are hashed as
// extrusions.
TObjectHash TObject3DHasher::CalcHash(TObject3D *Obj, TBodyDrillInfo *Drilling)
{
    if (dynamic_cast<TFurnPanel *>(Obj)) {
        TPanelHasher h(Obj, Drilling);
        return CalcHashWith(h);
    }
    if (dynamic_cast<TExtrusionBody *>(Obj)) {
        TExtrusionHasher h(Obj, Drilling);
        return CalcHashWith(h);
    }
    if (dynamic_cast<T2DTrajectoryBody *>(Obj))
        return TTrajectoryHasher::CalcHash(Obj, Drilling);
    if (dynamic_cast<T2DRotationBody *>(Obj)) {
        TRotationHasher h(Obj, Drilling);
        return CalcHashWith(h);
    }
    TObject3DHasher h(Obj, Drilling);
    return CalcHashWith(h);
}

// --- panels ----------------------------------------------------------------------------------------

TPanelHasher::TPanelHasher(TObject3D *Obj, TBodyDrillInfo *Drilling)
    : TObject3DHasher(Obj, Drilling), FPanel(dynamic_cast<TFurnPanel *>(Obj))
{
    if (!FPanel)
        throw Exception(QStringLiteral("Type mismatch"));
    // The bent treatment needs an actual bend line: a panel marked as bent with no or an empty
    // bend contour is hashed as a flat one.
    FBentPanel = FPanel->Bent() && FPanel->BentContour() && FPanel->BentContour()->Count() > 0;
    FPlasticHasher = std::make_unique<TPlasticHasher>(FPanel);
}

TPanelHasher::~TPanelHasher() = default;

// Turns the panel, and the holes with it, about the middle of its thickness. Panel and holes have
// to be turned together, or the holes would be hashed against the wrong face.
void TPanelHasher::TurnOver()
{
    FPanel->SymmetryXY(FPanel->Thickness() / 2);
    FPanel->SymmetryOY();
    TurnHoles(FPanel->Thickness());
}

void TPanelHasher::Mirror()
{
    // A bent panel mirrored: the bend runs the other way, the outline x -> -x.
    if (FPanel->BentContour())
        FPanel->BentContour()->InvertDirection();
    T2DTransform mirror;
    mirror.Scale(-1, 1);
    FPanel->Contour().Transform(mirror);
}

// Hashes the panel as seen in the frame M. The outline and the grooves are transformed in place
// and put back on both ways out, because the caller goes on with the same panel and with pointers
// to its elements. The holes are a local copy and need no undoing.
int64_t TPanelHasher::HashInFrame(const T2DMatrix &M)
{
    std::unique_ptr<TDrillHoleList> holes;
    if (FDrillHoles) {
        holes = std::make_unique<TDrillHoleList>();
        THoleHasher::AssignHoles(*FDrillHoles, *holes);
    }
    const double lowZ = FPanel->LowZ();
    const T2DMatrix inv = Invert2DMatrix(M);
    // Brings the panel's low side to zero height. Groove sections carry the height in Y, so they
    // are shifted by -lowZ there, and the holes below get the same shift in Z.
    const T2DMatrix down = Make2DTranslation(0, -lowZ), up = Make2DTranslation(0, lowZ);
    TFurnCutList &cuts = FPanel->Cuts();
    auto transform = [&](const T2DMatrix &C, const T2DMatrix &S) {
        FPanel->Contour().Transform(C);
        for (int i = 0; i < cuts.Count(); ++i) {
            cuts[i]->Trajectory().Transform(C);
            cuts[i]->Contour().Transform(S);
        }
    };
    transform(M, down);
    int64_t r = 0;
    try {
        if (holes) {
            // Holes go from the world into the panel by the inverse global matrix, then into the
            // frame M.
            TMatrix4 m = MatrixMultiply(M.To3D(), MatrixInvert(FPanel->GlobalMatrix()));
            m = MatrixMultiply(MakeTranslationMatrix(0, 0, -lowZ), m);
            TransformHoles(*holes, m);
        }
        auto doc = NewHashDoc();
        if (THasher::Option(hoObjectName))
            doc->WriteString("Name", FPanel->Name(), QString());
        if (FBentPanel) {
            TContourHasher::WriteContour(*FPanel->BentContour(), doc->NodeNew("BentContour"));
            doc->WriteInteger("BentDir", int(FPanel->BentDirection()), 0);
        }
        if (THasher::Option(hoPanelFaceType) && FPanel->FrontFace() == fpfDefault)
            doc->WriteBool("DefaultFrontFace", true, false);
        TContourHasher::WriteContour(FPanel->Contour(), doc->NodeNew("Contour"));
        if (THasher::Option(hoCuts) && cuts.Count() > 0)
            TCutHasher::WritePanelCuts(cuts, doc->NodeNew("Cuts"));
        FPlasticHasher->WritePlastics(doc->NodeNew("Plastics"));
        doc->WriteInteger("InterlayerThickness", THasher::Normalize(FPanel->InterlayerThickness()), 0);
        if (THasher::Option(hoButts) && FPanel->Butts().Count() > 0)
            TButtHasher::WriteButts(FPanel->Butts(), FPanel->Contour(), doc->NodeNew("Butts"));
        if (holes && holes->Count() > 0)
            THoleHasher::WriteHoles(*holes, doc->NodeNew("Holes"));
        WriteProps(FPanel, doc.get());
        r = THasher::HashDocument(*doc);
    } catch (...) {
        transform(inv, up);
        throw;
    }
    transform(inv, up);
    return r;
}

// The frame for a textured panel: its rotation is given by the texture, not by its longest edge.
// The box is measured on a rotated copy and its lower corner becomes the origin: a box from
// (-400,0) to (0,600) is shifted by 400 in X.
int64_t TPanelHasher::TexturedHash(double Angle)
{
    T2DElemList copy;
    copy.AddList(FPanel->Contour(), true);
    const T2DMatrix rot = Make2DRotation(Angle);
    copy.Transform(rot);
    T2DPoint mn{0, 0}, mx{0, 0};
    copy.Gabarits(mn, mx);
    return HashInFrame(Multiply2DMatrix(Make2DTranslation(-mn.x, -mn.y), rot));
}

// Returns the largest hash over the frames allowed for the side now facing up. What is allowed
// depends on the panel: bent, textured or plain.
int64_t TPanelHasher::StrategyHash()
{
    int64_t r = HashMinimum;
    if (FBentPanel) {
        auto frameHash = [&] {
            const T2DElemList *bend = FPanel->BentContour();
            const T2DMatrix m = bend && bend->Count() > 0
                                    ? TContourHasher::CalcMatrixForElement(*bend->First())
                                    : Identity2DMatrix;
            return HashInFrame(m);
        };
        // Four poses are tried: as it is, mirrored, mirrored and turned over, turned over. The two
        // mirrorings cancel out but the turn does not, so a bent panel leaves here turned over.
        // The frame is computed anew for each pose because the bend line changes.
        r = std::max(r, frameHash());
        Mirror();
        r = std::max(r, frameHash());
        TurnOver();
        r = std::max(r, frameHash());
        Mirror();
        r = std::max(r, frameHash());
        return r;
    }
    if (FPlasticHasher->MainTextureOrientation() != ftoNone) {
        // The texture fixes the direction up to half a turn, so just these two positions are
        // compared. Other rotations would change how the texture runs.
        const double a = FPlasticHasher->MainTextureAngle();
        return std::max(TexturedHash(a), TexturedHash(a + M_PI));
    }
    // A plain panel may lie in any direction, so each longest element offers a frame. The pointers
    // in FMaxElements remain good through the loop because HashInFrame moves the elements back
    // instead of replacing them.
    TContourHasher::CalcMaxContourElements(FPanel->Contour(), FMaxElements);
    for (const T2DElement *e : FMaxElements)
        r = std::max(r, HashInFrame(TContourHasher::CalcMatrixForElement(*e)));
    return r;
}

// Tries the panel on both sides, or on one when the face type is compared: a front-faced panel as
// it is, a back-faced one turned over, a default one both ways. If the outline offers no frame,
// the result stays HashMinimum.
int64_t TPanelHasher::CalcHashValue()
{
    FPlasticHasher->ReOrderPlastics();
    const bool faceType = THasher::Option(hoPanelFaceType);
    const TFurnPanelFaceType face = FPanel->FrontFace();
    int64_t r = HashMinimum;
    if (!(faceType && face == fpfBack))
        r = std::max(r, StrategyHash());
    if (!(faceType && face == fpfFront)) {
        TurnOver();
        FPlasticHasher->ReOrderPlastics();
        r = std::max(r, StrategyHash());
        // When just one side is hashed, or may be, the panel has to return to its starting side
        // for the next of the three runs. Where both sides are tried it may stay turned, as the
        // next run then tries the same two sides in the other order.
        if (faceType && face != fpfDefault)
            TurnOver();
    }
    return r;
}

// --- extrusions ----------------------------------------------------------------------------------------

TExtrusionHasher::TExtrusionHasher(TObject3D *Obj, TBodyDrillInfo *Drilling)
    : TObject3DHasher(Obj, Drilling), FOriginal(dynamic_cast<TExtrusionBody *>(Obj))
{
    if (!FOriginal)
        throw Exception(QStringLiteral("Types mismatch"));
    FOriginal->Contour().OrderContours(true);
    // The hashed object is normally a working copy, so the real Z limits and height are taken from
    // the body it was copied from, found by OldUID. An OldUID of 0 means no source and is ignored.
    TObject3D *src = FOriginal->DS() ? FOriginal->DS()->FindObject(FOriginal->OldUID()) : nullptr;
    if (auto *body = dynamic_cast<TExtrusionBody *>(src); body && FOriginal->OldUID() != 0) {
        body->CalcZLimits(FZMin, FZMax);
        FThickness = body->CalcRealHeight();
    }
    // A body not built yet has no limits: its nominal thickness stands in.
    if (!(FZMax > FZMin)) {
        FZMin = 0;
        FZMax = FThickness = FOriginal->Thickness();
    }
}

TExtrusionHasher::~TExtrusionHasher() = default;

// Works on a temporary body rather than moving FOriginal, so nothing has to be undone and Elem, an
// element of FOriginal's contour, keeps its place. Clip planes and holes get the same frame as the
// outline.
int64_t TExtrusionHasher::HashInFrame(const T2DElement &Elem)
{
    TObject3DPtr tmp = TExtrusionBody::StaticClass()->Create(FOriginal->DS());
    TExtrusionBody &body = static_cast<TExtrusionBody &>(*tmp);
    body.Assign(FOriginal);
    std::unique_ptr<TDrillHoleList> holes;
    if (FDrillHoles) {
        holes = std::make_unique<TDrillHoleList>();
        THoleHasher::AssignHoles(*FDrillHoles, *holes);
    }
    const T2DMatrix m = TContourHasher::CalcMatrixForElement(Elem);
    body.Contour().Transform(m);
    const TMatrix4 m3 = m.To3D();
    body.ClipPlanes().Transform(m3);
    if (holes)
        TransformHoles(*holes, MatrixMultiply(m3, MatrixInvert(FOriginal->GlobalMatrix())));
    auto doc = NewHashDoc();
    if (THasher::Option(hoObjectName))
        doc->WriteString("Name", FOriginal->Name(), QString());
    TContourHasher::WriteContour(body.Contour(), doc->NodeNew("Contour"));
    doc->WriteInteger("Length", THasher::Normalize(FThickness), 0);
    doc->WriteString("Mat", FOriginal->MaterialName(), QString());
    TPlaneList &planes = body.ClipPlanes();
    if (planes.Count() > 0) {
        // Drops repeated planes, since a plane given twice cuts nothing more. Going from the end
        // keeps the indices still to be visited valid: for A, B, A the search for index 2 finds 0,
        // so the last one goes.
        for (int i = planes.Count() - 1; i > 0; --i) {
            const int j = planes.IndexOf(planes[i]);
            if (j >= 0 && j < i)
                planes.Delete(i);
        }
        // Sorted by distance and then by normal, so the order in which the planes were added does
        // not matter.
        std::vector<TPlane> sorted(planes.begin(), planes.end());
        const double eps = THasher::Accuracy();
        std::stable_sort(sorted.begin(), sorted.end(), [eps](const TPlane &a, const TPlane &b) {
            int r = CompareValue(a.d, b.d, eps);
            if (r == 0)
                r = CompareValue(a.N.x, b.N.x, eps);
            if (r == 0)
                r = CompareValue(a.N.y, b.N.y, eps);
            if (r == 0)
                r = CompareValue(a.N.z, b.N.z, eps);
            return r < 0;
        });
        TXBSNode *pn = doc->NodeNew("Planes");
        for (const TPlane &p : sorted) {
            TXBSNode *n = pn->NodeNew("Plane");
            n->WriteInteger("x", THasher::Normalize(p.N.x), 0);
            n->WriteInteger("y", THasher::Normalize(p.N.y), 0);
            n->WriteInteger("z", THasher::Normalize(p.N.z), 0);
            n->WriteInteger("d", THasher::Normalize(p.d), 0);
        }
    }
    if (holes && holes->Count() > 0)
        THoleHasher::WriteHoles(*holes, doc->NodeNew("Holes"));
    WriteProps(FOriginal, doc.get());
    return THasher::HashDocument(*doc);
}

int64_t TExtrusionHasher::LargestOverMaxElements()
{
    T2DElemArray maxElems;
    TContourHasher::CalcMaxContourElements(FOriginal->Contour(), maxElems);
    int64_t r = HashMinimum;
    for (const T2DElement *e : maxElems)
        r = std::max(r, HashInFrame(*e));
    return r;
}

// Half a turn about an axis parallel to Y through the middle height, applied to the outline, the
// clip planes and the holes alike. For the outline this is x to -x.
void TExtrusionHasher::TurnOver()
{
    T2DElemList mirrored;
    mirrored.AddList(FOriginal->Contour(), true);
    T2DTransform mirror;
    mirror.Scale(-1, 1);
    mirrored.Transform(mirror);
    FOriginal->Contour().Clear();
    FOriginal->Contour().AddList(mirrored, true);
    const double zc = (FZMin + FZMax) / 2;
    TMatrix4 m = MatrixMultiply(MakeRotationMatrixY(M_PI), MakeTranslationMatrix(0, 0, -zc));
    m = MatrixMultiply(MakeTranslationMatrix(0, 0, zc), m);
    FOriginal->ClipPlanes().Transform(m);
    // TurnHoles turns about half of its argument, so the sum of the limits gives the middle
    // height. With limits 10 and 30 it gets 40 and turns about 20, the same as zc.
    TurnHoles(FZMin + FZMax);
}

// The larger hash of the body as it is and turned over. The starting state is saved before the
// turn and put back afterwards, also on an exception, so the next run with another offset starts
// from the same body.
int64_t TExtrusionHasher::CalcHashValue()
{
    int64_t r = LargestOverMaxElements();
    TObject3DPtr backupObj = TExtrusionBody::StaticClass()->Create(FOriginal->DS());
    TExtrusionBody &backup = static_cast<TExtrusionBody &>(*backupObj);
    backup.Assign(FOriginal);
    std::unique_ptr<TDrillHoleList> holesBackup;
    if (FDrillHoles) {
        holesBackup = std::make_unique<TDrillHoleList>();
        THoleHasher::AssignHoles(*FDrillHoles, *holesBackup);
    }
    auto restore = [&] {
        FOriginal->Contour().Clear();
        FOriginal->Contour().AddList(backup.Contour(), true);
        FOriginal->ClipPlanes().Clear();
        FOriginal->ClipPlanes().AddList(backup.ClipPlanes());
        if (holesBackup) {
            FDrillHoles->Clear();
            THoleHasher::AssignHoles(*holesBackup, *FDrillHoles);
        }
    };
    try {
        TurnOver();
        r = std::max(r, LargestOverMaxElements());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return r;
}

// --- swept bodies ---------------------------------------------------------------------------------------

TTrajectoryHasher::TTrajectoryHasher(TObject3D *Obj, TBodyDrillInfo *Drilling)
    : TObject3DHasher(Obj, Drilling), FTrajectory(dynamic_cast<T2DTrajectoryBody *>(Obj))
{
    if (!FTrajectory)
        throw Exception(QStringLiteral("Types mismatch"));
}

TObjectHash TTrajectoryHasher::CalcHash(TObject3D *Obj, TBodyDrillInfo *Drilling)
{
    auto *body = dynamic_cast<T2DTrajectoryBody *>(Obj);
    if (!body)
        throw Exception(QStringLiteral("Types mismatch"));
    T2DElemList &traj = body->Trajectory2D();
    // The parts list is held by partsObj until the end of this block, so the extrusion taken from
    // it is still there while it is hashed.
    if (traj.Count() == 1 && traj.First()->IsLine()) {
        // A straight sweep is an extrusion: hashed as one when it splits
        // into exactly one, otherwise as the swept body it is.
        TObject3DPtr partsObj = T3DObjectList::StaticClass()->Create(body->DS());
        auto &parts = static_cast<T3DObjectList &>(*partsObj);
        if (body->Split(&parts) && parts.Count() == 1) {
            if (auto *ext = dynamic_cast<TExtrusionBody *>(parts.GetObjectByIndex(0))) {
                TExtrusionHasher h(ext, Drilling);
                return CalcHashWith(h);
            }
        }
    }
    // The hasher below builds its frame from the first trajectory element, so an empty trajectory
    // must not get that far.
    if (traj.Count() == 0) {
        // Nothing to sweep: named and described like any other object.
        TObject3DHasher h(Obj, Drilling);
        return CalcHashWith(h);
    }
    TTrajectoryHasher h(Obj, Drilling);
    return CalcHashWith(h);
}

// Hashes the body with the trajectory moved into the frame of its first element. The section has
// its own coordinates and is written as it stands. The trajectory is moved back on both ways out.
int64_t TTrajectoryHasher::CurrentHash()
{
    T2DElemList &traj = FTrajectory->Trajectory2D();
    const T2DMatrix m = TContourHasher::CalcMatrixForElement(*traj.First());
    traj.Transform(m);
    int64_t r = 0;
    try {
        auto doc = NewHashDoc();
        if (THasher::Option(hoObjectName))
            doc->WriteString("Name", FTrajectory->Name(), QString());
        TContourHasher::WriteContour(FTrajectory->Contour2D(), doc->NodeNew("Contour"));
        TContourHasher::WriteContour(traj, doc->NodeNew("Trajectory"));
        WriteProps(FTrajectory, doc.get());
        r = THasher::HashDocument(*doc);
    } catch (...) {
        traj.Transform(Invert2DMatrix(m));
        throw;
    }
    traj.Transform(Invert2DMatrix(m));
    return r;
}

// Compares four descriptions of the same swept body and returns the largest hash. The body must
// have a trajectory element, which CalcHash sees to.
int64_t TTrajectoryHasher::CalcHashValue()
{
    T2DElemList &traj = FTrajectory->Trajectory2D();
    T2DElemList &sect = FTrajectory->Contour2D();
    T2DTransform mirrorX;
    mirrorX.Scale(-1, 1);
    T2DTransform mirrorY;
    mirrorY.Scale(1, -1);
    T2DTransform mirrorO;
    mirrorO.Scale(-1, -1);
    // Running the path backwards swaps the sides of the section, so the two changes belong
    // together.
    auto firstMirror = [&] {
        traj.InvertDirection();
        sect.Transform(mirrorX);
    };
    auto secondMirror = [&] {
        sect.Transform(mirrorO);
        traj.Transform(mirrorY);
    };
    int64_t r = CurrentHash();
    // The section goes through the signs (+,+), (-,+), (+,-), (-,-), while the trajectory is as
    // given, reversed, reversed and mirrored, then mirrored. The body is not set back, so the next
    // run starts from the last pose and passes through the same four.
    firstMirror();
    r = std::max(r, CurrentHash());
    secondMirror();
    r = std::max(r, CurrentHash());
    firstMirror();
    r = std::max(r, CurrentHash());
    return r;
}

// --- revolved bodies ------------------------------------------------------------------------------------

TRotationHasher::TRotationHasher(TObject3D *Obj, TBodyDrillInfo *Drilling)
    : TObject3DHasher(Obj, Drilling), FRotation(dynamic_cast<T2DRotationBody *>(Obj))
{
    if (!FRotation)
        throw Exception(QStringLiteral("Types mismatch"));
}

// The section is moved along Y until its lowest point is at 0, so a section from 50 to 120 is
// written as 0 to 70. X is left alone, so sections at different X hash differently. An empty
// section gives a zero shift.
int64_t TRotationHasher::CalcHashValue()
{
    T2DElemList &sect = FRotation->Contour2D();
    T2DPoint mn{0, 0}, mx{0, 0};
    if (sect.Count() > 0)
        sect.Gabarits(mn, mx);
    const T2DMatrix m = Make2DTranslation(0, -mn.y);
    sect.Transform(m);
    int64_t r = 0;
    try {
        auto doc = NewHashDoc();
        if (THasher::Option(hoObjectName))
            doc->WriteString("Name", FRotation->Name(), QString());
        TContourHasher::WriteContour(sect, doc->NodeNew("Contour"));
        WriteProps(FRotation, doc.get());
        r = THasher::HashDocument(*doc);
    } catch (...) {
        sect.Transform(Invert2DMatrix(m));
        throw;
    }
    sect.Transform(Invert2DMatrix(m));
    return r;
}

// --- calculator -------------------------------------------------------------------------------------------

THashCalculator::THashCalculator(TAppEnvironment *Environment) : FSettings(std::make_unique<THashSettings>())
{
    // Without an environment the defaults set by the THashSettings constructor stay in force.
    if (Environment)
        Environment->LoadUserSettings(FSettings.get());
}

THashCalculator::~THashCalculator() = default;

// The scope must live until the hash is returned, since the hashers read accuracy and options
// through it. Obj itself is not changed: the hashers turn and transform in place, so they are
// given a clone.
TObjectHash THashCalculator::Hash(TObject3D *Obj)
{
    THashScope scope(FSettings.get());
    TObject3DPtr copy = Obj->Clone();
    // The clone gets the object's global matrix as its local one, so that without a parent it
    // still stands at the same place in the world. The drilled holes are in world coordinates and
    // would otherwise not match it.
    copy->SetLocalMatrix(Obj->GlobalMatrix());
    TBodyDrillInfo *drill = nullptr;
    if (FSettings->GetOption(hoHoles) && FDrilling) {
        // The drilling data is looked up by the object the clone came from, or by Obj if that is
        // not found in the scene. With hoHoles off or no drilling data, drill stays null and no
        // holes go into the hash.
        TObject3D *src = Obj->DS() ? Obj->DS()->FindObject(copy->OldUID()) : nullptr;
        drill = FDrilling->Bodies.FindBodyInfo(src ? src : Obj);
    }
    return TObject3DHasher::CalcHash(copy.get(), drill);
}
