/*
 * Gives the objects of a model their position texts so that objects with matching hashes share
 * one, and reports pairs whose positions and likeness disagree. The static ArrangePositions
 * functions prepare the drilling and a TAutoPositionMaker, whose Run splits the list into bodies,
 * assemblies and fasteners and passes each group to ArrangeGroup. FPositions maps hash values to
 * positions and FTaken holds the reserved ones, so existing positions must be collected before new
 * ones are given out. Reported pairs can be shown in a notification window, with buttons that
 * start another run.
 */
#include "tools/NewArrangePositions.h"

#include "core/Localization.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/SysUtils.h"

#include <QSet>

#include <algorithm>
#include <map>

TArrangeMessageList::~TArrangeMessageList() = default;

// The message holds plain object pointers, so it is of use only while both objects exist.
void TArrangeMessageList::Msg(const QString &AMsg, TObject3D *Object1, TObject3D *Object2)
{
    auto m = std::make_unique<TArrangeMessage>();
    m->Text = AMsg;
    m->Obj1 = Object1;
    m->Obj2 = Object2;
    FItems.push_back(std::move(m));
}

// --- ordering ------------------------------------------------------------------------

double PositionVolume(const TObject3D *Obj)
{
    if (!dynamic_cast<const TSolidBody *>(Obj))
        return 0;
    const TVector3d s = Obj->GSize();
    return s.x * s.y * s.z;
}

// Bodies are grouped by material, the material with the largest single part first, then by name,
// and by falling volume within a material. If oak has parts of 5 and 1 and pine one of 3, the
// order is oak 5, oak 1, pine 3. Objects that are not solid bodies count as volume 0.
void OrderPositionObjects(std::vector<TObject3D *> &Group)
{
    std::unordered_map<const TObject3D *, double> volume;
    std::map<QString, double> materialVolume;
    for (TObject3D *o : Group) {
        if (auto *b = dynamic_cast<TSolidBody *>(o)) {
            const double v = PositionVolume(b);
            volume[o] = v;
            double &m = materialVolume[b->MaterialName()];
            m = std::max(m, v);
        } else {
            volume[o] = 0;
        }
    }
    // Only solid bodies get an entry, so the comparison below takes the presence of a key as its
    // test for a body.
    std::unordered_map<const TObject3D *, QString> material;
    for (TObject3D *o : Group)
        if (auto *b = dynamic_cast<TSolidBody *>(o))
            material[o] = b->MaterialName();
    // Stable: equal parts keep the order of the model.
    std::stable_sort(Group.begin(), Group.end(), [&](TObject3D *a, TObject3D *b) {
        const bool sa = material.count(a) != 0, sb = material.count(b) != 0;
        if (sa && sb) {
            const QString &ma = material[a], &mb = material[b];
            const int r = CompareValue(materialVolume[ma], materialVolume[mb], GeomAccuracy);
            if (r != 0)
                return r > 0;
            if (ma != mb)
                return ma < mb;
        }
        const int r = CompareValue(volume[a], volume[b], GeomAccuracy);
        return r > 0;
    });
}

namespace NewArrangePositions {

// Accepts whole decimal numbers from 1 up: "12" and "012" give 12, while "01.02", "-3" and an
// empty text give 0.
int NumericPosition(const QString &Pos)
{
    bool ok = false;
    const int n = Pos.toInt(&ok);
    return ok && n >= 1 ? n : 0;
}

bool IsGrouped(const TObject3D *Obj)
{
    return dynamic_cast<const TFastener *>(Obj) || dynamic_cast<const TFurnAsm *>(Obj);
}

namespace {

void CollectModel(T3DObjectList *List, std::vector<TObject3D *> &Out)
{
    // Parents come before their children. Unlike FillArrangeListFromObjectList, this also enters
    // furniture assemblies.
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        Out.push_back(o);
        if (o->List())
            CollectModel(static_cast<T3DObjectList *>(o), Out);
    }
}

} // namespace

TAutoPositionMaker::TAutoPositionMaker(THoleDrilling *Drilling, TAppEnvironment *Environment)
    : FHasher(std::make_unique<THashCalculator>(Environment)),
      FObjects(std::make_unique<TList3D>()),
      FArrangedObjs(std::make_unique<TList3D>())
{
    // The drilling is not owned here; the caller must keep it alive while hashes are being
    // computed.
    FHasher->FDrilling = Drilling;
    FOptions.SetDefault();
}

TAutoPositionMaker::~TAutoPositionMaker() = default;

void TAutoPositionMaker::SetOptions(const TFurnPositionOptions &Value)
{
    FOptions = Value;
    // The hasher works with its own copy of the settings. Hashes already cached are not
    // recomputed, so the options have to be set before the first one is taken.
    FHasher->Settings().Assign(Value);
}

const TObjectHash &TAutoPositionMaker::ObjectHash(TObject3D *Obj)
{
    auto it = FObjectHashes.find(Obj);
    if (it == FObjectHashes.end())
        it = FObjectHashes.emplace(Obj, FHasher->Hash(Obj)).first;
    return it->second;
}

bool TAutoPositionMaker::IsIdentical(TObject3D *A, TObject3D *B)
{
    // Copied, because the second ObjectHash call may insert into the cache that the first result
    // refers to.
    const TObjectHash a = ObjectHash(A);
    return HashesIdentical(a, ObjectHash(B));
}

void TAutoPositionMaker::Assign(TObject3D *Obj, const QString &Pos)
{
    // The object is registered before the change, so that undo can record its old position. FUndo
    // is null when there is no undo or when Arrange has registered the whole model.
    if (FUndo)
        FUndo->Changing(Obj);
    Obj->SetArtPos(Pos);
}

void TAutoPositionMaker::AddArranged(TObject3D *Obj)
{
    FArrangedObjs->Add(Obj);
    FTaken.insert(Obj->ArtPos());
}

QString TAutoPositionMaker::NextFreeNumber()
{
    // With FStartNumber 5 and "5" and "6" taken, this returns "7" and leaves 8. The result need
    // not enter FTaken, since the counter has already moved past it.
    while (FTaken.contains(QString::number(FStartNumber)))
        ++FStartNumber;
    const QString r = QString::number(FStartNumber);
    ++FStartNumber;
    return r;
}

QString TAutoPositionMaker::FreeSiblingPosition(TObject3D *Obj, const QString &Prefix, int Digits)
{
    T3DObjectList *owner = Obj->Owner();
    // Tries 1, 2, 3 and so on until no other child of the same owner has the text. With prefix
    // "001." and two digits, a sibling at "001.01" leads to "001.02". The digits are a minimum
    // width, so 100 is written in full. Without an owner, the first candidate is taken.
    for (int n = 1;; ++n) {
        const QString text = Prefix + QStringLiteral("%1").arg(n, Digits, 10, QLatin1Char('0'));
        bool used = false;
        if (owner)
            for (int i = 0; i < owner->Count() && !used; ++i) {
                TObject3D *s = owner->GetObjectByIndex(i);
                used = s != Obj && s->ArtPos() == text;
            }
        if (!used)
            return text;
    }
}

QString TAutoPositionMaker::ContainerPosition(TObject3D *Obj)
{
    return FreeSiblingPosition(Obj, QString(), 3);
}

QString TAutoPositionMaker::PartPosition(TObject3D *Obj)
{
    QString prefix;
    TModel3D *model = Obj->Model();
    // Walks from the direct owner outwards and puts each position in front, stopping at the model.
    // A part in container "002" inside container "001" gets the prefix "001.002." and, if free,
    // the position "001.002.01". Owners without a position are skipped, so containers must be
    // numbered first.
    for (T3DObjectList *o = Obj->Owner(); o && static_cast<TObject3D *>(o) != static_cast<TObject3D *>(model);
         o = o->Owner())
        if (!o->ArtPos().isEmpty())
            prefix = o->ArtPos() + QLatin1Char('.') + prefix;
    return FreeSiblingPosition(Obj, prefix, 2);
}

void TAutoPositionMaker::CollectObject(TObject3D *Obj, bool ModelObject)
{
    const bool positioned = !Obj->ArtPos().isEmpty();
    // Obj is compared only with objects arranged before it, so the two orders of a pair do not
    // both get reported. In apmAll the check is pointless, as Run has just cleared the positions.
    if (FArrangeMode != apmAll && FCheckForWrongArtPos && positioned && !ModelObject && FOutput) {
        for (TObject3D *other : *FArrangedObjs) {
            if (other == Obj)
                continue;
            const bool samePos = other->ArtPos() == Obj->ArtPos();
            const bool identical = IsIdentical(Obj, other);
            const char *fmt = nullptr;
            if (!samePos && identical)
                fmt = "%s (поз.%s) и %s (поз.%s) [одинаковые]";
            else if (samePos && !identical)
                fmt = "%s (поз.%s) и %s (поз.%s) [разные]";
            if (fmt)
                FOutput->Msg(TranslateFormat(fmt, Obj->Name(), Obj->ArtPos(), other->Name(), other->ArtPos()), Obj,
                             other);
        }
    }
    // Objects in FObjects wait for a number, while those passed to AddArranged keep theirs and
    // reserve it. ModelObject marks objects from the scan of the whole model, which may reserve a
    // position but never receive one.
    switch (FArrangeMode) {
    case apmAll:
        if (!ModelObject)
            FObjects->Add(Obj);
        else if (positioned)
            AddArranged(Obj);
        break;
    case apmNew:
        if (positioned)
            AddArranged(Obj);
        else if (!ModelObject)
            FObjects->Add(Obj);
        break;
    // Nothing is queued for numbering in this mode; only the comparison above matters.
    case apmCheck:
        if (positioned)
            AddArranged(Obj);
        break;
    }
}

void TAutoPositionMaker::OrderObjects(std::vector<TObject3D *> &Group)
{
    OrderPositionObjects(Group);
}

void TAutoPositionMaker::ArrangeGroup(std::vector<TObject3D *> &Group)
{
    OrderObjects(Group);
    for (TObject3D *obj : Group) {
        const TObjectHash h = ObjectHash(obj);
        bool found = false;
        // An object has several hash values, and the first one known in FPositions decides. If an
        // object with values 11 and 12 got "5", a later one with 12 and 13 takes "5" as well, and
        // 13 is not recorded.
        for (int64_t v : h) {
            const auto it = FPositions.find(v);
            if (it != FPositions.end()) {
                Assign(obj, it->second);
                AddArranged(obj);
                found = true;
                break;
            }
        }
        if (!found) {
            const QString pos = FOptions.FRecursivePositions ? PartPosition(obj) : NextFreeNumber();
            Assign(obj, pos);
            // emplace keeps an existing entry, so a hash value stays with the first position it
            // was given.
            for (int64_t v : h)
                FPositions.emplace(v, pos);
        }
        if (FOnProgress) {
            bool cancel = false;
            // Reports the share finished before this object: four objects give 0, 25, 50 and 75.
            // The total is the length of the whole list, so it includes objects that get no
            // number.
            FOnProgress(int(Round(FArrangedCount * 100.0 / std::max(FObjectsCount, 1))), cancel);
            ++FArrangedCount;
            if (cancel)
                break;
        }
    }
}

void TAutoPositionMaker::Run(const TList3D &List)
{
    FArrangedObjs->Clear();
    FTaken.clear();
    FObjects->Clear();
    FArrangedCount = 0;
    FObjectsCount = List.Count();
    // Cleared before anything is collected, otherwise the old numbers would be reserved and the
    // numbering could not start afresh.
    if (FArrangeMode == apmAll)
        for (TObject3D *o : List)
            o->SetArtPos(QString());
    // Containers come before parts because PartPosition builds its prefix from their positions.
    if (FOptions.FRecursivePositions)
        for (TObject3D *o : List)
            if (o->List())
                o->SetArtPos(ContainerPosition(o));
    for (TObject3D *o : List)
        if (dynamic_cast<TSolidBody *>(o) && !dynamic_cast<TModelLimits *>(o))
            CollectObject(o, false);
    // At this point FArrangedObjs holds only bodies from List, and only these lend their positions
    // to identical parts. Objects collected further down reserve their numbers but do not enter
    // FPositions here.
    for (TObject3D *o : *FArrangedObjs)
        for (int64_t v : ObjectHash(o))
            FPositions.emplace(v, o->ArtPos());
    // Reserves the positions of the entire model, so that parts outside List do not have their
    // numbers given out again.
    if (FOptions.FContinueNumeration && List.Count() > 0 && List[0]->Model()) {
        std::vector<TObject3D *> all;
        CollectModel(List[0]->Model(), all);
        for (TObject3D *o : all)
            CollectObject(o, true);
    }
    // FObjects is a shared buffer that CollectObject fills; each pass copies it out and clears it
    // for the next kind of object.
    std::vector<TObject3D *> bodies(FObjects->begin(), FObjects->end());
    FObjects->Clear();
    for (TObject3D *o : List)
        if (dynamic_cast<TFurnAsm *>(o))
            CollectObject(o, false);
    std::vector<TObject3D *> assemblies;
    // Assemblies are collected even when this option is off, so they are still checked and their
    // positions reserved; they just get no new ones.
    if (FOptions.FArrangeAssemblies)
        assemblies.assign(FObjects->begin(), FObjects->end());
    FObjects->Clear();
    for (TObject3D *o : List)
        if (dynamic_cast<TFastener *>(o))
            CollectObject(o, false);
    std::vector<TObject3D *> fasteners;
    if (FOptions.FArrangeFasteners)
        fasteners.assign(FObjects->begin(), FObjects->end());
    FObjects->Clear();

    FStartNumber = FOptions.FStartArtPos;
    int largest = 0;
    for (TObject3D *o : *FArrangedObjs)
        if (!IsGrouped(o))
            largest = std::max(largest, NumericPosition(o->ArtPos()));
    // Numbering continues after the largest number found. With a start of 1 and parts at 3 and 7
    // it is set to 7, which is taken, so the first new number is 8. Assemblies and fasteners do
    // not raise the start, but their positions remain reserved.
    if (largest > FStartNumber)
        FStartNumber = largest;

    // The messages were already written while collecting, so a check ends before any number is
    // assigned.
    if (FArrangeMode == apmCheck)
        return;
    std::vector<TObject3D *> *first = FOptions.FArrangeObjsFirst ? &bodies : &assemblies;
    std::vector<TObject3D *> *second = FOptions.FArrangeObjsFirst ? &assemblies : &bodies;
    for (std::vector<TObject3D *> *g : {first, second}) {
        ArrangeGroup(*g);
        // The gap separates the groups: if bodies used 1 to 5 and the gap is 10, assemblies start
        // at 16. An empty group adds none.
        if (!g->empty())
            FStartNumber += FOptions.FArtPosGap;
    }
    ArrangeGroup(fasteners);
}

bool TAutoPositionMaker::Arrange(const TList3D &List, TUndo3D *Undo)
{
    if (List.Count() == 0)
        return true;
    if (Undo)
        Undo->BeginOper(TranslateText("Расстановка позиций"));
    bool result = true;
    try {
        FUndo = nullptr;
        if (Undo) {
            // Run clears all positions directly, without Assign, so the model is registered as a
            // whole beforehand. In the other modes Assign registers each object as it changes.
            if (FArrangeMode == apmAll) {
                if (TModel3D *m = List[0]->Model())
                    Undo->RecursiveChanging(m);
            } else {
                FUndo = Undo;
            }
        }
        Run(List);
    } catch (const EArrangePositionError &) {
        result = false;
    } catch (...) {
        // Other exceptions go on to the caller, but the undo operation must be closed first, since
        // each BeginOper needs its EndOper.
        FUndo = nullptr;
        if (Undo)
            Undo->EndOper();
        throw;
    }
    FUndo = nullptr;
    if (Undo)
        Undo->EndOper();
    return result;
}

void TAutoPositionMaker::FillArrangeListFromObjectList(const T3DObjectList *SourceList, TList3D &DestList)
{
    // An assembly is added to the list by its owner's pass, but the recursive call returns here,
    // so its contents are not numbered separately.
    if (!SourceList || dynamic_cast<const TFurnAsm *>(SourceList))
        return;
    for (int i = 0; i < SourceList->Count(); ++i) {
        TObject3D *o = SourceList->GetObjectByIndex(i);
        DestList.Add(o);
        if (o->List())
            FillArrangeListFromObjectList(static_cast<const T3DObjectList *>(o), DestList);
    }
}

bool TAutoPositionMaker::ArrangePositions(T3DObjectList *Model, const TFurnPositionOptions &Options,
                                          TArrangePositionMode ArrangeMode, TUndo3D *Undo,
                                          TArrangeMessageList *Output)
{
    TList3D list;
    FillArrangeListFromObjectList(Model, list);
    return ArrangePositions(list, Options, ArrangeMode, Undo, Output);
}

bool TAutoPositionMaker::ArrangePositions(const TList3D &List, const TFurnPositionOptions &Options,
                                          TArrangePositionMode ArrangeMode, TUndo3D *Undo,
                                          TArrangeMessageList *Output)
{
    if (List.Count() == 0)
        return true;
    // Covers the whole model rather than just List, and must be complete before the maker takes
    // its first hash. Declared before maker, it also outlives the hasher that points to it.
    THoleDrilling drilling;
    if (TModel3D *m = List[0]->Model()) {
        drilling.AddBodies(m);
        drilling.AddFasteners(m);
        drilling.DrillHoles();
    }
    TAutoPositionMaker maker(&drilling, List[0]->DS() ? List[0]->DS()->Environment() : nullptr);
    maker.SetArrangeMode(ArrangeMode);
    maker.SetOptions(Options);
    maker.SetOutput(Output);
    maker.SetCheckForWrongArtPos(true);
    return maker.Arrange(List, Undo);
}

bool TAutoPositionMaker::ArrangePositions(const TList3D &List, const TFurnPositionOptions &Options,
                                          TArrangePositionMode ArrangeMode, IActionNotificationWindow *NotifyWnd,
                                          TUndo3D *Undo)
{
    TArrangeMessageList messages;
    const bool r = ArrangePositions(List, Options, ArrangeMode, Undo, &messages);
    if (NotifyWnd && messages.Count() > 0) {
        NotifyWnd->Clear();
        for (int i = 0; i < messages.Count(); ++i) {
            const TArrangeMessage *m = messages.Items(i);
            auto n = std::make_unique<TActionNotify>(m->Text);
            for (TObject3D *o : {m->Obj1, m->Obj2})
                if (o)
                    n->AddObject(o->UID());
            NotifyWnd->Add(std::move(n));
        }
        // The buttons work through the undo object, so without one only the messages are shown.
        // The first button renumbers the objects named in messages, the second everything in List.
        if (Undo) {
            NotifyWnd->AddButton(std::make_unique<TArtPosNotifyButton>(Options, Undo, messages, true, List));
            NotifyWnd->AddButton(std::make_unique<TArtPosNotifyButton>(Options, Undo, messages, false, List));
        }
    }
    return r;
}

// --- buttons -------------------------------------------------------------------------------

TArtPosNotifyButton::TArtPosNotifyButton(const TFurnPositionOptions &Options, TUndo3D *Undo,
                                         const TArrangeMessageList &Errors, bool Correct, const TList3D &CheckList)
    : TNotifyWindowButton(Correct ? TranslateText("Исправить") : TranslateText("Расставить заново")),
      FUndo(Undo),
      FOptions(Options),
      FCorrect(Correct)
{
    // The button keeps UIDs instead of pointers, because it is clicked later, when the message
    // list is gone and objects may have been deleted.
    TUIDGenerator *gen = Undo && Undo->Designer() ? Undo->Designer()->UIDGen() : nullptr;
    FCheckList = std::make_unique<TUIDList>(gen);
    FErrObjects = std::make_unique<TUIDList>(gen);
    for (int i = 0; i < Errors.Count(); ++i)
        for (TObject3D *o : {Errors.Items(i)->Obj1, Errors.Items(i)->Obj2})
            if (o && FErrObjects->IndexOf(o->UID()) < 0)
                FErrObjects->Add(o->UID());
    for (TObject3D *o : CheckList)
        FCheckList->Add(o->UID());
}

TArtPosNotifyButton::~TArtPosNotifyButton() = default;

void TArtPosNotifyButton::Click()
{
    // Objects named in the messages lose their positions, so the apmNew run below numbers exactly
    // these and any others without one. UIDs that yield no object are skipped.
    if (FCorrect)
        for (int i = 0; i < FErrObjects->Count(); ++i)
            if (TObject3D *o = FErrObjects->GetObject(i))
                o->SetArtPos(QString());
    TList3D list;
    for (int i = 0; i < FCheckList->Count(); ++i)
        if (TObject3D *o = FCheckList->GetObject(i))
            list.Add(o);
    // Passing the undo object fourth selects the overload without a window. The null output also
    // turns off the comparison in CollectObject, so a click produces no new messages.
    TAutoPositionMaker::ArrangePositions(list, FOptions, FCorrect ? apmNew : apmAll, FUndo, nullptr);
}

} // namespace NewArrangePositions
