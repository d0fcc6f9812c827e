#include "platform/Broadcast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Message on the wire: message number, WParam, LParam, little-endian.
constexpr int kMessageSize = 12;
// Bound on connecting to and writing to one listener. A listener that does
// not take its message in this time is skipped, as a posted message to a
// hung window would simply wait in its queue.
constexpr int kPostTimeoutMs = 250;

std::atomic<uint32_t> gSerial{0};

void PutLE32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

uint32_t GetLE32(const char *p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(p[i])) << (8 * i);
    return v;
}

// A folder of ours only: created 0700 when missing; refused when it is a
// link, not a folder or belongs to someone else, so that another user can't
// receive or fake our notices.
bool PrivateFolder(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(p.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}

QString ChannelFolder(const QString &name)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir()) {
        base = QDir::tempPath() + QStringLiteral("/vorta-") + QString::number(::getuid());
        if (!PrivateFolder(base))
            return QString();
    }
    const QString folder = base + QLatin1Char('/') + name;
    return PrivateFolder(folder) ? folder : QString();
}

// Listener sockets are named "<pid>-<serial>".
bool ParseListenerName(const QString &fileName, pid_t &pid)
{
    const int dash = fileName.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    bool ok1 = false, ok2 = false;
    const qlonglong p = fileName.left(dash).toLongLong(&ok1);
    fileName.mid(dash + 1).toUInt(&ok2);
    if (!ok1 || !ok2 || p <= 0)
        return false;
    pid = pid_t(p);
    return true;
}

bool ProcessGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool PathFitsSocket(const QString &path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

} // namespace

TBroadcastChannel::TBroadcastChannel(const QString &Name)
    : FName(Name), FMessage(RegisterMessage(Name)), FFolder(ChannelFolder(Name))
{
}

TBroadcastChannel::~TBroadcastChannel() = default;

uint32_t TBroadcastChannel::RegisterMessage(const QString &Name)
{
    // FNV-1a over the UTF-16 code units, folded into 0xC000..0xFFFF like the
    // numbers of registered window messages.
    uint32_t h = 2166136261u;
    for (QChar c : Name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return 0xC000u | ((h ^ (h >> 14) ^ (h >> 28)) & 0x3FFFu);
}

bool TBroadcastChannel::Listen()
{
    if (FServer)
        return true;
    if (FFolder.isEmpty())
        return false;
    const QString path = FFolder + QLatin1Char('/') + QString::number(::getpid()) + QLatin1Char('-') +
                         QString::number(gSerial.fetch_add(1));
    if (!PathFitsSocket(path))
        return false;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket of this name can only be left over from a dead process that
    // had our pid.
    QLocalServer::removeServer(path);
    if (!server->listen(path))
        return false;
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] { Accept(); });
    FServer = std::move(server);
    return true;
}

void TBroadcastChannel::Accept()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        // The socket is a child of the server and goes with it.
        QObject::connect(socket, &QLocalSocket::readyRead, FServer.get(), [this, socket] { Receive(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() >= kMessageSize)
            Receive(socket);
    }
}

void TBroadcastChannel::Receive(QLocalSocket *Socket)
{
    if (Socket->bytesAvailable() < kMessageSize)
        return;
    char buf[kMessageSize];
    if (Socket->read(buf, kMessageSize) != kMessageSize)
        return;
    QObject::disconnect(Socket, nullptr, nullptr, nullptr);
    Socket->abort();
    Socket->deleteLater();
    if (GetLE32(buf) != FMessage)
        return;
    const uint32_t w = GetLE32(buf + 4);
    const uint32_t l = GetLE32(buf + 8);
    // Handled from the event loop rather than inside the socket's signal, so
    // that a handler may free this channel (and with it the server and its
    // sockets) safely; a channel freed before then drops the call.
    QMetaObject::invokeMethod(
        FServer.get(),
        [this, w, l] {
            const TMessageEvent handler = OnMessage;
            if (handler)
                handler(w, l);
        },
        Qt::QueuedConnection);
}

void TBroadcastChannel::Post(uint32_t WParam, uint32_t LParam) const
{
    if (FFolder.isEmpty())
        return;
    char buf[kMessageSize];
    PutLE32(buf, FMessage);
    PutLE32(buf + 4, WParam);
    PutLE32(buf + 8, LParam);

    const QDir dir(FFolder);
    const QStringList names = dir.entryList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        pid_t pid = 0;
        if (!ParseListenerName(name, pid))
            continue;
        const QString path = dir.filePath(name);
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(kPostTimeoutMs)) {
            socket.write(buf, kMessageSize);
            socket.waitForBytesWritten(kPostTimeoutMs);
            socket.disconnectFromServer();
        } else if (pid != ::getpid() && ProcessGone(pid)) {
            QFile::remove(path);
        }
    }
}
