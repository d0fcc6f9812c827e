// Separated table files: the bytes are the file, read with each separator
// the table dialog offers. Fields never hold the separator or a line break
// and are never empty; a grid of the rows stays within its bounds; and
// written back (every separator but the blank, whose empty fields read as
// the separator itself) the rows read the same.
#include "FuzzSupport.h"

#include "draft2d/annotation/KomTablica.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    for (const char sepChar : {'\t', ';', ',', ' ', '|'}) {
        const QChar sep = QLatin1Char(sepChar);
        const std::vector<QStringList> rows = ReadSeparatedText(bytes, sep);
        for (const QStringList &row : rows)
            for (const QString &field : row) {
                FuzzCheck(!field.isEmpty());
                FuzzCheck(!field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n')));
                FuzzCheck(sepChar == ' ' ? field == QStringLiteral(" ") || !field.contains(sep)
                                         : !field.contains(sep));
            }
        TTableGrid grid;
        grid.SetRows(rows);
        FuzzCheck(grid.ColCount() >= 1 && grid.ColCount() <= TTableGrid::MaxCount);
        FuzzCheck(grid.RowCount() >= 1 && grid.RowCount() <= TTableGrid::MaxCount);
        if (sepChar != ' ')
            FuzzCheck(ReadSeparatedText(WriteSeparatedText(rows, sep), sep) == rows);
    }
    return 0;
}
