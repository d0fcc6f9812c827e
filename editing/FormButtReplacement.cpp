/*
 * Runs the choice of replacements for facing materials in a table whose rows pair a current
 * material with an optional new one. Run builds a modal dialog and lets a setup function call one
 * of the frame's Replace methods, which store the caller's callbacks and fill the table through
 * UpdateList. MtTableDblClick and BtnCancelMaterialClick then set or clear the new material of the
 * current row. On OK, ReplaceOk passes the chosen pairs to the caller; Cancel calls nothing. Table
 * rows, FMaterials and FNewMaterials share one index, so they must change together.
 */
#include "editing/FormButtReplacement.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorParamsUI.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The widgets belong to Parent through Qt's ownership. The caller still has to put Panel into a
// layout and connect the buttons, since nothing is connected here.
TDialogBottomPanel MakeDialogBottomPanel(QWidget *Parent)
{
    TDialogBottomPanel r;
    r.Panel = new QWidget(Parent);
    auto *pb = new QHBoxLayout(r.Panel);
    pb->setContentsMargins(0, 0, 0, 0);
    pb->addStretch(1);
    r.BtnOK = new QPushButton(QStringLiteral("ОК"), r.Panel);
    r.BtnOK->setDefault(true);
    r.BtnCancel = new QPushButton(QStringLiteral("Отмена"), r.Panel);
    r.BtnHelp = new QPushButton(QStringLiteral("Справка"), r.Panel);
    // The program has no help viewer yet.
    r.BtnHelp->setEnabled(false);
    pb->addWidget(r.BtnOK);
    pb->addWidget(r.BtnCancel);
    pb->addWidget(r.BtnHelp);
    return r;
}

// ===========================================================================
// TFrmButtReplacement

TFrmButtReplacement::TFrmButtReplacement(QWidget *Form, QWidget *Parent)
    : TFrame(Parent), FFormClass(Form ? QByteArray(Form->metaObject()->className()) : QByteArray())
{
    setObjectName(QStringLiteral("FrmButtReplacement"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    PanelOptions = new QWidget(this);
    PanelOptions->setFixedHeight(74);
    auto *po = new QVBoxLayout(PanelOptions);
    po->setContentsMargins(4, 2, 4, 2);
    GroupBox1 = new QGroupBox(QStringLiteral("Изменить"), PanelOptions);
    auto *gb = new QVBoxLayout(GroupBox1);
    gb->setContentsMargins(6, 2, 6, 2);
    gb->setSpacing(0);
    rbBySelect = new QRadioButton(QStringLiteral("облицовку указанных панелей"), GroupBox1);
    rbSelected = new QRadioButton(QStringLiteral("облицовку одного типа на другой выделенных панелей"), GroupBox1);
    rbAll = new QRadioButton(QStringLiteral("облицовку одного типа на другой"), GroupBox1);
    rbBySelect->setChecked(true);
    for (QRadioButton *rb : {rbBySelect, rbSelected, rbAll}) {
        gb->addWidget(rb);
        // clicked comes from the user and not from setChecked, so the Replace methods can preset a
        // mode without filling the list too early; they call UpdateList themselves once the
        // callbacks are stored.
        connect(rb, &QRadioButton::clicked, this, [this] { UpdateList(); });
    }
    po->addWidget(GroupBox1);
    root->addWidget(PanelOptions);

    MtTable = new QTableWidget(0, 2, this);
    MtTable->verticalHeader()->hide();
    MtTable->verticalHeader()->setDefaultSectionSize(25);
    MtTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    MtTable->setSelectionMode(QAbstractItemView::SingleSelection);
    MtTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MtTable->setShowGrid(true);
    MtTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    MtTable->horizontalHeader()->setStretchLastSection(false);
    // A stored share as small as 5 % is shown as it is.
    MtTable->horizontalHeader()->setMinimumSectionSize(1);
    MtTable->installEventFilter(this);
    root->addWidget(MtTable);
    connect(MtTable, &QTableWidget::cellDoubleClicked, this, [this] { MtTableDblClick(); });
    connect(MtTable, &QTableWidget::currentCellChanged, this, [this] { UpdateEditor(); });
    // Reacts to a column dragged by the user. Code that sets widths itself blocks the header's
    // signals, or it would land here again.
    connect(MtTable->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        UpdateColumnWidths();
        UpdateEditor();
    });
    MtTable->viewport()->installEventFilter(this);
    connect(MtTable->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateEditor(); });

    // A child of the viewport, so that the cell rectangles from visualRect serve directly as its
    // coordinates.
    PanelEditor = new QWidget(MtTable->viewport());
    auto *pe = new QHBoxLayout(PanelEditor);
    pe->setContentsMargins(0, 0, 0, 0);
    pe->setSpacing(0);
    BtnCancelMaterial = new QPushButton(QStringLiteral("Отменить"), PanelEditor);
    BtnCancelMaterial->setFixedWidth(81);
    BtnChoose = new QPushButton(QStringLiteral("..."), PanelEditor);
    BtnChoose->setFixedWidth(33);
    pe->addWidget(BtnCancelMaterial);
    pe->addWidget(BtnChoose);
    PanelEditor->setFixedHeight(23);
    PanelEditor->hide();
    connect(BtnChoose, &QPushButton::clicked, this, [this] { MtTableDblClick(); });
    connect(BtnCancelMaterial, &QPushButton::clicked, this, [this] { BtnCancelMaterialClick(); });
}

// Writes the column share however the dialog was closed, Cancel included. The form's class name
// was copied in the constructor, so the form itself is not needed here.
TFrmButtReplacement::~TFrmButtReplacement()
{
    if (TXmlNode n = SettingsNode(true))
        n.WriteFloat("CollumnWidth", FWidthColumn, -1);
}

// Returned by reference so that a program can assign one picker for every frame without a Picker
// of its own. While both are empty, choosing a material does nothing.
TButtMaterialPicker &TFrmButtReplacement::DefaultPicker()
{
    static TButtMaterialPicker picker;
    return picker;
}

// Gives an empty node when there are no parameters, no form class or no form node; callers test
// for that. Only saving passes Create, so reading does not add the frame's node.
TXmlNode TFrmButtReplacement::SettingsNode(bool Create) const
{
    if (!VtParams || FFormClass.isEmpty())
        return TXmlNode();
    TXmlNode form = VtParams->GetFormParams(FFormClass);
    if (!form)
        return TXmlNode();
    return Create ? form.NodeFindOrCreate("FrmButtReplacement") : form.FindNode("FrmButtReplacement");
}

// Edging takes precedence over thickness, and a thickness of zero or less is left out. A caption
// "ABS" with thickness 2 and no edging reads "ABS (2)".
QString TFrmButtReplacement::MaterialText(const IButtMaterial &Mt)
{
    const QString name = MaterialCaption(Mt.Name());
    if (!Mt.Edging().isEmpty())
        return Format(TranslateText("%s [кант]"), name);
    if (Mt.Thickness() <= 0)
        return name;
    return Format("%s (%g)", name, Mt.Thickness());
}

// Without Selected the second mode is hidden and the first stays checked, so the table is disabled
// until the user picks another mode. Hand is called only in that first mode, in place of
// ReplaceEvent.
void TFrmButtReplacement::Replace(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent, bool Selected,
                                  TReplaceMaterialHandEvent Hand)
{
    LoadColumnWidth();
    if (Selected)
        rbSelected->setChecked(true);
    else
        rbSelected->hide();
    FGetEvent = std::move(Get);
    FReplaceEvent = std::move(ReplaceEvent);
    FReplaceHandEvent = std::move(Hand);
    UpdateList();
}

void TFrmButtReplacement::ReplaceContourEditor(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent)
{
    LoadColumnWidth();
    PanelOptions->hide();
    // Needed although the options are hidden: with rbBySelect still checked the table would be
    // disabled and ReplaceOk would look for the hand callback, which is not set on this path.
    rbAll->setChecked(true);
    FGetEvent = std::move(Get);
    FReplaceEvent = std::move(ReplaceEvent);
    UpdateList();
}

void TFrmButtReplacement::ReplaceForFiles(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent)
{
    ReplaceContourEditor(std::move(Get), std::move(ReplaceEvent));
    UpdateEditor();
}

// Rebuilds everything for the current mode, so replacements chosen before a switch of mode are
// dropped. A null list from the callback counts as an empty one.
void TFrmButtReplacement::UpdateList()
{
    if (!FGetEvent)
        return;
    const bool enabled = !rbBySelect->isChecked();
    MtTable->setEnabled(enabled);
    BtnChoose->setEnabled(enabled);
    BtnCancelMaterial->setEnabled(enabled);
    MtTable->setRowCount(0);
    FNewMaterials.clear();
    FMaterials = FGetEvent(rbSelected->isChecked());
    const int n = FMaterials ? FMaterials->MtCount() : 0;
    MtTable->setHorizontalHeaderLabels({TranslateText("Текущий материал"), TranslateText("Новый материал")});
    MtTable->horizontalHeader()->setVisible(n > 0);
    MtTable->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        // One entry for each row; null means that the row's material is not replaced.
        FNewMaterials.push_back(nullptr);
        MtTable->setItem(i, 0, new QTableWidgetItem(MaterialText(*FMaterials->GetButtMaterial(i))));
        MtTable->setItem(i, 1, new QTableWidgetItem(QString()));
    }
    if (n > 0)
        MtTable->setCurrentCell(0, 0);
    UpdateEditor();
}

// Shared by the double click, the "..." button and the Enter key. A null result from the picker
// leaves the row as it was.
void TFrmButtReplacement::MtTableDblClick()
{
    const int row = MtTable->currentRow();
    if (!FMaterials || row < 0 || row >= FMaterials->MtCount() || !MtTable->isEnabled())
        return;
    const std::shared_ptr<IButtMaterial> old = FMaterials->GetButtMaterial(row);
    TButtSelectOptions options;
    InitButtSelectOptions(options, false, !old->Edging().isEmpty());
    const TButtMaterialPicker &pick = Picker ? Picker : DefaultPicker();
    if (!pick)
        return;
    std::shared_ptr<IButtMaterial> mt = pick(options, *old);
    if (!mt)
        return;
    // The user is asked only when neither material has edging and the thicknesses differ by 0.001
    // or more: 2 against 2.0005 passes silently, 2 against 0.4 asks.
    bool accept = !mt->Edging().isEmpty() || !old->Edging().isEmpty() ||
                  std::abs(mt->Thickness() - old->Thickness()) < 0.001;
    if (!accept)
        accept = TDialogs::MsgDlgYesNo(
            Format(TranslateText("Толщина нового материала = %g\r\nТолщина заменяемого = %g\r\nПродолжить?"),
                   mt->Thickness(), old->Thickness()),
            mtWarning);
    if (accept) {
        // The text has to be made first, because the next line moves mt away.
        MtTable->item(row, 1)->setText(MaterialText(*mt));
        FNewMaterials[size_t(row)] = std::move(mt);
    }
    UpdateEditor();
}

void TFrmButtReplacement::BtnCancelMaterialClick()
{
    const int row = MtTable->currentRow();
    if (row < 0 || size_t(row) >= FNewMaterials.size())
        return;
    MtTable->item(row, 1)->setText(QString());
    FNewMaterials[size_t(row)] = nullptr;
    UpdateEditor();
}

// Lays the buttons over the right end of the row's second cell. It must run after whatever moves
// that cell: a new current row, scrolling, or a change of column widths. The row is checked
// against FNewMaterials, so a call while the list is being rebuilt only hides the panel.
void TFrmButtReplacement::UpdateEditor()
{
    const int row = MtTable->currentRow();
    if (row < 0 || size_t(row) >= FNewMaterials.size()) {
        PanelEditor->hide();
    } else {
        const bool chosen = FNewMaterials[size_t(row)] != nullptr;
        BtnCancelMaterial->setVisible(chosen);
        // 33 pixels for "..." alone, 33 + 81 = 114 when there is a choice to cancel.
        PanelEditor->setFixedWidth(BtnChoose->width() + (chosen ? BtnCancelMaterial->width() : 0));
        const QRect cell = MtTable->visualRect(MtTable->model()->index(row, 1));
        // QRect::right() is the last pixel inside the cell. With right() at 299 and a panel 33
        // wide the panel starts at 266 and ends at 298, one pixel short of the edge.
        PanelEditor->move(cell.right() - 1 - PanelEditor->width() + 1, cell.top() + 1);
        PanelEditor->setFixedHeight(std::max(cell.height() - 2, 1));
        PanelEditor->setVisible(!cell.isEmpty());
    }
}

// Takes the share from the first column and gives the second the rest less 1 %. In a viewport of
// 400 with a first column of 160 the share is 0.4 and the second column gets 400 - 160 - 4 = 236.
// The clamp limits the share, not the column's present width.
void TFrmButtReplacement::UpdateColumnWidths()
{
    const int client = MtTable->viewport()->width();
    if (client <= 0)
        return;
    FWidthColumn = std::clamp(double(MtTable->columnWidth(0)) / client, 0.1, 0.9);
    const QSignalBlocker block(MtTable->horizontalHeader());
    MtTable->setColumnWidth(1, client - MtTable->columnWidth(0) - int(std::nearbyint(client * 0.01)));
}

void TFrmButtReplacement::LoadColumnWidth()
{
    const QSignalBlocker block(MtTable->horizontalHeader());
    if (TXmlNode n = SettingsNode(false)) {
        // The key must keep the exact spelling used in the destructor, or stored widths are no
        // longer found.
        FWidthColumn = n.ReadFloat("CollumnWidth", FWidthColumn);
        MtTable->setColumnWidth(0, int(std::nearbyint(MtTable->viewport()->width() * FWidthColumn)));
        UpdateColumnWidths();
    } else {
        FWidthColumn = 0.5;
        MtTable->setColumnWidth(0, width() / 2);
        MtTable->setColumnWidth(1, width() / 2);
    }
    UpdateEditor();
}

// Builds two parallel lists: entry k of news replaces entry k of olds. Rows A to X, B unchanged
// and C to X give olds {A, C} and news {X, X}. With nothing chosen the callback still runs, with
// empty lists.
void TFrmButtReplacement::ReplaceOk()
{
    if (rbBySelect->isChecked()) {
        if (FReplaceHandEvent)
            FReplaceHandEvent();
        return;
    }
    TTempButtMaterials olds, news;
    // Two rows may get the same new material; merging equal entries would break the pairing by
    // position.
    olds.SetAllowDuplicates(true);
    news.SetAllowDuplicates(true);
    for (size_t i = 0; i < FNewMaterials.size(); ++i) {
        if (!FNewMaterials[i])
            continue;
        const std::shared_ptr<IButtMaterial> cur = FMaterials->GetButtMaterial(int(i));
        CopyButtMaterial(*cur, *olds.Add(cur->Name(), cur->Thickness()));
        CopyButtMaterial(*FNewMaterials[i], *news.Add(FNewMaterials[i]->Name(), FNewMaterials[i]->Thickness()));
    }
    if (FReplaceEvent)
        FReplaceEvent(olds, news, rbSelected->isChecked());
}

void TFrmButtReplacement::resizeEvent(QResizeEvent *E)
{
    TFrame::resizeEvent(E);
    UpdateEditor();
}

bool TFrmButtReplacement::eventFilter(QObject *Obj, QEvent *E)
{
    // The columns keep their shares of a resized grid.
    if (Obj == MtTable->viewport() && E->type() == QEvent::Resize && MtTable->viewport()->width() > 0) {
        const int client = MtTable->viewport()->width();
        // Unblocked, sectionResized would recompute the share from the rounded width and let it
        // drift: 0.5 of 333 becomes 166 pixels, which is a share of only 0.4985.
        const QSignalBlocker block(MtTable->horizontalHeader());
        MtTable->setColumnWidth(0, int(std::nearbyint(client * FWidthColumn)));
        MtTable->setColumnWidth(1, client - MtTable->columnWidth(0) - int(std::nearbyint(client * 0.01)));
        UpdateEditor();
    }
    // Enter opens the picker for the current row and is consumed here, so it does not reach the
    // dialog's default OK button. The keypad modifier is masked out so that the keypad's Enter
    // works too.
    if (Obj == MtTable && E->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(E);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            MtTableDblClick();
            return true;
        }
    }
    return TFrame::eventFilter(Obj, E);
}

// ===========================================================================
// TFormButtReplacement

TFormButtReplacement::TFormButtReplacement(QWidget *Parent) : TForm(Parent)
{
    setObjectName(QStringLiteral("FormButtReplacement"));
    setWindowTitle(QStringLiteral("Замена облицовки"));
    setMinimumSize(300, 150);
    resize(460, 320);
    auto *root = new QVBoxLayout(this);
    PanelEditor = new QWidget(this);
    auto *pe = new QVBoxLayout(PanelEditor);
    pe->setContentsMargins(0, 0, 0, 0);
    Frame = new TFrmButtReplacement(this, PanelEditor);
    pe->addWidget(Frame);
    root->addWidget(PanelEditor, 1);
    const TDialogBottomPanel bottom = MakeDialogBottomPanel(this);
    PanelBottom = bottom.Panel;
    BtnOK = bottom.BtnOK;
    BtnCancel = bottom.BtnCancel;
    BtnHelp = bottom.BtnHelp;
    root->addWidget(PanelBottom);
    // The callbacks run while the dialog is still open; it closes once they return.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        Frame->ReplaceOk();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after resize, so that a stored size replaces the default one. The :: selects the free
    // function, as the class has a member of the same name.
    if (VtParams)
        ::LoadWindowSize(*VtParams, this);
}

TFormButtReplacement::~TFormButtReplacement()
{
    if (VtParams)
        ::SaveWindowSize(*VtParams, this);
    // Deleted by hand so that the frame stores its column share before the rest of the dialog
    // goes. Qt takes it off its parent's child list, so it is not deleted twice.
    delete Frame;
}

void TFormButtReplacement::SaveWindowSize(const TXmlNode &Node)
{
    SaveFormPlacement(this, Node);
}

void TFormButtReplacement::LoadWindowSize(const TXmlNode &Node)
{
    LoadFormPlacement(this, Node);
}

// Setup runs once, before the dialog is shown, and has to fill the frame. The result of exec is
// not needed, because OK has already done its work through ReplaceOk.
void TFormButtReplacement::Run(const std::function<void(TFrmButtReplacement *)> &Setup)
{
    TFormButtReplacement dlg(QApplication::activeWindow());
    Setup(dlg.Frame);
    dlg.exec();
}

void TFormButtReplacement::Replace(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent, bool Selected,
                                   TReplaceMaterialHandEvent Hand)
{
    // Capturing by reference is sound because Run calls the lambda before it returns. The
    // callbacks are moved out, so the lambda must not be called a second time.
    Run([&](TFrmButtReplacement *F) { F->Replace(std::move(Get), std::move(ReplaceEvent), Selected, std::move(Hand)); });
}

void TFormButtReplacement::ReplaceContourEditor(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent)
{
    Run([&](TFrmButtReplacement *F) { F->ReplaceContourEditor(std::move(Get), std::move(ReplaceEvent)); });
}

void TFormButtReplacement::ReplaceForFiles(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent)
{
    Run([&](TFrmButtReplacement *F) { F->ReplaceForFiles(std::move(Get), std::move(ReplaceEvent)); });
}
