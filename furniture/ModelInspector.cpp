/*
 * Runs the enabled checks over a subtree of a furniture model and collects the findings in a list
 * that can be stored, reloaded and compared. Run holds the root for the private check methods,
 * which therefore work only while it is active. Bodies and fittings are first paired by their
 * world boxes, and the costly boolean and ray tests see only the pairs left. Drilling is simulated
 * to learn which fittings and bodies lack holes, while stock data comes from the library given to
 * the inspector.
 */
#include "furniture/ModelInspector.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnEps.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "platform/ReadFailure.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// How deep two bodies may run into each other before they count as
// intersecting: joints pressed together are not errors.
constexpr double AllowedPenetration = 0.1;
// A sheet side below this is no limit.
constexpr double UnsetSheetSide = 1e-10;
// Takes the place of an unset sheet side, so that the size comparisons with that side succeed.
constexpr double Unlimited = 1e25;

struct TTypeInfo
{
    const char *Text;
    const char *Key;   // of the data-string form; null: none
};

// Indexed by TInspectorErrorType, so the rows must stay in the order of the enum; a member
// inserted there without its row here would shift the messages of the later ones.
constexpr TTypeInfo TypeInfos[InspectorErrorTypeCount] = {
    {"Пересечение объектов", "ObjInter"},
    {"Пересечение фурнитуры", "FastInter"},
    {"Неправильная установка фурнитуры", "FastIncorrect"},
    {"Материала нет в наличии", "MatNotExist"},
    {"Панель невозможно разместить на плите", "PanelLarge"},
    {"Пластик невозможно разместить на плите", "PlasticLarge"},
    {"Длина профиля превышает размер материала", nullptr},
    {"Панель не закреплена", "PanelNotFixed"},
    {"У панели не облицованы кромки", "NoButts"},
    {"Ширина облицовки меньше толщины панели", nullptr},
    {"Несовпадающие позиции", "ArtPos"},
};

// Keeps a stored number from indexing TypeInfos out of range: 10 reads as ieArtPos, while 11 or -1
// reads as ieObjIntersection.
TInspectorErrorType StoredErrorType(int Value)
{
    return Value >= 0 && Value < InspectorErrorTypeCount ? TInspectorErrorType(Value) : ieObjIntersection;
}

// The pairs (i < j, in that order) of objects whose world boxes overlap
// (Eps): each box is computed once, then swept along x. The boxes are left
// in Boxes when given.
template <class T>
std::vector<std::pair<size_t, size_t>> OverlappingPairs(const std::vector<T *> &Objects,
                                                        std::vector<TRange3d> *Boxes = nullptr)
{
    // Refers to the caller's vector when there is one, otherwise to the local one; assign then
    // drops whatever the caller's vector held. The boxes keep the indices of Objects.
    std::vector<TRange3d> own, &boxes = Boxes ? *Boxes : own;
    boxes.assign(Objects.size(), TRange3d());
    for (size_t i = 0; i < Objects.size(); ++i)
        Objects[i]->GetGlobalGabarits(boxes[i].Min, boxes[i].Max);
    std::vector<size_t> order(Objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only the indices are sorted, so boxes and Objects still match by index.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].Min.x < boxes[b].Min.x; });
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t k = 0; k < order.size(); ++k) {
        const TRange3d &a = boxes[order[k]];
        // The order by Min.x lets the loop stop early: if box a spans 0 to 600 and the next box
        // starts at 700, the later ones start at 700 or beyond and cannot meet a either.
        for (size_t l = k + 1; l < order.size() && boxes[order[l]].Min.x <= a.Max.x + Eps; ++l) {
            const TRange3d &b = boxes[order[l]];
            // The sweep says nothing about y and z, so a gap there drops just this pair and the
            // loop goes on.
            if (a.Min.y > b.Max.y + Eps || b.Min.y > a.Max.y + Eps || a.Min.z > b.Max.z + Eps ||
                b.Min.z > a.Max.z + Eps)
                continue;
            pairs.push_back(std::minmax(order[k], order[l]));
        }
    }
    // Pairs were found in the order of x; sorting them by index makes the findings follow the
    // order of Objects instead.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Whether two boxes share more than AllowedPenetration on every axis. The
// common part of two bodies lies in the common part of their boxes, so a
// pair that fails this cannot intersect deeper: panels that only touch (the
// most pairs of a cabinet) need no boolean test.
bool DeepOverlap(const TRange3d &A, const TRange3d &B)
{
    // The shared length on an axis is the smaller Max minus the larger Min, negative for boxes
    // apart. Ranges 0..16 and 15.95..32 share 0.05, which is not deep; 0..16 and 15..32 share 1.
    for (int k = 0; k < 3; ++k)
        if (std::min(A.Max[k], B.Max[k]) - std::max(A.Min[k], B.Min[k]) <= AllowedPenetration)
            return false;
    return true;
}

// Bodies under List: solid bodies (for the material checks only panels and
// profiles); lists are entered except assemblies and boolean operations,
// whose operands are not bodies of their own; a clone stands for its original.
void CollectBodies(const T3DObjectList *List, bool Materials, std::vector<TObject3D *> &Out)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        if (o->InheritsFrom(T3DObjectClone::StaticClass()))
            o = static_cast<T3DObjectClone *>(o)->Original();
        // A clone may have no original to stand for.
        if (!o)
            continue;
        // A solid body ends the descent whether or not it is taken, so nothing below it is listed
        // separately.
        if (o->InheritsFrom(TSolidBody::StaticClass())) {
            if (!Materials || o->InheritsFrom(TFurnPanel::StaticClass()) ||
                o->InheritsFrom(TExtrusionBody::StaticClass()))
                Out.push_back(o);
            continue;
        }
        if (!o->List() || o->InheritsFrom(TFurnAsm::StaticClass()) || o->InheritsFrom(TCSGOperation::StaticClass()))
            continue;
        CollectBodies(static_cast<const T3DObjectList *>(o), Materials, Out);
    }
}

// Enters visible and hidden lists alike, since a hidden object may sit at any depth under either.
void CollectHidden(T3DObjectList *List, std::vector<TObject3D *> &Out)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        if (!o->Visible())
            Out.push_back(o);
        if (o->List())
            CollectHidden(static_cast<T3DObjectList *>(o), Out);
    }
}

// Shows the hidden objects of Root's model while it lives; hides the same
// objects again when it ends, however the checks end.
class TShowHidden
{
public:
    explicit TShowHidden(T3DObjectList *Root) : FHidden(Root->Model())
    {
        std::vector<TObject3D *> hidden;
        // The set is complete before the first SetVisible, so showing one object cannot change
        // which others are recorded. Without a model only Root's own subtree is searched.
        CollectHidden(Root->Model() ? static_cast<T3DObjectList *>(Root->Model()) : Root, hidden);
        for (TObject3D *o : hidden) {
            FHidden.Add(o);
            o->SetVisible(true);
        }
    }
    ~TShowHidden()
    {
        // The objects are looked up by identifier, so one that was deleted meanwhile gives null
        // and is passed over.
        for (int i = 0; i < FHidden.Count(); ++i)
            if (TObject3D *o = FHidden.GetObject(i))
                o->SetVisible(false);
    }
    // A copy would hide the objects when it ends, while the first instance still needs them shown.
    TShowHidden(const TShowHidden &) = delete;
    TShowHidden &operator=(const TShowHidden &) = delete;

private:
    TUIDList FHidden;
};

bool InsideAssembly(const TObject3D *Obj)
{
    return Obj->FindOwner(TFurnAsm::StaticClass()) != nullptr;
}

// Searches all owners upwards for a block with the flag set. One true flag is enough: a nearer
// block with a false flag does not cancel it.
bool IntersectionAllowed(const TObject3D *Fastener)
{
    for (T3DObjectList *o = Fastener->Owner(); o; o = o->Owner())
        if (o->InheritsFrom(TFurnBlock::StaticClass()))
            if (TXBSNode *s = o->ParamSectionNode("AllowFurnIntersection", false); s && s->AsBool())
                return true;
    return false;
}

// The ray of hole H (in its fitting's coordinates) carried by M hits G,
// from H's axis or from its rim along the fitting's X and Y axes.
bool HoleRayHits(const THole &H, const THole &G, const TMatrix4 &M)
{
    const auto hits = [&](const TVector3d &Offset) {
        TRayInfo ray(H.Depth);
        ray.SetPosition(VectorTransform(H.Position, M) + Offset);
        // A direction is only rotated; the shift in M belongs to the position alone.
        ray.SetDirection(VectorRotate(H.Direction, M));
        return G.RayIntersect(ray);
    };
    if (hits(TVector3d(0, 0, 0)))
        return true;
    // Four more rays run just inside the rim, catching holes that overlap beside the axis. With
    // radius 4 they start slightly less than 4 from the axis, so that holes merely touching at
    // their rims do not count.
    for (const TVector3d &axis : {TVector3d(1, 0, 0), TVector3d(0, 1, 0)}) {
        const TVector3d offset = VectorRotate(axis * (H.Radius - Eps), M);
        if (hits(offset) || hits(-offset))
            return true;
    }
    return false;
}

// Each pair of holes is tested both ways, because the rays of one hole can miss the other while
// the other's rays hit it. m12 takes F1's coordinates to F2's and m21 the reverse. The first hit
// settles the answer.
bool FastenersCollide(const TFastener *F1, const TFastener *F2)
{
    const TMatrix4 m12 = F1->RelativeMatrix(F2);
    const TMatrix4 m21 = F2->RelativeMatrix(F1);
    const THoleList &h1 = F1->Holes();
    const THoleList &h2 = F2->Holes();
    for (int i = 0; i < h1.Count(); ++i)
        for (int j = 0; j < h2.Count(); ++j)
            if (HoleRayHits(*h1[i], *h2[j], m12) || HoleRayHits(*h2[j], *h1[i], m21))
                return true;
    return false;
}

TVector3d ContourSize(const TFurnPanel *Panel)
{
    // A panel without contour elements keeps the size 0 by 0, which passes the sheet size checks.
    T2DPoint min{0, 0}, max{0, 0};
    if (Panel->Contour().Count() > 0)
        Panel->Contour().Gabarits(min, max);
    return TVector3d(max.x - min.x, max.y - min.y, 0);
}

} // namespace

// Type indexes the table unchecked, so it must be a member of the enum; numbers from storage go
// through StoredErrorType first.
const char *InspectorErrorText(TInspectorErrorType Type) noexcept
{
    return TypeInfos[Type].Text;
}

// --- TInspectorSettings --------------------------------------------------------------

void TInspectorSettings::SetCheckType(TInspectorErrorType T, bool Value) noexcept
{
    // The casts bring the int result of the bit operations back to the 16-bit set. Clearing
    // ieMatNotExist (bit value 8) in a set of 9 leaves 1.
    CheckTypes = Value ? TInspectorErrorTypeSet(CheckTypes | InspectorTypeBit(T))
                       : TInspectorErrorTypeSet(CheckTypes & ~InspectorTypeBit(T));
}

void TInspectorSettings::SaveTo(TXBSNode *Node) const
{
    Node->NodesClear();
    Node->WriteInteger("CheckTypes", CheckTypes);
    // LoadFrom reads this key with the same spelling; changing it in either place would lose the
    // stored value.
    Node->WriteFloat("MinButtWitdhDiff", MinDiffButtPanelWidth);
}

void TInspectorSettings::LoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return;
    // A value that is no number reads as a missing one.
    int checks = 0;
    // Both values go to locals first, and each has its own try, so an unreadable one falls back to
    // its default without costing the other. An error that passes on leaves the settings as they
    // were.
    double minDiff = 1;
    try {
        checks = Node->ReadInteger("CheckTypes", 0);
    } catch (...) {
        ReadFailureMessage();
    }
    try {
        minDiff = Node->ReadFloat("MinButtWitdhDiff", 1);
    } catch (...) {
        ReadFailureMessage();
    }
    // Keeps only the bits of existing types, here the lowest 11: a stored 4097 becomes 1.
    CheckTypes = TInspectorErrorTypeSet(checks & ((1 << InspectorErrorTypeCount) - 1));
    MinDiffButtPanelWidth = minDiff;
}

void TInspectorSettings::LoadFromDataString(const QString &Data)
{
    TXBSDoc doc;
    try {
        doc.SetDataString(Data);
    } catch (...) {
        // Any failure of damaged data leaves the document empty.
        ReadFailureMessage();
        // Drops whatever was parsed before the failure, so the loop below finds no keys and turns
        // nothing on.
        doc.Clear();
    }
    // Checks are only turned on here, never off: those already set stay set when their key is
    // false or absent. Types without a key are left as they are.
    for (int t = 0; t < InspectorErrorTypeCount; ++t) {
        if (!TypeInfos[t].Key)
            continue;
        bool on = false;
        try {
            on = doc.ReadBool(TypeInfos[t].Key);
        } catch (...) {
            ReadFailureMessage();   // a value that is no flag turns the check on no more than a missing one
        }
        if (on)
            SetCheckType(TInspectorErrorType(t), true);
    }
}

// --- TInspectorError ------------------------------------------------------------------

TInspectorError::TInspectorError(TModel3D *Model, TInspectorErrorType Type) : FObjects(Model)
{
    // Goes through the setter so that the message is filled together with the type.
    SetErrorType(Type);
}

TInspectorError::TInspectorError(TModel3D *Model, TInspectorErrorType Type, TObject3D *Obj)
    : TInspectorError(Model, Type)
{
    AddObject(Obj);
}

void TInspectorError::SetErrorType(TInspectorErrorType Value)
{
    FErrorType = Value;
    // Translated when the type is set; a later change of language does not reach a message already
    // built.
    FErrorMessage = TranslateText(InspectorErrorText(Value)) + QLatin1Char(':');
}

void TInspectorError::AddObject(TObject3D *Obj)
{
    if (Obj && FObjects.IndexOf(Obj) < 0)
        FObjects.Add(Obj);
}

QString TInspectorError::ObjectsNames()
{
    // Must come first: the loop uses GetObject without a null test, which works only once the
    // identifiers of vanished objects are gone. It also shortens the list that Equals compares.
    FObjects.Pack();
    QString names;
    for (int i = 0; i < FObjects.Count(); ++i) {
        const QString &n = FObjects.GetObject(i)->Name();
        // For example, a name of "Side", a line break and "left" contributes "Side ".
        qsizetype br = 0;
        while (br < n.size() && n[br] != QLatin1Char('\r') && n[br] != QLatin1Char('\n'))
            ++br;
        names += n.left(br).trimmed() + QLatin1Char(' ');
    }
    return names;
}

// Compares type and identifiers position by position, so it also works for objects that no longer
// exist. Order counts: A with B does not equal B with A.
bool TInspectorError::Equals(const TInspectorError &Err) const
{
    if (FErrorType != Err.FErrorType || FObjects.Count() != Err.FObjects.Count())
        return false;
    for (int i = 0; i < FObjects.Count(); ++i)
        if (FObjects.GetIDs(i) != Err.FObjects.GetIDs(i))
            return false;
    return true;
}

void TInspectorError::SaveToXBS(TXBSNode *Node) const
{
    // The type is stored as its number, so the order of the enum is part of the stored form.
    Node->WriteInteger("ErrType", FErrorType);
    FObjects.SaveToXBS(Node->NodeNew("Objects"));
}

void TInspectorError::LoadFromXBS(const TXBSNode *Node)
{
    if (!Node)
        return;
    // A failed read is not caught here; it reaches TInspectorErrorList::LoadFromXBS, which leaves
    // this finding out.
    SetErrorType(StoredErrorType(Node->ReadInteger("ErrType")));
    if (const TXBSNode *objects = Node->FindNode("Objects"))
        FObjects.LoadFromXBS(objects);
}

// --- TInspectorErrorList --------------------------------------------------------------

TInspectorError *TInspectorErrorList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)].get();
}

TInspectorError *TInspectorErrorList::Add(std::unique_ptr<TInspectorError> Err)
{
    // The list owns the finding. The pointer returned stays valid while the list grows, because
    // only the owning pointers move, and ends when the finding is deleted or cleared.
    FItems.push_back(std::move(Err));
    return FItems.back().get();
}

TInspectorError *TInspectorErrorList::AddNew(TInspectorErrorType Type)
{
    // Takes the list's model at the time of the call, so SetModel has to come before the findings
    // are added.
    return Add(std::make_unique<TInspectorError>(FModel, Type));
}

void TInspectorErrorList::Delete(int Index)
{
    // Called only for its range check, which throws before erase could get a bad position.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

int TInspectorErrorList::FindMatch(const TInspectorError &Err) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Equals(Err))
            return int(i);
    return -1;
}

void TInspectorErrorList::DeleteMatches(const TInspectorErrorList &List)
{
    // Every finding with an equal in List goes, duplicates included; List itself is unchanged.
    std::erase_if(FItems, [&](const auto &e) { return List.FindMatch(*e) >= 0; });
}

void TInspectorErrorList::DeleteAllErrorsByType(TInspectorErrorType Type)
{
    std::erase_if(FItems, [&](const auto &e) { return e->ErrorType() == Type; });
}

void TInspectorErrorList::SaveToXBS(TXBSNode *Node) const
{
    if (!Node)
        return;
    // Saving again to the same node replaces the earlier findings. The child nodes need no names,
    // as loading goes by index.
    Node->NodesClear();
    for (const auto &e : FItems)
        e->SaveToXBS(Node->NodeNew(QByteArrayView()));
}

void TInspectorErrorList::LoadFromXBS(const TXBSNode *Node)
{
    if (!Node)
        return;
    FItems.clear();
    for (int i = 0; i < Node->Count(); ++i) {
        // The type is a placeholder until LoadFromXBS sets the stored one. The finding joins the
        // list only after a complete read, so a half-read one is destroyed with its pointer.
        auto err = std::make_unique<TInspectorError>(FModel, ieObjIntersection);
        try {
            err->LoadFromXBS(Node->GetNode(i));
        } catch (...) {
            ReadFailureMessage();   // a damaged finding is left out; anything else passes on
            continue;
        }
        Add(std::move(err));
    }
}

// --- TModelInspector -----------------------------------------------------------------

TModelInspector::TModelInspector(IStockLibrary *FurnMaterials)
    : FErrorList(std::make_unique<TInspectorErrorList>(nullptr)), FFurnMat(FurnMaterials)
{
}

TModelInspector::~TModelInspector() = default;

bool TModelInspector::SheetFits(double D1, double D2, double X, double Y, int Orientation)
{
    if (D1 < UnsetSheetSide)
        D1 = Unlimited;
    if (D2 < UnsetSheetSide)
        D2 = Unlimited;
    // Across compares X with the second side, along compares X with the first. On a sheet of 2800
    // by 2070, a contour of 2500 by 600 fits along but not across: ftoVertical accepts it,
    // ftoHorizontal rejects it, and any other orientation accepts it because one way is enough.
    const bool across = X < D2 + Eps && Y < D1 + Eps;
    const bool along = X < D1 + Eps && Y < D2 + Eps;
    switch (Orientation) {
    case ftoHorizontal:
        return across;
    case ftoVertical:
        return along;
    default:
        return across || along;
    }
}

void TModelInspector::Run(T3DObjectList *Root)
{
    // Comes before the null test, so Run with null still empties the list.
    FErrorList->Clear();
    if (!Root)
        return;
    FRoot = Root;
    // The findings resolve their identifiers through this model, so it must be set before the
    // first check adds one.
    FErrorList->SetModel(Root->Model());
    try {
        // Runs with visibility unchanged; CollectBodies does not look at it, so hidden bodies are
        // tested as well.
        CheckIntersections();
        {
            TShowHidden shown(FRoot);
            CheckDrilling();
            CheckMaterials();
        }
        // Tested here and not inside the check, so that the model is not shown and hidden again
        // for nothing.
        if (FOptions.GetCheckType(ieFastIntersect)) {
            TShowHidden shown(FRoot);
            CheckFastenerCollisions();
        }
    } catch (...) {
        // The root belongs to the caller and must not be kept after a failure. Findings made
        // before the error stay in the list.
        FRoot = nullptr;
        throw;
    }
    FRoot = nullptr;
}

void TModelInspector::CheckIntersections()
{
    if (!FOptions.GetCheckType(ieObjIntersection))
        return;
    std::vector<TObject3D *> bodies;
    CollectBodies(FRoot, false, bodies);
    std::vector<TRange3d> boxes;
    // The box test comes first because it is cheap and spares most touching pairs the boolean
    // operation. The casts rely on CollectBodies having taken only solid bodies.
    for (const auto &[i, j] : OverlappingPairs(bodies, &boxes))
        if (DeepOverlap(boxes[i], boxes[j]) && TCSGOperator::IsBodiesIntersect(static_cast<TTriMesh *>(bodies[i]), static_cast<TTriMesh *>(bodies[j]),
                                            AllowedPenetration)) {
            TInspectorError *e = FErrorList->AddNew(ieObjIntersection);
            e->AddObject(bodies[i]);
            e->AddObject(bodies[j]);
        }
}

void TModelInspector::CheckDrilling()
{
    // A fresh simulation for each run: bodies and fittings must both be added before DrillHoles,
    // whose results the two checks below read.
    THoleDrilling drilling;
    drilling.AddBodies(FRoot);
    drilling.AddFasteners(FRoot);
    drilling.DrillHoles();
    if (FOptions.GetCheckType(ieFastIncorrect))
        for (int i = 0; i < drilling.Fasteners.Count(); ++i)
            if (!drilling.Fasteners[i]->IsAllHolesDrilled())
                FErrorList->Add(
                    std::make_unique<TInspectorError>(FRoot->Model(), ieFastIncorrect, drilling.Fasteners[i]->Fastener));
    if (FOptions.GetCheckType(iePanelNotFixed))
        for (int i = 0; i < drilling.Bodies.Count(); ++i) {
            const TBodyDrillInfo *info = drilling.Bodies[i];
            TObject3D *body = info->Body;
            // Two holes are enough to count as fixed; a body with one or none is reported. Limits,
            // planes and auxiliary lines are exempt, and so are parts of an assembly. The check is
            // not confined to TFurnPanel.
            if (info->Holes.Count() >= 2 || body->InheritsFrom(TModelLimits::StaticClass()) ||
                body->InheritsFrom(TPlane3DObject::StaticClass()) || body->InheritsFrom(TAuxLine3D::StaticClass()) ||
                InsideAssembly(body))
                continue;
            FErrorList->Add(std::make_unique<TInspectorError>(FRoot->Model(), iePanelNotFixed, body));
        }
}

void TModelInspector::CheckMaterials()
{
    std::vector<TObject3D *> bodies;
    CollectBodies(FRoot, true, bodies);
    // Tests the flag itself, so callers can report freely; where they test it too, they save the
    // size computation.
    const auto report = [&](TInspectorErrorType Type, TObject3D *Obj) {
        if (FOptions.GetCheckType(Type))
            FErrorList->Add(std::make_unique<TInspectorError>(FRoot->Model(), Type, Obj));
    };
    for (TObject3D *o : bodies) {
        if (auto *panel = dynamic_cast<TFurnPanel *>(o)) {
            const TVector3d size = ContourSize(panel);
            if (FFurnMat) {
                const std::shared_ptr<IStockMaterial> mat = FFurnMat->FindMaterial(panel->MaterialName());
                // A material the library does not know is not checked further.
                if (!mat)
                    continue;
                // A material out of stock is reported only as such; the sheet size matters just
                // for one in stock.
                if (!mat->InStock())
                    report(ieMatNotExist, panel);
                else if (FOptions.GetCheckType(iePanelTooLarge) &&
                         !SheetFits(mat->SheetSize1(), mat->SheetSize2(), size.x, size.y, panel->TextureOrientation()))
                    report(iePanelTooLarge, panel);
                // A facing is measured by the contour of the whole panel, but with its own
                // material and grain. Its findings name the panel, so one panel can be reported
                // several times.
                for (int i = 0; i < panel->Plastics().Count(); ++i) {
                    const TFurnPlastic *facing = panel->Plastics()[i];
                    const std::shared_ptr<IStockMaterial> fm = FFurnMat->FindMaterial(facing->Material());
                    if (!fm)
                        continue;
                    if (!fm->InStock())
                        report(ieMatNotExist, panel);
                    else if (FOptions.GetCheckType(iePlasticTooLarge) &&
                             !SheetFits(fm->SheetSize1(), fm->SheetSize2(), size.x, size.y,
                                        facing->TextureOrientation()))
                        report(iePlasticTooLarge, panel);
                }
            }
            if (panel->Butts().Count() == 0) {
                report(ieNoButts, panel);
            } else if (FOptions.GetCheckType(ieButtWidth)) {
                const double thickness = panel->HighZ() - panel->LowZ();
                // A band must be at least the thickness plus the set difference, within Eps. For a
                // panel of 16 and a difference of 1, a band of 17 passes and one of 16.5 is
                // reported. The first narrow band ends the loop, giving one finding per panel.
                for (int i = 0; i < panel->Butts().Count(); ++i)
                    if (panel->Butts()[i]->Width() - FOptions.MinDiffButtPanelWidth + Eps < thickness) {
                        report(ieButtWidth, panel);
                        break;
                    }
            }
        } else if (auto *profile = dynamic_cast<TExtrusionBody *>(o); profile && FFurnMat) {
            const std::shared_ptr<IStockMaterial> mat = FFurnMat->FindMaterial(profile->MaterialName());
            if (!mat)
                continue;
            if (!mat->InStock()) {
                report(ieMatNotExist, profile);
            } else if (FOptions.GetCheckType(ieExtrusionTooLarge)) {
                // It is enough to fit one of the two bar lengths: with 3000 and 6000, a profile of
                // 4500 passes and one of 6500 is reported.
                const double h = profile->CalcRealHeight();
                if (!(h < mat->SheetSize1() + Eps || h < mat->SheetSize2() + Eps))
                    report(ieExtrusionTooLarge, profile);
            }
        }
    }
}

void TModelInspector::CheckFastenerCollisions()
{
    // Serves only to gather the fittings under the root; no bodies are added and nothing is
    // drilled.
    THoleDrilling drilling;
    drilling.AddFasteners(FRoot);
    // Fittings freed by their block are left out before pairing, so they are not tested even
    // against fittings outside that block. The pairs below index this filtered list.
    std::vector<TFastener *> fasteners;
    for (int i = 0; i < drilling.Fasteners.Count(); ++i)
        if (TFastener *f = drilling.Fasteners[i]->Fastener; !IntersectionAllowed(f))
            fasteners.push_back(f);
    for (const auto &[i, j] : OverlappingPairs(fasteners))
        if (FastenersCollide(fasteners[i], fasteners[j])) {
            TInspectorError *e = FErrorList->AddNew(ieFastIntersect);
            e->AddObject(fasteners[i]);
            e->AddObject(fasteners[j]);
        }
}
