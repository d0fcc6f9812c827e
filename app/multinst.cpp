#include "app/multinst.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

namespace {

// A later copy that connects and then sends nothing is dropped after this.
constexpr int ReadTimeoutMs = 5000;
// What the first copy answers once it has taken a message.
constexpr char AckByte = 1;

QString RuntimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

} // namespace

TInstanceChannel::TInstanceChannel(const QString &Name, QObject *Parent)
    : QObject(Parent), FName(Name)
{
}

TInstanceChannel::~TInstanceChannel()
{
    if (FServer)
        FServer->close();
    // The lock goes with FLock, after the socket is closed.
}

QString TInstanceChannel::LockFileName(const QString &Name)
{
    return RuntimeFolder() + Name + QStringLiteral(".lock");
}

QString TInstanceChannel::SocketName(const QString &Name)
{
    return RuntimeFolder() + Name + QStringLiteral(".socket");
}

bool TInstanceChannel::CheckInstance()
{
    if (FFirst)
        return true;
    auto lock = std::make_unique<QLockFile>(LockFileName(FName));
    // Only a lock whose process is gone is stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Held by a running copy; a lock that cannot be created at all
        // (no runtime folder) leaves this copy running rather than none.
        if (lock->error() == QLockFile::LockFailedError)
            return false;
    }
    FLock = std::move(lock);
    FFirst = true;
    // A socket left by a copy that died is in the way of the new one.
    const QString socket = SocketName(FName);
    QLocalServer::removeServer(socket);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (FServer->listen(socket))
        connect(FServer, &QLocalServer::newConnection, this, &TInstanceChannel::NewConnection);
    return true;
}

QString TInstanceChannel::ArgumentText(const QStringList &Arguments)
{
    QString text;
    for (const QString &a : Arguments)
        text += a + QLatin1Char('\r');
    return text;
}

QByteArray TInstanceChannel::EncodeMessage(const QString &Text)
{
    const qsizetype bytes = (Text.size() + 1) * 2;
    QByteArray msg(4 + bytes, '\0');
    qToLittleEndian<uint32_t>(uint32_t(bytes), msg.data());
    qToLittleEndian<char16_t>(reinterpret_cast<const char16_t *>(Text.utf16()), Text.size(), msg.data() + 4);
    return msg;
}

bool TInstanceChannel::SendToFirst(const QString &Text, int TimeoutMs)
{
    const QByteArray msg = EncodeMessage(Text);
    if (msg.size() > MaxMessageBytes)
        return false;
    QElapsedTimer clock;
    clock.start();
    const QString socket = SocketName(FName);
    QLocalSocket peer;
    // The first copy may hold the name before it listens: try again until
    // the deadline.
    for (;;) {
        peer.connectToServer(socket);
        if (peer.waitForConnected(100))
            break;
        peer.abort();
        if (clock.elapsed() >= TimeoutMs)
            return false;
        QThread::msleep(20);
    }
    peer.write(msg);
    while (peer.bytesToWrite() > 0)
        if (!peer.waitForBytesWritten(int(std::max<qint64>(1, TimeoutMs - clock.elapsed()))))
            return false;
    // The answer says the first copy has taken the message.
    while (peer.bytesAvailable() < 1)
        if (clock.elapsed() >= TimeoutMs || !peer.waitForReadyRead(int(std::max<qint64>(1, TimeoutMs - clock.elapsed()))))
            return false;
    char ack = 0;
    peer.read(&ack, 1);
    peer.disconnectFromServer();
    return ack == AckByte;
}

void TInstanceChannel::NewConnection()
{
    while (QLocalSocket *s = FServer->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadMessage(s); });
        // A peer that never finishes its message is let go.
        QTimer::singleShot(ReadTimeoutMs, s, [s] { s->abort(); });
        if (s->bytesAvailable() > 0)
            ReadMessage(s);
    }
}

TInstanceChannel::TRead TInstanceChannel::DecodeMessage(QByteArrayView Data, QString &Text, qsizetype &Used)
{
    if (Data.size() < 4)
        return TRead::NeedMore;
    // The length is the peer's claim.
    const uint32_t bytes = qFromLittleEndian<uint32_t>(Data.data());
    if (bytes < 2 || bytes % 2 != 0 || bytes > uint32_t(MaxMessageBytes - 4))
        return TRead::Refused;
    if (Data.size() < qsizetype(4 + bytes))
        return TRead::NeedMore;
    const qsizetype units = bytes / 2;
    Text = QString(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(Data.data() + 4, units, reinterpret_cast<char16_t *>(Text.data()));
    const qsizetype zero = Text.indexOf(QChar(0));
    if (zero >= 0)
        Text.truncate(zero);
    Used = 4 + bytes;
    return TRead::Done;
}

void TInstanceChannel::ReadMessage(QLocalSocket *Socket)
{
    if (Socket->property("done").toBool())
        return;
    const QByteArray data = Socket->peek(std::min<qint64>(Socket->bytesAvailable(), MaxMessageBytes));
    QString text;
    qsizetype used = 0;
    switch (DecodeMessage(data, text, used)) {
    case TRead::NeedMore:
        return;
    case TRead::Refused:
        Socket->abort();
        return;
    case TRead::Done:
        break;
    }
    Socket->skip(used);
    Socket->setProperty("done", true);
    emit InstanceStarted(text);
    Socket->write(&AckByte, 1);
    Socket->flush();
    Socket->disconnectFromServer();
}

void BringWindowToFront(QWidget *Window)
{
    if (!Window)
        return;
    if (Window->isMinimized()) {
        Window->setWindowState((Window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        Window->show();
    } else {
        Window->raise();
        Window->activateWindow();
    }
}
