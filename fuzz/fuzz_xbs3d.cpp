// Object trees streamed from structured binary documents: the bytes are a
// document, read as model streaming reads it, with the objects' own loaders.
// The first byte picks the options: bit 0 restores stored identities, bit 1
// passes over unknown classes, bits 2-3 the reader (the model root, a list
// of the model, free objects, free objects in world placement); bit 4 saves
// what was read and loads it once more.
#include "FuzzKernel3D.h"

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    TDesigner3D ds;
    TXBS3D doc(&ds);
    doc.RestoreID = mode & 1;
    doc.IgnoreUnknownObjects = mode & 2;
    TList3D free;
    try {
        TPointerStream in(data + 1, int64_t(size - 1));
        doc.LoadFromStream(in);
        switch ((mode >> 2) & 3) {
        case 0: doc.LoadToObj(doc.ModelNode(), ds.Model()); break;
        case 1: doc.LoadList(doc.ModelNode(), ds.Model()); break;
        case 2: doc.LoadList(doc.ModelNode(), &free); break;
        default: doc.LoadListGCS(doc.ModelNode(), &free); break;
        }
        if (mode & 16) {
            TXBS3D again(&ds);
            again.SaveObj(ds.Model(), again.ModelNode());
            again.SaveList(&free, again.FurnNode());
            TDesigner3D ds2;
            TXBS3D back(&ds2);
            back.SetRawByteStr(again.RawByteStr());
            back.RestoreID = true;
            back.LoadToObj(back.ModelNode(), ds2.Model());
        }
    } catch (const Exception &) {
        // A damaged document is an error; what was read stays in the model.
    }
    free.FreeAndClear();
    return 0;
}
