#include "kernel3d/DSLog.h"

#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace {
// Set at start-up and shutdown while only the main thread runs; during a run
// it can only be switched off (after a write error), under the lock.
struct TDSLogState
{
    std::mutex Lock;
    QString Path;
    std::atomic<bool> On{false};
};

TDSLogState &LogState()
{
    static TDSLogState state;
    return state;
}

QString StampNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}
} // namespace

void InitDSLog(const QString &ProgramPath)
{
    TDSLogState &s = LogState();
    {
        std::lock_guard<std::mutex> g(s.Lock);
        s.On = false;
        s.Path.clear();
        // Only the last extension goes: "Editor.exe" logs into "EditorDS.log".
        const QString suffix = QFileInfo(ProgramPath).suffix();
        const QString name = suffix.isEmpty() ? ProgramPath : ProgramPath.left(ProgramPath.size() - suffix.size() - 1);
        const QString candidate = name + QStringLiteral("DS.log");
        if (!QFileInfo::exists(candidate))
            return;
        QFile f(candidate);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.close();
        s.Path = candidate;
        s.On = true;
    }
    WriteDSLog(QStringLiteral("Start: ") + StampNow());
}

void InitDSLog()
{
    InitDSLog(QCoreApplication::applicationFilePath());
}

void WriteDSLog(const QString &Text)
{
    TDSLogState &s = LogState();
    if (!s.On.load(std::memory_order_acquire))
        return;
    try {
        const QByteArray line = UnicodeToAnsi(Text);
        if (line.isEmpty())
            return;
        std::lock_guard<std::mutex> g(s.Lock);
        if (!s.On)
            return;
        // Opened and closed for every line: the log keeps every complete line
        // when the program dies. A file that cannot be opened loses the line.
        QFile f(s.Path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
            return;
        f.write(line);
        f.write("\r\n", 2);
    } catch (...) {
        std::lock_guard<std::mutex> g(s.Lock);
        s.On = false;
        s.Path.clear();
    }
}

void CloseDSLog()
{
    TDSLogState &s = LogState();
    if (s.On)
        WriteDSLog(QStringLiteral("Finish: ") + StampNow());
    std::lock_guard<std::mutex> g(s.Lock);
    s.On = false;
    s.Path.clear();
}

bool DSLogEnabled() noexcept
{
    return LogState().On.load();
}
