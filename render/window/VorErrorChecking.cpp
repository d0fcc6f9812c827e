/*
 * Keeps a list of notices and shows them in a small tool window made on demand. TVtErrorChecking
 * owns the notices, the buttons and the window, while TFormErrorChecking shows them and passes
 * clicks back. Row i of the list stands for notice i, so Add and Clear have to change both sides
 * together. The window's actions hold plain pointers to the buttons, which is why buttons outlive
 * the actions made for them.
 */
#include "render/window/VorErrorChecking.h"

#include "core/Localization.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// --- the window -------------------------------------------------------------------

TFormErrorChecking::TFormErrorChecking(TVtErrorChecking *Owner)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), FVtErrorCheching(Owner)
{
    setObjectName(QStringLiteral("FormErrorChecking"));
    // Shown beside the main window, never taking its focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(407, 151);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolbar = new QToolBar(this);
    FToolbar->setObjectName(QStringLiteral("SpTBXToolbar1"));
    FToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FItemUpdate = FToolbar->addAction(TranslateText("Проверить"));
    FItemUpdate->setObjectName(QStringLiteral("ItemUpdate"));
    // The form is the context object, so the connection ends with it.
    QObject::connect(FItemUpdate, &QAction::triggered, this, [this] { BtnCheckErrorsClick(); });
    layout->addWidget(FToolbar);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("ListViewErrors"));
    FList->setColumnCount(1);
    FList->setHeaderLabels({TranslateText("Ошибка")});
    FList->header()->setMinimumSectionSize(200);
    FList->header()->setStretchLastSection(true);
    FList->setRootIsDecorated(false);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(mid); }"));
    QObject::connect(FList, &QTreeWidget::itemClicked, this, [this] { ListViewErrorsClick(); });
    QObject::connect(FList, &QTreeWidget::itemActivated, this, [this] { ListViewErrorsClick(); });
    layout->addWidget(FList);
    setTabOrder(FToolbar, FList);
}

// Button is captured as a plain pointer and must outlive the action; the service ensures this by
// storing it first. The check command gives way to the added buttons until ClearButtons brings it
// back.
QAction *TFormErrorChecking::AddButton(TNotifyWindowButton *Button)
{
    FItemUpdate->setVisible(false);
    QAction *a = FToolbar->addAction(Button->Caption());
    a->setData(QVariant::fromValue<void *>(Button));
    QObject::connect(a, &QAction::triggered, this, [this, Button] {
        // Click may itself call Clear: the action is then deleted later, and the button stays in
        // the service, so hide still runs on valid objects.
        Button->Click();
        hide();
    });
    return a;
}

void TFormErrorChecking::ClearButtons()
{
    const QList<QAction *> items = FToolbar->actions();
    // Stops at 1 because item 0 is the check command made in the constructor. With the items
    // check, A and B, first B goes, then A.
    for (int i = int(items.size()) - 1; i >= 1; --i) {
        FToolbar->removeAction(items[i]);
        // Later: the item may be the one whose click is running.
        items[i]->deleteLater();
    }
    FItemUpdate->setVisible(true);
}

void TFormErrorChecking::ListViewErrorsClick()
{
    QTreeWidgetItem *item = FList->currentItem();
    if (!item || !item->isSelected())
        return;
    if (item->text(0) == TranslateText("Ошибок не найдено"))
        return;
    // The row number doubles as the index into the service's notices, so the bound is checked
    // before Item is called.
    const int index = FList->indexOfTopLevelItem(item);
    if (index < 0 || index >= FVtErrorCheching->Count())
        return;
    FVtErrorCheching->Item(index)->Select();
    if (QWidget *main = FVtErrorCheching->MainWindow())
        main->activateWindow();
}

void TFormErrorChecking::BtnCheckErrorsClick()
{
    FVtErrorCheching->Update();
}

void TFormErrorChecking::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    // Hiding keeps the notices; the next Add shows the window again with the old rows still in it.
    case Qt::Key_Escape: hide(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: ListViewErrorsClick(); return;
    default: QWidget::keyPressEvent(Event);
    }
}

void TFormErrorChecking::closeEvent(QCloseEvent *Event)
{
    // The close box only hides: the service keeps the window.
    Event->ignore();
    hide();
}

// --- the service ---------------------------------------------------------------------

TVtErrorChecking::TVtErrorChecking(QWidget *Host) : FHost(Host)
{
    // No window exists yet, so this makes none.
    Clear();
}

TFormErrorChecking *TVtErrorChecking::Form()
{
    // Made when first needed: a model window that never reports anything
    // makes no window (nor loads its fonts).
    if (!FFormErrCheck) {
        FFormErrCheck = std::make_unique<TFormErrorChecking>(this);
        // A caption set before the window existed reaches it here.
        FFormErrCheck->setWindowTitle(FCaption);
        PlaceWindow();
    }
    return FFormErrCheck.get();
}

TVtErrorChecking::~TVtErrorChecking()
{
    // The order matters: the window goes before the buttons because its actions point to them.
    // Left to the members' own destruction, the buttons would go first.
    Clear();
    FFormErrCheck.reset();
    FNotifications.clear();
    FButtons.clear();
}

QWidget *TVtErrorChecking::MainWindow() const
{
    // FHost turns null by itself when the host is destroyed, and the notices then have no main
    // window to activate.
    return FHost ? FHost->window() : nullptr;
}

void TVtErrorChecking::PlaceWindow()
{
    if (!FFormErrCheck)
        return;
    QRect r;
    // Climbs from the host through its parents to the nearest MDI area and takes its viewport in
    // screen coordinates.
    for (QWidget *w = FHost; w; w = w->parentWidget())
        if (auto *area = qobject_cast<QMdiArea *>(w)) {
            QWidget *vp = area->viewport();
            r = QRect(vp->mapToGlobal(QPoint(0, 0)), vp->size());
            break;
        }
    // Without such an area r is still the default, invalid rectangle.
    if (!r.isValid())
        if (QScreen *s = QGuiApplication::primaryScreen())
            r = s->availableGeometry();
    const QRect frame = FFormErrCheck->frameGeometry();
    const int dy = frame.height() - FFormErrCheck->height();
    // move places the frame, not the content, so the frame's extra height is subtracted too. With
    // a bottom of 899, a height of 151 and a frame of 181, the top is 900 - 151 - 30 = 719 and the
    // frame ends at 900.
    FFormErrCheck->move(r.left(), r.bottom() + 1 - FFormErrCheck->height() - dy);
}

void TVtErrorChecking::ShowWithoutFocus()
{
    // Form has to come first, since the lines below use FFormErrCheck directly. Activating the
    // main window at the end hands the focus back if showing took it.
    QWidget *main = MainWindow();
    Form();
    PlaceWindow();
    FFormErrCheck->show();
    // Again once shown: the frame is known only now.
    PlaceWindow();
    if (main && main->isEnabled() && main->isVisible())
        main->activateWindow();
}

void TVtErrorChecking::SetCaption(const QString &Value)
{
    FCaption = Value;
    if (FFormErrCheck)
        FFormErrCheck->setWindowTitle(Value);
}

bool TVtErrorChecking::Visible()
{
    return FFormErrCheck && FFormErrCheck->isVisible();
}

void TVtErrorChecking::SetVisible(bool Value)
{
    // Showing this way starts afresh: Open drops the notices and the caption.
    if (Value)
        Open(QString());
    else
        Close();
}

// Notice must not be null. The returned pointer stays good until Clear, as growth of the vector
// moves the owners and not the notices.
TActionNotify *TVtErrorChecking::Add(std::unique_ptr<TActionNotify> Notice)
{
    FNotifications.push_back(std::move(Notice));
    TActionNotify *n = FNotifications.back().get();
    auto *item = new QTreeWidgetItem(Form()->ListViewErrors(), {QStringLiteral("  ") + n->Description()});
    // The first row is made both current and selected, as ListViewErrorsClick asks for both; Enter
    // then works without a click.
    if (FNotifications.size() == 1) {
        FFormErrCheck->ListViewErrors()->setCurrentItem(item);
        item->setSelected(true);
    }
    if (!FFormErrCheck->isVisible())
        ShowWithoutFocus();
    return n;
}

void TVtErrorChecking::AddButton(std::unique_ptr<TNotifyWindowButton> Button)
{
    FButtons.push_back(std::move(Button));
    Form()->AddButton(FButtons.back().get());
}

// Rows go before the notices they stand for. FButtons is left alone, because the call may come
// from a button's own Click.
void TVtErrorChecking::Clear()
{
    if (FFormErrCheck) {
        FFormErrCheck->ListViewErrors()->clear();
        FFormErrCheck->ClearButtons();
    }
    FNotifications.clear();
}

void TVtErrorChecking::Open(const QString &Caption)
{
    Clear();
    ShowWithoutFocus();
    SetCaption(Caption);
}

void TVtErrorChecking::Close()
{
    // Notices and buttons stay; Clear is what drops them.
    if (FFormErrCheck)
        FFormErrCheck->hide();
}

void TVtErrorChecking::Update()
{
    if (FOnUpdate)
        FOnUpdate(this);
}
