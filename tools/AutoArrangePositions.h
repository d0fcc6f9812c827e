// Position numbering by direct comparison: a new part takes the position of
// the first numbered part it equals, or the next free number. Panels are
// compared by the panel comparator (outline, bands, coverings, texture,
// grooves and holes under the transformation that lays one outline onto the
// other), other bodies by their outlines, assemblies and fittings by name.
// The drawing objects ask a TFurnModelPositionMaker whether a stored object
// still equals a model object.
#pragma once

#include "core/MessageList.h"
#include "core/Options3D.h"
#include "editing/ActionNotify.h"
#include "geometry/ContourCompare2d.h"
#include "platform/SysUtils.h"
#include "tools/NewArrangePositions.h"

#include <QSet>
#include <QString>

#include <memory>

class TBodyDrillInfo;
class TFurnCut;
class TFurnPanel;
class TDrilledHole;
class THoleDrilling;
class TList3D;
class TObject3D;
class T3DObjectList;
class TPropertyChange;
class TUIDList;
class TUndo3D;

enum TFurnPositionMode { fpmAll, fpmNew, fpmCheck };

// "Can not generate new position".
class EArrangePosError : public Exception
{
public:
    using Exception::Exception;
};

namespace AutoArrangePositions {

class TAutoPositionMaker
{
public:
    explicit TAutoPositionMaker(THoleDrilling *AHoles);
    virtual ~TAutoPositionMaker();
    TAutoPositionMaker(const TAutoPositionMaker &) = delete;
    TAutoPositionMaker &operator=(const TAutoPositionMaker &) = delete;

    const TList3D &ArrangedObjs() const noexcept { return *FArrangedObjs; }
    const TList3D &Objs() const noexcept { return *FObjects; }
    int StartNumber() const noexcept { return FStartNumber; }
    void SetStartNumber(int Value) noexcept { FStartNumber = Value; }
    const TArrangeProgressEvent &OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(TArrangeProgressEvent Value) { FOnProgress = std::move(Value); }
    THoleDrilling *Holes() const noexcept { return FHoles; }
    void SetHoles(THoleDrilling *Value) noexcept { FHoles = Value; }

    TFurnPositionOptions Options{};

    // Empties both lists, the next number is 1.
    void Clear();
    // Numbers the objects of Objs.
    void Arrange();

    virtual void NextPosition(QString &Text);
    virtual void SetArtPos(TObject3D *Obj, const QString &Text);
    virtual bool IsEqual(TObject3D *Obj1, TObject3D *Obj2);

    // How many panel pairs reached the outline search (the cheap tests passed).
    int ContourSearches() const noexcept { return FContourSearches; }
    int PanelPairs() const noexcept { return FPanelPairs; }

protected:
    void AddArranged(TObject3D *Obj);
    bool IsTaken(const QString &Pos) const { return FTaken.contains(Pos); }

    std::unique_ptr<TList3D> FArrangedObjs;
    std::unique_ptr<TList3D> FObjects;
    int FStartNumber = 1;
    TArrangeProgressEvent FOnProgress;
    THoleDrilling *FHoles;

private:
    bool ExtrusionsEqual(TObject3D *Obj1, TObject3D *Obj2);
    QSet<QString> FTaken;
    int FContourSearches = 0;
    int FPanelPairs = 0;
};

} // namespace AutoArrangePositions

class TFurnModelPositionMaker : public AutoArrangePositions::TAutoPositionMaker
{
public:
    explicit TFurnModelPositionMaker(THoleDrilling *AHoles);
    ~TFurnModelPositionMaker() override;

    TFurnPositionMode ArrangeMode() const noexcept { return FArrangeMode; }
    void SetArrangeMode(TFurnPositionMode Value) noexcept { FArrangeMode = Value; }
    bool CheckForWrongArtPos() const noexcept { return FCheckForWrongArtPos; }
    void SetCheckForWrongArtPos(bool Value) noexcept { FCheckForWrongArtPos = Value; }
    bool ArrangeAssemblies() const noexcept { return FArrangeAssemblies; }
    void SetArrangeAssemblies(bool Value) noexcept { FArrangeAssemblies = Value; }
    TMessageList *Output() const noexcept { return FOutput; }
    void SetOutput(TMessageList *Value) noexcept { FOutput = Value; }

    void NextPosition(QString &Text) override;
    // Numbers the bodies, assemblies and fittings below List; false when no
    // new position could be made (the positions given so far stay).
    bool ArrangeList(T3DObjectList *List);

    static bool ArrangePositions(T3DObjectList *Model, TFurnPositionMode Mode, const TFurnPositionOptions &Options,
                                 TUndo3D *Undo, IActionNotificationWindow *NotifyWnd);

protected:
    void CollectObject(TObject3D *Obj);
    void ArrangeGroup(std::vector<TObject3D *> &Group);
    void CheckLimit();

    TFurnPositionMode FArrangeMode = fpmAll;
    bool FCheckForWrongArtPos = false;
    bool FArrangeAssemblies = true;
    TMessageList *FOutput = nullptr;
    // The highest number a new position may take; 0 or less: no limit.
    int FCurMaxArtPos = -1;
};

// Every position change of one run is one undo step "Расстановка позиций".
class TFurnModelPositionMakerWithUndo : public TFurnModelPositionMaker
{
public:
    explicit TFurnModelPositionMakerWithUndo(THoleDrilling *AHoles);
    ~TFurnModelPositionMakerWithUndo() override;

    TUndo3D *Undo() const noexcept { return FUndo; }
    void SetUndo(TUndo3D *Value) noexcept { FUndo = Value; }
    TPropertyChange *UndoOper();

    // Records the old position (once per object and step), then sets it.
    void SetArtPos(TObject3D *Obj, const QString &Text) override;
    bool ArrangePos();

private:
    TUndo3D *FUndo = nullptr;
    std::unique_ptr<TPropertyChange> FUndoOp;
    QSet<int> FRecorded;
};

namespace AutoArrangePositions {

class TArtPosNotifyButton : public TNotifyWindowButton
{
public:
    TArtPosNotifyButton(const TFurnPositionOptions &Options, TUndo3D *Undo, const TMessageList &Errors, bool Correct);
    ~TArtPosNotifyButton() override;
    void Click() override;

private:
    TUndo3D *FUndo;
    TFurnPositionOptions FOptions;
    bool FCorrect;
    std::unique_ptr<TUIDList> FErrObjects;
};

} // namespace AutoArrangePositions

// Installs TFurnModelPositionMaker as the same-part test of the drawings.
void RegisterPositionSamePartTest() noexcept;

// Whether two panels are the same part: one laid onto the other by a move, a
// turn in its plane or a turn-over, with the features the options compare.
class TPanelComparator : public TContourComparator
{
public:
    enum TCompareResult { crFalse, crTrue, crMirror, crAlways };

    TPanelComparator(TFurnPanel *APanel1, TFurnPanel *APanel2, AutoArrangePositions::TAutoPositionMaker *PosMaker);

    TFurnPanel *Panel1() const noexcept { return FPanel1; }
    TFurnPanel *Panel2() const noexcept { return FPanel2; }
    TCompareResult PlasticComp() const noexcept { return FPlasticComp; }
    bool Compare() override;
    bool CompareContours(const T2DElemList &Contour1, const T2DElemList &Contour2, const T2DMatrix &Matrix) override;
    // Whether the cheap tests let the pair reach the outline search.
    bool ReachedContours() const noexcept { return FReachedContours; }

    static TCompareResult ComparePlastics(const TFurnPanel &P1, const TFurnPanel &P2);

protected:
    bool CheckElemPair(int Index1, int Index2, const T2DMatrix &Matrix) override;

private:
    bool CutsMatch(const T2DMatrix &M) const;
    bool CutMatch(const TFurnCut &G1, const TFurnCut &G2, const T2DMatrix &M) const;
    bool HolesMatch(const T2DMatrix &M) const;
    bool HoleMatch(const TDrilledHole &H1, const TDrilledHole &H2, const TMatrix4 &M3) const;

    TFurnPanel *FPanel1, *FPanel2;
    TCompareResult FPlasticComp = crFalse;
    TBodyDrillInfo *FDrillInfo1 = nullptr, *FDrillInfo2 = nullptr;
    TFurnPositionOptions FOptions;
    bool FReachedContours = false;
};
