/*
 * Keeps the state of a model as a whole: what is selected or highlighted, what waits to be
 * rebuilt, what is animated, and when the designer must redraw. Selection is switched on the
 * objects themselves, which report back through SelectionChanged and HighlightChanged; those two
 * keep the lists in step, so a loop that deselects objects shrinks the list it walks. Rebuilds are
 * queued as UIDs by BuildRequest and carried out later in one go by ProcessBuildRequests, so an
 * object that has vanished in between is simply skipped. The model needs a designer from Created
 * onwards, as the UID generator and the temporary area come from it.
 */
#include "kernel3d/Model3D.h"

#include "core/MessageList.h"
#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/NativeXml.h"
#include "platform/Threads.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

TV_3D_CLASS_IMPL(TModel3D, T3DObjectList);
TV_3D_CLASS_IMPL(TModel3D::TTempArea, T3DObjectList);

void TModel3D::TTempArea::SizeChanged()
{
    T3DObjectList::SizeChanged();
    // During an update the designer is not told, so a batch of changes does not announce each
    // step.
    if (DS() && !Updating())
        DS()->SceneChanged();
}

TModel3D::TModel3D() : FTempRay(std::make_unique<TRayInfo>()), FMessageList(std::make_unique<TMessageList>()) {}

void TModel3D::Created()
{
    if (!DS())
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    // The list holds UIDs, and the generator is what turns them back into objects.
    FAnimatedObjects.SetGenerator(DS()->UIDGen());
    // The model is its own model, and the temporary area, held apart in FTemp, is linked to it by
    // hand below.
    FModel = this;
    FTemp = TObject3D::Create<TTempArea>(DS());
    FTemp->FModel = this;
}

TModel3D::~TModel3D()
{
    // The children go first, while the selection and highlight lists still exist, because an
    // object being freed may report back to them.
    Clear();
    FSelectedFeatures.reset();
    FTemp.reset();
    // The children are gone; nothing may call back into the lists below.
    FSelectionList.Clear();
    FHighList.Clear();
}

// --- selection ----------------------------------------------------------------------

void TModel3D::SelectionChanged(TObject3D *Obj, bool Selected)
{
    if (Selected) {
        // Guards against duplicates and keeps the selected features if Obj was in the list
        // already. The events and Changed below run either way.
        if (FSelectionList.IndexOf(Obj) < 0) {
            FSelectionList.Add(Obj);
            FSelectedFeatures.reset();
        }
    } else {
        FSelectionList.Remove(Obj);
        FSelectedFeatures.reset();
    }
    if (FOnSelectionChange)
        FOnSelectionChange(Obj);
    if (FOnSelectionChangeForAction)
        FOnSelectionChangeForAction(Obj);
    Changed();
}

// Unlike a selection change, this raises no event and does not mark the model as changed.
void TModel3D::HighlightChanged(TObject3D *Obj, bool Highlighted)
{
    if (Highlighted) {
        if (FHighList.IndexOf(Obj) < 0)
            FHighList.Add(Obj);
    } else {
        FHighList.Remove(Obj);
    }
}

void TModel3D::SetSelectedObj(TObject3D *Obj)
{
    // Obj is spared, so one that is already selected is not switched off and on again. Null just
    // clears the selection.
    UnSelectAll(Obj);
    if (Obj)
        Obj->SetSelected(true);
}

void TModel3D::GetSelectedObjects(TList3D *List) const
{
    // Adds to what List already holds, whereas SaveSelection empties its list first.
    for (TObject3D *o : FSelectionList)
        List->Add(o);
}

void TModel3D::UnSelectAll(TObject3D *ExceptObj)
{
    // Runs backwards because deselecting removes the entry. The index is checked again since a
    // handler may remove several: if 5 shrink to 1 at index 4, then 3, 2 and 1 are skipped and 0
    // is still handled.
    for (int i = FSelectionList.Count() - 1; i >= 0; --i) {
        if (i >= FSelectionList.Count())
            continue;
        TObject3D *o = FSelectionList[i];
        if (o != ExceptObj)
            o->SetSelected(false);
    }
}

void TModel3D::SaveSelection(TUIDList *List) const
{
    List->Clear();
    for (TObject3D *o : FSelectionList)
        List->Add(o);
}

void TModel3D::RestoreSelection(const TUIDList *List)
{
    // The current selection is dropped even when List has no generator and nothing can be
    // restored.
    UnSelectAll();
    if (!List->Generator())
        return;
    for (int i = 0; i < List->Count(); ++i)
        if (TObject3D *o = List->GetObject(i))
            o->SetSelected(true);
}

T3DSelectionEnumerator TModel3D::Selection(const T3DObjectClass *Filter) const
{
    return T3DSelectionEnumerator(this, Filter, false);
}

T3DSelectionEnumerator TModel3D::PickedObjects(const T3DObjectClass *Filter) const
{
    return T3DSelectionEnumerator(this, Filter, true);
}

void TModel3D::SetSelectedFeatures(TObject3DPtr Obj)
{
    // Held until the selection changes, when SelectionChanged lets it go.
    FSelectedFeatures = std::move(Obj);
    if (DS())
        DS()->Repaint();
}

void TModel3D::SetHighlightedObj(TObject3D *Obj)
{
    UnHighlightAll();
    if (Obj)
        Obj->SetHighlighted(true);
}

void TModel3D::UnHighlightAll()
{
    for (int i = FHighList.Count() - 1; i >= 0; --i)
        if (i < FHighList.Count())
            FHighList[i]->SetHighlighted(false);
}

void TModel3D::UnPickAll()
{
    UnHighlightAll();
    UnSelectAll(nullptr);
}

bool T3DSelectionEnumerator::MoveNext()
{
    // Both lists are walked as one sequence: with 3 selected and 2 highlighted objects the total
    // is 5, and index 3 is the first highlighted one. Counts are read anew on each call.
    const TList3D &sel = FModel->SelectionList();
    const TList3D &high = FModel->HighList();
    const int total = sel.Count() + (FHighlights ? high.Count() : 0);
    while (++FIndex < total) {
        TObject3D *o;
        if (FIndex < sel.Count()) {
            o = sel[FIndex];
            // A part of a selected owner is covered by that owner. Only the direct owner is asked.
            if (o->Owner() && o->Owner()->IsSelected())
                continue;
        } else {
            o = high[FIndex - sel.Count()];
            // Selected objects belong to the first part of the walk, so one that is also
            // highlighted is not given twice.
            if (o->IsSelected())
                continue;
        }
        if (FFilter && !o->InheritsFrom(FFilter))
            continue;
        FCurrent = o;
        return true;
    }
    FCurrent = nullptr;
    return false;
}

// --- selection geometry ------------------------------------------------------------------

bool TModel3D::CalculateSelectionGabarit(TVector3d &Min, TVector3d &Max, const TMatrix4 &Matrix) const
{
    return FSelectionList.CalcGabarit(Min, Max, Matrix);
}

// Objects inside a selected owner move with it, not on their own.
static void CollectTopSelected(const TList3D &Sel, std::vector<TObject3D *> &Out)
{
    for (TObject3D *o : Sel)
        if (!(o->Owner() && o->Owner()->IsSelected()))
            Out.push_back(o);
}

void TModel3D::TranslateSelection(const TVector3d &Dir)
{
    std::vector<TObject3D *> objs;
    // Collected into a separate vector, so the selection may change during the move. If a group
    // and its part are both selected, moving by 10 shifts the part by 10 with its owner, not by
    // 20.
    CollectTopSelected(FSelectionList, objs);
    for (TObject3D *o : objs)
        o->TranslateGCS(Dir);
}

void TModel3D::RotateSelection(const TVector3d &Axis, double Angle)
{
    TVector3d a, b;
    CalculateSelectionGabarit(a, b, IdentityMatrix);
    // The turn is about the middle of the selection's box: corners (0, 0, 0) and (10, 4, 2) give
    // the centre (5, 2, 1).
    RotateSelection(VectorMiddle(a, b), Axis, Angle);
}

void TModel3D::RotateSelection(const TVector3d &Center, const TVector3d &Axis, double Angle)
{
    std::vector<TObject3D *> objs;
    CollectTopSelected(FSelectionList, objs);
    for (TObject3D *o : objs)
        o->Rotate(Center, Axis, Angle);
}

void TModel3D::SetMoveVectorSelectionFix(TVector3d &Dir)
{
    // Dir passes through the objects in turn, each receiving it as the one before left it.
    for (TObject3D *o : FSelectionList)
        o->ApplyObjectLimits(Dir);
}

// --- changes and rebuilding ------------------------------------------------------------------

void TModel3D::Changed() const noexcept
{
    // Only marks the model for the renderer; a repaint has to be asked for separately, as
    // GeometryChanged does.
    if (DS() && DS()->Render())
        DS()->Render()->SetModelChanged();
}

void TModel3D::GeometryChanged()
{
    if (DS())
        DS()->Repaint();
}

void TModel3D::CalcTextureMatrix()
{
    TextureCoordsChanged();
}

void TModel3D::SendObjectTransform()
{
    if (!FNeedTransform)
        return;
    // Cleared before the handlers run, so a transform made by a handler can raise the flag again
    // and is reported next time.
    FNeedTransform = false;
    if (FOnObjectTransform)
        FOnObjectTransform(this);
    if (FOnObjectTransformForAction)
        FOnObjectTransformForAction(this);
}

void TModel3D::BuildRequest(TObject3D *Obj)
{
    if (!Obj)
        return;
    // The UID is queued, not the pointer, so the object may be freed before its turn. Repeated
    // requests end here, without a second notification or repaint.
    const int id = Obj->UID();
    if (FBuildList.IndexOf(id) >= 0)
        return;
    FBuildList.Add(id);
    Obj->NotifyChanges();
    if (DS())
        DS()->Repaint();
}

void TModel3D::ProcessBuildRequests()
{
    if (FBuildList.Count() == 0)
        return;
    FParamBuilding = true;
    try {
        // Makes the build order depend on the UIDs and not on the order of the requests.
        FBuildList.Sort();
        // Requests made while building are not built now and are dropped.
        const int n = FBuildList.Count();
        for (int i = 0; i < n; ++i) {
            // Looked up just before its turn, as building one object may free another that is
            // queued.
            TObject3D *o = DS() ? DS()->UIDGen()->GetObjectByID(FBuildList[i]) : nullptr;
            if (o)
                o->Build();
        }
    } catch (...) {
        // The building state must not outlast a failed build. The requests not yet handled are
        // dropped with it, and the error goes on to the caller.
        FParamBuilding = false;
        FBuildList.Clear();
        throw;
    }
    FParamBuilding = false;
    FBuildList.Clear();
}

void TModel3D::SizeChanged()
{
    T3DObjectList::SizeChanged();
    if (Updating() || !DS())
        return;
    // The tolerance grows with the model's size. For size 1000, a ModelAccuracy of 1 gives 1000 *
    // 0.005 = 5 and 0 gives 0.0001, so the small constant keeps it above zero.
    FModelBuildAccuracy = GetMaxSize() * (DS()->ModelAccuracy() * 0.0049999 + 1e-7);
    DS()->SceneChanged();
}

// --- animation, names, lists -------------------------------------------------------------------

bool TModel3D::AnimatedModel()
{
    FAnimatedObjects.Pack();
    // The designer's clock: animations take their start from it too.
    const uint32_t tick = DS() ? DS()->TickCount() : GetTickCount();
    bool any = false;
    // Backwards and with a second check, because Animate may take objects off the list. Hidden
    // objects stay registered but neither move nor count towards the result.
    for (int i = FAnimatedObjects.Count() - 1; i >= 0; --i) {
        if (i >= FAnimatedObjects.Count())
            continue;
        TObject3D *o = FAnimatedObjects.GetObject(i);
        if (o && o->IsVisible()) {
            o->Animate(tick);
            any = true;
        }
    }
    return any;
}

QString TModel3D::GenObjectName(const QString &Prefix, int IndexDiff) const
{
    int n = 0;
    for (TObject3D *o : GetEnumerator()) {
        const QString &name = o->Name();
        if (!name.startsWith(Prefix))
            continue;
        bool ok = false;
        // The whole rest of the name must be a number. With prefix "Panel", the names Panel2,
        // Panel7 and Panel9a give 7, and an IndexDiff of 1 makes "Panel8"; gaps are not filled.
        const int v = QStringView(name).mid(Prefix.size()).toInt(&ok);
        if (ok && v > n)
            n = v;
    }
    return Prefix + QString::number(n + IndexDiff);
}

void TModel3D::SaveHiddenList(TUIDList *List) const
{
    // List is added to, not emptied first.
    for (TObject3D *o : GetEnumerator())
        if (!o->Visible())
            List->Add(o);
}

// --- persistence ------------------------------------------------------------------------------------

void TModel3D::SaveToXBS(TXBSNode *Node) const
{
    if (!Name().isEmpty())
        Node->WriteString("Name", Name());
    // Tested first so that a model without parameters gets no empty node.
    if (HasParams()) {
        TXBSNode *p = Node->NodeNew("Params");
        p->AssignChildren(const_cast<TModel3D *>(this)->Params());
    }
}

void TModel3D::LoadFromXBS(const TXBSNode *Node)
{
    SetName(Node->ReadString("Name"));
    SetParams(Node->FindNode("Params"));
}

void TModel3D::SaveToXml(TXmlNode Node) const
{
    // Unlike the XBS form, the name is written even when empty, and parameters are not stored.
    Node.WriteString("Name", Name());
}

void TModel3D::LoadFromXml(TXmlNode Node)
{
    SetName(Node.ReadString("Name"));
}
