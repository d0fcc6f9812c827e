/*
 * Keeps the parts attached to a furniture panel, which are coverings, cuts and edge bands, in
 * lists and moves them to and from XBS and XML nodes. A part's destructor takes it out of its
 * owning list, so the owning lists clear a part's back pointer before they free it or hand it out.
 * Copies go through a temporary XBS document, so a field that is not stored there has to be copied
 * by hand. Cuts also build their solid bodies and tell which face they lie on. Bands work out
 * contour offsets and are grouped by cut index, then tagged and sorted.
 */
#include "furniture/FurnParts.h"

#include "core/XBSFormat.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnStored.h"
#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/GeomConsts.h"
#include "geometry/SectionProps2d.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <exception>

// Screens one contour element by its bounding box and, for an arc, by its radius. Nothing is
// repaired here; the caller decides what to do with a false.
bool IsSaneContourElem(const T2DElement &E)
{
    constexpr double Limit = 1e9;
    T2DPoint mn, mx;
    E.Gabarits(mn, mx);
    // The test is a negated less-than so that NaN fails too: a comparison with NaN is false, and
    // abs(v) >= Limit would let it through.
    for (double v : {mn.x, mn.y, mx.x, mx.y})
        if (!(std::abs(v) < Limit))
            return false;
    // An arc takes its radius from its start: an end off that circle is no arc.
    if (E.IsArc()) {
        const T2DArc &a = E.AsArc();
        // With centre (0,0) and start (10,0) the radius is 10. An end at (0,10) differs by 0 and
        // passes; one at (0,12) differs by 2, which is held against the tolerance.
        return std::abs(Distance2D(a.Center, a.Pos2) - a.ArcRadius()) < 100 * GeomAccuracy;
    }
    return true;
}

namespace {

// Angle counts only for ftoCustom. The other orientations have a fixed angle, so a value left from
// an earlier choice has no effect on them.
double TextureAngleOf(TFurnTextureOrientation Orientation, double Angle) noexcept
{
    switch (Orientation) {
    case ftoHorizontal:
        return FurnHalfPiSingle;
    case ftoCustom:
        return Angle;
    default:
        return 0;
    }
}

// Small parts copy themselves through their document form.
template <class T>
void CopyThroughDocument(T &Dest, const T &Src)
{
    // Loading a list clears it first, so copying a list onto itself would replace its items and
    // leave outside pointers to them dangling.
    if (&Src == &Dest)
        return;
    // Only what SaveToXBS writes and LoadFromXBS reads reaches Dest. Owner pointers are not in the
    // document, so Dest stays in its own list.
    TXBSDoc doc;
    Src.SaveToXBS(&doc);
    Dest.LoadFromXBS(&doc);
}

// A list of parts reads one new item per child node, of any name.
template <class L>
void LoadItems(L &List, const TXBSNode *Node)
{
    // Cleared before the null check, so a missing node gives an empty list and not the old items.
    List.Clear();
    if (!Node)
        return;
    // Add puts the item in the list before it is read, so a read that throws leaves the earlier
    // items and a partly read last one.
    for (int i = 0; i < Node->Count(); ++i)
        List.Add()->LoadFromXBS(Node->GetNode(i));
}

template <class L>
void LoadItems(L &List, TXmlNode Node)
{
    List.Clear();
    for (TXmlNode child : Node)
        List.Add()->LoadFromXml(child);
}

} // namespace

// ===========================================================================
// TFurnPlastic

TFurnPlastic::TFurnPlastic(TFurnPlasticList *AList) : FOwnerList(AList) {}

// A covering may be deleted directly while still in a list; it then finds its own entry and drops
// it. When the list does the freeing, FOwnerList is already null and the search is skipped.
TFurnPlastic::~TFurnPlastic()
{
    if (!FOwnerList)
        return;
    auto &l = FOwnerList->FList;
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->get() == this) {
            // The list's pointer must not free what is being freed already.
            (void)it->release();
            l.erase(it);
            break;
        }
}

TObject3D *TFurnPlastic::Panel() const noexcept
{
    return FOwnerList ? FOwnerList->Panel() : nullptr;
}

double TFurnPlastic::TextureAngle() const noexcept
{
    return TextureAngleOf(FTextureOrientation, FTextureAngle);
}

void TFurnPlastic::Assign(const TFurnPlastic &Src)
{
    CopyThroughDocument(*this, Src);
}

void TFurnPlastic::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteString("Mat", FMaterial);
    Node->WriteFloat("Thick", FThickness);
    Node->WriteFloat("MtWidth", FMaterialWidth, -1);
    Node->WriteInteger("Side", FSide);
    Node->WriteInteger("TexDir", FTextureOrientation);
    // The effective angle is written, not the field. With ftoHorizontal and a field of 0.3 the
    // document gets FurnHalfPiSingle, and the same orientation yields the same angle after
    // loading.
    Node->WriteFloat("TexAngle", TextureAngle(), 0);
}

void TFurnPlastic::LoadFromXBS(const TXBSNode *Node)
{
    FMaterial = Node->ReadString("Mat");
    FThickness = StoredSize(Node->ReadFloat("Thick"), 0);
    FMaterialWidth = StoredSize(Node->ReadFloat("MtWidth", -1), -1);
    FSide = StoredEnum(Node->ReadInteger("Side"), fpfDefault, fpfFront);
    FTextureOrientation = StoredEnum(Node->ReadInteger("TexDir"), ftoCustom, ftoNone);
    FTextureAngle = StoredFinite(Node->ReadFloat("TexAngle"), 0);
}

void TFurnPlastic::SaveToXml(TXmlNode Node) const
{
    Node.WriteString("Mat", FMaterial);
    Node.WriteFloat("Thick", FThickness, 0);
    Node.WriteFloat("MtWidth", FMaterialWidth, -1);
    Node.WriteInteger("Side", FSide, 0);
    Node.WriteInteger("TexDir", FTextureOrientation, 0);
}

void TFurnPlastic::LoadFromXml(TXmlNode Node)
{
    FMaterial = Node.ReadString("Mat");
    FThickness = StoredSize(Node.ReadFloat("Thick", 0), 0);
    FMaterialWidth = StoredSize(Node.ReadFloat("MtWidth", -1), -1);
    FSide = StoredEnum(Node.ReadInteger("Side", 0), fpfDefault, fpfFront);
    FTextureOrientation = StoredEnum(Node.ReadInteger("TexDir", 0), ftoCustom, ftoNone);
}

// ===========================================================================
// TFurnPlasticList

TFurnPlasticList::TFurnPlasticList(TObject3D *APanel) : FPanel(APanel) {}

TFurnPlasticList::~TFurnPlasticList()
{
    Clear();
}

TFurnPlastic *TFurnPlasticList::Plastics(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FList[size_t(Index)].get();
}

int TFurnPlasticList::IndexOf(const TFurnPlastic *Plastic) const noexcept
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Plastic)
            return int(i);
    return -1;
}

TFurnPlastic *TFurnPlasticList::Add()
{
    FList.push_back(std::make_unique<TFurnPlastic>(this));
    return FList.back().get();
}

void TFurnPlasticList::Clear()
{
    // Detached first, so that a covering does not look for itself in the list.
    for (auto &p : FList)
        p->FOwnerList = nullptr;
    FList.clear();
}

// Ownership passes to the caller, and dropping the result frees the covering.
std::unique_ptr<TFurnPlastic> TFurnPlasticList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    std::unique_ptr<TFurnPlastic> p = std::move(FList[size_t(Index)]);
    FList.erase(FList.begin() + Index);
    // The entry is gone already, and the list itself may be gone by the time the covering dies, so
    // its destructor must not go back to it.
    p->FOwnerList = nullptr;
    return p;
}

std::unique_ptr<TFurnPlastic> TFurnPlasticList::Remove(TFurnPlastic *Plastic)
{
    const int i = IndexOf(Plastic);
    return i < 0 ? nullptr : Delete(i);
}

// Searches from the back, so of several coverings on one side the last in list order wins.
// ReverseList therefore changes the answer.
TFurnPlastic *TFurnPlasticList::FindLastPlastic(TFurnPanelFaceType Side) const
{
    for (auto it = FList.rbegin(); it != FList.rend(); ++it)
        if ((*it)->Side() == Side)
            return it->get();
    return nullptr;
}

void TFurnPlasticList::ReverseList()
{
    std::reverse(FList.begin(), FList.end());
}

void TFurnPlasticList::Assign(const TFurnPlasticList &Src)
{
    CopyThroughDocument(*this, Src);
}

void TFurnPlasticList::LoadFromXBS(const TXBSNode *Node)
{
    LoadItems(*this, Node);
}

void TFurnPlasticList::LoadFromXml(TXmlNode Node)
{
    LoadItems(*this, Node);
}

void TFurnPlasticList::SaveToXBS(TXBSNode *Node) const
{
    for (const auto &p : FList)
        p->SaveToXBS(Node->NodeNew("Plastic"));
}

void TFurnPlasticList::SaveToXml(TXmlNode Node) const
{
    for (const auto &p : FList)
        p->SaveToXml(Node.NodeNew("Plastic"));
}

// ===========================================================================
// TFurnCut

TFurnCut::TFurnCut(TFurnPanel *APanel) : TFurnCut(APanel, false) {}

// A lasting cut made on a panel enters itself in the panel's own list, which owns it from then on.
// Without a panel, or as a temporary, it joins no list and whoever made it must free it.
TFurnCut::TFurnCut(TFurnPanel *APanel, bool ATemp)
    : FTemp(ATemp), FContour(std::make_unique<T2DElemList>()), FTrajectory(std::make_unique<T2DElemList>())
{
    if (!FTemp && APanel) {
        FPanel = APanel;
        APanel->Cuts().Adopt(this);
    }
}

std::unique_ptr<TFurnCut> TFurnCut::CreateTemp(TFurnPanel *APanel)
{
    return std::unique_ptr<TFurnCut>(new TFurnCut(APanel, true));
}

// Only the owned entry is dropped. FOwnerList names the one list that owns the cut; lists that
// hold it through AddReference are not told.
TFurnCut::~TFurnCut()
{
    if (!FOwnerList)
        return;
    auto &l = FOwnerList->FList;
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->Cut == this && it->Owned) {
            l.erase(it);
            break;
        }
}

void TFurnCut::Assign(const TFurnCut &Src)
{
    CopyThroughDocument(*this, Src);
}

void TFurnCut::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteString("Name", FName);
    Node->WriteString("Sign", FSign);
    Node->WriteString("Material", FMaterial);
    Node->WriteInteger("Mode", FCutMode);
    Node->WriteInteger("Type", FCutType);
    Node->WriteInteger("Elem", FIndexOfPanelElem);
    Node->WriteFloat("Thickness", FThickness);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour);
    SaveElemListToXBS(Node->NodeNew("Trajectory"), *FTrajectory);
    Node->WriteVariant("Data", FData);
}

void TFurnCut::LoadFromXBS(const TXBSNode *Node)
{
    FName = Node->ReadString("Name");
    FSign = Node->ReadString("Sign");
    FMaterial = Node->ReadString("Material");
    FCutMode = StoredEnum(Node->ReadInteger("Mode"), fcmAdd, fcmRemove);
    FCutType = StoredEnum(Node->ReadInteger("Type"), fctExtrusion, fctFreeForm);
    FIndexOfPanelElem = Node->ReadInteger("Elem");
    FThickness = StoredSize(Node->ReadFloat("Thickness"), 0);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour, true);
    LoadElemListFromXBS(Node->FindNode("Trajectory"), *FTrajectory, true);
    FData = Node->ReadVariant("Data");
}

void TFurnCut::SaveToXml(TXmlNode Node) const
{
    Node.WriteString("Name", FName);
    Node.WriteString("Sign", FSign);
    Node.WriteString("Material", FMaterial);
    Node.WriteInteger("Mode", FCutMode, 0);
    Node.WriteInteger("Type", FCutType, 0);
    Node.WriteInteger("Elem", FIndexOfPanelElem, 0);
    Node.WriteFloat("Thickness", FThickness, 0);
    if (Node) {
        SaveElemListToXml(Node.NodeNew("Contour"), *FContour);
        SaveElemListToXml(Node.NodeNew("Trajectory"), *FTrajectory);
    }
}

void TFurnCut::LoadFromXml(TXmlNode Node)
{
    FName = Node.ReadString("Name");
    FSign = Node.ReadString("Sign");
    FMaterial = Node.ReadString("Material");
    FCutMode = StoredEnum(Node.ReadInteger("Mode", 0), fcmAdd, fcmRemove);
    FCutType = StoredEnum(Node.ReadInteger("Type", 0), fctExtrusion, fctFreeForm);
    FIndexOfPanelElem = Node.ReadInteger("Elem", 0);
    FThickness = StoredSize(Node.ReadFloat("Thickness", 0), 0);
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour, true);
    LoadElemListFromXml(Node.FindNode("Trajectory"), *FTrajectory, true);
}

// Makes and builds the solid for this cut: an extrusion gives the contour a thickness along Z,
// other types sweep it along the trajectory. A failed build still returns a body, with its
// triangle lists emptied, so failure does not show as a null result.
T3DPtr<TSolidBody> TFurnCut::CreateBody(TFurnPanel *APanel)
{
    T3DPtr<TSolidBody> result;
    if (FCutType == fctExtrusion) {
        auto body = TObject3D::Create<TExtrusionBody>(APanel->DS());
        body->SetMaterial(APanel->Material());
        body->Contour().Assign(*FContour);
        body->SetThickness(std::abs(FThickness));
        // The sign of the thickness picks the face. On a panel from Z 0 to 16, a thickness of 5
        // starts at 0, while -5 starts at 16 - 5 = 11 and so ends at the upper face.
        body->SetPositionZ(FThickness > 0 ? APanel->LowZ() : APanel->HighZ() + FThickness);
        result.reset(body.release());
    } else {
        auto body = TObject3D::CreateTemp<T2DTrajectoryBody>(APanel->DS());
        if (FCutMode == fcmAdd)
            body->SetMaterialName(FName);
        else
            body->SetMaterial(APanel->Material());
        // Must come before the trajectory is copied: for a plank-end cut it renews FTrajectory
        // from the panel's present edge. Building a body can therefore change the cut itself.
        TakePlankEndPath(APanel->Contour());
        body->Trajectory2D().Assign(*FTrajectory);
        body->Contour2D().Assign(*FContour);
        result.reset(body.release());
    }
    try {
        result->Build();
    } catch (const std::exception &) {
        // A cut that cannot be made leaves the panel as it is.
        result->ClearTriLists();
    }
    // The body's placement, such as the Z set above, is applied to its geometry and then reset.
    // Without the reset the same move would count twice.
    if (!result->IsDefaultTransform()) {
        result->Transform(result->LocalMatrix(), true, false);
        result->SetDefaultTransform();
    }
    return result;
}

// For a plank-end cut, replaces the trajectory with a copy of the bound panel element. Other cut
// types return at once with trajectory and index untouched.
void TFurnCut::TakePlankEndPath(const T2DElemList &PanelContour)
{
    if (FCutType != fctPlankEnd)
        return;
    if (FIndexOfPanelElem >= 0 && FIndexOfPanelElem < PanelContour.Count()) {
        std::unique_ptr<T2DElement> path = PanelContour.Objects(FIndexOfPanelElem)->MakeCopy();
        // The panel's elements carry the records of its last build.
        path->Data = nullptr;
        // The section lies on the left of the path: the path runs so that
        // its left is the panel's material.
        T2DPoint probe;
        // The probe is a point just beside the middle of the path. The lower edge of a square, run
        // from (0,0) to (100,0), has the square on its left and is kept; run the other way, it is
        // inverted.
        OffsetMidPoint(*path, probe, GeomAccuracy);
        if (!PanelContour.IsPointInside(probe))
            path->InvertDirection();
        FTrajectory->Clear();
        FTrajectory->Add(std::move(path));
        // The cut stays bound, so that it follows its edge when the panel
        // is resized or its contour edited.
        return;
    }
    // The index names no element of the contour, so the binding is dropped. The trajectory held so
    // far stays in use.
    FIndexOfPanelElem = -1;
}

// An extrusion tells its face by sign, to match CreateBody. Other cuts compare the section's Y
// range with the panel's Z range, and ContourSide decides where that does not settle it.
bool TFurnCut::FrontSide() const
{
    if (FCutType == fctExtrusion)
        return FThickness < 0;
    if (!FPanel)
        return ContourSide();
    T2DPoint mn, mx;
    FContour->Gabarits(mn, mx);
    // Both limits move inward by GeomAccuracy, so a section that just touches a face counts as
    // reaching it. On a panel from 0 to 16, a section from 0 to 4 gives false and 12 to 16 gives
    // true; 0 to 16 and 4 to 12 go on to ContourSide.
    const double low = FPanel->LowZ() + GeomAccuracy;
    const double high = FPanel->HighZ() - GeomAccuracy;
    if (mn.y < low && mx.y < high)
        return false;
    if (mn.y > low && mx.y > high)
        return true;
    return ContourSide();
}

// Goes by where the section's area lies: front when less of it is in the lower half of its box
// than outside that half. Areas of 30 below and 50 above give true; equal halves give false.
bool TFurnCut::ContourSide() const
{
    T2DPoint mn, mx;
    FContour->Gabarits(mn, mx);
    const double middle = (mn.y + mx.y) / 2;
    // The lower half of the box, widened where it does not split the section,
    // so that no side of it runs along the section's own.
    T2DElemList lower;
    lower.AddRectangle(mn.x - 1, mn.y - 1, mx.x + 1, middle);
    T2DElemList inside, outside;
    ContoursBooleanTo(*FContour, lower, 2, inside);
    ContoursBooleanTo(*FContour, lower, 0, outside);
    TVMCHCalculator calc;
    return calc.CalcArea(inside) < calc.CalcArea(outside);
}

// ===========================================================================
// TFurnCutList

TFurnCutList::TFurnCutList(TFurnPanel *APanel) : FPanel(APanel) {}

TFurnCutList::~TFurnCutList()
{
    Clear();
}

TFurnCut *TFurnCutList::Cuts(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FList[size_t(Index)].Cut;
}

bool TFurnCutList::Owns(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FList[size_t(Index)].Owned;
}

int TFurnCutList::IndexOf(const TFurnCut *Cut) const noexcept
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].Cut == Cut)
            return int(i);
    return -1;
}

// Makes this list the owner. The cut must not be owned by another list, because FOwnerList holds
// just one and the cut's destructor looks only there.
void TFurnCutList::Adopt(TFurnCut *Cut)
{
    FList.push_back({Cut, true});
    Cut->FOwnerList = this;
}

// Index must be valid; the callers see to that. The entry goes in either case, but only an owned
// cut is handed back, since a reference is freed by someone else.
std::unique_ptr<TFurnCut> TFurnCutList::Release(size_t Index)
{
    const TEntry e = FList[Index];
    FList.erase(FList.begin() + std::ptrdiff_t(Index));
    if (!e.Owned)
        return nullptr;
    e.Cut->FOwnerList = nullptr;
    return std::unique_ptr<TFurnCut>(e.Cut);
}

TFurnCut *TFurnCutList::Add()
{
    // Made on the list's panel (temporary without one) and owned by this
    // list, also when the list is not the panel's own.
    std::unique_ptr<TFurnCut> c(new TFurnCut(nullptr, true));
    // Set after construction: a lasting cut given its panel in the constructor would have entered
    // the panel's own list, even when this is another one.
    c->FTemp = !FPanel;
    c->FPanel = FPanel;
    // Room is made while c still holds the cut, so a failed allocation frees it and leaves the
    // list's entries as they were. The push in Adopt then needs no new memory.
    FList.reserve(FList.size() + 1);
    Adopt(c.get());
    return c.release();
}

// The list does not own such a cut, and Clear leaves it alive. The reference has to be taken out
// before the cut is freed elsewhere.
void TFurnCutList::AddReference(TFurnCut *Cut)
{
    FList.push_back({Cut, false});
}

// Works on owned entries as well, and then the caller receives the cut. Null means either that a
// reference was removed or that the cut was not found.
std::unique_ptr<TFurnCut> TFurnCutList::RemoveReference(TFurnCut *Cut)
{
    const int i = IndexOf(Cut);
    return i < 0 ? nullptr : Release(size_t(i));
}

std::unique_ptr<TFurnCut> TFurnCutList::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return Release(size_t(Index));
}

void TFurnCutList::Clear()
{
    // Last first; each cut is detached before it is freed so that it does
    // not look for itself in the list.
    std::vector<TEntry> entries;
    entries.swap(FList);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->Owned) {
            it->Cut->FOwnerList = nullptr;
            delete it->Cut;
        }
}

void TFurnCutList::Assign(const TFurnCutList &Src)
{
    // Referenced cuts are saved like owned ones, so this list ends up owning new cuts for both.
    CopyThroughDocument(*this, Src);
}

void TFurnCutList::LoadFromXBS(const TXBSNode *Node)
{
    LoadItems(*this, Node);
}

void TFurnCutList::LoadFromXml(TXmlNode Node)
{
    LoadItems(*this, Node);
}

void TFurnCutList::SaveToXBS(TXBSNode *Node) const
{
    for (const TEntry &e : FList)
        e.Cut->SaveToXBS(Node->NodeNew("Cut"));
}

void TFurnCutList::SaveToXml(TXmlNode Node) const
{
    for (const TEntry &e : FList)
        e.Cut->SaveToXml(Node.NodeNew("Cut"));
}

// ===========================================================================
// TFurnButt

TFurnButt::TFurnButt(TFurnButtList *AList) : FButtList(AList) {}

// Calls the pointer list's Remove, which only takes the entry out. TFurnButtList::Remove would
// wrap this band in a unique_ptr and free it a second time.
TFurnButt::~TFurnButt()
{
    if (FButtList)
        FButtList->FList.Remove(this);
}

void TFurnButt::Assign(const TFurnButt &Src)
{
    if (&Src == this)
        return;
    CopyThroughDocument(*this, Src);
    // Reading keeps a profile the node lacks; a copy of a band without one
    // must not keep this band's old profile.
    if (!Src.FProfile)
        FProfile.reset();
    // The tag and the check mark are not in the document, and the face flag is there only along
    // with a profile, so these are copied by hand.
    FFrontFace = Src.FFrontFace;
    FTag = Src.FTag;
    FChecked = Src.FChecked;
}

void TFurnButt::SetProfile(std::unique_ptr<T2DElemList> AValue)
{
    FProfile = std::move(AValue);
}

// Makes an empty temporary cut on first use, so a mere call leaves FCut non-null. That is why
// CutAssigned looks for contour elements and not just for the pointer.
TFurnCut *TFurnButt::Cut()
{
    if (!FCut)
        FCut = TFurnCut::CreateTemp(nullptr);
    return FCut.get();
}

void TFurnButt::SetCut(std::unique_ptr<TFurnCut> AValue)
{
    FCut = std::move(AValue);
}

bool TFurnButt::CutAssigned() const noexcept
{
    return FCut && FCut->Contour().Count() > 0;
}

// Tells whether two bands are of the same kind, not whether they are the same band: the edge
// index, width, type and profile are among the fields left out.
bool TFurnButt::CompareButt(const TFurnButt &Butt) const
{
    return FMaterial == Butt.FMaterial && FCutIndex == Butt.FCutIndex && FClipPanel == Butt.FClipPanel &&
           std::abs(FThickness - Butt.FThickness) < GeomAccuracy;
}

// Measures how far the profile reaches into negative X. A profile from X -2 to 5 gives 2; one from
// 0 to 5 gives 0, as does a missing or empty one.
double TFurnButt::CalcProfileThickness() const
{
    if (!FProfile || FProfile->Count() == 0)
        return 0;
    T2DPoint mn, mx;
    FProfile->Gabarits(mn, mx);
    return std::max(-mn.x, 0.0);
}

// Gives the contour shift for one band by mode and clipping. With a profile reaching 2, the
// drawing modes give -2 either way; fcmPart gives -2 clipped and 0 unclipped, fcmPartContour 0 and
// 2. Without a profile, a thickness of 1 gives -1 clipped and 0 unclipped when drawing, and 0 and
// 1 for the part modes.
double TFurnButt::ContourOffset(TFurnContourMode Mode) const
{
    if (Mode == fcmEditor)
        return 0;
    const bool drawing = Mode == fcmDrawing || Mode == fcmWorkpiece;
    if (FProfile && FProfile->Count() > 0) {
        const double p = CalcProfileThickness();
        if (drawing)
            return -p;
        if (Mode == fcmPart)
            return FClipPanel ? -p : 0;
        return FClipPanel ? 0 : p;   // fcmPartContour
    }
    if (drawing)
        return FClipPanel ? -FThickness : 0;
    return FClipPanel ? 0 : FThickness;   // fcmPart, fcmPartContour
}

// Appends a copy of the band's edge to what Traj already holds. On false nothing has been added;
// that covers a band bound to no edge and an element the ordered lookup does not find.
bool TFurnButt::MakeTrajectory(const TFurnPanel *APanel, T2DElemList &Traj) const
{
    if (FElemIndex < 0 || FElemIndex >= APanel->Contour().Count())
        return false;
    const T2DElement *elem = APanel->FindOrderedElem(FElemIndex);
    if (!elem)
        return false;
    Traj.AddCopy(*elem);
    return true;
}

void TFurnButt::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteString("Mat", FMaterial);
    Node->WriteFloat("Thick", FThickness);
    Node->WriteFloat("Width", FWidth, -1);
    Node->WriteInteger("Elem", FElemIndex, -1);
    Node->WriteString("Sign", FSign);
    Node->WriteInteger("Type", FButtType);
    Node->WriteFloat("Overhung", FOverhung);
    Node->WriteFloat("Allowance", FAllowance);
    Node->WriteInteger("Cut", FCutIndex, -1);
    Node->WriteBool("Clip", FClipPanel);
    if (FProfile) {
        SaveElemListToXBS(Node->NodeNew("Profile"), *FProfile);
        Node->WriteBool("Front", FFrontFace, true);
    }
    if (CutAssigned())
        FCut->SaveToXBS(Node->NodeNew("FurnCut"));
}

void TFurnButt::LoadFromXBS(const TXBSNode *Node)
{
    FMaterial = Node->ReadString("Mat");
    FThickness = StoredSize(Node->ReadFloat("Thick"), 0);
    FWidth = StoredSize(Node->ReadFloat("Width", -1), -1);
    FElemIndex = Node->ReadInteger("Elem", -1);
    FSign = Node->ReadString("Sign");
    FButtType = StoredEnum(Node->ReadInteger("Type"), fbtSheet, fbtTape);
    FOverhung = StoredSize(Node->ReadFloat("Overhung"), 0);
    FAllowance = StoredSize(Node->ReadFloat("Allowance"), 0);
    FCutIndex = Node->ReadInteger("Cut", -1);
    FClipPanel = Node->ReadBool("Clip");
    // A node without a profile leaves the band's profile as it was.
    if (const TXBSNode *p = Node->FindNode("Profile")) {
        // Read into a new list and moved in at the end, so a read that throws leaves the old
        // profile whole.
        auto profile = std::make_unique<T2DElemList>();
        LoadElemListFromXBS(p, *profile, true);
        FProfile = std::move(profile);
        FFrontFace = Node->ReadBool("Front", true);
    }
    // Unlike the profile, a missing cut node clears the band's cut.
    if (const TXBSNode *c = Node->FindNode("FurnCut"))
        Cut()->LoadFromXBS(c);
    else
        FCut.reset();
}

void TFurnButt::SaveToXml(TXmlNode Node) const
{
    Node.WriteString("Mat", FMaterial);
    Node.WriteFloat("Thick", FThickness, 0);
    Node.WriteFloat("Width", FWidth, -1);
    Node.WriteInteger("Elem", FElemIndex, -1);
    Node.WriteString("Sign", FSign);
    Node.WriteInteger("Type", FButtType, 0);
    Node.WriteFloat("Overhung", FOverhung, 0);
    Node.WriteFloat("Allowance", FAllowance, 0);
    Node.WriteInteger("Cut", FCutIndex, -1);
    Node.WriteBool("Clip", FClipPanel, false);
    if (!Node)
        return;
    if (FProfile) {
        SaveElemListToXml(Node.NodeNew("Profile"), *FProfile);
        Node.WriteBool("Front", FFrontFace, true);
    }
    if (CutAssigned())
        FCut->SaveToXml(Node.NodeNew("FurnCut"));
}

void TFurnButt::LoadFromXml(TXmlNode Node)
{
    FMaterial = Node.ReadString("Mat");
    FThickness = StoredSize(Node.ReadFloat("Thick", 0), 0);
    FWidth = StoredSize(Node.ReadFloat("Width", -1), -1);
    FElemIndex = Node.ReadInteger("Elem", -1);
    FSign = Node.ReadString("Sign");
    FButtType = StoredEnum(Node.ReadInteger("Type", 0), fbtSheet, fbtTape);
    FOverhung = StoredSize(Node.ReadFloat("Overhung", 0), 0);
    FAllowance = StoredSize(Node.ReadFloat("Allowance", 0), 0);
    FCutIndex = Node.ReadInteger("Cut", -1);
    FClipPanel = Node.ReadBool("Clip", false);
    if (TXmlNode p = Node.FindNode("Profile")) {
        auto profile = std::make_unique<T2DElemList>();
        LoadElemListFromXml(p, *profile, true);
        FProfile = std::move(profile);
        FFrontFace = Node.ReadBool("Front", true);
    }
    if (TXmlNode c = Node.FindNode("FurnCut"))
        Cut()->LoadFromXml(c);
    else
        FCut.reset();
}

// ===========================================================================
// TFurnButts

TFurnButt *TFurnButts::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}

int TFurnButts::IndexOf(const TFurnButt *Butt) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Butt)
            return int(i);
    return -1;
}

// Takes out the pointer only; the band lives on and its owner still has to free it.
void TFurnButts::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

bool TFurnButts::Remove(const TFurnButt *Butt)
{
    const int i = IndexOf(Butt);
    if (i < 0)
        return false;
    FItems.erase(FItems.begin() + i);
    return true;
}

// The band has no owning list and is kept here as a plain pointer, so the caller must see that it
// is freed, for instance through ClearAndFreeButts.
TFurnButt *TFurnButts::Add()
{
    auto b = std::make_unique<TFurnButt>(nullptr);
    FItems.push_back(b.get());
    return b.release();
}

// Frees the bands of one material, compared with regard to case, or all of them when Material is
// empty. Runs backwards so that an erased entry does not shift those still to be visited.
void TFurnButts::ClearAndFreeButts(const QString &Material)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TFurnButt *b = FItems[size_t(i)];
        if (Material.isEmpty() || b->Material() == Material) {
            // Erased before the delete, because the band's destructor may look in this same list.
            // It then finds nothing, and the loop index stays right.
            FItems.erase(FItems.begin() + i);
            // A band of an owning list leaves that list as it is freed.
            delete b;
        }
    }
}

// True when two lines or arcs share an end and run on there without a sharp corner. Parameters 0
// and 1 are the two ends, so the four pairings cover either direction of each element.
bool TFurnButts::IsSmoothConnected(const T2DElement &Elem1, const T2DElement &Elem2)
{
    const auto lineOrArc = [](const T2DElement &e) { return e.IsLine() || e.IsArc(); };
    if (!lineOrArc(Elem1) || !lineOrArc(Elem2))
        return false;
    for (int a = 0; a <= 1; ++a)
        for (int b = 0; b <= 1; ++b) {
            T2DPoint p1, p2, n1, n2;
            if (!Elem1.PointOn(a, p1) || !Elem2.PointOn(b, p2) || !IsEqualPoints2D(p1, p2))
                continue;
            // With unit normals the product is the cosine of the angle between them. A bend of 20
            // degrees gives about 0.94 and is smooth; 30 degrees gives about 0.87 and is not. The
            // absolute value lets elements that run in opposite directions match.
            if (Elem1.NormalOn(a, n1) && Elem2.NormalOn(b, n2) && std::abs(n1.x * n2.x + n1.y * n2.y) > 0.9)
                return true;
        }
    return false;
}

// Gives bands on smoothly joined edges a shared cut index and passes over bands whose element is
// outside Contour. StartIndex should lie above the indexes in use, as the result of NewCutIndex
// does, or unrelated bands would fall into one group.
void TFurnButts::AdjustCutIndexes(const T2DElemList &Contour, int StartIndex)
{
    const auto elemOf = [&](const TFurnButt *b) -> const T2DElement * {
        const int i = b->ElemIndex();
        return i >= 0 && i < Contour.Count() ? Contour.Objects(i) : nullptr;
    };
    for (int i = 0; i < Count(); ++i)
        for (int j = i + 1; j < Count(); ++j) {
            TFurnButt *bi = FItems[size_t(i)];
            TFurnButt *bj = FItems[size_t(j)];
            const T2DElement *ei = elemOf(bi);
            const T2DElement *ej = elemOf(bj);
            if (!ei || !ej || !IsSmoothConnected(*ei, *ej))
                continue;
            // With StartIndex 4 and unset bands a, b, c along a smooth chain, a and b get 4 and
            // the next new group would get 5; then b hands its 4 to c. Where both are set already,
            // the earlier band's index wins.
            if (bi->CutIndex() < 0 && bj->CutIndex() < 0) {
                bi->SetCutIndex(StartIndex);
                bj->SetCutIndex(StartIndex);
                ++StartIndex;
            } else if (bi->CutIndex() < 0) {
                bi->SetCutIndex(bj->CutIndex());
            } else {
                bj->SetCutIndex(bi->CutIndex());
            }
        }
}

// Numbers the bands so that those with the same cut index share a tag, while a band with a
// negative index gets its own. Cut indexes 3, -1, 3, 5 give tags 0, 1, 0, 2.
void TFurnButts::SetTags()
{
    for (TFurnButt *b : FItems)
        b->SetTag(-1);
    int k = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        TFurnButt *b = FItems[i];
        if (b->Tag() != -1)
            continue;
        b->SetTag(k);
        if (b->CutIndex() >= 0)
            for (size_t j = i + 1; j < FItems.size(); ++j)
                if (FItems[j]->CutIndex() == b->CutIndex())
                    FItems[j]->SetTag(k);
        ++k;
    }
}

// Needs the tags from SetTags and brings each group together. std::sort does not keep the order of
// equal elements, so nothing may rely on the order within a group.
void TFurnButts::SortByTag()
{
    std::sort(FItems.begin(), FItems.end(), [](const TFurnButt *a, const TFurnButt *b) { return a->Tag() < b->Tag(); });
}

// ===========================================================================
// TFurnButtList

TFurnButtList::TFurnButtList() = default;

TFurnButtList::~TFurnButtList()
{
    Clear();
}

TFurnButt *TFurnButtList::Add()
{
    auto b = std::make_unique<TFurnButt>(this);
    FList.Append(b.get());
    return b.release();
}

void TFurnButtList::Clear()
{
    for (int i = 0; i < FList.Count(); ++i) {
        TFurnButt *b = FList.Items(i);
        // Detached first, so that the band does not look for itself here.
        b->FButtList = nullptr;
        delete b;
    }
    FList.Clear();
}

// An invalid index raises in Items before anything has changed.
void TFurnButtList::Delete(int Index)
{
    TFurnButt *b = FList.Items(Index);
    FList.Delete(Index);
    b->FButtList = nullptr;
    delete b;
}

// Hands the band to the caller, who then owns it. Null means it was not in this list, and Butt is
// left untouched.
std::unique_ptr<TFurnButt> TFurnButtList::Remove(TFurnButt *Butt)
{
    if (!FList.Remove(Butt))
        return nullptr;
    Butt->FButtList = nullptr;
    return std::unique_ptr<TFurnButt>(Butt);
}

void TFurnButtList::Assign(const TFurnButtList &Src)
{
    CopyThroughDocument(*this, Src);
}

// Runs from the back, so with several bands on one edge the last in the list is found.
TFurnButt *TFurnButtList::FindButt(int ElemIndex) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FList.Items(i)->ElemIndex() == ElemIndex)
            return FList.Items(i);
    return nullptr;
}

int TFurnButtList::FindButt(const TFurnButt &Butt) const
{
    for (int i = 0; i < Count(); ++i)
        if (FList.Items(i)->CompareButt(Butt))
            return i;
    return -1;
}

// Adds to what List already holds and keeps the first spelling met: Oak followed by OAK leaves
// only Oak.
void TFurnButtList::FindUniqueMaterials(QStringList &List) const
{
    // A string list compares without regard to case unless told otherwise.
    for (int i = 0; i < Count(); ++i) {
        const QString &m = FList.Items(i)->Material();
        if (!List.contains(m, Qt::CaseInsensitive))
            List.append(m);
    }
}

// Belongs with the removal of a contour element, since bands name their edges by position.
// Deleting element 2 turns bands on 1, 2 and 3 into bands on 1 and 2, the middle one being freed.
// The loop runs backwards because Delete shifts the later entries.
void TFurnButtList::FixAfterElemDelete(int DeletedElemIndex)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TFurnButt *b = FList.Items(i);
        if (b->ElemIndex() == DeletedElemIndex)
            Delete(i);
        else if (b->ElemIndex() > DeletedElemIndex)
            b->SetElemIndex(b->ElemIndex() - 1);
    }
}

// Indexes 0 and 4 give 5, as gaps are not reused. With no bands, or only unset ones at -1, the
// result is 0.
int TFurnButtList::NewCutIndex() const
{
    int highest = -1;
    for (int i = 0; i < Count(); ++i)
        highest = std::max(highest, FList.Items(i)->CutIndex());
    return highest + 1;
}

// The present bands are freed before reading, so pointers to them do not survive a load.
void TFurnButtList::LoadFromXBS(const TXBSNode *Node)
{
    LoadItems(*this, Node);
}

void TFurnButtList::LoadFromXml(TXmlNode Node)
{
    LoadItems(*this, Node);
}

void TFurnButtList::SaveToXBS(TXBSNode *Node) const
{
    for (int i = 0; i < Count(); ++i)
        FList.Items(i)->SaveToXBS(Node->NodeNew("Butt"));
}

void TFurnButtList::SaveToXml(TXmlNode Node) const
{
    for (int i = 0; i < Count(); ++i)
        FList.Items(i)->SaveToXml(Node.NodeNew("Butt"));
}
