// "Параметры пазов": picks one groove kind of a groove list and edits the
// list on the way (add, delete, edit names, designations and sizes in a grid).
// The dialog works on a copy; the caller's list changes only on OK. Main
// thread.
#pragma once

#include "core/CutParameters.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The grid's columns.
enum TCutColumnTag { cttName, cttSign, cttWidth, cttDepth, cttOffset, cttOffset2, cttAngle, cttRadius, cttFragment };
inline constexpr int CutColumnCount = 9;

enum TCutTrajectoryMode { ctmContour, ctmElement, ctmFreeForm };

// A set of groove types: bit k stands for type k + 1; 0 offers every type.
using TCutTypeFilter = unsigned;
constexpr TCutTypeFilter CutTypeBit(TCutType Type) { return 1u << (int(Type) - 1); }

// Whether Column is shown for Type, its caption, and the text of a kind's cell
// (numbers of 0 or below are empty, except the offset of free-form grooves).
bool CutColumnShown(TCutType Type, int Column);
QString CutColumnCaption(TCutType Type, int Column);
QString CutCellText(const TCutParams &Cut, int Column);
// False when a kind of Type in Cuts leaves a shown cell empty.
bool CutKindsComplete(const TCutDocument &Cuts, TCutType Type);
// Writes an accepted editor text into the kind's Column: numbers are
// evaluated as formulas ("10+5" gives 15) and left as they were when the text
// is no formula; an empty designation is not taken.
void SetCutCell(TCutParams &Cut, int Column, const QString &Text);

class TFrmCutParams : public QDialog
{
    Q_OBJECT
public:
    // Works on a copy of ACutList; Mask as TCutTypeFilter.
    TFrmCutParams(const TCutDocument &ACutList, bool ShowTrajectory, TCutTypeFilter Mask, int TrajMode,
                  QWidget *Parent = nullptr);
    ~TFrmCutParams() override;

    // The six ways in: each returns the chosen kind as an item of ACutList, or
    // null when cancelled.
    static TCutParams *ChooseCut(TCutDocument &ACutList, TCutTrajectoryMode &TrajMode);
    static TCutParams *ChooseCut(TCutDocument &ACutList, TCutTypeFilter Filter);
    static TCutParams *ChooseCutBox(TCutDocument &ACutList);
    static TCutParams *ChooseCutCabinet(TCutDocument &ACutList);
    static TCutParams *ChooseEdgeCut(TCutDocument &ACutList);
    static TCutParams *ChooseCabinetAngle(TCutDocument &ACutList);
    static TCutParams *ShowCutDialog(TCutDocument &ACutList, bool ShowTrajectory, TCutTypeFilter Mask,
                                     int &TrajMode);

    // After OK: ACutList takes the working copy; the result is the focused
    // row's kind as an item of ACutList, TrajMode the trajectory's item.
    TCutParams *Commit(TCutDocument &ACutList, int &TrajMode) const;

    // The type whose kinds the grid lists; kept for the program's run.
    static TCutType CurrentType();
    void SelectType(TCutType Type);
    void AddKind();
    void DeleteSelected();
    // The working copy, its kinds of the current type (row order) and the grid.
    TCutDocument &CutList() const { return *FCutList; }
    const std::vector<TCutParams *> &ActiveCuts() const { return FActiveCuts; }
    QTableWidget *Grid() const { return FGrid; }
    QPushButton *ButtonOk() const { return FOk; }
    QPushButton *ButtonDelete() const { return FDelete; }
    // The type buttons left after the mask, in order.
    std::vector<QAbstractButton *> TypeButtons() const;
    QGroupBox *TrajectoryBox() const { return FTrajBox; }

    // An edit of a cell the grid's editor accepted (Column of the row's kind).
    void AcceptCellText(int Row, int Column, const QString &Text);
    // The name editor's button: a name from the materials base, warned about
    // when another kind of the copy already carries it.
    QString ChooseName(int Row);

    void accept() override;

private:
    void Rebuild();
    void UpdateButtons();
    void FitColumns();
    int TrajectoryItem() const;
    void SetTrajectoryItem(int Item);

    std::unique_ptr<TCutDocument> FCutList;
    std::vector<TCutParams *> FActiveCuts;   // not owned
    QButtonGroup *FTypes = nullptr;
    QGroupBox *FTrajBox = nullptr;
    std::vector<QRadioButton *> FTraj;
    QTableWidget *FGrid = nullptr;
    QPushButton *FOk = nullptr;
    QPushButton *FDelete = nullptr;
    bool FUpdating = false;
};
