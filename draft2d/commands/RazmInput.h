// What the dimension input dialog "Формирование размерной надписи" shows
// and keeps, without its widgets: which boxes are shown, their captions and
// values, the attribute buttons, the checks of the star and the value. The
// dialog (draft2d/ui/Form81) mirrors this state into its controls and hands
// user actions back. It works on the current style's per-dimension fields.
#pragma once

#include "draft2d/commands/RazmFormat.h"

#include <QString>

class TRazmer;

struct TRazmInputView
{
    // The value box (kinds 1, 3, 4, 5) or the three angle boxes (kind 2).
    bool ValueVisible = false;
    double Value = 0;                 // as shown in the value box
    bool AngleVisible = false;
    bool MinVisible = false, SecVisible = false;
    TAngleParts Angle;
    // Precision boxes.
    bool LinPrecisionVisible = false, AngPrecisionVisible = false;
    // Quality with its choose button.
    bool QualityVisible = false, ChooseVisible = false, ChooseEnabled = false;
    QString Quality;
    // Linear deviations (or pitch, or chamfer angle in the upper box).
    bool UpperVisible = false, LowerVisible = false;
    QString UpperCaption, LowerCaption;
    double Upper = 0, Lower = 0;
    bool DeviationsReadOnly = false;   // filled from the table: grey
    // Angular deviations.
    bool AngleDeviationsVisible = false;
    TAngleParts AngleUpper, AngleLower;
    // Attribute buttons: down and enabled.
    bool DiamDown = false, RezbaDown = false, FaskaDown = false, PozDown = false;
    bool DiamEnabled = true, RezbaEnabled = true, FaskaEnabled = true;
    bool AvtoChecked = true, AvtoEnabled = true, PolkaChecked = false;
    QString Star, Before, After, Under;
    enum TFocus { fcNone, fcValue, fcDegrees } Focus = fcNone;
};

class TRazmInputPresenter
{
public:
    // EditCommand: opened by the dimension edit command (the dimension's own
    // deviations and under text are kept).
    explicit TRazmInputPresenter(bool EditCommand) : FEdit(EditCommand) {}

    // The activation of the dialog for the dimension in hand.
    void Open();
    // Trims the quality, takes it and the value box into the style, and
    // fills the deviation boxes from the table or makes them editable.
    void ApplyQualityInput();
    void SetDiam(bool Down);
    void SetRezba(bool Down);
    void SetFaska(bool Down);
    void SetPozDop(bool Down);
    void SetAvto(bool Checked);
    void SetPolka(bool Checked);
    void SetLinPrecision(int Index);
    void SetAngPrecision(int Index);
    void LeaveUpper(double V);
    void LeaveLower(double V);
    // Leaving the star box: False with the message when it does not hold a
    // whole number from 0 to 9 (the box is then emptied).
    bool LeaveStar(const QString &Text, QString &Error);
    // "Выбрать...": False with the message when the value box does not read
    // as a number; else the size text for the fits dialog.
    bool ChooseQuality(const QString &ValueText, QString &SizeText, QString &Error);
    // The fits dialog chose Field.
    void QualityChosen(const QString &Field);
    // On closing: the dialog's value, quality and deviations from the boxes.
    void Close();

    // The value kept by the dialog.
    double Value() const { return FValue; }
    bool EditCommand() const { return FEdit; }

    TRazmInputView View;

private:
    void ShowQualityInput(bool Visible, bool WithChoose, const QString &Text);
    void ShowUpperDeviationInput(bool Visible, const QString &Caption, double Value);
    void ShowLowerDeviationInput(bool Visible, const QString &Caption, double Value);
    void ShowAngleValueInput();
    void ShowDeviationsOf(double Upper, double Lower);

    bool FEdit = false;
    double FValue = 0;
};

// The dimension in hand written from a dialog closed with "ОК": the main
// text formatted into RazmText1, the under text into RazmText2, both
// measured, and the parameters of E.
void ApplyRazmInput(const TRazmInputPresenter &P, TRazmer &E);
