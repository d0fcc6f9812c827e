// Scheme lists read from a document. The first byte picks the reader:
// bits 0-1: 0 the list form (the root's "Schemes" node handed to LoadFrom),
// 1 the older form (OldLoadFrom of the root, names from the nodes' values),
// 2 the list form added to a list that holds a scheme already (AddFrom: a
// name the list has is not taken twice), 3 the list form read over a list
// that held schemes (nothing of them stays).
// Bit 2 places the fittings of every valid scheme along joints of a few
// lengths.
// A damaged document is an error and nothing else; a scheme that can't be
// read is left out of the list. What was read saves and reads back to the
// same form, copies of each scheme save as it does, and the list's lookups,
// sorting and removal agree with its contents.
#include "FuzzSupport.h"

#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(const TInstallSchemes &List)
{
    TXBSDoc doc;
    List.SaveTo(&doc);
    return doc.RawByteStr();
}

QByteArray SavedScheme(const TInstallationScheme &Scheme)
{
    TXBSDoc doc;
    Scheme.SaveTo(&doc);
    return doc.RawByteStr();
}

QByteArray Reloaded(const QByteArray &Bytes)
{
    TXBSDoc doc;
    doc.SetRawByteStr(Bytes);
    TInstallSchemes list(nullptr);
    list.LoadFrom(doc.FindNode("Schemes"));
    return Saved(list);
}

// A scheme named Name with a main fitting described in place.
void AddKnownScheme(TInstallSchemes &List, const QString &Name)
{
    TInstallationScheme *s = List.CreateEmptyScheme();
    s->SetName(Name);
    TPinFastener dowel;
    dowel.SetName(QStringLiteral("Шкант 8x30"));
    s->Furn().SetParams(&dowel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    RegisterFurnitureClasses();
    TXBSDoc doc;
    try {
        doc.SetRawByteStr(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return 0;
    }
    TInstallSchemes list(nullptr);
    const QString known = QStringLiteral("Шканты");
    // How many schemes at the list's head were made here, not loaded.
    int made = 0;
    // A scheme that can't be read (a value of the wrong type, a number that
    // is no integer where one belongs) is left out of the list; the reading
    // itself never fails.
    switch (mode & 3) {
    case 0:
        list.LoadFrom(doc.FindNode("Schemes"));
        break;
    case 1:
        list.OldLoadFrom(&doc);
        break;
    case 2:
        AddKnownScheme(list, known);
        made = 1;
        list.AddFrom(&doc);
        FuzzCheck(list.Count() >= 1 && list.Items(0)->Name() == known);
        for (int i = 1; i < list.Count(); ++i)
            FuzzCheck(list.Items(i)->Name() != known);
        break;
    default:
        AddKnownScheme(list, known);
        AddKnownScheme(list, known + QStringLiteral(" 2"));
        if (const TXBSNode *schemes = doc.FindNode("Schemes")) {
            list.LoadFrom(schemes);
            FuzzCheck(list.Count() <= schemes->Count());
        } else {
            made = 2;
        }
        break;
    }

    for (int i = 0; i < list.Count(); ++i) {
        const TInstallationScheme &s = *list.Items(i);
        // A load makes the display name (not made for the schemes made here).
        const bool loaded = i >= made;
        FuzzCheck(!s.Deleted && (!loaded || s.FullName().startsWith(s.Name())) && list.GetNum(&s) == i);
        const TInstallationScheme *found = list.Find(s.Name());
        FuzzCheck(found && found->Name() == s.Name() && list.GetNum(found) >= i);
        FuzzCheck(list.GetSimilarSchemeNum(&s) <= i);
        // A copy goes through the saved form and saves as its source.
        const std::unique_ptr<TInstallationScheme> copy = s.MakeCopy();
        FuzzCheck(SavedScheme(*copy) == SavedScheme(s));
    }

    if (mode & 4) {
        for (int i = 0; i < list.Count(); ++i) {
            const TInstallationScheme &s = *list.Items(i);
            if (!s.IsValid())
                continue;
            // Every fitting stands on the joint's line.
            for (double length : {0.0, 90.0, 750.0, 2400.0}) {
                try {
                    for (const TSchemePlace &p :
                         SchemePlacement(s, TVector3d(0, 0, 0), TVector3d(0, 0, length), (i & 1) != 0))
                        FuzzCheck(!(std::abs(p.Pos.x) > 1e-6) && !(std::abs(p.Pos.y) > 1e-6));
                } catch (const Exception &) {
                }
            }
        }
    }

    // What was read saves and reads back to the same form (invalid schemes
    // are not saved, so the first round may drop some).
    const QByteArray once = Reloaded(Saved(list));
    FuzzCheck(Reloaded(once) == once);

    // Sorting keeps every scheme; removal takes exactly the marked ones.
    const int count = list.Count();
    list.DoSort();
    FuzzCheck(list.Count() == count);
    for (int i = 0; i < count; i += 2)
        list.Items(i)->Deleted = true;
    list.ClearDeleted();
    FuzzCheck(list.Count() == count / 2);
    for (int i = 0; i < list.Count(); ++i)
        FuzzCheck(!list.Items(i)->Deleted);
    return 0;
}
