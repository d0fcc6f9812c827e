// The line type and colour dialog of the line-type commands.
#pragma once

#include "draft2d/editor/KomSteps.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QListWidget;
class QToolButton;
class QWidget;

class TFormTLChange : public QDialog
{
public:
    explicit TFormTLChange(QWidget *Parent = nullptr);

    // The colour dialog of "Выбрать цвет": False when cancelled (tests put
    // their own in; the default is the program's colour dialog).
    std::function<bool(uint32_t &Color)> ChooseColor;

    // The answer as "ОК" gives it.
    void GetParams(TLineTypeParams &Params) const;
    // Selected type: list index + 1, 10 becoming 0; -1 without a selection.
    int SelectedLineType() const;
    // The sample's colour (0x00BBGGRR) and from-layer flag.
    uint32_t SampleColor() const { return FSampleColor; }

    QListWidget *ListBoxLineTypes = nullptr;
    QToolButton *SpeedButtonNotEditTl = nullptr;
    QToolButton *SpeedButton0 = nullptr;   // "Текущий"
    QToolButton *SpeedButton1 = nullptr;   // "Выбрать цвет"
    QToolButton *SpeedButton2 = nullptr;   // "Цвет слоя"
    QToolButton *SpeedButton3 = nullptr;   // "Не изменять цвет"
    QButtonGroup *ColorButtons = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QWidget *PaintBox1 = nullptr;
    QDialogButtonBox *Buttons = nullptr;
    int IndexC = 1;   // colour mode 1..4

private:
    void ColorButtonClicked(int Id);
    void NotEditToggled(bool On);
    void TypeChanged();
    void UpdateSample();

    uint32_t FChosenColor = 0;
    uint32_t FSampleColor = 0;
};

// Paints the sample of line type Type (0..9) across Rect in Color.
class QPainter;
class QRect;
void PaintLineTypeSample(QPainter &Painter, const QRect &Rect, int Type, uint32_t Color);
