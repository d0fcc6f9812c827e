// Stand-ins until the build, bending and kernel units of the panel are merged.
#include "furniture/FurnPanel.h"

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DIO.h"
#include "platform/NativeXml.h"

void TFurnPanel::Triangulate() {}
void TFurnPanel::BendMesh() {}
void TFurnPanel::BuildWithKernel() { PrepareContours(); }
void TFurnPanel::BentVNTransform(TVector3d &, TVector3d &, bool) const {}
TVector3d TFurnPanel::V3DGlobalToObject(const TVector3d &V) const { return GlobalToObject(V); }
// The old contour goes first, so a node without BentContour leaves the panel with none, while the
// interlayer thickness and direction keep their earlier values.
void TFurnPanel::LoadBentFromXml(TXmlNode Node)
{
    FBentContour.reset();
    if (TXmlNode n = Node.FindNode("BentContour")) {
        FBentContour = std::make_unique<T2DElemList>();
        LoadElemListFromXml(n, *FBentContour, true);
        // Both values sit on the panel's own node, beside BentContour and not inside it.
        FInterlayerThickness = Node.ReadFloat("InterlayerThickness", 0);
        FBentDirection = TFurnPanelFaceType(Node.ReadInteger("BentDirection", 0));
    }
}
// The material list is given this panel as the object its coverings report from Panel.
TObsoleteBentPanel::TObsoleteBentPanel() : FBentMaterials(std::make_unique<TFurnPlasticList>(this)) {}
TObsoleteBentPanel::~TObsoleteBentPanel() = default;
// Saving and loading use the TExtrusionBody form alone, so FBentMaterials is neither written nor
// read.
void TObsoleteBentPanel::SaveToXml(TXmlNode Node) const { TExtrusionBody::SaveToXml(Node); }
void TObsoleteBentPanel::LoadFromXml(TXmlNode Node) { TExtrusionBody::LoadFromXml(Node); }
void TObsoleteBentPanel::SaveToXBS(TXBSNode *Node) const { TExtrusionBody::SaveToXBS(Node); }
void TObsoleteBentPanel::LoadFromXBS(const TXBSNode *Node) { TExtrusionBody::LoadFromXBS(Node); }
