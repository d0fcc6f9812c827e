// Reads arbitrary bytes as an ini file. Written as lines and read again, the
// content must settle after one round (a key named ";x" or a key line that
// looks like "[a=b]" reads back as a comment or a section, as in the format).
#include "core/VorIniFiles.h"

#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TVtIniFile ini{QString()};
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QStringList lines, once, twice, sections, keys;
    ini.GetStrings(lines);
    TVtIniFile copy{QString()};
    copy.SetStrings(lines);
    copy.GetStrings(once);
    copy.SetStrings(once);
    copy.GetStrings(twice);
    if (once != twice)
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
