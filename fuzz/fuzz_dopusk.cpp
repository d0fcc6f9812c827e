// The tolerance table DOPUSK.WIN: the bytes are the file. A table that reads
// holds exactly the bounds, names and pairs its counts say and no more than
// the file has room for; a damaged one reads as no table. The lookups and
// the fits dialog's tables run over every field and range of the file as it
// lies in the program folder.
#include "FuzzSupport.h"

#include "draft2d/commands/Dopusk.h"
#include "draft2d/model/gprdat.h"

#include "core/VorParams.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two program folders in turn: the table is read again whenever its
    // path changes, whatever the times of two inputs written within one
    // tick of the file clock.
    static QTemporaryDir dirs[2];
    static int turn = 0;
    QTemporaryDir &dir = dirs[turn];
    turn = 1 - turn;
    SetProgramFolders(dir.path() + QStringLiteral("/"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TDopuskTable t;
    const bool ok = ReadDopuskTable(bytes, t);
    if (ok) {
        const size_t n = t.Bounds.size(), m = t.Names.size();
        FuzzCheck(t.Pairs.size() == n * m);
        FuzzCheck(8 + 8 * n + 6 * m + 16 * n * m <= size);
    }
    {
        QFile f(dir.filePath(QStringLiteral("DOPUSK.WIN")));
        FuzzCheck(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    FuzzCheck((CurrentDopuskTable() != nullptr) == ok);
    const double sizes[] = {0, 1, 10, 30, 1e6};
    QStringList names = {QStringLiteral("h7"), QStringLiteral("H7"), QStringLiteral("")};
    for (size_t f = 0; ok && f < t.Names.size() && f < 8; ++f)
        names << t.Names[f] << t.Names[f].toUpper();
    for (const QString &name : names)
        for (double s : sizes) {
            DraftState().RazmErrorText.clear();
            double up = 0, lo = 0;
            LookupTolerance(name, s, up, lo);
            FuzzCheck(ok || name.isEmpty() || !DraftState().RazmErrorText.isEmpty());
        }
    for (double s : sizes) {
        const TFitsTables ft = BuildFitsTables(QString::number(s));
        FuzzCheck(ft.NoTable == !ok);
        FuzzCheck(ft.Shaft.size() == ft.Hole.size());
    }
    return 0;
}
