/*
 * Converts lists of 2D elements to and from three forms: XML child nodes, a tagged stream and a
 * block of bytes held by a TXBSNode. The stream and the block share one set of kind codes and the
 * same field order: an element count, then a code and the geometry for each element, with nested
 * lists handled by recursion. Each writer and its reader must therefore change together. The
 * loaders append to the given list and empty it first only when Clear is set. Colours travel only
 * in the block form, where the top-level elements' colours follow the whole element tree.
 */
#include "geometry/Geometry2DIO.h"

#include "core/StreamWrapper.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// TByteWriter and TByteReader copy numbers as raw memory with no byte swapping, so the stored
// order is the machine's own.
static_assert(std::endian::native == std::endian::little, "the binary form is read and written in place");

namespace {

// Kind codes of the binary forms.
enum : uint8_t {
    // These values are stored in data, so changing one makes existing data unreadable. A new code
    // must be nonzero, since KindCode uses 0 for "not stored", and below 0x80, since the binary
    // form uses the top bit as a flag.
    kcLine = 16,
    kcCircle = 17,        // Dir false
    kcArc = 18,
    kcEllipse = 19,
    kcCircleDir = 20,     // Dir true
    kcList = 32,
};
// Set in the kind byte when a colour prefix stands between that byte and the geometry. A line is
// then stored as 0x90: masking with 0x7F gives 16, kcLine. Only ReadBinaryList deals with it;
// WriteBinaryList emits plain codes.
constexpr uint8_t ColorPrefixFlag = 0x80;
// The colour prefix: a colour, then two Doubles that carry nothing.
constexpr size_t ColorPrefixSize = 4 + 8 + 8;

// Nested lists deeper than this are taken as damage (each level costs stack
// while reading).
constexpr int MaxNesting = 256;

// The kind code an element is stored with; 0 for what has no stored form.
uint8_t KindCode(const T2DElement *E) noexcept
{
    // A null slot gets 0 like an unsupported kind, so the writers' single test of the code covers
    // both.
    if (!E)
        return 0;
    switch (E->ElType()) {
    case etLine: return kcLine;
    case etArc: return kcArc;
    // The direction is folded into the code, which is why the circle's payload has no direction
    // byte and the writers treat both codes alike.
    case etCircle: return static_cast<const T2DCircle *>(E)->Dir ? kcCircleDir : kcCircle;
    case etEllipse: return kcEllipse;
    case etList: return kcList;
    default: return 0;
    }
}

// The number of elements a list stores (those with a stored form); the
// stored count always matches what follows it.
int32_t StoredCount(const T2DElemList &List) noexcept
{
    // Must apply the same test as the writers' loops: a list of a line, a null slot and an arc
    // counts 2, and exactly two elements follow. Counting the slots instead would make a reader
    // take later bytes for an element.
    int32_t n = 0;
    for (const T2DElement *e : List)
        if (KindCode(e))
            ++n;
    return n;
}

// ---------------------------------------------------------------------------
// XML

void SaveXmlElement(TXmlNode Node, const T2DElement &E)
{
    // Each element becomes one child of Node, named after its kind. Kinds without a case here add
    // no child.
    switch (E.ElType()) {
    case etLine: {
        const auto &l = static_cast<const T2DLine &>(E);
        TXmlNode n = Node.NodeNew("L");
        n.WriteFloat("x1", l.Pos1.x, 0);
        n.WriteFloat("y1", l.Pos1.y, 0);
        n.WriteFloat("x2", l.Pos2.x, 0);
        n.WriteFloat("y2", l.Pos2.y, 0);
        break;
    }
    case etCircle: {
        const auto &c = static_cast<const T2DCircle &>(E);
        TXmlNode n = Node.NodeNew("C");
        n.WriteFloat("x", c.Center.x, 0);
        n.WriteFloat("y", c.Center.y, 0);
        n.WriteFloat("Rad", c.CirRadius, 0);
        break;
    }
    case etArc: {
        const auto &a = static_cast<const T2DArc &>(E);
        TXmlNode n = Node.NodeNew("A");
        n.WriteFloat("Cx", a.Center.x, 0);
        n.WriteFloat("Cy", a.Center.y, 0);
        n.WriteFloat("x1", a.Pos1.x, 0);
        n.WriteFloat("y1", a.Pos1.y, 0);
        n.WriteFloat("x2", a.Pos2.x, 0);
        n.WriteFloat("y2", a.Pos2.y, 0);
        n.WriteBool("Dir", a.ArcDir, false);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Tagged stream

void WriteStreamList(TExStream &S, const T2DElemList &List)
{
    // The count covers this level only; a nested list counts as one element here and writes its
    // own count when the recursion reaches it.
    S.WriteInteger(StoredCount(List));
    for (const T2DElement *e : List) {
        const uint8_t code = KindCode(e);
        if (!code)
            continue;
        S.WriteByte(code);
        switch (code) {
        case kcLine: {
            const auto *l = static_cast<const T2DLine *>(e);
            S.WritePoint(l->Pos1);
            S.WritePoint(l->Pos2);
            break;
        }
        case kcCircle:
        case kcCircleDir: {
            const auto *c = static_cast<const T2DCircle *>(e);
            S.WritePoint(c->Center);
            S.WriteDouble(c->CirRadius);
            break;
        }
        // The centre goes first, unlike in the T2DArc constructor, where it comes after the end
        // points. ReadStreamList reads in this same order.
        case kcArc: {
            const auto *a = static_cast<const T2DArc *>(e);
            S.WritePoint(a->Center);
            S.WritePoint(a->Pos1);
            S.WritePoint(a->Pos2);
            S.WriteBool(a->ArcDir);
            break;
        }
        case kcEllipse: {
            const auto *el = static_cast<const T2DEllipse *>(e);
            S.WritePoint(el->Center);
            S.WriteDouble(el->MajorRadius);
            S.WriteDouble(el->MinorRadius);
            S.WriteDouble(el->MajorAxisAngle);
            break;
        }
        case kcList:
            WriteStreamList(S, *static_cast<const T2DElemList *>(e));
            break;
        }
    }
}

// Appends the elements of one list and returns how many of the announced ones were left unread, 0
// when all were read. Payloads carry no length, so an unknown code cannot be skipped and ends the
// list. With a count of 5 and an unknown code at i = 2 the result is 3, which includes the unknown
// element itself.
int ReadStreamList(TExStream &S, T2DElemList &List, int Depth)
{
    // A zero or negative count skips the loop and returns 0.
    const int32_t n = S.ReadInteger();
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t code = S.ReadByte();
        switch (code) {
        case kcLine: {
            auto l = std::make_unique<T2DLine>();
            l->Pos1 = S.ReadPoint<T2DPoint>();
            l->Pos2 = S.ReadPoint<T2DPoint>();
            List.Add(std::move(l));
            break;
        }
        case kcCircle:
        case kcCircleDir: {
            auto c = std::make_unique<T2DCircle>();
            c->Center = S.ReadPoint<T2DPoint>();
            c->CirRadius = S.ReadDouble();
            // Recovers the direction from the code, the reverse of KindCode.
            c->Dir = code == kcCircleDir;
            List.Add(std::move(c));
            break;
        }
        case kcArc: {
            auto a = std::make_unique<T2DArc>();
            a->Center = S.ReadPoint<T2DPoint>();
            a->Pos1 = S.ReadPoint<T2DPoint>();
            a->Pos2 = S.ReadPoint<T2DPoint>();
            a->ArcDir = S.ReadBool();
            List.Add(std::move(a));
            break;
        }
        case kcEllipse: {
            auto el = std::make_unique<T2DEllipse>();
            el->Center = S.ReadPoint<T2DPoint>();
            el->MajorRadius = S.ReadDouble();
            el->MinorRadius = S.ReadDouble();
            el->MajorAxisAngle = S.ReadDouble();
            List.Add(std::move(el));
            break;
        }
        case kcList:
            if (Depth < MaxNesting) {
                // Its own unread count is not reported upward.
                auto sub = std::make_unique<T2DElemList>();
                // The sublist is filled before it is added, and its elements belong to it, not to
                // List.
                ReadStreamList(S, *sub, Depth + 1);
                List.Add(std::move(sub));
                break;
            }
            // A list nested past the limit is handled like an unknown code, which bounds the
            // recursion whatever the data says.
            [[fallthrough]];
        default:
            return n - i;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Binary node data

class TByteWriter
{
public:
    // Appends N bytes exactly as they lie in memory, so it suits only plain values without
    // pointers or padding.
    void Put(const void *P, size_t N)
    {
        const char *c = static_cast<const char *>(P);
        FBytes.insert(FBytes.end(), c, c + N);
    }
    void Byte(uint8_t V) { FBytes.push_back(char(V)); }
    void Int(int32_t V) { Put(&V, 4); }
    void Double(double V) { Put(&V, 8); }
    // Relies on T2DPoint being exactly two adjacent doubles, 16 bytes; another member there would
    // change the stored form. TByteReader::Point makes the same assumption.
    void Point(const T2DPoint &P) { Put(&P, 16); }
    const std::vector<char> &Bytes() const noexcept { return FBytes; }

private:
    std::vector<char> FBytes;
};

// Writes a list; sets HasColor when an element at any depth has a colour of
// its own.
void WriteBinaryList(TByteWriter &W, const T2DElemList &List, bool &HasColor)
{
    // Sizes follow from the fields: a line takes 1 + 32 = 33 bytes, a circle 25, an arc 50 and an
    // ellipse 41. A list holding one line is thus 4 + 33 = 37 bytes.
    W.Int(StoredCount(List));
    for (const T2DElement *e : List) {
        const uint8_t code = KindCode(e);
        if (!code)
            continue;
        // Only the flag is raised here. It is passed by reference through the recursion and never
        // reset, so one coloured element is enough for the caller to see it.
        if (e->Color() != NoElementColor)
            HasColor = true;
        W.Byte(code);
        switch (code) {
        case kcLine: {
            const auto *l = static_cast<const T2DLine *>(e);
            W.Point(l->Pos1);
            W.Point(l->Pos2);
            break;
        }
        case kcCircle:
        case kcCircleDir: {
            const auto *c = static_cast<const T2DCircle *>(e);
            W.Point(c->Center);
            W.Double(c->CirRadius);
            break;
        }
        case kcArc: {
            const auto *a = static_cast<const T2DArc *>(e);
            W.Point(a->Center);
            W.Point(a->Pos1);
            W.Point(a->Pos2);
            W.Byte(a->ArcDir ? 1 : 0);
            break;
        }
        case kcEllipse: {
            const auto *el = static_cast<const T2DEllipse *>(e);
            W.Point(el->Center);
            W.Double(el->MajorRadius);
            W.Double(el->MinorRadius);
            W.Double(el->MajorAxisAngle);
            break;
        }
        case kcList:
            WriteBinaryList(W, *static_cast<const T2DElemList *>(e), HasColor);
            break;
        }
    }
}

// Reads from a block of bytes without ever passing its end.
class TByteReader
{
public:
    TByteReader(const char *AData, size_t ASize) noexcept : FPos(AData), FEnd(AData + ASize) {}

    // Cannot go negative, because FPos moves only after a check against this value; the cast to
    // size_t depends on that.
    size_t Left() const noexcept { return size_t(FEnd - FPos); }
    bool Get(void *P, size_t N) noexcept
    {
        // On a short block nothing is copied and the position stays put, so the target keeps its
        // previous value.
        if (Left() < N)
            return false;
        std::memcpy(P, FPos, N);
        FPos += N;
        return true;
    }
    bool Skip(size_t N) noexcept
    {
        if (Left() < N)
            return false;
        FPos += N;
        return true;
    }
    bool Point(T2DPoint &P) noexcept { return Get(&P, 16); }
    bool Double(double &V) noexcept { return Get(&V, 8); }

private:
    const char *FPos;
    const char *FEnd;
};

// Reads one list into List. False when the data ended inside an element:
// the reading then stops at every level (complete elements stay appended).
bool ReadBinaryList(TByteReader &R, T2DElemList &List, int Depth)
{
    // A negative count reads no elements and still returns true, as an empty list does.
    int32_t n = 0;
    if (!R.Get(&n, 4))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t kind = 0;
        if (!R.Get(&kind, 1))
            return false;
        const uint8_t code = kind & 0x7F;
        const bool prefix = (kind & ColorPrefixFlag) != 0;
        // The element is created before its prefix and geometry are read, so the colour has
        // somewhere to go. Until List.Add takes it, e owns it and any early return frees it.
        std::unique_ptr<T2DElement> e;
        switch (code) {
        case kcLine: e = std::make_unique<T2DLine>(); break;
        case kcCircle:
        case kcCircleDir: e = std::make_unique<T2DCircle>(); break;
        case kcArc: e = std::make_unique<T2DArc>(); break;
        case kcEllipse: e = std::make_unique<T2DEllipse>(); break;
        case kcList:
            if (Depth < MaxNesting) {
                e = std::make_unique<T2DElemList>();
                break;
            }
            return true;
        default:
            return true;   // no element kind: this list ends here
        }
        if (prefix) {
            int32_t color = 0;
            // The prefix is 20 bytes: 4 are read as the colour and the other 16 skipped. Without
            // the skip, the geometry would be read from the wrong place.
            if (!R.Get(&color, 4) || !R.Skip(ColorPrefixSize - 4))
                return false;
            e->SetColor(uint32_t(color));
        }
        bool complete = true;
        switch (code) {
        case kcLine: {
            auto *l = static_cast<T2DLine *>(e.get());
            // The && chain stops at the first field that does not fit, leaving the later ones at
            // their defaults; the element is then discarded below.
            complete = R.Point(l->Pos1) && R.Point(l->Pos2);
            break;
        }
        case kcCircle:
        case kcCircleDir: {
            auto *c = static_cast<T2DCircle *>(e.get());
            complete = R.Point(c->Center) && R.Double(c->CirRadius);
            c->Dir = code == kcCircleDir;
            break;
        }
        case kcArc: {
            auto *a = static_cast<T2DArc *>(e.get());
            uint8_t dir = 0;
            complete = R.Point(a->Center) && R.Point(a->Pos1) && R.Point(a->Pos2) && R.Get(&dir, 1);
            a->ArcDir = dir != 0;
            break;
        }
        case kcEllipse: {
            auto *el = static_cast<T2DEllipse *>(e.get());
            complete = R.Point(el->Center) && R.Double(el->MajorRadius) && R.Double(el->MinorRadius) &&
                       R.Double(el->MajorAxisAngle);
            break;
        }
        case kcList:
            complete = ReadBinaryList(R, *static_cast<T2DElemList *>(e.get()), Depth + 1);
            break;
        }
        // The unfinished element dies with e. For a nested list that includes everything already
        // read into it, so after a cut inside a sublist the outer list keeps only the elements
        // before that sublist.
        if (!complete)
            return false;
        List.Add(std::move(e));
    }
    return true;
}

} // namespace

// ===========================================================================

void LoadElemListFromXml(TXmlNode Node, T2DElemList &List, bool Clear)
{
    // Clearing comes before the null check, so loading from a null node with Clear set leaves an
    // empty list rather than the old contents.
    if (Clear)
        List.Clear();
    if (!Node)
        return;
    // Elements are appended in the order of the children, and children with other names are passed
    // over. The name comparison is case-sensitive.
    for (TXmlNode child : Node) {
        const char *name = child.Handle().name();
        if (std::strcmp(name, "L") == 0) {
            auto l = std::make_unique<T2DLine>();
            l->Pos1 = T2DPoint{child.ReadFloat("x1", 0), child.ReadFloat("y1", 0)};
            l->Pos2 = T2DPoint{child.ReadFloat("x2", 0), child.ReadFloat("y2", 0)};
            List.Add(std::move(l));
        } else if (std::strcmp(name, "C") == 0) {
            auto c = std::make_unique<T2DCircle>();
            c->Center = T2DPoint{child.ReadFloat("x", 0), child.ReadFloat("y", 0)};
            c->CirRadius = child.ReadFloat("Rad", 0);
            List.Add(std::move(c));
        } else if (std::strcmp(name, "A") == 0) {
            auto a = std::make_unique<T2DArc>();
            a->Center = T2DPoint{child.ReadFloat("Cx", 0), child.ReadFloat("Cy", 0)};
            a->Pos1 = T2DPoint{child.ReadFloat("x1", 0), child.ReadFloat("y1", 0)};
            a->Pos2 = T2DPoint{child.ReadFloat("x2", 0), child.ReadFloat("y2", 0)};
            a->ArcDir = child.ReadBool("Dir", false);
            List.Add(std::move(a));
        }
    }
}

// Adds the elements as children of Node and leaves any children already there alone. Null slots
// are skipped because SaveXmlElement takes a reference.
void SaveElemListToXml(TXmlNode Node, const T2DElemList &List)
{
    if (!Node)
        return;
    for (const T2DElement *e : List)
        if (e)
            SaveXmlElement(Node, *e);
}

// Returns the number of top-level elements left unread, 0 when the list was read in full. Elements
// read before the stop stay in List.
int ReadElemListFromStream(TExStream &Stream, T2DElemList &List, bool Clear)
{
    if (Clear)
        List.Clear();
    return ReadStreamList(Stream, List, 0);
}

void WriteElemListToStream(TExStream &Stream, const T2DElemList &List)
{
    WriteStreamList(Stream, List);
}

// Builds the whole block in memory and hands it to the node in one call. An empty list still gives
// 4 bytes, the zero count.
void SaveElemListToXBS(TXBSNode *Node, const T2DElemList &List)
{
    if (!Node)
        return;
    TByteWriter w;
    bool hasColor = false;
    WriteBinaryList(w, List, hasColor);
    // The colour block has no marker or count: the loader recognises it by the bytes left after
    // the tree. It must therefore hold one entry for every stored top-level element, in list
    // order, including NoElementColor for uncoloured ones. With three elements and only the second
    // coloured, it is 12 bytes.
    if (hasColor)
        for (const T2DElement *e : List)
            if (KindCode(e))
                w.Int(int32_t(e->Color()));
    const std::vector<char> &bytes = w.Bytes();
    Node->SetData(bytes.data(), int(bytes.size()));
}

void LoadElemListFromXBS(const TXBSNode *Node, T2DElemList &List, bool Clear)
{
    if (Clear)
        List.Clear();
    // Four bytes hold a count and no element, so there is nothing to append.
    if (!Node || Node->DataSize() <= 4)
        return;
    std::vector<char> data(size_t(Node->DataSize()));
    Node->GetData(data.data(), int(data.size()));
    TByteReader r(data.data(), data.size());
    // Remembers where the new elements start, so that with Clear false the colour block is matched
    // to them and not to elements already in the list.
    const int first = List.Count();
    // After a cut inside an element the position no longer marks the start of the colour block, so
    // colours are not read; the complete elements stay.
    if (!ReadBinaryList(r, List, 0))
        return;
    // The colour block: one colour per element this call appended, as far as
    // the data goes.
    for (int i = first; i < List.Count() && r.Left() >= 4; ++i) {
        int32_t color = 0;
        // The result needs no check, as the loop condition has just ensured 4 bytes. A colour from
        // this block replaces one set by a prefix.
        r.Get(&color, 4);
        if (T2DElement *e = List.Objects(i))
            e->SetColor(uint32_t(color));
    }
}
