// Parametric model objects: a panel, a container of assembly copies, a
// fitting and an auxiliary line that follow anchored points when built.
#include "furniture/FurnClassesParams.h"

#include "core/XBSFormat.h"
#include "furniture/FurnEps.h"
#include "geometry/Geometry2DElemList.h"

#include <algorithm>
#include <cmath>

TV_3D_CLASS_IMPL(TParamFurnPanel, TFurnPanel);
TV_3D_CLASS_IMPL(TParamContainter, T3DObjectList);
TV_3D_CLASS_IMPL(TParametricFastener, TFastener);
TV_3D_CLASS_IMPL(TParamAuxLine3D, TAuxLine3D);

namespace {

// The anchored point in the coordinates of Obj's owner.
TVector3d InOwner(const TObject3D *Obj, const TParamAnchor &Anchor)
{
    // The anchor's value is in world coordinates, while SetPosition takes the owner's. Without an
    // owner the two are the same.
    const TVector3d p = Anchor.Value();
    return Obj->Owner() ? Obj->Owner()->GlobalToObject(p) : p;
}

// Sets a flag for the life of the scope, also when the scope is left by an error.
class TFlagScope
{
public:
    // The flag is set to false at the end, not back to its earlier value, so two scopes on one
    // flag must not be nested: the inner one would end the outer one's protection. The flag must
    // outlive the scope.
    explicit TFlagScope(bool &Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
};

// The order must match the anchors arrays in SaveToXBS and LoadFromXBS, which pair with these keys
// by index. Renaming a key would leave anchors in stored documents unread.
constexpr const char *PanelAnchorKeys[] = {"AncLeft", "AncRight", "AncTop", "AncBottom", "AncPos"};

} // namespace

namespace {

// Anchors resolve identities through their owner's designer, known only once
// the object is made: they are made again then.
template <size_t N>
void RemakeAnchors(std::unique_ptr<TParamAnchor> (&Anchors)[N], TObject3D *Owner)
{
    for (auto &a : Anchors)
        a = std::make_unique<TParamAnchor>(Owner);
}

} // namespace

// Null and objects of other classes give false.
bool ParamObjHasParams(const TObject3D *Obj)
{
    const auto *p = dynamic_cast<const IParamObj3D *>(Obj);
    return p && p->HasParams();
}

void RegisterParamObjectClasses()
{
    TObject3D::RegisterClass(TParamFurnPanel::StaticClass(), 7000, "ParamPanel");
    TObject3D::RegisterClass(TParamContainter::StaticClass(), 7001, "ParamContainer");
    TObject3D::RegisterClass(TParametricFastener::StaticClass(), 7002, "ParamFurniture");
    TObject3D::RegisterClass(TParamAuxLine3D::StaticClass(), 7003, "ParamAuxLine");
}

// --- TParamFurnPanel ------------------------------------------------------------------------

TParamFurnPanel::TParamFurnPanel()
{
    // Anchors exist from construction on, so HasParams and the accessors can use them without a
    // null check even before Created runs.
    for (auto &a : FAnchors)
        a = std::make_unique<TParamAnchor>(this);
}

TParamFurnPanel::~TParamFurnPanel() = default;

// The anchors from the constructor are replaced here, so whatever was set on them before this call
// is lost.
void TParamFurnPanel::Created()
{
    TFurnPanel::Created();
    RemakeAnchors(FAnchors, this);
}

// One valid anchor is enough to make the panel parametric.
bool TParamFurnPanel::HasParams() const
{
    return std::any_of(std::begin(FAnchors), std::end(FAnchors), [](const auto &a) { return a->Valid(); });
}

// Frees the four sides and leaves the position anchor alone; moving the panel outside Build clears
// that one.
void TParamFurnPanel::ClearParams()
{
    for (TParamAnchor *a : {&AnchorLeft(), &AnchorBottom(), &AnchorRight(), &AnchorTop()})
        a->Clear();
}

// Takes the present contour bounds as the rectangle from which Build fills each side that has no
// anchor. An empty contour gives a zero rectangle.
void TParamFurnPanel::GetRectFromPanel()
{
    T2DPoint mn{0, 0}, mx{0, 0};
    if (Contour().Count() > 0)
        Contour().Gabarits(mn, mx);
    FPanelRect = T2DRect::Create(mn.x, mn.y, mx.x, mx.y);
}

// Starts from the stored rectangle, replaces the anchored sides, moves the panel to its point,
// then remakes the contour. Work is done on a copy of FPanelRect, so the offsets don't add up over
// repeated builds. FBuilding is up throughout, to keep the panel's own move from clearing the
// position anchor.
void TParamFurnPanel::Build()
{
    TFlagScope building(FBuilding);
    T2DRect r = FPanelRect;
    bool alongX = false, alongY = false;
    if (AnchorLeft().Valid()) {
        r.Left = GlobalToObject(AnchorLeft().Value()).x;
        alongX = true;
    }
    if (AnchorRight().Valid()) {
        r.Right = GlobalToObject(AnchorRight().Value()).x;
        alongX = true;
    }
    if (AnchorBottom().Valid()) {
        r.Bottom = GlobalToObject(AnchorBottom().Value()).y;
        alongY = true;
    }
    if (AnchorTop().Valid()) {
        r.Top = GlobalToObject(AnchorTop().Value()).y;
        alongY = true;
    }
    if (AnchorPosition().Valid()) {
        // An anchored extent keeps its place: only the rest follows the point.
        const TVector3d a = InOwner(this, AnchorPosition());
        TVector3d p = a;
        // The sides were read in the panel's coordinates before this move, so the move must not
        // shift an anchored axis. For an unrotated panel at the origin and a point (100,50,20), X
        // anchored gives (0,50,20), both axes give (0,0,20), and neither gives the point itself.
        if (alongX && alongY)
            ProjectPointOnLine(a, Position(), NObjectToLocal(TVector3d(0, 0, 1)).NormalizeVec(), p);
        else if (alongX)
            ProjectPointToPlane(a, Position(), NObjectToLocal(TVector3d(1, 0, 0)).NormalizeVec(), p);
        else if (alongY)
            ProjectPointToPlane(a, Position(), NObjectToLocal(TVector3d(0, 1, 0)).NormalizeVec(), p);
        SetPosition(p);
    }
    // Positive offsets pull the sides inward: 0 to 600 with offsets of 2 becomes 2 to 598. They
    // apply to sides without an anchor too.
    r.Left += FPanelOffset.Left;
    r.Right -= FPanelOffset.Right;
    r.Bottom += FPanelOffset.Bottom;
    r.Top -= FPanelOffset.Top;
    // With no side anchored, or a width or height under Eps, the old contour stays. Anchors may
    // cross, so the corners are sorted before the rectangle is made.
    if ((alongX || alongY) && std::abs(r.Left - r.Right) >= Eps && std::abs(r.Bottom - r.Top) >= Eps)
        MakeRectangleContour(T2DPoint{std::min(r.Left, r.Right), std::min(r.Bottom, r.Top)},
                             T2DPoint{std::max(r.Left, r.Right), std::max(r.Bottom, r.Top)});
    TFurnPanel::Build();
}

void TParamFurnPanel::TransformationChanged()
{
    TFurnPanel::TransformationChanged();
    // Moved by hand: the panel no longer follows its point.
    if (!FBuilding)
        AnchorPosition().Clear();
}

void TParamFurnPanel::SaveToXBS(TXBSNode *Node) const
{
    TFurnPanel::SaveToXBS(Node);
    TXBSNode *rect = Node->NodeNew("Rect");
    rect->WriteFloat("Left", FPanelRect.Left);
    rect->WriteFloat("Right", FPanelRect.Right);
    rect->WriteFloat("Top", FPanelRect.Top);
    rect->WriteFloat("Bottom", FPanelRect.Bottom);
    rect->WriteFloat("dLeft", FPanelOffset.Left);
    rect->WriteFloat("dRight", FPanelOffset.Right);
    rect->WriteFloat("dTop", FPanelOffset.Top);
    rect->WriteFloat("dBottom", FPanelOffset.Bottom);
    // Same order as PanelAnchorKeys. Each anchor gets its node, valid or not.
    const TParamAnchor *anchors[] = {&AnchorLeft(), &AnchorRight(), &AnchorTop(), &AnchorBottom(), &AnchorPosition()};
    for (int i = 0; i < 5; ++i)
        anchors[i]->SaveToXBS(Node->NodeNew(PanelAnchorKeys[i]));
}

void TParamFurnPanel::LoadFromXBS(const TXBSNode *Node)
{
    TFurnPanel::LoadFromXBS(Node);
    const TXBSNode *rect = Node ? Node->FindNode("Rect") : nullptr;
    // A missing Rect node reads as zeros for both the rectangle and the offsets.
    const auto value = [&](const char *Key) { return rect ? rect->ReadFloat(Key) : 0.0; };
    FPanelRect = T2DRect::Create(value("Left"), value("Bottom"), value("Right"), value("Top"));
    FPanelOffset = T2DRect::Create(value("dLeft"), value("dBottom"), value("dRight"), value("dTop"));
    TParamAnchor *anchors[] = {&AnchorLeft(), &AnchorRight(), &AnchorTop(), &AnchorBottom(), &AnchorPosition()};
    for (int i = 0; i < 5; ++i) {
        // Clearing first leaves an anchor empty when its node is absent. The anchors are read
        // after the base class has loaded, so a transformation change made there can't clear a
        // position anchor just read.
        anchors[i]->Clear();
        if (const TXBSNode *n = Node ? Node->FindNode(PanelAnchorKeys[i]) : nullptr)
            anchors[i]->LoadFromXBS(n);
    }
}

// --- TParamContainter -----------------------------------------------------------------------

TParamContainter::TParamContainter()
{
    for (auto &a : FAnchors)
        a = std::make_unique<TParamAnchor>(this);
}

TParamContainter::~TParamContainter() = default;

void TParamContainter::Created()
{
    T3DObjectList::Created();
    RemakeAnchors(FAnchors, this);
}

bool TParamContainter::HasParams() const
{
    return std::any_of(std::begin(FAnchors), std::end(FAnchors), [](const auto &a) { return a->Valid(); });
}

// Null when the object has been freed or is no TModelLimits; Build then falls back to that of a
// plain list.
TModelLimits *TParamContainter::GetManagedObject() const
{
    return dynamic_cast<TModelLimits *>(FManagedObj.GetObject());
}

// Divides the box between the anchored faces into equal cells, sizes the managed limits object to
// one cell and fills the other cells with copies of the model. Each count must be at least 1,
// since the box is divided by it.
void TParamContainter::Build()
{
    TModelLimits *limits = GetManagedObject();
    TObject3D *model = GetManagedModel();
    if (!limits || !model) {
        T3DObjectList::Build();
        return;
    }
    // The stored size supplies each face that has no valid anchor.
    TVector3d mn = FSizeMin, mx = FSizeMax;
    const auto face = [&](const TParamAnchor &A, double &Coord, int Axis) {
        if (A.Valid())
            Coord = GlobalToObject(A.Value())[Axis];
    };
    face(AnchorLeft(), mn.x, 0);
    face(AnchorRight(), mx.x, 0);
    face(AnchorBottom(), mn.y, 1);
    face(AnchorTop(), mx.y, 1);
    face(AnchorBack(), mn.z, 2);
    face(AnchorFront(), mx.z, 2);
    // A box from 0 to 1200 with FCount[0] = 3 gives cells 400 wide.
    const TVector3d cell((mx.x - mn.x) / FCount[0], (mx.y - mn.y) / FCount[1], (mx.z - mn.z) / FCount[2]);
    const TVector3d at = ObjectToGlobal(mn);
    // The limits object may have another owner than this container, so the corner goes through
    // world coordinates into that owner's.
    limits->SetPosition(limits->Owner() ? limits->Owner()->GlobalToObject(at) : at);
    limits->SetLimitSize(cell);
    limits->Build();

    // The copies besides the model itself; those beyond go, from the last.
    const int need = FCount[0] * FCount[1] * FCount[2] - 1;
    FClones.Pack();
    // Counts of 3, 2 and 1 need 5 copies. Going backwards keeps the indexes still to be visited
    // valid after each Delete.
    for (int i = FClones.Count() - 1; i >= need; --i) {
        if (TObject3D *c = FClones.GetObject(i))
            c->Free();
        FClones.Delete(i);
    }
    FClones.Pack();
    int next = 0;
    for (int x = 0; x < FCount[0]; ++x)
        for (int y = 0; y < FCount[1]; ++y)
            for (int z = 0; z < FCount[2]; ++z) {
                // The model itself fills the first cell, so no copy is made for it.
                if (x == 0 && y == 0 && z == 0)
                    continue;
                // Existing copies are used again in order, and a new one is made once they run
                // out, so a rebuild with the same counts only moves them.
                TObject3D *clone = next < FClones.Count() ? FClones.GetObject(next) : nullptr;
                if (!clone) {
                    auto *c = TObject3D::CreateOwned<T3DObjectClone>(this);
                    c->SetOriginal(model);
                    c->SetName(QStringLiteral("Копия сборки"));
                    FClones.Add(c);
                    clone = c;
                }
                ++next;
                // Whole multiples of the cell: with cells 400 wide and a count of 3, the copies
                // get x 400 and 800.
                clone->SetPosition(TVector3d(x * cell.x, y * cell.y, z * cell.z));
            }
    // Comes last so that the list is built with the limits and all copies already in place.
    T3DObjectList::Build();
}

// --- TParametricFastener and TParamAuxLine3D ------------------------------------------------------

TParametricFastener::TParametricFastener() : FAnchorPosition(std::make_unique<TParamAnchor>(this)) {}

TParametricFastener::~TParametricFastener() = default;

// As in the panel, an anchor set before this call is lost.
void TParametricFastener::Created()
{
    TFastener::Created();
    FAnchorPosition = std::make_unique<TParamAnchor>(this);
}

bool TParametricFastener::HasParams() const
{
    return FAnchorPosition->Valid();
}

void TParametricFastener::Build()
{
    if (FAnchorPosition->Valid()) {
        // The flag covers just this move, so TransformationChanged doesn't take it for one by hand
        // and drop the anchor. It is down again before TFastener::Build runs.
        TFlagScope building(FBuilding);
        SetPosition(InOwner(this, *FAnchorPosition));
    }
    TFastener::Build();
}

// A move from outside Build releases the fitting from its point, and later builds leave it where
// it was put.
void TParametricFastener::TransformationChanged()
{
    TFastener::TransformationChanged();
    if (!FBuilding)
        FAnchorPosition->Clear();
}

TParamAuxLine3D::TParamAuxLine3D() : FAnchorPosition(std::make_unique<TParamAnchor>(this)) {}

TParamAuxLine3D::~TParamAuxLine3D() = default;

void TParamAuxLine3D::Created()
{
    TAuxLine3D::Created();
    FAnchorPosition = std::make_unique<TParamAnchor>(this);
}

bool TParamAuxLine3D::HasParams() const
{
    return FAnchorPosition->Valid();
}

// No flag is raised here, unlike in the fitting. As long as the anchor is valid, each build sets
// the line back to its point.
void TParamAuxLine3D::Build()
{
    if (FAnchorPosition->Valid())
        SetPosition(InOwner(this, *FAnchorPosition));
    TAuxLine3D::Build();
}
