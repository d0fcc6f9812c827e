// "Параметры размеров": the dimension style dialog. It moves the values of
// the current style (draft2d/commands/KomRazmerParam) into its boxes and,
// on "ОК", back; a refused number keeps it open with that box focused.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

class TFormParRazm : public QDialog
{
public:
    // ForExisting shows "Применить ко всем текущим размерам".
    explicit TFormParRazm(bool ForExisting, QWidget *Parent = nullptr);

    QComboBox *ComboBox1;     // arrow kind (pictures)
    QComboBox *ComboBox2;     // text height (editable)
    QComboBox *ComboBox4;     // how quality and deviations are written
    QComboBox *ComboBox5;     // arrow size (editable)
    QComboBox *cbFont;
    QCheckBox *cbItalic;
    QComboBox *ComboboxTL;    // linear decimals
    QComboBox *ComboboxTU;    // angular precision
    QWidget *PanelAll;
    QCheckBox *CheckBoxAll;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // The picture of arrow kind 1..4, drawn here.
    static QPixmap ArrowPicture(int Kind);

    void accept() override;

private:
    bool FForExisting;
};

// Shows the dialog modally; ForExisting as above.
void ShowParRazmDialog(bool ForExisting);
