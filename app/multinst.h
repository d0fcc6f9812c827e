// One running copy of the program per user session. The first copy claims the
// instance name with a lock file and listens on a local socket of that name;
// a copy started later finds the name taken, hands its arguments to the first
// copy (which comes to the front) and ends.
//
// The claim is the lock alone, taken atomically, so two copies started at the
// same moment never both run; the socket only carries the message. Lock and
// socket lie in the user's runtime folder, which no other user can enter.
#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

class TInstanceChannel : public QObject
{
    Q_OBJECT
public:
    // The name the program runs under.
    static inline const char *const AppInstanceName = "Talvenors10App";
    // The most a later copy may send (its argument text, with the length and
    // the terminating zero): a longer message is dropped unread.
    static constexpr int MaxMessageBytes = 1 << 20;

    explicit TInstanceChannel(const QString &Name, QObject *Parent = nullptr);
    ~TInstanceChannel() override;

    // True when this process is the first copy: it now holds the name and
    // listens for later copies. False when another copy holds the name. A
    // socket that cannot be opened is not reported; the copy runs on and
    // later copies then find nobody to tell.
    bool CheckInstance();
    bool IsFirst() const noexcept { return FFirst; }

    // A later copy: hands Text to the first copy and waits until it has taken
    // it, at most TimeoutMs in all (the first copy may still be starting).
    // False when no first copy answered.
    bool SendToFirst(const QString &Text, int TimeoutMs = 3000);

    // Every argument followed by a carriage return, in order; empty without
    // arguments.
    static QString ArgumentText(const QStringList &Arguments);
    // The message of an argument text: its length in bytes (UTF-16 with the
    // terminating zero) as a 32-bit little-endian number, then those bytes.
    static QByteArray EncodeMessage(const QString &Text);
    // Reads the message at the start of Data. Done: Text is its text up to
    // its first zero and Used its size. Refused: a length no message has (odd,
    // without room for the zero, or beyond MaxMessageBytes).
    enum class TRead { NeedMore, Refused, Done };
    static TRead DecodeMessage(QByteArrayView Data, QString &Text, qsizetype &Used);

    // Where the lock and the socket of Name lie.
    static QString LockFileName(const QString &Name);
    static QString SocketName(const QString &Name);

signals:
    // The first copy: a later copy started with these arguments (its
    // argument text). Emitted on the main thread before the later copy is
    // let go.
    void InstanceStarted(const QString &ArgumentText);

private:
    void NewConnection();
    void ReadMessage(QLocalSocket *Socket);

    QString FName;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
    bool FFirst = false;
};

// Brings the program's window to the front: restores it when minimised,
// raises and activates it otherwise.
void BringWindowToFront(QWidget *Window);
