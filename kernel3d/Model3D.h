// The root of a 3D model: the top list with the selection and highlight
// lists, animated objects, rebuild requests, build accuracy, the temporary
// area and unique names.
#pragma once

#include "kernel3d/Enumerators3D.h"
#include "platform/Events.h"

// Keeps the state that a whole object tree shares: the lists of selected and highlighted objects,
// the UIDs of animated ones and the pending rebuilds. Objects drive it from below. TObject3D flips
// its own flag and then calls the private SelectionChanged or HighlightChanged, and a move only
// raises FNeedTransform. Rebuilds arrive through BuildRequest, sent by NotifyChanges of an object
// that others depend on. T3DSelectionEnumerator walks the model through a plain pointer and owns
// nothing.
class TMessageList;
class TModel3D;
using TModelEvent = TMethod<TModel3D *>;

class TModel3D : public T3DObjectList
{
    TV_3D_CLASS(TModel3D)
public:
    // Drawn but not part of the model: no owner, Model is the model.
    class TTempArea : public T3DObjectList
    {
        TV_3D_CLASS(TTempArea)
    public:
        void SizeChanged() override;
    };

    TModel3D();
    ~TModel3D() override;

    // The model keeps ownership; the pointer is good only while the model lives.
    TTempArea *Temp() const noexcept { return FTemp.get(); }
    int ProgressiveBuildTime() const noexcept { return FProgressiveBuildTime; }
    void SetProgressiveBuildTime(int AValue) noexcept { FProgressiveBuildTime = AValue; }
    // Objects read this through ObjectAccuracy, which answers 1 for an object without a model, the
    // same as the starting value here.
    double ModelBuildAccuracy() const noexcept { return FModelBuildAccuracy; }
    const TNotifyEvent &OnSelectionChange() const noexcept { return FOnSelectionChange; }
    void SetOnSelectionChange(const TNotifyEvent &E) noexcept { FOnSelectionChange = E; }
    const TNotifyEvent &OnSelectionChangeForAction() const noexcept { return FOnSelectionChangeForAction; }
    void SetOnSelectionChangeForAction(const TNotifyEvent &E) noexcept { FOnSelectionChangeForAction = E; }
    // Problems met while reading the model that did not stop the reading (an
    // object read in a simpler form); whoever loaded the model shows them.
    TMessageList &MessageList() const noexcept { return *FMessageList; }
    const TModelEvent &OnObjectTransform() const noexcept { return FOnObjectTransform; }
    void SetOnObjectTransform(const TModelEvent &E) noexcept { FOnObjectTransform = E; }
    const TModelEvent &OnObjectTransformForAction() const noexcept { return FOnObjectTransformForAction; }
    void SetOnObjectTransformForAction(const TModelEvent &E) noexcept { FOnObjectTransformForAction = E; }

    // --- selection ------------------------------------------------------------
    TObject3D *SelectedObj() const noexcept { return FSelectionList.Count() ? FSelectionList[0] : nullptr; }
    void SetSelectedObj(TObject3D *Obj);
    int SelectionCount() const noexcept { return FSelectionList.Count(); }
    // Index runs from 0 to SelectionCount() - 1. Where the selection may be empty, SelectedObj is
    // the simpler call, as it answers null then.
    TObject3D *GetSelections(int Index) const { return FSelectionList[Index]; }
    bool HasSelection() const noexcept { return FSelectionList.Count() > 0; }
    void GetSelectedObjects(TList3D *List) const;
    void UnSelectAll(TObject3D *ExceptObj = nullptr);
    void SaveSelection(TUIDList *List) const;
    void RestoreSelection(const TUIDList *List);
    // The enumerator keeps the model and Filter as bare pointers, so both must outlive the loop.
    // Its class is defined below the model, hence the "class" in the return type.
    class T3DSelectionEnumerator Selection(const T3DObjectClass *Filter = nullptr) const;
    class T3DSelectionEnumerator PickedObjects(const T3DObjectClass *Filter = nullptr) const;
    TObject3D *SelectedFeatures() const noexcept { return FSelectedFeatures.get(); }
    // Takes ownership of Obj; SelectedFeatures only lends it out.
    void SetSelectedFeatures(TObject3DPtr Obj);
    // This is the live list, not a copy. A loop that selects or deselects objects on the way
    // should walk a copy, such as the one GetSelectedObjects fills.
    const TList3D &SelectionList() const noexcept { return FSelectionList; }
    const TList3D &HighList() const noexcept { return FHighList; }

    // --- highlight ------------------------------------------------------------
    TObject3D *HighlightedObj() const noexcept { return FHighList.Count() ? FHighList[0] : nullptr; }
    void SetHighlightedObj(TObject3D *Obj);
    int HighlightCount() const noexcept { return FHighList.Count(); }
    TObject3D *GetHighlights(int Index) const { return FHighList[Index]; }
    void UnHighlightAll();
    void UnPickAll();

    // --- selection geometry ---------------------------------------------------
    bool CalculateSelectionGabarit(TVector3d &Min, TVector3d &Max, const TMatrix4 &Matrix) const;
    void TranslateSelection(const TVector3d &Dir);
    void RotateSelection(const TVector3d &Axis, double Angle);
    void RotateSelection(const TVector3d &Center, const TVector3d &Axis, double Angle);
    void SetMoveVectorSelectionFix(TVector3d &Dir);

    // --- changes and rebuilding -------------------------------------------------
    void Changed() const noexcept;
    void GeometryChanged();
    void CalcTextureMatrix();
    void SendObjectTransform();
    // NotifyChanges calls this once for each run of equal neighbours in its list, and not at all
    // while ParamBuilding is true.
    void BuildRequest(TObject3D *Obj);
    void ProcessBuildRequests();
    void ProgressiveUpdate() {}
    bool ParamBuilding() const noexcept { return FParamBuilding; }
    const TIntegerList &BuildList() const noexcept { return FBuildList; }

    // --- animation, names, lists ---------------------------------------------------
    bool AnimatedModel();
    // Holds UIDs, not pointers. TObject3D::SetAnimated looks for the UID before adding it, so code
    // that adds here directly must avoid duplicates itself.
    TUIDList &AnimatedObjects() noexcept { return FAnimatedObjects; }
    QString GenObjectName(const QString &Prefix, int IndexDiff) const;
    void SaveHiddenList(TUIDList *List) const;

    // --- picking ------------------------------------------------------------------------
    // The view ray through a window point over the whole tree; the returned
    // ray is the model's own, overwritten by the next pick.
    TRayInfo *RayModelIntersect(int RayX, int RayY);
    TRayInfo *RayModelIntersect(const TVector3d &Pos, const TVector3d &Dir, double Distance, bool FindFirst);

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void SizeChanged() override;

protected:
    // Construct calls this after the first SizeChanged, so that first call must cope without
    // anything that is made here.
    void Created() override;

private:
    friend class TObject3D;
    // SetSelected calls this after the flag has changed, and only on a real change. It also runs
    // while Obj is being destroyed, so Obj must not be kept when Selected is false.
    void SelectionChanged(TObject3D *Obj, bool Selected);
    void HighlightChanged(TObject3D *Obj, bool Highlighted);
    // Only a mark: many moves in a row leave one flag set, not one event each.
    void SetNeedTransform() noexcept { FNeedTransform = true; }

    TNotifyEvent FOnSelectionChange;
    TNotifyEvent FOnSelectionChangeForAction;
    bool FNeedTransform = false;
    bool FParamBuilding = false;
    double FModelBuildAccuracy = 1;
    TModelEvent FOnObjectTransform;
    TModelEvent FOnObjectTransformForAction;
    int FProgressiveBuildTime = 400;
    T3DPtr<TTempArea> FTemp;
    TList3D FSelectionList;
    TList3D FHighList;
    TUIDList FAnimatedObjects;
    TIntegerList FBuildList;
    TObject3DPtr FSelectedFeatures;
    std::unique_ptr<TRayInfo> FTempRay;
    std::unique_ptr<TMessageList> FMessageList;
};

// The selected objects whose owner is not selected, then (with highlights)
// the highlighted objects that are not selected, filtered by class.
class T3DSelectionEnumerator : public T3DEnumeratorBase<T3DSelectionEnumerator>
{
public:
    T3DSelectionEnumerator(const TModel3D *AModel, const T3DObjectClass *AFilter, bool AHighlights) noexcept
        : FModel(AModel), FFilter(AFilter), FHighlights(AHighlights) {}
    bool MoveNext();
    TObject3D *Current() const noexcept { return FCurrent; }
    // Goes back to before the first object: Current is null until MoveNext is called again.
    void Reset() noexcept { FIndex = -1; FCurrent = nullptr; }

private:
    const TModel3D *FModel;
    const T3DObjectClass *FFilter;
    TObject3D *FCurrent = nullptr;
    int FIndex = -1;
    bool FHighlights;
};
