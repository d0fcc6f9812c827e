// Designers on worker threads, as preview builds run them, and the kernel's
// log written from several threads at once.
#include "kernel3d/Camera3D.h"
#include "kernel3d/DSLog.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/GLUTriangulator.h"
#include "kernel3d/Kernel3D.h"
#include "kernel3d/Meshes3D.h"
#include "geometry/VectorListsLib.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Appends the corners counter-clockwise without clearing L. Closed repeats the first corner as a
// fifth point; otherwise the outline is left open and has four.
void Square(TVectorList &L, double x0, double y0, double s, bool Closed)
{
    L.Add(x0, y0, 0);
    L.Add(x0 + s, y0, 0);
    L.Add(x0 + s, y0 + s, 0);
    L.Add(x0, y0 + s, 0);
    if (Closed)
        L.Add(x0, y0, 0);
}

QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

// Preview builds run a designer of their own on a worker thread: designers on
// several threads triangulate, pick and snap at once without sharing state.
TEST(DesignerThreads, DesignersOnWorkerThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &good] {
            TDesigner3D ds;
            ds.SetAnimateTime(0);
            ds.Camera()->SetPerspective(false);
            auto *mesh = TObject3D::CreateOwned<TSolidBody>(ds.Model());
            auto *tri = new TGLUTriangulator(mesh);
            // Fifty layers, z = 0 to 49, each a square with a hole from 3 to 5. The lists are new
            // in each pass, so every Translate starts from z = 0.
            for (int k = 0; k < 50; ++k) {
                TVectorList outer, inner;
                Square(outer, 0, 0, 10 + t, false);
                Square(inner, 3, 3, 2, false);
                outer.Translate({0, 0, double(k)});
                inner.Translate({0, 0, double(k)});
                tri->Triangulate({&outer, &inner}, {0, 0, 1});
            }
            mesh->SizeChanged();
            // This line's end at (0, 0, 49) is the point the bptEnd search below looks for.
            mesh->Edges()->AddLine({0, 0, 49}, {10, 0, 49});
            ds.ViewAll(-1, false);
            // (1, 1) lies on the solid rim of the layer at z = 49, outside the hole, so a pick
            // there has to hit the mesh.
            const T2DPoint c = ds.ModelToScreen({1, 1, 49});
            TVector3d pos;
            double dist = 5;
            TBindPointType type = bptEnd;
            const bool picked = ds.Get3DObject(int(Round(c.x - 0.5)), int(Round(c.y - 0.5))) == mesh;
            const bool snapped =
                ds.FindBindingPoint(ds.ModelCoordToScreen({0, 0, 49}), pos, {bptEnd}, dist, type) != nullptr;
            // A ring of 4 + 4 corners with one hole splits into 8 + 2 - 2 = 8 triangles, hence 400
            // for the fifty layers.
            if (tri->Count() == 50 * 8 && picked && snapped)
                ++good;
        });
    // The threads hold a reference to good, so they must be joined before it is read or goes out
    // of scope.
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(good, 4);
}

TEST(DSLog, LinesFromThreadsStayWhole)
{
    QTemporaryDir dir;
    const QString prog = dir.filePath("Editor.exe");
    const QString log = dir.filePath("EditorDS.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old text\r\n");
    }
    InitDSLog(prog);
    ASSERT_TRUE(DSLogEnabled());
    WriteDSLog(QString());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                WriteDSLog(QStringLiteral("Поток %1 строка %2").arg(t).arg(i));
        });
    for (std::thread &t : threads)
        t.join();
    CloseDSLog();
    const QList<QByteArray> lines = ReadAll(log).split('\n');
    // One Start line, 4 * 50 = 200 messages, one Finish line and the empty piece after the last
    // line break. The old text and the empty message written before the threads start would each
    // break this count.
    ASSERT_EQ(lines.size(), 1 + 200 + 1 + 1);
    EXPECT_TRUE(lines.first().startsWith("Start: "));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("Finish: "));
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 1; i <= 200; ++i) {
        // Splitting at '\n' leaves the '\r' of each line end, which is cut off before decoding.
        // Messages may come in any order; only their wholeness is checked.
        EXPECT_TRUE(lines[i].endsWith('\r'));
        EXPECT_TRUE(AnsiToUnicode(lines[i].chopped(1)).startsWith(QStringLiteral("Поток "))) << i;
    }
    WriteDSLog(QStringLiteral("after close"));
    EXPECT_FALSE(ReadAll(log).contains("after close"));
}
