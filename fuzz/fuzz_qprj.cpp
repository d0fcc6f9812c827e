// Project lists: the bytes are the file. The first byte picks the options:
// bit 0 reads them as an older dBase list (".dbf") instead of the XML file
// (".qprj"); bit 1 names the file in capitals; bit 2 expands the project and
// walks its files. Every folder of the settings is the folder the file lies
// in, so entries naming the file itself nest it in itself. A project read
// must write and read back to the same entries; expanding must end (cycles
// found) and so must the walk.
#include "FuzzSupport.h"

#include "core/CreateProject.h"
#include "core/VorParamsPaths.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class TFolder : public IPathInterface
{
public:
    explicit TFolder(const QString &Dir) : F(Dir + QLatin1Char('/')) {}
    QString GetModelsPath() override { return F; }
    QString GetDrawingsPath() override { return F; }
    QString GetDocLibrariesPath() override { return F; }
    QString GetCabinetsPath() override { return F; }
    QString GetProjectsPath() override { return F; }
    QString GetPanelListsPath() override { return F; }
    QString GetOrdersPath() override { return F; }
    QString GetEstimatesPath() override { return F; }
    QString GetFragmentsPath() override { return F; }
    QString GetTexturesPath() override { return F; }
    QString GetOffcutsPath() override { return F; }

private:
    QString F;
};

// Entries of the project and of every project nested in it.
int64_t AllEntries(TProjectFile &P)
{
    int64_t n = P.Count();
    for (int i = 0; i < P.Count(); ++i)
        n += AllEntries(*P.Items(i));
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    static QTemporaryDir dir;
    QString name = (mode & 1) ? QStringLiteral("Input.dbf") : QStringLiteral("Input.qprj");
    if (mode & 2)
        name = name.toUpper();
    const QString file = dir.filePath(name);
    FuzzWriteFile(file, data, size);

    TProjectFile p(std::make_shared<TFolder>(dir.path()));
    try {
        if (!p.LoadFromFile(file))
            return 0;
    } catch (const Exception &) {
        return 0;
    }
    FuzzCheck(p.ProjectName() == file);

    const QString text = p.SaveToString();
    TProjectFile back(p.PathInterface());
    FuzzCheck(back.LoadFromString(text));
    FuzzCheck(back.Count() == p.Count());
    FuzzCheck(back.SaveToString() == text);
    (void)TProjectFile::HasEstimateInfoCountHand(p.EstimateInfo()->SaveToString());

    if (mode & 4) {
        try {
            p.CreateListAllFiles(true, QStringLiteral("/"), true);
        } catch (const Exception &) {
            // Counts multiplied beyond 32 bits.
        }
        const int64_t bound = AllEntries(p) + 1;
        int64_t steps = 0;
        for (p.FirstFile(); !p.EofFiles(); p.NextFile()) {
            FuzzCheck(++steps <= bound);
            FuzzCheck(p.CurrentFile() != nullptr);
        }
    }
    return 0;
}
