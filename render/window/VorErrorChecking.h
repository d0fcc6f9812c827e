// The notification window of a 3D model window: a small tool window that
// stays on top at the bottom left of the host's document area, one line per
// notice. A click on a line lets the notice select its objects, "Проверить"
// asks the owner to check again, and actions may add buttons of their own
// (which hide the window when clicked). Showing it never takes the focus
// from the main window. Main thread only.
#pragma once

#include "editing/ActionNotify.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QToolBar;
class QTreeWidget;
class TVtErrorChecking;

class TFormErrorChecking : public QWidget
{
public:
    explicit TFormErrorChecking(TVtErrorChecking *Owner);

    QToolBar *Toolbar() const noexcept { return FToolbar; }
    QAction *ItemUpdate() const noexcept { return FItemUpdate; }
    QTreeWidget *ListViewErrors() const noexcept { return FList; }

    // A toolbar item running Button, then hiding the window.
    QAction *AddButton(TNotifyWindowButton *Button);
    // Removes every item after "Проверить" and shows "Проверить" again.
    void ClearButtons();
    // The line's notice selects its objects (nothing without a line or on
    // the "no errors" line); the main window keeps the focus.
    void ListViewErrorsClick();
    void BtnCheckErrorsClick();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    TVtErrorChecking *FVtErrorCheching;
    QToolBar *FToolbar;
    QAction *FItemUpdate;
    QTreeWidget *FList;
};

class TVtErrorChecking : public TObject, public IActionNotificationWindow
{
public:
    // Host: the window the notices belong to (may be null); the window is
    // placed in its main window's document area, or on the primary screen.
    explicit TVtErrorChecking(QWidget *Host = nullptr);
    ~TVtErrorChecking() override;

    TObject *GetObject() override { return this; }
    void SetCaption(const QString &Value) override;
    const QString &Caption() const noexcept { return FCaption; }
    bool Visible() override;
    void SetVisible(bool Value) override;
    TNotifyEvent OnUpdate() override { return FOnUpdate; }
    void SetOnUpdate(const TNotifyEvent &Value) override { FOnUpdate = Value; }
    TActionNotify *Add(std::unique_ptr<TActionNotify> Notice) override;
    void AddButton(std::unique_ptr<TNotifyWindowButton> Button) override;
    void Clear() override;
    void Open(const QString &Caption) override;
    void Close() override;

    int Count() const noexcept { return int(FNotifications.size()); }
    TActionNotify *Item(int Index) const { return FNotifications.at(size_t(Index)).get(); }
    // The update command of the window: OnUpdate with the service.
    void Update();
    // The window, made on first use.
    TFormErrorChecking *Form();
    // Puts the window at the bottom left of the host's document area.
    void PlaceWindow();

private:
    friend class TFormErrorChecking;
    void ShowWithoutFocus();
    QWidget *MainWindow() const;

    QPointer<QWidget> FHost;
    std::unique_ptr<TFormErrorChecking> FFormErrCheck;
    QString FCaption;
    std::vector<std::unique_ptr<TActionNotify>> FNotifications;
    // Every button ever added, kept until the service goes.
    std::vector<std::unique_ptr<TNotifyWindowButton>> FButtons;
    TNotifyEvent FOnUpdate;
};
