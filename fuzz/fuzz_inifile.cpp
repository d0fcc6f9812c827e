// Reads arbitrary bytes as an ini file. Once read, the content written as
// lines and read again must give the same lines.
#include "core/VorIniFiles.h"

#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TVtIniFile ini{QString()};
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QStringList lines, again, sections, keys;
    ini.GetStrings(lines);
    TVtIniFile copy{QString()};
    copy.SetStrings(lines);
    copy.GetStrings(again);
    if (lines != again)
        __builtin_trap();
    ini.ReadSections(sections);
    for (const QString &s : sections) {
        ini.ReadSection(s, keys);
        for (const QString &k : keys) {
            ini.ReadString(s, k, QString());
            try {
                ini.ReadFloat(s, k, 0);
            } catch (const EConvertError &) {
            }
        }
    }
    return 0;
}
