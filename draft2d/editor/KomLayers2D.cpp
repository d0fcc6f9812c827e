/*
 * Runs a modal grid dialog that edits a drafting view's layers in place and settles the result
 * when it closes. The constructor snapshots the layers into OldSost and lists them in FRows, both
 * with an empty entry 0 so that row numbers can index them directly. Clicks and buttons write to
 * the live layer objects, while names stay in the grid and deletion just sets a state. Closing
 * goes through CloseQuery, which either frees and renumbers layers or restores the snapshots.
 * ShowLayersDialog then copies the chosen row into the shared draft state, relying on rows and
 * layer numbers agreeing by that time.
 */
#include "draft2d/editor/KomLayers2D.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorFileDialog.h"
#include "core/ui/VorParamsUI.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Layer states inside the dialog.
constexpr uint8_t Layers2DDeleted = 0;
// CellPressed gives a layer this state and sets the previous current layer back to Layers2DVisible
// in the same step; the two writes belong together, or two layers would count as current.
constexpr uint8_t Layers2DCurrent = 1;
constexpr uint8_t Layers2DVisible = 2;
constexpr uint8_t Layers2DOff = 3;

// The legend pictures "S1" .. "S7": current, visible, switched off, active,
// inactive, and the glyphs of the two picture buttons.
enum TLayers2DPicture { lpCurrent, lpVisible, lpOff, lpActive, lpInactive, lpAllVisible, lpAllHidden, lpCount };

// Draws one 16 x 16 picture in code on a transparent ground. lpVisible and lpAllVisible share the
// open eye and differ in pupil colour, while lpOff and lpAllHidden come out identical.
QPixmap Layers2DMakePicture(TLayers2DPicture Kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    auto eye = [&p](const QColor &Pupil) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
        p.setBrush(Pupil);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    };
    auto closedEye = [&p] {
        p.setPen(QPen(Qt::darkGray, 1.5));
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 200 degrees and spanning 140 ends at 340, which passes through 270 and so
        // gives the lower lid.
        p.drawArc(QRectF(1.5, 2, 13, 9), 200 * 16, 140 * 16);
        for (int x : {4, 8, 12})
            p.drawLine(QPointF(x, 10.5), QPointF(x - 0.5, 13));
    };
    switch (Kind) {
    case lpCurrent: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x60, 0xD0));
        const QPointF tri[] = {{3, 2}, {13, 8}, {3, 14}};
        p.drawPolygon(tri, 3);
        break;
    }
    case lpVisible:
    case lpAllVisible:
        eye(Kind == lpVisible ? Qt::black : Qt::darkGray);
        break;
    case lpOff:
    case lpAllHidden:
        closedEye();
        break;
    case lpActive:
        p.setPen(QPen(QColor(0x10, 0x90, 0x20), 2.5));
        p.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
        break;
    case lpInactive:
        p.setPen(QPen(QColor(0xB0, 0x20, 0x20), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    // The enumerator that counts the pictures has no drawing of its own; a pixmap made for it
    // would stay transparent.
    case lpCount:
        break;
    }
    return pm;
}

// A QPixmap needs the application object to exist, so the array is built inside the function on
// the first call and not as a namespace-level constant.
const std::array<QPixmap, lpCount> &Layers2DPictures()
{
    // Made on the main thread on first use; only read afterwards.
    static const std::array<QPixmap, lpCount> pictures = [] {
        std::array<QPixmap, lpCount> a;
        for (int i = 0; i < lpCount; ++i)
            a[size_t(i)] = Layers2DMakePicture(TLayers2DPicture(i));
        return a;
    }();
    return pictures;
}

// The colour keeps red in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green
// 128, blue 255. The top byte is ignored.
QColor Layers2DQColor(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// Columns 0 to 3 of a layer row: the current mark, the visibility and
// activity pictures and the colour swatch, each cell framed.
class TLayers2DCellDelegate : public QStyledItemDelegate
{
public:
    // The form is the delegate's QObject parent, which deletes it, and also the source of the
    // layer data that paint reads.
    explicit TLayers2DCellDelegate(TFormSloy2D *Form) : QStyledItemDelegate(Form), FForm(Form) {}

    // Reads the state straight from the layer object at every paint. The items in columns 0 to 3
    // carry no data, so a changed layer shows up after the form's Repaint, not through a model
    // signal.
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const int col = Index.column();
        if (col == TFormSloy2D::colName) {
            QStyledItemDelegate::paint(P, Option, Index);
            return;
        }
        // The model counts rows from 0, the form from 1 because its row 0 is the header.
        const int row = Index.row() + 1;
        const TOblBufer *l = FForm->RowLayer(row);
        const QRect r = Option.rect;
        P->save();
        P->fillRect(r, Option.palette.base());
        P->setPen(Option.palette.mid().color());
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, so the frame is shrunk by one to stay inside the cell.
        P->drawRect(r.adjusted(0, 0, -1, -1));
        if (l) {
            const auto &pics = Layers2DPictures();
            auto centred = [&](const QPixmap &Pm) {
                P->drawPixmap(r.left() + (r.width() - Pm.width()) / 2, r.top() + 2, Pm);
            };
            switch (col) {
            case TFormSloy2D::colCurrent:
                if (row == FForm->NewTek)
                    P->drawPixmap(r.left() + 4, r.top() + 2, pics[lpCurrent]);
                break;
            case TFormSloy2D::colVisible:
                // The current layer has a state of its own, so the test is for the off state;
                // current and visible layers both get the open eye.
                centred(l->SostS == Layers2DOff ? pics[lpOff] : pics[lpVisible]);
                break;
            case TFormSloy2D::colActive:
                centred(l->Dostup ? pics[lpActive] : pics[lpInactive]);
                break;
            case TFormSloy2D::colColor: {
                // In a column 58 pixels wide the swatch starts at 29 - 10 = 19 and is 18 wide, so
                // it covers pixels 19 to 36.
                const QRect sw(r.left() + r.width() / 2 - 10, r.top() + 3, 18, 17);
                P->fillRect(sw, Layers2DQColor(l->Color));
                P->setPen(Qt::black);
                P->drawRect(sw.adjusted(0, 0, -1, -1));
                P->setPen(Qt::white);
                // This rectangle lies one pixel outside the black one, so the swatch ends up with
                // a black edge inside a white one.
                P->drawRect(sw.adjusted(-1, -1, 0, 0));
                break;
            }
            default:
                break;
            }
        }
        // The base class paint is skipped for these columns, so the focus mark has to be drawn
        // here for keyboard users to see which cell Space will act on.
        if (Option.state & QStyle::State_HasFocus) {
            P->setPen(QPen(Option.palette.highlight().color(), 1, Qt::DotLine));
            P->drawRect(r.adjusted(1, 1, -2, -2));
        }
        P->restore();
    }

private:
    TFormSloy2D *FForm;
};

TOblWid *Layers2DCurrentView()
{
    TDraftState &s = DraftState();
    // An explicitly set layer list wins over the view of the current sheet. With neither present
    // the result is null, and the dialog opens with an empty grid.
    if (s.CurrentLayers)
        return s.CurrentLayers;
    return s.CurrentOblOkn ? s.CurrentOblOkn->TekView() : nullptr;
}

// Layers 1 .. last of the view that have any element but the sheet frame.
bool Layers2DHoldsElements(const TOblBufer &L)
{
    return !L.PustoS();
}

// A step refers to a layer either directly through OblA or through the owner OblP of one of its
// elements. Both must be checked, as either would be left pointing at a freed layer. Empty element
// entries are skipped.
bool Layers2DStepUses(const TElOtkat &Step, const TOblBufer *L)
{
    if (Step.OblA == L)
        return true;
    for (const auto &e : Step.OblOtkat)
        if (e && e->OblP == L)
            return true;
    return false;
}

// A layer about to be freed takes the undo and redo steps that point into it
// with it (and every older step, which can only be reached through them).
void Layers2DForgetSteps(TOtkat *List, const TOblBufer *L)
{
    if (!List)
        return;
    // Finds the highest index that uses the layer, then deletes from there down to 0. With six
    // steps of which 1 and 3 use it, last is 3, steps 3 to 0 go and steps 4 and 5 remain. If none
    // uses it, last stays -1 and nothing is deleted.
    int last = -1;
    for (int i = 0; i < List->Count(); ++i)
        if (Layers2DStepUses(List->Items(i), L))
            last = i;
    for (int i = last; i >= 0; --i)
        List->Delete(i, true);
}

// Removes the layer at Index for good. The undo and redo lists are cleaned first, because finding
// the steps concerned needs the layer's pointer and the elements they hold.
void Layers2DFreeLayer(TOblWid &View, int Index)
{
    TOblBufer *l = View.Items(Index);
    if (TOblOkn *sheet = DraftState().CurrentOblOkn) {
        Layers2DForgetSteps(sheet->OblOtkat.get(), l);
        Layers2DForgetSteps(sheet->OblVozwrat.get(), l);
    }
    View.DelS(Index);
}

} // namespace

// ---------------------------------------------------------------------------

TFormSloy2D::TFormSloy2D(QWidget *Parent) : TForm(Parent)
{
    setWindowTitle(QStringLiteral("Параметры слоев"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("FormSloy2D"));

    const auto &pics = Layers2DPictures();
    auto *top = new QHBoxLayout;
    auto legend = [&](TLayers2DPicture Pic, const char *Text) {
        auto *img = new QLabel(this);
        img->setPixmap(pics[Pic]);
        top->addWidget(img);
        top->addWidget(new QLabel(QString::fromUtf8(Text), this));
        top->addSpacing(6);
    };
    legend(lpCurrent, "Текущий");
    legend(lpVisible, "Видимый");
    legend(lpOff, "Невидимый");
    legend(lpActive, "Активный");
    legend(lpInactive, "Неактивный");
    top->addStretch();
    ButtonNew = new QPushButton(QStringLiteral("Новый"), this);
    ButtonDel = new QPushButton(QStringLiteral("Удалить"), this);
    NoActiveVisible = new QToolButton(this);
    NoActiveVisible->setIcon(QIcon(pics[lpAllVisible]));
    NoActiveVisible->setToolTip(QStringLiteral("Все неактивные - видимыми"));
    NoActiveNoVisible = new QToolButton(this);
    NoActiveNoVisible->setIcon(QIcon(pics[lpAllHidden]));
    NoActiveNoVisible->setToolTip(QStringLiteral("Все неактивные - невидимыми"));
    top->addWidget(ButtonNew);
    top->addWidget(ButtonDel);
    top->addWidget(NoActiveVisible);
    top->addWidget(NoActiveNoVisible);

    StringGrid1 = new QTableWidget(0, 5, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Видим."), QStringLiteral("Активен"), QStringLiteral("Цвет"), QStringLiteral("Название")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setStretchLastSection(false);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // One delegate serves the whole grid and hands the name column back to the standard painting.
    StringGrid1->setItemDelegate(new TLayers2DCellDelegate(this));
    const int widths[] = {30, 67, 67, 58, 238};
    // These widths are the defaults; LoadGridColumns further down is called after them so that
    // stored widths can replace them.
    for (int c = 0; c < 5; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->installEventFilter(this);
    // The signal counts rows from 0, so 1 is added to match FRows and NewTek.
    connect(StringGrid1, &QTableWidget::cellPressed, this, [this](int R, int C) { CellPressed(R + 1, C); });

    CheckBoxNotAll = new QCheckBox(QStringLiteral("Всегда активен только текущий слой"), this);
    Button1 = new QPushButton(QStringLiteral("ОК"), this);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1->setDefault(true);
    Button2->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBoxNotAll);
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);

    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(StringGrid1, 1);
    root->addLayout(bottom);
    resize(560, 320);

    connect(ButtonNew, &QPushButton::clicked, this, &TFormSloy2D::ButtonNewClick);
    connect(ButtonDel, &QPushButton::clicked, this, &TFormSloy2D::ButtonDelClick);
    connect(NoActiveVisible, &QToolButton::clicked, this, &TFormSloy2D::NoActiveVisibleClick);
    connect(NoActiveNoVisible, &QToolButton::clicked, this, &TFormSloy2D::NoActiveNoVisibleClick);
    // Connected to clicked, which setChecked does not emit. Setting the box from the stored rule
    // below therefore leaves the layers' activity marks alone on opening.
    connect(CheckBoxNotAll, &QCheckBox::clicked, this, &TFormSloy2D::CheckBoxNotAllClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    TDraftState &s = DraftState();
    // Taking the layer number as a row number works because the rows are filled from layer 1
    // upwards without gaps.
    NewTek = s.TekNomSl;
    Column = Rown = -1;
    FView = Layers2DCurrentView();
    FRows.push_back(nullptr);
    OldSost.emplace_back();
    if (FView)
        for (int i = 1; i < FView->Count(); ++i) {
            TOblBufer *l = FView->Items(i);
            // The snapshot's index is the layer's position in the view. It stays valid while the
            // dialog is open because deleting a row leaves the layer in the view.
            OldSost.push_back(TOldParam{l->ImjS, false, l->Color, l->SostS, l->Dostup});
            AppendRow(l);
        }
    if (RowCount() > 1)
        StringGrid1->setCurrentCell(0, colName);
    // The form works on a copy of the rule; the shared setting is written back on OK alone.
    TmpTekslDostup = s.LayerAvailable;
    CheckBoxNotAll->setChecked(TmpTekslDostup);
    if (VtParams) {
        LoadFormPlacement(this, VtParams->GetFormParams(QByteArrayLiteral("TFormSloy2D")));
        ::LoadGridColumns(*VtParams, StringGrid1, QStringLiteral("Layers2DGrid"));
    }
    UpdatePictureButtons();

    setTabOrder(ButtonNew, ButtonDel);
    setTabOrder(ButtonDel, NoActiveVisible);
    setTabOrder(NoActiveVisible, NoActiveNoVisible);
    setTabOrder(NoActiveNoVisible, StringGrid1);
    setTabOrder(StringGrid1, CheckBoxNotAll);
    setTabOrder(CheckBoxNotAll, Button1);
    setTabOrder(Button1, Button2);
    StringGrid1->setFocus();
}

TFormSloy2D::~TFormSloy2D() = default;

// Counts the header, so three layers give 4 and loops over layers run from 1 to RowCount() - 1. An
// empty grid gives 1.
int TFormSloy2D::RowCount() const
{
    return StringGrid1->rowCount() + 1;
}

// Row 0 and rows out of range give null, which lets callers pass SelectedRow or NewTek without a
// check of their own.
TOblBufer *TFormSloy2D::RowLayer(int Row) const
{
    return Row >= 1 && Row < int(FRows.size()) ? FRows[size_t(Row)] : nullptr;
}

// The text comes from the grid item, not from the layer, because an edited name reaches the layer
// no earlier than OK.
QString TFormSloy2D::RowName(int Row) const
{
    const QTableWidgetItem *it = Row >= 1 ? StringGrid1->item(Row - 1, colName) : nullptr;
    return it ? it->text() : QString();
}

int TFormSloy2D::SelectedRow() const
{
    const int r = StringGrid1->currentRow();
    return r < 0 ? 0 : r + 1;
}

// A row that is not a layer row is ignored and the selection stays as it was.
void TFormSloy2D::SelectRow(int Row)
{
    if (Row >= 1 && Row < RowCount())
        StringGrid1->setCurrentCell(Row - 1, colName);
}

// Adds the grid row and the FRows entry together; the two must grow and shrink in step, since the
// row number is the sole link between them.
void TFormSloy2D::AppendRow(TOblBufer *Layer)
{
    const int r = StringGrid1->rowCount();
    StringGrid1->insertRow(r);
    for (int c = 0; c < 4; ++c) {
        auto *it = new QTableWidgetItem;
        // Without the editable flag the edit triggers open no editor here, so typing or
        // double-clicking starts an edit in the name column alone.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        StringGrid1->setItem(r, c, it);
    }
    auto *name = new QTableWidgetItem(Layer->ImjS);
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    StringGrid1->setItem(r, colName, name);
    FRows.push_back(Layer);
}

void TFormSloy2D::Repaint()
{
    // A scroll area draws its cells on the viewport, so the update has to go there and not to the
    // table widget itself.
    StringGrid1->viewport()->update();
}

// Both picture buttons act on inactive layers, so they are enabled while at least one layer is
// inactive. Call it after any change to Dostup or to the set of rows.
void TFormSloy2D::UpdatePictureButtons()
{
    bool anyInactive = false;
    for (int r = 1; r < RowCount(); ++r)
        if (const TOblBufer *l = RowLayer(r); l && !l->Dostup)
            anyInactive = true;
    NoActiveVisible->setEnabled(anyInactive);
    NoActiveNoVisible->setEnabled(anyInactive);
}

// Applies a press, or Space, to one cell of a layer row and changes the live layer. The current
// layer can be neither hidden nor deactivated; another row has to be made current first.
void TFormSloy2D::CellPressed(int Row, int Col)
{
    Column = Col;
    Rown = Row;
    TOblBufer *l = RowLayer(Row);
    if (!l)
        return;
    bool changed = false;
    switch (Col) {
    case colCurrent:
        if (Row != NewTek) {
            // NewTek may have no layer, for example when it is 0; then there is nothing to demote.
            // Under the current-only rule the old layer loses its activity along with its place.
            if (TOblBufer *old = RowLayer(NewTek)) {
                old->SostS = Layers2DVisible;
                if (TmpTekslDostup)
                    old->Dostup = false;
            }
            // This also brings back a layer that was switched off or inactive, so the current one
            // is shown and active.
            l->SostS = Layers2DCurrent;
            l->Dostup = true;
            NewTek = Row;
            changed = true;
        }
        break;
    case colVisible:
        if (Row != NewTek) {
            l->SostS = l->SostS == Layers2DOff ? Layers2DVisible : Layers2DOff;
            changed = true;
        }
        break;
    case colActive:
        // While the current-only rule holds, activity follows the current row and cannot be set by
        // hand.
        if (Row != NewTek && !TmpTekslDostup) {
            l->Dostup = !l->Dostup;
            changed = true;
        }
        break;
    case colColor: {
        // SelectColor works on a copy, so the layer keeps its colour unless the choice is
        // confirmed.
        uint32_t c = l->Color;
        if (SelectColor(c)) {
            l->Color = c;
            changed = true;
        }
        break;
    }
    default:
        break;
    }
    UpdatePictureButtons();
    if (changed) {
        StringGrid1->setCurrentCell(Row - 1, Col);
        Repaint();
    }
}

// Switching the rule on deactivates every row but the current one; switching it off activates them
// all. Individual marks set earlier are not brought back by ticking and unticking the box.
void TFormSloy2D::CheckBoxNotAllClick()
{
    TmpTekslDostup = CheckBoxNotAll->isChecked();
    for (int r = 1; r < RowCount(); ++r)
        if (TOblBufer *l = RowLayer(r); l && r != NewTek)
            l->Dostup = !TmpTekslDostup;
    UpdatePictureButtons();
    Repaint();
}

void TFormSloy2D::NoActiveVisibleClick()
{
    for (int r = 1; r < RowCount(); ++r)
        if (TOblBufer *l = RowLayer(r); l && !l->Dostup)
            l->SostS = Layers2DVisible;
    UpdatePictureButtons();
    Repaint();
}

void TFormSloy2D::NoActiveNoVisibleClick()
{
    // The current row is left out so that it keeps its current state.
    for (int r = 1; r < RowCount(); ++r)
        if (TOblBufer *l = RowLayer(r); l && !l->Dostup && r != NewTek)
            l->SostS = Layers2DOff;
    UpdatePictureButtons();
    Repaint();
}

void TFormSloy2D::ButtonNewClick()
{
    if (!FView)
        return;
    // Count includes layer 0 and the layers marked for deletion, which are still in the view. With
    // layers 0 to 3 and row 2 just deleted, n is still 4, so the new layer is named with 4
    // although it appears in row 3.
    const int n = FView->Count();
    // The layer table holds 256 layers; a layer beyond it could never be
    // reached by its number.
    if (n >= MaxLayers2D) {
        TDialogs::ErrBox(TranslateText("Слоев не может быть больше %1").arg(MaxLayers2D));
        return;
    }
    TOblBufer *l = FView->AddS(n, TranslateText("Слой") + QString::number(n), !TmpTekslDostup);
    // This flag is what CloseQuery looks for when the dialog is cancelled; OK clears it.
    l->NewSl = true;
    l->SostS = Layers2DVisible;
    // New layers go to the end of both the view and OldSost, so the older entries keep their
    // positions.
    OldSost.push_back(TOldParam{l->ImjS, true, l->Color, l->SostS, l->Dostup});
    AppendRow(l);
    SelectRow(RowCount() - 1);
    UpdatePictureButtons();
}

void TFormSloy2D::ButtonDelClick()
{
    const int row = SelectedRow();
    TOblBufer *l = RowLayer(row);
    if (!l)
        return;
    // Later checks overwrite earlier messages, so one box appears: the current-layer reason comes
    // before the first-layer one, and that before the contents.
    QString refusal;
    if (Layers2DHoldsElements(*l))
        refusal = TranslateText("Слой нельзя удалять, он содержит информацию");
    if (row == 1)
        refusal = TranslateText("Первый слой удалять нельзя");
    if (row == NewTek)
        refusal = TranslateText("Текущий слой нельзя удалять");
    if (!refusal.isEmpty()) {
        TDialogs::ErrBox(refusal);
        return;
    }
    // The layer is marked and its row removed, but the object stays in the view until the dialog
    // closes, so that cancelling can bring it back.
    l->SostS = Layers2DDeleted;
    FRows.erase(FRows.begin() + row);
    StringGrid1->removeRow(row - 1);
    // Rows below the deleted one move up, and the current mark has to follow: with row 4 current,
    // deleting row 2 makes it row 3.
    if (NewTek > row)
        --NewTek;
    // Selects the row that moved into the gap, or the new last one: after deleting row 5 of 5,
    // RowCount() is 5 and row 4 is chosen.
    SelectRow(std::min(row, RowCount() - 1));
    UpdatePictureButtons();
    Repaint();
}

bool TFormSloy2D::eventFilter(QObject *Watched, QEvent *Event)
{
    // Space on a cell of columns 0 to 3 does what a click does there; Delete
    // deletes the layer unless a name is being edited.
    // (A name being edited gets its keys in its own editor.)
    if (Watched == StringGrid1 && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const int col = StringGrid1->currentColumn();
        // With no current cell the column is -1 and the test fails. In the name column Space goes
        // on to the table.
        if (k->key() == Qt::Key_Space && col >= colCurrent && col <= colColor) {
            CellPressed(SelectedRow(), col);
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            ButtonDelClick();
            return true;
        }
    }
    return TForm::eventFilter(Watched, Event);
}

// Settles the view once per dialog; FClosed makes a second call do nothing, since freeing and
// renumbering must not run twice.
void TFormSloy2D::CloseQuery(bool Ok)
{
    if (FClosed)
        return;
    FClosed = true;
    // A name still being edited counts.
    if (QWidget *ed = QApplication::focusWidget(); ed && StringGrid1->viewport()->isAncestorOf(ed))
        emit StringGrid1->itemDelegate()->commitData(ed);
    TDraftState &s = DraftState();
    if (FView) {
        // 1. the marked layers (OK) or the new ones (not OK) go.
        for (int i = FView->Count() - 1; i >= 1; --i) {
            const TOblBufer *l = FView->Items(i);
            if (Ok ? l->SostS == Layers2DDeleted : l->NewSl)
                Layers2DFreeLayer(*FView, i);
        }
        if (Ok) {
            s.LayerAvailable = TmpTekslDostup;
            // With the marked layers gone, view positions match grid rows. If row 2 of four was
            // deleted, the former layers 3 and 4 now stand at 2 and 3 and get those numbers.
            for (int r = 1; r < RowCount() && r < FView->Count(); ++r) {
                if (TOblBufer *l = RowLayer(r))
                    l->ImjS = RowName(r);
                TOblBufer *v = FView->Items(r);
                v->NewSl = false;
                v->Nomsl = uint16_t(r);
                // The shared table is rewritten if it belongs to this view, or if no layer list is
                // set at all.
                if (s.CurrentLayers == FView || !s.CurrentLayers)
                    s.LayerTable[size_t(r)] = v;
                v->New_Color(TPColor{v->Color, true});
            }
            // Clears the slots past the last layer, which could still point to freed layers. The
            // list in the separation dialog also ends at the first empty slot.
            if (s.CurrentLayers == FView || !s.CurrentLayers)
                for (size_t i = size_t(FView->Count()); i < s.LayerTable.size(); ++i)
                    s.LayerTable[i] = nullptr;
        } else {
            const int n = FView->Count();
            // The new layers stood at the end and are gone, so position i again matches
            // OldSost[i]. Names need no restoring because they were not written to the layers.
            for (int i = 1; i < n && i < int(OldSost.size()); ++i) {
                TOblBufer *l = FView->Items(i);
                l->Color = OldSost[size_t(i)].Color;
                l->SostS = OldSost[size_t(i)].SostS;
                l->Dostup = OldSost[size_t(i)].Dostup;
            }
        }
    }
    if (VtParams) {
        SaveFormPlacement(this, VtParams->GetFormParams(QByteArrayLiteral("TFormSloy2D")));
        ::SaveGridColumns(*VtParams, StringGrid1, QStringLiteral("Layers2DGrid"));
    }
}

void TFormSloy2D::done(int Result)
{
    // Must come before the base call, which ends the modal loop. Accepting and rejecting both
    // arrive here through QDialog.
    CloseQuery(Result == QDialog::Accepted);
    TForm::done(Result);
}

// On cancel NewTek and the current layer are left as they were. On OK the row is also the layer
// number, because CloseQuery has renumbered the layers by the time exec returns.
bool ShowLayersDialog(int &NewTek)
{
    TFormSloy2D f(ActiveDialogParent());
    if (f.exec() != QDialog::Accepted)
        return false;
    NewTek = f.NewTek;
    TDraftState &s = DraftState();
    // The layer the dialog made current is the editor's current layer.
    if (NewTek >= 0 && NewTek < int(s.LayerTable.size()) && s.LayerTable[size_t(NewTek)]) {
        s.TekNomSl = uint16_t(NewTek);
        TOblBufer *l = s.LayerTable[size_t(NewTek)];
        l->ActivSl = true;
        // A drawing colour that follows the layer has to take over the new layer's colour.
        if (s.CurrentColor.PoSloy)
            s.CurrentColor.Color = l->Color;
    }
    if (TChild2D *w = CurrentChild2D()) {
        w->DrawingState().Valid = false;
        RepaintChild2D(w);
    }
    return true;
}
