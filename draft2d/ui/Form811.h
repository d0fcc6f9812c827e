// "Допуска и посадки (мкм)": the fits dialog. Shows the shaft and hole fields
// of the size's range from DOPUSK.WIN and gives back the chosen field.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

class TForm811 : public QDialog
{
public:
    // SizeText: the value box of the input dialog as typed.
    explicit TForm811(const QString &SizeText, QWidget *Parent = nullptr);

    QLabel *LabelSize;
    QLabel *LabelNoTable;          // red, when the size is beyond the table
    QTableWidget *StringGrid1;     // shaft system
    QTableWidget *StringGrid2;     // hole system
    QToolButton *ButtonShaft;      // "Система вала"
    QToolButton *ButtonHole;       // "Система отверстия"
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // The field taken on "ОК", trimmed.
    QString Chosen() const { return FChosen; }
    // 1 shaft, 2 hole.
    int ActiveTable() const { return FActive; }

    void accept() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowTable(int Tag);

    QString FChosen;
    int FActive = 1;
};

// Shows the fits dialog modally; True and Field on "ОК" (Field also goes
// into the current style's quality).
bool ShowFitsDialog(const QString &SizeText, QString &Field, QWidget *Parent = nullptr);
