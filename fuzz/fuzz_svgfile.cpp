// Reads arbitrary bytes as an SVG file into a drafting layer. A failed
// import leaves the layer empty; a model that was read is written as SVG
// and must read again.
#include "drawings/ui/SVGImportExport2D.h"

#include "draft2d/model/Typebuf.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name =
        QDir::temp().filePath(QStringLiteral("fuzz_svgfile_%1.svg").arg(QCoreApplication::applicationPid()));
    FuzzWriteFile(name, data, size);
    TOblBufer layer(1);
    TSVGImporter2D imp(&layer);
    const bool ok = imp.LoadFromFile(name);
    QFile::remove(name);
    if (!ok) {
        FuzzCheck(layer.Count() == 0);
        return 0;
    }
    TNativeXml doc("svg");
    imp.SVGRoot().SaveTo(doc.Root());
    TNativeXml again("svg");
    again.LoadFromBytes(doc.SaveToBytes());
    TSVGRoot root;
    TSVGReadContext ctx;
    root.LoadFrom(again.Root(), ctx);
    return 0;
}
