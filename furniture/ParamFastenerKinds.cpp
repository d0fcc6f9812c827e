/*
 * Turns the stored dimensions of a fastener kind into drilling requests on a fitting and, for
 * handles, into simple solid bodies as well. A kind is created by its code through the factory
 * functions registered at the end, filled by a load or by SetDefaults, and then its Build is run
 * on a fitting. Each Build calls the base class's Build first and adds its holes after that. XML
 * saving, XML loading and resetting share one table of published double properties per class, so a
 * newly published dimension joins all three. The corner bracket stores two hole groups instead,
 * and the hinge offset and the shelf-pin row travel in the parameter data.
 */
#include "furniture/ParamFastenerKinds.h"

#include "core/PublishedMembers.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnitureSchemes.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/NativeXml.h"

#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// A dimension is given when its absolute value is at least this.
constexpr double DimEps = 0.001;

// Negative values count as given too, unlike in the plain "> DimEps" tests used below. At exactly
// 0.001 this is true while those tests are false.
bool Given(double Value) noexcept
{
    return std::fabs(Value) >= DimEps;
}

// Drilling directions in the fitting's axes; P stands for the positive and M for the negative
// sense.
const TVector3d DirPX{1, 0, 0};
const TVector3d DirMX{-1, 0, 0};
const TVector3d DirMY{0, -1, 0};
const TVector3d DirMZ{0, 0, -1};

// A damaged parameter document must not ask for millions of shelf-pin holes;
// a row this long is far beyond any cabinet.
constexpr int MaxRowHoles = 1000;

// The kind's own dimensions: the double properties its classes below
// TParamFastener declare, in declaration order, base classes first. Kept per
// class and thread: every hole of a fitting loaded resets them.
const std::vector<TPublishedMember> &Dimensions(const QMetaObject *Meta)
{
    // One map per thread needs no lock. The returned reference stays good while other classes are
    // added, because an unordered_map does not move its elements when it grows.
    thread_local std::unordered_map<const QMetaObject *, std::vector<TPublishedMember>> tables;
    auto [it, added] = tables.try_emplace(Meta);
    if (!added)
        return it->second;
    // The walk goes from the class up to TParamFastener, so the list is read backwards to put base
    // classes first. Starting at propertyOffset takes just the properties a class declares itself,
    // so none is listed twice. THingeFastener declares none and gets its whole table from
    // TCustomHingeFastener.
    std::vector<const QMetaObject *> classes;
    for (const QMetaObject *m = Meta; m && m != &TParamFastener::staticMetaObject; m = m->superClass())
        classes.push_back(m);
    for (auto c = classes.rbegin(); c != classes.rend(); ++c)
        for (int i = (*c)->propertyOffset(); i < (*c)->propertyCount(); ++i)
            if (const QMetaProperty p = (*c)->property(i); p.metaType().id() == QMetaType::Double)
                it->second.push_back(PublishedMember(p));
    return it->second;
}

// The dimensions as child elements after the base ones, each left out when 0.
void SaveDimensionsXML(const TParamFastener &Fast, TXmlNode Node)
{
    // The test is for exactly 0, not DimEps: a value of 0.0005 is still stored, although Given
    // treats it as absent.
    for (const TPublishedMember &m : Dimensions(Fast.metaObject()))
        if (const double v = m.Read<double>(&Fast); v != 0)
            Node.NodeNew(m.Name).SetValueAsFloat(v);
}

// Missing dimensions read 0.
void LoadDimensionsXML(TParamFastener &Fast, TXmlNode Node)
{
    // Each dimension is written, present in the node or not, so nothing survives from an earlier
    // load. A hole stored with depth 0 has no such element and comes back as 0, not as its default
    // of 10.
    for (const TPublishedMember &m : Dimensions(Fast.metaObject()))
        m.Write(&Fast, Node.ReadFloat(m.Name));
}

// A corner bracket's wing is always a group of plain holes, whatever class
// its node names: the members are made as holes from the start (a group of
// another class would make other kinds, or raise for an unknown one). A
// missing node gives an empty group.
void ClearHoleGroup(TParamFastGroup &Group)
{
    // The name and the selected index are reset along with the members, so a group that is loaded
    // again keeps nothing of its former contents.
    Group.SetFastType(pftHole);
    Group.Clear();
    Group.SetName(QString());
    Group.SetSelectedIndex(0);
}

void LoadHoleGroup(TParamFastGroup &Group, const TXBSNode *Node)
{
    ClearHoleGroup(Group);
    if (!Node)
        return;
    // The class code is replaced in a copy, since the source node is const and belongs to the
    // caller.
    TXBSDoc copy;
    copy.AssignChildren(Node);
    copy.OverwriteInteger("Class", pftHole);
    Group.LoadFrom(&copy);
}

void LoadHoleGroupXML(TParamFastGroup &Group, TXmlNode Node)
{
    ClearHoleGroup(Group);
    if (!Node)
        return;
    TNativeXml copy(Node.Name());
    pugi::xml_node root = copy.Root().Handle();
    // Class is skipped here and added once below: pugixml allows several attributes of the same
    // name, and a copied one would stand before the hole's code.
    for (pugi::xml_attribute a : Node.Handle().attributes())
        if (std::strcmp(a.name(), "Class") != 0)
            root.append_copy(a);
    for (pugi::xml_node c : Node.Handle().children())
        root.append_copy(c);
    copy.Root().AttributeAdd("Class", QString::number(pftHole));
    Group.LoadFromXML(copy.Root());
}

// Every dimension 0, as a kind is made (the kinds with another start value
// set it after).
void ResetDimensions(TParamFastener &Fast)
{
    // Just the published doubles are reset. Other fields, such as a hole's drill mode or the
    // shelf-pin row, keep their values.
    for (const TPublishedMember &m : Dimensions(Fast.metaObject()))
        m.Write(&Fast, 0.0);
}

} // namespace

// The XML form of a kind whose dimensions are all it adds: the base's, then
// the dimensions.
#define TV_KIND_DIMENSIONS_XML(Class)                                                                                  \
    void Class::SaveToXML(TXmlNode Node) const                                                                         \
    {                                                                                                                  \
        TParamFastener::SaveToXML(Node);                                                                               \
        SaveDimensionsXML(*this, Node);                                                                                \
    }                                                                                                                  \
    void Class::LoadFromXML(TXmlNode Node)                                                                             \
    {                                                                                                                  \
        TParamFastener::LoadFromXML(Node);                                                                             \
        LoadDimensionsXML(*this, Node);                                                                                \
    }

// That XML form, and defaults of every dimension 0.
#define TV_KIND_DIMENSIONS(Class)                                                                                      \
    TV_KIND_DIMENSIONS_XML(Class)                                                                                      \
    void Class::SetDefaults()                                                                                          \
    {                                                                                                                  \
        TParamFastener::SetDefaults();                                                                                 \
        ResetDimensions(*this);                                                                                        \
    }

namespace {

// Gives each kind a plain function with the same signature, which is what RegisterKind is passed
// below.
template <typename T>
std::unique_ptr<TParamFastener> MakeKind()
{
    return std::make_unique<T>();
}

} // namespace

// --- 1: screw ---------------------------------------------------------------------

TScrewFastener::TScrewFastener()
{
    SetType(pftScrew);
    SetDatumMode(fdmFaceButt);
}

// A fitting already in face or face-butt mode keeps it; another mode is replaced by face-butt. The
// stepped bore needs a thread diameter and a length that reaches beyond the first panel. With t1 =
// 16, h = 50, d1 = 5 and d2 = 3, a 5 mm bore runs through the 16 and a 3 mm bore goes 34 deep from
// x = 16. Otherwise a single bore d1 x h is requested and the drill mode is left automatic.
void TScrewFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    if (AFast->DatumMode() != fdmFace && AFast->DatumMode() != fdmFaceButt)
        AFast->SetDatumMode(fdmFaceButt);
    const double t1 = Thickness1();
    if (d2 > DimEps && h > t1 + DimEps) {
        // The shank's bore through the first panel, the thread's into the second.
        AddHole(DirPX, hdmThrough, 0, 0, 0, d1, std::max(t1, 1.0));
        AddHole(DirPX, hdmBlind, t1, 0, 0, d2, h - t1);
    } else
        AddHole(DirPX, hdmAutomatic, 0, 0, 0, d1, h);
}

// d2 is not required, because Build then falls back to the single bore.
bool TScrewFastener::IsValid() const
{
    return Given(h) && Given(d1);
}

TV_KIND_DIMENSIONS(TScrewFastener)

// --- 2: cam tie -------------------------------------------------------------------

TMiniFixFastener::TMiniFixFastener()
{
    SetType(pftMiniFix);
    SetDatumMode(fdmFaceFace);
}

// The bolt's bore lies at y = -Y, and A1 is counted from the bolt's axis, not from the origin.
// With Y = 8 and A1 = 32 the bolt is at y = -8 and the bore in the opposite direction at y = 24.
// The cam's bore lies at y = 0, x2 along x.
void TMiniFixFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFaceFace);
    AddHole(DirPX, hdmBlind, 0, -Y, 0, D, H);
    AddHole(DirMY, hdmBlind, x2, 0, 0, D2, H2);
    AddHole(DirMX, hdmBlind, 0, A1 - Y, 0, D1, H1);
}

// One bore with both diameter and depth is enough; a tie need not have all three.
bool TMiniFixFastener::IsValid() const
{
    return (D > DimEps && H > DimEps) || (D1 > DimEps && H1 > DimEps) || (D2 > DimEps && H2 > DimEps);
}

TV_KIND_DIMENSIONS(TMiniFixFastener)

// --- 3: dowel ---------------------------------------------------------------------

TPinFastener::TPinFastener()
{
    SetType(pftPin);
    SetDatumMode(fdmNone);
}

// Requests two blind bores from one point in opposite directions, one for each end of the dowel.
// The constructor leaves the datum mode at none, so the choice is made here.
void TPinFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    TFastenerDatumMode mode = AFast->DatumMode();
    if (mode != fdmFace && mode != fdmFaceButt && mode != fdmFaceEdge) {
        mode = fdmFaceButt;
        AFast->SetDatumMode(mode);
        // The replacement mode is written back to this object as well as to the fitting, so the
        // two agree after Build.
        SetDatumMode(mode);
    }
    const double t1 = Thickness1();
    const bool edge = mode == fdmFaceEdge;
    // On a face the bores start at the first panel's thickness, x = t1. In edge mode they start at
    // x = 0 and are moved along z instead: by y when given, else to the middle of the panel, so t1
    // = 16 gives z = -8.
    const double x0 = edge ? 0 : t1;
    const double z0 = edge ? (Given(y) ? -y : -t1 / 2) : 0;
    // The dowel is halved except in face-butt mode, where h1 and h2 apply if both are given.
    // Without them a third goes towards -x and the rest towards +x: h = 30 gives 10 and 20.
    // Subtracting h / 3 from h keeps the sum equal to h.
    double minus = h / 2, plus = h / 2;
    if (mode == fdmFaceButt) {
        if (Given(h1) && Given(h2)) {
            minus = h1;
            plus = h2;
        } else {
            minus = h / 3;
            plus = h - h / 3;
        }
    }
    AddHole(DirPX, hdmBlind, x0, 0, z0, d, plus);
    AddHole(DirMX, hdmBlind, x0, 0, z0, d, minus);
}

bool TPinFastener::IsValid() const
{
    return Given(h) || Given(h1) || Given(h2);
}

TV_KIND_DIMENSIONS(TPinFastener)

// --- hinges -----------------------------------------------------------------------

TCustomHingeFastener::TCustomHingeFastener() = default;

// The offset is not among the published dimensions of the hinge classes, so the dimension table
// does not carry it and it is written here.
void TCustomHingeFastener::WriteParData(TXBSNode *Node) const
{
    TParamFastener::WriteParData(Node);
    Node->WriteFloat("HingeOffset", HingeOffset());
}

// Without a node the current offset is kept.
void TCustomHingeFastener::ReadParData(const TXBSNode *Node)
{
    TParamFastener::ReadParData(Node);
    if (Node)
        SetHingeOffset(Node->ReadFloat("HingeOffset"));
}

// Across must have length 1, because it is multiplied by half of A2. With X2 = 37, A2 = 32 and
// Across along z, the centre bore is at x = 37 and its screws at z = 16 and -16. Without X2 those
// two screws are left out together with the centre bore. They share D2 x H2 with the screws at X1
// and X3.
void TCustomHingeFastener::AddPlateHoles(const TVector3d &Dir, const TVector3d &Across)
{
    if (Given(X1))
        AddHole(Dir, hdmBlind, X1, 0, 0, D2, H2);
    if (Given(X3))
        AddHole(Dir, hdmBlind, X3, 0, 0, D2, H2);
    if (Given(X2)) {
        AddHole(Dir, hdmBlind, X2, 0, 0, D3, H3);
        if (Given(A2))
            for (double side : {0.5, -0.5}) {
                const TVector3d p = TVector3d(X2, 0, 0) + Across * (side * A2);
                AddHole(Dir, hdmBlind, p.x, p.y, p.z, D2, H2);
            }
    }
}

// One diameter is enough, so a hinge described by its cup alone or its plate alone passes.
bool TCustomHingeFastener::IsValid() const
{
    return D > DimEps || D1 > DimEps || D2 > DimEps || D3 > DimEps;
}

// Both hinges inherit these methods. The table is looked up through the object's own metaObject,
// so a dimension published later in a derived hinge would be included.
TV_KIND_DIMENSIONS(TCustomHingeFastener)

THingeFastener::THingeFastener()
{
    SetType(pftHinge);
    SetDatumMode(fdmFaceFace);
}

void THingeFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFaceFace);
    AFast->SetParamOffset(HingeOffset());
    // The plate's holes go into the cabinet side and stay.
    AddPlateHoles(DirMY, TVector3d(0, 0, 1));
    // The cup's go into the door and turn with it.
    const double off = HingeOffset();
    // The offset is taken off the position of the cup and its screws alike, which keeps their
    // spacing. With Y = 22, Y1 = 9 and an offset of 2, the cup is at y = 20 and the screws at y =
    // 29; A1 = 45 puts them at z = 22.5 and -22.5.
    AddRotatedHole(DirMX, hdmBlind, 0, Y - off, 0, D, H, HalfPi);
    if (Given(A1)) {
        AddRotatedHole(DirMX, hdmBlind, 0, Y + Y1 - off, A1 / 2, D1, H1, HalfPi);
        AddRotatedHole(DirMX, hdmBlind, 0, Y + Y1 - off, -A1 / 2, D1, H1, HalfPi);
    }
}

THinge180Fastener::THinge180Fastener()
{
    SetType(pftHinge180);
    SetDatumMode(fdmFaceEdge);
}

// Plate and cup are drilled in the same direction, on opposite sides of the origin: the plate at
// positive x, the cup at -Y and its screws at -(Y + Y1), for positive dimensions. The offset moves
// the cup's holes along z, not along the line between cup and plate as in THingeFastener. Plain
// AddHole is used because no hole turns.
void THinge180Fastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFaceEdge);
    const double off = HingeOffset();
    AFast->SetParamOffset(off);
    AddPlateHoles(DirMZ, TVector3d(0, 1, 0));
    AddHole(DirMZ, hdmBlind, -Y, 0, off, D, H);
    if (Given(A1)) {
        AddHole(DirMZ, hdmBlind, -(Y + Y1), A1 / 2, off, D1, H1);
        AddHole(DirMZ, hdmBlind, -(Y + Y1), -A1 / 2, off, D1, H1);
    }
}

void THinge180Fastener::SetLimitsSize(TModelLimits *Limits) const
{
    TCustomHingeFastener::SetLimitsSize(Limits);
    Limits->SetHeight(65);
    // The reach is the larger of the cup's side and the plate's side, and at least 0. It is
    // doubled because the width covers both sides of the origin. With Y = 20, Y1 = 10 and D = 35
    // the cup's side gives 65; a largest screw diameter of 10 and a largest X of 37 give 47, so
    // the width is 130.
    const double reach = std::max({0.0, Y + Y1 + D, std::max({D1, D2, D3}) + std::max({X1, X2, X3})});
    Limits->SetWidth(2 * reach);
}

// --- 5, 6: holes ------------------------------------------------------------------

THoleFastener::THoleFastener()
{
    SetType(pftHole);
    SetDatumMode(fdmFace);
}

// A fitting without a name takes the size as its name and is taken out of the estimate; one that
// has a name keeps both as they are.
void THoleFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AddHole(DirMZ, FDrillMode, 0, 0, 0, d, h);
    if (AFast->Name().isEmpty()) {
        AFast->SetForEstimate(false);
        AFast->SetName(FastenerName());
    }
}

// An unnamed hole is named after its size, in the user's decimal separator.
QString THoleFastener::FastenerName() const
{
    if (!Name().isEmpty())
        return Name();
    QString name = FloatToStr(d, FormatSettings);
    // The depth is left out for a through hole: d = 5, h = 12 is named 5x12 when blind and 5 when
    // through.
    if (FDrillMode != hdmThrough)
        name += QLatin1Char('x') + FloatToStr(h, FormatSettings);
    return name;
}

// Only a blind hole needs a depth; the other modes pass with h = 0.
bool THoleFastener::IsValid() const
{
    return d > DimEps && (FDrillMode != hdmBlind || h > DimEps);
}

TV_KIND_DIMENSIONS_XML(THoleFastener)

// Every dimension 0 but the depth.
void THoleFastener::SetDefaults()
{
    TParamFastener::SetDefaults();
    ResetDimensions(*this);
    h = 10;
}

// Runs after the THoleFastener constructor and replaces its type and drill mode; the face datum
// set there stays. SetDefaults does not touch the drill mode, so the hole remains blind after a
// reset.
TBlindHoleFastener::TBlindHoleFastener()
{
    SetType(pftBlindHole);
    FDrillMode = hdmBlind;
}

// --- 7: corner bracket ----------------------------------------------------------------

TLCornerFastener::TLCornerFastener()
    : FPlane1Holes(std::make_unique<TParamFastGroup>(pftHole)), FPlane2Holes(std::make_unique<TParamFastGroup>(pftHole))
{
    SetType(pftLCorner);
    SetDatumMode(fdmFaceFace);
}

TLCornerFastener::~TLCornerFastener() = default;

void TLCornerFastener::SaveTo(TXBSNode *Node) const
{
    TParamFastener::SaveTo(Node);
    FPlane1Holes->SaveTo(Node->NodeNew("Plane1"));
    FPlane2Holes->SaveTo(Node->NodeNew("Plane2"));
}

// With no node, or no child of that name, the wing is emptied, so loading replaces the earlier
// holes in either case.
void TLCornerFastener::LoadFrom(TXBSNode *Node)
{
    TParamFastener::LoadFrom(Node);
    LoadHoleGroup(*FPlane1Holes, Node ? Node->FindNode("Plane1") : nullptr);
    LoadHoleGroup(*FPlane2Holes, Node ? Node->FindNode("Plane2") : nullptr);
}

// A member's y becomes z on both wings, while its x becomes x on the first wing and y on the
// second. Members that are not holes are skipped. The drill mode is automatic whatever the
// member's own mode is; only its position, diameter and depth are used.
void TLCornerFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFaceFace);
    // x runs along the joint, y across it on the wing.
    for (int i = 0; i < FPlane1Holes->Count(); ++i)
        if (const auto *m = qobject_cast<const THoleFastener *>(FPlane1Holes->Items(i)))
            AddHole(DirMY, hdmAutomatic, m->x, 0, m->y, m->d, m->h);
    for (int i = 0; i < FPlane2Holes->Count(); ++i)
        if (const auto *m = qobject_cast<const THoleFastener *>(FPlane2Holes->Items(i)))
            AddRotatedHole(DirMX, hdmAutomatic, 0, m->x, m->y, m->d, m->h, HalfPi);
}

bool TLCornerFastener::IsValid() const
{
    return FPlane1Holes->Count() > 0 || FPlane2Holes->Count() > 0;
}

// The class publishes no dimensions, so the two groups take the place of the shared dimension
// macros.
void TLCornerFastener::SaveToXML(TXmlNode Node) const
{
    TParamFastener::SaveToXML(Node);
    FPlane1Holes->SaveToXML(Node.NodeNew("Plane1"));
    FPlane2Holes->SaveToXML(Node.NodeNew("Plane2"));
}

void TLCornerFastener::LoadFromXML(TXmlNode Node)
{
    TParamFastener::LoadFromXML(Node);
    LoadHoleGroupXML(*FPlane1Holes, Node.FindNode("Plane1"));
    LoadHoleGroupXML(*FPlane2Holes, Node.FindNode("Plane2"));
}

void TLCornerFastener::SetDefaults()
{
    TParamFastener::SetDefaults();
    ClearHoleGroup(*FPlane1Holes);
    ClearHoleGroup(*FPlane2Holes);
}

// --- 8: shelf pins ----------------------------------------------------------------

TShelfPinFastener::TShelfPinFastener()
{
    SetType(pftShelfPin);
    SetDatumMode(fdmNone);
}

// The hole at y is the one the fitting must have; the rest of the row is optional. With y = 5, a
// step of 32 along +y, two top holes and one bottom hole, the others lie at y = 37, 69 and -27. A
// step of 0 would put the whole row on the first hole, so the method ends before the loops then.
void TShelfPinFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFaceFace);
    AddHole(DirMX, hdmBlind, 0, y, 0, d, h);
    if (HoleStep <= DimEps)
        return;
    // The row's other holes may fall outside the panel: installation drops
    // those that drill into nothing.
    const TVector3d s = HoleDir * HoleStep;
    const TVector3d p0{0, y, 0};
    auto addOptional = [&](const TVector3d &p) {
        if (THole *hole = AddHole(DirMX, hdmBlind, p.x, p.y, p.z, d, h))
            hole->Optional = true;
    };
    // The limit is applied again here because the counts are public fields and may be set without
    // ReadParData.
    for (int i = 1; i <= std::min(TopHoles, MaxRowHoles); ++i)
        addOptional(p0 + s * double(i));
    for (int j = 1; j <= std::min(BottomHoles, MaxRowHoles); ++j)
        addOptional(p0 - s * double(j));
}

void TShelfPinFastener::WriteParData(TXBSNode *Node) const
{
    TParamFastener::WriteParData(Node);
    Node->WriteInteger("Top", TopHoles);
    Node->WriteInteger("Bottom", BottomHoles);
    Node->WriteFloat("Step", HoleStep);
    WriteVectorXBS(Node, "Dir", HoleDir);
}

void TShelfPinFastener::ReadParData(const TXBSNode *Node)
{
    TParamFastener::ReadParData(Node);
    if (!Node)
        return;
    // Negative counts become 0 and larger ones are cut to the limit: -3 reads as 0 and 5000 as
    // 1000. The step is taken as read, since Build tests it.
    TopHoles = std::clamp(Node->ReadInteger("Top"), 0, MaxRowHoles);
    BottomHoles = std::clamp(Node->ReadInteger("Bottom"), 0, MaxRowHoles);
    HoleStep = Node->ReadFloat("Step");
    ReadVectorXBS(Node, "Dir", HoleDir);
}

bool TShelfPinFastener::IsValid() const
{
    return d > DimEps;
}

// The row's counts, step and direction are not published properties, so these methods and
// SetDefaults leave them alone.
TV_KIND_DIMENSIONS(TShelfPinFastener)

// --- 9: double cam tie ------------------------------------------------------------

TDoubleMiniFixFastener::TDoubleMiniFixFastener()
{
    SetType(pftDblMiniFix);
    SetDatumMode(fdmFaceEdge);
}

void TDoubleMiniFixFastener::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFaceEdge);
    // H2 and x are used as a pair: if either is missing, the symmetric layout applies. There a
    // given H is bored from both ends over the same stretch, for H = 100 from x = -50 and from x =
    // 50. Without H the bore goes through, starting at -A / 2 with depth A when x is exactly 0,
    // else at the origin with a depth of 1. The cams lie at -A / 2 and A / 2.
    if (!Given(x) || !Given(H2)) {
        // A symmetric tie: the bolt centred in the middle panel.
        if (Given(H)) {
            AddHole(DirPX, hdmAutomatic, -H / 2, 0, -Y, D, H);
            AddHole(DirMX, hdmAutomatic, H / 2, 0, -Y, D, H);
        } else if (x == 0)
            AddHole(DirPX, hdmThrough, -A / 2, 0, -Y, D, A);
        else
            AddHole(DirPX, hdmThrough, 0, 0, -Y, D, 1);
        AddHole(DirMZ, hdmAutomatic, -A / 2, 0, 0, D1, H1);
        AddHole(DirMZ, hdmAutomatic, A / 2, 0, 0, D1, H1);
    } else if (!Given(H))
        AddHole(DirPX, hdmThrough, 0, 0, -Y, D, 1);
    else {
        // The bolt is split at the origin, H2 towards -x and the rest towards +x. With H = 100, H2
        // = 40, x = 34 and A = 84 the bores are 40 and 60 deep and the cams lie at -34 and 50,
        // still 84 apart.
        AddHole(DirMX, hdmAutomatic, 0, 0, -Y, D, H2);
        AddHole(DirPX, hdmAutomatic, 0, 0, -Y, D, H - H2);
        AddHole(DirMZ, hdmAutomatic, -x, 0, 0, D1, H1);
        AddHole(DirMZ, hdmAutomatic, A - x, 0, 0, D1, H1);
    }
}

bool TDoubleMiniFixFastener::IsValid() const
{
    return (H > DimEps && D > DimEps) || (H1 > DimEps && D1 > DimEps);
}

void TDoubleMiniFixFastener::SetLimitsSize(TModelLimits *Limits) const
{
    TParamFastener::SetLimitsSize(Limits);
    // The cams' centres are A apart and a whole D1 is added on each side: D1 = 15 and A = 68 give
    // 98.
    Limits->SetWidth(2 * D1 + A);
}

TV_KIND_DIMENSIONS(TDoubleMiniFixFastener)

// --- handles ----------------------------------------------------------------------

void TFurnitureHandle::Build(TFastener *AFast)
{
    TParamFastener::Build(AFast);
    AFast->SetDatumMode(fdmFace);
    // The derived handles call this Build before they create their bodies, so the default material
    // is set by then.
    SetDefaultMaterial(Name());
}

TKnobHandle::TKnobHandle()
{
    SetType(pftKnobHandle);
    SetDatumMode(fdmNone);
}

void TKnobHandle::Build(TFastener *AFast)
{
    TFurnitureHandle::Build(AFast);
    const double t1 = Thickness1();
    // With d1 the hole is split at the panel joint: d through the first panel, then d1 from z =
    // -t1 through the second. Without it one bore d of the default through depth is used.
    if (Given(d1)) {
        AddHole(DirMZ, hdmThrough, 0, 0, 0, d, t1);
        AddHole(DirMZ, hdmThrough, 0, 0, -t1, d1, Thickness2());
    } else
        AddHole(DirMZ, hdmThrough, 0, 0, 0, d, DefaultThroughDepth());
    T3DObjectList *bodies = BodyList();
    if (!bodies)
        return;
    // The knob's outline, x from the axis, mirrored as the revolution maps
    // the section's x.
    auto *body = TObject3D::CreateOwned<T2DRotationBody>(bodies);
    // The outline is closed along the axis: a neck of radius 6 up to height 15, then a head of
    // radius 15 up to 30 with edges rounded by 3. These sizes are fixed and do not follow d or d1.
    // The mirroring comes last so that it covers all the elements.
    T2DElemList &c = body->Contour2D();
    c.AddLine(0, 0, 6, 0);
    c.AddLine(6, 0, 6, 15);
    c.AddLine(6, 15, 12, 15);
    c.AddArc(T2DPoint{12, 15}, T2DPoint{15, 18}, T2DPoint{12, 18}, true);
    c.AddLine(15, 18, 15, 27);
    c.AddArc(T2DPoint{15, 27}, T2DPoint{12, 30}, T2DPoint{12, 27}, true);
    c.AddLine(12, 30, 0, 30);
    c.AddLine(0, 30, 0, 0);
    c.Transform(Make2DScale(-1, 1));
}

bool TKnobHandle::IsValid() const
{
    // A knob without a hole cannot be fixed to its door.
    return d > DimEps;
}

TV_KIND_DIMENSIONS(TKnobHandle)

TCabinetHandle::TCabinetHandle()
{
    SetType(pftCabHandle);
    SetDatumMode(fdmNone);
}

void TCabinetHandle::Build(TFastener *AFast)
{
    TFurnitureHandle::Build(AFast);
    // A negative depth asks for holes through the panel.
    AddHole(DirMZ, hdmAutomatic, -l / 2, 0, 0, d, -1);
    AddHole(DirMZ, hdmAutomatic, l / 2, 0, 0, d, -1);
    // The second panel's holes start at its near face, z = -t1, and are optional, so a place where
    // they meet no material does not count against the fitting.
    if (Thickness2() > DimEps) {
        const double t1 = Thickness1();
        for (double px : {-l / 2, l / 2})
            if (THole *hole = AddHole(DirMZ, hdmAutomatic, px, 0, -t1, d1, -1))
                hole->Optional = true;
    }
    T3DObjectList *bodies = BodyList();
    if (!bodies)
        return;
    // A round bar of radius 5 standing 25 above the face on two legs.
    auto addBar = [&](double x1, double y1, double x2, double y2) {
        // Each bar is drawn in the xy plane and then turned about x, so the drawing's y becomes
        // the height above the face.
        auto *bar = TObject3D::CreateOwned<T2DTrajectoryBody>(bodies);
        bar->Contour2D().AddCircle(0, 0, 5);
        bar->Trajectory2D().AddLine(x1, y1, x2, y2);
        bar->RotateX(HalfPi);
    };
    // The grip extends past each leg by (d + 20) / 2. With l = 128 and d = 4 it runs from -76 to
    // 76 and the legs stand at -64 and 64.
    const double half = (l + d + 20) / 2;
    addBar(-half, 25, half, 25);
    addBar(-l / 2, 0, -l / 2, 25);
    addBar(l / 2, 0, l / 2, 25);
}

bool TCabinetHandle::IsValid() const
{
    return l > DimEps;
}

TV_KIND_DIMENSIONS(TCabinetHandle)

// --- registration -----------------------------------------------------------------

void RegisterParamFastenerKinds()
{
    // Repeated or simultaneous calls register the kinds once; a second thread waits until the
    // first has finished. A new kind needs its line here to be created by code.
    // TCustomHingeFastener and TFurnitureHandle have none, as they serve as bases.
    static std::once_flag once;
    std::call_once(once, [] {
        TParamFastener::RegisterKind(pftScrew, MakeKind<TScrewFastener>);
        TParamFastener::RegisterKind(pftMiniFix, MakeKind<TMiniFixFastener>);
        TParamFastener::RegisterKind(pftPin, MakeKind<TPinFastener>);
        TParamFastener::RegisterKind(pftHinge, MakeKind<THingeFastener>);
        TParamFastener::RegisterKind(pftHole, MakeKind<THoleFastener>);
        TParamFastener::RegisterKind(pftBlindHole, MakeKind<TBlindHoleFastener>);
        TParamFastener::RegisterKind(pftLCorner, MakeKind<TLCornerFastener>);
        TParamFastener::RegisterKind(pftShelfPin, MakeKind<TShelfPinFastener>);
        TParamFastener::RegisterKind(pftDblMiniFix, MakeKind<TDoubleMiniFixFastener>);
        TParamFastener::RegisterKind(pftKnobHandle, MakeKind<TKnobHandle>);
        TParamFastener::RegisterKind(pftCabHandle, MakeKind<TCabinetHandle>);
        TParamFastener::RegisterKind(pftHinge180, MakeKind<THinge180Fastener>);
        // Fastening schemes live in the same database as the fittings.
        TParamFastener::RegisterKind(pftJoint, MakeKind<TInstallationScheme>);
    });
}
