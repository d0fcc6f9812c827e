/*
 * Builds, draws, measures, picks and stores objects made of lines. A planar object turns its
 * fields into an edge list in its own coordinates, and the shared Draw sends that list to the
 * renderer in the line modes. Changing an end point, radius or contour does not alter the edges
 * until Build runs again, and Build starts with StartBuild. Bounding boxes come from the fields,
 * not from the edges. The construction line instead recomputes its segments from the view at each
 * draw and tests rays against a thin cylinder, while the dimension adds arrows and text at draw
 * time.
 */
#include "kernel3d/Plane3D.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/Geometry3DStorage.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

TV_3D_CLASS_IMPL(TAuxLine3D, TObject3D);
const T3DObjectClass TPlane3DObject::ClassInfo{"TPlane3DObject", &TObject3D::ClassInfo, nullptr};
TV_3D_CLASS_IMPL(TLine3D, TPlane3DObject);
TV_3D_CLASS_IMPL(TAxis3D, TLine3D);
TV_3D_CLASS_IMPL(TCircle3D, TPlane3DObject);
TV_3D_CLASS_IMPL(TContour3D, TPlane3DObject);
TV_3D_CLASS_IMPL(TSize3D, TPlane3DObject);

namespace {

// Half the length of a construction line; far beyond any cabinet.
constexpr double kAuxHalfLength = 100000;
// A construction line is picked within this many screen pixels of its axis.
constexpr double kAuxPickPixels = 5;
// Half the thickness given to flat objects' boxes, so that a box seen edge-on
// still has a depth.
constexpr double kFlatHalfDepth = 0.1;
// The slant of dimension text strokes (75 degrees).
constexpr double kSizeTextSlant = 1.3089969158172607;
// A dimension line with a nearly parallel offset gets its side from the view.
constexpr double kParallelTolerance = 0.001;
// A ray tagged so passes by the line-like objects (tools that want faces only).
constexpr int kRayTagFacesOnly = 2;

bool DrawsLines(const TRenderer *R) noexcept
{
    return R->Mode() == rmLines || R->Mode() == rmLinesFill;
}

// The first point sets both corners, so Min and Max need no starting value; the caller must pass
// First as true before the first point.
void Widen(TVector3d &Min, TVector3d &Max, const TVector3d &P, bool &First) noexcept
{
    if (First) {
        Min = Max = P;
        First = false;
    } else {
        VectorMin(Min, P, Min);
        VectorMax(Max, P, Max);
    }
}

// The box Lo..Hi with every corner transformed by M.
bool TransformedBox(const TVector3d &Lo, const TVector3d &Hi, const TMatrix4 &M, TVector3d &Min, TVector3d &Max)
{
    // All eight corners are needed because a rotation can make any of them the extreme. The bits
    // of i choose the sides: i = 5 takes Hi.x, Lo.y and Hi.z.
    bool first = true;
    for (int i = 0; i < 8; ++i)
        Widen(Min, Max, VectorTransform(TVector3d(i & 1 ? Hi.x : Lo.x, i & 2 ? Hi.y : Lo.y, i & 4 ? Hi.z : Lo.z), M),
              first);
    return true;
}

// An arc or circle edge of Elem with its vertices from the element's own
// approximation.
void AddCurveEdge(T3DEdgeList &Edges, const T2DElement &Elem, double Accuracy)
{
    // Any type other than etArc is cast to a circle, so callers must pass only arcs and circles.
    T3DEdge *e = nullptr;
    if (Elem.ElType() == etArc) {
        const auto &a = static_cast<const T2DArc &>(Elem);
        e = Edges.AddArc();
        e->SetCenter(TVector3d(a.Center.x, a.Center.y, 0));
        e->SetRadius(a.ArcRadius());
        // The sign of the normal carries the arc's direction of travel.
        e->SetNormal(a.ArcDir ? NegZAxis : ZAxis);
    } else {
        const auto &c = static_cast<const T2DCircle &>(Elem);
        e = Edges.AddCircle();
        e->SetCenter(TVector3d(c.Center.x, c.Center.y, 0));
        e->SetRadius(c.CirRadius);
        e->SetNormal(ZAxis);
    }
    TVectorList pts;
    Elem.Approximate(Accuracy, pts, 0);
    for (const TVector3d &p : pts)
        e->AddVertex(p);
    e->SetColor(Elem.Color());
}

// Nested lists are flattened into the same edge list by recursion, and element types without a
// case add no edge.
void AddContourEdges(T3DEdgeList &Edges, const T2DElemList &List, double Accuracy)
{
    for (int i = 0; i < List.Count(); ++i) {
        const T2DElement &el = *List.Objects(i);
        switch (el.ElType()) {
        case etLine: {
            const auto &l = static_cast<const T2DLine &>(el);
            Edges.AddLine(TVector3d(l.Pos1.x, l.Pos1.y, 0), TVector3d(l.Pos2.x, l.Pos2.y, 0))->SetColor(el.Color());
            break;
        }
        case etArc:
        case etCircle:
            AddCurveEdge(Edges, el, Accuracy);
            break;
        case etList:
            AddContourEdges(Edges, static_cast<const T2DElemList &>(el), Accuracy);
            break;
        default:
            break;
        }
    }
}

} // namespace

// --- TAuxLine3D -----------------------------------------------------------------------------

TAuxLine3D::TAuxLine3D() : FLines(std::make_unique<TVectorList>()) {}

TAuxLine3D::~TAuxLine3D() = default;

void TAuxLine3D::Created()
{
    Edges()->AddLine(TVector3d(0, 0, -kAuxHalfLength), TVector3d(0, 0, kAuxHalfLength));
    // Ten touching pieces of 20000 each, from -100000 to 100000. They serve until the first Draw
    // replaces them.
    const double step = 2 * kAuxHalfLength / 10;
    for (int k = 0; k < 10; ++k) {
        FLines->Add(TVector3d(-kAuxHalfLength + k * step, 0, 0));
        FLines->Add(TVector3d(-kAuxHalfLength + (k + 1) * step, 0, 0));
    }
}

TVector3d TAuxLine3D::Direction() const noexcept
{
    return NObjectToGlobal(ZAxis);
}

void TAuxLine3D::SetDirection(const TVector3d &Value)
{
    SetRotMatrix(MakeRotationBetween(ZAxis, Value));
}

void TAuxLine3D::PrepareToDraw(const TMatrix4 &M)
{
    TObject3D::PrepareToDraw(M);
    // Lines first in a line drawing, last over shaded faces.
    const TRenderer *r = DS() ? DS()->Render() : nullptr;
    // Without a designer or renderer the line is treated as in shaded drawing and goes last.
    zOrder = r && r->DrawMode() == dmLines ? -1e25 : 1e25;
}

void TAuxLine3D::Draw(TRenderer *Renderer)
{
    if (!DrawsLines(Renderer))
        return;
    // The axis made perpendicular to the view, drawn far across it.
    const TCamera3D *cam = Renderer->Camera();
    // In perspective the vector runs from the object's origin to the eye; in a parallel view the
    // direction is the same everywhere.
    const TVector3d v = cam && cam->Perspective() ? GlobalToObject(Renderer->ViewPos())
                                                  : NGlobalToObject(Renderer->ViewDir());
    // The double cross product stays in the plane of the axis and v, so the drawn line covers the
    // axis on screen: v = (1, 0, 1) gives (1, 0, -1). Looking straight along the axis gives a zero
    // vector, and Z is used instead.
    TVector3d w = (ZAxis / v) / v;
    w = IsZeroVector(w) ? ZAxis : w.NormalizeVec();
    FLines->Clear();
    // The pieces join end to end from -5e6 to 5e6 along w.
    for (int k = -5; k <= 4; ++k) {
        FLines->Add(w * (k * 1e6));
        FLines->Add(w * ((k + 1) * 1e6));
    }
    const double old = Renderer->LineWidth();
    // The renderer's width is changed, and later restored, only when it differs noticeably from 1.
    const bool reset = std::abs(old - 1) >= 0.001;
    if (reset)
        Renderer->SetLineWidth(1);
    Renderer->DrawLines(*FLines);
    if (reset)
        Renderer->SetLineWidth(old);
}

void TAuxLine3D::RayIntersect(TRayInfo &Ray)
{
    if (Ray.Tag == kRayTagFacesOnly || !DS())
        return;
    // The line has no box, so the bounding-sphere test of other objects does not apply.
    if (this == Ray.ExcludedObject() || !Ray.Admits(this) ||
        (!Visible() && !Selected() && !Ray.IntersectHiddenObjects()))
        return;
    // Push brings the ray into this object's coordinates, where the axis is local Z, so it must
    // come before Position and Direction are read. Pop has to match it, hence no return in
    // between.
    Ray.Push(this);
    {
        // The radius follows the zoom: at 0.5 mm per pixel it is 2.5 mm.
        const double r = kAuxPickPixels * DS()->MillimetersInPixel();
        const TVector3d p = Ray.Position(), d = Ray.Direction();
        // Entry into the cylinder x² + y² = r² (a ray inside it hits at once).
        const double a = d.x * d.x + d.y * d.y, b = 2 * (p.x * d.x + p.y * d.y), c = p.x * p.x + p.y * p.y - r * r;
        // A negative t means no hit. A ray outside the cylinder and parallel to the axis has a = 0
        // and keeps this value.
        double t = -1;
        if (c <= 0)
            t = 0;
        else if (a > 0) {
            const double disc = b * b - 4 * a * c;
            // The smaller root is the entry point. From (10, 0, 0) along (-1, 0, 0) with r = 2: b
            // = -20, c = 96, disc = 16 and t = 8. A cylinder behind the ray gives a negative root.
            if (disc >= 0)
                t = (-b - std::sqrt(disc)) / (2 * a);
        }
        // A hit counts only in front of the ray, within the line's half-length and nearer than
        // what has already been found.
        if (t >= 0 && std::abs(p.z + t * d.z) <= kAuxHalfLength && t < Ray.Distance()) {
            Ray.SetDistance(t);
            Ray.SetHit(this, nullptr, nullptr);
        }
    }
    Ray.Pop();
}

// --- TPlane3DObject -------------------------------------------------------------------------

void TPlane3DObject::Draw(TRenderer *Renderer)
{
    if (DrawsLines(Renderer) && Renderer->Rendering() && HasEdges())
        Edges()->DrawLines(Renderer);
}

void TPlane3DObject::StartBuild()
{
    // The qualified call avoids virtual dispatch, which would lead back into the descendant's
    // Build without end. Descendants call StartBuild before adding edges.
    TObject3D::Build();
    ClearBindings();
}

// --- TLine3D ----------------------------------------------------------------------------------

TVector3d TLine3D::Direction() const noexcept
{
    const TVector3d d = FPos2 - FPos1;
    // Very short lines get a fixed axis, since normalising a near-zero vector gives no meaningful
    // direction.
    return d.Length() < GeomAccuracy ? ZAxis : d.NormalizeVec();
}

void TLine3D::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    WriteVectorXml(Node, "Pos1", FPos1);
    WriteVectorXml(Node, "Pos2", FPos2);
}

// Only the fields are filled here; the end points reach the edge list at the next Build.
void TLine3D::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    ReadVectorXml(Node, "Pos1", FPos1);
    ReadVectorXml(Node, "Pos2", FPos2);
}

void TLine3D::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    WriteVectorXBS(Node, "Pos1", FPos1);
    WriteVectorXBS(Node, "Pos2", FPos2);
}

void TLine3D::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    ReadVectorXBS(Node, "Pos1", FPos1);
    ReadVectorXBS(Node, "Pos2", FPos2);
}

void TLine3D::Build()
{
    StartBuild();
    Edges()->AddLine(FPos1, FPos2);
    // Reported once the new edges are in place.
    SizeChanged();
}

bool TLine3D::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    bool first = true;
    Widen(Min, Max, VectorTransform(FPos1, M), first);
    Widen(Min, Max, VectorTransform(FPos2, M), first);
    // The margin gives a segment parallel to an axis some thickness in the other two directions.
    const TVector3d g(GeomAccuracy, GeomAccuracy, GeomAccuracy);
    Min = Min - g;
    Max = Max + g;
    return true;
}

// --- TAxis3D ----------------------------------------------------------------------------------

void TAxis3D::Build()
{
    TLine3D::Build();
    T3DEdge *c = Edges()->AddCircle();
    c->SetCenter(VectorMiddle(FPos1, FPos2));
    // The ring's radius is a twentieth of the length: 10 for an axis of 200. Its normal follows
    // the line, so it stands square to it. The inherited box covers the end points alone.
    c->SetRadius(0.05 * VectorDistance(FPos1, FPos2));
    c->SetNormal(Direction());
    c->Approximate();
}

// --- TCircle3D --------------------------------------------------------------------------------

void TCircle3D::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    Node.WriteFloat("Radius", FRadius, 0);
}

void TCircle3D::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    // A missing radius reads as 0, for which Build makes no edge.
    FRadius = Node.ReadFloat("Radius", 0);
}

void TCircle3D::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    Node->WriteFloat("Radius", FRadius);
}

void TCircle3D::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    FRadius = Node->ReadFloat("Radius", 0);
}

void TCircle3D::Build()
{
    StartBuild();
    // A circle too small to draw leaves the edge list empty, but the size change is still
    // reported.
    if (FRadius > GeomAccuracy) {
        T3DEdge *c = Edges()->AddCircle();
        c->SetCenter(ZeroVector);
        c->SetRadius(FRadius);
        c->SetNormal(ZAxis);
        c->Approximate();
    }
    SizeChanged();
}

bool TCircle3D::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    // The square around the circle is transformed, not the circle itself, so the box can be loose:
    // radius 50 turned 45 degrees about Z gives a half-width of about 70.7.
    return TransformedBox(TVector3d(-FRadius, -FRadius, -kFlatHalfDepth), TVector3d(FRadius, FRadius, kFlatHalfDepth), M,
                          Min, Max);
}

// --- TContour3D -------------------------------------------------------------------------------

TContour3D::TContour3D() : FContour(std::make_unique<T2DElemList>()) {}

TContour3D::~TContour3D() = default;

void TContour3D::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    SaveElemListToXml(Node.NodeNew("Contour"), *FContour);
}

void TContour3D::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour, true);
}

void TContour3D::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour);
}

void TContour3D::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour, true);
}

void TContour3D::Build()
{
    StartBuild();
    // The object's accuracy sets how finely arcs and circles are divided; straight lines do not
    // use it.
    AddContourEdges(*Edges(), *FContour, ObjectAccuracy());
    SizeChanged();
}

bool TContour3D::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    // An empty contour has no extent, and returning false leaves Min and Max untouched.
    if (FContour->Count() == 0)
        return false;
    T2DPoint lo{}, hi{};
    FContour->Gabarits(lo, hi);
    return TransformedBox(TVector3d(lo.x, lo.y, -kFlatHalfDepth), TVector3d(hi.x, hi.y, kFlatHalfDepth), M, Min, Max);
}

// --- TSize3D ----------------------------------------------------------------------------------

TSize3D::TSize3D() : FLines(std::make_unique<TVector2fList>()) {}

TSize3D::~TSize3D() = default;

// Rebuilds at once, unlike the inline setters, after which the caller must call Build.
void TSize3D::SetTextSize(double Value)
{
    FTextSize = Value;
    Build();
}

double TSize3D::EffectiveTextSize() const noexcept
{
    // Zero is a valid explicit size; only a negative one selects the automatic height, 2.5% of the
    // model's sphere radius, so a radius of 1000 gives 25.
    if (FTextSize >= 0)
        return FTextSize;
    return Model() ? 0.025 * Model()->SphereRad() : 0;
}

QString TSize3D::DisplayText() const
{
    if (!FTextString.isEmpty())
        return FTextString;
    return DS() ? DS()->SizeFloatToStr(FValue) : QString::number(FValue);
}

// The points are in owner coordinates. For (0, 0, 0), (100, 0, 0) and top point (0, 30, 0) the
// size is 100, the length 30, and the local axes match the owner's.
bool TSize3D::MakeOnPoints(const TVector3d &Pos1, const TVector3d &Pos2, const TVector3d &TopPos)
{
    TVector3d d = Pos2 - Pos1, e = TopPos - Pos1;
    if (IsZeroVector(d) || IsZeroVector(e))
        return false;
    // Picks the side of the dimension line for the text. With equal Y it depends on whether the
    // top point is above or below, otherwise on whether it is to the right or left.
    if (std::abs(Pos1.y - Pos2.y) <= GeomAccuracy)
        FSignOffset = TopPos.y >= Pos1.y ? 1 : -1;
    else
        FSignOffset = TopPos.x >= Pos1.x ? -1 : 1;
    SetPosition(Pos1);
    // The whole distance to TopPos is taken, so the dimension line passes through that point only
    // when the offset is at right angles to the measured direction.
    FLength = e.Length();
    SetSize(d.Length());
    d = d.NormalizeVec();
    e = e.NormalizeVec();
    // Within about 2.6 degrees of parallel the cross product is too short to fix a plane reliably,
    // so the view supplies the second direction.
    if (std::abs(d * e) > 1 - kParallelTolerance && DS())
        e = -DS()->ObservedRightDir();
    const TVector3d z = (d / e).NormalizeVec();
    // Local X along the measured direction, Y towards the dimension line.
    SetRotMatrix(MakeBasisMatrix(z, (z / d).NormalizeVec()));
    // Comes last because the edges are made from FSize and FLength.
    Build();
    return true;
}

void TSize3D::MakeArrows(double S)
{
    FLines->Clear();
    const auto add = [this](double x, double y) { FLines->Add(TVector2f{float(x), float(y)}); };
    if (FTicks) {
        // Each tick is a 45-degree stroke through its end of the line, reaching about 0.23 S to
        // either side in X and Y.
        const double k = std::cos(M_PI / 4) * 0.33 * S, l = std::sin(M_PI / 4) * 0.33 * S;
        add(-k, -l);
        add(k, l);
        add(FSize - k, -l);
        add(FSize + k, l);
        // Zero-length segments pad the list to the same eight points that the arrows use.
        for (int i = 0; i < 4; ++i)
            add(FSize + k, l);
    } else {
        // Each arrowhead has two strokes at 15 degrees to the line, pointing inwards from its end.
        // S = 20 gives k = 19.3 and l = 5.2.
        const double k = std::cos(M_PI / 12) * S, l = std::sin(M_PI / 12) * S;
        add(0, 0);
        add(k, l);
        add(0, 0);
        add(k, -l);
        add(FSize, 0);
        add(FSize - k, l);
        add(FSize, 0);
        add(FSize - k, -l);
    }
}

void TSize3D::Draw(TRenderer *Renderer)
{
    TPlane3DObject::Draw(Renderer);
    if (!DrawsLines(Renderer) || !Renderer->Camera())
        return;
    TCamera3D *cam = Renderer->Camera();
    // The text turns about the dimension line towards whichever of the view's
    // up and right directions shows it better.
    TVector3d up = NGlobalToObject(cam->UpDirection()), right = -NGlobalToObject(cam->RightDirection());
    // Turning about local X cannot change the X part, so only the Y and Z parts are compared.
    up.x = 0;
    right.x = 0;
    const TVector3d &pick = up.Length() > right.Length() ? up : right;
    const double F = pick.y, E = pick.z;
    const double s = EffectiveTextSize();
    const QString text = DisplayText();
    const double G = Renderer->TextLength(text, s, kSizeTextSlant);
    const double turn = std::atan2(E, F);
    // Custom text has no arrows, and FLines then keeps the segments of an earlier draw.
    if (FTextString.isEmpty()) {
        MakeArrows(s);
        // The right-hand matrix acts first, so the arrows turn about their own line before being
        // moved out to FLength.
        const TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(0, FLength, 0.001), MakeRotationMatrixX(turn));
        Renderer->BeginObject(m, false, 0);
        Renderer->DrawLines(*FLines);
        Renderer->EndObject(false);
    }
    // Q is -1 when the text would appear mirrored: seen from behind, or turned over by a negative
    // F, but not both.
    const double Q = ((NGlobalToObject(Renderer->ViewDir()).z > 0) != (F < 0)) ? -1 : 1;
    // Centres the text: size 100 and text length 40 start it at 30, so it covers 30 to 70. A
    // positive FTextOffset moves it towards the origin. Its base sits a quarter of the text height
    // from the dimension line, on the side given by FSignOffset.
    TMatrix4 m = MakeTranslationMatrix((FSize - G) * Q / 2 - FTextOffset, FLength + s * FSignOffset / 4, 0);
    // Without auto-rotation the text stays in the dimension's plane, although the arrows still
    // turn.
    if (FAutoRotation)
        m = MatrixMultiply(m, MakeRotationMatrixX(turn));
    m = MatrixMultiply(m, MakeScaleMatrix(Q, 1, 1));
    // This shift acts before the mirroring. With size 100 and text length 40, text position t ends
    // at 70 - t, so the mirrored text still fills 30 to 70.
    if (Q < 0)
        m = MatrixMultiply(m, MakeTranslationMatrix(-FSize, 0, 0));
    Renderer->BeginObject(m, false, 0);
    Renderer->DrawText(text, s, kSizeTextSlant);
    Renderer->EndObject(false);
}

// The XML form holds just these three numbers; tick style, text placement and custom text are
// written in the XBS form.
void TSize3D::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    Node.WriteFloat("Size", FSize, 0);
    Node.WriteFloat("Length", FLength, 0);
    Node.WriteFloat("Value", FValue, 0);
}

void TSize3D::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    FSize = Node.ReadFloat("Size", 0);
    FLength = Node.ReadFloat("Length", 0);
    FValue = Node.ReadFloat("Value", 0);
}

void TSize3D::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    Node->WriteFloat("Size", FSize);
    Node->WriteFloat("Length", FLength);
    Node->WriteFloat("Value", FValue);
    Node->WriteBool("Ticks", FTicks, false);
    Node->WriteBool("AutoRotation", FAutoRotation, true);
    Node->WriteFloat("TextOffset", FTextOffset);
    Node->WriteFloat("SignOffset", FSignOffset);
    Node->WriteString("TextString", FTextString, QString());
}

void TSize3D::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    FSize = Node->ReadFloat("Size", 0);
    FLength = Node->ReadFloat("Length", 0);
    FValue = Node->ReadFloat("Value", 0);
    FTicks = Node->ReadBool("Ticks", false);
    // The default matches the field's initial value, so a missing key leaves auto-rotation on.
    FAutoRotation = Node->ReadBool("AutoRotation", true);
    FTextOffset = Node->ReadFloat("TextOffset", 0);
    // Files written without the key put the text on the dimension line.
    FSignOffset = Node->ReadFloat("SignOffset", 0);
    FTextString = Node->ReadString("TextString", QString());
}

void TSize3D::Build()
{
    StartBuild();
    // Custom text stands alone, so the edge list stays empty and no size change is reported here.
    if (!FTextString.isEmpty())
        return;
    T3DEdgeList &e = *Edges();
    // Two extension lines run from the measured points out to FLength, and the third edge joins
    // their ends.
    e.AddLine(ZeroVector, TVector3d(0, FLength, 0));
    e.AddLine(TVector3d(FSize, 0, 0), TVector3d(FSize, FLength, 0));
    e.AddLine(TVector3d(0, FLength, 0), TVector3d(FSize, FLength, 0));
    SizeChanged();
}

bool TSize3D::CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
{
    // Leaves room for the text beyond the dimension line, on the side where it lies: text size 20
    // with length 30 reaches 60, with length -30 it reaches -60. TransformedBox sorts the corners,
    // so a negative extent is allowed.
    const double side = (FLength <= 0 ? -1.5 : 1.5) * EffectiveTextSize();
    return TransformedBox(TVector3d(0, 0, -kFlatHalfDepth), TVector3d(FSize, FLength + side, kFlatHalfDepth), M, Min, Max);
}

void TSize3D::RayIntersect(TRayInfo &Ray)
{
    if (Ray.Tag == kRayTagFacesOnly)
        return;
    // The base test runs first; the plane test below adds a hit only if it is nearer.
    TObject3D::RayIntersect(Ray);
    Ray.Push(this);
    const TVector3d p = Ray.Position(), d = Ray.Direction();
    // A ray parallel to the dimension's plane has d.z = 0 and would divide by zero.
    if (Ray.CanIntersect(this) && std::abs(d.z) > 0) {
        // The distance to the local plane z = 0: a start at z = 50 with d.z = -1 gives 50.
        const double t = -p.z / d.z;
        const TVector3d hit = p + d * t;
        TVector3d lo, hi;
        // The identity matrix gives the box in object coordinates, matching the pushed ray. The
        // whole rectangle can be picked, including the gaps between the lines and the text.
        CalculateGabarits(lo, hi, IdentityMatrix);
        if (t >= 0 && t < Ray.Distance() && hit.x > lo.x && hit.x < hi.x && hit.y > lo.y && hit.y < hi.y) {
            Ray.SetDistance(t);
            Ray.SetHit(this, nullptr, nullptr);
        }
    }
    Ray.Pop();
}
