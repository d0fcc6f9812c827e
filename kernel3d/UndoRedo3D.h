// Undo and redo of a 3D model: one linear history of operations per model
// view. Steps are undone and redone one by one, grouped, held back until they
// are confirmed ("delayed"), and stored with the model in its "Undo" section.
// Redo steps are never thrown away: a new operation after undone steps first
// folds them into one operation that undoes them, so every earlier state
// stays reachable.
#pragma once

#include "geometry/Geometry3D.h"
#include "kernel3d/Kernel3DIDs.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/ObjectProperties.h"
#include "kernel3d/UIDGenerator.h"

#include <QString>

#include <memory>
#include <vector>

class TUndo3D;
class TXBS3D;
class TMaterial;

TV_DECLARE_EXCEPTION(EUndoError, Exception);

// One recorded edit. Belongs to the history, to a group or to the delayed
// list, which free it.
class TCustomOperation : public TObject
{
public:
    explicit TCustomOperation(TUndo3D *AOwner);
    ~TCustomOperation() override;
    TCustomOperation(const TCustomOperation &) = delete;
    TCustomOperation &operator=(const TCustomOperation &) = delete;

    TUndo3D *Owner() const noexcept { return FOwner; }
    bool Made() const noexcept { return FMade; }
    void SetMade(bool AValue) noexcept { FMade = AValue; }
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    const QString &Note() const noexcept { return FNote; }
    void SetNote(const QString &AValue) { FNote = AValue; }
    // The stored object state ("Data" under the store's "OpData"), nil when none.
    TXBSNode *DataNode() const noexcept { return FData; }

    // DoUndo, then not Made / DoRedo, then Made.
    void Undo();
    void Redo();

    virtual void SaveTo(TXBSNode *Node) const;
    virtual void LoadFrom(const TXBSNode *Node);
    virtual bool IsObjChanged(int /*ObjUID*/) const { return false; }
    virtual bool StructureChanged() const { return false; }

    // The operation of the class at "T" of Node, read from Node. EListError
    // for a "T" outside the class table.
    static std::unique_ptr<TCustomOperation> CreateFrom(TUndo3D *AOwner, const TXBSNode *Node);
    // Position of the operation's class in the class table, counted from 1;
    // 0 for a class that is not in it.
    int ClassIndex() const noexcept;

protected:
    virtual void DoUndo() = 0;
    virtual void DoRedo() = 0;
    // A new empty "Data" node under the store's "OpData" (not yet the
    // operation's: see ReplaceDataNode).
    TXBSNode *NewDataNode() const;
    // Makes Node the data node; the previous one is deleted from the store.
    void ReplaceDataNode(TXBSNode *Node) noexcept;
    TDesigner3D *Designer() const noexcept;

private:
    TUndo3D *FOwner;
    bool FMade = true;
    QString FName;
    QString FNote;
    TXBSNode *FData = nullptr;
};

// The generic linear history.
class TOperationList : public TObject
{
public:
    TOperationList();
    ~TOperationList() override;
    TOperationList(const TOperationList &) = delete;
    TOperationList &operator=(const TOperationList &) = delete;

    // Appends Op (folding undone steps first, dropping the oldest beyond
    // MaxUndo); the name is applied when not empty. Returns Op.
    virtual TCustomOperation *Add(std::unique_ptr<TCustomOperation> Op, const QString &AName = QString());
    virtual void Clear();
    // Clear, then the running numbers start again from 0.
    void New();
    // OnRedoUndo, then up to Count steps; an EUndoError ends the loop quietly.
    void Undo(int Count = 1);
    void Redo(int Count = 1);
    virtual void UndoLast();
    virtual void RedoNext();
    void BeginUpdate() noexcept { ++FUpdateLevel; }
    void EndUpdate();
    void Changed();

    TCustomOperation *GetUndoOp(int Index) const;
    TCustomOperation *UndoOp(int Index) const { return GetUndoOp(Index); }
    int ActiveIndex() const noexcept { return FActiveIndex; }
    // Undoes or redoes until the value is reached.
    void SetActiveIndex(int AValue);
    int FirstOperationNumber() const noexcept { return FFirstOperationNumber; }
    int MaxUndo() const noexcept { return FMaxUndo; }
    // Values below 1 become 1.
    void SetMaxUndo(int AValue) noexcept;
    int UCount() const noexcept { return FActiveIndex; }
    int RCount() const noexcept { return OpCount() - FActiveIndex; }
    int OpCount() const noexcept { return int(FOps.size()); }
    TCustomOperation *Last() const noexcept { return FActiveIndex > 0 ? FOps[size_t(FActiveIndex - 1)].get() : nullptr; }
    int ActiveOperationNumber() const noexcept { return FFirstOperationNumber + FActiveIndex; }

    // Whether anything happened to the object (to the model's structure)
    // between the history position OldOperNum (an earlier
    // ActiveOperationNumber) and now.
    bool IsObjectChanged(int ObjUID, int OldOperNum) const;
    bool IsObjectChanged(const TObject3D *Obj, int OldOperNum) const;
    bool IsStructureChanged(int OldOperNum) const;

    TNotifyEvent OnChange;
    TNotifyEvent OnRedoUndo;

protected:
    // The history as it stands, for readers that append stored operations
    // directly (no folding, no limit, no event).
    void AppendRaw(std::unique_ptr<TCustomOperation> Op) { FOps.push_back(std::move(Op)); }
    void SetFirstOperationNumber(int AValue) noexcept { FFirstOperationNumber = AValue; }
    // The index alone, without undoing or redoing.
    void SetActiveIndexRaw(int AValue) noexcept { FActiveIndex = AValue; }

private:
    friend class TUndoOperation;
    template <class Pred>
    bool ScanChanged(int OldOperNum, Pred P) const;

    std::vector<std::unique_ptr<TCustomOperation>> FOps;
    int FActiveIndex = 0;
    int FFirstOperationNumber = 0;
    int FMaxUndo = 100;
    int FUpdateLevel = 0;
    bool FChangePending = false;
};

// An operation on one object, referred to by UID (nil once it is gone).
class TObjectOperation : public TCustomOperation
{
public:
    explicit TObjectOperation(TUndo3D *AOwner);
    TObject3D *Obj() const noexcept { return FObj.GetObject(); }
    int ObjUID() const noexcept { return FObj.FUID; }
    // Refers to Obj and takes the subclass's snapshot.
    virtual void SetObj(TObject3D *AObj);
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;
    bool IsObjChanged(int ObjUID) const override { return ObjUID != 0 && ObjUID == FObj.FUID; }

protected:
    TObject3DID FObj;
};

class TObjectTransform : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    const TVector3d &Pos() const noexcept { return FPos; }
    const TQuaternion &Rot() const noexcept { return FRot; }
    void SetObj(TObject3D *AObj) override;
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
    TVector3d FPos{0, 0, 0};
    TQuaternion FRot = IdentityQuaternion;
    // The object had no placement of its own (it is stored without one).
    bool FDefault = true;
};

class TObjectRename : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    // The object's name the step puts back.
    const QString &OtherName() const noexcept { return FOtherName; }
    void SetObj(TObject3D *AObj) override;
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
    QString FOtherName;
};

class TObjectChange : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    bool Recursive() const noexcept { return FRecursive; }
    void SetRecursive(bool AValue) noexcept { FRecursive = AValue; }
    void SetObj(TObject3D *AObj) override;
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;
    bool StructureChanged() const override;

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
    bool FRecursive = false;
};

class TObjectParamChange : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    void SetObj(TObject3D *AObj) override;

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
};

class TObjectOwnerChange : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    TObject3D *OwnerObj() const noexcept { return FOwnerRef.GetObject(); }
    int Index() const noexcept { return FIndex; }
    void SetObj(TObject3D *AObj) override;
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;
    bool StructureChanged() const override { return true; }

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
    TObject3DID FOwnerRef;
    int FIndex = 0;
};

class TObjectAddDelete : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    TObject3D *OwnerObj() const noexcept { return FOwnerRef.GetObject(); }
    int Index() const noexcept { return FIndex; }
    void SetObj(TObject3D *AObj) override;
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;
    bool StructureChanged() const override { return true; }

protected:
    // The object's full state into the data node, then the object freed.
    void StoreAndFree();
    // The object made again from the data node, in its owner at its index.
    void Restore();

private:
    TObject3DID FOwnerRef;
    int FIndex = 0;
};

class TObjectAdd : public TObjectAddDelete
{
public:
    using TObjectAddDelete::TObjectAddDelete;

protected:
    void DoUndo() override { StoreAndFree(); }
    void DoRedo() override { Restore(); }
};

class TObjectDelete : public TObjectAddDelete
{
public:
    using TObjectAddDelete::TObjectAddDelete;
    void SetObj(TObject3D *AObj) override;

protected:
    void DoUndo() override { Restore(); }
    void DoRedo() override { StoreAndFree(); }
};

enum TObjectBuildMode { obmUndo = 0, obmRedo = 1, obmAlways = 2 };

class TObjectBuild : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    TObjectBuildMode Mode() const noexcept { return FMode; }
    void SetMode(TObjectBuildMode AValue) noexcept { FMode = AValue; }
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;

protected:
    void DoUndo() override;
    void DoRedo() override;

private:
    TObjectBuildMode FMode = obmUndo;
};

// Stands for the undoing of the Depth operations just before it in the
// history (undone steps folded when a new step came).
class TUndoOperation : public TObjectOperation
{
public:
    using TObjectOperation::TObjectOperation;
    int Depth() const noexcept { return FDepth; }
    void SetDepth(int AValue) noexcept { FDepth = AValue; }
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;

protected:
    void DoUndo() override;
    void DoRedo() override;

private:
    int FDepth = 0;
};

class TPropertyChange : public TCustomOperation
{
public:
    explicit TPropertyChange(TUndo3D *AOwner);
    const TObjectPropertyClass *PropClass() const noexcept { return FPropClass; }
    const Variant &PropData() const noexcept { return FPropData; }
    int ObjCount() const noexcept { return int(FValues.size()); }
    int ObjUID(int Index) const { return FUIDs.GetIDs(Index); }
    const Variant &StoredValue(int Index) const { return FValues.at(size_t(Index)); }
    // Forgets earlier objects; takes the class, PropData and every object's
    // current value.
    void SetProp(const TObjectProperty *Prop);
    void AddPair(TObject3D *Obj, const Variant &OldValue);
    bool IsValidObjects() const;
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;
    bool IsObjChanged(int ObjUID) const override;

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
    const TObjectPropertyClass *FPropClass = nullptr;
    Variant FPropData;
    TUIDList FUIDs;
    std::vector<Variant> FValues;
};

class TMaterialChange : public TCustomOperation
{
public:
    explicit TMaterialChange(TUndo3D *AOwner);
    ~TMaterialChange() override;
    const TMaterial *Material() const noexcept { return FMaterial.get(); }
    // Keeps a copy of Mt under its name.
    void SetMaterial(const TMaterial *Mt);
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;

protected:
    void DoUndo() override { Exchange(); }
    void DoRedo() override { Exchange(); }

private:
    void Exchange();
    std::unique_ptr<TMaterial> FMaterial;
};

class TMultipleOperation : public TCustomOperation
{
public:
    explicit TMultipleOperation(TUndo3D *AOwner);
    ~TMultipleOperation() override;
    int OpCount() const noexcept { return int(FOps.size()); }
    TCustomOperation *GetOpers(int Index) const;
    TCustomOperation *Operations(int Index) const { return GetOpers(Index); }
    TCustomOperation *AddOp(std::unique_ptr<TCustomOperation> Op);
    // Undoes every operation, stays Made and empty.
    void Revert();
    // The designer's UID counter when the group was opened.
    int StartUID() const noexcept { return FStartUID; }
    void SetStartUID(int AValue) noexcept { FStartUID = AValue; }
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(const TXBSNode *Node) override;
    bool IsObjChanged(int ObjUID) const override;
    bool StructureChanged() const override;

protected:
    void DoUndo() override;
    void DoRedo() override;

private:
    std::vector<std::unique_ptr<TCustomOperation>> FOps;
    int FStartUID = 0;
};

// The history of one designer's model, with a private store of object states.
class TUndo3D : public TOperationList
{
public:
    explicit TUndo3D(TDesigner3D *ADesigner);
    ~TUndo3D() override;

    TDesigner3D *Designer() const noexcept { return FDesigner; }
    TXBS3D *Store() const noexcept { return FStore.get(); }
    // Fitting definitions that stored states refer to ("FurnList" of the
    // store unless a caller points it elsewhere).
    TXBSNode *FurnNode() const noexcept { return FFurnNode; }
    void SetFurnNode(TXBSNode *AValue) noexcept { FFurnNode = AValue; }
    // Parent of every operation's data node ("OpData").
    TXBSNode *OperationNode() const noexcept { return FOpNode; }
    const QString &StartName() const noexcept { return FStartName; }
    void SetStartName(const QString &AValue) { FStartName = AValue; }
    bool IsOperationInProgress() const noexcept { return !FGroups.empty(); }
    bool IsTherePendingChanges() const noexcept { return FPendingChanges > 0; }
    bool Delayed() const noexcept { return FDelayed; }
    int DelayedCount() const noexcept { return int(FDelayedOps.size()); }

    TCustomOperation *Add(std::unique_ptr<TCustomOperation> Op, const QString &AName = QString()) override;
    void Clear() override;
    void UndoLast() override;
    void RedoNext() override;

    // --- recording: each makes the operation, takes its snapshot and adds it.
    TObjectTransform *Transforming(TObject3D *Obj, const QString &AName = QString());
    TObjectChange *Changing(TObject3D *Obj, const QString &AName = QString());
    TObjectChange *RecursiveChanging(TObject3D *Obj, const QString &AName = QString());
    TObjectParamChange *ParamChanging(TObject3D *Obj, const QString &AName = QString());
    TMaterialChange *MaterialChanging(const TMaterial *Mt, const QString &AName = QString());
    TObjectAdd *Added(TObject3D *Obj, const QString &AName = QString());
    TObjectDelete *Deleting(TObject3D *Obj, const QString &AName = QString());
    // Deleting, then the object is freed.
    void Delete(TObject3D *Obj, const QString &AName = QString());
    TObjectOwnerChange *OwnerChanging(TObject3D *Obj, const QString &AName = QString());
    TObjectRename *Renaming(TObject3D *Obj, const QString &AName = QString());
    TObjectBuild *BuildObject(TObject3D *Obj, TObjectBuildMode Mode);
    // By the property's UndoMode: one value change, a group of recursive
    // state changes, or nothing.
    void PropertyChanging(const TObjectProperty *Prop, const QString &AName = QString());
    // Sets the value of PropClass on Obj; recorded only when the value read
    // back differs from the value before. True when recorded.
    bool ChangeProperty(const TObjectPropertyClass *PropClass, TObject3D *Obj, const QString &AName,
                        const Variant &NewValue);

    // --- groups --------------------------------------------------------------
    TMultipleOperation *BeginOper(const QString &AName = QString());
    // Closes the innermost group: an empty one is dropped, else it is added
    // (to the enclosing group when there is one).
    void EndOper(const QString &AName = QString());
    // Closes the innermost group and undoes it.
    void EndAndUndoOper();
    // Records as added every object made since the innermost group opened.
    void AddNewObjects();

    // --- delayed recording -----------------------------------------------------
    void BeginDelayed();
    void EndDelayed() noexcept { FDelayed = false; }
    // Commits the held operations into the history.
    void AddDelayed();
    void CancelDelayed() noexcept;
    void UndoDelayed();
    void BeginPendingChanges() noexcept { ++FPendingChanges; }
    void EndPendingChanges() noexcept
    {
        if (FPendingChanges > 0)
            --FPendingChanges;
    }

    // --- the "Undo" section ------------------------------------------------------
    void SaveTo(TXBSNode *Node) const;
    void LoadFrom(const TXBSNode *Node);

private:
    template <class Op>
    Op *Record(TObject3D *Obj, const QString &AName);
    std::unique_ptr<TPropertyChange> MakePropertyChange(const TObjectProperty *Prop, const QString &AName);
    void AddNewObjectsOf(T3DObjectList *List, TMultipleOperation *Group);

    TDesigner3D *FDesigner;
    std::unique_ptr<TXBS3D> FStore;
    TXBSNode *FFurnNode = nullptr;
    TXBSNode *FOpNode = nullptr;
    std::vector<std::unique_ptr<TMultipleOperation>> FGroups;
    std::vector<std::unique_ptr<TCustomOperation>> FDelayedOps;
    bool FDelayed = false;
    int FPendingChanges = 0;
    QString FStartName;
};
