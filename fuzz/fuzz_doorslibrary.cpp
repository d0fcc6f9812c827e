// The door library file: the bytes are the file. The first byte picks the
// options: bit 0 reads the document's root into a library that already holds
// a design of no kind (a design that fails must leave it as it was) instead
// of loading the file; bit 1 names the file with the extension in capitals.
// What was read must save and read back to the same designs, and to the
// same file from the second save on; every node with a kind that was read
// (designs of kinds without a class too) must be written. Sizes read are
// numbers, and a new design gets a name no design of its class holds.
#include "FuzzSupport.h"

#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "furniture/FurnParts.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The children that name a kind of design.
int KindNodes(const TXBSNode *Root)
{
    int n = 0;
    for (int i = 0; i < Root->Count(); ++i)
        n += Root->GetNode(i)->ReadInteger("Type") != 0;
    return n;
}

// The sizes a design was read with.
bool SizesAreNumbers(const TDrParamsCustom *Design)
{
    auto finite = [](double v) { return std::isfinite(v) && std::abs(v) < 1e9; };
    if (const auto *p = qobject_cast<const TDoorParamsPanels *>(Design)) {
        for (const TFurnButt *b : {p->ButtLeft(), p->ButtRight(), p->ButtTop(), p->ButtBottom()})
            if (!finite(b->Thickness()) || !finite(b->Width()) || !finite(b->Overhung()) || !finite(b->Allowance()))
                return false;
        return finite(p->Material()->Thickness()) && finite(p->Material()->Width());
    }
    if (const auto *c = qobject_cast<const TDoorParamsCutting *>(Design)) {
        for (const TDoorParamsCuttingDoor *d : {c->Doors()->DoorAll(), c->Doors()->GetDoor(0)})
            for (const auto &cut : d->Cuts())
                if (!finite(cut->X1) || !finite(cut->Y1) || !finite(cut->X2) || !finite(cut->Y2))
                    return false;
        return finite(c->Doors()->Width()) && finite(c->Doors()->Height());
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    // The replaying main calls no initialiser: registering is done once.
    RegisterDoorClasses();
    static QTemporaryDir dir;
    const QString file = dir.filePath((mode & 2) ? QStringLiteral("Input.QDL") : QStringLiteral("Input.qdl"));
    FuzzWriteFile(file, data, size);
    TDoorsLibrary lib;
    int kinds = -1;   // unknown after a partial read
    try {
        if (mode & 1) {
            lib.NewItem<TRailsParamsCustom>();
            TXBSDoc doc;
            try {
                doc.LoadFromFile(file);
            } catch (const EStreamError &) {
                return 0;
            }
            try {
                lib.LoadFromRoot(&doc);
            } catch (const Exception &) {
                FuzzCheck(lib.Count() == 1);
                throw;
            }
            // The design of no kind is not written; the rest must come back.
            lib.Delete(0);
            kinds = KindNodes(&doc);
        } else if (lib.LoadFromFile(file)) {
            TXBSDoc doc;
            doc.LoadFromFile(file);
            kinds = KindNodes(&doc);
        }
    } catch (const Exception &) {
        return 0;
    }
    const QString saved = dir.filePath(QStringLiteral("Saved.qdl"));
    lib.SaveToFile(saved);
    if (kinds >= 0) {
        TXBSDoc doc;
        doc.LoadFromFile(saved);
        FuzzCheck(KindNodes(&doc) == kinds);
    }
    // A cutting design without layouts is stored without their count, which
    // reads as three: the first reload may differ, the second must not.
    TDoorsLibrary back;
    FuzzCheck(back.LoadFromFile(saved));
    FuzzCheck(back.Count() == lib.Count() && back.NextUID() == lib.NextUID());
    back.SaveToFile(saved);
    const QByteArray once = FuzzReadFile(saved);
    FuzzCheck(back.LoadFromFile(saved));
    back.SaveToFile(saved);
    FuzzCheck(FuzzReadFile(saved) == once);

    for (int i = 0; i < back.Count(); ++i)
        FuzzCheck(SizesAreNumbers(back.Items(i)));
    const TDrParamsCustom *made = back.NewDoorPanels();
    const QString name = made->Name().toLower();
    for (int i = 0; i < back.Count(); ++i) {
        const TDrParamsCustom *d = back.Items(i);
        FuzzCheck(d == made || !d->metaObject()->inherits(made->metaObject()) || d->Name().toLower() != name);
    }
    return 0;
}
