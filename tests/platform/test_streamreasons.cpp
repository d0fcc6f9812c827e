// A file stream that the system refuses a transfer tells why: the error keeps
// the system's code, so that a window can say "the disk is full" in the
// user's language instead of the runtime layer's "Stream write error".
#include "platform/Classes.h"
#include "platform/OsError.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace {

// The code and message of the error Work raises; -1 when none.
struct TRaised
{
    int Code = -1;
    QString Message;
};

template <class E>
TRaised RaisedBy(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const E &e) {
        return {OsErrorOf(e), e.Message()};
    }
    return {};
}

// The process may write files of at most Bytes bytes while it lives; a write
// past that fails with EFBIG instead of ending the process.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{Bytes, FOld.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = SIG_DFL;
};

} // namespace

TEST(StreamReasons, AWriteTheSystemRefusesKeepsTheSystemsCode)
{
    const QByteArray bytes(64 * 1024, 'x');
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        // A full disk.
        const TRaised full = RaisedBy<EWriteError>([&] {
            TFileStream f(QStringLiteral("/dev/full"), fmOpenWrite);
            f.WriteBuffer(bytes.constData(), bytes.size());
        });
        EXPECT_EQ(full.Code, ENOSPC);
        EXPECT_EQ(full.Message, QStringLiteral("Stream write error"));
    }

    // A safe save past what the file may hold, and a plain file stream the
    // same: the temporary file stays behind nowhere, the old file as it was.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("lib.qdl"));
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    TRaised safe, plain;
    {
        const TFileSizeLimit limit(4096);
        safe = RaisedBy<EWriteError>([&] {
            TSafeFileStream s(name);
            s.WriteBuffer(bytes.constData(), bytes.size());
            s.Commit();
        });
        plain = RaisedBy<EWriteError>([&] {
            TFileStream f(dir.filePath(QStringLiteral("plain.bin")), fmCreate);
            f.WriteBuffer(bytes.constData(), bytes.size());
        });
    }
    EXPECT_EQ(safe.Code, EFBIG);
    EXPECT_EQ(plain.Code, EFBIG);
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST(StreamReasons, TheEndOfAFileIsNoSystemError)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("short.bin"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    char buffer[8];
    const TRaised r = RaisedBy<EReadError>([&] {
        TFileStream f(name, fmOpenRead);
        f.ReadBuffer(buffer, sizeof buffer);
    });
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Message, QStringLiteral("Stream read error"));
}
