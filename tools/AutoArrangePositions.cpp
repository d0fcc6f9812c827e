/*
 * Gives the objects of a furniture model their position numbers, so that equal parts share one
 * number. TAutoPositionMaker::Arrange takes the objects in FObjects, looks for an equal one in
 * FArrangedObjs and either copies its position or draws the next free number.
 * TFurnModelPositionMaker fills those lists from a model and numbers bodies, assemblies and
 * fasteners as separate groups that share FStartNumber and the taken positions; the maker with
 * undo also records old positions. Panels are compared by TPanelComparator, which adds checks of
 * plastics, texture, edges, cuts and holes to a contour search. Hole comparisons read a
 * THoleDrilling, so it must be filled and drilled before the numbering starts.
 */
#include "tools/AutoArrangePositions.h"
#include "tools/NewArrangePositions.h"

#include "core/Localization.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/SamePartTest.h"
#include "geometry/GeomConsts.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/ObjectProperties.h"
#include "kernel3d/Pyramid3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/Variants.h"
#include "render/window/JointUpdater.h"

#include <algorithm>

namespace AutoArrangePositions {

// AHoles is not owned and must outlive the maker. It may be null; extrusions are then compared
// without regard to holes.
TAutoPositionMaker::TAutoPositionMaker(THoleDrilling *AHoles)
    : FArrangedObjs(std::make_unique<TList3D>()), FObjects(std::make_unique<TList3D>()), FHoles(AHoles)
{
    Options.SetDefault();
}

TAutoPositionMaker::~TAutoPositionMaker() = default;

// Resets the working state only: positions already written to the objects stay, and so do Options
// and the hole data.
void TAutoPositionMaker::Clear()
{
    FArrangedObjs->Clear();
    FObjects->Clear();
    FTaken.clear();
    FStartNumber = 1;
}

// The position must be set on Obj before this call, because its current text is what goes into
// FTaken.
void TAutoPositionMaker::AddArranged(TObject3D *Obj)
{
    FArrangedObjs->Add(Obj);
    FTaken.insert(Obj->ArtPos());
}

// FStartNumber is the next candidate, not the last number given, so after handing out 7 it stands
// at 8.
void TAutoPositionMaker::NextPosition(QString &Text)
{
    Text = QString::number(FStartNumber);
    ++FStartNumber;
}

// Arrange writes positions through this method, which lets the maker with undo save the old text
// first.
void TAutoPositionMaker::SetArtPos(TObject3D *Obj, const QString &Text)
{
    Obj->SetArtPos(Text);
}

bool TAutoPositionMaker::ExtrusionsEqual(TObject3D *Obj1, TObject3D *Obj2)
{
    auto *e1 = static_cast<TExtrusionBody *>(Obj1);
    auto *e2 = static_cast<TExtrusionBody *>(Obj2);
    if (e1->MaterialName() != e2->MaterialName() || std::abs(e1->Thickness() - e2->Thickness()) > GeomAccuracy)
        return false;
    TBodyDrillInfo *d1 = FHoles ? FHoles->Bodies.FindBodyInfo(e1) : nullptr;
    TBodyDrillInfo *d2 = FHoles ? FHoles->Bodies.FindBodyInfo(e2) : nullptr;
    // Either both bodies are known to the drilling or neither is; a mixed pair can't be judged and
    // counts as different.
    if ((d1 == nullptr) != (d2 == nullptr))
        return false;
    // Bodies with holes are never taken for equal.
    if (d1 && d2 && (d1->Holes.Count() > 0 || d2->Holes.Count() > 0))
        return false;
    TContourComparator cmp;
    cmp.SetCmpContour1(&e1->Contour());
    cmp.SetCmpContour2(&e2->Contour());
    cmp.SetAllowTransform(true);
    cmp.SetAllowMirror(true);
    if (!cmp.Compare())
        return false;
    // The clip planes of the second body are brought into the frame of the first by the
    // transformation the contour search found, so this step is valid only after Compare has
    // succeeded.
    TPlaneList planes2;
    planes2.AddList(e2->ClipPlanes());
    planes2.Transform(cmp.NeedTransformation().To3D());
    for (const TPlane &p : e1->ClipPlanes())
        if (planes2.IndexOf(p) < 0)
            return false;
    // The reverse check is needed as well: with planes {A, A} against {A, B} the first loop finds
    // a match for each A, and only this one notices B.
    for (const TPlane &p : planes2)
        if (e1->ClipPlanes().IndexOf(p) < 0)
            return false;
    return true;
}

// Common properties are checked first, then the first branch that fits the type of the objects
// decides. The order of the branches matters, since a panel as Obj1 must reach the panel
// comparator and not the simpler extrusion rule.
bool TAutoPositionMaker::IsEqual(TObject3D *Obj1, TObject3D *Obj2)
{
    // Applies to each kind of object, not only to panels, and the match is exact, letter case
    // included.
    if (Options.FComparePanelNames && Obj1->Name() != Obj2->Name())
        return false;
    if (Options.FCompareUserProperties) {
        if (Obj1->UserPropCount() != Obj2->UserPropCount())
            return false;
        // The property is read by index from the first object but by name from the second, so the
        // two may hold the same properties in a different order.
        for (int i = 0; i < Obj1->UserPropCount(); ++i) {
            const QString name = Obj1->GetUserPropertyName(i);
            if (!(Obj1->GetUserProperty(Variant(i)) == Obj2->GetUserProperty(Variant(name))))
                return false;
        }
    }
    if (auto *p1 = dynamic_cast<TFurnPanel *>(Obj1)) {
        auto *p2 = dynamic_cast<TFurnPanel *>(Obj2);
        if (!p2)
            return false;
        TPanelComparator cmp(p1, p2, this);
        const bool r = cmp.Compare();
        // The two counters show how many panel pairs were compared and how many of them got past
        // the cheap checks to the costly contour search.
        ++FPanelPairs;
        if (cmp.ReachedContours())
            ++FContourSearches;
        return r;
    }
    // Assemblies, like the fasteners below, are equal when their names are; their contents and
    // sizes are not looked at.
    if (dynamic_cast<TFurnAsm *>(Obj1) && dynamic_cast<TFurnAsm *>(Obj2))
        return Obj1->Name() == Obj2->Name();
    if (dynamic_cast<TFastener *>(Obj1) && dynamic_cast<TFastener *>(Obj2))
        return Obj1->Name() == Obj2->Name();
    if (dynamic_cast<TExtrusionBody *>(Obj1) && dynamic_cast<TExtrusionBody *>(Obj2))
        return ExtrusionsEqual(Obj1, Obj2);
    if (auto *r1 = dynamic_cast<T2DRotationBody *>(Obj1)) {
        auto *r2 = dynamic_cast<T2DRotationBody *>(Obj2);
        if (!r2 || r1->MaterialName() != r2->MaterialName())
            return false;
        // The profile may be mirrored but no free transformation is switched on, because shifting
        // it relative to the axis would give a different body of rotation.
        TContourComparator cmp;
        cmp.SetCmpContour1(&r1->Contour2D());
        cmp.SetCmpContour2(&r2->Contour2D());
        cmp.SetAllowMirror(true);
        return cmp.Compare();
    }
    if (auto *t1 = dynamic_cast<T2DTrajectoryBody *>(Obj1)) {
        auto *t2 = dynamic_cast<T2DTrajectoryBody *>(Obj2);
        if (!t2 || t1->MaterialName() != t2->MaterialName() ||
            t1->Contour2D().Count() != t2->Contour2D().Count() ||
            t1->Trajectory2D().Count() != t2->Trajectory2D().Count())
            return false;
        // The path may lie elsewhere in its plane, so it is compared with transformations allowed;
        // the section below gets no such freedom.
        TContourComparator traj;
        traj.SetCmpContour1(&t1->Trajectory2D());
        traj.SetCmpContour2(&t2->Trajectory2D());
        traj.SetAllowTransform(true);
        if (!traj.Compare())
            return false;
        TContourComparator sect;
        sect.SetCmpContour1(&t1->Contour2D());
        sect.SetCmpContour2(&t2->Contour2D());
        return sect.Compare();
    }
    if (auto *y1 = dynamic_cast<TPyramid3D *>(Obj1)) {
        auto *y2 = dynamic_cast<TPyramid3D *>(Obj2);
        return y2 && y1->MaterialName() == y2->MaterialName() && std::abs(y1->Width() - y2->Width()) <= GeomAccuracy &&
               std::abs(y1->Height() - y2->Height()) <= GeomAccuracy &&
               std::abs(y1->Depth() - y2->Depth()) <= GeomAccuracy;
    }
    // Kinds not handled above are never equal, not even to a like object, so each of them gets a
    // number of its own.
    return false;
}

// Expects the objects to number in FObjects. FArrangedObjs may already hold positioned objects,
// and it grows during the loop, so a later object can match one numbered a moment ago.
void TAutoPositionMaker::Arrange()
{
    std::vector<TObject3D *> group(FObjects->begin(), FObjects->end());
    // The order decides who gets the lower number, so the sorting has to come before any number is
    // drawn.
    OrderPositionObjects(group);
    const int n = int(group.size());
    for (int i = 0; i < n; ++i) {
        TObject3D *obj = group[size_t(i)];
        TObject3D *equal = nullptr;
        // The first equal object wins. If equal objects already carry different positions, the one
        // added earlier passes its position on.
        for (TObject3D *a : *FArrangedObjs)
            if (IsEqual(obj, a)) {
                equal = a;
                break;
            }
        if (equal) {
            SetArtPos(obj, equal->ArtPos());
        } else {
            QString text;
            NextPosition(text);
            // The position is set before AddArranged, which copies it into the taken ones.
            SetArtPos(obj, text);
            AddArranged(obj);
        }
        if (FOnProgress) {
            bool cancel = false;
            // Reported after object i with i itself as the count, so four objects give 0, 25, 50
            // and 75, and 100 is not reached. Cancelling keeps the positions given so far.
            FOnProgress(int(Round(i * 100.0 / n)), cancel);
            if (cancel)
                break;
        }
    }
}

// --- the whole-model numbering ---------------------------------------------------------------

namespace {

using NewArrangePositions::IsGrouped;
using NewArrangePositions::NumericPosition;

// Through every list that is not an assembly.
template <class F>
void Walk(T3DObjectList *List, const F &Visit)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        Visit(o);
        // The assembly itself is visited, but its parts are not: it is numbered as one unit. Other
        // lists are both visited and entered.
        if (o->List() && !dynamic_cast<TFurnAsm *>(o))
            Walk(static_cast<T3DObjectList *>(o), Visit);
    }
}

} // namespace

} // namespace AutoArrangePositions

using namespace AutoArrangePositions;

TFurnModelPositionMaker::TFurnModelPositionMaker(THoleDrilling *AHoles) : TAutoPositionMaker(AHoles) {}

TFurnModelPositionMaker::~TFurnModelPositionMaker() = default;

// The limit is the last number that may be used, and zero or less means no limit. With a limit of
// 9, a start number of 9 passes and 10 throws; ArrangeList turns the exception into a false
// result.
void TFurnModelPositionMaker::CheckLimit()
{
    if (FCurMaxArtPos > 0 && FCurMaxArtPos < FStartNumber)
        throw EArrangePosError(QStringLiteral("Can not generate new position"));
}

void TFurnModelPositionMaker::NextPosition(QString &Text)
{
    // Taken positions are compared as text. The limit is tested at each step, so the search stops
    // as soon as it leaves the allowed range.
    while (IsTaken(QString::number(FStartNumber))) {
        ++FStartNumber;
        CheckLimit();
    }
    // Needed when the loop did not run at all: a free number may still lie above the limit.
    CheckLimit();
    TAutoPositionMaker::NextPosition(Text);
}

// Sorts one object into the positioned or the still unnumbered ones, as the mode asks, and first
// reports conflicts with the objects positioned before it.
void TFurnModelPositionMaker::CollectObject(TObject3D *Obj)
{
    const bool positioned = !Obj->ArtPos().isEmpty();
    // Obj joins FArrangedObjs only after this loop, so a pair is reported once, with the later
    // object attached to the message. That object is the one the correcting button clears.
    if (FArrangeMode != fpmAll && FCheckForWrongArtPos && positioned && FOutput) {
        for (TObject3D *other : *FArrangedObjs) {
            const bool samePos = other->ArtPos() == Obj->ArtPos();
            const bool equal = IsEqual(Obj, other);
            const char *fmt = nullptr;
            if (!samePos && equal)
                fmt = "%s (поз.%s) и %s (поз.%s) [одинаковые]";
            else if (samePos && !equal)
                fmt = "%s (поз.%s) и %s (поз.%s) [разные]";
            if (fmt)
                FOutput->Msg(TranslateFormat(fmt, Obj->Name(), Obj->ArtPos(), other->Name(), other->ArtPos()),
                             imkWarning, Obj);
        }
    }
    // With fpmAll old positions are ignored and don't count as taken, so the numbering begins
    // afresh. With fpmCheck unpositioned objects are dropped, since nothing will be numbered.
    switch (FArrangeMode) {
    case fpmAll: FObjects->Add(Obj); break;
    case fpmNew:
        if (positioned)
            AddArranged(Obj);
        else
            FObjects->Add(Obj);
        break;
    case fpmCheck:
        if (positioned)
            AddArranged(Obj);
        break;
    }
}

// FObjects is only the input of Arrange and is emptied again. FArrangedObjs and FStartNumber are
// kept, so the next group continues after this one and sees its positions.
void TFurnModelPositionMaker::ArrangeGroup(std::vector<TObject3D *> &Group)
{
    FObjects->Clear();
    for (TObject3D *o : Group)
        FObjects->Add(o);
    Arrange();
    FObjects->Clear();
}

// Collects the three groups, works out the number ranges already in use, then numbers group by
// group. Returns false when the range left for the first group is too small.
bool TFurnModelPositionMaker::ArrangeList(T3DObjectList *List)
{
    Clear();
    try {
        // Returns the unnumbered objects that satisfy Pred as a separate vector, because the next
        // collection reuses FObjects. Positioned ones go to FArrangedObjs as a side effect, except
        // with fpmAll.
        auto collect = [&](auto Pred) {
            FObjects->Clear();
            Walk(List, [&](TObject3D *o) {
                if (Pred(o))
                    CollectObject(o);
            });
            std::vector<TObject3D *> g(FObjects->begin(), FObjects->end());
            FObjects->Clear();
            return g;
        };
        std::vector<TObject3D *> bodies = collect(
            [](TObject3D *o) { return dynamic_cast<TSolidBody *>(o) && !dynamic_cast<TModelLimits *>(o); });
        std::vector<TObject3D *> assemblies = collect([](TObject3D *o) { return dynamic_cast<TFurnAsm *>(o) != nullptr; });
        // The group is emptied only after it was collected, so that positions existing on
        // assemblies are still checked and still count as taken. The same holds for fasteners.
        if (!Options.FArrangeAssemblies)
            assemblies.clear();
        std::vector<TObject3D *> fasteners = collect([](TObject3D *o) { return dynamic_cast<TFastener *>(o) != nullptr; });
        if (!Options.FArrangeFasteners)
            fasteners.clear();
        // The conflicts were already reported while collecting, so a check ends here without
        // changing a position.
        if (FArrangeMode == fpmCheck)
            return true;

        // Ranges of the numbers in use, apart for plain and grouped objects. A minimum of 0 means
        // that none was found yet.
        int maxPlain = -1, minPlain = 0, maxGrouped = 0, minGrouped = 0;
        for (TObject3D *o : *FArrangedObjs) {
            const int n = NumericPosition(o->ArtPos());
            // A position without a usable number has no place in a range, but it was put among the
            // taken ones and won't be given again.
            if (n < 1)
                continue;
            if (IsGrouped(o)) {
                maxGrouped = std::max(maxGrouped, n);
                minGrouped = minGrouped == 0 ? n : std::min(minGrouped, n);
            } else {
                maxPlain = std::max(maxPlain, n);
                minPlain = minPlain == 0 ? n : std::min(minPlain, n);
            }
        }
        FStartNumber = Options.FStartArtPos;
        FCurMaxArtPos = maxPlain;
        // Starting at the highest plain number is enough, as NextPosition steps over it when it is
        // taken.
        if (FStartNumber < FCurMaxArtPos)
            FStartNumber = FCurMaxArtPos;
        const bool bodiesFirst = Options.FArrangeObjsFirst;
        if (bodiesFirst) {
            // New bodies must stay below the first grouped number. With bodies at 1 to 5,
            // assemblies from 10 and a start of 1, the bodies get 6 to 9, and one more distinct
            // body makes the method return false. With no grouped numbers the value is -1, which
            // means no limit.
            if (FArrangeMode == fpmNew)
                FCurMaxArtPos = minGrouped - 1;
            ArrangeGroup(bodies);
        } else {
            if (FArrangeMode == fpmNew) {
                // With bodies at 100 to 110, assemblies up to 12 and a start of 1, the limit is 99
                // and the search begins at 12 instead of 110. If no room is left below the bodies,
                // there is no limit and the start stays above them.
                FCurMaxArtPos = minPlain - 1;
                // New assemblies go below the bodies' numbers: from the start
                // or above the assemblies and fittings already numbered.
                if (FCurMaxArtPos >= 1)
                    FStartNumber = std::max(Options.FStartArtPos, maxGrouped);
            }
            ArrangeGroup(assemblies);
        }
        // The gap is added only when the first group had objects to number. If its last number was
        // 24, the start is 25, and a gap of 10 lets the next group begin at 35.
        if (!(bodiesFirst ? bodies : assemblies).empty())
            FStartNumber += Options.FArtPosGap;
        // From here on the numbers are open upwards; only taken ones are skipped.
        FCurMaxArtPos = -1;
        std::vector<TObject3D *> &second = bodiesFirst ? assemblies : bodies;
        ArrangeGroup(second);
        if (!second.empty())
            FStartNumber += Options.FArtPosGap;
        ArrangeGroup(fasteners);
    } catch (const EArrangePosError &) {
        // Positions written before the limit was hit stay on their objects.
        return false;
    }
    return true;
}

// With Undo the numbering runs on the model of its designer, while the holes come from Model, so
// both must be the same model. Without Undo, Model is numbered directly and nothing is recorded.
bool TFurnModelPositionMaker::ArrangePositions(T3DObjectList *Model, TFurnPositionMode Mode,
                                               const TFurnPositionOptions &Options, TUndo3D *Undo,
                                               IActionNotificationWindow *NotifyWnd)
{
    // Declared before the maker, which keeps a pointer to it, and drilled before any comparison
    // needs the holes.
    THoleDrilling drilling;
    drilling.AddFasteners(Model);
    drilling.AddBodies(Model);
    drilling.DrillHoles();
    TMessageList messages;
    TFurnModelPositionMakerWithUndo maker(&drilling);
    maker.Options = Options;
    maker.SetCheckForWrongArtPos(true);
    maker.SetOutput(&messages);
    maker.SetArrangeMode(Mode);
    maker.SetUndo(Undo);
    bool r;
    if (Undo) {
        r = maker.ArrangePos();
    } else {
        r = maker.ArrangeList(Model);
    }
    if (NotifyWnd && !messages.IsEmpty()) {
        NotifyWnd->Clear();
        for (const TInfoMessage &m : messages) {
            auto n = std::make_unique<TActionNotify>(m.Text);
            // The notification gets the UID and not the pointer.
            if (auto *o = dynamic_cast<TObject3D *>(m.Data))
                n->AddObject(o->UID());
            NotifyWnd->Add(std::move(n));
        }
        // The buttons reach the model through the undo's designer, so without an undo they would
        // have nothing to work on. They take UIDs out of the messages, which end with this method.
        if (Undo) {
            NotifyWnd->AddButton(std::make_unique<AutoArrangePositions::TArtPosNotifyButton>(Options, Undo, messages, true));
            NotifyWnd->AddButton(std::make_unique<AutoArrangePositions::TArtPosNotifyButton>(Options, Undo, messages, false));
        }
    }
    return r;
}

// --- with undo -----------------------------------------------------------------------------------

TFurnModelPositionMakerWithUndo::TFurnModelPositionMakerWithUndo(THoleDrilling *AHoles)
    : TFurnModelPositionMaker(AHoles)
{
}

TFurnModelPositionMakerWithUndo::~TFurnModelPositionMakerWithUndo() = default;

// The record is created at the first real change, so a run that changes nothing adds no undo step.
TPropertyChange *TFurnModelPositionMakerWithUndo::UndoOper()
{
    if (!FUndoOp) {
        FUndoOp = std::make_unique<TPropertyChange>(FUndo);
        TObjectProperty prop(&TObj3DArtPosProperty::Instance());
        FUndoOp->SetProp(&prop);
        FRecorded.clear();
    }
    return FUndoOp.get();
}

void TFurnModelPositionMakerWithUndo::SetArtPos(TObject3D *Obj, const QString &Text)
{
    // One record per object and step, holding the position before the step:
    // the undo exchanges the records in order, so a second record would
    // bring back an intermediate value.
    if (Text != Obj->ArtPos() && FUndo && !FRecorded.contains(Obj->UID())) {
        // Has to happen before the base call below, while ArtPos still returns the old text.
        UndoOper()->AddPair(Obj, Variant(Obj->ArtPos()));
        FRecorded.insert(Obj->UID());
    }
    TFurnModelPositionMaker::SetArtPos(Obj, Text);
}

// Runs ArrangeList and closes the undo step, which may already hold changes made through SetArtPos
// before this call.
bool TFurnModelPositionMakerWithUndo::ArrangePos()
{
    bool r = false;
    // Runs on success and on an exception alike, so positions changed before a failure can still
    // be undone. FRecorded is emptied too, so the next step records each object anew.
    auto finish = [&] {
        if (FUndoOp) {
            if (FUndoOp->ObjCount() > 0 && FUndo)
                FUndo->Add(std::move(FUndoOp), TranslateText("Расстановка позиций"));
            FUndoOp.reset();
        }
        FRecorded.clear();
    };
    try {
        r = ArrangeList(FUndo && FUndo->Designer() ? FUndo->Designer()->Model() : nullptr);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return r;
}

// --- buttons ---------------------------------------------------------------------------------------

namespace AutoArrangePositions {

TArtPosNotifyButton::TArtPosNotifyButton(const TFurnPositionOptions &Options, TUndo3D *Undo,
                                         const TMessageList &Errors, bool Correct)
    : TNotifyWindowButton(Correct ? TranslateText("Исправить") : TranslateText("Расставить заново")),
      FUndo(Undo),
      FOptions(Options),
      FCorrect(Correct),
      FErrObjects(std::make_unique<TUIDList>(Undo && Undo->Designer() ? Undo->Designer()->UIDGen() : nullptr))
{
    // Keeps the objects by UID, because the button may be pressed long after the messages are
    // gone.
    for (const TInfoMessage &m : Errors)
        if (auto *o = dynamic_cast<TObject3D *>(m.Data))
            FErrObjects->Add(o->UID());
}

TArtPosNotifyButton::~TArtPosNotifyButton() = default;

// Correcting clears the reported objects and numbers only those without a position; the other
// button numbers everything again.
void TArtPosNotifyButton::Click()
{
    if (!FUndo || !FUndo->Designer())
        return;
    THoleDrilling drilling;
    TFurnModelPositionMakerWithUndo maker(&drilling);
    maker.SetUndo(FUndo);
    TMessageList messages;
    // Goes through the maker, so that clearing and renumbering form one undo step. For equal parts
    // at 3 and 7, the later one was reported: it loses 7 and, in fpmNew mode, takes 3 from its
    // twin.
    if (FCorrect)
        for (int i = 0; i < FErrObjects->Count(); ++i)
            if (TObject3D *o = FErrObjects->GetObject(i))
                maker.SetArtPos(o, QString());
    TModel3D *model = FUndo->Designer()->Model();
    drilling.AddFasteners(model);
    drilling.AddBodies(model);
    drilling.DrillHoles();
    maker.Options = FOptions;
    maker.SetCheckForWrongArtPos(true);
    maker.SetOutput(&messages);
    maker.SetArrangeMode(FCorrect ? fpmNew : fpmAll);
    maker.ArrangePos();
}

} // namespace AutoArrangePositions

// --- panel comparator ----------------------------------------------------------------------------------

TPanelComparator::TPanelComparator(TFurnPanel *APanel1, TFurnPanel *APanel2,
                                   AutoArrangePositions::TAutoPositionMaker *PosMaker)
    : FPanel1(APanel1), FPanel2(APanel2), FOptions(PosMaker ? PosMaker->Options : TFurnPositionOptions{})
{
    // The hole data is looked up once per pair. If either panel has none, HolesMatch lets the pair
    // pass.
    if (PosMaker && PosMaker->Holes()) {
        FDrillInfo1 = PosMaker->Holes()->Bodies.FindBodyInfo(APanel1);
        FDrillInfo2 = PosMaker->Holes()->Bodies.FindBodyInfo(APanel2);
    }
    // The base class searches for a placement of panel 2 on panel 1, turned or mirrored. The
    // overrides below reject placements that fit the outline but not the rest of the panel.
    FCmpContour1 = &APanel1->Contour();
    FCmpContour2 = &APanel2->Contour();
    FAllowTransform = true;
    FAllowMirror = true;
}

namespace {

// Compares layer by layer, so the same plastics in another order are different.
bool PlasticListsEqual(const std::vector<const TFurnPlastic *> &A, const std::vector<const TFurnPlastic *> &B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (A[i]->Material() != B[i]->Material() || A[i]->TextureOrientation() != B[i]->TextureOrientation() ||
            A[i]->Thickness() != B[i]->Thickness())
            return false;
    return true;
}

void SplitPlastics(const TFurnPanel &P, std::vector<const TFurnPlastic *> &Front,
                   std::vector<const TFurnPlastic *> &Back)
{
    for (int i = 0; i < P.Plastics().Count(); ++i) {
        const TFurnPlastic *p = P.Plastics()[i];
        (p->Side() == fpfFront ? Front : Back).push_back(p);
    }
}

// Keeps the order of the panel's list, on which the pairwise comparison in CheckElemPair relies.
std::vector<TFurnButt *> ButtsOn(const TFurnPanel &P, int Index)
{
    std::vector<TFurnButt *> r;
    for (int i = 0; i < P.Butts().Count(); ++i)
        if (P.Butts()[i]->ElemIndex() == Index)
            r.push_back(P.Butts()[i]);
    return r;
}

// Leaves the comparator at its default settings; callers bring both contours into one frame
// beforehand.
bool ContoursEqualPlain(const T2DElemList &A, const T2DElemList &B)
{
    TContourComparator c;
    c.SetCmpContour1(&A);
    c.SetCmpContour2(&B);
    return c.Compare();
}

} // namespace

// Tells in which placements the plastics agree. Front white and back oak against the same gives
// crTrue, against front oak and back white crMirror. If front and back are alike on both panels,
// or bare, the result is crAlways.
TPanelComparator::TCompareResult TPanelComparator::ComparePlastics(const TFurnPanel &P1, const TFurnPanel &P2)
{
    if (P1.Plastics().Count() != P2.Plastics().Count())
        return crFalse;
    std::vector<const TFurnPlastic *> f1, b1, f2, b2;
    SplitPlastics(P1, f1, b1);
    SplitPlastics(P2, f2, b2);
    if (PlasticListsEqual(f1, f2) && PlasticListsEqual(b1, b2))
        return PlasticListsEqual(f1, b1) ? crAlways : crTrue;
    if (PlasticListsEqual(f1, b2) && PlasticListsEqual(b1, f2))
        return crMirror;
    return crFalse;
}

// Cheap checks come first and the contour search last, as numbering compares many pairs. Equal
// counts of edges, cuts or holes only let the pair through; whether they lie in the same places is
// decided during the search.
bool TPanelComparator::Compare()
{
    FReachedContours = false;
    if (FOptions.FComparePanelHoles && FDrillInfo1 && FDrillInfo2 &&
        FDrillInfo1->Holes.Count() != FDrillInfo2->Holes.Count())
        return false;
    if (FPanel1->MaterialName() != FPanel2->MaterialName())
        return false;
    if (FPanel1->Contour().Count() != FPanel2->Contour().Count())
        return false;
    // A panel counts as bent only when it also has a bent contour, which makes the dereferences
    // below valid.
    const bool bent1 = FPanel1->Bent() && FPanel1->BentContour(), bent2 = FPanel2->Bent() && FPanel2->BentContour();
    if (bent1 != bent2)
        return false;
    if (bent1) {
        if (!ContoursEqualPlain(*FPanel1->BentContour(), *FPanel2->BentContour()) ||
            FPanel1->BentDirection() != FPanel2->BentDirection())
            return false;
    }
    if (FOptions.FComparePanelNames && FPanel1->Name().compare(FPanel2->Name(), Qt::CaseInsensitive) != 0)
        return false;
    if (FOptions.FComparePanelThickness && std::abs(FPanel1->Thickness() - FPanel2->Thickness()) >= GeomAccuracy)
        return false;
    if (FOptions.FComparePanelButts && FPanel1->Butts().Count() != FPanel2->Butts().Count())
        return false;
    if (FOptions.FComparePanelCuts && FPanel1->Cuts().Count() != FPanel2->Cuts().Count())
        return false;
    if (FOptions.FComparePanelPlastics && FPanel1->Plastics().Count() != FPanel2->Plastics().Count())
        return false;
    // Kept for CompareContours, because only a concrete placement shows whether the panel is
    // mirrored. With the option off, crAlways disables that check.
    FPlasticComp = FOptions.FComparePanelPlastics ? ComparePlastics(*FPanel1, *FPanel2) : crAlways;
    if (FPlasticComp == crFalse)
        return false;
    FReachedContours = true;
    return TContourComparator::Compare();
}

// Matrix carries panel 2 onto panel 1. The outline is tested first, then whatever depends on the
// placement.
bool TPanelComparator::CompareContours(const T2DElemList &Contour1, const T2DElemList &Contour2,
                                       const T2DMatrix &Matrix)
{
    if (!TContourComparator::CompareContours(Contour1, Contour2, Matrix))
        return false;
    // crMirror demands a reflected placement and crTrue an unreflected one.
    if (FOptions.FComparePanelPlastics && FPlasticComp != crAlways &&
        Matrix.IsReflected() != (FPlasticComp == crMirror))
        return false;
    if (FOptions.FComparePanelTexture &&
        (FPanel1->TextureOrientation() != ftoNone || FPanel2->TextureOrientation() != ftoNone)) {
        if (FPanel1->TextureOrientation() == ftoNone || FPanel2->TextureOrientation() == ftoNone)
            return false;
        // Shows where the x axis goes. After a quarter turn it is (0, 1), so equal orientations
        // fail and different ones pass; after a half turn it is (-1, 0) and the reverse holds.
        const T2DPoint x{Matrix.m11, Matrix.m12};   // (1, 0) as a direction
        if (FPanel1->TextureOrientation() == FPanel2->TextureOrientation()) {
            if (std::abs(x.y) >= GeomAccuracy)
                return false;
        } else if (std::abs(x.x) >= GeomAccuracy) {
            return false;
        }
    }
    if (FOptions.FComparePanelCuts && !CutsMatch(Matrix))
        return false;
    if (FOptions.FComparePanelHoles && !HolesMatch(Matrix))
        return false;
    return true;
}

// Compares the edges on one matched pair of contour elements: Index1 belongs to panel 1, Index2 to
// panel 2.
bool TPanelComparator::CheckElemPair(int Index1, int Index2, const T2DMatrix &Matrix)
{
    if (!FOptions.FComparePanelButts || (FPanel1->Butts().Count() == 0 && FPanel2->Butts().Count() == 0))
        return true;
    const std::vector<TFurnButt *> b1 = ButtsOn(*FPanel1, Index1), b2 = ButtsOn(*FPanel2, Index2);
    if (b1.size() != b2.size())
        return false;
    for (size_t i = 0; i < b1.size(); ++i) {
        TFurnButt *a = b1[i], *b = b2[i];
        if (a->Material() != b->Material() || a->ClipPanel() != b->ClipPanel() || a->ButtType() != b->ButtType() ||
            a->Sign() != b->Sign() || std::abs(a->Thickness() - b->Thickness()) > GeomAccuracy ||
            std::abs(a->Overhung() - b->Overhung()) > GeomAccuracy ||
            std::abs(a->Allowance() - b->Allowance()) > GeomAccuracy || a->CutAssigned() != b->CutAssigned() ||
            (a->Profile() != nullptr) != (b->Profile() != nullptr))
            return false;
        // Both edges have a cut or neither does, as checked above, so b may be read too. An edge
        // with its own cut or profile matches only in an unreflected placement.
        if (a->CutAssigned()) {
            if (Matrix.IsReflected() || !ContoursEqualPlain(a->Cut()->Contour(), b->Cut()->Contour()))
                return false;
        }
        if (a->Profile()) {
            if (Matrix.IsReflected() || !ContoursEqualPlain(*a->Profile(), *b->Profile()))
                return false;
        }
    }
    return true;
}

// The cuts match when their paths coincide under M and their sections agree once the running
// direction and a turned panel are allowed for.
bool TPanelComparator::CutMatch(const TFurnCut &G1, const TFurnCut &G2, const T2DMatrix &M) const
{
    if (G1.CutMode() != G2.CutMode() || G1.CutType() != G2.CutType() || G1.Material() != G2.Material())
        return false;
    T2DElemList traj;
    traj.AddList(G2.Trajectory(), true);
    traj.Transform(M);
    if (!ContoursEqualPlain(G1.Trajectory(), traj))
        return false;
    // Coinciding paths may run in opposite directions, which puts the section on the other side of
    // the path. The start points tell the two cases apart.
    bool sameStart = false;
    if (G1.Trajectory().Count() > 0 && traj.Count() > 0) {
        T2DPoint s1{0, 0}, s2{0, 0};
        G1.Trajectory().First()->PointOn(0, s1);
        traj.First()->PointOn(0, s2);
        sameStart = IsEqualPoints2D(s1, s2);
    }
    T2DTransform mirrorX;
    mirrorX.Scale(-1, 1);
    // A reflection swaps the sides as well, so here the section is flipped when the starts agree;
    // a reversed path cancels the reflection. The depth is also counted from the other face: with
    // a thickness of 16, y = 4 becomes 12.
    if (M.IsReflected()) {
        T2DElemList sect;
        sect.AddList(G1.Contour(), true);
        if (sameStart)
            sect.Transform(mirrorX);
        // y becomes thickness - y.
        sect.Transform(T2DMatrix{1, 0, 0, 0, -1, FPanel1->Thickness()});
        return ContoursEqualPlain(sect, G2.Contour());
    }
    T2DElemList sect;
    sect.AddList(G2.Contour(), true);
    if (!sameStart)
        sect.Transform(mirrorX);
    return ContoursEqualPlain(sect, G1.Contour());
}

bool TPanelComparator::CutsMatch(const T2DMatrix &M) const
{
    const TFurnCutList &c1 = FPanel1->Cuts(), &c2 = FPanel2->Cuts();
    if (c1.Count() == 0 && c2.Count() == 0)
        return true;
    if (c1.Count() != c2.Count())
        return false;
    std::vector<const TFurnCut *> rest;
    for (int i = 0; i < c2.Count(); ++i)
        rest.push_back(c2[i]);
    // The order of the cuts doesn't matter, but each cut of panel 2 is used once. Without the
    // erase, two equal cuts could both match a single one.
    for (int i = 0; i < c1.Count(); ++i) {
        auto it = std::find_if(rest.begin(), rest.end(), [&](const TFurnCut *g) { return CutMatch(*c1[i], *g, M); });
        if (it == rest.end())
            return false;
        rest.erase(it);
    }
    return true;
}

bool TPanelComparator::HoleMatch(const TDrilledHole &H1, const TDrilledHole &H2, const TMatrix4 &M3) const
{
    if (std::abs(H1.Depth - H2.Depth) > GeomAccuracy || std::abs(H1.Radius - H2.Radius) > GeomAccuracy ||
        H1.DrillMode != H2.DrillMode)
        return false;
    // Holes are stored in global coordinates. Each is taken into the frame of its own panel, and
    // those of panel 2 then go through M3 into the frame of panel 1.
    const TMatrix4 inv1 = MatrixInvert(FPanel1->GlobalMatrix()), inv2 = MatrixInvert(FPanel2->GlobalMatrix());
    // A direction must not be shifted, so the image of the origin is subtracted to remove the
    // translation.
    auto dirOf = [](const TVector3d &D, const TMatrix4 &M) {
        return VectorTransform(D, M) - VectorTransform(TVector3d(0, 0, 0), M);
    };
    const TVector3d p1 = VectorTransform(H1.Position, inv1);
    const TVector3d d1 = dirOf(H1.Direction, inv1);
    const TVector3d p2 = VectorTransform(VectorTransform(H2.Position, inv2), M3);
    const TVector3d d2 = dirOf(dirOf(H2.Direction, inv2), M3);
    if (IsEqualVectors(p1, p2) && IsEqualVectors(d1, d2))
        return true;
    // A through hole is the same when drilled from the other face, unless the options say
    // otherwise. Position z = 0 with direction +z and depth 16 equals z = 16 with direction -z,
    // because 16 - 16 = 0 and the reversed direction is +z.
    if (H1.DrillMode != hdmThrough || FOptions.FCompareThroughHolesDir)
        return false;
    return IsEqualVectors(p1, p2 + d2 * H2.Depth) && IsEqualVectors(d1, d2 * -1.0);
}

bool TPanelComparator::HolesMatch(const T2DMatrix &M) const
{
    if (!FDrillInfo1 || !FDrillInfo2)
        return true;
    const TDrillHoleList &h1 = FDrillInfo1->Holes, &h2 = FDrillInfo2->Holes;
    if (h1.Count() == 0 && h2.Count() == 0)
        return true;
    if (h1.Count() != h2.Count())
        return false;
    // Holes are compared in space, so the flat placement is turned into a 3D one here, once for
    // all pairs.
    const TMatrix4 m3 = M.To3DNonReflected(FPanel1->MiddleZ());
    std::vector<const TDrilledHole *> rest;
    for (int i = 0; i < h2.Count(); ++i)
        rest.push_back(h2[i]);
    // Matches in any order and uses each hole once, as CutsMatch does for cuts.
    for (int i = 0; i < h1.Count(); ++i) {
        auto it = std::find_if(rest.begin(), rest.end(),
                               [&](const TDrilledHole *h) { return HoleMatch(*h1[i], *h, m3); });
        if (it == rest.end())
            return false;
        rest.erase(it);
    }
    return true;
}

// --- the drawings' same-part test ------------------------------------------------------------------------

namespace {

// Lets the drawings judge parts by the same IsEqual and options as the numbering, so both agree on
// what the same part is. The maker inside is used only for comparing and numbers nothing.
class TPositionSamePartTest : public ISamePartTest
{
public:
    // Holes is only pointed to, so it must stay alive and be drilled for as long as the test is
    // used.
    TPositionSamePartTest(THoleDrilling *Holes, const TFurnPositionOptions &Options) : FMaker(Holes)
    {
        FMaker.Options = Options;
    }
    bool IsEqual(TObject3D *Obj1, TObject3D *Obj2) override
    {
        try {
            return FMaker.IsEqual(Obj1, Obj2);
        } catch (const EArrangePosError &) {
            return false;
        }
    }

private:
    TFurnModelPositionMaker FMaker;
};

std::unique_ptr<ISamePartTest> MakePositionSamePartTest(THoleDrilling *Holes, const TFurnPositionOptions &Options)
{
    return std::make_unique<TPositionSamePartTest>(Holes, Options);
}

} // namespace

// Registers the factory and not a finished test, so each test is made with the holes and options
// of its caller.
void RegisterPositionSamePartTest() noexcept
{
    RegisterSamePartTest(&MakePositionSamePartTest);
}
