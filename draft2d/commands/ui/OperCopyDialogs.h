// The dialogs of the copy commands: the grid ("Копирование по сетке") and the
// circle or arc ("Копирование по окружности" / "Копирование по дуге"), and
// the placing steps the copy routines share with them.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TcmOperCopyOnCircle;
class TcmOperCopyOnGrid;

// Most copies one command lays at once in a row or round a circle, and most
// copies in either direction of a grid.
inline constexpr int OperMaxCopies = 10000;
inline constexpr int OperMaxGridCount = 1000;

class TFormCopyOnGrid : public QDialog
{
public:
    // FormCreate: the command's counts, offsets and angle.
    TFormCopyOnGrid(TcmOperCopyOnGrid &Command, QWidget *Parent = nullptr);

    // FormCloseQuery on "ОК": true stores the values into the command.
    bool Apply();
    void accept() override;

    QComboBox *ComboBox1, *ComboBox2;
    QLineEdit *EditSx, *EditSy, *Editf;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TcmOperCopyOnGrid &FCommand;
};

// What the circle dialog shows of the picked element.
struct TOperCircleDialogData
{
    bool IsArc = false;
    double ArcStartDeg = 0, ArcEndDeg = 0;
    DUGA Arc;   // counter-clockwise
};

class TFormCopyOnCircle : public QDialog
{
public:
    TFormCopyOnCircle(TcmOperCopyOnCircle &Command, const TOperCircleDialogData &Data, QWidget *Parent = nullptr);

    bool Apply();
    void accept() override;
    void CheckBoxPoOkrClick();
    void CheckBoxPoObrazOkrClick();

    QCheckBox *CheckBoxRotate, *CheckBoxPoOkr, *CheckBoxPoObrazOkr;
    QLineEdit *NumEditStartAngle, *NumEditStartAngleCopy, *NumEditCopyCount;
    QGroupBox *InfoBox;
    QLineEdit *EditDN, *EditDK;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    TcmOperCopyOnCircle &FCommand;
    TOperCircleDialogData FData;
};

// Shown modally; true: "ОК". Tests put an answer of their own in (null: the
// dialogs again).
bool ShowCopyOnGridDialog(TcmOperCopyOnGrid &Command);
bool ShowCopyOnCircleDialog(TcmOperCopyOnCircle &Command, const TOperCircleDialogData &Data);
void SetCopyOnGridDialog(std::function<bool(TcmOperCopyOnGrid &)> Show);
void SetCopyOnCircleDialog(std::function<bool(TcmOperCopyOnCircle &, const TOperCircleDialogData &)> Show);

// The grid of the current copy-on-grid command at command point 1 (mode 0
// preview, 1 commit); one copy of the current copy-on-circle command at the
// cursor's angle (or the typed one when committing).
void PlaceGrid(int Mode);
void PlaceOnCircle(int Mode);
