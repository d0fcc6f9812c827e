// Object lists (the inner nodes of the tree, owning their children), plain
// non-owning lists of objects, references by UID, clones and the enumerators
// over all of them.
#pragma once

#include "kernel3d/Object3D.h"

#include <vector>

// A plain list of object references; never frees its items except in
// FreeAndClear.
class TList3D : public TObject
{
public:
    TList3D() = default;
    TList3D(const TList3D &) = delete;
    TList3D &operator=(const TList3D &) = delete;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    TObject3D *Items(int Index) const;
    TObject3D *operator[](int Index) const { return Items(Index); }
    int Add(TObject3D *Obj) { FItems.push_back(Obj); return Count() - 1; }
    void Insert(int Index, TObject3D *Obj);
    void Delete(int Index);
    int IndexOf(const TObject3D *Obj) const noexcept;
    int LastIndexOf(const TObject3D *Obj) const noexcept;
    int Remove(const TObject3D *Obj);
    void Clear() noexcept { FItems.clear(); }
    void SetCapacity(int Value) { FItems.reserve(Value > 0 ? size_t(Value) : 0); }
    TObject3D *const *begin() const noexcept { return FItems.data(); }
    TObject3D *const *end() const noexcept { return FItems.data() + FItems.size(); }

    void AddList(const T3DObjectList *List);
    void Build();
    void FreeAndClear();
    void DrawObj(TRenderer *RD);
    TObject3D *FindObject(const T3DObjectClass *ObjClass) const noexcept;
    void GetObjectsList(const T3DObjectClass *ObjectType, TList3D *List) const;
    void DoAction(const T3DObjectProc &Action, const T3DObjectClass *ObjectClass = nullptr);
    class T3DListEnumerator Enumerate(const T3DObjectClass *ObjType) const;
    bool CalcGabarit(TVector3d &Min, TVector3d &Max, const TMatrix4 &Matrix) const;
    // Each object's ray test in order (stops at a hit when the ray asks for
    // the first one only).
    void RayIntersect(TRayInfo &Ray);

private:
    std::vector<TObject3D *> FItems;
};

class T3DObjectList : public TObject3D
{
    TV_3D_CLASS(T3DObjectList)
public:
    T3DObjectList();
    ~T3DObjectList() override;

    int Count() const noexcept { return static_cast<int>(FObjList.size()); }
    // E3DError "Can not change 3d objects count." above Count or below 0.
    void SetCount(int Value);
    TObject3D *GetObjectByIndex(int Index) const;
    TObject3D *operator[](int Index) const { return GetObjectByIndex(Index); }
    int IndexOf(const TObject3D *Obj) const noexcept;
    void ChangeObjectIndex(TObject3D *Obj, int NewIndex);
    // Places a free object at the end of the children; the list owns it.
    // Ownership moves only when the object is placed; a refused placement
    // leaves it with the caller.
    TObject3D *Add(TObject3DPtr &&Obj);
    template <class T>
    T *Add(T3DPtr<T> &&Obj)
    {
        TObject3DPtr tmp(Obj.release());
        try {
            return static_cast<T *>(Add(std::move(tmp)));
        } catch (...) {
            Obj.reset(static_cast<T *>(tmp.release()));
            throw;
        }
    }
    void AddChildren(T3DObjectList *List);
    void AddChildrenCopies(const T3DObjectList *List);
    void Clear();
    void DeleteSelection();
    void SetCapacity(int Value) { FObjList.reserve(Value > 0 ? size_t(Value) : 0); }

    TObject3D *FindChild(const T3DObjectClass *ChildClass, bool Recurse) const noexcept;
    TObject3D *FindChild(int ID, bool Recurse) const noexcept;
    TObject3D *FindChildEquals(const T3DObjectClass *ChildClass, bool Recurse) const noexcept;
    TObject3D *FindObjectByClass(const T3DObjectClass *ObjectClass, bool Recurse) const noexcept
    {
        return FindChild(ObjectClass, Recurse);
    }
    // Every object supporting the interface I (its subtree not searched).
    template <class I>
    bool FindObjects(TList3D *List) const
    {
        bool found = false;
        for (const auto &c : FObjList) {
            if (c->Support<I>()) {
                List->Add(c.get());
                found = true;
            } else if (c->List()) {
                found = static_cast<T3DObjectList *>(c.get())->FindObjects<I>(List) || found;
            }
        }
        return found;
    }
    void GetObjectsList(const T3DObjectClass *ObjectType, TList3D *List) const;
    void DoAction(const T3DObjectProc &Action, const T3DObjectClass *ObjectClass = nullptr);
    template <class I>
    void DoActionIntf(const T3DObjectProc &Action)
    {
        for (int i = Count() - 1; i >= 0; --i) {
            if (i >= Count())
                continue;
            TObject3D *c = FObjList[size_t(i)].get();
            if (c->Support<I>())
                Action(c);
            else if (c->List())
                static_cast<T3DObjectList *>(c)->DoActionIntf<I>(Action);
        }
    }
    void HideChildren();
    void ShowChildren();
    void SetVisibleAllObjects();
    void UnSelectAll();
    void UnHighlightAll();

    class T3DRecursiveEnumerator Enumerate(const T3DObjectClass *ObjType) const;
    class T3DRecursiveEnumerator GetEnumerator() const;
    class T3DObjListEnumerator Children() const;

    bool CalculateGabaritsVisibleObjects(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const;
    const std::vector<TObject3D *> &DrawOrder() const noexcept { return FDrawOrderList; }

    double GetMaxSize() const override;
    void PrepareToDraw(const TMatrix4 &M) override;
    void Draw(TRenderer *Renderer) override;
    void Build() override;
    void TextureCoordsChanged() override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;
    bool CalculateSurroundGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;
    bool IsMaterialUse(const TObject *Mt) const override;
    double MaterialSurfaceArea(const TObject *Mt) const override;
    void UpdateEdges() override;
    double DistanceToPoint(const TVector3d &Pos) const override;
    void RayIntersect(TRayInfo &Ray) override;

private:
    friend class TObject3D;
    // Appends a free object (ownership taken), marks the model changed.
    void AppendChild(TObject3DPtr Obj);
    // Removes the child's entry and returns the ownership of it.
    TObject3DPtr ExtractChild(TObject3D *Obj);

    std::vector<TObject3DPtr> FObjList;
    std::vector<TObject3D *> FDrawOrderList;
    // The largest GetMaxSize of the children, refreshed with the box: the
    // model asks for it on every change, which must not walk the tree.
    mutable double FChildMaxSize = 0;
};

// A reference by UID that resolves to nothing once the object is gone.
struct TObject3DID
{
    int FUID = 0;
    TUIDGenerator *FGen = nullptr;

    TObject3DID() = default;
    TObject3DID(TObject3D *AObj) noexcept { SetObject(AObj); }   // implicit, as the conversion
    static TObject3DID CreateGen(TUIDGenerator *AGen) noexcept
    {
        TObject3DID r;
        r.FGen = AGen;
        return r;
    }
    TObject3D *GetObject() const noexcept;
    void SetObject(TObject3D *AObj) noexcept;
};

// Shows another object of the model at its own placement.
class T3DObjectClone : public TObject3D
{
    TV_3D_CLASS(T3DObjectClone)
public:
    T3DObjectClone();
    TObject3D *Original() const noexcept { return FOriginal.GetObject(); }
    void SetOriginal(TObject3D *Obj);
    const TObject3DID &OriginalRef() const noexcept { return FOriginal; }

    void Draw(TRenderer *Renderer) override;
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const override;
    // The original's geometry at the clone's placement; hits name the clone.
    void RayIntersect(TRayInfo &Ray) override;

private:
    TObject3DID FOriginal;
    mutable bool FWalking = false;   // inside its source object's Draw or bounds
};
