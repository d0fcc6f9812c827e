/*
 * Keeps the description of a row of fittings and lays that row out inside a block along one axis.
 * TParametricScheme holds the fittings, spacing, indents, direction and the table of counts by
 * length, and travels as text in the block's "Elastic" section. TParametricBox reads that text, or
 * borrows a scheme, and Remount empties the block except for its limits boxes, then calls
 * MountAll. MountAll turns the scheme into a TRow and picks one of three layouts; each returns the
 * far edge of its last item, from which a filler is placed or the row is centred. Remount does not
 * store the scheme: Save does that separately.
 */
#include "tools/ParametricScheme.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnitureSchemes.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"
#include "tools/ElasticBlockTransformer.h"

#include <cmath>

// --- the scheme ------------------------------------------------------------------------

TParametricScheme::TParametricScheme()
    : FPrimaryObject(std::make_unique<TFurnitureInfo>(nullptr)),
      FAlternativeObject(std::make_unique<TFurnitureInfo>(nullptr)),
      FAdditionalObject(std::make_unique<TFurnitureInfo>(nullptr)),
      FRelations(std::make_unique<TFurnInstallRelations>())
{
    // A new scheme starts with one relation, because CountForLength answers 0 when there are none.
    // IsEmpty looks for exactly one relation of zero length, so the two must be changed together.
    FRelations->AddNewRelation(0, 2);
}

TParametricScheme::~TParametricScheme() = default;

void TParametricScheme::SetDS(TDesigner3D *Value)
{
    FDS = Value;
    FPrimaryObject->SetDesigner(Value);
    FAlternativeObject->SetDesigner(Value);
    FAdditionalObject->SetDesigner(Value);
}

namespace {
// Keeps the scheme's members from ever being null, as they are used without checks. DS goes just
// to the substitute; an object passed in keeps the designer it has.
std::unique_ptr<TFurnitureInfo> InfoOrEmpty(std::unique_ptr<TFurnitureInfo> Value, TDesigner3D *DS)
{
    return Value ? std::move(Value) : std::make_unique<TFurnitureInfo>(DS);
}
} // namespace

void TParametricScheme::SetPrimaryObject(std::unique_ptr<TFurnitureInfo> Value)
{
    FPrimaryObject = InfoOrEmpty(std::move(Value), FDS);
}

void TParametricScheme::SetAlternativeObject(std::unique_ptr<TFurnitureInfo> Value)
{
    FAlternativeObject = InfoOrEmpty(std::move(Value), FDS);
}

void TParametricScheme::SetAdditionalObject(std::unique_ptr<TFurnitureInfo> Value)
{
    FAdditionalObject = InfoOrEmpty(std::move(Value), FDS);
}

void TParametricScheme::SetRelations(std::unique_ptr<TFurnInstallRelations> Value)
{
    FRelations = Value ? std::move(Value) : std::make_unique<TFurnInstallRelations>();
}

// Chooses what gives way when the length changes: 0 stretches the items and holds the step, 1
// holds the items and varies the gaps, 2 holds both and varies the number of items. The two flags
// are derived from the index, so it should be changed through here.
void TParametricScheme::SetSizeParamIndex(int Value) noexcept
{
    FSizeParamIndex = Value;
    FFixPrimObject = Value == 1 || Value == 2;
    FFixStep = Value == 0 || Value == 2;
}

int TParametricScheme::MountAxis() const noexcept
{
    switch (FMountDirection) {
    case bmdLeftToRight:
    case bmdRightToLeft:
        return 0;
    case bmdForwardToRear:
    case bmdRearToForward:
        return 2;
    default:
        return 1;
    }
}

// True when the row grows towards larger coordinates. Together with MountAxis this covers the six
// directions: right to left, for instance, is axis 0 running backwards.
bool TParametricScheme::MountForward() const noexcept
{
    return FMountDirection == bmdDownToUp || FMountDirection == bmdLeftToRight || FMountDirection == bmdRearToForward;
}

void TParametricScheme::SaveTo(TXBSNode *Node) const
{
    if (!Node)
        return;
    if (!FName.isEmpty())
        Node->WriteString("Name", FName);
    FPrimaryObject->SaveToXBS(Node->NodeNew("PrimObj"));
    if (FAdditionalObject->Exists())
        FAdditionalObject->SaveToXBS(Node->NodeNew("AdditObj"));
    FRelations->SaveTo(Node->NodeNew("RelX"));
    Node->WriteFloat("PrimStep", FPrimStep);
    if (FStepAround)
        Node->WriteBool("AroundStep", true);
    Node->WriteFloat("StartIndent", FStartIndent);
    Node->WriteFloat("EndIndent", FEndIndent);
    // Values equal to their defaults are left out, so the defaults in LoadFrom must stay the same
    // as the ones tested here.
    if (FMountDirection != bmdUpToDown)
        Node->WriteInteger("MountDir", FMountDirection);
    if (FSizeParamIndex != 0)
        Node->WriteInteger("SizeParam", FSizeParamIndex);
    if (FSymmetrize)
        Node->WriteBool("Symmetrize", true);
}

void TParametricScheme::LoadFrom(TXBSNode *Node)
{
    if (!Node)
        return;
    FName = Node->ReadString("Name");
    if (const TXBSNode *n = Node->FindNode("PrimObj"))
        FPrimaryObject->LoadFromXBS(n);
    else
        FPrimaryObject->Clear();
    if (const TXBSNode *n = Node->FindNode("AdditObj"))
        FAdditionalObject->LoadFromXBS(n);
    if (const TXBSNode *n = Node->FindNode("RelX"))
        FRelations->LoadFrom(n);
    FPrimStep = Node->ReadFloat("PrimStep", 0);
    FStepAround = Node->ReadBool("AroundStep", false);
    FStartIndent = Node->ReadFloat("StartIndent", 0);
    FEndIndent = Node->ReadFloat("EndIndent", 0);
    // A direction outside the six (a damaged text) reads as the first.
    const int dir = Node->ReadInteger("MountDir", 0);
    FMountDirection = dir >= bmdUpToDown && dir <= bmdRearToForward ? TBoxMountDir(dir) : bmdUpToDown;
    // Goes through the setter so that the two derived flags, which are not stored, follow the
    // loaded index.
    SetSizeParamIndex(Node->ReadInteger("SizeParam", 0));
    FSymmetrize = Node->ReadBool("Symmetrize", false);
    // A NaN or an infinity here would spread into the row's ends and from there into the item
    // positions.
    for (double *v : {&FPrimStep, &FStartIndent, &FEndIndent})
        if (!std::isfinite(*v))
            *v = 0;
}

bool TParametricScheme::IsValid() const
{
    return FPrimaryObject->Exists();
}

bool TParametricScheme::IsEmpty() const
{
    return !FPrimaryObject->Exists() && !FAdditionalObject->Exists() && FRelations->Count() == 1 &&
           std::abs(FRelations->Items(0).Length) < GeomAccuracy;
}

std::unique_ptr<TParametricScheme> TParametricScheme::MakeCopy() const
{
    auto r = std::make_unique<TParametricScheme>();
    // The designer is set before the text is read, so the fittings of the copy already have it
    // while they load.
    r->SetDS(FDS);
    r->SetAsString(AsString());
    return r;
}

// Makes a new block that carries this scheme: a limits box of 1000 on each side and the text under
// "Elastic" / "Scheme", the node SchemeNode looks up. No items are placed here; that takes a
// Remount.
TObject3DPtr TParametricScheme::MakeFastener(TDesigner3D *ADS) const
{
    T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(ADS);
    block->SetName(FName);
    block->SetDatumMode(fdmBox);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(block.get());
    limits->SetName(TranslateText("Габариты"));
    limits->SetLimitSize(TVector3d(1000, 1000, 1000));
    limits->Build();
    block->ParamSectionNode("Elastic", true)->NodeNew("Scheme")->SetAsString(AsString());
    block->Build();
    return TObject3DPtr(block.release());
}

// --- the box -------------------------------------------------------------------------------------

namespace {

// A block without the section is not a parametric box, and this throws. A missing "Scheme" inside
// it is created instead, and its empty text leaves the constructor with a default scheme.
TXBSNode *SchemeNode(T3DObjectList *Box)
{
    TXBSNode *section = Box->ParamSectionNode("Elastic", false);
    if (!section)
        throw E3DError(QStringLiteral("The block has no elastic data"));
    return section->FindOrCreate("Scheme");
}

TVector3d UnitAxis(int Axis)
{
    TVector3d e(0, 0, 0);
    e[Axis] = 1;
    return e;
}

double Sign(double V)
{
    return V > 0 ? 1 : V < 0 ? -1 : 0;
}

// The first limits box among the block's descendants, depth first.
TModelLimits *FirstLimits(T3DObjectList *List)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *c = List->GetObjectByIndex(i);
        // Compares the exact class, so a class derived from TModelLimits would not be found.
        if (c->ClassType() == TModelLimits::StaticClass())
            return static_cast<TModelLimits *>(c);
        if (T3DObjectList *l = ListOrNull(c))
            if (TModelLimits *r = FirstLimits(l))
                return r;
    }
    return nullptr;
}

// The first list among the block's descendants, depth first.
T3DObjectList *FirstList(T3DObjectList *List)
{
    for (int i = 0; i < List->Count(); ++i)
        if (T3DObjectList *l = ListOrNull(List->GetObjectByIndex(i)))
            return l;
    return nullptr;
}

} // namespace

// One row: its axis, the working size and the ends.
struct TParametricBox::TRow
{
    int Axis;
    TVector3d E;
    bool Forward;
    TVector3d Size;
    int Count;
    double Free;
    TVector3d First, Last;
};

// Works on its own scheme, read from the block; Save is needed to write changes back. FScheme is
// initialised from FOwnScheme, so FOwnScheme must be declared first in the class.
TParametricBox::TParametricBox(T3DObjectList *ABox)
    : FDS(ABox->DS()), FBox(ABox), FOwnScheme(std::make_unique<TParametricScheme>()), FScheme(FOwnScheme.get())
{
    FScheme->SetDS(FDS);
    const QString text = SchemeNode(ABox)->AsString();
    if (!text.isEmpty())
        FScheme->SetAsString(text);
}

// The scheme is borrowed: the caller owns it and must keep it alive as long as the box.
TParametricBox::TParametricBox(T3DObjectList *ABox, TParametricScheme *AScheme)
    : FDS(ABox->DS()), FBox(ABox), FScheme(AScheme)
{
}

TParametricBox::~TParametricBox() = default;

void TParametricBox::Save()
{
    SchemeNode(FBox)->SetAsString(FScheme->AsString());
}

void TParametricBox::Remount()
{
    Remount(TElasticBlockTransformer::CalcBlockArea(FBox));
}

// Rebuilds the contents for NewSize. A scheme without a main fitting leaves the block untouched.
void TParametricBox::Remount(const TVector3d &NewSize)
{
    TFastenerCache cache;
    if (!FScheme->IsValid())
        return;
    TModelLimits *limits = nullptr;
    // Runs backwards so that a child leaving the list does not shift those still to be visited.
    // The limits boxes stay; with several direct ones, the one with the lowest index ends up in
    // limits.
    for (int i = FBox->Count() - 1; i >= 0; --i) {
        TObject3D *c = FBox->GetObjectByIndex(i);
        if (c->ClassType() == TModelLimits::StaticClass())
            limits = static_cast<TModelLimits *>(c);
        else if (FDisableCache)
            c->Free();
        else
            cache.Add(c);
    }
    TFurnitureInfo *prim = FScheme->PrimaryObject();
    TFastenerCache *oldCache = prim->CacheFurnList();
    // The main fitting is lent a cache that lives on this stack frame. The former pointer has to
    // be put back on both ways out, or the fitting would keep the address of a destroyed object.
    prim->SetCacheFurnList(&cache);
    TVector3d size = NewSize;
    try {
        MountAll(size);
    } catch (...) {
        prim->SetCacheFurnList(oldCache);
        throw;
    }
    prim->SetCacheFurnList(oldCache);
    // Inner blocks may not have taken the requested cross size, so the limits follow the measured
    // area in the two other directions. Along the mounting axis the requested length stands, even
    // where the row leaves part of it empty.
    if (FirstList(FBox)) {
        const TVector3d area = TElasticBlockTransformer::CalcBlockArea(FBox);
        for (int a = 0; a < 3; ++a)
            if (a != FScheme->MountAxis())
                size[a] = area[a];
    }
    if (limits) {
        limits->SetLimitSize(size);
        limits->Build();
    }
}

// Takes the shortest relation that reaches L, or the longest when none does. With 300 for 2 items,
// 600 for 3 and 900 for 4, a length of 500 gives 3, 600 still gives 3 and 1200 gives 4. Of lengths
// equal within GeomAccuracy, the later entry wins.
int TParametricBox::CountForLength(double L) const
{
    const TFurnInstallRelations &r = *FScheme->Relations();
    if (r.Count() == 0 || L < GeomAccuracy)
        return 0;
    int best = -1;
    for (int i = 0; i < r.Count(); ++i) {
        const double len = r.Items(i).Length;
        if (len <= L - GeomAccuracy)
            continue;
        if (best < 0 || len < r.Items(best).Length - GeomAccuracy ||
            std::abs(len - r.Items(best).Length) <= GeomAccuracy)
            best = i;
    }
    if (best < 0) {
        best = 0;
        for (int i = 1; i < r.Count(); ++i)
            if (r.Items(i).Length > r.Items(best).Length)
                best = i;
    }
    return r.Items(best).Count;
}

// Puts one fitting at Pos, reusing one from the last layout where it can. The block owns the
// result and the pointer is just for further moves. Null means the description produced nothing,
// which the callers have to handle.
TObject3D *TParametricBox::PlaceItem(TFurnitureInfo *Info, const TVector3d &Pos)
{
    TObject3DPtr item;
    // A description builds a new fitting on every Make; the box makes all
    // its items alike (16, 16, no hinge offset), so one of the same name and
    // kind left from the last layout is that fitting already. An unnamed
    // description names its fitting itself (a hole after its size).
    if (const TParamFastener *params = Info->Params(); params && Info->CacheFurnList()) {
        const QString name = Info->GetName().isEmpty() ? params->FastenerName() : Info->GetName();
        item = Info->CacheFurnList()->GetNextFurn(FurnitureBaseName(name), params->Type());
    }
    if (!item)
        item = Info->Make(16, 16, 0);
    if (!item)
        return nullptr;
    item->SetPosition(Pos);
    item->Build();
    return FBox->Add(std::move(item));
}

// Resizes an inner block to Length along the row and to the box's size across it, then measures
// what came out. The layouts advance by this result and not by Length, since a block may settle on
// another size. An item that is not a list is measured as it is.
double TParametricBox::FitAcross(TObject3D *Item, const TRow &Row, double Length)
{
    if (T3DObjectList *l = ListOrNull(Item)) {
        TVector3d size = Row.Size;
        size[Row.Axis] = Length;
        TElasticBlockTransformer::ResizeBlock(l, size, nullptr, false);
    }
    return TElasticBlockTransformer::CalcBlockArea(Item)[Row.Axis];
}

void TParametricBox::MountAll(const TVector3d &NewSize)
{
    TRow row;
    row.Axis = FScheme->MountAxis();
    row.E = UnitAxis(row.Axis);
    row.Forward = FScheme->MountForward();
    row.Size = NewSize;
    const bool addit = FScheme->AdditionalObject()->Exists();
    // An extra step at both ends. The spread layout (1) is left out because it works out its own
    // end gaps, and with a filler the row has to reach its end.
    const double offs = FScheme->StepAround() && FScheme->SizeParamIndex() != 1 && !addit ? FScheme->PrimStep() : 0;
    if (!FScheme->PrimaryObject()->Exists())
        return;
    const double L = NewSize[row.Axis];
    row.Count = CountForLength(L);
    // For a length of 1000, indents 20 and 30 and an end step of 50, forward gives First 70, Last
    // 920 and Free 850. Backward gives First 930, Last 80 and Free -850.
    row.Free = L - FScheme->StartIndent() - FScheme->EndIndent() - 2 * offs;
    if (row.Forward) {
        row.First = row.E * (FScheme->StartIndent() + offs);
        row.Last = row.E * (L - FScheme->EndIndent() - offs);
    } else {
        row.First = row.E * (L - FScheme->StartIndent() - offs);
        row.Last = row.E * (FScheme->EndIndent() + offs);
        row.Free = -row.Free;
    }
    TVector3d lastPlaced;
    switch (FScheme->SizeParamIndex()) {
    case 1:
        lastPlaced = MountSpread(row);
        break;
    case 2:
        lastPlaced = MountRow(row);
        break;
    default:
        lastPlaced = MountStretched(row);
        break;
    }
    const int a = row.Axis;
    // The filler takes what is left between the last item and the end of the row, provided it is
    // more than GeomAccuracy. It excludes centring, as it uses up the same space.
    if (addit) {
        if (row.Forward) {
            if (row.Last[a] - GeomAccuracy > lastPlaced[a])
                MountAdditional(row, lastPlaced, row.Last, true);
        } else if (row.Last[a] + GeomAccuracy < lastPlaced[a])
            MountAdditional(row, lastPlaced, row.Last, false);
    } else if (FScheme->Symmetrize()) {
        TVector3d shift = row.Last - lastPlaced;
        // Centres only when space is left over: in a row that overran its end the shift points the
        // other way and the items stay. An end at 920 with the last edge at 880 moves everything
        // but the limits boxes by 20.
        if (Sign(shift[a]) == Sign(row.Free)) {
            shift[a] /= 2;
            for (int i = 0; i < FBox->Count(); ++i) {
                TObject3D *c = FBox->GetObjectByIndex(i);
                if (c->ClassType() != TModelLimits::StaticClass())
                    c->Translate(shift);
            }
        }
    }
}

TVector3d TParametricBox::MountStretched(const TRow &Row)
{
    // No items: nothing to divide the row among.
    if (Row.Count <= 0)
        return Row.First;
    const int a = Row.Axis;
    const double step = FScheme->PrimStep();
    const double span = Row.Last[a] - Row.First[a];
    const double dir = Sign(span);
    // The steps between the items come off first: a span of 1000 with 3 items and a step of 20
    // gives (1000 - 40) / 3 = 320 for each.
    const double len = (std::abs(span) - (Row.Count - 1) * step) / Row.Count;
    TVector3d pos = Row.First;
    double s = 0;
    bool first = true;
    for (int k = 0; k < Row.Count; ++k) {
        TObject3D *item = PlaceItem(FScheme->PrimaryObject(), pos);
        if (!item)
            continue;
        s = TElasticBlockTransformer::GetCorrectSize(item, Row.E * len)[a];
        s = FitAcross(item, Row, s);
        // Positions are low edges. In a backward row the first item starts with its low edge on
        // the row's beginning and has to move back by its own size; pos moves with it, so the
        // following items need no correction.
        if (first && dir < 0) {
            item->Translate(Row.E * -s);
            pos = pos - Row.E * s;
        }
        first = false;
        pos = pos + Row.E * (dir * (step + s));
    }
    TVector3d last = pos - Row.E * (dir * step);
    // After the trailing step is taken back, a backward pos lies one item beyond the last low
    // edge, so the size is added again.
    if (dir < 0)
        last = last + Row.E * s;
    return last;
}

TVector3d TParametricBox::MountSpread(const TRow &Row)
{
    if (Row.Count <= 0)
        return Row.First;
    const double step = FScheme->PrimStep();
    const bool around = FScheme->StepAround() && !FScheme->AdditionalObject()->Exists();
    const double dir = Sign(Row.Free);
    TVector3d pos = Row.First;
    double s = 0, gap = 0;
    bool first = true;
    for (int k = 0; k < Row.Count; ++k) {
        TObject3D *item = PlaceItem(FScheme->PrimaryObject(), pos);
        if (!item)
            continue;
        s = TElasticBlockTransformer::CalcBlockArea(item)[Row.Axis];
        s = FitAcross(item, Row, s);
        const double rest = std::abs(Row.Free) - Row.Count * s;
        // With gaps around, the ends count too: 3 items of 200 in 1000 leave 400, which makes 4
        // gaps of 100, or 2 gaps of 200 without the ends. A single item divides by 1 instead of 0.
        gap = around ? rest / (Row.Count + 1) : rest / (Row.Count < 2 ? 1 : Row.Count - 1);
        // The step acts as a grid here and the gap is cut down to a multiple of it: 200 with a
        // step of 32 becomes 192. Adding GeomAccuracy keeps a gap a hair below a multiple from
        // losing a whole step.
        if (std::abs(step) >= GeomAccuracy)
            gap = std::trunc((gap + GeomAccuracy) / step) * step;
        const double lead = around ? gap : 0;
        if (first) {
            if (Row.Free >= GeomAccuracy) {
                item->Translate(Row.E * lead);
                pos = pos + Row.E * lead;
            } else {
                item->Translate(Row.E * -(s + lead));
                pos = pos - Row.E * (s + lead);
            }
        }
        first = false;
        pos = pos + Row.E * (dir * (gap + s));
    }
    TVector3d last = pos - Row.E * (dir * gap);
    if (Row.Free < GeomAccuracy)
        last = last + Row.E * s;
    return last;
}

// Repeats the item while another of the same size fits, without using Row.Count. From 0 to 1000
// with items of 300 and a step of 20, they stand at 0, 320 and 640; one at 960 would end at 1260,
// so the row stops and 940 is returned.
TVector3d TParametricBox::MountRow(const TRow &Row)
{
    const int a = Row.Axis;
    const double step = FScheme->PrimStep();
    const double dir = Row.Forward ? 1 : -1;
    TVector3d pos = Row.First;
    double s = 0;
    // The size of the previous item stands in for the next one. It is 0 before the first, so the
    // first item is placed even if it turns out longer than the row.
    while (dir * pos[a] < dir * (Row.Last[a] - dir * (s - GeomAccuracy))) {
        TObject3D *item = PlaceItem(FScheme->PrimaryObject(), pos);
        if (!item)
            break;
        s = TElasticBlockTransformer::CalcBlockArea(item)[a];
        s = FitAcross(item, Row, s);
        if (dir < 0)
            item->Translate(Row.E * -s);
        // An item that does not carry the row on (a zero or negative step
        // from a damaged scheme) ends it.
        if (s + step <= GeomAccuracy)
            break;
        pos = pos + Row.E * (dir * (s + step));
    }
    return pos - Row.E * (dir * step);
}

// Fills the stretch between From, the far edge of the last item, and To, the end of the row. An
// item that is not a list cannot be resized and stays only if it already fits.
void TParametricBox::MountAdditional(const TRow &Row, const TVector3d &From, const TVector3d &To, bool Forward)
{
    TObject3D *item = PlaceItem(FScheme->AdditionalObject(), From);
    if (!item)
        return;
    item->Translate(TElasticBlockTransformer::CalcBlockCorner(item) - item->GMin());
    const int a = Row.Axis;
    TVector3d room = TElasticBlockTransformer::CalcBlockArea(FBox);
    // The length is counted in the direction of mounting and so is positive both ways: 940 to 1000
    // forward and 60 to 0 backward both leave 60.
    room[a] = Forward ? To[a] - From[a] : From[a] - To[a];
    if (T3DObjectList *l = ListOrNull(item))
        TElasticBlockTransformer::ResizeBlock(l, room, nullptr, false);
    const double len = TElasticBlockTransformer::CalcBlockArea(item)[a];
    // Done after resizing, because the final length decides how far back the filler must go for
    // its upper edge to meet From.
    if (!Forward)
        item->Translate(Row.E * -len);
    // A filler that could not shrink into the room is dropped.
    if (len > room[a] + GeomAccuracy)
        item->Free();
}

// Resizes a block from the scheme stored in it. The box is constructed first, so a block without
// elastic data throws before a limits box is added to it.
void TParametricBox::RemountBox(T3DObjectList *Block, const TVector3d &NewSize)
{
    TParametricBox box(Block);
    TModelLimits *limits = FirstLimits(Block);
    if (!limits)
        limits = TObject3D::CreateOwned<TModelLimits>(Block);
    // Set here as well as in Remount, which returns early for a scheme without a main fitting and,
    // unlike this search, looks for limits among the direct children alone.
    limits->SetLimitSize(NewSize);
    box.Remount(NewSize);
}

// Lays the row out again at the block's present size, for instance after its scheme has changed.
void TParametricBox::RemountBox(T3DObjectList *Block)
{
    RemountBox(Block, TElasticBlockTransformer::CalcBlockArea(Block));
}
