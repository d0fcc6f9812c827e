// A second program for the single-instance tests: it runs the program's own
// instance check under the name given first, and tells on its output what it
// became. The first copy writes "FIRST", then one "GOT <text>" line per later
// copy (carriage returns shown as "|"), and ends after the number of copies
// given second. A later copy sends the remaining arguments and writes
// "SECOND <1 when the first copy took them, else 0>", waiting at most the
// milliseconds of INSTANCE_PEER_TIMEOUT when that is set.
#include "app/multinst.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    QTextStream out(stdout);
    TInstanceChannel channel(args[1]);
    if (!channel.CheckInstance()) {
        const int timeout = qEnvironmentVariableIntValue("INSTANCE_PEER_TIMEOUT");
        const QString text = TInstanceChannel::ArgumentText(args.mid(3));
        const bool sent = timeout > 0 ? channel.SendToFirst(text, timeout) : channel.SendToFirst(text);
        out << "SECOND " << (sent ? 1 : 0) << Qt::endl;
        return 0;
    }
    out << "FIRST" << Qt::endl;
    int left = args[2].toInt();
    QObject::connect(&channel, &TInstanceChannel::InstanceStarted, &app, [&](const QString &Text) {
        out << "GOT " << QString(Text).replace(QLatin1Char('\r'), QLatin1Char('|')) << Qt::endl;
        if (--left <= 0)
            QCoreApplication::exit(0);
    });
    if (left <= 0)
        return 0;
    return QCoreApplication::exec();
}
