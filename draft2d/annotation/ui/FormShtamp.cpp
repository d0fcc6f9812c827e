/*
 * Runs the title block dialog: a preview drawn in millimetres, line edits for the clicked cell,
 * and controls for form, format, orientation and roughness sign. Typed text goes straight into the
 * title block list of the current drafting window, and the preview paints from that same list. A
 * copy of the list taken at the first show lets a cancel on a drawing put it back. Closing passes
 * through done(), which for a drawing replaces the block on the sheet under one undo step, and for
 * a specification only sets values in the list.
 */
#include "draft2d/annotation/ui/FormShtamp.h"

#include "draft2d/annotation/KomShtamp.h"
#include "draft2d/annotation/TextFit.h"
#include "draft2d/editor/GetMaterial.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// One grid line from (X1, Y1) to (X2, Y2), measured from the block's lower left corner with Y
// pointing up.
struct TShtampGridSeg
{
    double X1, Y1, X2, Y2;
};

// The preview grids in millimetres.
const TShtampGridSeg ShtampPreviewDrawing[] = {
    {0, 0, 0, 55},      {7, 30, 7, 55},     {17, 0, 17, 55},    {40, 0, 40, 55},    {55, 0, 55, 55},
    {65, 0, 65, 55},    {135, 0, 135, 40},  {140, 20, 140, 35}, {145, 20, 145, 35}, {147, 15, 147, 20},
    {150, 20, 150, 40}, {155, 15, 155, 20}, {167, 20, 167, 40}, {172, 15, 172, 20}, {185, 0, 185, 55},
    {0, 0, 185, 0},     {0, 5, 65, 5},      {0, 10, 65, 10},    {0, 15, 185, 15},   {0, 20, 65, 20},
    {135, 20, 185, 20}, {0, 25, 65, 25},    {0, 30, 65, 30},    {0, 35, 65, 35},    {135, 35, 185, 35},
    {0, 40, 185, 40},   {0, 45, 65, 45},    {0, 50, 65, 50},    {0, 55, 185, 55},
};
// This grid is 40 mm high, but Scale always reckons with 55, so it is drawn in the same size as
// the drawing form and leaves the top of the area empty.
const TShtampGridSeg ShtampPreviewText[] = {
    {0, 0, 0, 40},      {17, 0, 17, 40},    {40, 0, 40, 40},    {55, 0, 55, 40},    {65, 0, 65, 40},
    {185, 0, 185, 40},  {135, 0, 135, 25},  {140, 15, 140, 20}, {145, 15, 145, 20}, {150, 15, 150, 25},
    {167, 15, 167, 25}, {0, 0, 185, 0},     {0, 5, 65, 5},      {0, 10, 65, 10},    {0, 15, 65, 15},
    {135, 15, 185, 15}, {0, 20, 65, 20},    {135, 20, 185, 20}, {0, 25, 185, 25},   {0, 30, 65, 30},
    {0, 35, 65, 35},    {0, 40, 185, 40},
};
const TShtampGridSeg ShtampPreviewNext[] = {
    {0, 0, 0, 15},   {7, 0, 7, 15},    {17, 0, 17, 15},   {40, 0, 40, 15},  {55, 0, 55, 15},
    {65, 0, 65, 15}, {175, 0, 175, 15}, {185, 0, 185, 15}, {0, 0, 185, 0},   {0, 5, 65, 5},
    {0, 10, 65, 10}, {175, 8, 185, 8},  {0, 15, 185, 15},
};

// The order matters: the combo index plus one is the form number given to InitSt, so the third
// entry is form 3, the one a specification uses.
const char *const ShtampFormNames[] = {
    "Машиностроительный для чертежей и схем первый лист",
    "Машиностроительный для чертежей и схем второй лист",
    "Машиностроительный для текстовых документов первый лист",
    "Машиностроительный для текстовых документов второй лист",
};

// The second layer of view 0, where an accepted dialog puts the new block; null when the view has
// fewer than two layers.
TOblBufer *ShtampSheetLayer(TOblOkn &Doc)
{
    return Doc.Items(0)->Count() > 1 ? Doc.Items(0)->Items(1) : nullptr;
}

// The title block of the sheet view and its layer.
TStamp *ShtampFind(TOblOkn &Doc, TOblBufer **Layer = nullptr)
{
    TOblWid *v = Doc.Items(0);
    for (int l = 0; l < v->Count(); ++l) {
        TOblBufer *b = v->Items(l);
        for (int i = 0; i < b->Count(); ++i)
            if (b->Items(i)->nom == ekStamp) {
                // Written only on a hit, so a caller that passes Layer sets it to null first, as
                // CloseDrafting does.
                if (Layer)
                    *Layer = b;
                return static_cast<TStamp *>(b->Items(i));
            }
    }
    return nullptr;
}

// Tests all three lines without regard to kol_str, so text in a line that is not open for editing
// counts too.
bool ShtampCellFilled(const TMasStamp &C)
{
    return !C.s[0].isEmpty() || !C.s[1].isEmpty() || !C.s[2].isEmpty();
}

// A line of the block laid out as the sheet lays it out (start, baseline and
// height in millimetres), its letters drawn as the sheet draws them: the
// title block's font, sloped, the height rounded as a drawn text's is.
void ShtampPreviewLabel(QPainter &P, const TShtampPreview &Box, const TStampTextLine &Line)
{
    if (Line.Text.isEmpty() || Line.Factor <= 0)
        return;
    const double k = Box.Scale();
    const QPointF o = Box.Origin();
    P.save();
    P.setPen(Qt::black);
    // The -k turns the block's upward Y into the widget's downward Y. The height is rounded to
    // tenths: 3.46 gives round(34.6) / 10 = 3.5.
    TFontRenderer::DrawTextOn(P, QTransform(k, 0, 0, -k, o.x(), o.y()), true, std::round(10 * Line.Height) / 10,
                              Line.Factor, Line.X, Line.Y, Line.Text, TextSettingsFitStyle().FontName);
    P.restore();
}

} // namespace

// ---------------------------------------------------------------------------

TShtampPreview::TShtampPreview(TFormShtamp &Form, QWidget *Parent) : QWidget(Parent), FForm(Form)
{
    setMinimumSize(560, 180);
    setAutoFillBackground(false);
}

// Pixels per millimetre: the smaller of the two fits, so that 185 by 55 mm shows whole with 8
// pixels to spare. At 560 by 180 pixels it is min(552 / 185, 172 / 55) = min(2.98, 3.13) = 2.98.
// The floor of 0.01 keeps it above zero in a tiny widget, because ToMm divides by it.
double TShtampPreview::Scale() const
{
    return std::max(0.01, std::min((width() - 8) / 185.0, (height() - 8) / 55.0));
}

// The pixel of the block's lower left corner when the block is centred. At 560 by 180 pixels the
// drawing is 552 by about 164, so the corner lies at x = 4 and y = 180 - 8 = 172.
QPointF TShtampPreview::Origin() const
{
    const double k = Scale();
    return {(width() - 185 * k) / 2, height() - (height() - 55 * k) / 2};
}

QPointF TShtampPreview::ToPixel(double X, double Y) const
{
    const QPointF o = Origin();
    return {o.x() + X * Scale(), o.y() - Y * Scale()};
}

// The inverse of ToPixel. Mouse positions must pass through it before SelectCellAt compares them
// with cell edges in millimetres.
QPointF TShtampPreview::ToMm(const QPointF &Pixel) const
{
    const QPointF o = Origin();
    return {(Pixel.x() - o.x()) / Scale(), (o.y() - Pixel.y()) / Scale()};
}

void TShtampPreview::PaintTo(QPainter &P) const
{
    P.fillRect(QRect(0, 0, width(), height()), Qt::white);
    const TListStamp *list = FForm.List();
    if (!list || list->Count() == 0)
        return;
    const QString &name = list->ims;
    // Stays empty when the list's name matches none of the four templates; the cells are then
    // drawn without grid lines.
    std::span<const TShtampGridSeg> grid;
    if (name == TListStamp::TemplateName(1))
        grid = ShtampPreviewDrawing;
    else if (name == TListStamp::TemplateName(3))
        grid = ShtampPreviewText;
    else if (name == TListStamp::TemplateName(2) || name == TListStamp::TemplateName(4))
        grid = ShtampPreviewNext;
    P.setPen(QPen(Qt::black, 1));
    for (const TShtampGridSeg &g : grid)
        P.drawLine(ToPixel(g.X1, g.Y1), ToPixel(g.X2, g.Y2));

    // GBottom is the larger Y, as the test in SelectCellAt shows, and Y points up, so GLeft with
    // GBottom gives the top left corner on the screen.
    const auto cellRect = [this](const TMasStamp &C) {
        return QRectF(ToPixel(C.GLeft, C.GBottom), ToPixel(C.GRight, C.GTop));
    };
    P.setPen(Qt::black);
    for (int i = 0; i < list->Count(); ++i) {
        const TMasStamp &c = list->Items(i);
        const QRectF r = cellRect(c);
        if (c.fics) {
            // The grid is already drawn, so the fill is set in by 2 pixels at the left and top and
            // by 1 at the right and bottom to leave its lines visible.
            P.fillRect(r.adjusted(2, 2, -1, -1), QColor(0xC0, 0xC0, 0xC0));
            TStampTextLine title;
            if (LayoutStampTitle(c, StampTextWidth, title))
                ShtampPreviewLabel(P, *this, title);
            continue;
        }
        P.fillRect(r.adjusted(2, 2, -1, -1), Qt::white);
        const TStampCellLayout layout = LayoutStampCell(c, StampTextWidth);
        for (const TStampTextLine &l : layout.Lines)
            ShtampPreviewLabel(P, *this, l);
        if (layout.Bar)
            P.drawLine(ToPixel(layout.BarX1, layout.BarY), ToPixel(layout.BarX2, layout.BarY));
        if (ShtampCellFilled(c)) {
            P.save();
            // The pixel becomes (NOT pen) XOR background. Blue (0, 0, 255) inverts to (255, 255,
            // 0), which over white gives blue again and over black letters yellow, so the frame
            // stays visible on both. The save and restore around it keep this mode from the next
            // cells.
            P.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
            P.setPen(QPen(QColor(0, 0, 255), 1));
            P.setBrush(Qt::NoBrush);
            P.drawRect(r.adjusted(2, 2, -2, -2));
            P.restore();
        }
    }
    // SelectedCell counts from 1, with 0 for none, hence the - 1 below. The frame is drawn after
    // the loop so that no cell's fill covers it.
    if (FForm.SelectedCell() > 0) {
        P.setPen(QPen(QColor(0, 0, 255), 2));
        P.setBrush(Qt::NoBrush);
        P.drawRect(cellRect(list->Items(FForm.SelectedCell() - 1)).adjusted(1, 1, -1, -1));
    }
}

void TShtampPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintTo(p);
}

void TShtampPreview::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // The open cell is written and closed before another is picked, because SelectCellAt loads the
    // new cell's text into the same edits.
    if (FForm.SelectedCell() > 0)
        FForm.BitBtnWwodClick();
    FForm.SelectCellAt(ToMm(Event->position()));
}

void TShtampPreview::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // Qt sends a plain press before the double click, so the cell is normally selected by now;
    // this catches the case where it is not.
    if (FForm.SelectedCell() == 0)
        FForm.SelectCellAt(ToMm(Event->position()));
    if (FForm.SelectedCell() > 0)
        FForm.ChooseFromList();
}

// ---------------------------------------------------------------------------

TFormShtamp::TFormShtamp(bool OformSpecif, QWidget *Parent) : QDialog(Parent), FOformSpecif(OformSpecif)
{
    auto *root = new QVBoxLayout(this);
    UpperPanel = new QWidget(this);
    auto *grid = new QGridLayout(UpperPanel);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("Форма штампа")), UpperPanel), 0, 0);
    ComboBoxForma = new QComboBox(UpperPanel);
    for (const char *n : ShtampFormNames)
        ComboBoxForma->addItem(TranslateText(QString::fromUtf8(n)));
    grid->addWidget(ComboBoxForma, 0, 1, 1, 5);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("Формат")), UpperPanel), 1, 0);
    ComboBoxFormat = new QComboBox(UpperPanel);
    // The index is stored as Nomf, from 0 for А0 to 4 for А4, so the order of the entries must
    // stay.
    ComboBoxFormat->addItems({QStringLiteral("А0"), QStringLiteral("А1"), QStringLiteral("А2"), QStringLiteral("А3"),
                              QStringLiteral("А4")});
    grid->addWidget(ComboBoxFormat, 1, 1);
    SpinEditKrat = new QSpinBox(UpperPanel);
    SpinEditKrat->setRange(1, 9);
    SpinEditKrat->setValue(1);
    // With its inner line edit read-only, the box takes no typed digits and changes only by steps.
    if (auto *edit = SpinEditKrat->findChild<QLineEdit *>())
        edit->setReadOnly(true);
    grid->addWidget(SpinEditKrat, 1, 2);
    ButtonHorizontal = new QToolButton(UpperPanel);
    ButtonHorizontal->setText(TranslateText(QStringLiteral("Горизонтально")));
    ButtonVertical = new QToolButton(UpperPanel);
    ButtonVertical->setText(TranslateText(QStringLiteral("Вертикально")));
    auto *orient = new QButtonGroup(this);
    for (QToolButton *b : {ButtonHorizontal, ButtonVertical}) {
        b->setCheckable(true);
        orient->addButton(b);
    }
    // Checking one button now releases the other, so the rest of the code need only ask whether
    // ButtonHorizontal is checked.
    orient->setExclusive(true);
    ButtonVertical->setChecked(true);
    grid->addWidget(ButtonHorizontal, 1, 3);
    grid->addWidget(ButtonVertical, 1, 4);
    CheckBoxWsp = new QCheckBox(TranslateText(QStringLiteral("Вспомогательные графы")), UpperPanel);
    CheckBoxWsp->setChecked(true);
    grid->addWidget(CheckBoxWsp, 2, 0, 1, 3);
    grid->addWidget(new QLabel(TranslateText(QStringLiteral("Шероховатость")), UpperPanel), 3, 0);
    auto *rough = new QHBoxLayout;
    // These buttons are not put in an exclusive group, which would not let the pressed one be
    // released again to mean no sign. SpeedButtonSClick does the releasing instead.
    for (int i = 0; i < 6; ++i) {
        auto *b = new QToolButton(UpperPanel);
        b->setCheckable(true);
        b->setText(QString::number(i + 1));
        b->setProperty("Tag", i + 1);
        ButtonsS[size_t(i)] = b;
        rough->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { SpeedButtonSClick(i + 1); });
    }
    ComboBoxRough = new QComboBox(UpperPanel);
    ComboBoxRough->setEditable(true);
    ComboBoxRough->addItems({"100", "50", "25", "12,5", "6,3", "3,2", "1,6", "0,8", "0,4", "0,2", "0,05", "0,025",
                             "0,012"});
    ComboBoxRough->setCurrentText(QStringLiteral("6,3"));
    rough->addWidget(ComboBoxRough);
    grid->addLayout(rough, 3, 1, 1, 5);
    root->addWidget(UpperPanel);

    PaintBox1 = new TShtampPreview(*this, this);
    root->addWidget(PaintBox1, 1);
    // A cell's hint wraps within the dialog: a long one on one line widened
    // the dialog at the first click on a cell.
    LabelHint = new QLabel(this);
    LabelHint->setWordWrap(true);
    LabelHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    root->addWidget(LabelHint);
    auto *edits = new QHBoxLayout;
    auto *editCol = new QVBoxLayout;
    for (auto &e : Editstr) {
        e = new QLineEdit(this);
        // A cell line keeps no more in the file: what is typed is what is saved.
        e->setMaxLength(StampLineLen);
        e->installEventFilter(this);
        // textEdited is sent for the user's typing but not for setText. Filling the edits in
        // SelectCellAt therefore does not start WriteEdits while the later edits still hold other
        // text.
        connect(e, &QLineEdit::textEdited, this, [this, e] {
            EditstrChange();
            ShowLineLimit(e->text().size() >= StampLineLen);
        });
        editCol->addWidget(e);
    }
    edits->addLayout(editCol, 1);
    auto *editButtons = new QVBoxLayout;
    SpeedButtonMaterialList = new QPushButton(TranslateText(QStringLiteral("Выбор из списка")), this);
    SpeedButtonMaterialList->setAutoDefault(false);
    BitBtnWwod = new QPushButton(TranslateText(QStringLiteral("Ввод")), this);
    editButtons->addWidget(SpeedButtonMaterialList);
    editButtons->addWidget(BitBtnWwod);
    edits->addLayout(editButtons);
    root->addLayout(edits);

    auto *buttons = new QHBoxLayout;
    ButtonOk = new QPushButton(TranslateText(QStringLiteral("ОК")), this);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Отмена")), this);
    ButtonDelete = new QPushButton(TranslateText(QStringLiteral("Удалить")), this);
    // Push buttons in a dialog are auto-default, so Enter could press one of these and close the
    // dialog in the middle of typing. BitBtnWwod keeps the property, as Enter is meant to reach
    // it.
    for (QPushButton *b : {ButtonOk, ButtonCancel, ButtonDelete})
        b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonDelete);
    root->addLayout(buttons);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { done(Accepted); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(Rejected); });
    connect(ButtonDelete, &QPushButton::clicked, this, [this] { done(ResultDelete); });
    connect(BitBtnWwod, &QPushButton::clicked, this, [this] { BitBtnWwodClick(); });
    connect(SpeedButtonMaterialList, &QPushButton::clicked, this, [this] { ChooseFromList(); });
    // activated is sent only when the user picks an entry. The setCurrentIndex calls in
    // FormActivate thus do not run ComboBoxFormaChange, which could set the list up afresh and
    // lose its texts.
    connect(ComboBoxForma, &QComboBox::activated, this, [this] { ComboBoxFormaChange(); });
    connect(ComboBoxFormat, &QComboBox::activated, this, [this] { ComboBoxFormatChange(); });
    connect(SpinEditKrat, &QSpinBox::valueChanged, this, [this] { ComboBoxFormatChange(); });
    connect(ButtonHorizontal, &QToolButton::clicked, this, [this] { ComboBoxFormatChange(); });

    TOblOkn *doc = DraftState().CurrentOblOkn;
    if (FOformSpecif) {
        UpperPanel->hide();
        UpperPanel->setFixedHeight(0);
        ButtonDelete->hide();
        setWindowTitle(TranslateText(QStringLiteral("Формирование основной надписи спецификации")));
        // Form 3 is set up here, not at the first show, so that the Fill function of
        // ShowShtampDialog finds that form's cells ready.
        if (TListStamp *l = List()) {
            l->NomerStamp = 3;
            l->InitSt(3);
            l->SetNom(TListStamp::TemplateName(3));
        }
    } else {
        setWindowTitle(doc && ShtampFind(*doc)
                           ? TranslateText(QStringLiteral("Редактирование основной надписи"))
                           : TranslateText(QStringLiteral("Формирование основной надписи")));
        if (TListStamp *l = List())
            CheckBoxWsp->setChecked(l->wsp_graf);
    }
    HideEdits();
}

TFormShtamp::~TFormShtamp() = default;

// Looked up anew on each call and owned by the drafting window. It is null when no window is
// current, so each caller checks it.
TListStamp *TFormShtamp::List() const
{
    TOblOkn *doc = DraftState().CurrentOblOkn;
    return doc ? doc->ListStampOkn.get() : nullptr;
}

void TFormShtamp::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Only the first show loads the controls. Doing it again, say after the window is restored,
    // would copy the edited cells into FBackup, and a cancel could no longer bring back the
    // earlier ones.
    if (!FActivated)
        FormActivate();
}

void TFormShtamp::FormActivate()
{
    FActivated = true;
    TOblOkn *doc = DraftState().CurrentOblOkn;
    TListStamp *list = List();
    if (!doc || !list)
        return;
    // setValue would send valueChanged and run ComboBoxFormatChange while the format and
    // orientation controls still hold their start values.
    SpinEditKrat->blockSignals(true);
    SpinEditKrat->setValue(std::clamp<int>(list->Kratf, 1, 9));
    SpinEditKrat->blockSignals(false);
    (list->Orienf == 0 ? ButtonHorizontal : ButtonVertical)->setChecked(true);

    TStamp *stamp = ShtampFind(*doc);
    const TcmCommand *cmd = CurrentCommand();
    const bool inRequirements = cmd && cmd->ClassName() == QStringLiteral("TcmOformTT");
    // Deleting is offered only for a drawing that already has a block, and not while a command of
    // class TcmOformTT is current.
    ButtonDelete->setVisible(!FOformSpecif && stamp && !inRequirements);
    if (!stamp) {
        ComboBoxForma->setCurrentIndex(0);
        ComboBoxFormat->setCurrentIndex(1);
        list->NomerStamp = FOformSpecif ? 3 : 1;
    } else {
        ComboBoxForma->setCurrentIndex(std::clamp(list->NomerStamp - 1, 0, 3));
        ComboBoxFormat->setCurrentIndex(std::clamp<int>(list->Nomf, 0, 4));
        const TOblBufer &nested = *stamp->NestedBufer();
        // Only the last nested element is tried as the roughness sign. CloseDrafting draws the
        // sign after the frame; an element added to the block behind it would hide it from the
        // dialog.
        if (nested.Count() > 0 && nested.Items(nested.Count() - 1)->nom == ekSpecznak) {
            const auto *sign = static_cast<const TSpecznak *>(nested.Items(nested.Count() - 1));
            if (sign->nomspc >= 1 && sign->nomspc <= 6) {
                FRoughness = sign->nomspc;
                ButtonsS[size_t(FRoughness - 1)]->setChecked(true);
            }
            const TOblBufer &inner = *sign->NestedBufer();
            // The loop does not stop at a text, so with several of them the last one ends up in
            // the box.
            for (int i = 0; i < inner.Count(); ++i)
                if (inner.Items(i)->nom == ekText)
                    ComboBoxRough->setCurrentText(static_cast<const TText *>(inner.Items(i))->Tte.txt);
        }
    }
    if (FOformSpecif)
        ComboBoxForma->setCurrentIndex(2);
    FBackup = std::make_unique<TListStamp>(1);
    FListStampTMP = std::make_unique<TListStamp>(1);
    // Comes before the copy into FBackup, so a cancel returns to the list as the dialog first
    // showed it, with these cells already emptied.
    ClearUntitled();
    FBackup->AssignFrom(*list);
    PaintBox1->update();
}

// Takes the fixed mark off each cell without a caption, so that SelectCellAt can pick it, and
// empties its first line; the second and third lines are left alone. It must run again whenever
// ComboBoxFormaChange has set up another form.
void TFormShtamp::ClearUntitled()
{
    TListStamp *list = List();
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        TMasStamp &c = list->Items(i);
        if (c.fics_txt.isEmpty()) {
            c.s[0].clear();
            c.fics = false;
        }
    }
}

// clear() sends no textEdited, so emptying the edits leaves the cell's text in the list as it is.
void TFormShtamp::HideEdits()
{
    for (QLineEdit *e : Editstr) {
        e->clear();
        e->hide();
    }
    BitBtnWwod->hide();
    SpeedButtonMaterialList->hide();
}

void TFormShtamp::SelectCellAt(const QPointF &Mm)
{
    TListStamp *list = List();
    FSelected = 0;
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        const TMasStamp &c = list->Items(i);
        // Fixed cells are passed over, and the edges themselves do not count: in a cell from 65 to
        // 135 mm, x = 65 misses and x = 65.1 hits. The first match wins.
        if (!c.fics && Mm.x() > c.GLeft && Mm.x() < c.GRight && Mm.y() > c.GTop && Mm.y() < c.GBottom) {
            FSelected = i + 1;
            break;
        }
    }
    if (FSelected == 0) {
        PaintBox1->update();
        return;
    }
    const TMasStamp &c = list->Items(FSelected - 1);
    LabelHint->setText(c.fics_txt);
    for (int k = 0; k < 3; ++k) {
        Editstr[size_t(k)]->setText(c.s[size_t(k)]);
        // The first line is always open, the others as far as kol_str reaches: with kol_str 2, k =
        // 1 passes (2 > 1) and k = 2 does not.
        Editstr[size_t(k)]->setVisible(k == 0 || c.kol_str > k);
    }
    BitBtnWwod->show();
    SpeedButtonMaterialList->show();
    Editstr[0]->setFocus();
    PaintBox1->update();
}

void TFormShtamp::WriteEdits()
{
    TListStamp *list = List();
    // Also reached with nothing selected, and the list's count can change with the form, so the
    // index is checked against both ends.
    if (!list || FSelected <= 0 || FSelected > list->Count())
        return;
    TMasStamp &c = list->Items(FSelected - 1);
    c.s[0] = Editstr[0]->text();
    // Lines beyond kol_str were not open for editing, so their text in the list is kept. This also
    // drops surplus lines that ChooseFromList has put into hidden edits.
    if (c.kol_str > 1)
        c.s[1] = Editstr[1]->text();
    if (c.kol_str > 2)
        c.s[2] = Editstr[2]->text();
}

QString TFormShtamp::LineLimitText()
{
    return TranslateFormat("В строке графы не более %d знаков: больше в файле не сохраняется", StampLineLen);
}

// Called with false as well after an edit, which puts the plain caption back as soon as the line
// is shorter than the limit.
void TFormShtamp::ShowLineLimit(bool Reached)
{
    TListStamp *list = List();
    const QString title = list && FSelected > 0 && FSelected <= list->Count() ? list->Items(FSelected - 1).fics_txt
                                                                              : QString();
    LabelHint->setText(Reached ? (title.isEmpty() ? LineLimitText() : title + QStringLiteral(". ") + LineLimitText())
                               : title);
}

void TFormShtamp::EditstrChange()
{
    // Written at each keystroke because PaintTo reads the list, not the edits.
    WriteEdits();
    PaintBox1->update();
}

void TFormShtamp::BitBtnWwodClick()
{
    // Must come first: HideEdits clears the edits that are read here, and the cell is found
    // through FSelected, which is zeroed below.
    WriteEdits();
    HideEdits();
    FSelected = 0;
    PaintBox1->update();
}

void TFormShtamp::ChooseFromList()
{
    TListStamp *list = List();
    if (!list || FSelected <= 0)
        return;
    QString title = list->Items(FSelected - 1).fics_txt;
    QString ext = QStringLiteral(".stm");
    QString filter = TranslateText(QStringLiteral("Данные для штампа (*.stm)|*.stm"));
    bool flag = true;
    // The strings work both ways: caption, file extension and filter go in, and the cell's first,
    // second and third line come back in the same variables. They are used only if flag is still
    // true.
    EditListDialog(title, ext, filter, flag);
    // A list text whose line the cell cannot keep whole is not taken: cut
    // in the edit it would be saved other than it reads in the list.
    if (flag && std::max({title.size(), ext.size(), filter.size()}) > StampLineLen) {
        ShowLineLimit(true);
        flag = false;
    }
    if (flag) {
        Editstr[0]->setText(title);
        Editstr[1]->setText(ext);
        Editstr[2]->setText(filter);
        SpeedButtonMaterialList->hide();
        // setText alone changes nothing in the list; this call writes the three edits into the
        // cell and closes it.
        BitBtnWwodClick();
    }
    PaintBox1->update();
}

void TFormShtamp::ComboBoxFormaChange()
{
    // The open cell is closed while its number still refers to the old form's cells.
    if (FSelected > 0)
        BitBtnWwodClick();
    TListStamp *list = List();
    if (!list)
        return;
    const int form = ComboBoxForma->currentIndex() + 1;
    // Picking the entry that is already set also sends activated; the comparison then spares the
    // typed texts from being set up afresh.
    if (ComboBoxForma->currentText() != list->ims) {
        list->InitSt(form);
        ClearUntitled();
    }
    PaintBox1->update();
}

void TFormShtamp::ComboBoxFormatChange()
{
    // Index 4 is А4. With the value 1 it cannot lie horizontally, so whichever control makes that
    // combination, the choice goes back to vertical; from 2 upwards horizontal stands.
    if (ComboBoxFormat->currentIndex() == 4 && SpinEditKrat->value() == 1 && ButtonHorizontal->isChecked())
        ButtonVertical->setChecked(true);
}

void TFormShtamp::SpeedButtonSClick(int Kind)
{
    // The click has already toggled the button. With 5 down, a click on 3 finds 3 checked,
    // releases 5 and sets FRoughness to 3; a second click on 3 finds it released and sets 0, no
    // sign.
    const bool down = ButtonsS[size_t(Kind - 1)]->isChecked();
    for (int i = 0; i < 6; ++i)
        if (i != Kind - 1)
            ButtonsS[size_t(i)]->setChecked(false);
    FRoughness = down ? Kind : 0;
}

bool TFormShtamp::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // A character refused by a full line says why.
        if (auto *e = qobject_cast<QLineEdit *>(Watched);
            e && !k->text().isEmpty() && k->text().at(0).isPrint() && !e->hasSelectedText() &&
            e->text().size() >= e->maxLength())
            ShowLineLimit(true);
        // Enter moves on through the visible edits and then to BitBtnWwod. In a cell of two lines
        // it goes from the first edit to the second and from there to the button, which becomes
        // the default so that one more Enter closes the cell.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            for (int i = 0; i < 3; ++i) {
                if (Watched != Editstr[size_t(i)])
                    continue;
                QWidget *next = BitBtnWwod;
                for (int j = i + 1; j < 3; ++j)
                    if (Editstr[size_t(j)]->isVisible()) {
                        next = Editstr[size_t(j)];
                        break;
                    }
                next->setFocus();
                if (auto *b = qobject_cast<QPushButton *>(next))
                    b->setDefault(true);
                // The key is used up here; passed on, it would reach the dialog, which answers
                // Enter by pressing its default button.
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// The buttons call this directly, and Escape comes here through QDialog::reject, so it is the one
// place where the result takes effect.
void TFormShtamp::done(int Result)
{
    // The sheet is changed once, however often the dialog is told to close.
    if (FClosed) {
        QDialog::done(Result);
        return;
    }
    FClosed = true;
    // On OK the text of a cell still open is written before the list is used below.
    if (FSelected > 0 && Result == Accepted)
        BitBtnWwodClick();
    FListStampTMP.reset();
    TListStamp *list = List();
    if (FOformSpecif) {
        if (list) {
            list->SetNom(ComboBoxForma->currentText());
            // A specification always gets fixed settings: А4 (index 4), the value 1 and vertical
            // (1). The sheet itself is not touched.
            list->Nomf = 4;
            list->wsp_graf = false;
            list->Kratf = 1;
            list->Orienf = 1;
        }
        FBackup.reset();
    } else {
        CloseDrafting(Result);
    }
    QDialog::done(Result);
}

void TFormShtamp::CloseDrafting(int Result)
{
    TDraftState &s = DraftState();
    TOblOkn *doc = s.CurrentOblOkn;
    TListStamp *list = List();
    if (!doc || !list) {
        FBackup.reset();
        return;
    }
    const int oldView = doc->Vtekwid;
    // View 0 holds the title block, so the work is done there; the view that was current comes
    // back at the end.
    doc->SetTekwid(0);
    TOblBufer *stampLayer = nullptr;
    FDeletStamp = ShtampFind(*doc, &stampLayer) != nullptr;
    TOtkat *undo = CurrentUndoList();
    const auto deleteLayer = [](TOblBufer &Layer) {
        // Runs from the end so that a deletion does not shift the elements still to be visited.
        for (int i = Layer.Count() - 1; i >= 0; --i)
            Layer.Delete(i);
    };

    if (Result == ResultDelete) {
        FBackup.reset();
        if (stampLayer) {
            if (undo)
                undo->Open();
            // Empties the whole layer in which the block was found, so whatever else lies in it
            // goes too.
            deleteLayer(*stampLayer);
            if (undo)
                undo->es = false;
        }
    } else if (Result != Accepted) {
        // The sheet has not been changed yet, so putting the list back is enough. FBackup is null
        // if the dialog was never shown.
        if (FBackup)
            list->AssignFrom(*FBackup);
        FBackup.reset();
    } else {
        FBackup.reset();
        if (undo)
            undo->Open();
        // Collects the lines of the layer's first text composite, with the height of its first
        // text. This must happen before the layer is emptied, as the lines are set anew around the
        // new block.
        QStringList kept;
        double keptHeight = 0;
        TOblBufer *layer1 = ShtampSheetLayer(*doc);
        if (FDeletStamp) {
            if (layer1) {
                for (int i = 0; i < layer1->Count(); ++i) {
                    const TElement *e = layer1->Items(i);
                    if (e->nom != ekTextrb)
                        continue;
                    const TOblBufer &n = *e->NestedBufer();
                    for (int k = 0; k < n.Count(); ++k)
                        if (n.Items(k)->nom == ekText) {
                            const auto *t = static_cast<const TText *>(n.Items(k));
                            if (kept.isEmpty())
                                keptHeight = t->Tte.hsim;
                            kept << t->Tte.txt;
                        }
                    break;
                }
            }
            if (stampLayer)
                deleteLayer(*stampLayer);
        }
        list->SetNom(ComboBoxForma->currentText());
        list->Nomf = uint8_t(ComboBoxFormat->currentIndex());
        list->wsp_graf = CheckBoxWsp->isChecked();
        list->Kratf = uint8_t(SpinEditKrat->value());
        list->Orienf = ButtonHorizontal->isChecked() ? 0 : 1;
        s.StampOrientation = list->Orienf;
        if (layer1) {
            // The new elements start at this index. If the layer keeps 3 elements and 2 are added,
            // the undo step is given the range 3 to 4.
            const int first = layer1->Count();
            TOblBufer *const oldTarget = s.OutBufer;
            TStamp *stamp = AddStamp(*layer1, *list);
            DrawStampAndFrame(*list, stamp->Width, stamp->Height);
            if (FRoughness > 0) {
                // On a vertical sheet larger than А4 the sign is moved 14 to the left: a Width of
                // 297 gives 283. Otherwise it is drawn at the full Width.
                const double x = list->Orienf == 1 && list->Nomf < 4 ? stamp->Width - 14 : stamp->Width;
                DrawRoughnessSign(FRoughness, ComboBoxRough->currentText(), x, stamp->Height);
            }
            s.OutBufer = oldTarget;
            if (!kept.isEmpty()) {
                // Counted before the placing, so that a step is removed only if one was really
                // added; after a failed placing the step opened above must stay.
                const int steps = undo ? undo->Count() : 0;
                // Has to follow AddStamp, since without a title block in the layer nothing is
                // placed. A stored height of 0 or less is replaced by 5.
                PlaceTechRequirements(kept, keptHeight > 0 ? keptHeight : 5.0);
                s.PendingError.clear();
                // The placing records a step of its own: this one covers it.
                if (undo && undo->Count() > steps)
                    undo->Delete(undo->Count() - 1, false);
            }
            if (undo)
                undo->SetAdres(first, layer1->Count() - 1, layer1);
        } else if (undo) {
            undo->es = false;
        }
    }
    if (oldView < doc->Count())
        doc->SetTekwid(oldView);
}

int ShowShtampDialog(bool OformSpecif, const std::function<void(TListStamp &)> &Fill)
{
    // Fill runs after the constructor and before the first show, where FormActivate takes its
    // copy. What it fills in therefore appears in the preview and survives a cancel.
    TFormShtamp form(OformSpecif);
    if (Fill)
        if (TListStamp *l = form.List())
            Fill(*l);
    return form.exec();
}
