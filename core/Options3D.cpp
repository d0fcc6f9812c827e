#include "core/Options3D.h"

#include "core/SettingsValues.h"
#include "platform/NativeXml.h"

void TFurnPositionOptions::SetDefault()
{
    FStartArtPos = 1;
    FArtPosGap = 3;
    FArrangeAssemblies = true;
    FComparePanelHoles = true;
    FComparePanelButts = true;
    FComparePanelCuts = true;
    FComparePanelTexture = true;
    FComparePanelPlastics = true;
    FComparePanelThickness = false;
    FComparePanelFaceType = true;
    FComparePanelButtOrder = true;
    FContinueNumeration = true;
    FRecursivePositions = false;
    FComparisonAccuracyType = 2;
}

void TFurnPositionOptions::LoadFromXml(const TXmlNode &Node)
{
    FStartArtPos = Node.ReadInteger("StartArtPos", 1);
    FArtPosGap = Node.ReadInteger("ArtPosGap", 3);
    FArrangeObjsFirst = Node.ReadBool("ArrangeObjectsFirst", false);
    FArrangeAssemblies = Node.ReadBool("ArrangeAssemblies", true);
    FArrangeFasteners = Node.ReadBool("ArrangeFasteners", true);
    const TXmlNode c = TXmlNode(Node).NodeFindOrCreate("Compare");
    FComparePanelNames = c.ReadBool("PanelName", false);
    FComparePanelHoles = c.ReadBool("PanelHoles", true);
    FCompareThroughHolesDir = c.ReadBool("PanelHolesDir", false);
    FComparePanelButts = c.ReadBool("PanelButts", true);
    FComparePanelButtOrder = c.ReadBool("PanelButtOrder", true);
    FComparePanelCuts = c.ReadBool("PanelCuts", true);
    FComparePanelPlastics = c.ReadBool("PanelPlastics", true);
    FComparePanelTexture = c.ReadBool("PanelTexture", true);
    FComparePanelThickness = c.ReadBool("PanelThickness", false);
    FComparePanelFaceType = c.ReadBool("PanelFaceType", true);
    FCompareUserProperties = c.ReadBool("UserProperties", false);
    FContinueNumeration = c.ReadBool("ContinueNumeration", true);
    FRecursivePositions = c.ReadBool("Hierarchical", false);
    FComparisonAccuracyType = c.ReadInteger("Accuracy", 2);
}

void TFurnPositionOptions::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteInteger("StartArtPos", FStartArtPos);
    n.WriteInteger("ArtPosGap", FArtPosGap);
    n.WriteBool("ArrangeObjectsFirst", FArrangeObjsFirst);
    n.WriteBool("ArrangeAssemblies", FArrangeAssemblies);
    n.WriteBool("ArrangeFasteners", FArrangeFasteners);
    TXmlNode c = n.NodeNew("Compare");
    c.WriteBool("PanelName", FComparePanelNames);
    c.WriteBool("PanelHoles", FComparePanelHoles);
    c.WriteBool("PanelHolesDir", FCompareThroughHolesDir);
    c.WriteBool("PanelButts", FComparePanelButts);
    c.WriteBool("PanelButtOrder", FComparePanelButtOrder);
    c.WriteBool("PanelCuts", FComparePanelCuts);
    c.WriteBool("PanelPlastics", FComparePanelPlastics);
    c.WriteBool("PanelTexture", FComparePanelTexture);
    c.WriteBool("PanelThickness", FComparePanelThickness);
    c.WriteBool("PanelFaceType", FComparePanelFaceType);
    c.WriteBool("UserProperties", FCompareUserProperties);
    c.WriteBool("ContinueNumeration", FContinueNumeration);
    c.WriteBool("Hierarchical", FRecursivePositions);
    // Written through the float rule, which gives the integer's own digits.
    c.WriteFloat("Accuracy", FComparisonAccuracyType);
}
