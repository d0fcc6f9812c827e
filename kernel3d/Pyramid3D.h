// A rectangular pyramid: a base of Width by Height in the xy plane, centred
// on the origin, and its apex Depth above it (below for a negative Depth).
#pragma once

#include "kernel3d/Meshes3D.h"

class TPyramid3D : public TSolidBody
{
    TV_3D_CLASS(TPyramid3D)
public:
    double Width() const noexcept { return FWidth; }
    void SetWidth(double Value) noexcept { FWidth = Value; }
    double Height() const noexcept { return FHeight; }
    void SetHeight(double Value) noexcept { FHeight = Value; }
    double Depth() const noexcept { return FDepth; }
    void SetDepth(double Value) noexcept { FDepth = Value; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    // Eight edges and six triangles, faces pointing outwards for either sign of Depth.
    void Build() override;

private:
    double FWidth = 0, FHeight = 0, FDepth = 0;
};
