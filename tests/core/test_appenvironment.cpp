/*
 * Tests how TAppEnvironment keeps named sections in a file, loads and saves user settings objects
 * through them, and tells listeners and other running programs that the file changed. Most tests
 * run in a fixture that gives them an empty temporary folder and points XDG_RUNTIME_DIR into it
 * before an environment is built; child processes inherit that variable, so the env_peer program
 * meets the test on the same channel. Change notices arrive through the Qt event loop, so tests
 * wait by running nested loops and then compare the calls a counter has received. The sample
 * settings classes carry Q_OBJECT, which is why the moc output is included at the end.
 */
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// ---------------------------------------------------------------------------

class TGridSettings : public TUserSettings
{
    Q_OBJECT
    Q_CLASSINFO("XBSName", "TGridSettings")
    Q_PROPERTY(double Step MEMBER Step DESIGNABLE false)
public:
    // Step has no initializer of its own, so this call is what gives a new object a defined value.
    Q_INVOKABLE TGridSettings() { SetDefaults(); }
    void SetDefaults() override { Step = 5; }
    double Step;
};

// Sample settings with one nested object and two plain values, declared so that loading, saving
// and cloning must handle both kinds.
class TViewSettings : public TUserSettings
{
    Q_OBJECT
    Q_CLASSINFO("XBSName", "TViewSettings")
    Q_PROPERTY(TGridSettings *Grid READ Grid)
    Q_PROPERTY(bool Snap MEMBER Snap)
    Q_PROPERTY(double Accuracy MEMBER Accuracy DESIGNABLE false)
public:
    // The qualified call names the version that runs here: during construction a virtual call
    // wouldn't reach a derived class's override anyway.
    Q_INVOKABLE TViewSettings() { TViewSettings::SetDefaults(); }
    // Leaves the nested grid alone. A caller that wants the whole tree at its defaults has to
    // reset the grid as well, which UserSettingsNeverSavedTakeDefaults expects of
    // LoadUserSettings.
    void SetDefaults() override
    {
        Snap = true;
        Accuracy = 0.001;
    }
    // The grid stays owned by this object; callers get a borrowed pointer that ends with it.
    TGridSettings *Grid() const { return FGrid.get(); }
    bool Snap;
    double Accuracy;

private:
    // Being const, the pointer can't be moved or reseated: a copy builds its own grid and must
    // take over the values, not the pointer.
    const std::unique_ptr<TGridSettings> FGrid = std::make_unique<TGridSettings>();
};

// Doesn't state the name of its node.
class TNamelessSettings : public TViewSettings
{
    Q_OBJECT
public:
    // Inherits the properties and the class info of TViewSettings. QMetaObject::indexOfClassInfo
    // searches base classes too, so a plain lookup here would still find "TViewSettings".
    Q_INVOKABLE TNamelessSettings() = default;
};

// ---------------------------------------------------------------------------

namespace {

// The second program of these tests is built beside the test program.
QString PeerPath()
{
    // Needs a live application object, since the folder is that of the running executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/env_peer");
}

// Polls done between short runs of the event loop and returns whether it came true in time. The
// condition is tested first, so one that already holds returns at once without handling an event.
// Sleeping instead would block the delivery of notices to environments in this thread.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Tested once per round, so the wait can run over the limit by about one round, for
        // example 5010 ms instead of 5000.
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs events for a fixed time, for checks that nothing further arrives; WaitUntil would stop at
// the first sign of success.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts both notifications of an environment. The events hold the counter's address, so it must
// stay in place for as long as they can fire.
struct TCounter
{
    int Updates = 0;
    int External = 0;
    void OnUpdate(TObject *) { ++Updates; }
    void OnExternal(TObject *) { ++External; }
    void Attach(TAppEnvironment &env)
    {
        env.OnUpdate.Add(TNotifyEvent(this, &TCounter::OnUpdate));
        env.OnExternalUpdate.Add(TNotifyEvent(this, &TCounter::OnExternal));
    }
};

// Each test gets its own folder, and its own channel folder for the change
// notice, so that tests running side by side don't hear each other.
class AppEnvironmentTest : public ::testing::Test
{
protected:
    // The variable has to be set before a test builds an environment or starts the peer, since
    // both are to use the folder named here.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Kept apart from the value so that TearDown can tell a variable that was unset from one
        // that was set but empty.
        FHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("run")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FDir.filePath(QStringLiteral("run"))));
    }
    // Runs after the test body has ended, when the environments local to it are already destroyed.
    void TearDown() override
    {
        if (FHadRuntime)
            qputenv("XDG_RUNTIME_DIR", FOldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    // Names the file without creating it, so a test's first environment starts with no file unless
    // WriteFile was called.
    QString File() const { return FDir.filePath(QStringLiteral("Environment.xbs")); }

    // Replaces the whole file. A failed ASSERT leaves this helper but not the calling test, which
    // runs on with the failure recorded.
    void WriteFile(const QByteArray &bytes)
    {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray ReadFile()
    {
        QFile f(File());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // gtest builds a new fixture object for each test, so the folder is new each time and is
    // deleted with the fixture.
    QTemporaryDir FDir;
    bool FHadRuntime = false;
    QByteArray FOldRuntime;
};

} // namespace

TEST_F(AppEnvironmentTest, Sections)
{
    TAppEnvironment env(QString(), false);
    EXPECT_EQ(env.Section("ParamFurn", false), nullptr);
    // Repeated to show that the lookup before it didn't create the section as a side effect.
    EXPECT_EQ(env.Section("ParamFurn", false), nullptr);
    TXBSNode *s = env.Section("ParamFurn", true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(env.Section("ParamFurn", true), s);
    EXPECT_EQ(env.Section("ParamFurn", false), s);
    // The four lookups, two of them asking for creation, leave a single node under the parent.
    EXPECT_EQ(s->Owner()->Count(), 1);
}

TEST_F(AppEnvironmentTest, UserSettingsNeverSavedTakeDefaults)
{
    TAppEnvironment env(QString(), false);
    TViewSettings v;
    // Both values are moved off their defaults first, otherwise a load that did nothing would
    // pass.
    v.Snap = false;
    v.Grid()->Step = 1;
    env.LoadUserSettings(&v);
    EXPECT_TRUE(v.Snap);
    EXPECT_EQ(v.Grid()->Step, 5);   // nested settings start from defaults too
    // Loading creates the section itself but adds no node for settings that were never saved.
    TXBSNode *section = env.Section("UserSettings", false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Count(), 0);
}

TEST_F(AppEnvironmentTest, UserSettingsThroughTheFile)
{
    {
        // The inner block destroys this environment before the second one opens the file, so the
        // values below can only have come through the file.
        TAppEnvironment env(File(), false);
        TViewSettings v;
        // The saved values differ from the defaults (true, 0.001 and 5), so a load that merely
        // reset the object would fail.
        v.Snap = false;
        v.Accuracy = 0.1;   // a public field
        v.Grid()->Step = 2.5;
        env.SaveUserSettings(&v);
        v.Grid()->Step = 7.5;
        env.SaveUserSettings(&v);   // replaces the node
        TXBSNode *section = env.Section("UserSettings", false);
        ASSERT_EQ(section->Count(), 1);
        EXPECT_EQ(section->GetNode(0)->Name(), QByteArray("TViewSettings"));
        env.Flush();
    }
    TAppEnvironment env(File(), false);
    TViewSettings v;
    env.LoadUserSettings(&v);
    EXPECT_FALSE(v.Snap);
    EXPECT_EQ(v.Accuracy, 0.1);
    EXPECT_EQ(v.Grid()->Step, 7.5);

    TNamelessSettings n;
    // The class info inherited from the base must not count: accepting it would store this class
    // under the node name of TViewSettings.
    EXPECT_THROW(env.LoadUserSettings(&n), Exception);
    EXPECT_THROW(env.SaveUserSettings(&n), Exception);
}

TEST_F(AppEnvironmentTest, UserSettingsCloneOwnsItsNestedSettings)
{
    TViewSettings v;
    v.Grid()->Step = 3;
    std::unique_ptr<TXBSObject> c = v.Clone();
    // Borrows the object owned by c; a clone of the wrong class gives null here.
    auto *copy = qobject_cast<TViewSettings *>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->UsePublicFields());
    ASSERT_NE(copy->Grid(), nullptr);
    EXPECT_NE(copy->Grid(), v.Grid());
    EXPECT_EQ(copy->Grid()->Step, 3);
}

TEST_F(AppEnvironmentTest, WithoutFileNothingIsReadOrWritten)
{
    TAppEnvironment env(QString(), true);
    TCounter c;
    c.Attach(env);
    // Automatic updating was asked for, but without a file name there is no channel, and 0 stands
    // for that.
    EXPECT_EQ(env.UpdateMessage(), 0u);
    env.Section("A", true)->WriteInteger("X", 1);
    env.Flush();
    env.Load();
    EXPECT_EQ(c.Updates, 0);
    // Load must not have cleared the sections held in memory.
    EXPECT_EQ(env.Section("A", false)->ReadInteger("X"), 1);
}

TEST_F(AppEnvironmentTest, LoadNotifiesAfterSuccessOnly)
{
    TAppEnvironment env(File(), false);   // no file yet: starts empty
    TCounter c;
    c.Attach(env);
    // No file exists yet, so this load fails quietly and OnUpdate isn't called.
    env.Load();
    EXPECT_EQ(c.Updates, 0);
    env.Section("A", true)->WriteInteger("X", 1);
    env.Flush();
    env.Load();
    EXPECT_EQ(c.Updates, 1);
    EXPECT_EQ(env.Section("A", false)->ReadInteger("X"), 1);
}

// A Flush made from inside an update notification must be ignored; otherwise a listener that saves
// in reply to a change could set off notices without end.
TEST_F(AppEnvironmentTest, ListenerThatFlushesSavesNothing)
{
    TAppEnvironment env(File(), true);
    env.Section("A", true)->WriteInteger("X", 1);
    // Kept in a variable because the same event is needed again to remove it. The address of env
    // comes back as the function's first argument.
    TNotifyEvent flusher = TNotifyEvent::FromFunction(
        [](void *e, TObject *) { static_cast<TAppEnvironment *>(e)->Flush(); }, &env);
    env.OnUpdate.Add(flusher);
    env.NotifyUpdate(&env);
    EXPECT_FALSE(QFile::exists(File()));
    env.OnUpdate.Remove(flusher);
    // The same call outside a notification does write, which shows that the notification was what
    // held it back.
    env.Flush();
    EXPECT_TRUE(QFile::exists(File()));
}

// A file that can't be read (missing, damaged, half written) leaves the
// environment as it was, and the next Flush writes that content back.
TEST_F(AppEnvironmentTest, DamagedFileKeepsContent)
{
    QByteArray good;
    {
        TXBSDoc doc;
        // A long run of one character compresses well and still leaves a body to cut or alter.
        doc.WriteString("Body", QString(200, QLatin1Char('x')));
        doc.SetCompress(true);
        good = doc.RawByteStr();
    }
    QByteArray corrupt = good;
    // XOR with a nonzero value changes each byte it touches. The first 12 and the last 4 bytes
    // stay as they were, so the header is still recognised and the fault shows up further in.
    for (int i = 12; i < corrupt.size() - 4; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    // Each entry pairs the name shown on failure with the file content. QByteArray::fromHex skips
    // characters that aren't hex digits, so the spaces in the last entry only group the digits.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } damages[] = {
        {"empty", QByteArray()},
        {"wrong header", QByteArray::fromHex("504B030414000000")},
        {"cut in the table", QByteArray::fromHex("010000FF00020000000300")},
        {"cut compressed body", good.left(good.size() / 2)},
        {"corrupt compressed body", corrupt},
        // Range errors of the reader, not stream errors.
        {"negative name count", QByteArray::fromHex("010000FF00FFFFFFFF")},
        {"name index beyond the table", QByteArray::fromHex("010000FF00 01000000 00000000 05000000 00000000 00")},
    };
    for (const auto &d : damages) {
        SCOPED_TRACE(d.what);
        // At start: the environment comes up empty.
        WriteFile(d.bytes);
        {
            // Declared outside the assertion so that the environment outlives the macro's
            // statement and can be examined afterwards.
            std::unique_ptr<TAppEnvironment> start;
            ASSERT_NO_THROW(start = std::make_unique<TAppEnvironment>(File(), false));
            EXPECT_EQ(start->Section("Keep", false), nullptr);
        }

        // The damaged file has to go first, so that env starts from nothing and its Flush writes a
        // good file.
        QFile::remove(File());
        TAppEnvironment env(File(), false);
        env.Section("Keep", true)->WriteInteger("X", 7);
        env.Flush();
        TCounter c;
        // Attached after the first Flush, so the count covers just the failed Load.
        c.Attach(env);

        WriteFile(d.bytes);
        EXPECT_NO_THROW(env.Load());
        EXPECT_EQ(c.Updates, 0);
        ASSERT_NE(env.Section("Keep", false), nullptr);

        // Nothing changed in memory since the last Flush, yet this one must still write, because
        // the file on disk is now the damaged one.
        env.Flush();
        TAppEnvironment other(File(), false);
        ASSERT_NE(other.Section("Keep", false), nullptr);
        EXPECT_EQ(other.Section("Keep", false)->ReadInteger("X"), 7);
    }
}

// Two environments on one file act as two programs would: a writes, b hears of it and reloads.
TEST_F(AppEnvironmentTest, ChangeNoticeWithinOneProcess)
{
    TAppEnvironment a(File(), true);
    TAppEnvironment b(File(), true);
    EXPECT_NE(a.UpdateMessage(), 0u);
    EXPECT_EQ(a.UpdateMessage(), b.UpdateMessage());
    TCounter ca, cb;
    ca.Attach(a);
    cb.Attach(b);
    a.Section("Peer", true)->OverwriteString("Value", QStringLiteral("a"));
    a.Flush();
    ASSERT_TRUE(WaitUntil([&] { return cb.External > 0; }));
    // Waiting stops at the first notice; the extra time lets a repeated one, or one sent back to
    // a, show up in the counts.
    Pump(200);
    // One notice gives two OnUpdate calls and one OnExternalUpdate, whereas a plain Load gives one
    // OnUpdate, as in LoadNotifiesAfterSuccessOnly.
    EXPECT_EQ(cb.Updates, 2);
    EXPECT_EQ(cb.External, 1);
    EXPECT_EQ(ca.Updates, 0);
    EXPECT_EQ(ca.External, 0);
    ASSERT_NE(b.Section("Peer", false), nullptr);
    EXPECT_EQ(b.Section("Peer", false)->ReadString("Value"), QStringLiteral("a"));
}

// A program that ended without closing its listener leaves a socket that
// nobody accepts on; the next notice removes it.
TEST_F(AppEnvironmentTest, FlushDropsSocketsOfEndedPrograms)
{
    // With updating on, the constructor also makes the channel folder that the bind below needs;
    // the test itself creates only its parent.
    TAppEnvironment env(File(), true);
    // A short-lived program supplies a process number that was real but no longer runs.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(5000));
    // Read before the process finishes, since QProcess reports 0 afterwards.
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    const QString folder = FDir.filePath(QStringLiteral("run/Vorta10Environment"));
    const QString stale = folder + QStringLiteral("/%1-0").arg(pid);
    {
        // Closing a bound Unix socket doesn't remove its name from the folder, so what remains is
        // a socket file that refuses connections.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(stale);
        // Strictly less leaves room for the terminating zero, which the zeroed addr already holds.
        ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
        memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    const QString other = folder + QStringLiteral("/notes.txt");
    QFile(other).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFileInfo::exists(stale));
    // QDir::System is needed to list sockets, which QDir::Files alone leaves out.
    const int before = int(QDir(folder).entryList(QDir::System | QDir::Files).size());

    env.Flush();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(int(QDir(folder).entryList(QDir::System | QDir::Files).size()), before - 1);   // ours stays
}

// The peer prints one line of its counts, then ends when its input closes,
// flushing (and so notifying) once more.
bool WaitForLine(QProcess &peer)
{
    // Also ends when the peer has quit, so a crash shows up at once in the caller's comparison
    // instead of after the full timeout.
    return WaitUntil([&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; });
}

// Waits through the event loop, so notices the peer sends while ending can reach an environment in
// this process.
bool EndPeer(QProcess &peer)
{
    peer.closeWriteChannel();
    return WaitUntil([&] { return peer.state() == QProcess::NotRunning; });
}

TEST_F(AppEnvironmentTest, ChangeNoticeReachesAnotherProcess)
{
    QProcess peer;
    peer.start(PeerPath(), {QStringLiteral("listen"), File()});
    ASSERT_TRUE(peer.waitForStarted(5000));
    ASSERT_TRUE(WaitForLine(peer));
    // The peer must be listening before the Flush below, or the notice would go out with nobody to
    // hear it.
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));

    TAppEnvironment env(File(), true);
    TCounter c;
    c.Attach(env);
    env.Section("Peer", true)->OverwriteString("Value", QStringLiteral("from test"));
    env.Flush();
    ASSERT_TRUE(WaitForLine(peer));
    // The same two updates and one external update as within one process; the peer's error output
    // is added to the message if the line differs.
    EXPECT_EQ(peer.readLine().trimmed(), QByteArray("updates=2 external=1 value=from test"))
        << peer.readAllStandardError().constData();
    // The sender reloads nothing.
    EXPECT_EQ(c.Updates, 0);
    EXPECT_EQ(c.External, 0);

    // The peer flushes as it ends: that is a change from another program.
    ASSERT_TRUE(EndPeer(peer));
    EXPECT_EQ(peer.exitCode(), 0);
    ASSERT_TRUE(WaitUntil([&] { return c.External > 0; }));
    EXPECT_EQ(c.Updates, 2);
}

TEST_F(AppEnvironmentTest, ChangeFromAnotherProcessIsReloaded)
{
    TAppEnvironment env(File(), true);
    TCounter c;
    c.Attach(env);
    QProcess peer;
    peer.start(PeerPath(), {QStringLiteral("flush"), File(), QStringLiteral("from peer")});
    ASSERT_TRUE(peer.waitForStarted(5000));
    ASSERT_TRUE(WaitForLine(peer));
    // The peer's own Flush doesn't come back to it, hence its zero counts.
    EXPECT_EQ(peer.readLine().trimmed(), QByteArray("updates=0 external=0 value=from peer"))
        << peer.readAllStandardError().constData();
    ASSERT_TRUE(WaitUntil([&] { return c.External > 0; }));
    Pump(100);
    EXPECT_EQ(c.Updates, 2);
    EXPECT_EQ(c.External, 1);
    ASSERT_NE(env.Section("Peer", false), nullptr);
    EXPECT_EQ(env.Section("Peer", false)->ReadString("Value"), QStringLiteral("from peer"));
    // Ended after the counts are checked, because the peer flushes again on its way out and would
    // raise them.
    ASSERT_TRUE(EndPeer(peer));
    EXPECT_EQ(peer.exitCode(), 0);
}

// Uses no fixture, as neither environment has a file or a channel. The first request creates a
// default one, and CreateAppEnvironment puts its own in that place.
TEST(AppEnvironment, GlobalEnvironment)
{
    TAppEnvironment *first = GetAppEnvironment();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetAppEnvironment(), first);
    EXPECT_TRUE(first->FileName().isEmpty());
    EXPECT_FALSE(first->AutoUpdate());
    TAppEnvironment *created = CreateAppEnvironment(QString(), false);
    EXPECT_EQ(GetAppEnvironment(), created);
}

#include "test_appenvironment.moc"
