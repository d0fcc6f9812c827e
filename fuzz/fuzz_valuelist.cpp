// Value-list files (title-block cell texts, specification column values,
// text blanks): the bytes are the file. Whatever the bytes, the entries hold
// no line ends, and writing them in the file's encoding reads back to the
// same entries; a list read from a file with a byte-order mark keeps it.
#include "FuzzSupport.h"

#include "draft2d/editor/GetMaterial.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const TValueListFile f = DecodeValueList(bytes);
    for (const QString &e : f.Entries)
        FuzzCheck(!e.contains(QLatin1Char('\r')) && !e.contains(QLatin1Char('\n')));
    const QByteArray written = EncodeValueList(f.Entries, f.Encoding);
    const TValueListFile back = DecodeValueList(written);
    FuzzCheck(back.Entries == f.Entries);
    if (f.Encoding != vleAnsi)
        FuzzCheck(back.Encoding == f.Encoding);
    return 0;
}
