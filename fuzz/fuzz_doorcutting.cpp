// A cutting door design read from a document (the root is the design's
// node): layouts, cuts, the material grids, the older contour form of a
// layout and the materials. The first byte picks the options: bit 0 loads
// into a design that already has layouts and materials (grids without a
// stored block keep theirs), bit 1 also turns the cuts into lines and looks
// up field materials. What was read must save and read back to the same form.
#include "FuzzSupport.h"

#include "core/MaterialDB.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorCutting.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/SysUtils.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Saved(const TDoorParamsCutting &D)
{
    TXBSDoc doc("Node");
    D.SaveTo(&doc);
    return doc.RawByteStr();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    TXBSDoc doc;
    try {
        doc.SetRawByteStr(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return 0;
    }
    TDoorParamsCutting d;
    if (mode & 1) {
        d.Doors()->SetSize(2);
        d.Doors()->GetDoor(1)->SetMaterial(10, 10, 0);
        TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0);
        d.Materials()->AddMaterial(&glass);
    }
    try {
        d.LoadFrom(&doc);
    } catch (const Exception &) {
        return 0;
    }
    FuzzCheck(d.DoorCount() <= TDoorParamsCuttingDoors::MaxSize);
    if (mode & 2) {
        T2DElemList lines;
        auto field = std::make_unique<T2DElemList>();
        field->AddRectangle(0, 0, 300, 700);
        for (int i = -1; i < d.DoorCount() + 2; ++i) {
            bool mirrored = false;
            const TDoorParamsCuttingDoor *layout = d.Doors()->DoorLayout(i, true, &mirrored);
            FuzzCheck(layout != nullptr);
            layout->BuildToContour(lines, 600, 1400, mirrored);
            FuzzCheck(lines.Count() == int(layout->Cuts().size()));
            layout->GetContourMaterial(*field, 600, 1400);
            d.GetDepthDoor(i, false);
        }
        d.GetPreviewDepth();
    }
    const QByteArray once = Saved(d);
    TXBSDoc again;
    again.SetRawByteStr(once);
    TDoorParamsCutting back;
    back.LoadFrom(&again);
    FuzzCheck(Saved(back) == once);
    return 0;
}
