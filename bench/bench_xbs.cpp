// Structured binary documents: saving and loading a door library of about a
// million nodes, uncompressed and compressed, against peers doing the same job
// on the same content: msgpack-cxx packing and unpacking an equivalent tree,
// pugixml parsing an equivalent XML in place (a comparison of formats, text
// against binary, not of two readers of one format), zlib deflating the same
// body bytes at the same level, and, for the compressed load, libdeflate
// inflating the body followed by our plain parse of it. The doors' values are
// drawn at random within realistic ranges, so the body compresses about as a
// real library does, not many times better. Every benchmark runs its work
// twice before measuring, so that first-touch page faults and cold caches are
// not reported as its time, and checks what it made on every run against the
// inputs; the ratios are of CPU time.
#include "BenchRatio.h"

#include "core/XBSFormat.h"

#include "platform/Classes.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>
#include <pugixml.hpp>
#include <zlib.h>
#ifdef TV_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// One door of the library: about 45 nodes over 30 distinct names.
struct Door
{
    // Made as 1000 + 7 * index + 0..6, so ids rise strictly and never repeat: door 0 gets 1000 to
    // 1006, door 1 gets 1007 to 1013.
    int id;
    std::string name;
    int kind;
    double width, height, thickness;
    std::string material;
    int color;
    // A day number with the time of day as its fraction, in whole seconds: a draw of 43200 out of
    // 86400 adds 0.5.
    double created;
    bool visible;
    struct Profile
    {
        std::string name;
        double offset, angle;
        int code;
    } profiles[4];
    struct Fitting
    {
        int type;
        double x, y;
    } fittings[3];
    std::string glass;
    int hinges;
};

// The terms follow FillDoc: the door itself, ten values up to Visible, the Profiles group, four
// profiles of one node and four values, the Fittings group, three fittings of one node and three
// values, then Glass and Hinges. That makes 47, and a value added to FillDoc must be added here
// too.
constexpr int kNodesPerDoor = 1 + 10 + 1 + 4 * 5 + 1 + 3 * 4 + 2;
// Integer division rounds down: 1,000,000 / 47 gives 21,276 doors, or 999,972 nodes by this count,
// before the root.
constexpr int kDoors = 1000000 / kNodesPerDoor;

// Draws the doors from which the document, the msgpack tree and the XML are all built. The draws
// depend on their order, so a new one in the middle changes every value after it, and with them
// the sizes and compression ratios reported.
std::vector<Door> MakeDoors()
{
    static const char *materials[] = {"MDF 19", "Oak veneer", "Glass 4mm", "Aluminium", "Pine", "Walnut",
                                      "Ash lacquered", "Beech", "HPL white", "Cherry"};
    static const char *words[] = {"Classic", "Modern", "Shaker", "Arch", "Frame", "Flat", "Raised", "Cathedral",
                                  "Mission", "Slab", "Lattice", "Country"};
    // A fixed seed repeats the same sequence at each start, so figures from two runs are about the
    // same content.
    std::mt19937 rng(2024);
    // Gives 0 to n - 1. n must be above zero, as it is the divisor.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Sizes in tenths of a millimetre, angles in hundredths of a degree.
    auto tenths = [&](int lo, int hi) { return (lo * 10 + pick((hi - lo) * 10 + 1)) / 10.0; };
    std::vector<Door> doors(kDoors);
    for (int i = 0; i < kDoors; ++i) {
        Door &d = doors[size_t(i)];
        d.id = 1000 + i * 7 + pick(7);
        d.name = std::string(words[pick(12)]) + " " + words[pick(12)] + " " + std::to_string(pick(100000));
        d.kind = pick(5);
        d.width = tenths(250, 1200);
        d.height = tenths(300, 2400);
        // One of 16, 18, 20 and 22.
        d.thickness = 16 + pick(4) * 2;
        d.material = materials[pick(10)];
        // The mask keeps the low 24 bits, so the value fits an int and is never negative.
        d.color = int(rng() & 0xFFFFFF);
        d.created = 43000.0 + pick(3000) + pick(86400) / 86400.0;
        // False only for a draw of 0, about one door in seven.
        d.visible = pick(7) != 0;
        for (int p = 0; p < 4; ++p)
            d.profiles[p] = {"Profile " + std::to_string(pick(400)), tenths(0, 60), pick(36000) / 100.0,
                             100 + pick(900)};
        for (int f = 0; f < 3; ++f)
            d.fittings[f] = {1 + pick(9), tenths(20, 1100), tenths(20, 2300)};
        // Two of the three draws are non-zero, so about two doors in three are clear.
        d.glass = pick(3) ? "clear" : "frosted";
        d.hinges = 2 + pick(4);
    }
    return doors;
}

// Builds the doors on the first call and hands out the same vector afterwards. The checks also
// take their expected door count from it.
const std::vector<Door> &Doors()
{
    static const std::vector<Door> doors = MakeDoors();
    return doors;
}

// Reads the bytes as UTF-8. The names and materials drawn above are plain ASCII, so each character
// stays one byte in the peers' inputs.
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

// Writes every door into the document in a fixed order of names. BuildMsgTree and MakeXml repeat
// the same names, order and values by hand, so a field changed here has to be changed in both, or
// the formats no longer carry equal content.
void FillDoc(TXBSDoc &doc)
{
    doc.SetName("DoorLibrary");
    for (const Door &d : Doors()) {
        TXBSNode *n = doc.NodeNew("Door");
        n->WriteInteger("Id", d.id);
        n->WriteString("Name", Q(d.name));
        // Kinds run from 0 to 4, so the value never equals the -1 passed as the third argument.
        n->WriteInteger("Kind", d.kind, -1);
        n->WriteFloat("Width", d.width);
        n->WriteFloat("Height", d.height);
        n->WriteFloat("Thickness", d.thickness);
        n->WriteString("Material", Q(d.material));
        n->WriteInteger("Color", d.color);
        n->WriteDateTime("Created", d.created);
        // The third argument is the opposite of the value, so the two differ for visible and
        // hidden doors alike.
        n->WriteBool("Visible", d.visible, !d.visible);
        TXBSNode *profiles = n->NodeNew("Profiles");
        for (const Door::Profile &p : d.profiles) {
            TXBSNode *pn = profiles->NodeNew("Profile");
            pn->WriteString("Name", Q(p.name));
            pn->WriteFloat("Offset", p.offset);
            pn->WriteFloat("Angle", p.angle);
            pn->WriteInteger("Code", p.code);
        }
        TXBSNode *fittings = n->NodeNew("Fittings");
        for (const Door::Fitting &f : d.fittings) {
            TXBSNode *fn = fittings->NodeNew("Fitting");
            fn->WriteInteger("Type", f.type);
            fn->WriteFloat("X", f.x);
            fn->WriteFloat("Y", f.y);
        }
        n->WriteString("Glass", Q(d.glass));
        n->WriteInteger("Hinges", d.hinges);
    }
}

// The same tree as msgpack objects: a group is a map from names to values,
// repeated children are arrays of maps.
struct MsgTree
{
    // Owns the strings, map entries and array slots that root points to, so the two are kept in
    // one struct and the zone has to live as long as root is used.
    msgpack::zone zone;
    msgpack::object root;
};

// Builds the tree by hand in the zone, from the doors inwards, so that the pack benchmark times
// only the packing of a finished tree, as the save times only the writing of a finished document.
// Returns a heap object that Inputs holds for the rest of the run.
MsgTree *BuildMsgTree()
{
    auto *t = new MsgTree;
    msgpack::zone &z = t->zone;
    // Given the zone, the object gets its own copy of the characters. Without it, the object would
    // only point at the string passed in.
    auto str = [&](const std::string &s) { return msgpack::object(s, z); };
    auto kv = [&](msgpack::object_kv *p, const char *k, msgpack::object v) {
        // The key is made from a temporary string, so it too needs the copy in the zone to stay
        // valid after this statement.
        p->key = msgpack::object(std::string(k), z);
        p->val = v;
    };
    // Allocates n entries without filling them. The caller must set all n, since packing walks the
    // full size. Copies of the returned object are shallow and share the same entries.
    auto map = [&](uint32_t n) {
        msgpack::object o;
        o.type = msgpack::type::MAP;
        o.via.map.size = n;
        o.via.map.ptr = static_cast<msgpack::object_kv *>(z.allocate_align(sizeof(msgpack::object_kv) * n));
        return o;
    };
    auto arr = [&](uint32_t n) {
        msgpack::object o;
        o.type = msgpack::type::ARRAY;
        o.via.array.size = n;
        o.via.array.ptr = static_cast<msgpack::object *>(z.allocate_align(sizeof(msgpack::object) * n));
        return o;
    };
    const std::vector<Door> &doors = Doors();
    msgpack::object list = arr(uint32_t(doors.size()));
    for (size_t i = 0; i < doors.size(); ++i) {
        const Door &d = doors[i];
        // The 14 entries are the ten values up to Visible, then Profiles, Fittings, Glass and
        // Hinges. The p++ below must run exactly 14 times: one more writes past the entries, one
        // fewer leaves an entry unset.
        msgpack::object m = map(14);
        msgpack::object_kv *p = m.via.map.ptr;
        kv(p++, "Id", msgpack::object(d.id));
        kv(p++, "Name", str(d.name));
        kv(p++, "Kind", msgpack::object(d.kind));
        kv(p++, "Width", msgpack::object(d.width));
        kv(p++, "Height", msgpack::object(d.height));
        kv(p++, "Thickness", msgpack::object(d.thickness));
        kv(p++, "Material", str(d.material));
        kv(p++, "Color", msgpack::object(d.color));
        kv(p++, "Created", msgpack::object(d.created));
        kv(p++, "Visible", msgpack::object(d.visible));
        msgpack::object profiles = arr(4);
        for (int k = 0; k < 4; ++k) {
            msgpack::object pm = map(4);
            kv(&pm.via.map.ptr[0], "Name", str(d.profiles[k].name));
            kv(&pm.via.map.ptr[1], "Offset", msgpack::object(d.profiles[k].offset));
            kv(&pm.via.map.ptr[2], "Angle", msgpack::object(d.profiles[k].angle));
            kv(&pm.via.map.ptr[3], "Code", msgpack::object(d.profiles[k].code));
            profiles.via.array.ptr[k] = pm;
        }
        kv(p++, "Profiles", profiles);
        msgpack::object fittings = arr(3);
        for (int k = 0; k < 3; ++k) {
            msgpack::object fm = map(3);
            kv(&fm.via.map.ptr[0], "Type", msgpack::object(d.fittings[k].type));
            kv(&fm.via.map.ptr[1], "X", msgpack::object(d.fittings[k].x));
            kv(&fm.via.map.ptr[2], "Y", msgpack::object(d.fittings[k].y));
            fittings.via.array.ptr[k] = fm;
        }
        kv(p++, "Fittings", fittings);
        kv(p++, "Glass", str(d.glass));
        kv(p++, "Hinges", msgpack::object(d.hinges));
        // Copies only the type, size and pointer; the entries stay where they are in the zone.
        list.via.array.ptr[i] = m;
    }
    // A map of one entry whose value is the array of doors. MsgpackUnpack checks for exactly this
    // shape.
    t->root = map(1);
    kv(t->root.via.map.ptr, "Doors", list);
    return t;
}

// Writes the doors as one line of XML, with an element for each node of the document and no
// attributes or white space between elements, so the parser meets no padding that the binary
// formats lack.
std::string MakeXml()
{
    std::string x;
    // Room taken at the start, so that the text is not copied again and again as it grows.
    x.reserve(64 * 1024 * 1024);
    // The value goes in as it stands, without escaping. That holds because the word and material
    // lists contain no '<' or '&'; an entry with one of them would break the XML.
    auto el = [&](const char *name, const std::string &v) {
        x += '<';
        x += name;
        x += '>';
        x += v;
        x += "</";
        x += name;
        x += '>';
    };
    auto num = [](double v) {
        char b[32];
        // Fifteen significant digits keep short decimals short: 0.1 is written as 0.1, where
        // seventeen digits would give 0.10000000000000001 and swell the text. The longest result,
        // with sign, point and exponent, fits the 32 characters.
        std::snprintf(b, sizeof b, "%.15g", v);
        return std::string(b);
    };
    x += "<DoorLibrary>";
    for (const Door &d : Doors()) {
        x += "<Door>";
        el("Id", std::to_string(d.id));
        el("Name", d.name);
        el("Kind", std::to_string(d.kind));
        el("Width", num(d.width));
        el("Height", num(d.height));
        el("Thickness", num(d.thickness));
        el("Material", d.material);
        el("Color", std::to_string(d.color));
        el("Created", num(d.created));
        el("Visible", d.visible ? "true" : "false");
        x += "<Profiles>";
        for (const Door::Profile &p : d.profiles) {
            x += "<Profile>";
            el("Name", p.name);
            el("Offset", num(p.offset));
            el("Angle", num(p.angle));
            el("Code", std::to_string(p.code));
            x += "</Profile>";
        }
        x += "</Profiles><Fittings>";
        for (const Door::Fitting &f : d.fittings) {
            x += "<Fitting>";
            el("Type", std::to_string(f.type));
            el("X", num(f.x));
            el("Y", num(f.y));
            x += "</Fitting>";
        }
        x += "</Fittings>";
        el("Glass", d.glass);
        el("Hinges", std::to_string(d.hinges));
        x += "</Door>";
    }
    x += "</DoorLibrary>";
    return x;
}

// Shared inputs, made once.
struct Inputs
{
    TXBSDoc doc;
    int64_t nodes = 0;
    QByteArray plain;        // saved uncompressed
    QByteArray compressed;   // saved compressed
    std::string body;        // the uncompressed body (after the 5-byte header)
    std::string deflated;    // zlib of the body
    MsgTree *msg = nullptr;
    std::string packed;
    std::string xml;

    // The order matters: the document is filled first, both saves come next, and body and deflated
    // are cut from their results. Nothing called from here may use In(), and so neither Counters
    // nor Inflated, because the static object behind In() is still being built.
    Inputs()
    {
        FillDoc(doc);
        // The 1 stands for the document itself on top of its recursive count. The loads count in
        // the same way, so the totals can be compared.
        nodes = 1 + doc.RecursiveCount();
        // The first saves of the process are the cold figures of the saves.
        plain = ColdCall("save, 1M nodes", "BM_XBS_Save", [&] { return doc.RawByteStr(); });
        // Switched on for this one save and off again below, since the document is shared by the
        // save benchmarks.
        doc.SetCompress(true);
        compressed = ColdCall("compressed save, 1M nodes", "BM_XBS_SaveCompressed", [&] { return doc.RawByteStr(); });
        doc.SetCompress(false);
        // Skips the 5-byte header, so that zlib and libdeflate work on the body alone.
        body.assign(plain.constData() + 5, size_t(plain.size() - 5));
        deflated.assign(compressed.constData() + 5, size_t(compressed.size() - 5));
        msg = BuildMsgTree();
        msgpack::sbuffer sb;
        msgpack::pack(sb, msg->root);
        packed.assign(sb.data(), sb.size());
        xml = MakeXml();
    }
};

// Built on the first call, which is slow: it makes the doors, saves twice and builds the peers'
// inputs. main calls it before any load is timed.
Inputs &In()
{
    static Inputs in;
    return in;
}

// Adds the rates to a result. The bytes are those of one iteration and are multiplied here by the
// iterations run. The compressed benchmarks pass the uncompressed size, so that their throughput
// compares with the plain ones.
void Counters(benchmark::State &state, int64_t bytes)
{
    state.counters["nodes/s"] = benchmark::Counter(double(In().nodes), benchmark::Counter::kIsIterationInvariantRate);
    // The node count needs no such product, as its flag makes the library scale it by the
    // iterations before dividing by the time.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// What zlib inflates Z to (the body's size at most): the checks' reference
// inflater, never timed.
std::string Inflated(const char *Z, size_t Size)
{
    // The buffer is exactly as large as the body. A stream that inflates to more makes uncompress
    // fail, and the empty string returned then cannot match the body; a shorter result is cut to
    // its length and differs as well.
    std::string out(In().body.size(), '\0');
    uLongf len = uLong(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len, reinterpret_cast<const Bytef *>(Z), uLong(Size)) != Z_OK)
        return {};
    out.resize(len);
    return out;
}

// Times the save into a fresh memory stream. The loop repeats the steps of work without the copy
// into saved, which serves only the check and would otherwise count as saving time; the extra call
// after the loop makes the bytes to compare.
void BM_XBS_Save(benchmark::State &state)
{
    TXBSDoc &doc = In().doc;
    // Set here rather than assumed, because the document is shared with the compressed save.
    doc.SetCompress(false);
    QByteArray saved;
    auto work = [&] {
        TMemoryStream ms;
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Memory());
        // A deep copy, needed because the stream and its memory are gone when work returns.
        saved = QByteArray(static_cast<const char *>(ms.Memory()), qsizetype(ms.Size()));
    };
    WarmUp(work);
    for (auto _ : state) {
        TMemoryStream ms;
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Memory());
    }
    work();
    BenchExpect(state, saved == In().plain, "the saved bytes differ");
    Counters(state, In().plain.size());
}

// One whole load for the cold figures in main. It returns the count so that main can tell a wrong
// load from a good one before the benchmarks start.
int64_t LoadedNodes(const QByteArray &bytes)
{
    TXBSDoc doc;
    TPointerStream ps(bytes.constData(), bytes.size());
    doc.LoadFromStream(ps);
    return 1 + doc.RecursiveCount();
}

void BM_XBS_Load(benchmark::State &state)
{
    const QByteArray &bytes = In().plain;
    int64_t nodes = 0;
    // The document is local, so each timed pass includes freeing the tree as well as building it.
    // The msgpack and pugixml passes free their results inside the timed work too.
    auto work = [&] {
        TXBSDoc doc;
        TPointerStream ps(bytes.constData(), bytes.size());
        doc.LoadFromStream(ps);
        benchmark::DoNotOptimize(nodes = 1 + doc.RecursiveCount());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, nodes == In().nodes, "the loaded tree differs");
    Counters(state, In().plain.size());
}

// Laid out as the plain save, but checked by inflating the result: this tests that the content
// comes back, whatever compressed bytes stand for it.
void BM_XBS_SaveCompressed(benchmark::State &state)
{
    TXBSDoc &doc = In().doc;
    doc.SetCompress(true);
    QByteArray saved;
    auto work = [&] {
        TMemoryStream ms;
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Memory());
        saved = QByteArray(static_cast<const char *>(ms.Memory()), qsizetype(ms.Size()));
    };
    WarmUp(work);
    for (auto _ : state) {
        TMemoryStream ms;
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Memory());
    }
    work();
    BenchExpect(state, Inflated(saved.constData() + 5, size_t(saved.size() - 5)) == In().body,
                "the saved body does not inflate to the document");
    // Leaves the shared document uncompressed, as Inputs left it.
    doc.SetCompress(false);
    Counters(state, In().plain.size());
}

// The new document is not told that the data is compressed; the setting is made only on the saving
// side.
void BM_XBS_LoadCompressed(benchmark::State &state)
{
    const QByteArray &bytes = In().compressed;
    int64_t nodes = 0;
    auto work = [&] {
        TXBSDoc doc;
        TPointerStream ps(bytes.constData(), bytes.size());
        doc.LoadFromStream(ps);
        benchmark::DoNotOptimize(nodes = 1 + doc.RecursiveCount());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, nodes == In().nodes, "the loaded tree differs");
    Counters(state, In().plain.size());
}

void BM_Msgpack_Pack(benchmark::State &state)
{
    const msgpack::object &root = In().msg->root;
    std::string last;
    auto work = [&] {
        msgpack::sbuffer sb;
        msgpack::pack(sb, root);
        benchmark::DoNotOptimize(sb.data());
        // Handed out by move, so returning the buffer adds no copy of the packed bytes to the
        // timed work.
        return sb;
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    // Kept in a variable because the string_view in the check points into it.
    const msgpack::sbuffer sb = work();
    BenchExpect(state, std::string_view(sb.data(), sb.size()) == In().packed, "the packed bytes differ");
    Counters(state, int64_t(In().packed.size()));
}

// Unpacks the packed tree, its strings copied into the zone or, ZeroCopy,
// pointing into the packed bytes; checks the doors unpacked.
void MsgpackUnpack(benchmark::State &state, bool ZeroCopy)
{
    const std::string &packed = In().packed;
    // Answers true for every string, which makes the unpacker refer to the packed bytes instead of
    // copying them. The packed bytes must then outlive the handle, as they do in the shared
    // inputs.
    const auto reference = [](msgpack::type::object_type, std::size_t, void *) { return true; };
    uint32_t doors = 0;
    auto work = [&] {
        msgpack::object_handle oh = ZeroCopy ? msgpack::unpack(packed.data(), packed.size(), reference)
                                             : msgpack::unpack(packed.data(), packed.size());
        const msgpack::object &root = oh.get();
        // The shape is tested before the size is read, since the union members mean something only
        // for the matching type. Another shape gives 0, which fails the check below.
        doors = root.type == msgpack::type::MAP && root.via.map.size == 1 &&
                        root.via.map.ptr[0].val.type == msgpack::type::ARRAY
                    ? root.via.map.ptr[0].val.via.array.size
                    : 0;
        benchmark::DoNotOptimize(doors);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, doors == Doors().size(), "the unpacked tree differs");
    Counters(state, int64_t(packed.size()));
}

void BM_Msgpack_Unpack(benchmark::State &state)
{
    MsgpackUnpack(state, false);
}

void BM_Msgpack_UnpackZeroCopy(benchmark::State &state)
{
    MsgpackUnpack(state, true);
}

void BM_Pugixml_Parse(benchmark::State &state)
{
    // In place, as pugixml recommends for speed: the parser writes into a
    // copy of the text, which is made outside the timed part.
    const std::string &xml = In().xml;
    // Lives outside work because the parsed document keeps pointers into it.
    std::vector<char> buffer(xml.size());
    size_t doors = 0;
    auto work = [&] {
        pugi::xml_document d;
        d.load_buffer_inplace(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(d.first_child());
        // The first child is the DoorLibrary element and its children are the doors. If there is
        // no such element, the range is empty and the count is 0.
        doors = size_t(std::distance(d.first_child().begin(), d.first_child().end()));
    };
    // The parse overwrites the text, so each call of work needs a fresh copy first. This is why
    // the warm-up is a single call written out here, and not WarmUp, which would parse the altered
    // text again.
    std::memcpy(buffer.data(), xml.data(), xml.size());
    work();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(buffer.data(), xml.data(), xml.size());
        state.ResumeTiming();
        work();
    }
    BenchExpect(state, doors == Doors().size(), "the parsed tree differs");
    Counters(state, int64_t(xml.size()));
}

void BM_Zlib_Deflate(benchmark::State &state)
{
    // Into a buffer left uninitialised, as the save's own.
    const std::string &body = In().body;
    std::string last;
    auto work = [&] {
        // The largest size that deflating this many bytes can need, so the output always fits.
        // compress2 then sets len to the bytes written, and only those go into the returned
        // string.
        uLongf len = compressBound(uLong(body.size()));
        // Plain new leaves the bytes unset, whereas std::make_unique would clear the whole buffer
        // within the timed work.
        std::unique_ptr<Bytef[]> out(new Bytef[len]);
        compress2(out.get(), &len, reinterpret_cast<const Bytef *>(body.data()), uLong(body.size()),
                  Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.get());
        return std::string(reinterpret_cast<const char *>(out.get()), len);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    last = work();
    BenchExpect(state, Inflated(last.data(), last.size()) == body, "the deflated body does not inflate back");
    Counters(state, int64_t(body.size()));
}

#ifdef TV_HAVE_LIBDEFLATE
// The peer of the compressed load: the body inflated by libdeflate (told
// the size, which the file does not tell a reader), then parsed as a plain
// document; its buffer is allocated per load, as the load's own.
void BM_Libdeflate_InflateAndParse(benchmark::State &state)
{
    const std::string &body = In().body;
    const std::string &z = In().deflated;
    // Made once and reused, so its allocation is not part of the timed work.
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    int64_t nodes = 0;
    auto work = [&] {
        std::unique_ptr<char[]> out(new char[5 + body.size()]);
        // The header of the uncompressed save goes in front of the inflated body, so that the
        // buffer reads as a complete plain document.
        std::memcpy(out.get(), In().plain.constData(), 5);
        size_t len = 0;
        libdeflate_zlib_decompress(d, z.data(), z.size(), out.get() + 5, body.size(), &len);
        // Declared after the buffer and therefore destroyed before it.
        TXBSDoc doc;
        TPointerStream ps(out.get(), int64_t(5 + len));
        doc.LoadFromStream(ps);
        benchmark::DoNotOptimize(nodes = 1 + doc.RecursiveCount());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    libdeflate_free_decompressor(d);
    BenchExpect(state, nodes == In().nodes, "the loaded tree differs");
    Counters(state, int64_t(body.size()));
}
BENCHMARK(BM_Libdeflate_InflateAndParse)->Unit(benchmark::kMillisecond);
#endif

// The function names registered here are the keys that ColdCall and PrintRatio are given as
// strings, so renaming a benchmark means changing those strings too; the compiler will not notice
// a mismatch.
BENCHMARK(BM_XBS_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Msgpack_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Msgpack_Unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Msgpack_UnpackZeroCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Deflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_LoadCompressed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds the inputs now, so that the cold loads below time only loading. It also puts the cold
    // saves ahead of them.
    In();
    // A count that differs ends the program with code 1 before any benchmark runs. If the plain
    // load already differs, the compressed one is not tried.
    if (ColdCall("load, 1M nodes", "BM_XBS_Load", [] { return LoadedNodes(In().plain); }) != In().nodes ||
        ColdCall("compressed load, 1M nodes", "BM_XBS_LoadCompressed", [] { return LoadedNodes(In().compressed); }) !=
            In().nodes)
        return 1;
    std::printf("document: %lld nodes, %lld bytes (%lld compressed, %.1f:1); msgpack %zu bytes; XML %zu bytes\n",
                static_cast<long long>(In().nodes), static_cast<long long>(In().plain.size()),
                static_cast<long long>(In().compressed.size()), double(In().plain.size()) / In().compressed.size(),
                In().packed.size(), In().xml.size());
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        std::printf("speed of ours / speed of the peer, CPU time (above 1 = faster than the peer)\n");
        PrintRatio(r, "save vs msgpack pack", "BM_XBS_Save", "BM_Msgpack_Pack", 1.0);
        PrintRatio(r, "load vs msgpack unpack", "BM_XBS_Load", "BM_Msgpack_Unpack", 1.0);
        PrintRatio(r, "load vs msgpack zero-copy unpack", "BM_XBS_Load", "BM_Msgpack_UnpackZeroCopy", 1.0);
        // Text against binary: how much the format saves, no goal.
        PrintRatio(r, "load vs pugixml in place (formats)", "BM_XBS_Load", "BM_Pugixml_Parse", 0);
        // A speed ratio of 0.83 allows our load about 1 / 0.83 = 1.2 times the peer's time.
        PrintRatio(r, "compressed load vs libdeflate + plain parse", "BM_XBS_LoadCompressed",
                   "BM_Libdeflate_InflateAndParse", 0.83);
        PrintRatio(r, "compressed save vs zlib deflate", "BM_XBS_SaveCompressed", "BM_Zlib_Deflate", 0.83);
    });
}
