// One-line input box for a floating-point number with a permitted range.
//
// It takes only the characters of a number (a typed "." or "," becomes the
// user's decimal separator), shows as many decimals as the value needs (up to
// three), and checks the range when the user presses Enter or leaves the box,
// telling the user in an error box. A window asks Error() before it accepts
// the input.
#pragma once

#include <QLineEdit>

class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double Min READ Min WRITE SetMin)
    Q_PROPERTY(double Max READ Max WRITE SetMax)
    Q_PROPERTY(double Value READ Value WRITE SetValue)

public:
    explicit TNumEdit(QWidget *parent = nullptr);

    double Min() const { return FMin; }
    void SetMin(double v) { FMin = v; }
    double Max() const { return FMax; }
    void SetMax(double v) { FMax = v; }

    // The number in the box: the text converted with the user's settings, or
    // the last value set when the text does not convert.
    double Value() const;
    // Sets the value; the shown decimals follow it ("0.###").
    void SetValue(double v);
    // Decimals currently shown (0 to 3).
    int DecimalPlaces() const { return FDecimalPlaces; }

    // Runs the check made when the box loses the focus (with its error box) and
    // tells whether the value is out of range.
    bool Error();

    // The number as the range message shows it: up to three decimals, "0" for zero.
    static QString FormatBound(double v);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void RangeCheck();
    void DoExit();
    void ValueChanged();

    bool FError = false;
    bool FChecking = false;   // the range message is showing
    double FMin = 0;
    double FMax = 0;
    double FValue = 0;
    int FDecimalPlaces = 0;
};
