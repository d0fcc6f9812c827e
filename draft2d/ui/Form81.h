// "Формирование размерной надписи": the dimension input dialog. Its state
// lives in TRazmInputPresenter (draft2d/commands/RazmInput); the widgets
// mirror it and hand the user's actions back.
#pragma once

#include "draft2d/commands/RazmInput.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class TForm81 : public QDialog
{
public:
    TForm81(bool EditCommand, QWidget *Parent = nullptr);

    QLineEdit *NumZna;
    QSpinBox *ZnaGra, *ZnaMin, *ZnaSec;
    QLineEdit *EditTPered, *EditTPosle, *EditTPod, *EditZvezda;
    QComboBox *CBTosLRaz, *CBTosURaz;
    QLabel *LabelKv;
    QLineEdit *EditKv;
    QToolButton *SpeedButton1;   // "Выбрать..."
    QLabel *LabelVd, *LabelNd;
    QLineEdit *NumEditVd, *NumEditNd;
    QSpinBox *VdGra, *VdMin, *VdSec, *NdGra, *NdMin, *NdSec;
    QToolButton *SBDiam, *SBRezba, *SBPozDop, *SBFaska, *SpeedButtonParR;
    QCheckBox *CheckAvto, *CheckPolka;
    QPushButton *ButtonOk, *ButtonCancel;

    TRazmInputPresenter Presenter;

    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The presenter's state into the controls.
    void Sync();
    // The boxes' texts into the presenter (the number boxes that read).
    void TakeBoxes();
    void ChooseQuality();
    bool LeaveStar();
    void FocusNext(QWidget *From);
    bool FSyncing = false;
};

// The dialog for the dimension in hand (RazmKind, RazmSubKind, rrLine's
// value, the texts of rrText1..3); on "ОК" the texts and E's parameters are
// written (ApplyRazmInput). True when closed with "ОК".
bool ShowRazmInputDialog(TRazmer &E, bool EditCommand = false, QWidget *Parent = nullptr);
