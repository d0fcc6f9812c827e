// The hatch parameters dialog "Параметры штриховки" and the hatch command's
// step.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QDialog>
#include <QImage>
#include <QListWidgetItem>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;
class TBlock;
class TOblBufer;
class TStrih;

// A line-type entry of the contour lists.
class TNomLin : public QListWidgetItem
{
public:
    TNomLin(const QString &Text, int ATl) : QListWidgetItem(Text), Tl(ATl) {}
    int Tl;
};

// The sample picture: an image the drafting code draws into.
class THatchSampleBox : public QWidget, public IDraftPaintBox
{
public:
    THatchSampleBox(int W, int H, QWidget *Parent);
    ~THatchSampleBox() override;
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    QPainter *Canvas() override { return &FPainter; }
    const QImage &Image() const noexcept { return FImage; }
    void Clear();

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FImage;
    QPainter FPainter;
};

class TForm90 : public QDialog
{
public:
    explicit TForm90(QWidget *Parent = nullptr);
    ~TForm90() override;

    // The type, step and angle taken from the boxes: the step (0.01..1000)
    // and the angle (0..360, whole degrees) checked, a refused text reset to
    // the last valid value; when both pass the sample shows them.
    void ValuesChanged();
    void MoveRight();
    void MoveLeft();
    // Draws the sample: the hatch, then its frame.
    void PaintSample();
    // "ОК" takes the values (the dialog stays open on the failing field,
    // step first) and the contour line types; every close gives the drafting
    // window its view back.
    void done(int Result) override;

    QListWidget *ListType = nullptr;
    QComboBox *ComboStep = nullptr;
    QComboBox *ComboAngle = nullptr;
    THatchSampleBox *Sample = nullptr;
    QListWidget *ListOut = nullptr;   // "Не включать в контур"
    QListWidget *ListIn = nullptr;    // "Включать в контур"
    QPushButton *ButtonRight = nullptr;
    QPushButton *ButtonLeft = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    int typshto = 1;
    double stpshto = 3.0;
    int nakshto = 45;
    TParCanvas ParamCanvas;
    TStrih *SampleHatch = nullptr;   // in FSample
    TBlock *SampleFrame = nullptr;   // in FSample

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool CheckStep();
    bool CheckAngle();
    void Activate();
    void RestoreCanvas();
    void ListEntered(QListWidget *List);
    std::unique_ptr<TOblBufer> FSample;
    std::unique_ptr<TParCanvas> FWindowCanvas;   // the drafting window's view at opening
    bool FRestored = false;
};

// Shows the dialog; true when it was closed with "ОК" (the current hatch and
// the contour line types then hold the choice). Tests may put another
// dialog in (null: the real one again).
bool EditHatchParams();
using TEditHatchParamsHook = std::function<bool()>;
void SetEditHatchParams(TEditHatchParamsHook Hook);

// The hatch command's step: the contour the contour search left in the
// temporary buffer becomes a hatch of the current layer (one undo step);
// the command finishes (and starts again for the next contour).
void MakeHatchStep(bool log);
