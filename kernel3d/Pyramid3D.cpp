#include "kernel3d/Pyramid3D.h"

#include "core/XBSFormat.h"
#include "kernel3d/Edges3D.h"
#include "platform/NativeXml.h"

TV_3D_CLASS_IMPL(TPyramid3D, TSolidBody);

// The stored keys keep the solid body's names: the base's x extent is
// "Length", its y extent "Width" and the apex height "Height".
void TPyramid3D::SaveToXml(TXmlNode Node) const
{
    TSolidBody::SaveToXml(Node);
    Node.WriteFloat("Length", FWidth, 0);
    Node.WriteFloat("Width", FHeight, 0);
    Node.WriteFloat("Height", FDepth, 0);
}

void TPyramid3D::LoadFromXml(TXmlNode Node)
{
    TSolidBody::LoadFromXml(Node);
    FWidth = Node.ReadFloat("Length", 0);
    FHeight = Node.ReadFloat("Width", 0);
    FDepth = Node.ReadFloat("Height", 0);
}

void TPyramid3D::SaveToXBS(TXBSNode *Node) const
{
    TSolidBody::SaveToXBS(Node);
    Node->WriteFloat("Length", FWidth);
    Node->WriteFloat("Width", FHeight);
    Node->WriteFloat("Height", FDepth);
}

void TPyramid3D::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBody::LoadFromXBS(Node);
    FWidth = Node->ReadFloat("Length", 0);
    FHeight = Node->ReadFloat("Width", 0);
    FDepth = Node->ReadFloat("Height", 0);
}

void TPyramid3D::Build()
{
    ClearTriLists();
    ClearBindings();
    const double a = FWidth / 2, b = FHeight / 2;
    TVector3d c1(-a, -b, 0), c2(a, -b, 0), c3(a, b, 0), c4(-a, b, 0);
    const TVector3d apex(0, 0, FDepth);
    // An apex below the base mirrors the solid: the corners go round the
    // other way so that the faces still point outwards.
    if (FDepth < 0) {
        std::swap(c1, c4);
        std::swap(c2, c3);
    }
    T3DEdgeList &e = *Edges();
    e.AddLine(c1, c2);
    e.AddLine(c2, c3);
    e.AddLine(c3, c4);
    e.AddLine(c1, c4);
    e.AddLine(c1, apex);
    e.AddLine(c2, apex);
    e.AddLine(c3, apex);
    e.AddLine(c4, apex);
    const auto tri = [this](const TVector3d &p1, const TVector3d &p2, const TVector3d &p3, bool e12, bool e23,
                            bool e31) {
        T3DTriangle &t = AddTriangle();
        t.SetVertices(p1, p2, p3);
        t.CalcAllNormals();
        t.Edge12 = e12;
        t.Edge23 = e23;
        t.Edge31 = e31;
    };
    // The base's diagonal c1-c3 stays hidden.
    tri(c1, c4, c3, true, true, false);
    tri(c1, c3, c2, false, true, true);
    tri(c1, c2, apex, true, true, true);
    tri(c2, c3, apex, true, true, true);
    tri(c3, c4, apex, true, true, true);
    tri(c4, c1, apex, true, true, true);
    SizeChanged();
    TSolidBody::Build();
}
