// The "Undo" section of a model document read into a model's history: the
// model is read first, then the history; a damaged section leaves the history
// empty. Whatever was read is undone and redone step by step, written and
// read back to the same steps.
#include "FuzzKernel3D.h"

#include "FuzzUndoSeeds.h"

namespace {

QByteArray SectionBytes(TDesigner3D &DS, const TUndo3D &H)
{
    TXBS3D doc(&DS);
    H.SaveTo(doc.NodeNew("Undo"));
    return doc.RawByteStr();
}

} // namespace

// Option byte: bit 0 walks the history (all undone, all redone, back to the
// stored position), bit 1 writes the section and reads it back. Then the
// model document with its "Undo" section.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TFuzzNameProperty::Register();
    const int mode = data[0];
    TDesigner3D ds;
    TUndo3D h(&ds);
    try {
        TXBS3D doc(&ds);
        doc.RestoreID = true;
        TPointerStream in(data + 1, int64_t(size - 1));
        doc.LoadFromStream(in);
        try {
            doc.LoadList(doc.ModelNode(), ds.Model());
        } catch (const Exception &) {
        }
        const TXBSNode *section = doc.FindNode("Undo");
        if (!section)
            return 0;
        try {
            h.LoadFrom(section);
        } catch (const Exception &) {
            FuzzCheck(h.OpCount() == 0 && h.ActiveIndex() == 0);
            return 0;
        }
        FuzzCheck(h.ActiveIndex() >= 0 && h.ActiveIndex() <= h.OpCount());
        if (mode & 1) {
            const int active = h.ActiveIndex();
            h.Undo(h.OpCount());
            h.Redo(h.OpCount());
            h.SetActiveIndex(active);
            FuzzCheck(h.ActiveIndex() >= 0 && h.ActiveIndex() <= h.OpCount());
        }
        if (mode & 2) {
            const QByteArray saved = SectionBytes(ds, h);
            TXBS3D back(&ds);
            back.SetRawByteStr(saved);
            TUndo3D again(&ds);
            again.LoadFrom(back.FindNode("Undo"));
            // Turns go through quaternions, so their last bits may move;
            // the steps and the position in the history may not.
            FuzzCheck(again.OpCount() == h.OpCount() && again.ActiveIndex() == h.ActiveIndex());
        }
    } catch (const Exception &) {
    }
    return 0;
}
