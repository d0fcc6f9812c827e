// Position numbering by fingerprints: identical parts share one position,
// different parts get different ones. A run numbers afresh, fills in only the
// parts without a position, or only checks the positions and reports the
// conflicts. Bodies, assemblies and fittings are numbered as separate groups
// with a gap between them, the bulkiest materials and parts first; positions
// are plain numbers or, hierarchically, the owning blocks' positions joined
// by dots.
#pragma once

#include "core/Options3D.h"
#include "editing/ActionNotify.h"
#include "platform/SysUtils.h"
#include "tools/Hashing3D.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class THoleDrilling;
class TList3D;
class TObject3D;
class T3DObjectList;
class TUIDList;
class TUndo3D;

enum TArrangePositionMode { apmAll, apmNew, apmCheck };

// The percentage done; setting Cancel stops the group being numbered.
using TArrangeProgressEvent = std::function<void(int Progress, bool &Cancel)>;

class TArrangeMessage
{
public:
    QString Text;
    TObject3D *Obj1 = nullptr;   // not owned
    TObject3D *Obj2 = nullptr;   // not owned
};

class TArrangeMessageList
{
public:
    TArrangeMessageList() = default;
    virtual ~TArrangeMessageList();
    TArrangeMessageList(const TArrangeMessageList &) = delete;
    TArrangeMessageList &operator=(const TArrangeMessageList &) = delete;

    virtual void Msg(const QString &AMsg, TObject3D *Object1, TObject3D *Object2);
    int Count() const noexcept { return int(FItems.size()); }
    TArrangeMessage *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TArrangeMessage>> FItems;
};

// Ends a numbering run; Arrange answers false.
class EArrangePositionError : public Exception
{
public:
    using Exception::Exception;
};

namespace NewArrangePositions {

// A position text that reads as an integer of at least 1, else 0.
int NumericPosition(const QString &Pos);
// Fasteners and assemblies are numbered in groups of their own.
bool IsGrouped(const TObject3D *Obj);

class TAutoPositionMaker
{
public:
    // The drilling (holes already drilled) gives the holes of each body; may be null.
    explicit TAutoPositionMaker(THoleDrilling *Drilling, TAppEnvironment *Environment = nullptr);
    ~TAutoPositionMaker();
    TAutoPositionMaker(const TAutoPositionMaker &) = delete;
    TAutoPositionMaker &operator=(const TAutoPositionMaker &) = delete;

    const TFurnPositionOptions &Options() const noexcept { return FOptions; }
    // Also sets the comparison switches of the fingerprints.
    void SetOptions(const TFurnPositionOptions &Value);
    TArrangePositionMode ArrangeMode() const noexcept { return FArrangeMode; }
    void SetArrangeMode(TArrangePositionMode Value) noexcept { FArrangeMode = Value; }
    bool CheckForWrongArtPos() const noexcept { return FCheckForWrongArtPos; }
    void SetCheckForWrongArtPos(bool Value) noexcept { FCheckForWrongArtPos = Value; }
    TArrangeMessageList *Output() const noexcept { return FOutput; }
    void SetOutput(TArrangeMessageList *Value) noexcept { FOutput = Value; }
    const TArrangeProgressEvent &OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(TArrangeProgressEvent Value) { FOnProgress = std::move(Value); }
    int StartNumber() const noexcept { return FStartNumber; }
    const TList3D &ArrangedObjs() const noexcept { return *FArrangedObjs; }
    THashCalculator &Hasher() noexcept { return *FHasher; }

    // Numbers the objects of List; false when EArrangePositionError ended the run.
    bool Arrange(const TList3D &List, TUndo3D *Undo);

    // SourceList's subtree in order; an assembly is added but not entered.
    static void FillArrangeListFromObjectList(const T3DObjectList *SourceList, TList3D &DestList);
    static bool ArrangePositions(T3DObjectList *Model, const TFurnPositionOptions &Options,
                                 TArrangePositionMode ArrangeMode, TUndo3D *Undo, TArrangeMessageList *Output);
    static bool ArrangePositions(const TList3D &List, const TFurnPositionOptions &Options,
                                 TArrangePositionMode ArrangeMode, TUndo3D *Undo, TArrangeMessageList *Output);
    // Lists the conflicts in NotifyWnd (when given) with the two buttons that
    // renumber; the buttons need an undo history and are left out without one.
    static bool ArrangePositions(const TList3D &List, const TFurnPositionOptions &Options,
                                 TArrangePositionMode ArrangeMode, IActionNotificationWindow *NotifyWnd,
                                 TUndo3D *Undo);

    // The fingerprint of Obj, computed once per maker.
    const TObjectHash &ObjectHash(TObject3D *Obj);
    bool IsIdentical(TObject3D *A, TObject3D *B);

private:
    void Run(const TList3D &List);
    void CollectObject(TObject3D *Obj, bool ModelObject);
    void OrderObjects(std::vector<TObject3D *> &Group);
    void ArrangeGroup(std::vector<TObject3D *> &Group);
    void Assign(TObject3D *Obj, const QString &Pos);
    QString NextFreeNumber();
    QString PartPosition(TObject3D *Obj);
    QString ContainerPosition(TObject3D *Obj);
    QString FreeSiblingPosition(TObject3D *Obj, const QString &Prefix, int Digits);
    void AddArranged(TObject3D *Obj);

    std::unique_ptr<THashCalculator> FHasher;
    std::unordered_map<int64_t, QString> FPositions;
    std::unordered_map<const TObject3D *, TObjectHash> FObjectHashes;
    TFurnPositionOptions FOptions{};
    TArrangePositionMode FArrangeMode = apmAll;
    std::unique_ptr<TList3D> FObjects;
    std::unique_ptr<TList3D> FArrangedObjs;
    // The positions of FArrangedObjs.
    QSet<QString> FTaken;
    TArrangeMessageList *FOutput = nullptr;
    int FStartNumber = 1;
    TArrangeProgressEvent FOnProgress;
    bool FCheckForWrongArtPos = false;
    int FArrangedCount = 0;
    int FObjectsCount = 0;
    TUndo3D *FUndo = nullptr;
};

// "Исправить" (Correct) clears the conflicting positions and numbers the
// parts without one; "Расставить заново" numbers everything afresh.
class TArtPosNotifyButton : public TNotifyWindowButton
{
public:
    TArtPosNotifyButton(const TFurnPositionOptions &Options, TUndo3D *Undo, const TArrangeMessageList &Errors,
                        bool Correct, const TList3D &CheckList);
    ~TArtPosNotifyButton() override;
    void Click() override;

private:
    TUndo3D *FUndo;
    std::unique_ptr<TUIDList> FCheckList;
    TFurnPositionOptions FOptions;
    bool FCorrect;
    std::unique_ptr<TUIDList> FErrObjects;
};

} // namespace NewArrangePositions

// The volume of the local box of a solid body (0 for other objects).
double PositionVolume(const TObject3D *Obj);
// Bodies first by the largest volume of their material, then by material
// name, then by their own volume; others by their own volume.
void OrderPositionObjects(std::vector<TObject3D *> &Group);
