// The "Elastic" section of a block, its "Scheme" text included: the input is
// the section's stored document. It is read into the elastic data, written
// and read back, and the block's allowed sizes are asked for.
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "FuzzSupport.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "tools/ElasticBlockTransformer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The replaying main calls no initialiser: registering is done once.
    RegisterFurnitureClasses();
    TDesigner3D ds;
    auto *block = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(block);
    panel->MakeRectangleContour(600, 400);
    panel->SetThickness(16);
    panel->Build();
    block->Build();
    TXBSDoc doc;
    try {
        doc.SetRawByteStr(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return 0;
    }
    block->ParamSectionNode("Elastic", true)->AssignChildren(&doc);
    TElasticBlockTransformer t;
    try {
        t.LoadFrom(block);
    } catch (const Exception &) {
        return 0;   // a damaged scheme text is an error, nothing else
    }
    // What was read writes and reads back to the same section.
    TXBSDoc first, second;
    t.SaveTo(first.NodeNew("Elastic"));
    TElasticBlockTransformer back;
    back.LoadFrom(static_cast<const TXBSNode *>(first.FindNode("Elastic")));
    back.SaveTo(second.NodeNew("Elastic"));
    FuzzCheck(TXBSNode::Compare(first.FindNode("Elastic"), second.FindNode("Elastic")) == 0);

    TVector3d mn, mx;
    TElasticBlockTransformer::CalcSizeConstraints(block, mn, mx);
    for (const TVector3d &asked : {TVector3d(678, 400, 16), TVector3d(-1, 0, 1e9), TVector3d(0, 0, 0)})
        TElasticBlockTransformer::GetCorrectSize(block, asked);
    TElasticBlockTransformer::CheckSizeConstraints(block, TVector3d(700, 500, 20));
    return 0;
}
