// A cabinet written to a model file, read back and projected to the front,
// left, top and an axonometric view; its visible and hidden lines, before and
// after the clean-up, written as sheet fragments and compared with golden
// files (TV_UPDATE_GOLDEN=1 writes them anew).
#include "HLCabinetFixture.h"

#include "core/VtReaderWriter.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsObjects3DHLOptimizer.h"
#include "drawings/HiddenLineRemoval.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

// Directory of the golden files as UTF-8 text; HLCabCompare joins each fragment name to it.
extern const char DrawingsGoldenDir[];

using namespace drawings;

namespace {

// Four decimals keep the last bits of the arithmetic out of the golden bytes. Adding 0.0 turns a
// negative zero into a plain one: -0.00003 rounds to -0.0, which equals 0.0 but is stored with
// another sign bit and would fail a byte comparison.
double HLCabRound(double V) { return std::round(V * 1e4) / 1e4 + 0.0; }

Pnt HLCabPnt(double X, double Y) { return Pnt{HLCabRound(X), HLCabRound(Y)}; }

// Writes the lines in list order and without z. The comparison is by bytes, so a change in the
// order of the lines changes the sheet as much as a moved line does. The callers pass type 1 for
// visible and 2 for hidden lines.
void HLCabLines(TOblBufer &Layer, const std::vector<THLLine *> &Lines, uint16_t LineType)
{
    for (const THLLine *l : Lines)
        AppendLin(Layer, TPColor{}, LineType, 0, 0, 0,
                  LIN{HLCabPnt(l->Pos1.x, l->Pos1.y), HLCabPnt(l->Pos2.x, l->Pos2.y)});
}

// An element that is neither a circle nor an arc is passed over without a failure, so it would
// show only as a difference from the golden file.
void HLCabCurves(TOblBufer &Layer, const T2DElemList &Curves, uint16_t LineType)
{
    for (int i = 0; i < Curves.Count(); ++i) {
        const T2DElement *e = Curves.Objects(i);
        if (const auto *c = dynamic_cast<const T2DCircle *>(e))
            AppendOkr(Layer, TPColor{}, LineType, 0, OKR{HLCabPnt(c->Center.x, c->Center.y), HLCabRound(c->CirRadius)});
        else if (const auto *a = dynamic_cast<const T2DArc *>(e)) {
            DUGA d;
            d.ORN = a->ArcDir;
            d.pl1 = HLCabPnt(a->Pos1.x, a->Pos1.y);
            d.pl2 = HLCabPnt(a->Pos2.x, a->Pos2.y);
            d.pl3 = HLCabPnt(a->Center.x, a->Center.y);
            AppendDug(Layer, TPColor{}, LineType, 0, 0, 0, d);
        }
    }
}

QByteArray HLCabSheet(const TOblBufer &Layer)
{
    // The sheet header carries the fragment base point, which a fragment read
    // by an earlier test leaves behind.
    TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{0, 0});
    TMemoryStream s;
    {
        // The writer lives in a scope of its own and is gone before the stream's memory is read.
        // The byte array then takes a copy, which outlives the stream.
        TVtStreamWrapper w(&s);
        TRWFiles::WriteFrgToStream(Layer, w);
    }
    return QByteArray(static_cast<const char *>(s.Memory()), int(s.Size()));
}

// The assertions here leave only this function. After a golden file that can't be opened, the test
// is marked as failed but goes on with the remaining sheets and views.
void HLCabCompare(const QString &Name, const QByteArray &Bytes)
{
    const QString path = QDir(QString::fromUtf8(DrawingsGoldenDir)).filePath(Name);
    // Only the value 1 rewrites the files; an unset or non-numeric variable reads as 0. A
    // rewriting run returns before the comparison, so it proves nothing about the bytes.
    if (qEnvironmentVariableIntValue("TV_UPDATE_GOLDEN") == 1) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    // The comparison is wrapped in a bool so that a mismatch prints the file's name and not two
    // binary dumps.
    EXPECT_TRUE(f.readAll() == Bytes) << Name.toStdString();
}

} // namespace

TEST(HLCabinet, ViewsOfAModelFile)
{
    RegisterFurnitureClasses();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cabinet.q3d"));
    int triangles = 0;
    {
        // The designer and document that write the model end with this scope; the views below are
        // made from a second pair filled from the file alone. Only the triangle count is carried
        // over, as the scale for the check in each view.
        TDesigner3D ds;
        triangles = hlcabinet::MakeCabinet(ds, 1, 50, 16);
        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        doc.SaveList(ds.Model(), doc.ModelNode());
        doc.SaveToFile(file);
    }
    TDesigner3D ds;
    TXBS3DFile doc(&ds);
    doc.LoadFromFile(file);
    doc.LoadList(doc.ModelNode(), ds.Model());
    ASSERT_EQ(ds.Model()->Count(), 58);

    const char *names[] = {"front", "left", "top", "axon"};
    for (int view = 0; view < 4; ++view) {
        // Each view starts from an empty model, and its matrix is set before the objects are
        // added, since the triangle count checked next depends on the view. With 1000 triangles
        // about 250 are expected, and the limit of 1000 / 5 = 200 leaves some margin.
        THLModel m;
        m.TransformationMatrix = hlcabinet::ViewMatrix(view);
        m.AddObject(ds.Model());
        // About a quarter face the viewer: half face away, a quarter are seen edge on.
        EXPECT_GT(m.GetTriangleCount(), triangles / 5) << names[view];
        m.HideLines();
        EXPECT_GT(m.HiddenLineCount(), 0) << names[view];

        // The raw sheet is made before any clean-up pass gets hold of the lines.
        TOblBufer raw(TempLayerNumber);
        HLCabLines(raw, m.Lines(), 1);
        HLCabLines(raw, m.HiddenLines(), 2);
        HLCabCompare(QStringLiteral("hl_%1_raw.frg").arg(QLatin1String(names[view])), HLCabSheet(raw));

        THLLines visible, hidden;
        // This copies the list of pointers, so m keeps its own list and LineCount() below still
        // gives the number before the clean-up.
        visible.Items = m.Lines();
        hidden.Items = m.HiddenLines();
        T2DElemList arcs, hiddenArcs;
        // The pairs hold pointers, so the passes work on the lists outside the loop. Straight
        // pieces are joined first, at common ends and then where they overlap, and only what is
        // left is searched for chords.
        for (auto [lines, out] : {std::pair{&visible, &arcs}, std::pair{&hidden, &hiddenArcs}}) {
            lines->FuseByPointKD({});
            lines->FuseByLinesKD({});
            lines->FuseLinesToArcsAndCircles({}, *out);
        }
        // Takes lines out of hidden only. The curves are not passed in, so a hidden arc under a
        // visible one stays on the clean sheet.
        visible.RemoveInvisibleUnderVisible(hidden);
        EXPECT_LT(visible.Count(), m.LineCount()) << names[view];
        // The fasteners seen end on become circles.
        if (view < 2) {
            EXPECT_GE(arcs.Count() + hiddenArcs.Count(), 25) << names[view];
        }

        TOblBufer clean(TempLayerNumber);
        HLCabLines(clean, visible.Items, 1);
        HLCabCurves(clean, arcs, 1);
        HLCabLines(clean, hidden.Items, 2);
        HLCabCurves(clean, hiddenArcs, 2);
        HLCabCompare(QStringLiteral("hl_%1_clean.frg").arg(QLatin1String(names[view])), HLCabSheet(clean));
    }
}
