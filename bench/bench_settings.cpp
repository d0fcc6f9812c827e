// The settings file: loading and saving a full "Settings.xml" (every section,
// 100 recent files, 200 windows under "FormData") through the settings object,
// against pugixml parsing the same file and serialising it to the same file by
// the same temporary-file path. The settings object does that work and more
// (values into and out of the sections, the merge), so the goal is a time at
// most three times the bare parse and serialisation.
#include "BenchRatio.h"

#include "core/DraftModule.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct TFixture
{
    QTemporaryDir Temp;
    QString FileName;
    QByteArray Bytes;
    TDraftModuleState Draft;
    std::unique_ptr<TVtParams> Params;
};

TFixture *Fx = nullptr;

QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void MakeFixture()
{
    Fx = new TFixture;
    const QString root = Fx->Temp.path();
    // Nothing under the user's profile.
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/.config").toUtf8());
    SetProgramFolders(root + "/program", root + "/settings");
    QDir().mkpath(root + "/settings");
    Fx->FileName = root + "/settings/Settings.xml";
    Fx->Params = std::make_unique<TVtParams>(Fx->FileName, false, &Fx->Draft);
    TVtParams &p = *Fx->Params;
    p.Reload();   // the first start: no file, every default
    p.Main()->ListFilesMaxCount = 100;
    for (int i = 0; i < 100; ++i)
        p.Main()->AddFileToList(QStringLiteral("/home/user/Документы/Vorta10/Проект %1/модель %1.q3d").arg(i));
    for (int i = 0; i < 12; ++i)
        p.GLPar()->Scripts->SetHotKey(QStringLiteral("/home/user/scripts/script%1.js").arg(i), uint16_t(112 + i));
    p.PrintModelParams()->PositionsExceptions = {"*fasad*", "*door*", "handle ?"};
    for (int i = 0; i < 200; ++i) {
        TXmlNode form = p.GetFormParams(QByteArray("TForm") + QByteArray::number(i));
        for (const char *key : {"WindowState", "Left", "Top", "Width", "Height"})
            form.WriteInteger(key, 10 * i + 1);
    }
    std::vector<int> widths{20, 100, 80, 80, 60, 60};
    p.SaveGridColumns("SpecGrid", 1, widths);
    // The first save and reload of the process are the cold figures.
    ColdCall("settings save", "BM_Settings_Save", [&] { p.SaveToIni(); });
    ColdCall("settings load", "BM_Settings_Load", [&] { p.Reload(); });
    Fx->Bytes = ReadAll(Fx->FileName);
    if (Fx->Bytes.isEmpty()) {
        std::fprintf(stderr, "the settings file could not be written\n");
        std::exit(1);
    }
}

void CheckSame(benchmark::State &state)
{
    if (ReadAll(Fx->FileName) != Fx->Bytes)
        state.SkipWithError("the file changed");
}

void BM_Settings_Load(benchmark::State &state)
{
    TVtParams &p = *Fx->Params;
    for (auto _ : state) {
        p.Reload();
        benchmark::DoNotOptimize(p.Main()->ListOpenFiles.size());
    }
    if (p.Main()->ListOpenFiles.size() != 100 || p.FormData().NodeCount() != 201)
        state.SkipWithError("settings not read back");
}

void BM_Pugixml_Parse(benchmark::State &state)
{
    const QByteArray name = QFile::encodeName(Fx->FileName);
    size_t sections = 0;
    for (auto _ : state) {
        // The same reading as the settings: line ends inside texts kept.
        pugi::xml_document doc;
        doc.load_file(name.constData(), pugi::parse_default & ~pugi::parse_eol);
        sections = size_t(std::distance(doc.document_element().begin(), doc.document_element().end()));
        benchmark::DoNotOptimize(sections);
    }
    if (sections != 15)
        state.SkipWithError("file not parsed");
}

void BM_Settings_Save(benchmark::State &state)
{
    TVtParams &p = *Fx->Params;
    for (auto _ : state)
        p.SaveToIni();
    CheckSame(state);
}

struct TBytesWriter : pugi::xml_writer
{
    QByteArray Data;
    void write(const void *data, size_t size) override
    {
        Data.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
};

void BM_Pugixml_ParseAndSerialise(benchmark::State &state)
{
    const QByteArray name = QFile::encodeName(Fx->FileName);
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_file(name.constData(), pugi::parse_default & ~pugi::parse_eol);
        TBytesWriter w;
        w.Data = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        doc.save(w, "  ", pugi::format_no_declaration | pugi::format_indent, pugi::encoding_utf8);
        TSafeFileStream out(Fx->FileName);
        out.WriteBuffer(w.Data.constData(), w.Data.size());
        out.Commit();
    }
    CheckSame(state);
}

BENCHMARK(BM_Settings_Load)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pugixml_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Settings_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pugixml_ParseAndSerialise)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MakeFixture();
    std::printf("settings file: %lld bytes\n", static_cast<long long>(Fx->Bytes.size()));
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "Settings load vs pugixml parse", "BM_Settings_Load", "BM_Pugixml_Parse", 3.0);
        PrintTimeRatio(rep, "Settings save vs pugixml parse and serialise", "BM_Settings_Save",
                       "BM_Pugixml_ParseAndSerialise", 3.0);
    });
    Fx->Params.reset();
    delete Fx;
    return rc;
}
