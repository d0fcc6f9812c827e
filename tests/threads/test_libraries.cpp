// Two preview threads reading model documents by library path name at once,
// while the main thread changes and saves the same library: the library
// manager and the libraries are shared, and under ThreadSanitizer (make tsan)
// any state they share without a lock is reported as a race.
#include "core/LibManager.h"

#include "RunTogether.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <thread>

TEST(TwoThreads, DocumentsReadFromOneLibraryAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lib.qyn"));
    {
        ILibraryPtr lib = GetLibManager().CreateLibrary(file);
        for (int i = 0; i < 4; ++i) {
            TStringStream s(QByteArray(5000 + i, char('a' + i)));
            lib->AddFromStream(QStringLiteral("Модели\\%1.q3d").arg(i), s);
        }
        lib->Save();
    }
    std::atomic<bool> done{false};
    std::atomic<int> good{0};
    std::thread writer([&] {
        // The main window's side: the library held, changed and saved.
        ILibraryPtr lib = GetLibManager().OpenLibrary(file, false);
        for (int i = 0; i < 10; ++i) {
            TStringStream s(QByteArray(100, 'x'));
            lib->AddFromStream(QStringLiteral("Новые\\%1.q3d").arg(i), s);
            lib->Save();
        }
        done = true;
    });
    RunTogether([&](int Index) {
        for (int round = 0; round < 20 || !done; ++round) {
            const int doc = (round + Index) % 4;
            std::unique_ptr<TStream> s = GetLibManager().OpenFileStream(
                file + QLatin1String(LibPathSeparator) + QStringLiteral("модели\\%1.Q3D").arg(doc), 0);
            QByteArray data(qsizetype(s->Size()), '\0');
            s->ReadBuffer(data.data(), data.size());
            if (data == QByteArray(5000 + doc, char('a' + doc)))
                ++good;
            if (round > 1000)
                break;
        }
    });
    writer.join();
    EXPECT_GE(good, 40);
    EXPECT_EQ(GetLibManager().Count(), 0);
}
