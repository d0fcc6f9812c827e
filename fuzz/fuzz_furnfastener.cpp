// Fittings and hole bodies read from model documents: the bytes are a
// structured binary document (or model XML) whose "Model" node holds
// fittings with their header keys and whose "FurnList" (or the instance
// node itself) holds their shared descriptions with holes, triangles and
// edges. The first byte picks the options: bit 0 reads model XML, bit 1
// builds every object read (turning rotating parts, making hole edges),
// bit 2 saves what was read and reads it once more.
#include "FuzzKernel3D.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The replaying main calls no initialiser: registering is done once.
    RegisterFurnitureClasses();
    const uint8_t mode = data[0];
    TDesigner3D ds;
    FuzzLoadModel(ds, data + 1, size - 1, mode & 1);
    if (mode & 2)
        for (int i = 0; i < ds.Model()->Count(); ++i) {
            TObject3D *o = ds.Model()->GetObjectByIndex(i);
            if (dynamic_cast<TFastener *>(o) || dynamic_cast<TFastenerHole *>(o)) {
                try {
                    o->Build();
                } catch (const Exception &) {
                    // An outline the extrusion cannot close stays without edges.
                }
            }
        }
    if (mode & 4)
        FuzzSaveAndReload(ds, true);
    return 0;
}
