// Change notices between the running programs of one user: a named channel to
// which any number of objects in any number of processes listen, and on which
// any of them posts a small message (a number and two 32-bit parameters) to
// all listeners at once.
//
// This stands in for a registered window message broadcast to every top-level
// window. Each listener is a local socket in a folder private to the user and
// named after the channel; posting enumerates that folder. Posting never waits
// for a receiver to handle the message (connecting and handing over twelve
// bytes is bounded by a short timeout), and a receiver handles it later on its
// own thread's event loop, so a program that hangs can't stall the others.
#pragma once

#include "platform/Events.h"

#include <QString>

#include <cstdint>
#include <memory>

class QLocalServer;
class QLocalSocket;

class TBroadcastChannel
{
public:
    // Called with the two parameters of every message received.
    using TMessageEvent = TMethod<uint32_t /*WParam*/, uint32_t /*LParam*/>;

    explicit TBroadcastChannel(const QString &Name);
    ~TBroadcastChannel();
    TBroadcastChannel(const TBroadcastChannel &) = delete;
    TBroadcastChannel &operator=(const TBroadcastChannel &) = delete;

    // The number a channel name stands for: stable across processes and
    // runs, never 0, in the range of registered window messages.
    static uint32_t RegisterMessage(const QString &Name);

    const QString &Name() const noexcept { return FName; }
    uint32_t Message() const noexcept { return FMessage; }

    // Starts receiving on the calling thread, which must run an event loop.
    // False when the channel folder or the socket can't be made; posting
    // still works then.
    bool Listen();
    bool Listening() const noexcept { return FServer != nullptr; }

    // Posts the message to every listener of the channel, this object's own
    // included. Sockets left behind by processes that died are removed.
    void Post(uint32_t WParam, uint32_t LParam) const;

    // The folder that holds the listeners' sockets; empty when it can't be
    // used (not ours, or not creatable). The per-user base folder is
    // $XDG_RUNTIME_DIR, else a folder of the user's own in the temp folder.
    const QString &Folder() const noexcept { return FFolder; }

    TMessageEvent OnMessage;

private:
    void Accept();
    void Receive(QLocalSocket *Socket);

    QString FName;
    uint32_t FMessage;
    QString FFolder;
    std::unique_ptr<QLocalServer> FServer;
};
