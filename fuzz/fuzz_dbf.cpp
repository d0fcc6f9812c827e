// dBase III tables: the bytes are the file. A table that loads must hold no
// more records than the file has room for, give every field of every record
// to the reads (texts that are no values may raise EConvertError), sort, and
// save and load back to the same records.
#include "FuzzSupport.h"

#include "core/DBFDat.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void ReadEverything(TDbfIII &T)
{
    for (int32_t r = 1; r <= T.Count(); ++r)
        for (const TDeskriptor &d : T.SpDeskriptor) {
            try {
                switch (d.Tip) {
                case 'C': T.ReadFieldSym(d.Name, r, true); break;
                case 'D': T.ReadFieldData(d.Name, r); break;
                case 'N': T.ReadFieldNum(d.Name, r); break;
                case 'L': T.ReadFieldLog(d.Name, r); break;
                default: T.ReadFieldSym(d.Name, r, false); break;
                }
            } catch (const EConvertError &) {
            }
        }
}

QByteArray AllRecords(const TDbfIII &T)
{
    QByteArray b;
    for (int32_t i = 0; i < T.SpRecord.Count(); ++i)
        b.append(T.SpRecord.Massiv(i), T.SpRecord.RecordSize());
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Input.dbf"));
    FuzzWriteFile(file, data, size);

    try {
        TDbfIII head;
        head.LoadDeskriptorFromFile(file);
        FuzzCheck(head.Count() == 0);
    } catch (const EStreamError &) {
    }

    TDbfIII t;
    try {
        if (!t.LoadFromFile(file))
            return 0;
    } catch (const EStreamError &) {
        return 0;
    }
    FuzzCheck(int64_t(t.Count()) * t.SpRecord.RecordSize() <= int64_t(size));
    FuzzCheck(t.Count() == t.SpRecord.Count());
    ReadEverything(t);
    if (!t.SpDeskriptor.empty())
        t.SortField(t.SpDeskriptor[0].Name);
    FuzzCheck(t.KodErr == 0);

    const QString saved = dir.filePath(QStringLiteral("Saved.dbf"));
    FuzzCheck(t.SaveToFile(saved));
    TDbfIII back;
    FuzzCheck(back.LoadFromFile(saved));
    // Deleted records were dropped when loading, so every saved one is live.
    FuzzCheck(back.Count() == t.Count() && AllRecords(back) == AllRecords(t));
    return 0;
}
