/*
 * Connects the interactive actions to a Qt-based GL control in both directions. The view answers
 * an action's questions about the control, cursor, screen and timing, mostly by forwarding to the
 * control or to Qt. The router sits as an event filter on a source object, translates mouse, wheel
 * and key events into the action's own codes and calls the current action. It looks the action up
 * through a pointer to its holder, so the action can be replaced or cleared between events. Errors
 * thrown by an action are stopped at the filter.
 */
#include "editing/GLControlActionView.h"

#include "core/MessageDialogs.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "render/GLControl.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>

// --- the view -------------------------------------------------------------------------------

TDesigner3D *TGLControlActionView::DS() const
{
    return FControl->DS();
}

bool TGLControlActionView::HandleAllocated() const
{
    return FControl->HandleAllocated();
}

int TGLControlActionView::Width() const
{
    return FControl->width();
}

int TGLControlActionView::Height() const
{
    return FControl->height();
}

// Works in Qt's global, device-independent coordinates, the same ones GetCursorPos and
// SetCursorPos use, so points can pass between these methods unscaled. ScreenToClient is the
// inverse.
TPoint TGLControlActionView::ClientToScreen(TPoint P) const
{
    const QPoint s = FControl->mapToGlobal(QPoint(P.X, P.Y));
    return TPoint{s.x(), s.y()};
}

TPoint TGLControlActionView::ScreenToClient(TPoint P) const
{
    const QPoint c = FControl->mapFromGlobal(QPoint(P.X, P.Y));
    return TPoint{c.x(), c.y()};
}

bool TGLControlActionView::GetCursorPos(TPoint &Screen) const
{
    const QPoint p = QCursor::pos();
    Screen = TPoint{p.x(), p.y()};
    return true;
}

int TGLControlActionView::SetCursorPos(TPoint Screen)
{
    QCursor::setPos(QPoint(Screen.X, Screen.Y));
    return 0;
}

bool TGLControlActionView::CanFocus() const
{
    return FControl->isVisible() && FControl->isEnabled() && FControl->focusPolicy() != Qt::NoFocus;
}

void TGLControlActionView::SetFocus()
{
    FControl->setFocus(Qt::MouseFocusReason);
}

void TGLControlActionView::SetCapture(bool Capture)
{
    // The toolkit keeps the mouse with the pressed widget by itself; an
    // explicit grab is only needed while nothing is pressed.
    if (!Capture && QWidget::mouseGrabber() == FControl)
        FControl->releaseMouse();
}

void TGLControlActionView::SetCursor(Qt::CursorShape Shape)
{
    FControl->setCursor(Shape);
}

bool TGLControlActionView::DrawFromBitmap() const
{
    return FControl->DrawFromBitmap();
}

void TGLControlActionView::LeaveBitmap()
{
    FControl->SetDrawFromBitmap(false);
}

bool TGLControlActionView::Rendering() const
{
    return FControl->Rendering();
}

void TGLControlActionView::AbortRendering()
{
    FControl->AbortRendering();
}

bool TGLControlActionView::FullSceneAntialiasing() const
{
    return FControl->FSAALevel() != fsaaNone;
}

uint32_t TGLControlActionView::TickCount() const
{
    // Ticks come from the designer, so the control must have one when this is called.
    return FControl->DS()->TickCount();
}

uint32_t TGLControlActionView::DoubleClickTime() const
{
    return uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

int TGLControlActionView::ScreenWidth() const
{
    const QScreen *s = FControl->screen();
    // 1024 is the fallback width when the control has no screen.
    return s ? s->geometry().width() : 1024;
}

// Blocks until an event is available instead of returning at once, so a caller waiting in a loop
// does not spin. Event handlers run inside this call, so state may have changed when it returns.
void TGLControlActionView::ProcessMessage()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// True while the application object is being destroyed or does not exist, when waiting for further
// events would be pointless.
bool TGLControlActionView::Terminating() const
{
    return QCoreApplication::closingDown() || !QCoreApplication::instance();
}

// --- the router -------------------------------------------------------------------------------

TActionEventRouter::TActionEventRouter(QObject *Source, TActionPtr *Action) : FSource(Source), FAction(Action)
{
    FSource->installEventFilter(this);
}

TActionEventRouter::~TActionEventRouter()
{
    FSource->removeEventFilter(this);
}

// Combines keys and buttons into one bit set; Ctrl with the left button held gives ssCtrl |
// ssLeft. Other buttons and modifiers leave no bit.
TShiftState TActionEventRouter::ShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TShiftState s = 0;
    if (Modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (Modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (Modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (Buttons & Qt::LeftButton)
        s |= ssLeft;
    if (Buttons & Qt::RightButton)
        s |= ssRight;
    if (Buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

TMouseButton TActionEventRouter::Button(Qt::MouseButton B)
{
    switch (B) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbOther;
    }
}

// Returns 0 for a key with no translation, which Dispatch takes as "not ours". Digits, letters and
// function keys are mapped by offset within contiguous ranges: Key_7 gives VK_NUMPAD0 + 7 with the
// keypad modifier and VK_0 + 7 without it.
uint16_t TActionEventRouter::KeyToVK(int Key, Qt::KeyboardModifiers Modifiers)
{
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return (Modifiers & Qt::KeypadModifier) ? uint16_t(VK_NUMPAD0 + (Key - Qt::Key_0))
                                                  : uint16_t(VK_0 + (Key - Qt::Key_0));
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return uint16_t(VK_A + (Key - Qt::Key_A));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F12)
        return uint16_t(VK_F1 + (Key - Qt::Key_F1));
    switch (Key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab, so both map to the one tab code; Shift is still visible
    // in the shift state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Cancel: return VK_CANCEL;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return (Modifiers & Qt::KeypadModifier) ? uint16_t(VK_SUBTRACT) : uint16_t(VK_OEM_MINUS);
    case Qt::Key_Slash: return VK_DIVIDE;
    // Either decimal key types the decimal separator.
    case Qt::Key_Comma:
    case Qt::Key_Period: return VK_DECIMAL_SEPARATOR;
    default: return 0;
    }
}

// Turns wheel movement into whole notches of 120 and leaves the rest in Sum for the next event.
// Deltas 50, 50, 50 return 0, 0, 1 and leave 30. Division truncates towards zero, so -150 gives -1
// and leaves -30.
int TActionEventRouter::WheelSteps(int &Sum, int Delta)
{
    Sum += Delta;
    const int steps = Sum / 120;
    Sum -= steps * 120;
    return steps;
}

bool TActionEventRouter::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != FSource || !*FAction)
        return false;
    // Exceptions must not travel through Qt's event delivery. EActionModalExit ends the event
    // quietly, the others show their message, and in each case the event counts as handled.
    try {
        return Dispatch(Event);
    } catch (const EActionModalExit &) {
        return true;
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return true;
    } catch (const std::exception &e) {
        TDialogs::ErrBox(QString::fromUtf8(e.what()));
        return true;
    }
}

bool TActionEventRouter::Dispatch(QEvent *Event)
{
    TBaseAction *a = FAction->get();
    // A real event has a sender; the designer of the view stands for it.
    TObject *sender = a->DS();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as MouseButtonDblClick. Treating it as a press
    // gives the action a down for each up.
    case QEvent::MouseButtonDblClick: {
        auto *m = static_cast<QMouseEvent *>(Event);
        const QPoint p = m->position().toPoint();
        a->OnMouseDownEvent(sender, Button(m->button()), ShiftState(m->modifiers(), m->buttons()), p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(Event);
        const QPoint p = m->position().toPoint();
        // On release, buttons() no longer includes the released button, so the action learns which
        // one it was from the button argument, not from the shift state.
        a->OnMouseUpEvent(sender, Button(m->button()), ShiftState(m->modifiers(), m->buttons()), p.x(), p.y());
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(Event);
        const QPoint p = m->position().toPoint();
        a->OnMouseMoveEvent(sender, ShiftState(m->modifiers(), m->buttons()), p.x(), p.y());
        return true;
    }
    case QEvent::Wheel: {
        auto *w = static_cast<QWheelEvent *>(Event);
        const int steps = WheelSteps(FWheelSum, w->angleDelta().y());
        const QPoint p = w->position().toPoint();
        const TShiftState shift = ShiftState(w->modifiers(), w->buttons());
        // The holder is tested again before each notch, because handling one may replace or clear
        // the action. An event worth 240 makes two calls of 120; one that completes no notch makes
        // none but is still consumed.
        for (int i = 0; i < std::abs(steps) && *FAction; ++i) {
            bool handled = false;
            FAction->get()->OnMouseWheelEvent(sender, shift, steps > 0 ? 120 : -120, TPoint{p.x(), p.y()}, handled);
        }
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(Event);
        uint16_t key = KeyToVK(k->key(), k->modifiers());
        if (key == 0)
            return false;
        // A key event carries no mouse buttons, so their state is taken from the application.
        const TShiftState shift = ShiftState(k->modifiers(), QGuiApplication::mouseButtons());
        if (Event->type() == QEvent::KeyPress)
            a->OnKeyDown(sender, key, shift);
        else
            a->OnKeyUp(sender, key, shift);
        // The key was nonzero before the call, so zero here means the handler cleared it to mark
        // it as used. Otherwise the event goes on to the control.
        return key == 0;
    }
    default: return false;
    }
}
