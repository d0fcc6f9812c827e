// Identities of 3D objects: the generator that issues UIDs and resolves them
// to living objects, and lists of UIDs that refer to objects without keeping
// them alive.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/VectorListsLib.h"

#include <vector>

class TUIDListEnumerator;

class TUIDGenerator : public TObject
{
public:
    TUIDGenerator() = default;
    TUIDGenerator(const TUIDGenerator &) = delete;
    TUIDGenerator &operator=(const TUIDGenerator &) = delete;

    // Registers Obj under its UID: 0 gets the next value, a positive UID is
    // kept when free (a taken one is replaced by a new one), -1 is ignored.
    void NewUID(TObject3D *Obj);
    // Releases Obj's entry; the UID stays reserved until compaction.
    void DeleteUID(TObject3D *Obj) noexcept;
    int IndexOf(int ID) const noexcept;
    TObject3D *GetObjectByID(int ID) const noexcept;
    TObject3D *FindObject(int ID) const noexcept { return GetObjectByID(ID); }
    // The registered object of that class (or a descendant) with the highest UID.
    TObject3D *FindObject(const T3DObjectClass *ObjClass) const noexcept;
    void ResetCounter() noexcept;
    void RemoveDeleted() noexcept;
    // E3DError "Can not decrement counter" for a negative Value.
    void IncCounter(int Value);

    int CurrentValue() const noexcept { return FCurrentValue; }
    // Registered entries, released ones not yet compacted included.
    int Count() const noexcept { return FIDList.Count() - FGoneCount; }
    int DeletedCount() const noexcept { return FDeletedCount; }

private:
    void Plant(TObject3D *Obj, int ID);
    void AppendFresh(TObject3D *Obj);
    void Compact() noexcept;
    void Purge() noexcept;

    // Compacting moves the whole registry. Every 100th release compacts only
    // logically: the released entries become "gone" (they no longer count
    // for the counter and a new registration of their UID is an insertion),
    // and the lists are packed once the gone entries make up half of them,
    // so that freeing a large model costs O(log n) per object.
    static TObject3D *const kGone;
    std::vector<TObject3D *> FObjList;
    TIntegerList FIDList;
    std::vector<int> FPending;   // UIDs released since the last compaction
    int FCurrentValue = 1;
    int FDeletedCount = 0;
    int FGoneCount = 0;
};

class TUIDList : public TObject
{
public:
    TUIDList() = default;
    explicit TUIDList(TUIDGenerator *AGen) noexcept : FGenerator(AGen) {}
    explicit TUIDList(TModel3D *Model);
    TUIDList(const TUIDList &) = delete;
    TUIDList &operator=(const TUIDList &) = delete;

    TUIDGenerator *Generator() const noexcept { return FGenerator; }
    void SetGenerator(TUIDGenerator *AValue) noexcept { FGenerator = AValue; }
    int Count() const noexcept { return FList.Count(); }
    int GetIDs(int Index) const { return FList.GetItem(Index); }
    void SetIDs(int Index, int Value) { FList.SetItem(Index, Value); }
    TObject3D *GetObject(int Index) const;
    void SetObject(int Index, TObject3D *Value);

    void Add(int ID) { FList.Add(ID); }
    void Add(TObject3D *Obj);
    void Delete(int Index) { FList.Delete(Index); }
    void Remove(int ID) { FList.Remove(ID); }
    void Remove(TObject3D *Obj);
    int IndexOf(int ID) const noexcept { return FList.IndexOf(ID); }
    int IndexOf(TObject3D *Obj) const noexcept;
    void Clear() { FList.Clear(); }
    void Pack();
    void DoAction(const T3DObjectProc &Action, const T3DObjectClass *ObjectClass = nullptr);

    TUIDListEnumerator GetEnumerator() const;

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);

private:
    TUIDGenerator *RequireGenerator() const;
    TIntegerList FList;
    TUIDGenerator *FGenerator = nullptr;
};
