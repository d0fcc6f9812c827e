/*
 * Stores installation schemes, which say what fittings a joint gets and by which rule, and works
 * out where those fittings stand along a joint. A scheme holds a main and an additional fitting,
 * indents, steps and a table of fitting counts by joint length, and it is saved, loaded and copied
 * through XBS nodes. The scheme list owns its schemes, leaves out unreadable ones on loading and
 * writes only valid ones. SchemePlacement checks the numbers first, then lets TRowPlacer run the
 * rule picked by SchType, which collects the places in Out.
 */
#include "furniture/FurnitureSchemes.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnEps.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Rows this long or longer take no part in the count search.
constexpr double MaxRowLength = 10000;
// The scheme editor offers eight rows; a scheme stores no more.
constexpr int MaxStoredRows = 8;
// The most main fittings one row holds. A cabinet joint takes a few dozen; a
// damaged scheme or joint must not ask for millions.
constexpr int MaxRowFittings = 1000;

int CappedCount(double N)
{
    // The comparison is made on the double, before the cast, because converting a value beyond the
    // range of int is undefined.
    return N > MaxRowFittings ? MaxRowFittings : int(N);
}

// Reads a stored part with Read; false when the part can't be used: a kind
// that can't be made (E3DError), a number that does not fit where it is
// read as an integer (NaN or beyond 32 bits: ERangeError), a value of the
// wrong type. A cancelled operation passes on.
template <class F> bool ReadPart(F &&Read)
{
    try {
        Read();
        return true;
    } catch (const EAbort &) {
        // Handlers are tried in order, so a cancel is rethrown here before the general handler
        // could turn it into a plain false.
        throw;
    } catch (const Exception &) {
        return false;
    }
}

// The stored integer Name, nothing when it does not read as one.
std::optional<int32_t> StoredInteger(const TXBSNode *Node, QByteArrayView Name)
{
    std::optional<int32_t> value;
    // The result of ReadPart is not needed: when the read throws, the assignment does not happen
    // and the optional stays empty.
    ReadPart([&] { value = Node->ReadInteger(Name); });
    return value;
}

void WriteIndent(TXBSNode *Node, const TIndent &Indent)
{
    Node->WriteFloat("Value", Indent.Value);
    Node->WriteBool("Fix", Indent.GetFixType());
}

// Without a node the indent keeps the value and fix flag it already had.
void ReadIndent(const TXBSNode *Node, TIndent &Indent)
{
    if (!Node)
        return;
    Indent.Value = Node->ReadFloat("Value");
    Indent.SetFixType(Node->ReadBool("Fix"));
}

} // namespace

// --- TFurnInstallRelations -------------------------------------------------------------

TFurnInstallRelation &TFurnInstallRelations::Items(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)];
}

const TFurnInstallRelation &TFurnInstallRelations::Items(int Index) const
{
    // Shares the bounds check of the other overload; the cast does no harm because the row goes
    // back out as a const reference.
    return const_cast<TFurnInstallRelations *>(this)->Items(Index);
}

// The reference points into the vector, so it holds only until the next call that adds, removes or
// sorts rows.
TFurnInstallRelation &TFurnInstallRelations::AddNewRelation(double Length, int Count)
{
    FItems.push_back({Length, Count});
    return FItems.back();
}

void TFurnInstallRelations::RemoveRelation(int Num)
{
    // Called only for its bounds check: a bad index throws here instead of reaching erase, where
    // it would be undefined.
    Items(Num);
    FItems.erase(FItems.begin() + Num);
}

void TFurnInstallRelations::RemoveLastRelations()
{
    if (!FItems.empty())
        FItems.pop_back();
}

void TFurnInstallRelations::ClearExcessRelations()
{
    // Runs from the end so that an erase shifts only rows already visited. A row goes only when
    // both its count and its length are zero.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)].Count == 0 && std::abs(FItems[size_t(i)].Length) < Eps)
            FItems.erase(FItems.begin() + i);
}

// Lengths that differ by less than Eps count as equal, and the stable sort leaves such rows in the
// order they had.
void TFurnInstallRelations::Sort()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const TFurnInstallRelation &a, const TFurnInstallRelation &b) {
        return a.Length < b.Length - Eps;
    });
}

void TFurnInstallRelations::ClearExcessAndSort()
{
    ClearExcessRelations();
    Sort();
}

// A single row needs only a positive count, whatever its length. Several rows must be either one
// default row (no length, positive count) without any length rows, or length rows without a
// default. So {0, 2} with {500, 3} is refused, while {0, 0} with {500, 3} passes, as the empty row
// counts as neither.
bool TFurnInstallRelations::IsValid() const
{
    if (FItems.empty())
        return false;
    if (FItems.size() == 1)
        return FItems[0].Count > 0;
    int defaults = 0, lengths = 0;
    for (const TFurnInstallRelation &r : FItems) {
        if (r.Length < Eps && r.Count > 0 && ++defaults > 1)
            return false;
        if (r.Length > Eps)
            ++lengths;
    }
    return (defaults == 1 && lengths == 0) || (defaults == 0 && lengths > 0);
}

void TFurnInstallRelations::SaveTo(TXBSNode *Node) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        // Rows without fittings are skipped, except the first, which is written even with a zero
        // count.
        if (i > 0 && FItems[i].Count == 0)
            continue;
        TXBSNode *row = Node->NodeNew(QByteArrayView());
        row->WriteFloat("Length", FItems[i].Length);
        row->WriteInteger("Count", FItems[i].Count);
    }
}

void TFurnInstallRelations::LoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return;
    FItems.clear();
    for (int i = 0; i < Node->Count(); ++i) {
        const TXBSNode *row = Node->GetNode(i);
        // Two names are in use for the count: the scheme's own SaveTo writes FurnCount, SaveTo of
        // this table writes Count. The second is read when the first gives zero, so both forms
        // load.
        int count = row->ReadInteger("FurnCount");
        if (count == 0)
            count = row->ReadInteger("Count");
        FItems.push_back({row->ReadFloat("Length"), count});
    }
}

// --- TInstallationScheme ------------------------------------------------------------------

TInstallationScheme::TInstallationScheme() : TInstallationScheme(nullptr) {}

TInstallationScheme::TInstallationScheme(TDesigner3D *DS)
    : FDesigner(DS), FFurn(std::make_unique<TFurnitureInfo>(DS)), FSecondFurn(std::make_unique<TFurnitureInfo>(DS))
{
    SetType(pftJoint);
    SetDatumMode(fdmJoint);
    // A new scheme starts with one row of length 0, which FurnCountForLength applies to a joint of
    // any length: two fittings.
    FRelations.AddNewRelation(0, 2);
}

TInstallationScheme::~TInstallationScheme() = default;

// Both fittings keep a designer of their own, so they have to be switched together with the
// scheme.
void TInstallationScheme::SetDesigner(TDesigner3D *DS)
{
    FDesigner = DS;
    FFurn->SetDesigner(DS);
    FSecondFurn->SetDesigner(DS);
}

// Takes ownership of the new main fitting. Both checks come before the move, so a refused value
// leaves the present fitting in place.
void TInstallationScheme::SetFurn(std::unique_ptr<TFurnitureInfo> Value)
{
    if (!Value)
        throw Exception(TranslateText("Попытка удалить основной крепеж"));
    if (Value->Empty())
        throw Exception(TranslateText("Основной крепеж не имеет параметров"));
    FFurn = std::move(Value);
}

void TInstallationScheme::LoadPlanesInfoFrom(const TInstallationScheme &Scheme)
{
    SetThickness1(Scheme.Thickness1());
    SetThickness2(Scheme.Thickness2());
    SetHingeOffset(Scheme.HingeOffset());
}

void TInstallationScheme::LoadSettingsFrom(const TInstallationScheme &Scheme)
{
    CheckIntersection = Scheme.CheckIntersection;
    CheckIntersectionInsideFurn = Scheme.CheckIntersectionInsideFurn;
}

namespace {

// The exchange with a furniture value goes through the document form.
void CopyFurniture(const IFurnitureValue &From, TFurnitureInfo &To)
{
    TXBSDoc doc;
    From.SaveToXBS(&doc);
    To.LoadFromXBS(&doc);
}

void CopyFurniture(const TFurnitureInfo &From, IFurnitureValue &To)
{
    TXBSDoc doc;
    From.SaveToXBS(&doc);
    To.LoadFromXBS(&doc);
}

} // namespace

// Loads into the existing fitting object instead of replacing it, then rebuilds the full name,
// which contains the fitting's name.
void TInstallationScheme::SetFurniture(const IFurnitureValue &Value)
{
    CopyFurniture(Value, *FFurn);
    UpdateFullName();
}

void TInstallationScheme::GetFurniture(IFurnitureValue &Value) const
{
    CopyFurniture(*FFurn, Value);
}

void TInstallationScheme::SetAdditionalFurniture(const IFurnitureValue &Value)
{
    CopyFurniture(Value, *FSecondFurn);
    UpdateFullName();
}

void TInstallationScheme::GetAdditionalFurniture(IFurnitureValue &Value) const
{
    CopyFurniture(*FSecondFurn, Value);
}

// The block keeps its scheme inside the joint data string, so the string is parsed into a
// temporary joint just to ask for the name. No block or no joint data gives an empty string.
QString TInstallationScheme::GetSchemeFullNameFromBlock(const TFurnBlock *Block)
{
    if (!Block || Block->JointData().isEmpty())
        return QString();
    TBaseFurnJointData data(Block->DS(), Block->JointData());
    return data.Scheme().FullName();
}

bool TInstallationScheme::IsValid() const
{
    // The list's SaveTo skips schemes that fail this test. The step must be above Eps because the
    // placement rules divide by it.
    return !Name().isEmpty() && !Deleted && FRelations.IsValid() && FFurn->Exists() && PrimStep > Eps;
}

// Copies by saving and loading, so the copy has fittings of its own and gets only what SaveTo
// writes: table rows past MaxStoredRows are lost and Deleted comes back false.
std::unique_ptr<TInstallationScheme> TInstallationScheme::MakeCopy() const
{
    auto copy = std::make_unique<TInstallationScheme>(FDesigner);
    TXBSDoc doc;
    SaveTo(&doc);
    copy->LoadFrom(&doc);
    return copy;
}

T3DPtr<TFastener> TInstallationScheme::MakeFastener(TDesigner3D *)
{
    return nullptr;
}

TObject3DPtr TInstallationScheme::MakeObject(TDesigner3D *DS)
{
    T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(DS);
    block->SetName(Name());
    block->SetDatumMode(fdmJoint);
    // The sample joint runs 300 along Z from the origin; the remount below is given the same end
    // point.
    TBaseFurnJointData data(TVector3d(0, 0, 0), TVector3d(0, 0, 300), *this);
    block->SetJointData(data.DataString());
    TFurnPlaneJoint::RemountFurnBlock(block.get(), TVector3d(0, 0, 300), true);
    block->Build();
    // release gives up the typed pointer's hold, so the block passes to the returned pointer.
    return TObject3DPtr(block.release());
}

// The names written here are the ones LoadFrom and ReadBody look up, so a renamed value must
// change on both sides.
void TInstallationScheme::SaveTo(TXBSNode *Node) const
{
    TParamFastener::SaveTo(Node);
    Node->WriteString("FileName", FileName);
    Node->WriteInteger("Type", SchType);
    Node->WriteFloat("Thick1", Thickness1());
    Node->WriteFloat("Thick2", Thickness2());
    Node->WriteFloat("HingeOffset", HingeOffset());
    WriteIndent(Node->NodeNew("StartIndent"), StartIndent);
    WriteIndent(Node->NodeNew("EndIndent"), EndIndent);
    Node->WriteBool("Percent", Percent);
    TXBSNode *table = Node->NodeNew("Table");
    for (int i = 0; i < std::min(FRelations.Count(), MaxStoredRows); ++i) {
        TXBSNode *row = table->NodeNew(QByteArrayView());
        row->WriteFloat("Length", FRelations[i].Length);
        row->WriteInteger("FurnCount", FRelations[i].Count);
    }
    Node->WriteFloat("PrimStep", PrimStep);
    Node->WriteFloat("AdditStep", AdditStep);
    FFurn->SaveToXBS(Node->NodeNew("Furniture"));
    FSecondFurn->SaveToXBS(Node->NodeNew("Additional furniture"));
    Node->WriteBool("CheckIntersectionInsideFurn", CheckIntersectionInsideFurn);
    Node->WriteBool("CheckIntersection", CheckIntersection);
    Node->WriteBool("FewAdditional", FewAdditionalFurn);
}

// A read that throws part way leaves the scheme half filled; the list loaders therefore read into
// a fresh scheme and discard it on failure.
void TInstallationScheme::LoadFrom(TXBSNode *Node)
{
    TParamFastener::LoadFrom(Node);
    if (!Node)
        return;
    FileName = Node->ReadString("FileName");
    ReadBody(Node, false);
    CheckIntersectionInsideFurn = Node->ReadBool("CheckIntersectionInsideFurn");
    CheckIntersection = Node->ReadBool("CheckIntersection");
    FewAdditionalFurn = Node->ReadBool("FewAdditional");
    Deleted = false;
    // Must come last, as the full name is built from the name and both fittings read above.
    UpdateFullName();
}

// In the old form the scheme's name is the value of the node itself, and the file name and the
// three check flags are not read.
void TInstallationScheme::OldLoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return;
    SetName(Node->AsString());
    ReadBody(Node, true);
    Deleted = false;
    UpdateFullName();
}

// Shared by both forms. Only the type and the two fittings have a fallback here; an exception from
// another read goes out to the caller and costs the whole scheme.
void TInstallationScheme::ReadBody(const TXBSNode *Node, bool Old)
{
    const int type = StoredInteger(Node, "Type").value_or(stFix);
    // An unknown placement rule (or one that is no integer) falls back to the fixed one.
    SchType = type == stSymmetric || type == stRearWall ? TSchemeType(type) : stFix;
    SetThickness1(Node->ReadFloat("Thick1"));
    SetThickness2(Node->ReadFloat("Thick2"));
    SetHingeOffset(Node->ReadFloat("HingeOffset"));
    ReadIndent(Node->FindNode("StartIndent"), StartIndent);
    ReadIndent(Node->FindNode("EndIndent"), EndIndent);
    Percent = Node->ReadBool("Percent");
    FRelations.LoadFrom(Node->FindNode("Table"));
    PrimStep = Node->ReadFloat("PrimStep");
    AdditStep = Node->ReadFloat("AdditStep");
    if (Old)
        Group = Node->ReadString("Group");
    // A fitting of a kind that can't be made, or whose numbers can't be read,
    // leaves the scheme without it (a scheme without its main fitting is
    // invalid and not saved); the rest of the scheme is read.
    const auto readFurn = [](TFurnitureInfo &Info, const TXBSNode *Furn) {
        // Clearing matters because a load that fails midway may have set part of the fitting.
        if (!ReadPart([&] { Info.LoadFromXBS(Furn); }))
            Info.Clear();
    };
    if (const TXBSNode *furn = Node->FindNode("Furniture"))
        readFurn(*FFurn, furn);
    if (const TXBSNode *furn = Node->FindNode("Additional furniture"))
        readFurn(*FSecondFurn, furn);
}

// Gives "Name (main) [additional]". The additional fitting is named only when there is a main one.
// The result is stored, so it has to be rebuilt after a change of name or fitting.
void TInstallationScheme::UpdateFullName()
{
    FFullName = Name();
    if (FFurn->Exists()) {
        FFullName += QStringLiteral(" (%1)").arg(FFurn->GetName());
        if (FSecondFurn->Exists())
            FFullName += QStringLiteral(" [%1]").arg(FSecondFurn->GetName());
    }
}

// Picks the row with the smallest length that still reaches L; a joint at or beyond the longest
// row takes that row. With rows 300: 2, 600: 3 and 900: 4, a joint of 500 gets 3, one of 300 gets
// 2 and one of 1000 gets 4. An empty table gives 0.
int TInstallationScheme::FurnCountForLength(double L) const
{
    const int n = FRelations.Count();
    if (n == 0)
        return 0;
    double bound = MaxRowLength;
    int chosen = 0;
    int longest = 0;
    double longestLength = 0;
    for (int i = 0; i < n; ++i) {
        const double len = FRelations[i].Length;
        // Eps is allowed on both sides, so a joint exactly as long as a row belongs to that row,
        // and of rows with equal length the later one wins.
        if (len > L - Eps && len - Eps < bound) {
            bound = len;
            chosen = i;
        }
        if (len > longestLength) {
            longestLength = len;
            longest = i;
        }
    }
    if (L >= longestLength - Eps)
        chosen = longest;
    return FRelations[chosen].Count;
}

// --- TInstallSchemes --------------------------------------------------------------------

TInstallationScheme *TInstallSchemes::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[size_t(Index)].get();
}

// Takes ownership; Scheme must not be null. The returned pointer survives growth and sorting of
// the list, since only the owning pointers move, and ends when the scheme is removed.
TInstallationScheme *TInstallSchemes::Add(std::unique_ptr<TInstallationScheme> Scheme)
{
    Scheme->SetDesigner(FDesigner);
    FItems.push_back(std::move(Scheme));
    return FItems.back().get();
}

TInstallationScheme *TInstallSchemes::CreateEmptyScheme()
{
    return Add(std::make_unique<TInstallationScheme>(FDesigner));
}

TInstallationScheme *TInstallSchemes::Find(const QString &Name) const
{
    // Searches from the back, so of several schemes with the same name the one added last is
    // found. Case matters.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if ((*it)->Name() == Name)
            return it->get();
    return nullptr;
}

int TInstallSchemes::GetNum(const TInstallationScheme *Scheme) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Scheme)
            return int(i);
    return -1;
}

// Unlike GetNum, which looks for the very same object, this compares file name or name and returns
// the first match, so a copy of a scheme is found too.
int TInstallSchemes::GetSimilarSchemeNum(const TInstallationScheme *Scheme) const
{
    if (!Scheme)
        return -1;
    const QString name = Scheme->FileNameOrName();
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->FileNameOrName() == name)
            return int(i);
    return -1;
}

// Destroys the marked schemes, so pointers to them and the indexes of later schemes no longer
// hold.
void TInstallSchemes::ClearDeleted()
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)]->Deleted)
            FItems.erase(FItems.begin() + i);
}

void TInstallSchemes::DoSort()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(FItems.begin(), FItems.end(), [&](const auto &a, const auto &b) {
        return collator.compare(a->Name(), b->Name()) < 0;
    });
}

void TInstallSchemes::SaveTo(TXBSNode *Node) const
{
    TXBSNode *schemes = Node->NodeNew("Schemes");
    for (const auto &s : FItems)
        if (s->IsValid())
            s->SaveTo(schemes->NodeNew("Scheme"));
}

// The children of Node are read as schemes directly, while SaveTo puts them under a child called
// Schemes, so the caller has to pass that child.
void TInstallSchemes::LoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return;
    FItems.clear();
    // A scheme that can't be read is left out; the others still load.
    for (int i = 0; i < Node->Count(); ++i) {
        auto s = std::make_unique<TInstallationScheme>(FDesigner);
        if (ReadPart([&] { s->LoadFrom(Node->GetNode(i)); }))
            Add(std::move(s));
    }
}

void TInstallSchemes::OldLoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return;
    // The list is emptied before the Schemes node is looked for, so a document without one leaves
    // an empty list.
    FItems.clear();
    const TXBSNode *schemes = Node->FindNode("Schemes");
    if (!schemes)
        return;
    for (int i = 0; i < schemes->Count(); ++i) {
        auto s = std::make_unique<TInstallationScheme>(FDesigner);
        if (ReadPart([&] { s->OldLoadFrom(schemes->GetNode(i)); }))
            Add(std::move(s));
    }
}

// Merges into the list instead of replacing it. Names already present are kept as they are.
void TInstallSchemes::AddFrom(const TXBSNode *Node)
{
    const TXBSNode *schemes = Node ? Node->FindNode("Schemes") : nullptr;
    if (!schemes)
        return;
    for (int i = 0; i < schemes->Count(); ++i) {
        auto s = std::make_unique<TInstallationScheme>(FDesigner);
        if (!ReadPart([&] { s->LoadFrom(schemes->GetNode(i)); }))
            continue;
        bool known = false;
        // Schemes added earlier in this loop are compared too, so of two with the same name in the
        // document only the first gets in.
        for (const auto &own : FItems)
            known = known || own->Name() == s->Name();
        if (!known)
            Add(std::move(s));
    }
}

// --- placement rule ------------------------------------------------------------------------

namespace {

// Works out one row for one joint. Dir is the unit vector from Start to End, Mid the middle and L
// the full length; the rules append to Out.
struct TRowPlacer
{
    const TInstallationScheme &S;
    TVector3d Start, End, Dir, Mid;
    double L;
    bool Block;
    std::vector<TSchemePlace> Out;

    // The additional fitting of the main fitting at P, toward the middle (or
    // along Toward when given); none when it would leave the joint.
    void Additional(const TVector3d &P, const TVector3d *Toward = nullptr)
    {
        TVector3d v;
        if (Toward) {
            v = *Toward;
        } else {
            TVector3d foot;
            ProjectPointOnLine(P, Start, Dir, foot);
            // The direction is taken from the foot of P on the joint line, so it runs along the
            // joint. On a joint from 0 to 500 with an additional step of 32, a fitting at 50 gets
            // its additional one at 82, and one at 450 gets it at 418. At the middle itself there
            // is no direction to take, so Dir serves.
            v = Mid - foot;
            if (std::abs(v.x) < Eps && std::abs(v.y) < Eps && std::abs(v.z) < Eps)
                v = Dir;
            else
                v.Normalize();
        }
        TVector3d q = P + v * S.AdditStep;
        // In a block only the part of the offset along the joint counts.
        if (Block)
            q = P + Dir * ((q - P) * Dir);
        // Farther from the middle than the joint's own end means outside the joint.
        if ((Mid - q).Length() > (Mid - Start).Length())
            return;
        Out.push_back({q, false});
    }

    bool AdditionalWanted(double StepLength, int N, bool AddSecond) const
    {
        // Neighbours on either side of the middle both reach inward, so a row needs room for two
        // additional steps between main fittings, a single fitting for one. With a step of 32, a
        // spacing of 64 is enough and 60 is not.
        return AddSecond && StepLength + Eps > (N <= 1 ? S.AdditStep : 2 * S.AdditStep);
    }

    void Series(const TVector3d &First, const TVector3d &V, int N, bool AddSecond, bool OneWithAdditional = false)
    {
        const double step = V.Length();
        // In a centred row with an even count and this spacing, the two middle fittings would put
        // their additional ones on the same spot. Mains at 0, 64, 128 and 192 with a step of 32
        // give 96 twice, so the one of i = N / 2 is dropped.
        const bool gap = N % 2 == 0 && std::abs(step - 2 * S.AdditStep) < Eps;
        const bool additional = OneWithAdditional ? AddSecond : AdditionalWanted(step, N, AddSecond);
        for (int i = 0; i < N; ++i) {
            const TVector3d p = First + V * double(i);
            // Past the middle the additional fitting lies before its main one, so it is added
            // first and the places stay in order along the joint.
            const bool mainAfter = p * Dir - Eps > Mid * Dir;
            if (!mainAfter)
                Out.push_back({p, true});
            if (additional && !(gap && i == N / 2))
                Additional(p);
            if (mainAfter)
                Out.push_back({p, true});
        }
    }

    // Uses fewer additional fittings: one on each side of a single main, one inward from each end
    // main of an odd row, or one at the centre of an even row. Mains at 50, 150, 250 and 350 get a
    // single one at 200.
    void FewSeries(const TVector3d &First, const TVector3d &V, int N, bool AddSecond)
    {
        const bool additional = AdditionalWanted(V.Length(), N, AddSecond);
        if (N == 1) {
            const TVector3d back = -Dir;
            if (additional)
                Additional(First, &back);
            Out.push_back({First, true});
            if (additional)
                Additional(First, &Dir);
            return;
        }
        const TVector3d centre = First + V * (double(N - 1) / 2);
        for (int i = 0; i < N; ++i) {
            const TVector3d p = First + V * double(i);
            Out.push_back({p, true});
            if (!additional)
                continue;
            if (N % 2 == 1 && (i == 0 || i == N - 1))
                Additional(p);
            else if (N % 2 == 0 && i == N / 2 - 1 && (Mid - centre).Length() <= (Mid - Start).Length())
                Out.push_back({centre, false});
        }
    }

    // Gives the largest multiple of PrimStep at which N fittings still fit into D. For N = 3, D =
    // 400 and PrimStep = 32, 400 / 64 is cut to 6, so the step is 192. Eps keeps a quotient just
    // under a whole number from losing a step. N must be at least 2, or the divisor is zero.
    double StepForCount(int N, double D) const
    {
        return S.PrimStep * std::trunc(D / ((N - 1) * S.PrimStep) + Eps);
    }

    // Starts at the start indent and leaves the remainder at the far end. A joint of 500 with
    // indents of 50, three fittings and PrimStep 32 gets them at 50, 242 and 434. The count is
    // looked up by the full length, not the free one.
    void Fix()
    {
        const TVector3d s = Start + Dir * S.StartIndent.Value;
        const TVector3d e = End - Dir * S.EndIndent.Value;
        const int n = CappedCount(S.FurnCountForLength(L));
        if (n <= 0)
            return;
        const bool addSecond = S.SecondFurn().Exists();
        // Less free length between the indents than one step: one fitting in
        // the middle.
        if ((e - s) * Dir < S.PrimStep) {
            // The zero vector is also the spacing AdditionalWanted tests, so this fitting gets no
            // additional one unless AdditStep is below Eps.
            Series(Mid, TVector3d(0, 0, 0), 1, addSecond);
            return;
        }
        if (n == 1) {
            // A row of one stands at the start indent; its step is endless,
            // so its additional fitting always has room.
            Series(s, TVector3d(0, 0, 0), 1, addSecond, true);
            return;
        }
        Series(s, (e - s).NormalizeVec() * StepForCount(n, (s - e).Length()), n, addSecond);
    }

    // Uses the start indent at both ends, as a length or as a percentage of the joint: 10 percent
    // of 600 gives 60. The end indent plays no part.
    void Symmetric()
    {
        TVector3d s, e;
        const double indent = S.StartIndent.Value;
        if (S.Percent) {
            const double d = L * indent / 100;
            s = Start + Dir * d;
            e = End - Dir * d;
        } else if (2 * indent > L + Eps) {
            s = e = Mid;
        } else {
            s = Start + Dir * indent;
            e = End - Dir * indent;
        }
        int n = CappedCount(S.FurnCountForLength(L));
        if (n <= 0)
            return;
        // Not even one step fits between the indents, so the table's count gives way to a single
        // fitting.
        if ((s - e).Length() + Eps < S.PrimStep)
            n = 1;
        const bool addSecond = S.SecondFurn().Exists();
        const bool few = Block && S.FewAdditionalFurn;
        TVector3d v;
        if (n < 2) {
            // Centres the pair rather than the main fitting alone. Between 50 and 450 with an
            // additional step of 32, the main one stands at 234 and its additional one at 266.
            if (addSecond && (e - s).Length() > S.AdditStep - Eps && !few)
                s = ((s + e) - Dir * S.AdditStep) / 2;
            else
                s = (s + e) / 2;
            // With a single fitting this vector is not stepped along; it only tells
            // AdditionalWanted how much room is left, so it must be taken after s has moved.
            v = e - s;
        } else {
            double step;
            if (S.StartIndent.GetFixType()) {
                // A fixed indent keeps the outer fittings exactly at the indents, so the spacing
                // need not be a multiple of PrimStep.
                step = (s - e).Length() / (n - 1);
            } else {
                step = StepForCount(n, (s - e).Length());
                // Shares the remainder between both ends. For 50 to 450, three fittings and
                // PrimStep 32, the row spans 384 of 400, so it moves by 8 to 58, 250 and 442.
                s = s + ((e - s) - Dir * ((n - 1) * step)) / 2;
            }
            v = Dir * step;
        }
        if (few)
            FewSeries(s, v, n, addSecond);
        else
            Series(s, v, n, addSecond);
    }

    // Ignores the count table and additional fittings. Fittings stand 8 from each end and the
    // space between is divided evenly: a joint of 500 with PrimStep 100 has 484 free, which makes
    // 4 gaps of 121 and 5 fittings.
    void RearWall()
    {
        const TVector3d s = Start + Dir * 8.0;
        const TVector3d e = End - Dir * 8.0;
        const double free = L - 16;
        // Joints shorter than the two end indents hold nothing.
        if (free < 0)
            return;
        const int k = CappedCount(std::trunc(free / S.PrimStep));
        // When no whole step fits, the two end fittings remain. The cap is applied again because k
        // fittings' worth of gaps needs one fitting more.
        const int n = k == 0 ? 2 : std::min(k + 1, MaxRowFittings);
        Series(s, Dir * ((e - s).Length() / (n - 1)), n, false);
    }
};

} // namespace

std::vector<TSchemePlace> SchemePlacement(const TInstallationScheme &Scheme, const TVector3d &Start,
                                          const TVector3d &End, bool JointBlock)
{
    // The values follow the member order of TRowPlacer, so moving a field there means changing
    // this list.
    TRowPlacer p{Scheme, Start, End, (End - Start).NormalizeVec(), (Start + End) / 2, (End - Start).Length(),
                 JointBlock, {}};
    // Values out of a damaged file place nothing rather than fittings at
    // undefined places.
    const bool finite = std::isfinite(p.L) && std::isfinite(Start * Start) && std::isfinite(Scheme.PrimStep) &&
                        std::isfinite(Scheme.AdditStep) && std::isfinite(Scheme.StartIndent.Value) &&
                        std::isfinite(Scheme.EndIndent.Value);
    // Start * Start is finite only if all three coordinates are, and a finite length then covers
    // End as well.
    if (!finite || !Scheme.Furn().Exists() || Scheme.PrimStep <= Eps)
        return {};
    switch (Scheme.SchType) {
    case stFix:
        p.Fix();
        break;
    case stSymmetric:
        p.Symmetric();
        break;
    case stRearWall:
        p.RearWall();
        break;
    }
    // A member of a local object is not moved on return by itself; without std::move the vector
    // would be copied.
    return std::move(p.Out);
}
