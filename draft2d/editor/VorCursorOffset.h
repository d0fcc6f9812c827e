// The cursor offset dialog: the user types how far the cursor is to move,
// each value a number or a formula ("10*2+5", "2,5"). Dx and Dy for the
// drafting window, a length and an angle for a polar offset, Dx, Dy and Dz
// for the 3D model window. The new point is the cursor's plus the offset.
//
// Keys: Enter moves from Dx to Dy (to Dz when shown) and accepts in the last
// box; Ctrl+Enter accepts anywhere; Esc cancels. OK evaluates every shown box;
// a box that does not evaluate keeps the dialog open with the focus in it
// (the last such box when several fail) and the message line below names it.
#pragma once

#include "core/ui/Forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormCursorOffset : public TForm
{
public:
    // Which values the dialog asks for.
    enum TKind { okOffset, okPolar, okOffset3D };

    explicit TFormCursorOffset(TKind Kind, QWidget *Parent = nullptr);

    // Evaluates the shown boxes; closes with OK only when all of them evaluate.
    void accept() override;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *LabelHint;
    QLabel *LabelError;   // names the box that did not evaluate
    QLineEdit *EditDx;
    QLineEdit *EditDy;
    QLineEdit *EditDz;
    QPushButton *ButtonOk;
    QPushButton *ButtonCancel;

    // The evaluated values (after OK).
    double dx = 0;
    double dy = 0;
    double dz = 0;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool Dz() const;
};

// Dx and Dy; True for OK.
bool AskOffset(double &Dx, double &Dy);
// A length L and an angle Fi typed in degrees, given in radians; True for OK.
bool AskPolarOffset(double &L, double &Fi);
// Dx, Dy and Dz; True for OK.
bool AskOffset3D(double &Dx, double &Dy, double &Dz);
