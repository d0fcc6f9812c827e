// Viewports, cameras and lights read from a structured binary document (a
// saved 3D view or model): whatever the values, the views load, fit the
// model, project points and pick without crashing or hanging.
#include "core/XBSFormat.h"
#include "kernel3d/Kernel3D.h"

#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        TXBSDoc doc;
        TPointerStream in(data, int64_t(size));
        doc.LoadFromStream(in);
        TDesigner3D ds;
        ds.SetAnimateTime(0);
        auto *light = TObject3D::CreateOwned<TLightSource>(ds.Model());
        if (const TXBSNode *l = doc.FindNode("Light"))
            light->LoadFromXBS(l);
        ds.LoadViewports(&doc);
        for (int i = 0; i < ds.ViewportCount(); ++i) {
            TViewport3D *v = ds.Viewports(i);
            v->ViewAll(-1, false);
            (void)v->ModelToScreen(TVector3d(1, 2, 3));
        }
        ds.ViewportAtPos(50, 50);
        TVector3d pos;
        ds.Get3DPoint(50, 50, pos);
        bool target = false;
        ds.GetLightAtPos(50, 50, target);
        TXBSDoc out;
        ds.SaveViewports(&out);
    } catch (const Exception &) {
    }
    return 0;
}
