/*
 * Fills, loads and saves the options for numbering positions and comparing panels. Both XML
 * directions share one layout: the start number, the gap and the arranging flags sit directly
 * under the given node, the other options in its Compare child. The element names are the only
 * link between loading and saving, so a name changed in one must change in the other too.
 */
#include "core/Options3D.h"

#include "core/SettingsValues.h"
#include "platform/NativeXml.h"

void TFurnPositionOptions::SetDefault()
{
    // Each value set here is repeated as the fallback of the matching read in LoadFromXml, so
    // change the two together.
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
    FStartArtPos = ReadSettingInteger(Node, "StartArtPos", 1);
    FArtPosGap = ReadSettingInteger(Node, "ArtPosGap", 3);
    FArrangeObjsFirst = ReadSettingBool(Node, "ArrangeObjectsFirst", false);
    FArrangeAssemblies = ReadSettingBool(Node, "ArrangeAssemblies", true);
    // SetDefault leaves this field alone: a zeroed record has it false after SetDefault, but true
    // after loading a node without the element.
    FArrangeFasteners = ReadSettingBool(Node, "ArrangeFasteners", true);
    // The lookup runs on a copy because Node is const. When Compare is absent it is created, and
    // the reads from it then give their defaults.
    const TXmlNode c = TXmlNode(Node).NodeFindOrCreate("Compare");
    FComparePanelNames = ReadSettingBool(c, "PanelName", false);
    FComparePanelHoles = ReadSettingBool(c, "PanelHoles", true);
    FCompareThroughHolesDir = ReadSettingBool(c, "PanelHolesDir", false);
    FComparePanelButts = ReadSettingBool(c, "PanelButts", true);
    FComparePanelButtOrder = ReadSettingBool(c, "PanelButtOrder", true);
    FComparePanelCuts = ReadSettingBool(c, "PanelCuts", true);
    FComparePanelPlastics = ReadSettingBool(c, "PanelPlastics", true);
    FComparePanelTexture = ReadSettingBool(c, "PanelTexture", true);
    FComparePanelThickness = ReadSettingBool(c, "PanelThickness", false);
    FComparePanelFaceType = ReadSettingBool(c, "PanelFaceType", true);
    FCompareUserProperties = ReadSettingBool(c, "UserProperties", false);
    FContinueNumeration = ReadSettingBool(c, "ContinueNumeration", true);
    FRecursivePositions = ReadSettingBool(c, "Hierarchical", false);
    FComparisonAccuracyType = ReadSettingInteger(c, "Accuracy", 2);
}

void TFurnPositionOptions::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteInteger("StartArtPos", FStartArtPos);
    n.WriteInteger("ArtPosGap", FArtPosGap);
    n.WriteBool("ArrangeObjectsFirst", FArrangeObjsFirst);
    n.WriteBool("ArrangeAssemblies", FArrangeAssemblies);
    n.WriteBool("ArrangeFasteners", FArrangeFasteners);
    // Node's old children are gone by now, so this Compare can't end up beside an earlier one.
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
