// Specification tables (.spc) and technical-requirement texts: the bytes are
// the file. Whatever the bytes, a table read is either left as it was (an
// unknown first line) or holds every line of the file, and writing it reads
// back to the same rows; requirement lines written read back the same, and
// renumbering them is stable.
#include "FuzzSupport.h"

#include "draft2d/annotation/KomSpecific.h"
#include "draft2d/annotation/KomTT.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));

    TSpecRows rows(8);
    rows[0][0] = QStringLiteral("keep");
    const int version = DecodeSpcFile(bytes, rows);
    FuzzCheck(version == 0 || version == 35 || version == 60);
    if (version == 0) {
        FuzzCheck(rows.size() == 8 && rows[0][0] == QStringLiteral("keep"));
    } else {
        const QStringList lines = DecodeTextLines(bytes);
        FuzzCheck(rows.size() >= size_t(lines.size() - 1));
        // TAB-separated fields hold no TAB; a table of "|" fields may.
        bool tabs = false;
        for (const TSpecRow &r : rows)
            for (const QString &c : r)
                tabs = tabs || c.contains(QLatin1Char('\t')) || c.contains(QLatin1Char('\n')) ||
                       c.contains(QLatin1Char('\r'));
        if (!tabs) {
            TSpecRows back(8);
            FuzzCheck(DecodeSpcFile(EncodeSpcFile(rows), back) == 60);
            back.resize(rows.size());
            FuzzCheck(back == rows);
        }
    }

    QStringList lines = DecodeTextLines(bytes);
    bool plain = true;
    for (const QString &l : lines)
        plain = plain && !l.contains(QLatin1Char('\r')) && !l.contains(QLatin1Char('\n'));
    FuzzCheck(plain);
    FuzzCheck(DecodeTextLines(EncodeTextLines(lines)) == lines);
    TTRenumber(lines);
    QStringList again = lines;
    TTRenumber(again);
    FuzzCheck(again == lines);
    TTDosToWindows(again);
    if (!lines.isEmpty()) {
        TTInsertNumber(lines, int(lines.size()) / 2);
        TTDeleteNumber(lines, 0);
        for (const QString &l : lines)
            (void)SpecWrapText(l, 1 + int(l.size() % 23));
    }
    return 0;
}
