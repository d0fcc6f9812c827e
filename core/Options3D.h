// Options of numbering the positions (article numbers) of a furniture model
// and of deciding when two panels count as the same part. The settings keep
// one copy ("FurnPositions"); the position numbering makes its own.
#pragma once

#include <cstdint>

class TXmlNode;

struct TFurnPositionOptions
{
    bool FComparePanelNames;
    bool FComparePanelHoles;
    bool FComparePanelButts;
    bool FComparePanelCuts;
    bool FComparePanelTexture;
    bool FComparePanelPlastics;
    bool FComparePanelThickness;
    bool FArrangeObjsFirst;
    bool FArrangeAssemblies;
    int32_t FArtPosGap;
    int32_t FStartArtPos;
    bool FArrangeFasteners;
    bool FCompareThroughHolesDir;
    bool FCompareUserProperties;
    bool FContinueNumeration;
    bool FRecursivePositions;
    bool FComparePanelFaceType;
    bool FComparePanelButtOrder;
    int32_t FComparisonAccuracyType;

    // The numbering's defaults. Leaves FComparePanelNames, FArrangeObjsFirst,
    // FArrangeFasteners, FCompareThroughHolesDir and FCompareUserProperties
    // as they are (a zeroed record has them false).
    void SetDefault();
    // Every element with its default; "Compare" is found or created.
    void LoadFromXml(const TXmlNode &Node);
    // Removes Node's children, then writes every element.
    void SaveToXml(const TXmlNode &Node) const;
};
