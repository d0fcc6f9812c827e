// Parameter trees read from their stored forms: the option file, a node of a
// structured binary document and the compressed data block. What is read is
// saved and read again into a fresh tree, which must save the same bytes.
#include "FuzzScriptOptions.h"
#include "FuzzSupport.h"

#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray SavedNode(const TScriptOptions &Root)
{
    TXBSDoc doc;
    Root.SaveToNode(&doc);
    return doc.RawByteStr();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    static QTemporaryDir dir;
    TScriptOptions root(dir.path());
    BuildFuzzTree(root);
    const QByteArray before = SavedNode(root);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    switch (mode % 3) {
    case 0: {
        FuzzWriteFile(dir.filePath(QStringLiteral("in.xml")), data, size);
        if (!root.Load(QStringLiteral("in.xml"))) {
            FuzzCheck(SavedNode(root) == before);   // the tree as it was
            return 0;
        }
        // Numbers pass the file rounded: one round gives the stable form.
        root.Save(QStringLiteral("out1.xml"));
        TScriptOptions once(dir.path()), twice(dir.path());
        BuildFuzzTree(once);
        BuildFuzzTree(twice);
        FuzzCheck(once.Load(QStringLiteral("out1.xml")));
        once.Save(QStringLiteral("out2.xml"));
        FuzzCheck(twice.Load(QStringLiteral("out2.xml")));
        twice.Save(QStringLiteral("out3.xml"));
        FuzzCheck(FuzzReadFile(dir.filePath(QStringLiteral("out2.xml"))) ==
                  FuzzReadFile(dir.filePath(QStringLiteral("out3.xml"))));
        return 0;
    }
    case 1:
    case 2: {
        TXBSDoc doc;
        try {
            if (mode % 3 == 1) {
                doc.SetRawByteStr(bytes);
                root.LoadFromNode(&doc);
            } else {
                doc.SetData(bytes.constData(), int(bytes.size()));
                root.LoadFromNode(&doc);
            }
        } catch (const Exception &) {
            // Damaged data or a value of the wrong kind.
            return 0;
        }
        break;
    }
    }
    const QByteArray saved = SavedNode(root);
    TScriptOptions fresh;
    BuildFuzzTree(fresh);
    TXBSDoc doc;
    doc.SetRawByteStr(saved);
    fresh.LoadFromNode(&doc);
    FuzzCheck(SavedNode(fresh) == saved);
    // And through the compressed block.
    TXBSDoc blockDoc;
    root.SaveToNodeStream(&blockDoc);
    TScriptOptions fromBlock;
    BuildFuzzTree(fromBlock);
    fromBlock.LoadFromNode(&blockDoc);
    FuzzCheck(SavedNode(fromBlock) == saved);
    return 0;
}
