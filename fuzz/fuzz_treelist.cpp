// The tree view's indented list files: the bytes are the file, read as the
// tree's LoadFromFile does. A list either is refused with the level error
// (the tree then holds a consistent part of it) or builds a tree whose
// written list reads back to the same tree (up to a root named by the end
// mark); every node is at most one level below the one before it.
#include "FuzzSupport.h"

#include "draft2d/editor/GetMaterial.h"
#include "draft2d/editor/HETreeViev.h"
#include "platform/SysUtils.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static int argc = 1;
    static char name[] = "fuzz_treelist";
    static char *argv[] = {name, nullptr};
    static const bool platform = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    static QApplication app(argc, argv);
    (void)platform;
    static THETreeView tree;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const QStringList lines = DecodeValueList(bytes).Entries;
    bool refused = false;
    try {
        tree.SetItemList(lines);
    } catch (const EConvertError &) {
        refused = true;
    }
    const QStringList written = tree.GetItemList();
    int previous = -1;
    for (const QString &l : written) {
        int level = 0;
        while (level < l.size() && l.at(level) == QLatin1Char(' '))
            ++level;
        FuzzCheck(level <= previous + 1);
        previous = level;
    }
    FuzzCheck(written.size() <= lines.size());
    THETreeView back;
    back.SetItemList(written);
    // A root whose text is the end mark (code 26, read from an indented
    // line) is written as that mark: the list reads back up to it.
    QStringList expected = written;
    const qsizetype end = expected.indexOf(QString(QChar(26)));
    if (end >= 0)
        expected.resize(end);
    FuzzCheck(back.GetItemList() == expected);
    (void)refused;
    return 0;
}
