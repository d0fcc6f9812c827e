// The private clipboard between two running programs over the X server: a
// drafting element list copied here is read by the peer program unchanged;
// 3D objects copied here are refused by it (another program's password).
#include "draft2d/editor/VtClipBrd.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the peer and serves the clipboard meanwhile (this process owns it).
QString RunClipPeer(const char *Mode)
{
    QProcess peer;
    QEventLoop loop;
    QObject::connect(&peer, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/clip_peer"), {QString::fromLatin1(Mode)});
    loop.exec();
    if (peer.state() != QProcess::NotRunning) {
        peer.kill();
        peer.waitForFinished();
        return QStringLiteral("timeout");
    }
    return QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(ClipboardAcrossPrograms, ElementListsPassAnd3DObjectsStayWithTheirProgram)
{
    RegisterExtClipboardFormats();
    T2DElemList list;
    list.Add(std::make_unique<T2DLine>(T2DPoint{1, 2}, T2DPoint{30, 4}));
    list.Add(std::make_unique<T2DLine>(T2DPoint{-5, 6}, T2DPoint{7, -8}));
    ExtClipboard().SaveObjects2D(list);
    EXPECT_EQ(RunClipPeer("2d"), QStringLiteral("2\n1 2 30 4\n-5 6 7 -8"));

    TDesigner3D ds;
    TList3D none;
    ExtClipboard().SaveObjects3D(ds, none, TVector3d(1, 2, 3));
    ASSERT_TRUE(ExtClipboard().Is3DAvailable());
    EXPECT_EQ(RunClipPeer("2d"), QStringLiteral("none"));
    EXPECT_EQ(RunClipPeer("3d"), QStringLiteral("refused"));
    // This program reads its own.
    TList3D back;
    EXPECT_NO_THROW(ExtClipboard().LoadObjects3D(ds, back, false));
}
