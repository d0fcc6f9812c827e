// Acting on modal windows from inside their own modal loop: the test arms a
// watcher, then calls the code that runs the window; the watcher finds the
// window once it shows and runs the test's action on it. A window may take
// as long as it needs to show (a loaded machine is slow, not wrong): a
// required window that never showed fails the test when the watcher stops.
// One the action leaves open is closed after the deadline so that no test
// hangs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TModalWatcher
{
public:
    using TAction = std::function<void(QDialog *)>;

    // Runs Action on the next modal dialog (of class ClassName when given)
    // that shows. Required: its absence when the watcher stops fails the
    // test. TimeoutMs: how long the window may stay open after the action.
    explicit TModalWatcher(TAction Action, int TimeoutMs = 5000, const char *ClassName = nullptr,
                           bool Required = true)
        : FState(std::make_shared<TState>())
    {
        FState->Action = std::move(Action);
        FState->Required = Required;
        FState->TimeoutMs = TimeoutMs;
        FState->ClassName = ClassName;
        auto state = FState;
        auto *timer = new QTimer;
        FState->Timer = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [state, timer] { Poll(*state, timer); });
        timer->start(10);
    }
    ~TModalWatcher() { Stop(); }
    TModalWatcher(const TModalWatcher &) = delete;
    TModalWatcher &operator=(const TModalWatcher &) = delete;

    // Whether a window appeared and the action ran.
    bool Fired() const { return FState->Fired; }
    // Stops watching; a watcher that expected no window is stopped this way.
    void Stop()
    {
        if (FState->Timer) {
            FState->Timer->stop();
            FState->Timer->deleteLater();
            FState->Timer = nullptr;
            if (FState->Required && !FState->Fired)
                ADD_FAILURE() << "no modal window appeared";
        }
    }

private:
    struct TState
    {
        TAction Action;
        int TimeoutMs = 5000;
        const char *ClassName = nullptr;
        QElapsedTimer Clock;
        QTimer *Timer = nullptr;
        QPointer<QDialog> Dialog;
        bool Fired = false;
        bool Required = true;
    };

    static void Poll(TState &s, QTimer *timer)
    {
        if (!s.Fired) {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (d && d->isVisible() && (!s.ClassName || d->inherits(s.ClassName))) {
                s.Fired = true;
                s.Dialog = d;
                s.Clock.start();
                s.Action(d);
            }
            return;
        }
        if (!s.Dialog || !s.Dialog->isVisible()) {
            timer->stop();
            return;
        }
        if (s.Clock.elapsed() > s.TimeoutMs) {
            ADD_FAILURE() << "the modal window was left open";
            s.Dialog->done(-1);
            timer->stop();
        }
    }

    std::shared_ptr<TState> FState;
};

// Acts on each modal dialog as it shows: the action is queued from the
// dialog's show event, so it runs in the dialog's own loop, once per dialog,
// with no polling. The action must close the dialog: one it leaves open is
// closed and fails the test, so that nothing hangs. Shown() counts the
// dialogs met.
class TOnDialogShown : public QObject
{
public:
    explicit TOnDialogShown(std::function<void(QDialog *)> Action) : FAction(std::move(Action))
    {
        qApp->installEventFilter(this);
    }
    ~TOnDialogShown() override { qApp->removeEventFilter(this); }
    int Shown() const { return FShown; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *d = qobject_cast<QDialog *>(Watched);
        if (Event->type() == QEvent::Show && d && d->isModal()) {
            ++FShown;
            QMetaObject::invokeMethod(
                d,
                [this, d = QPointer<QDialog>(d)] {
                    if (d)
                        FAction(d);
                    if (d && d->isVisible()) {
                        ADD_FAILURE() << "the dialog was left open";
                        d->done(-1);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void(QDialog *)> FAction;
    int FShown = 0;
};

// Chooses the file and accepts, as the dialog's own button does. The dialog
// leaves a focused name box as the user typed it, and the box takes the
// focus whenever the window is activated, which may come before or after
// the action: take the focus away first, as a click elsewhere would.
inline void ChooseFile(QFileDialog *Dialog, const QString &FileName)
{
    if (QWidget *w = Dialog->focusWidget())
        w->clearFocus();
    Dialog->selectFile(FileName);
    static_cast<QDialog *>(Dialog)->accept();   // the file dialog's own check runs
}

// A real key press on the widget that has the focus in the window.
inline void PressKey(QWidget *Window, Qt::Key Key)
{
    QWidget *target = Window->focusWidget() ? Window->focusWidget() : Window;
    QTest::keyClick(target, Key);
}

// Types the text into the widget key by key, as a keyboard does (any
// alphabet; QTest::keyClicks knows only Latin-1).
inline void TypeText(QWidget *W, const QString &Text)
{
    for (QChar ch : Text) {
        const int key = ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(W, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(W, &release);
    }
}

template <class T>
T *FindNamed(QWidget *Root, const QString &Name)
{
    return Root->findChild<T *>(Name);
}
