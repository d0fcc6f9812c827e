// Furniture panels read from model documents: the bytes are a structured
// binary document (or model XML) whose "Model" node holds panels with their
// contours, bands, coverings, cuts and bend lines. The first byte picks the
// options: bit 0 reads model XML, bit 1 builds every panel read, bit 2 saves
// what was read and reads it once more.
#include "FuzzKernel3D.h"

#include "furniture/FurnPanel.h"

#include <cstddef>
#include <cstdint>

namespace {

void BuildPanels(TModel3D *Model)
{
    for (int i = 0; i < Model->Count(); ++i)
        if (auto *p = dynamic_cast<TFurnPanel *>(Model->GetObjectByIndex(i))) {
            try {
                p->Build();
            } catch (const Exception &) {
                // A contour the preparation cannot join: the panel stays unbuilt.
            }
        }
}

} // namespace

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
        BuildPanels(ds.Model());
    if (mode & 4)
        FuzzSaveAndReload(ds, false);
    return 0;
}
