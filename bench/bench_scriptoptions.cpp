// Parameter trees of 10,000 options (100 groups of 100 number options, some
// flags off their defaults) in their two stored forms:
// - the option file, saved and loaded through the tree, against pugixml
//   printing the same document to the same file by the same temporary-file
//   path and parsing that file with the same options (goal: at most 3 times
//   the time);
// - the structured binary form, the tree written into a document and saved to
//   bytes, and those bytes read and taken into the tree, against the bare
//   document saving and loading the same bytes (goal: at most 2 times).
#include "BenchRatio.h"

#include "core/XBSFormat.h"
#include "editing/ScriptOptions.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Times saving and loading a two-level option tree as an option file and as binary bytes, each
// beside a bare library or document doing the same input or output. This leaf type adds one number
// to the stored option, which gives the checks something to sum. MakeFixture fills a source tree,
// builds a target of the same shape, and keeps the first saved file and bytes as references. Save
// benchmarks must reproduce those references, and tree loads must bring the target to the source's
// sum. All benchmarks reach this data through Fx, so it must exist before they run.
class TBenchNumberOption : public TScriptOption
{
public:
    using TScriptOption::TScriptOption;
    void SaveToXml(const TXmlNode &Node) const override
    {
        TScriptOption::SaveToXml(Node);
        // Node is const here, so the write goes through a copy, which has to stand for the same
        // XML node for LoadFromXml to find the value.
        TXmlNode(Node).WriteFloat("Value", Value, 0);
    }
    void LoadFromXml(const TXmlNode &Node) override
    {
        TScriptOption::LoadFromXml(Node);
        // A node without a stored value sets 0 and does not keep the old number.
        Value = Node.ReadFloat("Value", 0);
    }
    void SaveToXBS(TXBSNode *Node) const override
    {
        TScriptOption::SaveToXBS(Node);
        Node->WriteFloat("Value", Value);
    }
    void LoadFromXBS(const TXBSNode *Node) override
    {
        TScriptOption::LoadFromXBS(Node);
        Value = Node->ReadFloat("Value", 0);
    }
    double Value = 0;
};

constexpr int Groups = 100;
constexpr int PerGroup = 100;

// Without values it makes the same names and types but leaves the defaults, so the target has a
// matching option for each stored one.
void BuildTree(TScriptOptions &Root, bool WithValues)
{
    for (int g = 0; g < Groups; ++g) {
        TScriptOption *group = Root.NewOption<TScriptOption>(Variant(QStringLiteral("Группа %1").arg(g)),
                                                             [](TScriptOption &) {});
        for (int i = 0; i < PerGroup; ++i) {
            auto *o = group->NewOption<TBenchNumberOption>(Variant(QStringLiteral("Параметр %1").arg(i)),
                                                           [](TBenchNumberOption &) {});
            if (!WithValues)
                continue;
            // Each option gets a distinct number: group 12, option 34 holds 12034.125. The
            // fraction 0.125 is exact in binary, and the largest value, 99099.125, has 8
            // significant digits.
            o->Value = g * 1000 + i + 0.125;
            // Per group, 15 options are disabled and 10 hidden, with options 0 and 77 being both,
            // so the stored forms carry flags as well as numbers.
            if (i % 7 == 0)
                o->SetEnabled(false);
            if (i % 11 == 0)
                o->SetVisible(false);
        }
    }
}

// Expects exactly two levels, with TBenchNumberOption as every leaf, because the cast is
// unchecked. The source adds up to 495,496,250 without rounding, as each partial sum is a multiple
// of 1/8.
double Sum(const TScriptOptions &Root)
{
    double s = 0;
    for (int g = 0; g < Root.Count(); ++g)
        for (int i = 0; i < Root.Items(g)->Count(); ++i)
            s += static_cast<TBenchNumberOption *>(Root.Items(g)->Items(i))->Value;
    return s;
}

// A file that cannot be opened gives an empty array, which MakeFixture treats as a failure.
QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TFixture
{
    // Declared first, so the folder exists before the trees take its path and is removed after the
    // other members are gone.
    QTemporaryDir Temp;
    std::unique_ptr<TScriptOptions> Source, Target;
    QString FileName;
    QByteArray FileBytes;
    QByteArray XbsBytes;
    double ExpectedSum = 0;
    pugi::xml_document Peer;   // the saved file, parsed
    TXBSDoc PeerDoc;           // the saved node, loaded
};

TFixture *Fx = nullptr;

// The steps depend on each other: the file must be saved before it can be loaded, read and parsed
// by the peer, and the binary bytes must exist before the load and PeerDoc use them.
void MakeFixture()
{
    Fx = new TFixture;
    Fx->Source = std::make_unique<TScriptOptions>(Fx->Temp.path());
    Fx->Target = std::make_unique<TScriptOptions>(Fx->Temp.path());
    BuildTree(*Fx->Source, true);
    BuildTree(*Fx->Target, false);
    Fx->ExpectedSum = Sum(*Fx->Source);
    Fx->FileName = Fx->Temp.filePath(QStringLiteral("Options.xml"));
    // The first saves and loads of the process are the cold figures.
    ColdCall("option file save, 10,000 options", "BM_Options_Save",
             [] { Fx->Source->Save(QStringLiteral("Options.xml")); });
    if (!ColdCall("option file load, 10,000 options", "BM_Options_Load",
                  [] { return Fx->Target->Load(QStringLiteral("Options.xml")); })) {
        std::fprintf(stderr, "the option file could not be read\n");
        std::exit(1);
    }
    Fx->FileBytes = ReadAll(Fx->FileName);
    const QByteArray name = QFile::encodeName(Fx->FileName);
    // Line-end conversion is switched off so that the parsed text keeps its characters as stored;
    // BM_Pugixml_Print has to give back the same bytes.
    if (Fx->FileBytes.isEmpty() || !Fx->Peer.load_file(name.constData(), pugi::parse_default & ~pugi::parse_eol)) {
        std::fprintf(stderr, "the option file could not be written\n");
        std::exit(1);
    }
    Fx->XbsBytes = ColdCall("binary form save", "BM_Options_SaveXBS", [] {
        TXBSDoc doc;
        Fx->Source->SaveToNode(&doc);
        return doc.RawByteStr();
    });
    ColdCall("binary form load", "BM_Options_LoadXBS", [] {
        TXBSDoc doc;
        doc.SetRawByteStr(Fx->XbsBytes);
        Fx->Target->LoadFromNode(&doc);
    });
    // Loaded here, outside any timing, so that BM_XBS_Save pays just for turning a ready document
    // into bytes.
    Fx->PeerDoc.SetRawByteStr(Fx->XbsBytes);
}

// Both file writers share one file name and must leave identical bytes. This shows that they did
// equal work and keeps the file valid for the load benchmarks.
void CheckFile(benchmark::State &state)
{
    if (ReadAll(Fx->FileName) != Fx->FileBytes)
        state.SkipWithError("the file changed");
}

void CheckTarget(benchmark::State &state, double Tolerance)
{
    const double s = Sum(*Fx->Target);
    if (std::abs(s - Fx->ExpectedSum) > Tolerance)
        state.SkipWithError("the tree was not read back");
}

void BM_Options_Save(benchmark::State &state)
{
    for (auto _ : state)
        Fx->Source->Save(QStringLiteral("Options.xml"));
    CheckFile(state);
}

// pugixml hands over its output in pieces, so each call appends to what has been gathered.
struct TBytesWriter : pugi::xml_writer
{
    QByteArray Data;
    void write(const void *data, size_t size) override
    {
        Data.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
};

void BM_Pugixml_Print(benchmark::State &state)
{
    for (auto _ : state) {
        TBytesWriter w;
        // The declaration is put in by hand and pugixml's own is suppressed, otherwise the output
        // would differ from the saved option file.
        w.Data = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        Fx->Peer.save(w, "  ", pugi::format_no_declaration | pugi::format_indent, pugi::encoding_utf8);
        TSafeFileStream out(Fx->FileName);
        out.WriteBuffer(w.Data.constData(), w.Data.size());
        out.Commit();
    }
    CheckFile(state);
}

void BM_Options_Load(benchmark::State &state)
{
    for (auto _ : state) {
        if (!Fx->Target->Load(QStringLiteral("Options.xml")))
            state.SkipWithError("not loaded");
    }
    // The file holds 8 significant digits; these values keep them all.
    CheckTarget(state, 1e-6);
}

void BM_Pugixml_Parse(benchmark::State &state)
{
    const QByteArray name = QFile::encodeName(Fx->FileName);
    size_t groups = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_file(name.constData(), pugi::parse_default & ~pugi::parse_eol);
        // Counting the children of Items tells whether the parse worked: a failed load leaves an
        // empty document and 0 groups instead of 100.
        const pugi::xml_node items = doc.document_element().child("Items");
        groups = size_t(std::distance(items.begin(), items.end()));
        benchmark::DoNotOptimize(groups);
    }
    if (groups != Groups)
        state.SkipWithError("file not parsed");
}

void BM_Options_SaveXBS(benchmark::State &state)
{
    QByteArray bytes;
    for (auto _ : state) {
        // A new document on each pass makes the time cover both steps, tree to document and
        // document to bytes.
        TXBSDoc doc;
        Fx->Source->SaveToNode(&doc);
        bytes = doc.RawByteStr();
        benchmark::DoNotOptimize(bytes.data());
    }
    if (bytes != Fx->XbsBytes)
        state.SkipWithError("other bytes");
}

void BM_XBS_Save(benchmark::State &state)
{
    QByteArray bytes;
    for (auto _ : state) {
        bytes = Fx->PeerDoc.RawByteStr();
        benchmark::DoNotOptimize(bytes.data());
    }
    if (bytes != Fx->XbsBytes)
        state.SkipWithError("other bytes");
}

void BM_Options_LoadXBS(benchmark::State &state)
{
    for (auto _ : state) {
        TXBSDoc doc;
        doc.SetRawByteStr(Fx->XbsBytes);
        Fx->Target->LoadFromNode(&doc);
    }
    // The binary form stores the doubles in full, so the sum must match with no tolerance.
    CheckTarget(state, 0);
}

void BM_XBS_Load(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        TXBSDoc doc;
        doc.SetRawByteStr(Fx->XbsBytes);
        // There is no option tree to sum here, so a node count above zero serves as proof that the
        // bytes were read.
        count = doc.RecursiveCount();
        benchmark::DoNotOptimize(count);
    }
    if (count == 0)
        state.SkipWithError("not loaded");
}

// The two benchmarks that write files use the wall clock, because CPU time leaves out waiting for
// the disk.
BENCHMARK(BM_Options_Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pugixml_Print)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Options_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Options_SaveXBS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Options_LoadXBS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XBS_Load)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Comes before the benchmarks, which use Fx without testing it for null.
    MakeFixture();
    std::printf("option file: %lld bytes, binary form: %lld bytes\n", static_cast<long long>(Fx->FileBytes.size()),
                static_cast<long long>(Fx->XbsBytes.size()));
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "Option file save vs pugixml print", "BM_Options_Save", "BM_Pugixml_Print", 3.0);
        PrintTimeRatio(rep, "Option file load vs pugixml parse", "BM_Options_Load", "BM_Pugixml_Parse", 3.0);
        PrintTimeRatio(rep, "Binary form save vs bare XBS save", "BM_Options_SaveXBS", "BM_XBS_Save", 2.0);
        PrintTimeRatio(rep, "Binary form load vs bare XBS load", "BM_Options_LoadXBS", "BM_XBS_Load", 2.0);
    });
    // Released after the last benchmark; this also removes the temporary folder with the option
    // file.
    delete Fx;
    return rc;
}
