// Project lists: the bytes are a folder of files, split at each line
// "#file": the first is the project, the others "P1.qprj", "P2.qprj" … The
// first byte picks the options: bit 0 reads the project as an older dBase
// list (".dbf") instead of the XML file (".qprj"); bit 1 names it in
// capitals; bit 2 expands the project and walks its files. Every folder of
// the settings is that folder, so entries naming the project itself nest it
// in itself. A project read must write and read back to the same entries;
// expanding must end (cycles found) within its bounds and so must the walk.
#include "FuzzSupport.h"

#include "core/CreateProject.h"
#include "core/VorParamsPaths.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <algorithm>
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
    QTemporaryDir dir;
    QString name = (mode & 1) ? QStringLiteral("Input.dbf") : QStringLiteral("Input.qprj");
    if (mode & 2)
        name = name.toUpper();
    const QString file = dir.filePath(name);
    // A few more files than the deepest nesting allowed.
    constexpr int maxFiles = TProjectFile::MaxNesting + 8;
    const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray marker("#file\n");
    qsizetype from = 0;
    for (int k = 0; k < maxFiles; ++k) {
        const qsizetype at = all.indexOf(marker, from);
        const QByteArray part = all.mid(from, at < 0 ? -1 : at - from);
        FuzzWriteFile(k == 0 ? file : dir.filePath(QStringLiteral("P%1.qprj").arg(k)),
                      reinterpret_cast<const uint8_t *>(part.constData()), size_t(part.size()));
        if (at < 0)
            break;
        from = at + marker.size();
    }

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
        const int64_t entries = AllEntries(p);
        FuzzCheck(entries <= std::max<int64_t>(p.Count(), TProjectFile::MaxFiles));
        const int64_t bound = entries + 1;
        int64_t steps = 0;
        for (p.FirstFile(); !p.EofFiles(); p.NextFile()) {
            FuzzCheck(++steps <= bound);
            FuzzCheck(p.CurrentFile() != nullptr);
        }
    }
    return 0;
}
