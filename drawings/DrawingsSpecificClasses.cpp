/*
 * Builds specification rows from model objects and keeps them in lists that merge, count, sort and
 * store them. AddObject picks the row kind and looks for a row to merge with; failing that, the
 * new row reads the object's sizes, bands and cuts. Rows for facings, edge strips and fastener
 * elements then go into the same list. A panel is first read in the axes of its contour and only
 * then turned or mirrored, with sizes, sides, texture and Data moving together. In the stored XML,
 * ObjType decides which class a row is loaded as.
 */
#include "drawings/DrawingsSpecificClasses.h"

#include "core/XBSFormat.h"
#include "drawings/DrawingsClasses.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnBlocks.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ImportedMesh.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace drawings {

namespace {

// Tolerance for matching corners in LoadButts and for sorting by width or height. A difference of
// exactly this much already counts as different.
constexpr double SpcAccuracy = 0.001;

[[noreturn]] void SpcInvalidCast()
{
    throw EInvalidOperation(QStringLiteral("Invalid class typecast"));
}

// The sum is taken in 64 bits because overflowing an int addition is undefined behaviour; a result
// outside the int range throws instead of wrapping.
int SpcCheckedAdd(int A, int B)
{
    const int64_t r = int64_t(A) + int64_t(B);
    if (r > INT32_MAX || r < INT32_MIN)
        throw ERangeError(QStringLiteral("Integer overflow"));
    return int(r);
}

// Cut names are stored joined by line feeds, so a name holding one would be loaded as two cuts.
QString SpcWithoutLineBreaks(QString S)
{
    S.remove(QChar('\n'));
    S.remove(QChar('\r'));
    return S;
}

void SpcSwapSizes(double &A, double &B) noexcept
{
    std::swap(A, B);
}

// A quarter turn exchanges the two directions; any other value passes through unchanged.
TFurnTextureOrientation SpcExchangeTexture(TFurnTextureOrientation T) noexcept
{
    if (T == ftoHorizontal)
        return ftoVertical;
    if (T == ftoVertical)
        return ftoHorizontal;
    return T;
}

bool SpcPointsEqual(const T2DPoint &A, const T2DPoint &B) noexcept
{
    return std::fabs(A.x - B.x) < SpcAccuracy && std::fabs(A.y - B.y) < SpcAccuracy;
}

} // namespace

// ---------------------------------------------------------------------------
// TSpecifButt

void TSpecifButt::Assign(const TFurnButt &Src)
{
    SetElemIndex(Src.ElemIndex());
    SetMaterial(Src.Material());
    SetSign(Src.Sign());
    SetThickness(Src.Thickness());
    SetWidth(Src.Width());
    SetClipPanel(Src.ClipPanel());
    SetButtType(Src.ButtType());
    SetOverhung(Src.Overhung());
    SetAllowance(Src.Allowance());
    SetCutIndex(Src.CutIndex());
    SetTag(Src.Tag());
    SetChecked(Src.Checked());
    // A plain TFurnButt has none of these three fields. The target then keeps its own values and
    // the caller sets what it needs, as LoadButts does with OnSide and Length.
    if (const auto *s = dynamic_cast<const TSpecifButt *>(&Src)) {
        MaterialIndex = s->MaterialIndex;
        OnSide = s->OnSide;
        Length = s->Length;
    }
}

std::unique_ptr<TSpecifButt> TSpecifButt::CreateCopy() const
{
    auto r = std::make_unique<TSpecifButt>();
    r->Assign(*this);
    return r;
}

void TSpecifButt::SaveTo(TXmlNode Node) const
{
    SaveToXml(Node);
    Node.WriteInteger("MaterialIndex", MaterialIndex, 0);
    Node.WriteBool("OnSide", OnSide);
    Node.WriteFloat("Length", Length);
    // The document form lacks these two.
    Node.WriteInteger("Tag", Tag(), -1);
    Node.WriteBool("Checked", Checked(), true);
}

void TSpecifButt::LoadFrom(TXmlNode Node)
{
    LoadFromXml(Node);
    MaterialIndex = Node.ReadInteger("MaterialIndex", 0);
    OnSide = Node.ReadBool("OnSide");
    Length = Node.ReadFloat("Length");
    // The defaults match those in SaveTo: a node without these values gives tag -1 and a checked
    // band.
    SetTag(Node.ReadInteger("Tag", -1));
    SetChecked(Node.ReadBool("Checked", true));
}

void TSpecifButt::SaveToXBS(TXBSNode *Node) const
{
    // The class name is needed: an unqualified call would find this same method and recurse
    // without end.
    TFurnButt::SaveToXBS(Node);
    Node->WriteInteger("MaterialIndex", MaterialIndex, 0);
    Node->WriteBool("OnSide", OnSide, false);
    Node->WriteFloat("Length", Length, 0);
}

void TSpecifButt::LoadFromXBS(const TXBSNode *Node)
{
    TFurnButt::LoadFromXBS(Node);
    MaterialIndex = Node->ReadInteger("MaterialIndex", 0);
    OnSide = Node->ReadBool("OnSide", false);
    Length = Node->ReadFloat("Length", 0);
}

// ---------------------------------------------------------------------------
// TSpecifButtList

TSpecifButt *TSpecifButtList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

// Takes ownership. The returned pointer stays valid while the band is in the list, because a
// growing vector moves only the owning pointers.
TSpecifButt *TSpecifButtList::Add(std::unique_ptr<TSpecifButt> Butt)
{
    FItems.push_back(std::move(Butt));
    return FItems.back().get();
}

// Replaces the content rather than adding to it. Bands are deep-copied and null slots kept, so
// indexes match the source. The self test is needed because the clear below would destroy the
// source.
void TSpecifButtList::AddList(const TSpecifButtList &Source)
{
    if (&Source == this)
        return;
    FItems.clear();
    FItems.reserve(Source.FItems.size());
    for (const auto &b : Source.FItems)
        FItems.push_back(b ? b->CreateCopy() : nullptr);
}

// Bands are totalled by material alone: 600 and then 400 of one material leave one entry with
// Length 1000, whose other values are those of the first band.
void TSpecifButtList::AddWithCompare(const TSpecifButt &Butt)
{
    for (const auto &b : FItems)
        if (b && b->Material() == Butt.Material()) {
            b->Length += Butt.Length;
            return;
        }
    FItems.push_back(Butt.CreateCopy());
}

// Goes by the checked flag; the tag has no part in the count.
int TSpecifButtList::VisibleCountTag() const noexcept
{
    int n = 0;
    for (const auto &b : FItems)
        if (b && b->Checked())
            ++n;
    return n;
}

// Adds a marker entry that lies on no side and carries no band data. A list that already has an
// entry with OnSide false is left alone, so repeated calls add one at most.
void TSpecifButtList::AddViewDrawingElem()
{
    for (const auto &b : FItems)
        if (b && !b->OnSide)
            return;
    auto b = std::make_unique<TSpecifButt>();
    b->SetTag(0);
    b->SetChecked(true);
    b->OnSide = false;
    FItems.push_back(std::move(b));
}

void TSpecifButtList::SaveTo(TXmlNode Node) const
{
    for (const auto &b : FItems) {
        // A null slot still gets an empty Item, so the number of items is kept; LoadFrom turns it
        // into a band with default values.
        TXmlNode item = Node.NodeNew("Item");
        if (b)
            b->SaveTo(item);
    }
}

void TSpecifButtList::LoadFrom(TXmlNode Node)
{
    FItems.clear();
    // The clear comes first, so a missing node gives an empty list and not the old content.
    if (!Node)
        return;
    for (TXmlNode item : Node) {
        auto b = std::make_unique<TSpecifButt>();
        b->LoadFrom(item);
        FItems.push_back(std::move(b));
    }
}

// ---------------------------------------------------------------------------
// TSpecifDataObject

ISpecifData::~ISpecifData() = default;

// Sorts the panel's facings by side: fpfFront goes to PlasticTop, any other side to PlasticBottom.
// Both lists are cleared first, so a second Load does not pile up and an object that is no panel
// leaves them empty.
void TSpecifDataObject::Load(TObject3D *AObj)
{
    Obj = AObj;
    PlasticTop.clear();
    PlasticBottom.clear();
    if (const auto *panel = dynamic_cast<const TFurnPanel *>(AObj))
        for (int i = 0; i < panel->Plastics().Count(); ++i) {
            const TFurnPlastic *p = panel->Plastics()[i];
            (p->Side() == fpfFront ? PlasticTop : PlasticBottom).append(p->Material());
        }
}

// Mirroring about either axis exchanges the two faces, and a second mirroring restores them. A
// plain rotation arrives with axis 0 and leaves the faces alone, so the angle is not used.
void TSpecifDataObject::Transform(int MirrorAxis, double)
{
    if (MirrorAxis != 0)
        PlasticTop.swap(PlasticBottom);
}

ISpecifDataPtr TSpecifDataObject::GetNewInstance() const
{
    return std::make_shared<TSpecifDataObject>();
}

// ---------------------------------------------------------------------------
// TCustomSpecifObj

TCustomSpecifObj::~TCustomSpecifObj() = default;

// MakeCopy builds through this method, so a row kind that did not override it would be copied as
// its base kind.
std::unique_ptr<TCustomSpecifObj> TCustomSpecifObj::NewInstance() const
{
    return std::make_unique<TCustomSpecifObj>();
}

void TCustomSpecifObj::Assign(const TCustomSpecifObj &Source)
{
    if (&Source == this)
        return;
    Name = Source.Name;
    Position = Source.Position;
    Count = Source.Count;
    ObjType = Source.ObjType;
    Material = Source.Material;
    MaterialType = Source.MaterialType;
    // The data is cloned, not shared, so turning or mirroring the copy leaves the source's data as
    // it was. GetNewInstance keeps the kind of data, and Assign then fills it.
    Data = Source.Data ? Source.Data->GetNewInstance() : nullptr;
    if (Data)
        Data->Assign(*Source.Data);
    // The sizes of bodies and the panel values: a facing row made from its
    // panel's row starts with the panel's sizes.
    const TSpecifObject3D *srcBody = Source.Object3D();
    TSpecifObject3D *body = Object3D();
    // Both rows must have sizes; otherwise this row keeps its own.
    if (srcBody && body) {
        body->Thickness = srcBody->Thickness;
        body->GabRaspilWidth = srcBody->GabRaspilWidth;
        body->GabRaspilHeight = srcBody->GabRaspilHeight;
        body->GabDetailNotKromkaWidth = srcBody->GabDetailNotKromkaWidth;
        body->GabDetailNotKromkaHeight = srcBody->GabDetailNotKromkaHeight;
        body->GabDetailWidth = srcBody->GabDetailWidth;
        body->GabDetailHeight = srcBody->GabDetailHeight;
    }
    const TSpecifCustomPanel *srcPanel = Source.CustomPanel();
    TSpecifCustomPanel *panel = CustomPanel();
    // AddList empties each list before it copies, so no band this row held before is left.
    if (srcPanel && panel) {
        panel->PanelType = srcPanel->PanelType;
        panel->TextureOrientation = srcPanel->TextureOrientation;
        panel->IsRotated = srcPanel->IsRotated;
        panel->Bent = srcPanel->Bent;
        panel->IsRotatedFull = srcPanel->IsRotatedFull;
        panel->FrontFace = srcPanel->FrontFace;
        panel->ButtsLeft.AddList(srcPanel->ButtsLeft);
        panel->ButtsRight.AddList(srcPanel->ButtsRight);
        panel->ButtsTop.AddList(srcPanel->ButtsTop);
        panel->ButtsBottom.AddList(srcPanel->ButtsBottom);
        panel->ButtsOther.AddList(srcPanel->ButtsOther);
        panel->Cuts = srcPanel->Cuts;
        panel->SaveButtsForPartnerSoft = srcPanel->SaveButtsForPartnerSoft;
    }
}

std::unique_ptr<TCustomSpecifObj> TCustomSpecifObj::MakeCopy() const
{
    std::unique_ptr<TCustomSpecifObj> r = NewInstance();
    r->Assign(*this);
    return r;
}

// Derived rows call this first and add their own values to the same node. Data is not part of the
// stored form.
void TCustomSpecifObj::SaveTo(TXmlNode Node) const
{
    Node.WriteString("Name", Name);
    Node.WriteString("Position", Position);
    Node.WriteInteger("Count", Count, 1);
    Node.WriteInteger("ObjType", int(ObjType), -1);
    Node.WriteString("Material", Material);
    Node.WriteInteger("MaterialType", MaterialType, 2);
}

void TCustomSpecifObj::LoadFrom(TXmlNode Node)
{
    Name = Node.ReadString("Name");
    Position = Node.ReadString("Position");
    Count = Node.ReadInteger("Count", 1);
    const int t = Node.ReadInteger("ObjType", int(ObjType));
    // A number outside the known types is ignored, and the row keeps the type it already has.
    if (t >= otNone && t <= otFastener)
        ObjType = TSpecifObjType(t);
    Material = Node.ReadString("Material");
    MaterialType = Node.ReadInteger("MaterialType", 2);
}

void TCustomSpecifObj::LoadFromObject(TObject3D *AObj, TSpecifObjList &)
{
    Name = AObj->Name();
    Position = AObj->ArtPos();
}

// Turns the data by a quarter, or by minus a quarter when Reverse is set; axis 0 tells Transform
// that no mirroring is meant. Derived rows call this and then turn their own sizes and sides.
void TCustomSpecifObj::RotateData(bool Reverse)
{
    if (Data)
        Data->Transform(0, Reverse ? -std::numbers::pi / 2 : std::numbers::pi / 2);
}

void TCustomSpecifObj::MirrorData(int MirrorAxis)
{
    if (MirrorAxis != 0 && Data)
        Data->Transform(MirrorAxis, 0);
}

void TCustomSpecifObj::LoadSubItemsFromObject(TObject3D *, TSpecifObjList &) {}

// Null for a row of another kind, so a caller can test and use the result in one step. The methods
// made by the macro below throw instead.
TSpecifObject3D *TCustomSpecifObj::Object3D() noexcept
{
    return dynamic_cast<TSpecifObject3D *>(this);
}
TSpecifCustomPanel *TCustomSpecifObj::CustomPanel() noexcept
{
    return dynamic_cast<TSpecifCustomPanel *>(this);
}
const TSpecifObject3D *TCustomSpecifObj::Object3D() const noexcept
{
    return dynamic_cast<const TSpecifObject3D *>(this);
}
const TSpecifCustomPanel *TCustomSpecifObj::CustomPanel() const noexcept
{
    return dynamic_cast<const TSpecifCustomPanel *>(this);
}

// Each method returns a reference, which cannot be null, so a wrong kind has to throw.
// SpcInvalidCast is marked noreturn, which is why no return follows it.
#define TV_SPC_CAST(Fn, Cls)                                                                                           \
    Cls &TCustomSpecifObj::Fn()                                                                                        \
    {                                                                                                                  \
        if (auto *p = dynamic_cast<Cls *>(this))                                                                       \
            return *p;                                                                                                 \
        SpcInvalidCast();                                                                                              \
    }
TV_SPC_CAST(AsObject3D, TSpecifObject3D)
TV_SPC_CAST(AsCustomPanel, TSpecifCustomPanel)
TV_SPC_CAST(AsPanel, TSpecifPanel)
TV_SPC_CAST(AsPlstic, TSpecifPlstic)
TV_SPC_CAST(AsKromka, TSpecifKromka)
TV_SPC_CAST(AsAssembly, TSpecifAssembly)
TV_SPC_CAST(AsFastener, TSpecifFastener)
#undef TV_SPC_CAST

void TCustomSpecifObj::AddCount(int Value)
{
    // The check runs before the assignment, so on overflow Count keeps its old value.
    Count = SpcCheckedAdd(Count, Value);
}

// ---------------------------------------------------------------------------
// TSpecifObject3D

std::unique_ptr<TCustomSpecifObj> TSpecifObject3D::NewInstance() const
{
    return std::make_unique<TSpecifObject3D>();
}

void TSpecifObject3D::SaveTo(TXmlNode Node) const
{
    TCustomSpecifObj::SaveTo(Node);
    Node.WriteFloat("Thickness", Thickness);
    Node.WriteFloat("GabRaspilWidth", GabRaspilWidth);
    Node.WriteFloat("GabRaspilHeight", GabRaspilHeight);
    Node.WriteFloat("GabDetailNotKromkaWidth", GabDetailNotKromkaWidth);
    Node.WriteFloat("GabDetailNotKromkaHeight", GabDetailNotKromkaHeight);
    Node.WriteFloat("GabDetailWidth", GabDetailWidth);
    Node.WriteFloat("GabDetailHeight", GabDetailHeight);
}

void TSpecifObject3D::LoadFrom(TXmlNode Node)
{
    TCustomSpecifObj::LoadFrom(Node);
    Thickness = Node.ReadFloat("Thickness");
    GabRaspilWidth = Node.ReadFloat("GabRaspilWidth");
    GabRaspilHeight = Node.ReadFloat("GabRaspilHeight");
    GabDetailNotKromkaWidth = Node.ReadFloat("GabDetailNotKromkaWidth");
    GabDetailNotKromkaHeight = Node.ReadFloat("GabDetailNotKromkaHeight");
    GabDetailWidth = Node.ReadFloat("GabDetailWidth");
    GabDetailHeight = Node.ReadFloat("GabDetailHeight");
}

// Fills the sizes by the kind of body: panels are measured, extrusions take their height and
// trajectories their length. A size that no branch sets keeps the value it had.
void TSpecifObject3D::LoadFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    TCustomSpecifObj::LoadFromObject(AObj, List);
    const auto *body = dynamic_cast<const TSolidBody *>(AObj);
    // 2 for a solid body whose material has a width, otherwise 1. The trajectory branch below
    // depends on this value.
    MaterialType = body && body->MaterialWidth() > 0 ? 2 : 1;
    if (auto *panel = dynamic_cast<TFurnPanel *>(AObj)) {
        // Measured on a working copy in the model's placement, in the three
        // contour modes of the blank, the part without edging and the part.
        T3DPtr<TFurnPanelCrop> copy = TObject3D::CreateTemp<TFurnPanelCrop>(panel->DS());
        copy->Assign(panel);
        copy->SetLocalMatrix(panel->GlobalMatrix());
        // Modes and sizes are read with the same index m, so an entry moved or added in one must
        // be moved or added in the other.
        static constexpr TFurnContourMode Modes[3] = {fcmDrawing, fcmWorkpiece, fcmPartContour};
        double *sizes[3][2] = {{&GabRaspilWidth, &GabRaspilHeight},
                               {&GabDetailNotKromkaWidth, &GabDetailNotKromkaHeight},
                               {&GabDetailWidth, &GabDetailHeight}};
        for (int m = 0; m < 3; ++m) {
            // The mode has to be set before Build, and the copy is rebuilt on each pass because
            // the contour depends on the mode.
            copy->SetForDrawing(Modes[m]);
            copy->Build();
            T2DElemList ordered;
            copy->FindOrderedContour(ordered);
            // With an empty contour both points stay at zero and so do the sizes. Corners (-300,
            // -200) and (300, 200) give 600 by 400.
            T2DPoint lo{0, 0}, hi{0, 0};
            if (ordered.Count() > 0)
                ordered.Gabarits(lo, hi);
            *sizes[m][0] = std::fabs(hi.x - lo.x);
            *sizes[m][1] = std::fabs(hi.y - lo.y);
        }
    } else if (const auto *ext = dynamic_cast<const TExtrusionBody *>(AObj)) {
        GabRaspilWidth = GabDetailNotKromkaWidth = GabDetailWidth = ext->CalcRealHeight();
        if (const auto *old = dynamic_cast<const TObsoleteBentPanel *>(AObj)) {
            Thickness = old->MaterialThickness();
            double faced = old->MaterialThickness();
            for (int i = 0; i < old->BentMaterials().Count(); ++i)
                faced += old->BentMaterials()[i]->Thickness();
            double len = 0;
            for (int i = 0; i < old->Contour().Count(); ++i)
                len += old->Contour().Objects(i)->ObjLength();
            // The contour runs round the whole profile, so half of it is the developed length plus
            // one thickness. A strip 1000 long and 18 thick in all (16 and two facings of 1) sums
            // to 2036, and 2036 / 2 - 18 = 1000.
            GabRaspilHeight = GabDetailNotKromkaHeight = GabDetailHeight = len / 2 - faced;
        }
    } else if (const auto *traj = dynamic_cast<const T2DTrajectoryBody *>(AObj)) {
        // Only a material with a width takes its length from the trajectory; other trajectory
        // bodies keep the sizes they have.
        if (MaterialType == 2)
            GabRaspilWidth = GabDetailNotKromkaWidth = GabDetailWidth = traj->GetRealLength();
    }
    // Objects that are no mesh keep the Material already in the row.
    if (const auto *mesh = dynamic_cast<const TTriMesh *>(AObj))
        Material = mesh->MaterialName();
}

// The three pairs turn together, so 600 by 400 becomes 400 by 600 in each. The direction matters
// only to Data, since sizes swap the same way for both.
void TSpecifObject3D::RotateData(bool Reverse)
{
    TCustomSpecifObj::RotateData(Reverse);
    SpcSwapSizes(GabRaspilWidth, GabRaspilHeight);
    SpcSwapSizes(GabDetailNotKromkaWidth, GabDetailNotKromkaHeight);
    SpcSwapSizes(GabDetailWidth, GabDetailHeight);
}

void TSpecifObject3D::LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    if (const auto *old = dynamic_cast<const TObsoleteBentPanel *>(AObj))
        AddPlastics(old->BentMaterials(), List);
}

// Makes one row per different facing, starting from a copy of this row so that the facing has its
// sizes, Count and name. Equal facings are joined within this call only: a panel with Count 1 and
// the same facing on both sides gives one row with Count 2.
void TSpecifObject3D::AddPlastics(const TFurnPlasticList &Plastics, TSpecifObjList &List)
{
    // Refers to the rows made in this call without owning them; they belong to List.
    TSpecifObjList made(false);
    const TSpecifCustomPanel *self = CustomPanel();
    for (int i = 0; i < Plastics.Count(); ++i) {
        const TFurnPlastic &f = *Plastics[i];
        auto row = std::make_unique<TSpecifPlstic>();
        row->Assign(*this);
        // Assign has just copied the panel's own type, so the facing's type must be set after it.
        row->ObjType = otPlastic;
        row->ClearButts();
        row->Cuts.clear();
        // Numbered from 1 by the rows made so far, so a facing that joins an earlier row uses up
        // no symbol.
        row->Position = Position + TDrawingCalc::GetSymbolAlfavit(made.Count() + 1, false);
        row->Material = f.Material();
        row->Thickness = f.Thickness();
        // The facing gives its texture in the panel's own axes, while the copied sizes are already
        // turned. After an odd number of quarter turns the direction must be exchanged to match
        // them.
        const bool turned = self && self->IsRotatedFull;
        row->TextureOrientation = turned ? SpcExchangeTexture(f.TextureOrientation()) : f.TextureOrientation();
        row->MaterialType = f.MaterialWidth() > 0 ? 2 : 1;
        // A facing without texture is tested for turning only while List.PlasticAutoRotate is off.
        // The turn has to come before FindPlastic, which compares texture direction and IsRotated.
        if ((row->TextureOrientation != ftoNone || !List.PlasticAutoRotate) &&
            TDrawingCalc::NeedExchangeGabs(row->TextureOrientation, row->GabRaspilWidth, row->GabRaspilHeight))
            row->RotateData(false);
        if (TSpecifPlstic *same = made.FindPlastic(*row)) {
            same->AddCount(Count);
            continue;
        }
        // The pointer is noted while row still holds it and stays good afterwards, because
        // List.Add takes over the same object.
        made.AddReference(row.get());
        List.Add(std::move(row));
    }
}

// ---------------------------------------------------------------------------
// TSpecifCustomPanel

std::unique_ptr<TCustomSpecifObj> TSpecifCustomPanel::NewInstance() const
{
    return std::make_unique<TSpecifCustomPanel>();
}

// Keeps Cuts sorted and free of duplicates, which the binary search itself relies on. Adding B to
// A, C gives A, B, C, and a second B changes nothing. Code that appends to Cuts directly would
// break the search.
void TSpecifCustomPanel::AddCut(const QString &Name)
{
    const auto it = std::lower_bound(Cuts.begin(), Cuts.end(), Name);
    if (it == Cuts.end() || *it != Name)
        Cuts.insert(it, Name);
}

void TSpecifCustomPanel::ClearButts()
{
    ButtsLeft.Clear();
    ButtsRight.Clear();
    ButtsTop.Clear();
    ButtsBottom.Clear();
}

void TSpecifCustomPanel::SaveTo(TXmlNode Node) const
{
    TSpecifObject3D::SaveTo(Node);
    Node.WriteInteger("PanelType", int(PanelType));
    Node.WriteInteger("TextureOrientation", int(TextureOrientation));
    Node.WriteBool("IsRotated", IsRotated);
    Node.WriteBool("Bent", Bent);
    Node.WriteBool("IsRotatedFull", IsRotatedFull);
    Node.WriteInteger("FrontFace", int(FrontFace), int(fpfDefault));
    ButtsLeft.SaveTo(Node.NodeNew("ButtsLeft"));
    ButtsRight.SaveTo(Node.NodeNew("ButtsRight"));
    ButtsTop.SaveTo(Node.NodeNew("ButtsTop"));
    ButtsBottom.SaveTo(Node.NodeNew("ButtsBottom"));
    ButtsOther.SaveTo(Node.NodeNew("ButtsOther"));
    Node.WriteString("Cuts", Cuts.join(QChar('\n')));
}

void TSpecifCustomPanel::LoadFrom(TXmlNode Node)
{
    TSpecifObject3D::LoadFrom(Node);
    const int pt = Node.ReadInteger("PanelType");
    // A stored number outside the enumeration falls back to a fixed value, here and for the two
    // enumerations below, so later code never meets an unknown one.
    PanelType = pt >= ptHorizontal && pt <= ptFrontal ? TFurnPanelType(pt) : ptHorizontal;
    const int to = Node.ReadInteger("TextureOrientation");
    TextureOrientation = to >= ftoNone && to <= ftoCustom ? TFurnTextureOrientation(to) : ftoNone;
    IsRotated = Node.ReadBool("IsRotated");
    Bent = Node.ReadBool("Bent");
    IsRotatedFull = Node.ReadBool("IsRotatedFull");
    const int ff = Node.ReadInteger("FrontFace", int(fpfDefault));
    FrontFace = ff >= fpfFront && ff <= fpfDefault ? TFurnPanelFaceType(ff) : fpfDefault;
    ButtsLeft.LoadFrom(Node.FindNode("ButtsLeft"));
    ButtsRight.LoadFrom(Node.FindNode("ButtsRight"));
    ButtsTop.LoadFrom(Node.FindNode("ButtsTop"));
    ButtsBottom.LoadFrom(Node.FindNode("ButtsBottom"));
    ButtsOther.LoadFrom(Node.FindNode("ButtsOther"));
    Cuts.clear();
    // Going through AddCut restores the sorted order whatever the order in the stored text.
    for (const QString &c : Node.ReadString("Cuts").split(QChar('\n'), Qt::SkipEmptyParts))
        AddCut(SpcWithoutLineBreaks(c));
}

// The steps depend on their order: sizes and bands are read in contour axes, the view orientation
// is applied, a back-facing panel is mirrored, and last comes the turn that the texture asks for.
void TSpecifCustomPanel::LoadFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    TSpecifObject3D::LoadFromObject(AObj, List);
    auto *panel = dynamic_cast<TFurnPanel *>(AObj);
    if (!panel)
        return;
    // The panel lies across its local Z axis, so the global axis nearest to that normal gives its
    // type: axis 0 vertical, axis 2 frontal, otherwise horizontal.
    switch (DominantAxis(panel->N3DObjectToGlobal(TVector3d(0, 0, 1)))) {
    case 0:
        PanelType = ptVertical;
        break;
    case 2:
        PanelType = ptFrontal;
        break;
    default:
        PanelType = ptHorizontal;
        break;
    }
    Thickness = panel->Thickness();
    TextureOrientation = panel->TextureOrientation();
    FrontFace = panel->FrontFace();
    Bent = panel->Bent();
    for (int i = 0; i < panel->Cuts().Count(); ++i) {
        const TFurnCut *c = panel->Cuts()[i];
        // The sign goes before the name: a cut is listed by its name only when its sign is empty.
        AddCut(SpcWithoutLineBreaks(c->Sign().isEmpty() ? c->Name() : c->Sign()));
    }
    for (int i = 0; i < panel->Butts().Count(); ++i) {
        TFurnButt *b = panel->Butts()[i];
        if (!b->Profile())
            continue;
        const TFurnCut *g = b->Cut();
        AddCut(SpcWithoutLineBreaks(b->Sign().isEmpty() ? g->Name() : g->Sign()));
    }
    // The bands must be sorted onto sides before any turning, because the calls below move the
    // filled lists round together with the sizes.
    LoadButts(*panel);
    OrientForView(*panel);
    // OrientForView may have mirrored the row and so flipped FrontFace; the test looks at the face
    // after that. This mirroring leaves fpfFront.
    if (FrontFace == fpfBack)
        MirrorData(1);
    // Cleared so that IsRotated tells only of the texture turn below, the one FixForOnePanel
    // undoes. IsRotatedFull is not cleared and keeps the parity of all turns, which AddPlastics
    // needs.
    IsRotated = false;
    if (TDrawingCalc::NeedExchangeGabs(TextureOrientation, GabRaspilWidth, GabRaspilHeight))
        RotateData(false);
}

// Assigns bands to the four sides of the bounding rectangle. An element belongs to a side only if
// it is a straight line from corner to corner; bands on other elements go to ButtsOther.
void TSpecifCustomPanel::LoadButts(const TFurnPanel &Panel)
{
    // The state for a side on which no full line is found; the matching below replaces it with
    // lftYes or lftNo.
    ButtsLeft.ListFillType = ButtsRight.ListFillType = ButtsTop.ListFillType = ButtsBottom.ListFillType =
        TSpecifButtList::lftViewDrawing;
    const T2DElemList &contour = Panel.Contour();
    const int n = contour.Count();
    if (n == 0)
        return;
    // Bands grouped by contour element. A band whose index lies outside the contour is left out
    // here and so reaches no list.
    std::vector<std::vector<const TFurnButt *>> byElem(static_cast<size_t>(n));
    for (int i = 0; i < Panel.Butts().Count(); ++i) {
        const TFurnButt *b = Panel.Butts()[i];
        if (b->ElemIndex() >= 0 && b->ElemIndex() < n)
            byElem[size_t(b->ElemIndex())].push_back(b);
    }

    // The working copy: the elements with their contour indexes.
    T2DElemList copy;
    // FindContour hands back elements in chain order, so the pointer is what leads back to the
    // index in byElem.
    std::unordered_map<const T2DElement *, int> index;
    for (int i = 0; i < n; ++i) {
        copy.AddCopy(*contour.Objects(i));
        index[copy.Objects(i)] = i;
    }
    T2DPoint lo, hi;
    copy.Gabarits(lo, hi);

    // With SaveButtsForPartnerSoft set this test is passed over, and the bands are always spread
    // over the sides and ButtsOther.
    if (!SaveButtsForPartnerSoft) {
        // Bands on more than one closed contour (a cut-out, a second part):
        // the drawing is the only true account of them.
        T2DElemList chains;
        // The elements belong to copy. If this list or chain owned them too, they would be deleted
        // more than once.
        chains.SetOwnsObjects(false);
        for (int i = 0; i < n; ++i)
            chains.Add(copy.Objects(i));
        int banded = 0;
        while (chains.Count() > 0) {
            T2DElemList chain;
            chain.SetOwnsObjects(false);
            const bool closed = chains.FindContour(chain, true);
            // Without this break, a call that finds nothing could leave chains filled and the loop
            // running forever.
            if (chain.Count() == 0)
                break;
            bool hasBands = false;
            for (int k = 0; k < chain.Count() && !hasBands; ++k)
                hasBands = !byElem[size_t(index[chain.Objects(k)])].empty();
            if (closed && hasBands)
                ++banded;
        }
        // A banded outline plus one banded cut-out counts 2 and ends here with a marker on each
        // side. A banded outline with cut-outs that have no bands counts 1 and goes on.
        if (banded > 1) {
            ButtsLeft.AddViewDrawingElem();
            ButtsRight.AddViewDrawingElem();
            ButtsTop.AddViewDrawingElem();
            ButtsBottom.AddViewDrawingElem();
            return;
        }
    }

    const T2DPoint corners[4][2] = {
        {{lo.x, lo.y}, {hi.x, lo.y}},   // bottom
        {{hi.x, lo.y}, {hi.x, hi.y}},   // right
        {{lo.x, hi.y}, {hi.x, hi.y}},   // top
        {{lo.x, lo.y}, {lo.x, hi.y}},   // left
    };
    // In the same order as corners, so index s names the same side in both.
    TSpecifButtList *sides[4] = {&ButtsBottom, &ButtsRight, &ButtsTop, &ButtsLeft};
    std::vector<bool> onSide(size_t(n), false);
    for (int i = n - 1; i >= 0; --i) {
        const T2DElement *e = copy.Objects(i);
        if (!e->IsLine())
            continue;
        const T2DLine &l = e->AsLine();
        // On a 600 by 400 panel a line from (0, 0) to (600, 0), drawn either way, is the bottom
        // side. One that stops at (550, 0) before a rounded corner matches no side.
        for (int s = 0; s < 4; ++s) {
            const bool match = (SpcPointsEqual(l.Pos1, corners[s][0]) && SpcPointsEqual(l.Pos2, corners[s][1])) ||
                               (SpcPointsEqual(l.Pos1, corners[s][1]) && SpcPointsEqual(l.Pos2, corners[s][0]));
            if (!match)
                continue;
            TSpecifButtList &side = *sides[s];
            for (const TFurnButt *b : byElem[size_t(i)]) {
                auto sb = std::make_unique<TSpecifButt>();
                sb->Assign(*b);
                sb->MaterialIndex = -1;
                sb->Length = e->ObjLength();
                // For a profiled band the thickness copied by Assign is replaced by the one
                // calculated from the profile.
                if (b->Profile())
                    sb->SetThickness(b->CalcProfileThickness());
                sb->OnSide = true;
                side.Add(std::move(sb));
            }
            // The side is a full straight line, so the answer is definite: lftYes with bands,
            // lftNo without.
            side.ListFillType = byElem[size_t(i)].empty() ? TSpecifButtList::lftNo : TSpecifButtList::lftYes;
            onSide[size_t(i)] = true;
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (onSide[size_t(i)])
            continue;
        for (const TFurnButt *b : byElem[size_t(i)]) {
            auto sb = std::make_unique<TSpecifButt>();
            sb->Assign(*b);
            sb->OnSide = false;
            sb->Length = copy.Objects(i)->ObjLength();
            ButtsOther.Add(std::move(sb));
        }
    }
    // Once some bands lie off the sides, each side without a full line gets a marker entry. Sides
    // already settled as lftYes or lftNo are left as they are.
    if (ButtsOther.Count() > 0)
        for (TSpecifButtList *l : {&ButtsLeft, &ButtsRight, &ButtsBottom, &ButtsTop})
            if (l->ListFillType == TSpecifButtList::lftViewDrawing)
                l->AddViewDrawingElem();
    // Done after all matching: from here on ButtsTop holds the bands at lo.y and ButtsBottom those
    // at hi.y, and turning and mirroring start from that. The early returns above can skip it
    // because their top and bottom lists are alike.
    ButtsTop.Swap(ButtsBottom);
}

void TSpecifCustomPanel::OrientForView(const TFurnPanel &Panel)
{
    PanelViewOrientation(Panel, [this](TSortAxis Axis, double Angle) {
        // A view that mirrors is handled by the one swap of top and bottom, whichever axis is
        // given, and no turn follows.
        if (Axis != sNone) {
            MirrorData(2);
            return;
        }
        // Rounded, because a quarter that comes out as 0.9999 would be cut to 0. An angle of pi
        // gives 2 turns: the sizes end as they began, but each band list is on the opposite side.
        const int turns = int(std::lround(Angle / (std::numbers::pi / 2)));
        for (int k = 0; k < turns; ++k)
            RotateData(false);
    });
}

// Turns everything that depends on direction at once; leaving out one part would put sizes,
// texture and sides at odds. ButtsOther belongs to no side and stays.
void TSpecifCustomPanel::RotateData(bool Reverse)
{
    TSpecifObject3D::RotateData(Reverse);
    IsRotated = !IsRotated;
    IsRotatedFull = !IsRotatedFull;
    TextureOrientation = SpcExchangeTexture(TextureOrientation);
    // All four lists are moved out first, so that filling one side cannot overwrite a list still
    // to be moved.
    TSpecifButtList top, left, bottom, right;
    top.Swap(ButtsTop);
    left.Swap(ButtsLeft);
    bottom.Swap(ButtsBottom);
    right.Swap(ButtsRight);
    // Forwards, the left side becomes the top and the top becomes the right; Reverse goes the
    // other way round, so one after the other restores the start.
    if (!Reverse) {
        ButtsTop.Swap(left);
        ButtsLeft.Swap(bottom);
        ButtsBottom.Swap(right);
        ButtsRight.Swap(top);
    } else {
        ButtsRight.Swap(bottom);
        ButtsBottom.Swap(left);
        ButtsLeft.Swap(top);
        ButtsTop.Swap(right);
    }
}

void TSpecifCustomPanel::MirrorData(int MirrorAxis)
{
    TSpecifObject3D::MirrorData(MirrorAxis);
    if (MirrorAxis == 0)
        return;
    // Either axis turns the panel over, so front and back change places; fpfDefault stays. Sizes
    // and texture direction are the same in a mirror image and are not touched.
    if (FrontFace == fpfFront)
        FrontFace = fpfBack;
    else if (FrontFace == fpfBack)
        FrontFace = fpfFront;
    if (MirrorAxis == 1)
        ButtsLeft.Swap(ButtsRight);
    else if (MirrorAxis == 2)
        ButtsTop.Swap(ButtsBottom);
}

// ---------------------------------------------------------------------------
// Row kinds

std::unique_ptr<TCustomSpecifObj> TSpecifPanel::NewInstance() const
{
    return std::make_unique<TSpecifPanel>();
}

// Adds the facings first, then the edge strips. Both start as copies of this row, so its Count and
// Position must be final before the call.
void TSpecifPanel::LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    TSpecifObject3D::LoadSubItemsFromObject(AObj, List);
    auto *panel = dynamic_cast<TFurnPanel *>(AObj);
    if (!panel)
        return;
    AddPlastics(panel->Plastics(), List);

    // Edge-band strips: sheet bands (tape ones too when asked) on elements
    // of the contour; bands of one run (cut index) make one strip.
    const int n = panel->Contour().Count();
    // The bands not yet put into a strip. Each pass takes the first one and removes those that
    // join it, so the loop ends.
    std::vector<const TFurnButt *> left;
    for (int i = 0; i < panel->Butts().Count(); ++i) {
        const TFurnButt *b = panel->Butts()[i];
        if (b->ElemIndex() < 0 || b->ElemIndex() >= n)
            continue;
        if (b->ButtType() != fbtSheet && !List.MakeButtsTapeObjects)
            continue;
        left.push_back(b);
    }
    int k = 0;
    while (!left.empty()) {
        const TFurnButt *b = left.front();
        left.erase(left.begin());
        auto row = std::make_unique<TSpecifKromka>();
        row->Assign(*this);
        row->Bent = false;
        row->ObjType = otKromka;
        row->ClearButts();
        row->Cuts.clear();
        // Position 5 gives strips 5(1), 5(2) and so on, numbered by strip and not by band.
        row->Position = Position + QStringLiteral("(") + QString::number(++k) + QStringLiteral(")");
        row->Name = b->Sign();
        row->Material = b->Material();
        row->Thickness = b->Thickness();
        row->MaterialType = b->ButtType() == fbtSheet ? 1 : 2;
        row->GabRaspilHeight = panel->ZThickness();
        double length = panel->Contour().Objects(b->ElemIndex())->ObjLength();
        // A negative cut index means the band belongs to no run and makes a strip of its own.
        if (b->CutIndex() >= 0)
            for (auto it = left.begin(); it != left.end();) {
                if ((*it)->CutIndex() == b->CutIndex()) {
                    length += panel->Contour().Objects((*it)->ElemIndex())->ObjLength();
                    // erase returns the next element, so the iterator must not be advanced again
                    // here.
                    it = left.erase(it);
                } else {
                    ++it;
                }
            }
        // The overhang is added at both ends of the whole strip, not per band: elements of 600 and
        // 400 in one run with an overhang of 20 give 1000 + 40 = 1040. It is taken from the first
        // band of the run.
        row->GabRaspilWidth = length + 2 * b->Overhung();
        // A strip has no edging of its own, so its three sizes are the same.
        row->GabDetailNotKromkaWidth = row->GabDetailWidth = row->GabRaspilWidth;
        row->GabDetailNotKromkaHeight = row->GabDetailHeight = row->GabRaspilHeight;
        List.Add(std::move(row));
    }
}

std::unique_ptr<TCustomSpecifObj> TSpecifPlstic::NewInstance() const
{
    return std::make_unique<TSpecifPlstic>();
}

std::unique_ptr<TCustomSpecifObj> TSpecifKromka::NewInstance() const
{
    return std::make_unique<TSpecifKromka>();
}

std::unique_ptr<TCustomSpecifObj> TSpecifAssembly::NewInstance() const
{
    return std::make_unique<TSpecifAssembly>();
}

void TSpecifAssembly::LoadFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    TCustomSpecifObj::LoadFromObject(AObj, List);
    // The name serves as the material too, so sorting by material places these rows by name.
    Material = AObj->Name();
}

std::unique_ptr<TCustomSpecifObj> TSpecifFastener::NewInstance() const
{
    return std::make_unique<TSpecifFastener>();
}

void TSpecifFastener::LoadFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    TCustomSpecifObj::LoadFromObject(AObj, List);
    Material = AObj->Name();
    // A fastener that has elements is listed through them, so its own row must stay out of the
    // list. With null only the yes or no answer is used.
    if (const auto *f = dynamic_cast<const TFastener *>(AObj))
        NeedAddSelf = !f->FillElements(nullptr);
}

void TSpecifFastener::LoadSubItemsFromObject(TObject3D *AObj, TSpecifObjList &List)
{
    const auto *f = dynamic_cast<const TFastener *>(AObj);
    QStringList elements;
    if (!f || !f->FillElements(&elements))
        return;
    for (const QString &e : elements) {
        // The list may hold this element from another fastener. One row then serves several, so no
        // single position is true for it and the position is cleared.
        if (TCustomSpecifObj *row = List.FindObjByMaterial(e, otFastener)) {
            row->IncCount();
            row->Position.clear();
            continue;
        }
        auto row = std::make_unique<TSpecifFastener>();
        row->LoadFromObject(AObj, List);
        row->Position.clear();
        row->Count = 1;
        // LoadFromObject has set the fastener's own name, material and NeedAddSelf, so the
        // element's values must be written after it.
        row->Name = e;
        row->Material = e;
        row->NeedAddSelf = true;
        List.Add(std::move(row));
    }
}

// ---------------------------------------------------------------------------
// TSpecifObjList

std::unique_ptr<TCustomSpecifObj> CreateSpecifRow(TObject3D *AObj, bool ADraftBlockIsBlock)
{
    // Null means that the object gets no row; AddObject then ignores it.
    if (!AObj)
        return nullptr;
    if (dynamic_cast<TSolidBody *>(AObj)) {
        // Tested before the general bodies, so that a panel gets the row kind that handles bands,
        // cuts and facings.
        if (dynamic_cast<TFurnPanel *>(AObj))
            return std::make_unique<TSpecifPanel>();
        if (dynamic_cast<TExtrusionBody *>(AObj) || dynamic_cast<T2DTrajectoryBody *>(AObj))
            return std::make_unique<TSpecifObject3D>();
        return nullptr;
    }
    if (dynamic_cast<TFastener *>(AObj))
        return std::make_unique<TSpecifFastener>();
    // A draft block gets a row of its own only while ADraftBlockIsBlock is false.
    if (dynamic_cast<TFurnAsm *>(AObj) || dynamic_cast<TImportedMesh *>(AObj) ||
        (dynamic_cast<TDraftBlock *>(AObj) && !ADraftBlockIsBlock))
        return std::make_unique<TSpecifAssembly>();
    return nullptr;
}

// The loading counterpart of CreateSpecifRow. A new row kind needs a case here as well, or
// SetAsString will skip its stored rows.
std::unique_ptr<TCustomSpecifObj> CreateSpecifRowOfType(int AType)
{
    switch (AType) {
    case otObject3D:
        return std::make_unique<TSpecifObject3D>();
    case otPanel:
        return std::make_unique<TSpecifPanel>();
    case otPlastic:
        return std::make_unique<TSpecifPlstic>();
    case otKromka:
        return std::make_unique<TSpecifKromka>();
    case otAssembly:
        return std::make_unique<TSpecifAssembly>();
    case otFastener:
        return std::make_unique<TSpecifFastener>();
    default:
        return nullptr;
    }
}

TSpecifObjList::~TSpecifObjList()
{
    Clear();
}

TCustomSpecifObj *TSpecifObjList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)];
}

TCustomSpecifObj *TSpecifObjList::Add(std::unique_ptr<TCustomSpecifObj> Row)
{
    if (!FOwnsObjects)
        throw EInvalidOperation(QStringLiteral("The list does not own its rows"));
    // The pointer is stored before release, so if push_back throws, Row still owns the object and
    // nothing leaks.
    FItems.push_back(Row.get());
    return Row.release();
}

// A list either owns all its rows or none. Mixing the two would make Clear delete rows that belong
// elsewhere, so Add and AddReference each refuse the other kind of list.
void TSpecifObjList::AddReference(TCustomSpecifObj *Row)
{
    if (FOwnsObjects)
        throw EInvalidOperation(QStringLiteral("An owning list takes its rows"));
    FItems.push_back(Row);
}

void TSpecifObjList::Clear() noexcept
{
    if (FOwnsObjects)
        for (TCustomSpecifObj *p : FItems)
            delete p;
    FItems.clear();
}

int TSpecifObjList::IndexOf(const TCustomSpecifObj *Row) const noexcept
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == Row)
            return int(i);
    return -1;
}

TCustomSpecifObj *TSpecifObjList::FindToMerge(const TSpecifObjData &AData) const
{
    const QString &pos = AData.Obj->ArtPos();
    // A fastener listed by its elements has no row to merge into: its
    // elements count themselves (merged by position, the empty position of
    // its elements' rows would count them twice).
    if (const auto *f = dynamic_cast<const TFastener *>(AData.Obj))
        if (f->FillElements(nullptr))
            return nullptr;
    // Here only a position can join objects; one without a position gets a row of its own.
    if (ModeForPartnerSoft) {
        if (pos.isEmpty())
            return nullptr;
        for (TCustomSpecifObj *r : FItems)
            if (r->Position == pos)
                return r;
        return nullptr;
    }
    // Unlike the mode above, an empty position is compared like any other, so objects without one
    // can join a row whose position is empty.
    if (AData.ByArtPos) {
        for (TCustomSpecifObj *r : FItems)
            if (r->Position == pos)
                return r;
        return nullptr;
    }
    // Otherwise the exact name decides; the kind of row is not looked at.
    for (TCustomSpecifObj *r : FItems)
        if (r->Name == AData.Obj->Name())
            return r;
    return nullptr;
}

// Returns the row that now stands for the object. Null means either that the object has no row
// kind or that only rows for its parts were added.
TCustomSpecifObj *TSpecifObjList::AddObject(const TSpecifObjData &AData)
{
    std::unique_ptr<TCustomSpecifObj> row = CreateSpecifRow(AData.Obj, DraftBlockIsBlock);
    if (!row)
        return nullptr;
    if (TCustomSpecifObj *found = FindToMerge(AData)) {
        found->IncCount();
        found->LoadSubItemsFromObject(AData.Obj, *this);
        // The row now covers objects with different positions, so it shows none: 5 and 7 joined by
        // name leave it empty. This comes after the sub-items, which build their positions from
        // it.
        if (found->Position != AData.Obj->ArtPos())
            found->Position.clear();
        return found;
    }
    // Data must be in place before LoadFromObject, because the turning and mirroring done there
    // have to reach it too.
    if (AData.SpecifData) {
        row->Data = AData.SpecifData;
    } else {
        auto d = std::make_shared<TSpecifDataObject>();
        d->Load(AData.Obj);
        row->Data = d;
    }
    // LoadButts reads this flag during LoadFromObject, so it is set first.
    if (TSpecifCustomPanel *p = row->CustomPanel())
        p->SaveButtsForPartnerSoft = SaveButtsForPartnerSoft;
    row->LoadFromObject(AData.Obj, *this);
    // Needed before the sub-items are loaded: rows for facings and strips are copies of this one
    // and take over its Count.
    row->Count = AData.Count;
    TCustomSpecifObj *added = nullptr;
    if (row->NeedAddSelf) {
        FItems.reserve(FItems.size() + 1);
        added = Add(std::move(row));
    }
    // After the move row is empty, so the list's pointer must be used. A row that is not added
    // still makes its sub-items and is destroyed on return.
    TCustomSpecifObj *target = added ? added : row.get();
    target->LoadSubItemsFromObject(AData.Obj, *this);
    // Blind holes are listed among the cuts under their fastener's name; AddCut keeps each name
    // once, however many holes share it.
    if (TSpecifCustomPanel *p = target->CustomPanel(); p && AData.Holes)
        for (int i = 0; i < AData.Holes->Count(); ++i) {
            const TDrilledHole *h = (*AData.Holes)[i];
            if (h->Contour() && h->DrillMode == hdmBlind)
                p->AddCut(SpcWithoutLineBreaks(h->Fastener ? h->Fastener->Name() : QString()));
        }
    return added;
}

TCustomSpecifObj *TSpecifObjList::FindObjByMaterial(const QString &AMaterial, TSpecifObjType AType) const
{
    for (TCustomSpecifObj *r : FItems)
        if (r->ObjType == AType && r->Material == AMaterial)
            return r;
    return nullptr;
}

// Sizes are not compared, so this suits only facings of one panel, as in AddPlastics. The exact
// comparison of thickness works there because the values come straight from the facings.
TSpecifPlstic *TSpecifObjList::FindPlastic(const TSpecifPlstic &Plastic) const
{
    for (TCustomSpecifObj *r : FItems) {
        auto *p = dynamic_cast<TSpecifPlstic *>(r);
        if (p && p->ObjType == otPlastic && p->Material == Plastic.Material && p->Thickness == Plastic.Thickness &&
            p->TextureOrientation == Plastic.TextureOrientation && p->MaterialType == Plastic.MaterialType &&
            p->IsRotated == Plastic.IsRotated)
            return p;
    }
    return nullptr;
}

TSpecifPlstic *TSpecifObjList::FindPlastic(const TFurnPlastic &Plastic) const
{
    for (TCustomSpecifObj *r : FItems) {
        auto *p = dynamic_cast<TSpecifPlstic *>(r);
        if (!p || p->ObjType != otPlastic || p->Material != Plastic.Material())
            continue;
        // A turned row holds the exchanged direction, so it is turned back before comparing: a
        // rotated row with ftoVertical matches a facing with ftoHorizontal.
        const TFurnTextureOrientation t = p->IsRotated ? SpcExchangeTexture(p->TextureOrientation) : p->TextureOrientation;
        if (t == Plastic.TextureOrientation())
            return p;
    }
    return nullptr;
}

// Takes back the texture turn made in LoadFromObject. RotateData clears IsRotated as it does so,
// which makes a second call harmless.
void TSpecifObjList::FixForOnePanel()
{
    for (TCustomSpecifObj *r : FItems)
        if (TSpecifCustomPanel *p = r->CustomPanel(); p && p->IsRotated)
            p->RotateData(true);
}

// Multiplies in place, so Count 4 with 25 becomes 100 and another call would multiply again. The
// product is formed in 64 bits and throws if it does not fit; rows before that one are already
// multiplied.
void TSpecifObjList::CountInZakaz(int AValue)
{
    for (TCustomSpecifObj *r : FItems) {
        const int64_t c = int64_t(r->Count) * int64_t(AValue);
        if (c > INT32_MAX || c < INT32_MIN)
            throw ERangeError(QStringLiteral("Integer overflow"));
        r->Count = int(c);
    }
}

namespace {

// Ordinal comparison with the Latin letters' case ignored.
int SpcCompareText(const QString &A, const QString &B)
{
    const qsizetype n = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return int(a) - int(b);
    }
    // When one text begins the other, the shorter goes first: A1 before A10.
    return int(A.size() - B.size());
}

// Numbers compare by value, so 9 goes before 10; if either is no whole number, text decides. The
// mixture can run in a circle: 2 before 10, 10 before 1a, 1a before 2. SpcMergeSort copes with
// that, std::sort may not.
int SpcComparePosition(const TCustomSpecifObj &A, const TCustomSpecifObj &B)
{
    bool okA = false, okB = false;
    const int a = A.Position.toInt(&okA), b = B.Position.toInt(&okB);
    if (okA && okB && a != b)
        return a < b ? -1 : 1;
    return SpcCompareText(A.Position, B.Position);
}

// A negative result puts A first. Names, materials and positions go upwards, sizes and counts
// downwards, and ties are settled by position.
int SpcCompareRows(TSpecifSortType SortType, const TCustomSpecifObj &A, const TCustomSpecifObj &B)
{
    switch (SortType) {
    case sstPosit:
        return SpcComparePosition(A, B);
    case sstName:
    case ssMaterial: {
        const QString &a = SortType == sstName ? A.Name : A.Material;
        const QString &b = SortType == sstName ? B.Name : B.Material;
        if (const int c = QString::compare(a, b, Qt::CaseInsensitive))
            return c;
        return SpcComparePosition(A, B);
    }
    case sstWidth:
    case sstHeight: {
        const TSpecifObject3D *a = A.Object3D(), *b = B.Object3D();
        // Assemblies and fasteners have no sizes, so they count as equal to any row.
        if (!a || !b)
            return 0;
        const double wa = SortType == sstWidth ? a->GabRaspilWidth : a->GabRaspilHeight;
        const double wb = SortType == sstWidth ? b->GabRaspilWidth : b->GabRaspilHeight;
        // Widths of 600 and 600.0004 are the same here, and position decides between them.
        if (std::fabs(wa - wb) >= SpcAccuracy)
            return wa > wb ? -1 : 1;
        return SpcComparePosition(A, B);
    }
    case sstCount:
        if (A.Count != B.Count)
            return A.Count > B.Count ? -1 : 1;
        return SpcComparePosition(A, B);
    default:
        return 0;
    }
}

// A merge sort that only asks whether the right row goes before the left
// one, so that a comparer that is no strict weak order (the sizes hold
// rows of other kinds equal to everything) still gives one repeatable
// order, equal rows keeping theirs.
void SpcMergeSort(std::vector<TCustomSpecifObj *> &Items, TSpecifSortType SortType)
{
    const size_t n = Items.size();
    std::vector<TCustomSpecifObj *> buf(n);
    // Sorted runs of 1, 2, 4 and so on are joined in pairs. With 5 rows and width 2 the last run
    // starts at 4, where mid and hi are both 5, so it is simply copied.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            // The right row goes first only if it is strictly before the left; on a tie the left
            // is taken, which keeps equal rows in order.
            while (i < mid && j < hi)
                buf[k++] = SpcCompareRows(SortType, *Items[j], *Items[i]) < 0 ? Items[j++] : Items[i++];
            while (i < mid)
                buf[k++] = Items[i++];
            while (j < hi)
                buf[k++] = Items[j++];
        }
        // buf holds the longer runs now and becomes the input of the next pass; the old array is
        // reused as the buffer.
        Items.swap(buf);
    }
}

} // namespace

void TSpecifObjList::SortList(TSpecifSortType SortType)
{
    if (SortType == sstNone || FItems.size() < 2)
        return;
    SpcMergeSort(FItems, SortType);
}

QString TSpecifObjList::AsString() const
{
    TNativeXml xml("SpecifObjList");
    // Values equal to their defaults are written as well, so the text does not depend on the
    // defaults used in loading.
    xml.SetWriteOnDefault(true);
    TXmlNode root = xml.Root();
    for (const TCustomSpecifObj *r : FItems)
        r->SaveTo(root.NodeNew("Obj"));
    return QString::fromUtf8(xml.SaveToBytes());
}

// The present rows go first, deleted if the list owns them, so text without usable rows leaves an
// empty list. Entries with an unknown ObjType are skipped.
void TSpecifObjList::SetAsString(const QString &Value)
{
    Clear();
    TNativeXml xml("SpecifObjList");
    xml.LoadFromBytes(Value.toUtf8());
    for (TXmlNode child : xml.Root()) {
        std::unique_ptr<TCustomSpecifObj> row = CreateSpecifRowOfType(child.ReadInteger("ObjType", otNone));
        if (!row)
            continue;
        row->LoadFrom(child);
        // Add throws on a list that does not own its rows, hence the test; for such a list the
        // loaded row is dropped at the end of the pass.
        if (FOwnsObjects)
            Add(std::move(row));
    }
}

} // namespace drawings
