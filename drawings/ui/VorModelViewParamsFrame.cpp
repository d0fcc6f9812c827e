/*
 * Builds a tabbed form for the view parameters of 3D objects and wraps it in a modal dialog.
 * LoadParams copies a parameter record into the widgets and also uses its Inter flags to hide
 * boxes and whole pages; SaveParams reads the widgets back into a record. In between the widgets
 * hold the state, except for the hidden line colour, which is kept in FHideLineColor and only
 * displayed by the swatch. ShowClipboardPasteParams creates the dialog, loads the frame and runs
 * it, and the dialog's done writes the record when the result is Accepted.
 */
#include "VorModelViewParamsFrame.h"

#include "VorMaskList.h"

#include "core/Localization.h"
#include "core/VorParamsSections.h"
#include "core/ui/VorFileDialog.h"
#include "draft2d/model/gprdat.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString MvpTr(const char *Text)
{
    return TranslateText(Text);
}

// Makes a checkable button and puts it in Group. A QButtonGroup is exclusive by default, so
// checking one button releases the others, and the callers need no code for that. Name must be
// Latin-1; Hint is translated and serves as both caption and tooltip.
QToolButton *MvpSpeedButton(QWidget *Parent, const char *Name, const char *Hint, QButtonGroup *Group)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(MvpTr(Hint));
    b->setToolTip(MvpTr(Hint));
    b->setCheckable(true);
    b->setAutoRaise(false);
    Group->addButton(b);
    return b;
}

// A scale typed by the user: 0.1 when it is no number or below 0.001.
double MvpScale(const QString &Text)
{
    QString t = Text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0.001)
        return 0.1;
    return v;
}

// Red is taken from the lowest byte, then green, then blue; the top byte is ignored. 0x00FF8040
// gives red 64, green 128, blue 255.
QColor MvpQColor(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

} // namespace

// ---------------------------------------------------------------------------
// TFrameModelViewParams

TFrameModelViewParams::TFrameModelViewParams(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameModelViewParams"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    // The pages below are created without a parent; addTab hands each one to this tab widget.
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("PageControlViewParams"));
    top->addWidget(FPages);

    // --- Модель
    FTabModel = new QWidget;
    FTabModel->setObjectName(QStringLiteral("TabSheetModel"));
    {
        auto *v = new QVBoxLayout(FTabModel);
        auto *style = new QGroupBox(MvpTr("Вид отображения"), FTabModel);
        auto *styleLay = new QHBoxLayout(style);
        auto *styleGroup = new QButtonGroup(this);
        FBtnNoHidden = MvpSpeedButton(style, "BtnNoHidden", "Без невидимых", styleGroup);
        FBtnHidden = MvpSpeedButton(style, "BtnHidden", "Невидимые тонкие", styleGroup);
        FBtnKarkas = MvpSpeedButton(style, "BtnKarkas", "Каркас", styleGroup);
        for (QToolButton *b : {FBtnNoHidden, FBtnHidden, FBtnKarkas})
            styleLay->addWidget(b);
        styleLay->addStretch(1);
        // One button of the group is checked from the start, so SaveParams finds a style even if
        // LoadParams meets a value it does not know.
        FBtnNoHidden->setChecked(true);
        v->addWidget(style);

        auto *hidden = new QGroupBox(MvpTr("Тип невидимых линий"), FTabModel);
        auto *hiddenLay = new QHBoxLayout(hidden);
        auto *hiddenGroup = new QButtonGroup(this);
        FBtnHideLineSolid = MvpSpeedButton(hidden, "BtnHideLineSolid", "Сплошная", hiddenGroup);
        FBtnHideLineDot = MvpSpeedButton(hidden, "BtnHideLineDot", "Штриховая", hiddenGroup);
        FBtnHideLineSolid->setChecked(true);
        FSwatch = new QLabel(hidden);
        FSwatch->setObjectName(QStringLiteral("HideLineColor"));
        FSwatch->setFixedSize(24, 18);
        FSwatch->setAutoFillBackground(true);
        FSwatch->setFrameShape(QFrame::Box);
        FSwatch->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter watches for the mouse release on the
        // swatch and on its caption. It recognises them by class: another QLabel given this filter
        // would open the colour choice too.
        FSwatch->installEventFilter(this);
        auto *colourLabel = new QLabel(MvpTr("Цвет"), hidden);
        colourLabel->setObjectName(QStringLiteral("LabelColor"));
        colourLabel->setCursor(Qt::PointingHandCursor);
        colourLabel->installEventFilter(this);
        hiddenLay->addWidget(FBtnHideLineSolid);
        hiddenLay->addWidget(FBtnHideLineDot);
        hiddenLay->addWidget(FSwatch);
        hiddenLay->addWidget(colourLabel);
        hiddenLay->addStretch(1);
        v->addWidget(hidden);

        FCheckGabSizes = new QCheckBox(MvpTr("Габаритные размеры"), FTabModel);
        FCheckGabSizes->setObjectName(QStringLiteral("CheckGabSizes"));
        FCheckBoxObjBlocks = new QCheckBox(MvpTr("Записывать блоками"), FTabModel);
        FCheckBoxObjBlocks->setObjectName(QStringLiteral("CheckBoxObjBlocks"));
        FGroupBoxMstbView = new QGroupBox(MvpTr("Масштаб листа"), FTabModel);
        FGroupBoxMstbView->setObjectName(QStringLiteral("GroupBoxMstbView"));
        FEditDrawMstb = new QLineEdit(FGroupBoxMstbView);
        FEditDrawMstb->setObjectName(QStringLiteral("EditDrawMstb"));
        FEditDrawMstb->setMaxLength(6);
        // The same filter checks the keys typed into the two scale boxes.
        FEditDrawMstb->installEventFilter(this);
        (new QHBoxLayout(FGroupBoxMstbView))->addWidget(FEditDrawMstb);
        FCheckBoxTextureDirection = new QCheckBox(MvpTr("Направление текстуры"), FTabModel);
        FCheckBoxTextureDirection->setObjectName(QStringLiteral("CheckBoxTextureDirection"));
        v->addWidget(FCheckGabSizes);
        v->addWidget(FCheckBoxObjBlocks);
        v->addWidget(FGroupBoxMstbView);
        v->addWidget(FCheckBoxTextureDirection);
        v->addStretch(1);
    }
    FPages->addTab(FTabModel, MvpTr("Модель"));

    // --- Крепеж, фурнитура
    FTabFast = new QWidget;
    FTabFast->setObjectName(QStringLiteral("TabSheetFast"));
    {
        auto *v = new QVBoxLayout(FTabFast);
        FRadioGroupFastDrawStyle = new QGroupBox(MvpTr("Способ отрисовки"), FTabFast);
        FRadioGroupFastDrawStyle->setObjectName(QStringLiteral("RadioGroupFastDrawStyle"));
        auto *lay = new QVBoxLayout(FRadioGroupFastDrawStyle);
        FFastDrawStyle = new QButtonGroup(this);
        // The button ids count from 0 in the order of the captions and are the very values stored
        // in FastDrawStyle, so reordering the captions would change the meaning of saved records.
        int id = 0;
        for (const char *t : {"Отверстия и тело", "Только тело, если есть (иначе только отверстия)"}) {
            auto *r = new QRadioButton(MvpTr(t), FRadioGroupFastDrawStyle);
            FFastDrawStyle->addButton(r, id++);
            lay->addWidget(r);
        }
        FGroupBoxMstbFast = new QGroupBox(MvpTr("Масштаб крепежа"), FTabFast);
        FGroupBoxMstbFast->setObjectName(QStringLiteral("GroupBoxMstbFast"));
        FEditFastMstb = new QLineEdit(FGroupBoxMstbFast);
        FEditFastMstb->setObjectName(QStringLiteral("EditFastMstb"));
        FEditFastMstb->setMaxLength(6);
        FEditFastMstb->installEventFilter(this);
        (new QHBoxLayout(FGroupBoxMstbFast))->addWidget(FEditFastMstb);
        // Stays hidden until LoadParams shows it for a record with InterWithMstbFast set.
        FGroupBoxMstbFast->hide();
        v->addWidget(FRadioGroupFastDrawStyle);
        v->addWidget(FGroupBoxMstbFast);
        v->addStretch(1);
    }
    FPages->addTab(FTabFast, MvpTr("Крепеж, фурнитура"));

    // --- Позиции
    FTabPositions = new QWidget;
    FTabPositions->setObjectName(QStringLiteral("TabSheetPositions"));
    {
        auto *v = new QVBoxLayout(FTabPositions);
        FCheckBoxSetPos = new QCheckBox(MvpTr("Ставить позиции"), FTabPositions);
        FCheckBoxSetPos->setObjectName(QStringLiteral("CheckBoxSetPos"));
        v->addWidget(FCheckBoxSetPos);
        auto *inner = new QTabWidget(FTabPositions);
        inner->setObjectName(QStringLiteral("PageControlPositions"));
        v->addWidget(inner);

        auto *show = new QWidget;
        auto *sv = new QVBoxLayout(show);
        FRadioSBPositonsType = new QGroupBox(MvpTr("Вид позиций"), show);
        FRadioSBPositonsType->setObjectName(QStringLiteral("RadioSBPositonsType"));
        auto *tl = new QVBoxLayout(FRadioSBPositonsType);
        FPositionsType = new QButtonGroup(this);
        // Here too the ids 0, 1 and 2 are stored as they are, in PositionsType; the caption order
        // must stay.
        int id = 0;
        for (const char *t : {"спецзнак", "текст в окружности", "текст в окружности с выноской"}) {
            auto *r = new QRadioButton(MvpTr(t), FRadioSBPositonsType);
            FPositionsType->addButton(r, id++);
            tl->addWidget(r);
        }
        FGroupBoxPosFor = new QGroupBox(MvpTr("Ставить позиции"), show);
        FGroupBoxPosFor->setObjectName(QStringLiteral("GroupBoxPosFor"));
        auto *fl = new QVBoxLayout(FGroupBoxPosFor);
        FPosForFast = new QCheckBox(MvpTr("для крепежа"), FGroupBoxPosFor);
        FPosForFast->setObjectName(QStringLiteral("CheckBoxPosForFast"));
        FPosForDetails = new QCheckBox(MvpTr("для деталей"), FGroupBoxPosFor);
        FPosForDetails->setObjectName(QStringLiteral("CheckBoxPosForDetails"));
        FPosForAsm = new QCheckBox(MvpTr("для сборок"), FGroupBoxPosFor);
        FPosForAsm->setObjectName(QStringLiteral("CheckBoxPosForAsm"));
        for (QCheckBox *c : {FPosForFast, FPosForDetails, FPosForAsm}) {
            c->setChecked(true);
            fl->addWidget(c);
        }
        FCheckBoxAsmDelDuplicates = new QCheckBox(MvpTr("Убирать одинаковые позиции на видах"), show);
        FCheckBoxAsmDelDuplicates->setObjectName(QStringLiteral("CheckBoxAsmDelDuplicates"));
        sv->addWidget(FRadioSBPositonsType);
        sv->addWidget(FGroupBoxPosFor);
        sv->addWidget(FCheckBoxAsmDelDuplicates);
        sv->addStretch(1);
        inner->addTab(show, MvpTr("Отображение"));

        auto *filter = new QWidget;
        auto *fv = new QVBoxLayout(filter);
        // InGroupBox returns the mask list and passes the group box around it through this
        // reference. The layout needs the box, while the frame keeps just the list.
        QGroupBox *maskBox = nullptr;
        FMasks = TMaskListWidget::InGroupBox(filter, maskBox);
        fv->addWidget(maskBox);
        inner->addTab(filter, MvpTr("Фильтрация"));
    }
    FPages->addTab(FTabPositions, MvpTr("Позиции"));

    connect(FCheckBoxSetPos, &QCheckBox::toggled, this, [this] { CheckBoxSetPosClick(); });
    // Needs FSwatch, so it comes after the "Модель" page is built.
    SetHideLineColor(0);
    FPages->setCurrentIndex(0);
    // The box starts unchecked and toggled has not fired yet, so the dependent controls are
    // disabled by a direct call.
    CheckBoxSetPosClick();
}

// Keeps the number for SaveParams and paints the swatch through its Window palette colour, which
// shows because the label fills its own background.
void TFrameModelViewParams::SetHideLineColor(uint32_t Value)
{
    FHideLineColor = Value;
    QPalette p = FSwatch->palette();
    p.setColor(QPalette::Window, MvpQColor(Value));
    FSwatch->setPalette(p);
}

void TFrameModelViewParams::CheckBoxSetPosClick()
{
    const bool on = FCheckBoxSetPos->isChecked();
    // The list type is spelled out because the elements are of different widget classes and no
    // common type could be deduced. The mask list is not among them and stays editable when
    // positions are off.
    for (QWidget *w : std::initializer_list<QWidget *>{FRadioSBPositonsType, FGroupBoxPosFor, FPosForAsm,
                                                       FPosForDetails, FPosForFast, FCheckBoxAsmDelDuplicates})
        w->setEnabled(on);
}

void TFrameModelViewParams::PaintBox1Click()
{
    // The choice works on a copy, so FHideLineColor and the swatch change together, and only when
    // SelectColor returns true.
    uint32_t c = FHideLineColor;
    if (SelectColor(c))
        SetHideLineColor(c);
}

// Serves two unrelated groups of widgets: the labels that open the colour choice and the scale
// boxes whose typed characters are checked. Returning true swallows the event, returning false
// lets the widget handle it.
bool TFrameModelViewParams::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && Watched->inherits("QLabel")) {
        PaintBox1Click();
        return true;
    }
    if (Event->type() == QEvent::KeyPress && (Watched == FEditDrawMstb || Watched == FEditFastMstb)) {
        auto *k = static_cast<QKeyEvent *>(Event);
        auto *edit = static_cast<QLineEdit *>(Watched);
        const QString text = k->text();
        // Arrows, Backspace, shortcuts and Enter carry no single printable character or are named
        // here; they pass on to the edit box unchanged.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || text.size() != 1 || !text[0].isPrint())
            return false;
        // The selection is replaced by the key: the filter sees what stays.
        QString rest = edit->text();
        // With "0.25" in the box and "25" selected, a typed "5" is checked against the rest "0."
        // at position 2, not against the full text.
        if (edit->hasSelectedText())
            rest.remove(edit->selectionStart(), edit->selectedText().size());
        const qsizetype at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        // Three outcomes: a null character drops the key, a different one is inserted in its
        // place, and the same one lets the key press go on to the edit box.
        const QChar c = FilterNumberKeyEx(text[0], false, rest, true, false, at);
        if (c.isNull())
            return true;
        if (c != text[0]) {
            // insert also replaces the selection, as the key itself would have done. The original
            // key press is then swallowed, or both characters would appear.
            edit->insert(QString(c));
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Fills the widgets first and then fits the visible boxes and pages to the record. It can be
// called again with another record, since pages removed by an earlier call are kept and put back.
void TFrameModelViewParams::LoadParams(const TVtModelViewParams &Params)
{
    // The numbers do not follow the order of the buttons; SaveParams holds the reverse mapping and
    // must be changed along with this one. An unknown value leaves the checked button as it is.
    switch (Params.ViewStyle) {
    case 1: FBtnKarkas->setChecked(true); break;
    case 2: FBtnNoHidden->setChecked(true); break;
    case 3: FBtnHidden->setChecked(true); break;
    default: break;
    }
    SetHideLineColor(Params.HideLinesColor);
    if (Params.HideLinesStyle == 0)
        FBtnHideLineSolid->setChecked(true);
    else if (Params.HideLinesStyle == 1)
        FBtnHideLineDot->setChecked(true);
    FCheckGabSizes->setChecked(Params.ShowGabaritSizes);
    FCheckBoxTextureDirection->setChecked(Params.DrawPanelsTextureDirection);
    FCheckBoxObjBlocks->setChecked(Params.MakeObjectsBlocks);
    FEditDrawMstb->setText(FloatToStrTrim(Params.DrawMstb));
    // button returns null for an id outside the group, and the previous choice then stays.
    if (QAbstractButton *b = FFastDrawStyle->button(int(Params.FastDrawStyle)))
        b->setChecked(true);
    FEditFastMstb->setText(FloatToStrTrim(Params.FastenerScale));
    FCheckBoxSetPos->setChecked(Params.PositionsEnabled);
    if (QAbstractButton *b = FPositionsType->button(Params.PositionsType))
        b->setChecked(true);
    FPosForFast->setChecked(Params.PositionsForFast);
    FPosForDetails->setChecked(Params.PositionsForDetails);
    FPosForAsm->setChecked(Params.PositionsForAsm);
    FCheckBoxAsmDelDuplicates->setChecked(Params.PositionsDeleteDuplicates);
    FMasks->SetMasks(Params.PositionsExceptions);
    // setChecked emits toggled only on a change, so the controls are also brought in line here for
    // a box that already had the right state.
    CheckBoxSetPosClick();

    FCheckGabSizes->setVisible(Params.InterWithGagSizes);
    FCheckBoxObjBlocks->setVisible(Params.InterWithObjInBlocks);
    FGroupBoxMstbView->setVisible(Params.InterWithMstbView);
    FGroupBoxMstbFast->setVisible(Params.InterWithMstbFast);
    // A page that does not apply is taken out of the page control (a hidden
    // tab of some styles still shows its button), and put back in its place.
    const auto showPage = [this](QWidget *Page, const QString &Caption, bool Shown) {
        // indexOf returns -1 for a page that was taken out. That is the only record of its state,
        // so repeated calls with the same Shown do nothing.
        const int at = FPages->indexOf(Page);
        if (!Shown && at >= 0) {
            // removeTab does not delete the page, so its widgets keep their values, and LoadParams
            // and SaveParams can still use them.
            FPages->removeTab(at);
        } else if (Shown && at < 0) {
            // With only "Модель" left, "Позиции" goes in at 1; if the fastener page is there, at
            // 2. A fastener page put back at 1 pushes "Позиции" from 1 to 2, so the order holds
            // either way.
            int pos = 1;   // after "Модель"
            if (Page == FTabPositions && FPages->indexOf(FTabFast) >= 0)
                pos = 2;
            FPages->insertTab(pos, Page, Caption);
        }
    };
    showPage(FTabFast, MvpTr("Крепеж, фурнитура"), Params.InterFast);
    showPage(FTabPositions, MvpTr("Позиции"), Params.InterPositions);
}

// Reads each value from its widget, also from pages that LoadParams took out. The view style and
// line style are left as they were if no button of their group is checked.
void TFrameModelViewParams::SaveParams(TVtModelViewParams &Params) const
{
    if (FBtnKarkas->isChecked())
        Params.ViewStyle = 1;
    else if (FBtnHidden->isChecked())
        Params.ViewStyle = 3;
    else if (FBtnNoHidden->isChecked())
        Params.ViewStyle = 2;
    Params.HideLinesColor = FHideLineColor;
    if (FBtnHideLineSolid->isChecked())
        Params.HideLinesStyle = 0;
    else if (FBtnHideLineDot->isChecked())
        Params.HideLinesStyle = 1;
    Params.ShowGabaritSizes = FCheckGabSizes->isChecked();
    Params.DrawPanelsTextureDirection = FCheckBoxTextureDirection->isChecked();
    // When LoadParams hid the box, the record keeps its own value. isHidden is asked rather than
    // isVisible, because a box on a page that is not in front is not visible either, and its
    // choice would be lost.
    if (!FCheckBoxObjBlocks->isHidden())
        Params.MakeObjectsBlocks = FCheckBoxObjBlocks->isChecked();
    // Text that is no usable number is not reported to the user but stored as 0.1, as for the
    // fastener scale below.
    Params.DrawMstb = MvpScale(FEditDrawMstb->text());
    // checkedId is -1 when no button is checked; max turns that into 0, the first style.
    Params.FastDrawStyle = TVtModelViewParamsFastDrawStyle(std::max(FFastDrawStyle->checkedId(), 0));
    Params.FastenerScale = MvpScale(FEditFastMstb->text());
    Params.PositionsEnabled = FCheckBoxSetPos->isChecked();
    Params.PositionsType = FPositionsType->checkedId();
    Params.PositionsForFast = FPosForFast->isChecked();
    Params.PositionsForDetails = FPosForDetails->isChecked();
    Params.PositionsForAsm = FPosForAsm->isChecked();
    Params.PositionsDeleteDuplicates = FCheckBoxAsmDelDuplicates->isChecked();
    Params.PositionsExceptions = FMasks->Masks();
}

// ---------------------------------------------------------------------------
// TFormClipboardPasteParam

TFormClipboardPasteParam::TFormClipboardPasteParam(TVtModelViewParams &AModelViewParams, QWidget *AParent)
    : QDialog(AParent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FModelViewParams(&AModelViewParams)
{
    setObjectName(QStringLiteral("FormClipboardPasteParam"));
    setWindowTitle(MvpTr("Параметры вставки"));
    auto *v = new QVBoxLayout(this);
    // The frame shows its built-in defaults until someone calls LoadParams; the constructor only
    // keeps the address of the record, which must outlive the dialog.
    FFrame = new TFrameModelViewParams(this);
    FFrame->setMinimumSize(380, 230);
    v->addWidget(FFrame, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(MvpTr("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    QPushButton *ok = buttons->addButton(MvpTr("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    // Otherwise Cancel would take over as the default button when it gets the focus, and Enter
    // would press it.
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

// accept and reject both end here, so this one override covers the buttons, Esc and the closing of
// the window. Any result other than Accepted leaves the record untouched.
void TFormClipboardPasteParam::done(int Result)
{
    if (Result == QDialog::Accepted)
        FFrame->SaveParams(*FModelViewParams);
    QDialog::done(Result);
}

bool ShowClipboardPasteParams(TVtModelViewParams &Params)
{
    TFormClipboardPasteParam dlg(Params);
    if (!Params.InterCaption.isEmpty())
        dlg.setWindowTitle(Params.InterCaption);
    // Has to come before exec: the frame would otherwise open with its defaults, and OK would
    // write those over the caller's values.
    dlg.Frame()->LoadParams(Params);
    return dlg.exec() == QDialog::Accepted;
}
