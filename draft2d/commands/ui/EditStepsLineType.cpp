// Line type, colour and layer of selected or picked elements, and the dialog
// that asks for them.
#include "draft2d/commands/ui/EditStepsLineType.h"

#include "draft2d/commands/ui/EditSteps.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ListIntersect.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "core/Localization.h"
#include "core/ui/VorFileDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// Colours are packed with red in the low byte, then green, then blue: 0xFF8000 is red 0, green
// 128, blue 255.
QColor LtColorOf(uint32_t C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

// List row r holds type r + 1, the tenth type 0.
int LtTypeOfRow(int Row)
{
    // Row 0 gives 1, row 8 gives 9 and row 9 gives 0. No row gives -1, which the dialog and the
    // change itself read as "keep the type".
    return Row < 0 ? -1 : (Row + 1) % 10;
}

// Draws a row from its number alone, as the list items have no text. The row height of 18 in
// sizeHint is also used for the fixed height of the list in the form's constructor, so the two
// change together.
class TLtSampleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        P->fillRect(Option.rect, Option.state & QStyle::State_Selected ? Option.palette.highlight() : Option.palette.base());
        const int type = LtTypeOfRow(Index.row());
        const uint32_t c = DraftModuleState().LineTypeColors[size_t(type)].Color;
        P->save();
        PaintLineTypeSample(*P, Option.rect.adjusted(6, 0, -6, 0), type, c);
        P->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(160, 18); }
};

// The larger sample beside the list. It keeps no state: each paint asks the form for the type and
// colour, so the form just has to call update() after a change. With the type left unchanged (-1)
// the box stays white.
class TLtSampleBox : public QWidget
{
public:
    explicit TLtSampleBox(TFormTLChange *Form) : QWidget(Form), FForm(Form) { setMinimumSize(160, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int t = FForm->SelectedLineType();
        if (t >= 0)
            PaintLineTypeSample(p, rect().adjusted(8, 0, -8, 0), t, FForm->SampleColor());
    }

private:
    TFormTLChange *FForm;
};

QToolButton *LtButton(QWidget *Parent, const char *Caption, const char *Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(TranslateText(QString::fromUtf8(Caption)));
    b->setToolTip(TranslateText(QString::fromUtf8(Hint)));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

// Draws one horizontal sample through the middle of Rect. Types 1, 5 and 8 are thick, 6 is a wave,
// 9 has a break in the middle, and a type without a case of its own is a plain solid line.
void PaintLineTypeSample(QPainter &Painter, const QRect &Rect, int Type, uint32_t Color)
{
    QPen pen(LtColorOf(Color));
    pen.setWidth(Type == 1 || Type == 5 || Type == 8 ? 3 : 1);
    switch (Type) {
    // Qt counts dash lengths in pen widths, so the shared pattern of 4 and 5 starts with a dash of
    // 10 pixels for the thin type 4 and 30 for the thick type 5.
    case 3: pen.setDashPattern({6, 3}); break;
    case 4:
    case 5: pen.setDashPattern({10, 3, 1, 3}); break;
    case 7: pen.setDashPattern({10, 3, 1, 3, 1, 3}); break;
    default: break;
    }
    // Plain pixels: the sample shows the type's colour exactly.
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setPen(pen);
    const int y = Rect.center().y();
    const int x1 = Rect.left(), x2 = Rect.right();
    if (Type == 6) {
        QPainterPath path(QPointF(x1, y));
        for (int x = x1; x <= x2; ++x)
            path.lineTo(x, y + 3 * std::sin((x - x1) * 2 * std::numbers::pi / 24));
        Painter.drawPath(path);
    } else if (Type == 9) {
        const int m = (x1 + x2) / 2;
        const QPoint pts[] = {{x1, y}, {m - 4, y}, {m - 2, y - 5}, {m + 2, y + 5}, {m + 4, y}, {x2, y}};
        Painter.drawPolyline(pts, 6);
    } else
        Painter.drawLine(x1, y, x2, y);
}

TFormTLChange::TFormTLChange(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText("Изменение типа и цвета линий указанных элементов"));
    // The colour picker is held as a callable, so it can be replaced without touching
    // ColorButtonClicked; an empty one counts as a cancelled choice.
    ChooseColor = [](uint32_t &C) { return SelectColor(C); };

    auto *group1 = new QGroupBox(TranslateText("На какой тип заменить"), this);
    ListBoxLineTypes = new QListWidget(group1);
    ListBoxLineTypes->setItemDelegate(new TLtSampleDelegate(ListBoxLineTypes));
    for (int i = 0; i < 10; ++i)
        ListBoxLineTypes->addItem(QString());
    ListBoxLineTypes->setFixedHeight(10 * 18 + 10);
    ListBoxLineTypes->setCurrentRow(0);
    SpeedButtonNotEditTl = LtButton(group1, "Не изменять тип линий", "Тип линии элементов не будет изменен");
    auto *l1 = new QVBoxLayout(group1);
    l1->addWidget(ListBoxLineTypes);
    l1->addWidget(SpeedButtonNotEditTl);

    GroupBox2 = new QGroupBox(TranslateText("На какой цвет"), this);
    SpeedButton0 = LtButton(GroupBox2, "Текущий", "Цвет элементов будет совпадать с текущим цветом нового типа линии");
    SpeedButton1 = LtButton(GroupBox2, "Выбрать цвет", "Элементы будут иметь цвет выбранный пользователем");
    SpeedButton2 = LtButton(GroupBox2, "Цвет слоя", "Цвет элементов всегда будет совпадать с цветом слоя");
    SpeedButton3 = LtButton(GroupBox2, "Не изменять цвет", "Цвет элементов не будет изменен");
    ColorButtons = new QButtonGroup(this);
    ColorButtons->setExclusive(true);
    auto *l2 = new QVBoxLayout(GroupBox2);
    // The button ids 1 to 4 are the values of IndexC: colour of the type, chosen colour, layer
    // colour, colour unchanged. UpdateSample and GetParams switch on them, so the order of this
    // list matters.
    int id = 1;
    for (QToolButton *b : {SpeedButton0, SpeedButton1, SpeedButton2, SpeedButton3}) {
        ColorButtons->addButton(b, id++);
        l2->addWidget(b);
    }
    SpeedButton0->setChecked(true);

    auto *group3 = new QGroupBox(TranslateText("Образец"), this);
    PaintBox1 = new TLtSampleBox(this);
    PaintBox1->setParent(group3);
    auto *l3 = new QVBoxLayout(group3);
    l3->addWidget(PaintBox1);

    Buttons = new QDialogButtonBox(this);
    QPushButton *ok = Buttons->addButton(TranslateText("ОК"), QDialogButtonBox::AcceptRole);
    Buttons->addButton(TranslateText("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    ok->setAutoDefault(true);

    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox2);
    right->addWidget(group3);
    right->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(group1);
    top->addLayout(right);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(Buttons);

    setTabOrder(ListBoxLineTypes, SpeedButtonNotEditTl);
    setTabOrder(SpeedButtonNotEditTl, SpeedButton0);
    setTabOrder(SpeedButton0, SpeedButton1);
    setTabOrder(SpeedButton1, SpeedButton2);
    setTabOrder(SpeedButton2, SpeedButton3);
    setTabOrder(SpeedButton3, ok);

    // Connected after the controls have their first values, so no handler runs on a half-built
    // form; the TypeChanged call at the end then brings the sample up to date. idClicked comes
    // from user clicks, not from setChecked, so code that checks a button must set IndexC itself.
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ColorButtons, &QButtonGroup::idClicked, this, [this](int Id) { ColorButtonClicked(Id); });
    connect(SpeedButtonNotEditTl, &QToolButton::toggled, this, [this](bool On) { NotEditToggled(On); });
    connect(ListBoxLineTypes, &QListWidget::currentRowChanged, this, [this](int) { TypeChanged(); });
    ListBoxLineTypes->setFocus();
    TypeChanged();
}

// The "do not change" button wins over the list and gives -1. Without it, a list that has no
// current row counts as row 0, type 1, so -1 has just one meaning for the callers.
int TFormTLChange::SelectedLineType() const
{
    if (SpeedButtonNotEditTl->isChecked())
        return -1;
    const int row = ListBoxLineTypes->currentRow();
    return LtTypeOfRow(row < 0 ? 0 : row);
}

void TFormTLChange::ColorButtonClicked(int Id)
{
    if (Id == 2) {
        uint32_t c = FChosenColor;
        // The exclusive group has already checked the clicked button by now. IndexC is still the
        // earlier id, so after a cancelled choice its button is checked again, and neither the
        // colour nor the sample changes.
        if (!ChooseColor || !ChooseColor(c)) {
            // The earlier choice stays.
            if (QAbstractButton *b = ColorButtons->button(IndexC))
                b->setChecked(true);
            return;
        }
        FChosenColor = c;
    }
    IndexC = Id;
    UpdateSample();
}

// With the type kept there is no new type to take a colour from, so button 1 is disabled and the
// colour falls back to "unchanged" (4). Switching back selects type 1 but leaves the colour choice
// at 4 until the user picks another.
void TFormTLChange::NotEditToggled(bool On)
{
    ListBoxLineTypes->setEnabled(!On);
    if (On) {
        ListBoxLineTypes->clearSelection();
        ListBoxLineTypes->setCurrentRow(-1);
        SpeedButton0->setEnabled(false);
        SpeedButton3->setChecked(true);
        IndexC = 4;
    } else {
        ListBoxLineTypes->setCurrentRow(0);
        SpeedButton0->setEnabled(true);
    }
    TypeChanged();
}

// Type 0, the construction line, has no colour choice: the first button is forced and the group
// disabled. Going on to another type enables the group again with that first button still chosen.
void TFormTLChange::TypeChanged()
{
    const bool construction = SelectedLineType() == 0;
    if (construction) {
        SpeedButton0->setChecked(true);
        IndexC = 1;
    }
    GroupBox2->setEnabled(!construction);
    UpdateSample();
}

void TFormTLChange::UpdateSample()
{
    const auto &table = DraftModuleState().LineTypeColors;
    const int t = SelectedLineType();
    // With the type unchanged (-1) there is no table entry to show, so entry 1 stands in;
    // GetParams makes the same substitution.
    const size_t k = size_t(t < 0 ? 1 : t);
    switch (IndexC) {
    case 2: FSampleColor = FChosenColor; break;
    case 3: {
        TOblOkn *sheet = DraftState().CurrentOblOkn;
        TOblBufer *layer = sheet ? sheet->TekBufer() : nullptr;
        FSampleColor = layer ? layer->Color : DraftModuleState().DefaultLayerColor;
        break;
    }
    default: FSampleColor = table[k].Color; break;
    }
    // Type 0 shows its table colour whatever the switch above picked.
    if (t == 0)
        FSampleColor = table[0].Color;
    if (PaintBox1)
        PaintBox1->update();
}

// Packs the answer into the codes LineTypeNewColor reads. A ColorNew other than -1 is the colour
// itself, with PoSloyNew as its by-layer flag; -1 with PoSloyNew 1 means the colour of the layer;
// -1 with -1 means each element keeps its own.
void TFormTLChange::GetParams(TLineTypeParams &Params) const
{
    const auto &table = DraftModuleState().LineTypeColors;
    const int t = SelectedLineType();
    Params.LineTypeNew = t;
    if (t == 0) {
        Params.ColorNew = int32_t(table[0].Color);
        Params.PoSloyNew = 1;
        return;
    }
    switch (IndexC) {
    case 1:
        Params.ColorNew = int32_t(table[size_t(t < 0 ? 1 : t)].Color);
        Params.PoSloyNew = table[size_t(t < 0 ? 1 : t)].PoSloy ? 1 : 0;
        break;
    case 2:
        Params.ColorNew = int32_t(FChosenColor);
        Params.PoSloyNew = 0;
        break;
    case 3:
        Params.ColorNew = -1;
        Params.PoSloyNew = 1;
        break;
    default:
        Params.ColorNew = -1;
        Params.PoSloyNew = -1;
        break;
    }
}

bool ShowTLChangeDialog(TLineTypeParams &Params)
{
    TFormTLChange form(CurrentChild2D());
    bool ok = false;
    {
        TModalDialogScope modal;
        ok = form.exec() == QDialog::Accepted;
    }
    // After a cancel Params keeps what the caller put in.
    if (ok)
        form.GetParams(Params);
    return ok;
}

// --- Applying the answer ------------------------------------------------------

namespace {

// One command run of the change: one undo step, opened at the first change.
struct TLtRun
{
    // Active from LtStart to LtClose; Opened from the first change on. A run that changes nothing
    // thus leaves no undo step.
    bool Active = false;
    bool Opened = false;
    TOblBufer *Base = nullptr;
    TOblBufer *Current = nullptr;
    // The layer sizes at the start of the run. LtClose finds the added elements by comparing them
    // with the sizes at the end, which works because new elements go to the end of a layer.
    int BaseCount = 0;
    int CurrentCount = 0;
};

TLtRun &LtRun()
{
    static TLtRun r;
    return r;
}

// Must run before the first change, or elements already added would be missing from the range
// LtClose hands to the undo list. Base is layer 0 of the current view, Current the layer the sheet
// draws on; both may be null.
void LtStart()
{
    TLtRun &r = LtRun();
    r = TLtRun{};
    r.Active = true;
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    TOblWid *view = sheet ? sheet->TekView() : nullptr;
    r.Base = view && view->Count() > 0 ? view->Items(0) : nullptr;
    r.Current = sheet ? sheet->TekBufer() : nullptr;
    r.BaseCount = r.Base ? r.Base->Count() : 0;
    r.CurrentCount = r.Current ? r.Current->Count() : 0;
}

void LtOpen()
{
    TLtRun &r = LtRun();
    // Called before every change, but just the first call of a run opens a step, so all changes of
    // one run are taken back together.
    if (r.Opened)
        return;
    r.Opened = true;
    if (TOtkat *undo = CurrentUndoList()) {
        ++undo->CountOtkat;
        undo->Open();
        undo->AddCount();
    }
}

// The step closed over the elements the run added (construction pieces on
// the current layer, or moves to the base layer).
void LtClose()
{
    TLtRun &r = LtRun();
    if (r.Opened)
        if (TOtkat *undo = CurrentUndoList()) {
            // The range is given by first and last index: a base layer grown from 12 to 15
            // elements gives 12 to 14. The current layer is looked at if the base layer has not
            // grown and the two differ.
            if (r.Base && r.Base->Count() > r.BaseCount)
                undo->SetAdres(r.BaseCount, r.Base->Count() - 1, r.Base);
            else if (r.Current && r.Current != r.Base && r.Current->Count() > r.CurrentCount)
                undo->SetAdres(r.CurrentCount, r.Current->Count() - 1, r.Current);
            undo->es = false;
        }
    // Reset even when no step was opened, so the next run counts the layers afresh.
    r = TLtRun{};
}

} // namespace

// Three cases: a given colour, the element's own colour, or the colour of Layer with the by-layer
// flag set. Without a layer the last case keeps the own colour value but still sets the flag.
TPColor LineTypeNewColor(const TLineTypeParams &Params, const TPColor &Own, const TOblBufer *Layer)
{
    if (Params.ColorNew != -1)
        return TPColor{uint32_t(Params.ColorNew), Params.PoSloyNew == 1};
    if (Params.PoSloyNew == -1)
        return Own;
    return TPColor{Layer ? Layer->Color : Own.Color, true};
}

// Three outcomes, by the new type and the layer. An element off the base layer is changed in
// place; a pick on the base layer with a real type leaves the construction line and adds a piece
// of it to the current layer; type 0 moves a line, circle or arc to the base layer. Other
// combinations change nothing and return false.
bool ApplyLineTypeChange(const TLineTypeParams &Params, const Primitiv &Rec, int LayerNo)
{
    TOblBufer *layer = Rec.OblAdres;
    if (!layer || Rec.adres < 0 || Rec.adres >= layer->Count())
        return false;
    // Without a run in progress one is started here; it stays active until the caller's LtClose or
    // EndPickedLineTypeRun.
    if (!LtRun().Active)
        LtStart();
    TLtRun &run = LtRun();
    TElement *e = layer->Items(Rec.adres);
    const bool inSign = Rec.ins == ekSpecznak || Rec.ins == ekRazmer;
    // Parts of a special sign or a dimension get type 2 whatever type was asked for.
    const int n = inSign ? 2 : Params.LineTypeNew;
    const bool onBase = LayerNo == 0 || layer == run.Base;
    const TPColor colour = LineTypeNewColor(Params, e->ColorEl, layer);
    bool changed = false;
    if (n != 0 && !onBase) {
        const bool sameType = n == -1 || e->tipl == uint16_t(n);
        // Checked before LtOpen, so an element that already has the asked type and colour costs no
        // undo step.
        if (sameType && e->ColorEl == colour)
            return false;
        const bool composite = e->NestedBufer() != nullptr;
        // An element with a nested buffer takes a new colour, but a new type just when it is a
        // sign or a dimension.
        if (composite && !(n == -1 || e->nom == ekSpecznak || e->nom == ekRazmer))
            return false;
        LtOpen();
        if (TOtkat *undo = CurrentUndoList(); undo && undo->Count() > 0) {
            std::unique_ptr<TElement> copy;
            e->Copy(copy);
            if (copy) {
                // The copy is stored before the element is altered, and marked as a replacement of
                // the element at this index. An undo list without a step is skipped, since
                // Items(Count() - 1) needs one.
                undo->AddElObl(layer, Rec.adres, std::move(copy));
                undo->Items(undo->Count() - 1).OblOtkat.back()->zameni = true;
            }
        }
        e->Delete();
        e->NewTL_Color(n, colour);
        e->Draw();
        changed = true;
    } else if (n > 0 && onBase && run.Current && run.Current != layer) {
        // Worked out again for the current layer: the piece will live there, so a by-layer colour
        // must come from that layer, not from the base layer.
        const TPColor pc = LineTypeNewColor(Params, e->ColorEl, run.Current);
        const double w = CustomLineWidth();
        bool found = false;
        LtOpen();
        if (e->nom == ekLin) {
            LIN piece;
            PieceOfLine(static_cast<TLin *>(e)->Tli, piece, Rec.pl, found);
            changed = AddLin(run.Current, pc, n, 0, 0, w, piece);
        } else if (e->nom == ekOkr) {
            DUGA piece;
            const OKR &o = static_cast<TOkr *>(e)->TOk;
            PieceOfCircle(o, piece, Rec.pl, found);
            // When no piece is found around the picked point, the whole circle is added instead of
            // an arc.
            changed = found ? AddDug(run.Current, pc, uint16_t(n), 0, 0, w, piece)
                            : AddOkr(run.Current, pc, uint16_t(n), w, o);
        } else if (e->nom == ekDug) {
            DUGA piece;
            PieceOfArc(static_cast<TDug *>(e)->Tdu, piece, Rec.pl, found);
            changed = AddDug(run.Current, pc, uint16_t(n), 0, 0, w, piece);
        }
    } else if (n == 0 && !onBase && run.Base && (e->nom == ekLin || e->nom == ekOkr || e->nom == ekDug)) {
        LtOpen();
        std::unique_ptr<TElement> copy;
        e->Copy(copy);
        if (!copy)
            return false;
        e->Delete();
        copy->tipl = 0;
        copy->ColorEl = colour;
        // Taken before the move, since copy is null afterwards and the element still has to be
        // drawn.
        TElement *moved = copy.get();
        run.Base->Add(std::move(copy));
        moved->Draw();
        {
            TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
            // This removal shifts the later elements down by one, which LtWalk watches for, and e
            // must not be used after it. It runs with DrawOff set; the scope restores the flag.
            layer->Delete(Rec.adres);
        }
        changed = true;
    }
    if (changed)
        TcmCommand::SetCountSpl(TcmCommand::CountSpl() + 1);
    return changed;
}

namespace {

// Visits the highlighted elements of Layer and, through recursion, those inside blocks, which keep
// the index of the outer layer. A block itself is not changed, just unhighlighted after its
// contents; a frame element (IsRamka) is passed over.
void LtWalk(TOblBufer &Layer, int LayerNo, const TLineTypeParams &Params)
{
    for (int i = 0; i < Layer.Count();) {
        TElement *e = Layer.Items(i);
        if (IsRamka(e)) {
            ++i;
            continue;
        }
        if (e->nom == ekBlock || e->nom == ekBlock16) {
            if (TOblBufer *n = e->NestedBufer())
                LtWalk(*n, LayerNo, Params);
            if (e->jrk)
                Layer.Zaswet(i, false);
            ++i;
            continue;
        }
        if (!e->jrk) {
            ++i;
            continue;
        }
        Layer.Zaswet(i, false);
        // No picked point is filled in. The piece cutting that needs one belongs to the base
        // layer, which ChangeSelectedLineTypes leaves out.
        Primitiv rec;
        rec.npr = e->nom;
        rec.OblAdres = &Layer;
        rec.adres = i;
        const int before = Layer.Count();
        const bool changed = ApplyLineTypeChange(Params, rec, LayerNo);
        // A changed element was already drawn in ApplyLineTypeChange; one left as it was is drawn
        // here after losing its highlight.
        if (!changed)
            Layer.Items(i)->Draw();
        if (Layer.Count() < before)
            continue;   // moved to the base layer: the next one is at i now
        ++i;
    }
}

} // namespace

void ChangeSelectedLineTypes(const TLineTypeParams &Params)
{
    TcmCommand::SetCountSpl(0);
    LtStart();
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    if (TOblWid *view = sheet ? sheet->TekView() : nullptr)
        for (int i = 1; i < view->Count(); ++i)
            LtWalk(*view->Items(i), i, Params);
    // One run spans all layers, so the whole selection is one undo step. It is closed before the
    // selection buffer is cleared and the command told to finish.
    LtClose();
    ClearSelBufer();
    if (TcmCommand *c = CurrentCommand(); c && !c->IsDefault())
        c->SetCmdFinish(true);
    RepaintChild2D();
}

void ChangePickedLineTypeStep(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditChangeLineType *>(st.Current.get());
    if (!cmd)
        return;
    // The first call of the command starts the run, with or without a point, and later picks join
    // it: the whole picking session is one undo step.
    if (!LtRun().Active)
        LtStart();
    if (!log) {
        if (cmd->CmdFinish()) {
            // Read before LtClose, which resets the run. The step has to be closed first; then,
            // after a cancel, GetOO takes it back. A cancel without any change must not touch the
            // undo list, as its last step would belong to an earlier command.
            const bool undoAll = cmd->CmdCancel() && LtRun().Opened;
            LtClose();
            if (undoAll)
                if (TOtkat *undo = CurrentUndoList())
                    undo->GetOO();
            RepaintChild2D();
        }
        return;
    }
    if (!st.PointGiven)
        return;
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    TOblWid *view = sheet ? sheet->TekView() : nullptr;
    if (!view)
        return;
    static const TElemKinds kinds = MakeElemKinds({1, 2, 3, 5, 7, 9, 13, 20, 30});
    Primitiv rec;
    view->FindPrmAllW(kinds, st.CursorPoint, rec, true, true);
    if (rec.npr == 0 || !rec.OblAdres)
        return;
    // The index of the layer found goes along, so a pick on layer 0 adds a piece around the picked
    // point instead of changing the construction line.
    ApplyLineTypeChange(*cmd->LineTypeParams, rec, rec.nomsl);
}

// The run of the picking sub-command ends without a finish (another
// sub-command chosen): its step is closed as it stands.
void EndPickedLineTypeRun()
{
    // Does nothing without a run, so it can be called on any switch of sub-command. Unlike a
    // cancelled finish it keeps the changes made so far.
    if (LtRun().Active)
        LtClose();
}
