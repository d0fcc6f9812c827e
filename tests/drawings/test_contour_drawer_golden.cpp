// Views of three panels read back from a model file - a shelf with 40
// holes in 4 groups, a side with grooves, a profiled band and end holes,
// a bent panel with facings - drawn by the panel contour drawer at scales 1
// and 0.2, written as sheet fragments and compared with golden files
// (TV_UPDATE_GOLDEN=1 writes them anew).
#include "PanelDrawersTestSupport.h"

#include "core/VtReaderWriter.h"
#include "draft2d/model/RWFiles.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsDrawersBent.h"
#include "drawings/DrawingsDrawersContour.h"
#include "drawings/DrawingsDrawersCuts.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Builds panels, passes them through a save and a load, draws what came back and checks the
// serialized sheet byte for byte against stored files. The model is written from a designer of its
// own, so the drawn panels hold only what the file kept. Holes are not part of that file: they are
// made afterwards and picked by panel name. The scale lives in the shared DraftState, so each pass
// sets it before a drawer runs, then gathers contour, sections and any bent view in one buffer for
// comparison.
extern const char DrawingsGoldenDir[];

using namespace drawings;

namespace {

class ContourDrawerGolden : public PanelDrawersTest
{
protected:
    // Thickness picks both labels: 2 gives "ПВХ 2" with sign К2, 0.4 gives "ПВХ 0,4" with К1. The
    // labels are fixed texts, so a band of 1.5 would also be named "ПВХ 2". The band is returned
    // so that the caller can add a profile to it.
    static TFurnButt *Band(TFurnPanel *P, int Elem, double Thickness)
    {
        TFurnButt *b = P->Butts().Add();
        b->SetElemIndex(Elem);
        b->SetThickness(Thickness);
        b->SetMaterial(Thickness > 1 ? QStringLiteral("ПВХ 2") : QStringLiteral("ПВХ 0,4"));
        b->SetSign(Thickness > 1 ? QStringLiteral("К2") : QStringLiteral("К1"));
        return b;
    }

    // The three panels, written to a model file.
    static void WriteModel(const QString &File)
    {
        TDesigner3D ds;
        auto panel = [&](const QString &Name, double W, double H) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
            p->SetName(Name);
            p->MakeRectangleContour(W, H);
            p->SetThickness(16);
            return p;
        };
        TFurnPanel *shelf = panel(QStringLiteral("Полка"), 800, 300);
        Band(shelf, 0, 2);
        Band(shelf, 2, 0.4);
        shelf->SetTextureOrientation(ftoHorizontal);

        TFurnPanel *side = panel(QStringLiteral("Бок"), 700, 500);
        TFurnCut *channel = new TFurnCut(side);
        channel->SetName(QStringLiteral("Паз под ДВП"));
        channel->Trajectory().AddLine(0, 30, 700, 30);
        // The section is 4 wide and runs from height 8 to 17. On a panel 16 thick that is a groove
        // 8 deep which overshoots the face by 1.
        channel->Contour().AddRectangle(-2, 16 - 8, 2, 17);
        TFurnCut *pocket = new TFurnCut(side);
        pocket->SetCutType(fctExtrusion);
        // For an extrusion the contour is the pocket's outline on the panel, here 100 by 60, so no
        // trajectory is given.
        pocket->Contour().AddRectangle(300, 200, 400, 260);
        pocket->SetThickness(-6);
        TFurnButt *profiled = Band(side, 1, 2);
        auto profile = std::make_unique<T2DElemList>();
        profile->AddRectangle(-2, 0, 0, 16);
        // The profile is filled before this call because the move leaves the local pointer empty.
        profiled->SetProfile(std::move(profile));
        Band(side, 3, 0.4);

        TFurnPanel *bent = panel(QStringLiteral("Гнутая"), 600, 400);
        T2DElemList bend;
        bend.AddLine(0, 0, 200, 0);
        // The arc starts where the line ends, at (200, 0), so the bend is one unbroken chain. Both
        // arc ends lie 100 from (200, 100), which makes it a quarter turn.
        bend.AddArc(T2DPoint{200, 0}, T2DPoint{300, 100}, T2DPoint{200, 100}, true);
        bent->SetBentContour(&bend);
        bent->SetInterlayerThickness(0.2);
        for (TFurnPanelFaceType s : {fpfFront, fpfBack}) {
            TFurnPlastic *f = bent->Plastics().Add();
            f->SetSide(s);
            f->SetThickness(0.8);
            f->SetMaterial(QStringLiteral("Пластик"));
        }
        Band(bent, 0, 2);

        TXBS3DFile doc(&ds);
        doc.WriteHeader();
        doc.SaveList(ds.Model(), doc.ModelNode());
        doc.SaveToFile(File);
    }

    // Holes of the view: the shelf's 40 in 4 kinds, the side's 6 on the face
    // and 4 in its bottom edge off the middle.
    static std::vector<std::unique_ptr<TDrilledHole>> Holes(const QString &Name)
    {
        std::vector<std::unique_ptr<TDrilledHole>> r;
        auto add = [&](double X, double Y, double Z, const TVector3d &Dir, double D, double Depth) {
            auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
            h->Position = TVector3d(X, Y, Z);
            h->Direction = Dir;
            h->SetDiameter(D);
            h->Depth = Depth;
            h->DrillMode = hdmBlind;
            r.push_back(std::move(h));
        };
        if (Name == QStringLiteral("Полка")) {
            // Rows g = 0..3 give diameter and depth 5/10, 5/12, 8/10 and 8/12, so neither value
            // alone tells the four groups apart. Positions run from 40 to 760 and from 40 to 250,
            // inside the 800 by 300 shelf.
            for (int g = 0; g < 4; ++g)
                for (int i = 0; i < 10; ++i)
                    add(40 + 80 * i, 40 + 70 * g, 16, TVector3d(0, 0, -1), g < 2 ? 5 : 8, g % 2 ? 12 : 10);
        } else if (Name == QStringLiteral("Бок")) {
            for (int i = 0; i < 6; ++i)
                add(50 + 120 * i, 450, 16, TVector3d(0, 0, -1), 5, 12);
            // These start on the edge y = 0 and point into the panel. Their height of 5 differs
            // from the middle of the thickness, 8, which suits the setting for end views of
            // off-centre holes.
            for (int i = 0; i < 4; ++i)
                add(100 + 160 * i, 0, 5, TVector3d(0, 1, 0), 8, 30);
        }
        return r;
    }

    QByteArray Sheet(const TOblBufer &Layer)
    {
        // The base point is held at zero while writing, so the bytes do not depend on a position
        // left there earlier.
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Pnt{0, 0});
        TMemoryStream s;
        {
            // The inner block ends the wrapper's life before the stream's memory is read below.
            TVtStreamWrapper w(&s);
            TRWFiles::WriteFrgToStream(Layer, w);
        }
        return QByteArray(static_cast<const char *>(s.Memory()), int(s.Size()));
    }

    void Compare(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = QDir(QString::fromUtf8(DrawingsGoldenDir)).filePath(Name);
        // Only the value 1 rewrites the files; in that mode nothing is compared, so a passing run
        // proves nothing about the drawing.
        if (qEnvironmentVariableIntValue("TV_UPDATE_GOLDEN") == 1) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(Bytes);
            return;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // Comparing inside EXPECT_TRUE keeps the raw bytes out of the failure message, which shows
        // just the file name.
        EXPECT_TRUE(f.readAll() == Bytes) << Name.toStdString();
    }
};

} // namespace

TEST_F(ContourDrawerGolden, ThreePanelsAtTwoScales)
{
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    set.Drawing->DrawFastSizes = true;
    set.Drawing->HoleGroupStyle = hgsHole;
    set.Drawing->GabaritSize = gsDetail;
    TCreateDrawingsParamsDrawingAdvanced &adv = *set.Drawing->AdvParams;
    adv.ContourBlankType = cbtDraw;
    adv.ButtsDrawType = bdShort;
    adv.CutsViewDraw = true;
    adv.CutsDrawSpecznak = true;
    adv.DrawTorecViews = true;
    adv.DrawTorecViewsForHolesNotCenterOnly = true;
    adv.HoleSpecznaksDraw = hsdBoth;
    adv.DrawTexturDirection = true;
    Params().SetMode(dmDefault);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("panels.q3d"));
    WriteModel(file);
    TXBS3DFile doc(&FDesigner);
    doc.LoadFromFile(file);
    doc.LoadList(doc.ModelNode(), FDesigner.Model());
    std::vector<TFurnPanel *> panels;
    // The enumerator is given the TFurnPanel class, which is what the static cast relies on.
    for (TObject3D *o : T3DRecursiveEnumerator(FDesigner.Model(), TFurnPanel::StaticClass()))
        panels.push_back(static_cast<TFurnPanel *>(o));
    // Stops the test here because the loop below indexes a table of three names.
    ASSERT_EQ(panels.size(), 3u);

    const std::pair<const char *, double> scales[] = {{"1", 1.0}, {"0_2", 0.2}};
    int index = 0;
    for (TFurnPanel *p : panels) {
        p->Build();
        const QString names[] = {QStringLiteral("shelf"), QStringLiteral("side"), QStringLiteral("bent")};
        // Names go by position, so the panels must come back in the order they were created:
        // shelf, side, bent.
        const QString name = names[index++];
        for (const auto &[suffix, mstb] : scales) {
            SCOPED_TRACE((name + QLatin1Char(' ') + QLatin1String(suffix)).toStdString());
            TSizeStyleScope style;
            // Set before any drawer is used, since sizes meant for paper are divided by this
            // scale, as the gap below is.
            DraftState().mstb = mstb;
            DraftState().ParRazmer80.htxtrn = 3.5;
            TContourDrawer d;
            d.SetContWithButts(p->Contour());
            d.SetContWithOutButts(p->Contour());
            d.FPanelLowZ = p->LowZ();
            d.FPanelHighZ = p->HighZ();
            d.FMainView = true;
            d.FSizedBase = TSizedBase{sLeft, sBottom};
            d.FTextureOrientation = p->TextureOrientation();
            d.SetPlasticList(p->Plastics());
            const auto holes = Holes(p->Name());
            // Plain pointers into holes, which keeps ownership and has to outlive the drawing.
            std::vector<TDrilledHole *> raw;
            for (const auto &h : holes)
                raw.push_back(h.get());
            d.SetAllHoles(raw);
            TDrButtList bands;
            AddPanelButts(*p, bands);
            d.SetButtList(bands);
            TDrCutList cuts;
            for (int i = 0; i < p->Cuts().Count(); ++i)
                cuts.AddNew(*p->Cuts().Cuts(i), *p, &p->Contour());
            // Bands join the same list as the panel's own cuts, so the side's profiled band can
            // get a section too.
            cuts.AddButts(*p, &p->Contour());
            d.SetCutList(cuts);
            d.Draw();

            TOblBufer sheet(DrawerLayerNumber);
            d.DrawTo(sheet);
            // The sections to the right of the view, the bent view below it,
            // as a sheet lays them out.
            const double gap = 10 / mstb;
            TCutsViewDrawer sections;
            sections.Draw(cuts);
            // The offset is worked out from both drawers, so both are drawn first, and the move
            // comes before the copy to the sheet. The gap is 10 units at scale 1 and 50 at 0.2,
            // the same distance on paper.
            sections.OblBufer().MoveElements(TDrawersAligner::MoveItemOffset(d, sections, TAlign::alLeft, gap, 0, false),
                                             false);
            sections.DrawTo(sheet);
            if (p->BentContour() && p->BentContour()->Count() > 0) {
                TPanelBentViewDrawer bentView;
                bentView.SetBentContour(*p->BentContour());
                bentView.Draw(*p);
                bentView.OblBufer().MoveElements(
                    TDrawersAligner::MoveItemOffset(d, bentView, TAlign::alTop, gap, 0, false), false);
                bentView.DrawTo(sheet);
            }
            // An empty sheet fails before Compare, so update mode cannot store it as a golden
            // file.
            ASSERT_GT(sheet.Count(), 0);
            Compare(QStringLiteral("panel_%1_%2.frg").arg(name, QLatin1String(suffix)), Sheet(sheet));
        }
    }
}
