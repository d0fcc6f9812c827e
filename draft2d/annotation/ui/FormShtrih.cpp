/*
 * Runs the hatch parameters dialog and turns a picked contour into a hatch of the current layer.
 * The sample is drawn by the ordinary drafting code, so opening the dialog points the global
 * drafting canvas at an off-screen image, and closing has to point it back. Edits pass through the
 * checks into typshto, stpshto and nakshto and from there into the sample; the shared drafting
 * state takes them in done(), and only on acceptance. MakeHatchStep works apart from the dialog,
 * on the temporary buffer and the running command.
 */
#include "draft2d/annotation/ui/FormShtrih.h"
#include "draft2d/annotation/ui/NumberKeys.h"

#include "draft2d/annotation/KomShtrih.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "core/Localization.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Returned by reference, so that SetEditHatchParams replaces the very object EditHatchParams
// calls. An empty function means that the real dialog is shown.
TEditHatchParamsHook &ShtrihParamsHook()
{
    static TEditHatchParamsHook Hook;
    return Hook;
}

constexpr int ShtrihSampleW = 160;
constexpr int ShtrihSampleH = 120;

} // namespace

// ---------------------------------------------------------------------------
// THatchSampleBox

THatchSampleBox::THatchSampleBox(int W, int H, QWidget *Parent)
    : QWidget(Parent), FImage(W, H, QImage::Format_RGB32)
{
    setFixedSize(W, H);
    // Qt then skips erasing the background, which holds only because paintEvent copies every
    // exposed pixel from the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clear runs before the painter is opened and so takes its image fill branch; a new QImage has
    // undefined pixels until then.
    Clear();
    // The painter stays open for the life of the box, because Canvas() hands it to the drafting
    // code outside of paint events.
    FPainter.begin(&FImage);
}

THatchSampleBox::~THatchSampleBox()
{
    // The global state must not keep a pointer to a box that is going away. Another box may be
    // current by now, and that one is left alone.
    if (DraftState().TekPaintBox == this)
        TParCanvas::SetPaint(nullptr);
    // A painter has to end before the image it draws on is destroyed.
    if (FPainter.isActive())
        FPainter.end();
}

void THatchSampleBox::Clear()
{
    const uint32_t bg = SheetBackgroundColor();
    // The colour is packed with red in the lowest byte: 0x0000FF gives red 255, green 0, blue 0.
    const QColor c(int(bg & 0xFF), int((bg >> 8) & 0xFF), int((bg >> 16) & 0xFF));
    if (FPainter.isActive()) {
        // The drafting code shares this painter, so the composition mode is put back after the
        // fill. Source mode replaces the pixels whatever mode was set before.
        FPainter.save();
        FPainter.setCompositionMode(QPainter::CompositionMode_Source);
        FPainter.fillRect(FImage.rect(), c);
        FPainter.restore();
    } else {
        FImage.fill(c);
    }
}

void THatchSampleBox::paintEvent(QPaintEvent *Event)
{
    // Drawing into the image does not show by itself: this copy to the screen runs when update()
    // has asked for a repaint, and it takes only the exposed rectangle.
    QPainter p(this);
    p.drawImage(Event->rect().topLeft(), FImage, Event->rect());
}

// ---------------------------------------------------------------------------
// TForm90

TForm90::TForm90(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Параметры штриховки")));
    auto *root = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    ListType = new QListWidget(this);
    ListType->addItems(HatchTypeNames());
    // Room for ten rows and the frame. The items must be in the list already, since
    // sizeHintForRow(0) returns -1 for an empty one.
    ListType->setFixedHeight(ListType->sizeHintForRow(0) * 10 + 2 * ListType->frameWidth());
    auto *labelType = new QLabel(TranslateText(QStringLiteral("Тип штриховки")), this);
    labelType->setBuddy(ListType);
    top->addWidget(labelType, 0, 0);
    top->addWidget(ListType, 1, 0, 4, 1);
    ComboStep = new QComboBox(this);
    ComboStep->setEditable(true);
    ComboStep->addItems({QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("2.5"),
                         QStringLiteral("3"), QStringLiteral("5")});
    ComboStep->setCurrentText(QStringLiteral("3"));
    ComboAngle = new QComboBox(this);
    ComboAngle->setEditable(true);
    ComboAngle->addItems({QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"),
                          QStringLiteral("90"), QStringLiteral("120"), QStringLiteral("135"), QStringLiteral("150")});
    ComboAngle->setCurrentText(QStringLiteral("45"));
    for (QComboBox *c : {ComboStep, ComboAngle}) {
        // A typed value is used but does not join the list of suggestions.
        c->setInsertPolicy(QComboBox::NoInsert);
        // The filter sits on the inner line edit, as that is what receives the keys typed into an
        // editable combo box.
        c->lineEdit()->installEventFilter(this);
    }
    auto *labelStep = new QLabel(TranslateText(QStringLiteral("Шаг")), this);
    labelStep->setBuddy(ComboStep);
    auto *labelAngle = new QLabel(TranslateText(QStringLiteral("Угол")), this);
    labelAngle->setBuddy(ComboAngle);
    top->addWidget(labelStep, 0, 1);
    top->addWidget(ComboStep, 1, 1);
    top->addWidget(labelAngle, 2, 1);
    top->addWidget(ComboAngle, 3, 1);
    Sample = new THatchSampleBox(ShtrihSampleW, ShtrihSampleH, this);
    top->addWidget(new QLabel(TranslateText(QStringLiteral("Образец")), this), 0, 2);
    top->addWidget(Sample, 1, 2, 4, 1);
    root->addLayout(top);

    auto *lists = new QGridLayout;
    ListOut = new QListWidget(this);
    ListIn = new QListWidget(this);
    ButtonRight = new QPushButton(QStringLiteral(">"), this);
    ButtonRight->setToolTip(TranslateText(QStringLiteral("Переместить вправо")));
    ButtonLeft = new QPushButton(QStringLiteral("<"), this);
    ButtonLeft->setToolTip(TranslateText(QStringLiteral("Переместить влево")));
    for (QPushButton *b : {ButtonRight, ButtonLeft})
        b->setAutoDefault(false);
    auto *labelOut = new QLabel(TranslateText(QStringLiteral("Не включать в контур")), this);
    labelOut->setBuddy(ListOut);
    auto *labelIn = new QLabel(TranslateText(QStringLiteral("Включать в контур")), this);
    labelIn->setBuddy(ListIn);
    lists->addWidget(labelOut, 0, 0);
    lists->addWidget(labelIn, 0, 2);
    lists->addWidget(ListOut, 1, 0, 2, 1);
    lists->addWidget(ButtonRight, 1, 1);
    lists->addWidget(ButtonLeft, 2, 1);
    lists->addWidget(ListIn, 1, 2, 2, 1);
    root->addLayout(lists);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOk = new QPushButton(TranslateText(QStringLiteral("ОК")), this);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Отмена")), this);
    ButtonOk->setDefault(true);
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    root->addLayout(buttons);
    setTabOrder(ListType, ComboStep);
    setTabOrder(ComboStep, ComboAngle);
    setTabOrder(ComboAngle, ListOut);
    setTabOrder(ListOut, ButtonRight);
    setTabOrder(ButtonRight, ButtonLeft);
    setTabOrder(ButtonLeft, ListIn);
    setTabOrder(ListIn, ButtonOk);
    setTabOrder(ButtonOk, ButtonCancel);

    // Creation: the line types 1..9 in the list their membership says.
    const QStringList names = LineTypeNames();
    const TLineTypeSet &set = DraftState().HatchLinePattern;
    // Reads names[1] to names[9], so the list must have at least ten entries. Each item carries
    // its type number, which done() uses in place of the row or the text.
    for (int t = 1; t <= 9; ++t)
        (LineTypeInSet(set, t) ? ListIn : ListOut)->addItem(new TNomLin(names[t], t));
    if (ListOut->count() > 0)
        ListOut->setCurrentRow(0);
    ButtonRight->setEnabled(ListOut->count() > 0);
    ButtonLeft->setEnabled(ListIn->count() > 0);

    // These signals come from the user's own choice, so the texts that CheckStep and CheckAngle
    // put back do not call ValuesChanged again. Choosing a type with the arrow keys sends no
    // itemClicked; done() reads the row anew for that reason.
    connect(ListType, &QListWidget::itemClicked, this, [this] { ValuesChanged(); });
    connect(ComboStep, &QComboBox::activated, this, [this] { ValuesChanged(); });
    connect(ComboAngle, &QComboBox::activated, this, [this] { ValuesChanged(); });
    connect(ButtonRight, &QPushButton::clicked, this, [this] { MoveRight(); });
    connect(ButtonLeft, &QPushButton::clicked, this, [this] { MoveLeft(); });
    ListOut->installEventFilter(this);
    ListIn->installEventFilter(this);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, because it fills the boxes and draws into the sample created above.
    Activate();
}

// Covers a dialog destroyed without being closed; after a normal close RestoreCanvas finds its
// work done and returns.
TForm90::~TForm90()
{
    RestoreCanvas();
}

void TForm90::Activate()
{
    TDraftState &s = DraftState();
    // The drafting window's view, given back when the dialog closes.
    if (TChild2D *w = CurrentChild2D(); w && w->ParamCanvas()) {
        // RestoreCanvas later loads the copy made here, not the window's own object, so the copy
        // needs the paint box as well.
        w->ParamCanvas()->SaveParamCanvas();
        FWindowCanvas = std::make_unique<TParCanvas>();
        FWindowCanvas->Assign(*w->ParamCanvas());
        FWindowCanvas->PaintBox = w->ParamCanvas()->PaintBox;
    }
    // The sample gets a neutral view, and it has to be in place before the canvas is loaded.
    ParamCanvas.XoknoF = 0;
    ParamCanvas.YoknoF = 0;
    ParamCanvas.KFoknoF = 1;
    ParamCanvas.mstbF = 1;
    ParamCanvas.NewPaint(Sample);
    ParamCanvas.LoadParamCanvas();

    // The dialog opens with the current hatch values; the initial values in the class are
    // overwritten here.
    typshto = s.ParStrih.TypStrihV;
    stpshto = s.ParStrih.StepStrihV;
    nakshto = s.ParStrih.NaklStrihV;

    // The size is taken after the sample's canvas has been loaded. The ring below keeps 2 units
    // from each edge: with W = 50 and H = 40 it runs from (2, 2) to (48, 38).
    const double W = s.OknoMmX / s.KFokno;
    const double H = s.OknoMmY / s.KFokno;
    FSample = std::make_unique<TOblBufer>(TempLayerNumber);
    {
        // DrawOff is set only while the elements are being built; PaintSample draws them
        // afterwards.
        TDraftValueScope<bool> off(s.DrawOff, true);
        // Gives OutBufer the value it already has. The scope is there for its end, where the value
        // is put back whatever the calls in between did to it.
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        // The fifth point repeats the first, so the four segments close the ring. The same ring is
        // added twice: as the visible frame and as the contour of the hatch.
        const Pnt ring[5] = {{2, 2}, {W - 2, 2}, {W - 2, H - 2}, {2, H - 2}, {2, 2}};
        SampleFrame = AddBlock(*FSample, QString(), false);
        SampleFrame->ColorEl = s.LineTypeColors[2];
        for (int k = 0; k < 4; ++k)
            AddLin(&SampleFrame->Structur, s.LineTypeColors[2], 2, 0, 0, -1, LIN{ring[k], ring[k + 1]});
        SampleHatch = AddStrih(*FSample, s.LineTypeColors[2], uint16_t(typshto), stpshto, int16_t(nakshto));
        for (int k = 0; k < 4; ++k)
            AddLin(&SampleHatch->Structur, s.LineTypeColors[1], 1, 0, 0, -1, LIN{ring[k], ring[k + 1]});
    }

    // Rows count from 0 and types from 1, so type 3 selects row 2.
    ListType->setCurrentRow(std::clamp(typshto, 1, 9) - 1);
    ComboStep->setCurrentText(FloatToStrTrim(stpshto));
    ComboAngle->setCurrentText(FloatToStrTrim(nakshto));
    PaintSample();
}

void TForm90::PaintSample()
{
    // Without a sample SampleHatch and SampleFrame are not set either.
    if (!FSample)
        return;
    // The canvas is global, so the sample's own one is loaded again before each drawing. The frame
    // is drawn last and stays on top of the hatch ends.
    ParamCanvas.LoadParamCanvas();
    Sample->Clear();
    SampleHatch->Draw();
    SampleFrame->Draw();
    Sample->update();
}

// Only an accepted number reaches stpshto. With 3 as the last good step, entering 0 fails the
// lower limit of 0.01 and the box shows 3 again.
bool TForm90::CheckStep()
{
    double v = 0;
    if (!CheckNumberInput(ComboStep->currentText().trimmed(), v, 0.01, 1000)) {
        ComboStep->setCurrentText(FloatToStrTrim(stpshto));
        return false;
    }
    stpshto = v;
    return true;
}

bool TForm90::CheckAngle()
{
    double v = 0;
    if (!CheckNumberInput(ComboAngle->currentText().trimmed(), v, 0, 360)) {
        ComboAngle->setCurrentText(FloatToStrTrim(nakshto));
        return false;
    }
    // The fraction is cut off, not rounded: 45.9 gives 45.
    nakshto = int(std::trunc(v));
    return true;
}

// Stops at the first refused value, leaving the sample as it was. The type, and a step that passed
// before a refused angle, are kept in their fields and show at the next successful call.
void TForm90::ValuesChanged()
{
    typshto = ListType->currentRow() + 1;
    if (!CheckStep())
        return;
    if (!CheckAngle())
        return;
    if (SampleHatch) {
        SampleHatch->tips = uint16_t(typshto);
        SampleHatch->steps = stpshto;
        SampleHatch->naks = int16_t(nakshto);
    }
    PaintSample();
}

void TForm90::MoveRight()
{
    const int row = ListOut->currentRow();
    // ListEntered takes the current row away from the list without focus, so there may be nothing
    // to move.
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, and addItem gives it to the other list; an item
    // left between the two would leak. The move changes only the lists, as HatchLinePattern is
    // written in done().
    QListWidgetItem *item = ListOut->takeItem(row);
    ListIn->addItem(item);
    // The selection stays at the same row, or on the new last one: after row 4 of five is taken,
    // row 3 is selected.
    if (ListOut->count() > 0)
        ListOut->setCurrentRow(std::min(row, ListOut->count() - 1));
    ButtonRight->setEnabled(ListOut->count() > 0);
    ButtonLeft->setEnabled(ListIn->count() > 0);
}

// The mirror of MoveRight, with the same passing of ownership from list to list.
void TForm90::MoveLeft()
{
    const int row = ListIn->currentRow();
    if (row < 0)
        return;
    QListWidgetItem *item = ListIn->takeItem(row);
    ListOut->addItem(item);
    if (ListIn->count() > 0)
        ListIn->setCurrentRow(std::min(row, ListIn->count() - 1));
    ButtonLeft->setEnabled(ListIn->count() > 0);
    ButtonRight->setEnabled(ListOut->count() > 0);
}

// Keeps a current row in just the list that got the focus, which decides the direction a move can
// take. The row always starts at 0 again, so an earlier selection in that list is lost.
void TForm90::ListEntered(QListWidget *List)
{
    QListWidget *other = List == ListOut ? ListIn : ListOut;
    if (List->count() > 0)
        List->setCurrentRow(0);
    other->clearSelection();
    other->setCurrentRow(-1);
    if (List == ListOut) {
        ButtonLeft->setEnabled(false);
        ButtonRight->setEnabled(ListOut->count() > 0);
    } else {
        ButtonLeft->setEnabled(ListIn->count() > 0);
        if (ListIn->count() > 0)
            ButtonRight->setEnabled(false);
    }
}

bool TForm90::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == ListOut || Watched == ListIn) && Event->type() == QEvent::FocusIn)
        ListEntered(static_cast<QListWidget *>(Watched));
    if ((Watched == ComboStep->lineEdit() || Watched == ComboAngle->lineEdit()) &&
        Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // Enter applies the typed value and is consumed here; passed on, it could press the
        // default button and close the dialog.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ValuesChanged();
            return true;
        }
        if (NumberKeyRefused(*static_cast<QLineEdit *>(Watched), *k))
            return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Called from both done() and the destructor; FRestored lets only the first call act. If the
// drafting window has gone in the meantime, the canvas is detached instead of being loaded.
void TForm90::RestoreCanvas()
{
    if (FRestored)
        return;
    FRestored = true;
    if (FWindowCanvas && CurrentChild2D() && CurrentChild2D()->ParamCanvas()) {
        FWindowCanvas->LoadParamCanvas();
    } else {
        TParCanvas::SetPaint(nullptr);
    }
}

void TForm90::done(int Result)
{
    if (Result == QDialog::Accepted) {
        // Everything is read again, since a type picked by keyboard or a number typed without
        // Enter has not passed through ValuesChanged. Returning early keeps the dialog open with
        // the shared state untouched.
        typshto = ListType->currentRow() + 1;
        if (!CheckStep()) {
            ComboStep->setFocus();
            return;
        }
        if (!CheckAngle()) {
            ComboAngle->setFocus();
            return;
        }
        // The contour line types change only with a confirmed choice.
        TDraftState &s = DraftState();
        // Built from an empty set, so a type moved out of ListIn is dropped. The order of the
        // items does not matter.
        TLineTypeSet set{};
        for (int i = 0; i < ListIn->count(); ++i)
            IncludeLineType(set, static_cast<TNomLin *>(ListIn->item(i))->Tl);
        s.HatchLinePattern = set;
        s.ParStrih.SetTypStrih(typshto);
        s.ParStrih.SetStepStrih(stpshto);
        s.ParStrih.SetNaklStrih(nakshto);
    }
    // The global canvas is given back before the dialog ends, so code running after exec() finds
    // the window's view.
    RestoreCanvas();
    QDialog::done(Result);
}

// ---------------------------------------------------------------------------

void SetEditHatchParams(TEditHatchParamsHook Hook)
{
    ShtrihParamsHook() = std::move(Hook);
}

bool EditHatchParams()
{
    // A hook replaces the whole dialog, the modal scope included.
    if (ShtrihParamsHook())
        return ShtrihParamsHook()();
    // Declared before the form, so it is destroyed after it and spans the form's whole life.
    TModalDialogScope modal;
    TForm90 f;
    return f.exec() == QDialog::Accepted;
}

void MakeHatchStep(bool)
{
    TEditorState &st = EditorState();
    TcmCommand *c = st.Current.get();
    if (c && c->CmdCancel())
        return;
    TOblBufer &temp = TempBufer();
    // Without a contour the step only ends a command that is finishing
    // anyway; while the contour is picked it leaves the command running.
    if (temp.Count() == 0)
        return;
    TDraftState &s = DraftState();
    // A layer number beyond the table gives null; no hatch is made then, but the contour is still
    // cleared and the command finished.
    TOblBufer *layer = s.TekNomSl < s.LayerTable.size() ? s.LayerTable[s.TekNomSl] : nullptr;
    if (layer) {
        if (TStrih *h = BuildHatch(*layer, temp)) {
            h->Draw();
            // The undo range names one element, the last of the layer: with 8 elements after the
            // hatch was added it is 7 to 7. This relies on BuildHatch appending the hatch at the
            // end.
            if (TOtkat *undo = CurrentUndoList())
                undo->Add(layer->Count() - 1, layer->Count() - 1, layer);
        }
    }
    // Cleared even when no hatch came out, so the next contour starts from an empty buffer.
    temp.AllClear();
    if (c)
        c->SetCmdFinish(true);
}
