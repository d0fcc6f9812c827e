// A second program sharing an environment file with the test program, to see
// the change notice cross a process boundary.
//
//   env_peer listen <file>         prints "ready", waits (at most 5 s) for a
//                                  change from another program, then prints
//                                  its notification counts and the value of
//                                  the section "Peer"
//   env_peer flush <file> <value>  writes the value into the section "Peer",
//                                  flushes, keeps running 0.5 s to take any
//                                  notices, then prints the same line
// Either then waits (at most 5 s) for its standard input to close before it
// ends, which flushes its environment once more.
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void Count(void *counter, TObject *)
{
    ++*static_cast<int *>(counter);
}

void RunFor(int ms)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, QCoreApplication::instance(), &QCoreApplication::quit);
    limit.start(ms);
    QCoreApplication::exec();
}

void PrintCounts(TAppEnvironment &env, int updates, int external)
{
    TXBSNode *section = env.Section("Peer", false);
    const QString value = section ? section->ReadString("Value") : QString();
    std::printf("updates=%d external=%d value=%s\n", updates, external, value.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args[1];
    int updates = 0, external = 0;
    try {
        TAppEnvironment env(args[2], true);
        env.OnUpdate.Add(TNotifyEvent::FromFunction(Count, &updates));
        env.OnExternalUpdate.Add(TNotifyEvent::FromFunction(Count, &external));

        if (mode == QLatin1String("listen")) {
            // Once the change is in, linger a little to catch any repeat.
            TNotifyEvent quitSoon = TNotifyEvent::FromFunction(
                [](void *, TObject *) {
                    QTimer::singleShot(300, QCoreApplication::instance(), &QCoreApplication::quit);
                });
            env.OnExternalUpdate.Add(quitSoon);
            std::printf("ready\n");
            std::fflush(stdout);
            RunFor(5000);
            env.OnExternalUpdate.Remove(quitSoon);
        } else if (mode == QLatin1String("flush") && args.size() >= 4) {
            env.Section("Peer", true)->OverwriteString("Value", args[3]);
            env.Flush();
            RunFor(500);
        } else {
            return 2;
        }
        PrintCounts(env, updates, external);

        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
            char buf[64];
            if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
            }
        });
        RunFor(5000);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
