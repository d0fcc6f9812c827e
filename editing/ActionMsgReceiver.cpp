/*
 * Messages reach OnMessage through WndProc by two ways: queued as a Qt event, or called directly.
 */
#include "editing/ActionMsgReceiver.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
// One event type for all action messages; the number rides in the event.
const QEvent::Type ActionMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TActionMessageEvent : public QEvent
{
public:
    explicit TActionMessageEvent(int AID) : QEvent(ActionMessageType), ID(AID) {}
    int ID;
};
} // namespace

TActionMsgReceiver::TActionMsgReceiver() = default;
TActionMsgReceiver::~TActionMsgReceiver() = default;

void TActionMsgReceiver::Post(int ID)
{
    // The event must be on the heap, since the Qt queue takes ownership and deletes it.
    QCoreApplication::postEvent(this, new TActionMessageEvent(ID));
}

void TActionMsgReceiver::Send(int ID)
{
    WndProc(ID);
}

void TActionMsgReceiver::customEvent(QEvent *Event)
{
    // The type check is what makes the cast valid; other custom events are ignored.
    if (Event->type() == ActionMessageType)
        WndProc(static_cast<TActionMessageEvent *>(Event)->ID);
}

void TActionMsgReceiver::WndProc(int ID)
{
    if (OnMessage)
        OnMessage(ID);
}
