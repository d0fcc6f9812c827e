// Structured binary documents: saving and loading a door library of about a
// million nodes, uncompressed and compressed, against peers doing the same job
// on the same content: msgpack-cxx packing and unpacking an equivalent tree,
// pugixml parsing an equivalent XML in place, and zlib and libdeflate on the
// same body bytes (the compressed load inflates with libdeflate where it is
// installed). Every benchmark runs its work twice before measuring, so that
// first-touch page faults and cold caches are not reported as its time; the
// ratios are of CPU time.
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
#include <string>
#include <vector>

namespace {

// One door of the library: about 45 nodes over 30 distinct names.
struct Door
{
    int id;
    std::string name;
    int kind;
    double width, height, thickness;
    std::string material;
    int color;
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

constexpr int kNodesPerDoor = 1 + 10 + 1 + 4 * 5 + 1 + 3 * 4 + 2;
constexpr int kDoors = 1000000 / kNodesPerDoor;

std::vector<Door> MakeDoors()
{
    static const char *materials[] = {"MDF 19", "Oak veneer", "Glass 4mm", "Aluminium", "Pine"};
    std::vector<Door> doors(kDoors);
    for (int i = 0; i < kDoors; ++i) {
        Door &d = doors[size_t(i)];
        d.id = 1000 + i;
        d.name = "Door " + std::to_string(i);
        d.kind = i % 5;
        d.width = 396.0 + (i % 300) * 0.5;
        d.height = 716.0 + (i % 900) * 0.25;
        d.thickness = 19;
        d.material = materials[i % 5];
        d.color = 0x00A0B0C0 + i;
        d.created = 45000.0 + i / 86400.0;
        d.visible = i % 7 != 0;
        for (int p = 0; p < 4; ++p)
            d.profiles[p] = {"Profile " + std::to_string(p + i % 11), p * 12.5 + i % 3, p * 90.0, 200 + p};
        for (int f = 0; f < 3; ++f)
            d.fittings[f] = {f + 1, 37.0 + f * 100, 22.5 + (i % 40)};
        d.glass = i % 3 ? "clear" : "frosted";
        d.hinges = 2 + i % 3;
    }
    return doors;
}

const std::vector<Door> &Doors()
{
    static const std::vector<Door> doors = MakeDoors();
    return doors;
}

QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

void FillDoc(TXBSDoc &doc)
{
    doc.SetName("DoorLibrary");
    for (const Door &d : Doors()) {
        TXBSNode *n = doc.NodeNew("Door");
        n->WriteInteger("Id", d.id);
        n->WriteString("Name", Q(d.name));
        n->WriteInteger("Kind", d.kind, -1);
        n->WriteFloat("Width", d.width);
        n->WriteFloat("Height", d.height);
        n->WriteFloat("Thickness", d.thickness);
        n->WriteString("Material", Q(d.material));
        n->WriteInteger("Color", d.color);
        n->WriteDateTime("Created", d.created);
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
    msgpack::zone zone;
    msgpack::object root;
};

MsgTree *BuildMsgTree()
{
    auto *t = new MsgTree;
    msgpack::zone &z = t->zone;
    auto str = [&](const std::string &s) { return msgpack::object(s, z); };
    auto kv = [&](msgpack::object_kv *p, const char *k, msgpack::object v) {
        p->key = msgpack::object(std::string(k), z);
        p->val = v;
    };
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
        list.via.array.ptr[i] = m;
    }
    t->root = map(1);
    kv(t->root.via.map.ptr, "Doors", list);
    return t;
}

std::string MakeXml()
{
    std::string x;
    x.reserve(64 * 1024 * 1024);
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

    Inputs()
    {
        FillDoc(doc);
        nodes = 1 + doc.RecursiveCount();
        plain = doc.RawByteStr();
        doc.SetCompress(true);
        compressed = doc.RawByteStr();
        doc.SetCompress(false);
        body.assign(plain.constData() + 5, size_t(plain.size() - 5));
        deflated.assign(compressed.constData() + 5, size_t(compressed.size() - 5));
        msg = BuildMsgTree();
        msgpack::sbuffer sb;
        msgpack::pack(sb, msg->root);
        packed.assign(sb.data(), sb.size());
        xml = MakeXml();
    }
};

Inputs &In()
{
    static Inputs in;
    return in;
}

void Counters(benchmark::State &state, int64_t bytes)
{
    state.counters["nodes/s"] = benchmark::Counter(double(In().nodes), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_XBS_Save(benchmark::State &state)
{
    TXBSDoc &doc = In().doc;
    doc.SetCompress(false);
    auto work = [&] {
        TMemoryStream ms;
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Memory());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, In().plain.size());
}

void BM_XBS_Load(benchmark::State &state)
{
    const QByteArray &bytes = In().plain;
    auto work = [&] {
        TXBSDoc doc;
        TPointerStream ps(bytes.constData(), bytes.size());
        doc.LoadFromStream(ps);
        benchmark::DoNotOptimize(doc.Count());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, In().plain.size());
}

void BM_XBS_SaveCompressed(benchmark::State &state)
{
    TXBSDoc &doc = In().doc;
    doc.SetCompress(true);
    auto work = [&] {
        TMemoryStream ms;
        doc.SaveToStream(ms);
        benchmark::DoNotOptimize(ms.Memory());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    doc.SetCompress(false);
    Counters(state, In().plain.size());
}

void BM_XBS_LoadCompressed(benchmark::State &state)
{
    const QByteArray &bytes = In().compressed;
    auto work = [&] {
        TXBSDoc doc;
        TPointerStream ps(bytes.constData(), bytes.size());
        doc.LoadFromStream(ps);
        benchmark::DoNotOptimize(doc.Count());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, In().plain.size());
}

void BM_Msgpack_Pack(benchmark::State &state)
{
    const msgpack::object &root = In().msg->root;
    auto work = [&] {
        msgpack::sbuffer sb;
        msgpack::pack(sb, root);
        benchmark::DoNotOptimize(sb.data());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, int64_t(In().packed.size()));
}

void BM_Msgpack_Unpack(benchmark::State &state)
{
    const std::string &packed = In().packed;
    auto work = [&] {
        msgpack::object_handle oh = msgpack::unpack(packed.data(), packed.size());
        benchmark::DoNotOptimize(oh.get().via.map.size);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, int64_t(packed.size()));
}

void BM_Pugixml_Parse(benchmark::State &state)
{
    // In place, as pugixml recommends for speed: the parser writes into a
    // copy of the text, which is made outside the timed part.
    const std::string &xml = In().xml;
    std::vector<char> buffer(xml.size());
    auto work = [&] {
        pugi::xml_document d;
        d.load_buffer_inplace(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(d.first_child());
    };
    std::memcpy(buffer.data(), xml.data(), xml.size());
    work();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(buffer.data(), xml.data(), xml.size());
        state.ResumeTiming();
        work();
    }
    Counters(state, int64_t(xml.size()));
}

void BM_Zlib_Deflate(benchmark::State &state)
{
    const std::string &body = In().body;
    auto work = [&] {
        uLongf len = compressBound(uLong(body.size()));
        std::vector<Bytef> out(len);
        compress2(out.data(), &len, reinterpret_cast<const Bytef *>(body.data()), uLong(body.size()), Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, int64_t(body.size()));
}

void BM_Zlib_Inflate(benchmark::State &state)
{
    const std::string &body = In().body;
    const std::string &z = In().deflated;
    auto work = [&] {
        // The size is known here, which a document reader can't know.
        std::unique_ptr<Bytef[]> out(new Bytef[body.size()]);
        uLongf len = uLong(body.size());
        uncompress(out.get(), &len, reinterpret_cast<const Bytef *>(z.data()), uLong(z.size()));
        benchmark::DoNotOptimize(out.get());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    Counters(state, int64_t(body.size()));
}

#ifdef TV_HAVE_LIBDEFLATE
void BM_Libdeflate_Inflate(benchmark::State &state)
{
    // The inflater the compressed load uses, given the size it needs.
    const std::string &body = In().body;
    const std::string &z = In().deflated;
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    std::unique_ptr<char[]> out(new char[body.size()]);
    auto work = [&] {
        size_t len = 0;
        libdeflate_zlib_decompress(d, z.data(), z.size(), out.get(), body.size(), &len);
        benchmark::DoNotOptimize(out.get());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    libdeflate_free_decompressor(d);
    Counters(state, int64_t(body.size()));
}
BENCHMARK(BM_Libdeflate_Inflate)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_XBS_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Msgpack_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Msgpack_Unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Deflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_LoadCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib_Inflate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The peers allocate through malloc.
    KeepFreedMemory();
    QCoreApplication app(argc, argv);
    In();
    std::printf("document: %lld nodes, %lld bytes (%lld compressed); msgpack %zu bytes; XML %zu bytes\n",
                static_cast<long long>(In().nodes), static_cast<long long>(In().plain.size()),
                static_cast<long long>(In().compressed.size()), In().packed.size(), In().xml.size());
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        std::printf("speed of ours / speed of the peer, CPU time (above 1 = faster than the peer)\n");
        PrintRatio(r, "save vs msgpack pack", "BM_XBS_Save", "BM_Msgpack_Pack", 1.0);
        PrintRatio(r, "load vs msgpack unpack", "BM_XBS_Load", "BM_Msgpack_Unpack", 1.0);
        PrintRatio(r, "load vs pugixml in place", "BM_XBS_Load", "BM_Pugixml_Parse", 1.0);
        PrintRatio(r, "compressed load vs zlib inflate", "BM_XBS_LoadCompressed", "BM_Zlib_Inflate", 0.83);
        // The compressed load inflates and then parses, the inflater alone
        // does not: this one tells how far the load is from its inflater.
        PrintRatio(r, "compressed load vs libdeflate inflate", "BM_XBS_LoadCompressed", "BM_Libdeflate_Inflate", 0.0);
        PrintRatio(r, "compressed save vs zlib deflate", "BM_XBS_SaveCompressed", "BM_Zlib_Deflate", 0.83);
    });
}
