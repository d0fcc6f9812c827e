// The model inspector's stored findings and settings. The bytes are a
// structured binary document: its root holds the error list (one child per
// error); with bit 0 of the first byte it is read as the settings instead,
// and with bit 1 as the settings' data-string form. What is read saves and
// reads back to the same document.
#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "furniture/ModelInspector.h"
#include "FuzzSupport.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(const TXBSDoc &Doc)
{
    return Doc.RawByteStr();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    RegisterFurnitureClasses();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (mode & 2) {
        TInspectorSettings s;
        s.LoadFromDataString(AnsiToUnicode(bytes));
        return 0;
    }
    TXBSDoc doc;
    try {
        doc.SetRawByteStr(bytes);
    } catch (const Exception &) {
        return 0;
    }
    if (mode & 1) {
        TInspectorSettings s;
        s.LoadFrom(&doc);
        TXBSDoc out;
        s.SaveTo(&out);
        TInspectorSettings back;
        back.LoadFrom(&out);
        FuzzCheck(back.CheckTypes == s.CheckTypes);
        return 0;
    }
    TDesigner3D ds;
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
    panel->SetName(QStringLiteral("Полка\rпоз."));
    TInspectorErrorList list(ds.Model());
    list.LoadFromXBS(&doc);
    for (int i = 0; i < list.Count(); ++i) {
        list[i]->ObjectsNames();
        FuzzCheck(list.FindMatch(*list[i]) <= i);
    }
    TXBSDoc out;
    list.SaveToXBS(&out);
    TInspectorErrorList back(ds.Model());
    back.LoadFromXBS(&out);
    FuzzCheck(back.Count() == list.Count());
    TXBSDoc again;
    back.SaveToXBS(&again);
    FuzzCheck(Saved(again) == Saved(out));
    return 0;
}
