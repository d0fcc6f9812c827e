/*
 * Issues UIDs to 3D objects, finds an object again by its UID, and keeps lists that name objects
 * by UID. The generator holds two parallel arrays, the UIDs in ascending order and the object
 * pointers, so a lookup is a binary search and every insertion or removal must touch both at the
 * same place. A slot goes from an object to null on release and from null to the gone marker on
 * compaction; the counters and the pending list have to follow each change. A TUIDList stores bare
 * numbers and asks the generator on access, so an entry whose object was released resolves to
 * null.
 */
#include "kernel3d/UIDGenerator.h"

#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"

#include <algorithm>

namespace {
// Raised inside NewUID only; a collision is resolved with a fresh UID.
TV_DECLARE_EXCEPTION(EPlantIndex, E3DError);
constexpr int kCompactAfter = 100;
} // namespace

namespace {
// The address stands for an entry that compaction removed.
TObject3D *GoneMarker() noexcept
{
    // Only the address is used, never the content. It has to differ from null, which marks a
    // released entry still waiting for compaction.
    static char marker;
    return reinterpret_cast<TObject3D *>(&marker);
}
} // namespace

TObject3D *const TUIDGenerator::kGone = GoneMarker();

// FCurrentValue is above the last stored UID, so appending keeps the list sorted without a search.
void TUIDGenerator::AppendFresh(TObject3D *Obj)
{
    Obj->FUID = FCurrentValue;
    FIDList.Add(FCurrentValue);
    FObjList.push_back(Obj);
    ++FCurrentValue;
}

// A released or gone slot with this UID is reused in place, and a slot with a living object
// throws. For a new one, UIDs 2, 5, 9 and ID 7 end the search at lo = 2, which gives 2, 5, 7, 9.
void TUIDGenerator::Plant(TObject3D *Obj, int ID)
{
    const int n = FIDList.Count();
    int place;
    if (n == 0 || ID < FIDList[0]) {
        place = 0;
    } else if (ID > FIDList[n - 1]) {
        place = n;
    } else {
        int lo = 0, hi = n - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const int v = FIDList[mid];
            if (v == ID) {
                TObject3D *&slot = FObjList[size_t(mid)];
                if (slot == kGone) {
                    // An entry already compacted away: as a new insertion.
                    --FGoneCount;
                } else if (slot) {
                    throw EPlantIndex(QStringLiteral("Can not plant index"));
                } else {
                    --FDeletedCount;
                    // FPending and FDeletedCount describe the same releases, so a UID taken up
                    // again has to leave both.
                    const auto it = std::find(FPending.begin(), FPending.end(), ID);
                    if (it != FPending.end())
                        FPending.erase(it);
                }
                slot = Obj;
                return;
            }
            if (v < ID)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        place = lo;
    }
    FIDList.Insert(place, ID);
    FObjList.insert(FObjList.begin() + place, Obj);
}

void TUIDGenerator::NewUID(TObject3D *Obj)
{
    const int id = Obj->FUID;
    if (id < 0)
        return;
    if (id == 0) {
        AppendFresh(Obj);
        return;
    }
    // Keeps later fresh UIDs above this one: UID 50 with the counter at 20 moves it to 51.
    if (id >= FCurrentValue)
        FCurrentValue = id + 1;
    try {
        Plant(Obj, id);
    } catch (const EPlantIndex &) {
        Obj->FUID = 0;
        AppendFresh(Obj);
    }
}

void TUIDGenerator::DeleteUID(TObject3D *Obj) noexcept
{
    const int i = IndexOf(Obj->FUID);
    // An object carrying a UID that is registered to another object must not release that entry.
    if (i < 0 || FObjList[size_t(i)] != Obj)
        return;
    FObjList[size_t(i)] = nullptr;
    FPending.push_back(Obj->FUID);
    if (++FDeletedCount >= kCompactAfter)
        Compact();
}

void TUIDGenerator::Compact() noexcept
{
    for (int id : FPending) {
        const int i = IndexOf(id);
        if (i >= 0 && !FObjList[size_t(i)]) {
            FObjList[size_t(i)] = kGone;
            ++FGoneCount;
        }
    }
    FPending.clear();
    FDeletedCount = 0;
    // Gone entries at the end go at once, so that the last entry always
    // tells the counter.
    int n = FIDList.Count();
    while (n > 0 && FObjList[size_t(n - 1)] == kGone) {
        --n;
        --FGoneCount;
    }
    FObjList.resize(size_t(n));
    FIDList.SetCount(n);
    // With 10 entries left, 5 gone ones start the purge and 4 do not.
    if (FGoneCount > 0 && FGoneCount * 2 >= n)
        Purge();
    // The counter can fall here: with UIDs 1 to 120 registered and 21 to 120 released, the cut
    // leaves 20 entries and 21 is issued next.
    ResetCounter();
}

void TUIDGenerator::Purge() noexcept
{
    // k never passes i, so an entry is read before its place is overwritten.
    size_t k = 0;
    int32_t *ids = FIDList.begin();
    for (size_t i = 0; i < FObjList.size(); ++i) {
        if (FObjList[i] != kGone) {
            FObjList[k] = FObjList[i];
            ids[k] = ids[i];
            ++k;
        }
    }
    FObjList.resize(k);
    FIDList.SetCount(int(k));
    FGoneCount = 0;
}

int TUIDGenerator::IndexOf(int ID) const noexcept
{
    int lo = 0, hi = FIDList.Count() - 1;
    const int32_t *ids = FIDList.begin();
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (ids[mid] < ID)
            lo = mid + 1;
        else if (ids[mid] == ID)
            return mid;
        else
            hi = mid - 1;
    }
    return -1;
}

TObject3D *TUIDGenerator::GetObjectByID(int ID) const noexcept
{
    const int i = IndexOf(ID);
    if (i < 0)
        return nullptr;
    TObject3D *o = FObjList[size_t(i)];
    return o == kGone ? nullptr : o;
}

TObject3D *TUIDGenerator::FindObject(const T3DObjectClass *ObjClass) const noexcept
{
    TObject3D *r = nullptr;
    // The scan goes on after a match: the slots follow ascending UIDs, so the last hit has the
    // highest one.
    for (TObject3D *o : FObjList)
        if (o && o != kGone && o->InheritsFrom(ObjClass))
            r = o;
    return r;
}

void TUIDGenerator::ResetCounter() noexcept
{
    FCurrentValue = FIDList.Count() ? FIDList[FIDList.Count() - 1] + 1 : 1;
}

// Drops null and gone slots together without waiting for the hundredth release, then lets the
// counter fall to one above the last UID kept, or to 1 when none is left.
void TUIDGenerator::RemoveDeleted() noexcept
{
    size_t k = 0;
    int32_t *ids = FIDList.begin();
    for (size_t i = 0; i < FObjList.size(); ++i) {
        if (FObjList[i] && FObjList[i] != kGone) {
            FObjList[k] = FObjList[i];
            ids[k] = ids[i];
            ++k;
        }
    }
    FObjList.resize(k);
    FIDList.SetCount(int(k));
    FDeletedCount = 0;
    FGoneCount = 0;
    FPending.clear();
    ResetCounter();
}

void TUIDGenerator::IncCounter(int Value)
{
    if (Value < 0)
        throw E3DError(QStringLiteral("Can not decrement counter"));
    FCurrentValue += Value;
}

// ---------------------------------------------------------------------------

TUIDList::TUIDList(TModel3D *Model) : FGenerator(Model && Model->DS() ? Model->DS()->UIDGen() : nullptr) {}

TUIDGenerator *TUIDList::RequireGenerator() const
{
    if (!FGenerator)
        throw E3DError(QStringLiteral("UIDGenerator is not defined"));
    return FGenerator;
}

TObject3D *TUIDList::GetObject(int Index) const
{
    TUIDGenerator *g = RequireGenerator();
    return g->GetObjectByID(FList.GetItem(Index));
}

static TUIDGenerator *GenOf(const TObject3D *Obj) noexcept
{
    return Obj && Obj->DS() ? Obj->DS()->UIDGen() : nullptr;
}

void TUIDList::SetObject(int Index, TObject3D *Value)
{
    // A list made without a generator adopts that of the first object put in; later objects do not
    // change it.
    if (!FGenerator)
        FGenerator = GenOf(Value);
    FList.SetItem(Index, Value ? Value->UID() : 0);
}

void TUIDList::Add(TObject3D *Obj)
{
    if (!FGenerator)
        FGenerator = GenOf(Obj);
    FList.Add(Obj ? Obj->UID() : 0);
}

void TUIDList::Remove(TObject3D *Obj)
{
    if (Obj)
        FList.Remove(Obj->UID());
}

int TUIDList::IndexOf(TObject3D *Obj) const noexcept
{
    return Obj ? FList.IndexOf(Obj->UID()) : -1;
}

void TUIDList::Pack()
{
    // Runs backwards so that a deletion does not shift entries still to be visited. Without a
    // generator no UID resolves and the list ends empty.
    for (int i = FList.Count() - 1; i >= 0; --i)
        if (!FGenerator || !FGenerator->GetObjectByID(FList[i]))
            FList.Delete(i);
}

void TUIDList::DoAction(const T3DObjectProc &Action, const T3DObjectClass *ObjectClass)
{
    const T3DObjectProc action = Action;   // held while it runs
    for (int i = FList.Count() - 1; i >= 0; --i) {
        // The action may have shortened the list; indices past the new end are skipped.
        if (i >= FList.Count())
            continue;
        TObject3D *o = GetObject(i);
        if (o && (!ObjectClass || o->InheritsFrom(ObjectClass)))
            action(o);
    }
}

TUIDListEnumerator TUIDList::GetEnumerator() const
{
    RequireGenerator();
    return TUIDListEnumerator(this);
}

void TUIDList::SaveToXBS(TXBSNode *Node) const
{
    for (int id : FList)
        Node->WriteInteger("", id, 0);
}

void TUIDList::LoadFromXBS(const TXBSNode *Node)
{
    FList.Clear();
    if (!Node)
        return;
    for (int i = 0; i < Node->Count(); ++i)
        FList.Add(Node->GetNode(i)->AsInteger());
}

void TUIDList::SaveToXml(TXmlNode Node) const
{
    for (int id : FList)
        Node.NodeNew("Obj").WriteInteger("ID", id, 0);
}

void TUIDList::LoadFromXml(TXmlNode Node)
{
    FList.Clear();
    if (!Node)
        return;
    for (TXmlNode c : Node)
        FList.Add(c.ReadInteger("ID", 0));
}
