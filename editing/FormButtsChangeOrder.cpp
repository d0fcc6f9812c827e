/*
 * Lets the user reorder a panel's band groups in a modal dialog that edits the bands live. Bands
 * sharing a tag form one group, and the list shows the groups in tag order. A move exchanges tags,
 * and in some cases cut indices, between groups, then has the editor re-sort and repaint before
 * the list is rebuilt. Each group remembers the values it opened with, so closing without OK can
 * write them back. The groups must be collected before the dialog runs, since the list is filled
 * from them.
 */
#include "editing/FormButtsChangeOrder.h"

#include "editing/FormButtReplacement.h"

#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/VorParamsUI.h"
#include "editing/PanelEditor.h"
#include "kernel3d/Designer3D.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TFormButtsChangeOrder::TFormButtsChangeOrder(TFurnPanelCustomEditor *AEditor, QWidget *Parent)
    : TForm(Parent), FEditor(AEditor)
{
    setObjectName(QStringLiteral("FormButtsChangeOrder"));
    setWindowTitle(QStringLiteral("Порядок облицовывания кромок"));
    setMinimumSize(300, 150);
    resize(420, 260);
    auto *root = new QVBoxLayout(this);
    PanelEditor = new QWidget(this);
    auto *pe = new QHBoxLayout(PanelEditor);
    pe->setContentsMargins(0, 0, 0, 0);
    ListBox = new QListWidget(PanelEditor);
    pe->addWidget(ListBox, 1);
    Panel1 = new QWidget(PanelEditor);
    Panel1->setFixedWidth(115);
    auto *p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(4, 0, 0, 0);
    ButtonTop = new QPushButton(QStringLiteral("Вверх"), Panel1);
    ButtonBottom = new QPushButton(QStringLiteral("Вниз"), Panel1);
    p1->addWidget(ButtonTop);
    p1->addWidget(ButtonBottom);
    p1->addStretch(1);
    pe->addWidget(Panel1);
    root->addWidget(PanelEditor, 1);
    const TDialogBottomPanel bottom = MakeDialogBottomPanel(this);
    PanelBottom = bottom.Panel;
    BtnOK = bottom.BtnOK;
    BtnCancel = bottom.BtnCancel;
    BtnHelp = bottom.BtnHelp;
    root->addWidget(PanelBottom);
    connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ListBoxClick(); });
    connect(ButtonTop, &QPushButton::clicked, this, [this] { MoveGroup(true); });
    connect(ButtonBottom, &QPushButton::clicked, this, [this] { MoveGroup(false); });
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Loaded after the defaults above, so that they cannot overwrite the result. The :: is needed
    // because a member has the same name.
    if (VtParams)
        ::LoadWindowSize(*VtParams, this);
}

TFormButtsChangeOrder::~TFormButtsChangeOrder()
{
    if (VtParams)
        ::SaveWindowSize(*VtParams, this);
}

void TFormButtsChangeOrder::SaveWindowSize(const TXmlNode &Node)
{
    SaveFormPlacement(this, Node);
}

void TFormButtsChangeOrder::LoadWindowSize(const TXmlNode &Node)
{
    LoadFormPlacement(this, Node);
}

bool TFormButtsChangeOrder::ChangeOrder(TFurnPanelCustomEditor *AEditor)
{
    if (!AEditor)
        return false;
    TFormButtsChangeOrder dlg(AEditor, QApplication::activeWindow());
    dlg.CollectGroups();
    return dlg.exec() == QDialog::Accepted;
}

// The stable sort keeps the editor's order among bands of one tag. Tags 2, 1, 2 give two groups:
// the single band of tag 1, then the two bands of tag 2. A group is created only together with its
// first band, so Butts[0] exists in each, which the other methods rely on.
void TFormButtsChangeOrder::CollectGroups()
{
    FList.clear();
    std::vector<TFurnButt *> all = FEditor->AllButts();
    std::stable_sort(all.begin(), all.end(), [](const TFurnButt *a, const TFurnButt *b) { return a->Tag() < b->Tag(); });
    for (TFurnButt *b : all) {
        auto it = std::find_if(FList.begin(), FList.end(), [b](const auto &g) { return g->OldTag == b->Tag(); });
        if (it == FList.end()) {
            auto g = std::make_unique<TFormButtsChangeOrderItem>();
            g->OldTag = b->Tag();
            g->OldCutIndex = b->CutIndex();
            FList.push_back(std::move(g));
            // push_back may have moved the storage, so the iterator is taken again.
            it = FList.end() - 1;
        }
        (*it)->Butts.Append(b);
    }
    FillList();
}

void TFormButtsChangeOrder::FillList()
{
    // Read before clear(), which drops the current row; a missing or out-of-range row falls back
    // to the first.
    int sel = ListBox->currentRow();
    {
        // Without the block, clear() and setCurrentRow() would run ListBoxClick on a half-built
        // list. The single call at the end replaces those; with no groups the row stays -1 and
        // both buttons are disabled.
        const QSignalBlocker block(ListBox);
        ListBox->clear();
        for (size_t i = 0; i < FList.size(); ++i) {
            const TFurnButt *b = FList[i]->Butts[0];
            ListBox->addItem(QString::number(i + 1) + QStringLiteral(". ") + b->Sign() + QStringLiteral(" (") +
                             MaterialCaption(b->Material()) + QStringLiteral(")"));
        }
        if (sel < 0 || sel >= ListBox->count())
            sel = 0;
        ListBox->setCurrentRow(sel);
    }
    ListBoxClick();
}

void TFormButtsChangeOrder::ListBoxClick()
{
    const int i = ListBox->currentRow();
    ButtonTop->setEnabled(i > 0);
    ButtonBottom->setEnabled(i >= 0 && i < ListBox->count() - 1);
    if (i >= 0 && size_t(i) < FList.size())
        SelectGroupBands(FList[size_t(i)]->Butts[0]->Tag());
}

void TFormButtsChangeOrder::SelectGroupBands(int Tag)
{
    FEditor->ClearSelection();
    const std::vector<TFurnButt *> all = FEditor->AllButts();
    // Position k in AllButts also serves as the index into ButtData, so the two must run in the
    // same order.
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k]->Tag() == Tag && int(k) < FEditor->ButtData().Count())
            FEditor->AddToSelection(FEditor->ButtData().Objects(int(k)), false);
}

void TFormButtsChangeOrder::Refresh()
{
    FEditor->SortButtsByTag();
    FEditor->ClearSelection();
    FEditor->UpdateButtsSpecznaks();
    FEditor->DS()->Repaint();
}

void TFormButtsChangeOrder::MoveGroup(bool Up)
{
    const int i = ListBox->currentRow();
    const int j = Up ? i - 1 : i + 1;
    if (i < 0 || j < 0 || j >= int(FList.size()))
        return;
    TFormButtsChangeOrderItem &g = *FList[size_t(i)];
    TFormButtsChangeOrderItem &h = *FList[size_t(j)];
    // Both tags are read before either loop writes. With g at 3 and h at 2, the bands of g become
    // 2 and those of h become 3.
    const int gTag = g.Butts[0]->Tag(), hTag = h.Butts[0]->Tag();
    for (int k = 0; k < g.Butts.Count(); ++k)
        g.Butts[k]->SetTag(hTag);
    for (int k = 0; k < h.Butts.Count(); ++k)
        h.Butts[k]->SetTag(gTag);
    const int c = g.Butts[0]->CutIndex();
    // Groups with a negative cut index take no part in this exchange. Moving the third of 0, 1, 2
    // up, c is 2 and the last match is 1, so those two groups trade 2 and 1.
    if (c >= 0) {
        TFormButtsChangeOrderItem *other = nullptr;
        for (const auto &o : FList) {
            const int oc = o->Butts[0]->CutIndex();
            if (oc >= 0 && (Up ? oc < c : oc > c))
                other = o.get();
        }
        if (other && other != &g) {
            const int oc = other->Butts[0]->CutIndex();
            for (int k = 0; k < g.Butts.Count(); ++k)
                g.Butts[k]->SetCutIndex(oc);
            for (int k = 0; k < other->Butts.Count(); ++k)
                other->Butts[k]->SetCutIndex(c);
        }
    }
    Refresh();
    // Keeps FList in tag order after the exchange. Row j is then made current silently, and
    // FillList preserves it, so the selection follows the moved group.
    std::swap(FList[size_t(i)], FList[size_t(j)]);
    {
        const QSignalBlocker block(ListBox);
        ListBox->setCurrentRow(j);
    }
    FillList();
}

void TFormButtsChangeOrder::done(int Result)
{
    FEditor->ClearSelection();
    if (Result != QDialog::Accepted) {
        // Old values are stored in the group itself, so the restore works however often the groups
        // have changed places in FList.
        for (const auto &g : FList)
            for (int k = 0; k < g->Butts.Count(); ++k) {
                g->Butts[k]->SetTag(g->OldTag);
                g->Butts[k]->SetCutIndex(g->OldCutIndex);
            }
        Refresh();
    }
    TForm::done(Result);
}
