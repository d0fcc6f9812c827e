// The position check before drawings: the fittings' holes are drilled into
// the bodies and the positions of the whole model are checked and completed
// by the fingerprint numbering, with a progress bar. The conflicts found are
// listed with "Исправить" (clear the conflicting positions and number them
// again), "Расставить заново" (number everything afresh), "Продолжить" and
// "Отмена"; without conflicts the dialog closes by itself.
#pragma once

#include "tools/NewArrangePositions.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;
class THoleDrilling;
class TModel3D;
class TObject3D;
class TUndo3D;

enum TPanelsCompareType { pctAll, pctPositions, pctDrill };

// The two objects of one listed conflict (not owned).
class TListBoxObj
{
public:
    TObject3D *Obj1 = nullptr;
    TObject3D *Obj2 = nullptr;
};

// Every message also becomes a line of the list box, carrying its objects.
class TCompareMessageList : public TArrangeMessageList
{
public:
    // Lines' objects go into Owner (the list box owns nothing).
    TCompareMessageList(QListWidget *ListBox, std::vector<std::unique_ptr<TListBoxObj>> &Owner);
    void Msg(const QString &AMsg, TObject3D *Object1, TObject3D *Object2) override;

private:
    QListWidget *FListBox;
    std::vector<std::unique_ptr<TListBoxObj>> &FOwner;
};

class TFormPanelsCompare : public QDialog
{
public:
    TFormPanelsCompare(QWidget *Parent = nullptr);
    ~TFormPanelsCompare() override;

    // True unless the user cancelled.
    static bool ShowForm(THoleDrilling *HoleDrilling, TModel3D *Model, TPanelsCompareType CompareType,
                         TUndo3D *Undo, const QString &AFileName);

    void HidePanelDrill();
    void HidePanelPos();

    // ShowForm on this window (which stays for a look afterwards).
    bool Execute(THoleDrilling *HoleDrilling, TModel3D *Model, TPanelsCompareType CompareType, TUndo3D *Undo,
                 const QString &AFileName);

    // What the tests look at and press.
    QListWidget *ListBoxErrors() const noexcept { return FListBoxErrors; }
    QWidget *PanelDrill() const noexcept { return FPanelDrill; }
    QWidget *PanelPos() const noexcept { return FPanelPos; }
    QWidget *PanelErrors() const noexcept { return FPanelErrors; }
    QWidget *PanelProgress() const noexcept { return FPanelProgress; }
    QPushButton *ButtonCancel() const noexcept { return FButtonCancel; }
    QPushButton *ButtonCancel2() const noexcept { return FButtonCancel2; }
    QPushButton *ButtonNext() const noexcept { return FButtonNext; }
    QPushButton *ButtonFix() const noexcept { return FButtonFix; }
    QPushButton *ButtonRePos() const noexcept { return FButtonRePos; }
    // 0: step not done, 1: done.
    int StepPicture(int Step) const;
    bool Cancelled() const noexcept { return FCancel; }

    // Progress of a step: pumps the events only after 10 points.
    void Progress(int Value, bool &Cancel);

protected:
    void reject() override;

private:
    void Start();
    void Run(TArrangePositionMode Mode, bool Drilling);
    // Catches what the run or a button raises and shows it; the dialog stays.
    void Guarded(const std::function<void()> &Action);
    void ShowResultPanel();
    void ShowProgressPanel();
    void ClearList();
    void SetStepPicture(int Step, int Picture);
    void FixClick();
    void RePosClick();

    THoleDrilling *FHoleDrilling = nullptr;
    TModel3D *FModel = nullptr;
    TUndo3D *FUndo = nullptr;
    bool FCancel = false;
    bool FRunning = false;
    TPanelsCompareType FCompareType = pctAll;
    int FProgress = -1;
    int FPictures[2] = {0, 0};
    std::vector<std::unique_ptr<TListBoxObj>> FLineObjs;

    QWidget *FPanelDrill, *FPanelPos, *FPanelProgress, *FPanelErrors;
    QLabel *FImage1, *FImage2, *FLabel3;
    QProgressBar *FProgressBar;
    QPushButton *FButtonCancel, *FButtonCancel2, *FButtonNext, *FButtonFix, *FButtonRePos;
    QListWidget *FListBoxErrors;
};
