// One running copy per user: real processes race for the instance name, a
// later copy hands its arguments over, a dead copy's leftovers do not count,
// and the channel refuses what a peer claims beyond reason.
#include "app/FormSplashScreen.h"
#include "app/multinst.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

#include "EventLoop.h"

#include <memory>
#include <vector>

namespace {

QString PeerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/instance_peer");
}

// Peers run with a runtime folder of the test's own, so that nothing meets a
// copy of the real program.
class InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid());
        FSaved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", Runtime.path().toUtf8());
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert("XDG_RUNTIME_DIR", Runtime.path());
        // The peers' exit is not what is tested: spare them the leak check.
        Env.insert("ASAN_OPTIONS", "detect_leaks=0");
    }
    void TearDown() override
    {
        for (auto &p : Peers)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        FSaved.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", FSaved);
    }

    QProcess *Start(const QStringList &Args)
    {
        Peers.push_back(std::make_unique<QProcess>());
        QProcess *p = Peers.back().get();
        p->setProcessEnvironment(Env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(PeerPath(), Args);
        return p;
    }
    // The peer's output lines once it has ended.
    static QStringList Finish(QProcess *P, int TimeoutMs = 10000)
    {
        EXPECT_TRUE(P->waitForFinished(TimeoutMs));
        return QString::fromUtf8(P->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the peer has written a first line.
    static QString FirstLine(QProcess *P, int TimeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!P->canReadLine() && t.elapsed() < TimeoutMs)
            P->waitForReadyRead(100);
        return QString::fromUtf8(P->readLine()).trimmed();
    }

    QTemporaryDir Runtime;
    QProcessEnvironment Env;
    std::vector<std::unique_ptr<QProcess>> Peers;

private:
    QByteArray FSaved;
};

TEST_F(InstanceTest, TwoCopiesStartedAtOnceNeverBothRun)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString name = QString("race%1").arg(round);
        QProcess *a = Start({name, "1", "a.qdl"});
        QProcess *b = Start({name, "1", "b.qdl"});
        const QStringList outA = Finish(a), outB = Finish(b);
        const QStringList &first = outA.value(0) == "FIRST" ? outA : outB;
        const QStringList &second = outA.value(0) == "FIRST" ? outB : outA;
        ASSERT_EQ(first.value(0), "FIRST");
        // The later copy handed its arguments over and was let go.
        EXPECT_EQ(second, QStringList{"SECOND 1"});
        ASSERT_EQ(first.size(), 2);
        EXPECT_TRUE(first[1] == "GOT a.qdl|" || first[1] == "GOT b.qdl|") << first[1].toStdString();
        EXPECT_EQ(a->exitCode(), 0);
        EXPECT_EQ(b->exitCode(), 0);
    }
}

TEST_F(InstanceTest, ALaterCopyHandsOverItsArgumentsInOrder)
{
    QProcess *first = Start({"args", "2"});
    ASSERT_EQ(FirstLine(first), "FIRST");
    EXPECT_EQ(Finish(Start({"args", "0", "/nologo", "Двери «кухня».qdl"})), QStringList{"SECOND 1"});
    EXPECT_EQ(Finish(Start({"args", "0"})), QStringList{"SECOND 1"});
    EXPECT_EQ(Finish(first), (QStringList{"GOT /nologo|Двери «кухня».qdl|", "GOT "}));
}

TEST_F(InstanceTest, ACopyThatDiedLeavesTheNameFree)
{
    QProcess *dead = Start({"stale", "5"});
    ASSERT_EQ(FirstLine(dead), "FIRST");
    dead->kill();
    ASSERT_TRUE(dead->waitForFinished(5000));
    // Its lock file and socket are still there; the next copy is first.
    QProcess *next = Start({"stale", "1"});
    ASSERT_EQ(FirstLine(next), "FIRST");
    EXPECT_EQ(Finish(Start({"stale", "0", "x"})), QStringList{"SECOND 1"});
    EXPECT_EQ(Finish(next), QStringList{"GOT x|"});
}

TEST_F(InstanceTest, AFirstCopyThatDoesNotAnswerLetsTheLaterCopyGoInTime)
{
    // The name is held but nothing answers on its socket.
    TInstanceChannel holder(QStringLiteral("mute"));
    ASSERT_TRUE(holder.CheckInstance());
    Env.insert("INSTANCE_PEER_TIMEOUT", "300");
    QProcess *later = Start({"mute", "0"});
    // This process holds the name without running its event loop: the later
    // copy finds it taken, cannot be served, and ends at its deadline.
    EXPECT_EQ(Finish(later), QStringList{"SECOND 0"});
}

TEST_F(InstanceTest, TheChannelRefusesDamagedMessagesAndServesTheNextPeer)
{
    TInstanceChannel first(QStringLiteral("damaged"));
    ASSERT_TRUE(first.CheckInstance());
    QStringList got;
    QObject::connect(&first, &TInstanceChannel::InstanceStarted, [&](const QString &t) { got << t; });

    auto lengthOnly = [](uint32_t n) {
        QByteArray b(4, '\0');
        qToLittleEndian<uint32_t>(n, b.data());
        return b;
    };
    const QByteArray damaged[] = {
        lengthOnly(0xFFFFFFF0u),                     // beyond any message
        lengthOnly(3) + QByteArray(3, 'x'),          // an odd number of bytes
        lengthOnly(0),                               // no room for the zero
        lengthOnly(uint32_t(TInstanceChannel::MaxMessageBytes)),
    };
    for (const QByteArray &msg : damaged) {
        QLocalSocket s;
        s.connectToServer(TInstanceChannel::SocketName("damaged"));
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(msg);
        s.flush();
        ASSERT_TRUE(PumpUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, 3000));
    }
    EXPECT_TRUE(got.isEmpty());

    // A text without its terminating zero ends at its length; one with a zero
    // inside ends there.
    QLocalSocket s;
    s.connectToServer(TInstanceChannel::SocketName("damaged"));
    ASSERT_TRUE(s.waitForConnected(2000));
    s.write(TInstanceChannel::EncodeMessage(QStringView(u"a\0b", 3).toString()));
    ASSERT_TRUE(PumpUntil([&] { return !got.isEmpty(); }, 3000));
    EXPECT_EQ(got, QStringList{"a"});
}

TEST(InstanceWindow, ALaterCopyRestoresAMinimisedWindow)
{
    QWidget w;
    w.showMinimized();
    ASSERT_TRUE(w.isMinimized());
    BringWindowToFront(&w);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    BringWindowToFront(nullptr);
}

TEST(InstanceText, ArgumentsEndEachWithACarriageReturnAndTravelAsUtf16WithAZero)
{
    EXPECT_EQ(TInstanceChannel::ArgumentText({}), "");
    EXPECT_EQ(TInstanceChannel::ArgumentText({"a.qdl", "/nologo"}), "a.qdl\r/nologo\r");
    const QByteArray m = TInstanceChannel::EncodeMessage("Дв\r");
    ASSERT_EQ(m.size(), 4 + 8);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(m.constData()), 8u);   // (3 units + 1) x 2
    EXPECT_EQ(qFromLittleEndian<uint16_t>(m.constData() + 4), 0x0414);
    EXPECT_EQ(m.right(2), QByteArray(2, '\0'));
}

TEST(SplashSwitch, OnlyASlashAndTheNameInAnyCaseIsTheSwitch)
{
    const struct
    {
        QStringList Args;
        bool NoLogo;
    } cases[] = {
        {{"/nologo"}, true},       {{"/NoLogo"}, true},  {{"lib.qdl", "/NOLOGO"}, true},
        {{"nologo"}, false},       {{"-nologo"}, false}, {{"/nologos"}, false},
        {{"/tmp/nologo"}, false},  {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoLogoSwitch(c.Args), c.NoLogo) << c.Args.join(' ').toStdString();
}

TEST(Splash, ShownAtOnceAtItsPicturesSizeWithThePictureOnIt)
{
    TFormSplash splash;
    splash.ShowAndPaint();
    ASSERT_TRUE(splash.windowHandle());
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_EQ(splash.size(), QSize(424, 254));
    EXPECT_EQ(splash.ImageLogo->size(), splash.size());
    // The picture is painted, not the bare silver of the window.
    const QImage shot = splash.grab().toImage();
    int silver = 0;
    for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8)
            silver += shot.pixelColor(x, y) == QColor(0xC0, 0xC0, 0xC0);
    EXPECT_LT(silver, (shot.width() / 8) * (shot.height() / 8) / 2);
}

} // namespace
