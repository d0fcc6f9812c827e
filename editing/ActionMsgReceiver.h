// Lets an action post itself messages (finish, cancel, mouse moves enabled)
// that the event loop delivers after the current event has returned. A
// message still pending when the receiver is freed is dropped with it.
#pragma once

#include "platform/Events.h"

#include <QObject>

using TActionMessageHandler = TMethod<int>;

class TActionMsgReceiver : public QObject
{
public:
    TActionMsgReceiver();
    ~TActionMsgReceiver() override;

    TActionMessageHandler OnMessage;

    // Delivered later by the event loop.
    void Post(int ID);
    // Delivered now.
    void Send(int ID);

protected:
    void customEvent(QEvent *Event) override;
    virtual void WndProc(int ID);
};
