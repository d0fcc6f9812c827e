// Builds gettext .mo catalogues in memory for tests of the translation layer.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <map>
#include <string>

// A .mo file of the given messages (sorted, as msgfmt writes them).
inline QByteArray MakeMo(const std::map<std::string, std::string> &messages, bool bigEndian = false)
{
    const uint32_t n = uint32_t(messages.size());
    const uint32_t origTable = 28, transTable = origTable + 8 * n, data = transTable + 8 * n;
    QByteArray head, orig, trans, strings;
    auto word = [bigEndian](QByteArray &out, uint32_t v) {
        char b[4];
        if (bigEndian)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        out.append(b, 4);
    };
    for (uint32_t v : {0x950412DEu, 0u, n, origTable, transTable, 0u, 0u})
        word(head, v);
    for (const auto &[id, str] : messages) {
        word(orig, uint32_t(id.size()));
        word(orig, data + uint32_t(strings.size()));
        strings.append(id.data(), qsizetype(id.size())).append('\0');
    }
    for (const auto &[id, str] : messages) {
        word(trans, uint32_t(str.size()));
        word(trans, data + uint32_t(strings.size()));
        strings.append(str.data(), qsizetype(str.size())).append('\0');
    }
    return head + orig + trans + strings;
}
