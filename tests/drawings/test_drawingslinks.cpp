// The links of the drawing generator to the model tools: the fastener library
// the hole symbols take in, and the panel editor's settings.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsSymbols.h"
#include "tools/DrawingsFastenerLibrary.h"
#include "tools/DrawingsPanelGenerator.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/XBS3DFile.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"

#include <QDir>

using namespace drawings;

namespace {

// A fitting file of one fastener with one blind hole.
void WriteFittingFile(const QString &Name, const QString &FastName)
{
    TDesigner3D ds;
    TXBS3DFile doc(&ds);
    doc.WriteHeader();
    auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
    article->SetName(FastName);
    article->SetFileType(fftFurniture);
    article->SetFurniture(true);
    article->SaveToXBS(doc.ArticleNode());
    // The fitting's description, as the fastener editor writes it.
    TXBSNode *furn = doc.FurnListNode()->NodeNew("F3");
    furn->WriteString("Name", FastName);
    THole hole;
    hole.Direction = TVector3d(0, 0, -1);
    hole.SetDiameter(8);
    hole.Depth = 30;
    hole.DrillMode = hdmBlind;
    hole.SaveToXBS(furn->FindOrCreate("Holes")->NodeNew("Hole"));
    doc.SaveToFile(Name);
}

} // namespace

TEST_F(DrawingsTest, SymbolsFromTheFastenerLibrary)
{
    RegisterFurnitureClasses();
    RegisterParamFastenerKinds();
    const QString fast = FSettings.Dir("fast") + "/", frag = FSettings.Dir("frag") + "/";
    QDir().mkpath(fast + "Петли");
    QDir().mkpath(frag);
    WriteFittingFile(fast + "Петли/Шкант.f3d", QStringLiteral("Шкант"));
    // A fragment (a model without a fitting) is passed over.
    {
        TDesigner3D ds;
        TXBS3DFile empty(&ds);
        empty.WriteHeader();
        empty.SaveToFile(fast + "Фрагмент.f3d");
        empty.SaveToFile(frag + "Фрагмент.f3d");
    }
    TParamFastDB db;
    db.AddGroup(pftScrew, QStringLiteral("Винты"))->AddNew();
    db.SaveToFile(fast + "Fasteners.config");

    TVtFastSymbols symbols;
    // Without the link the library holds nothing.
    symbols.ImportHolesFromFastDB();
    EXPECT_EQ(symbols.Count(), 0);

    VtParams->Paths()->FAST.SetPath(fast);
    VtParams->Paths()->FRW.SetPath(frag);
    RegisterDrawingsFastenerLibrary();
    symbols.ImportHolesFromFastDB();
    SetFastenerLibrary(nullptr);
    TVtFastSymbol *file = symbols.FindFast(QStringLiteral("Шкант"));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->InModel);
    ASSERT_EQ(file->Count(), 1);
    EXPECT_TRUE(file->Items(0)->Blind);
    EXPECT_EQ(file->Items(0)->Depth, 30);
    // The parametric screw of the base is taken in too.
    EXPECT_EQ(symbols.Count(), 2);
}

TEST_F(DrawingsTest, PanelEditorReadsTheGeneratorSettings)
{
    TDrawingsPanelGenerator generator;
    generator.SetMode(::dmContourEditor);
    EXPECT_EQ(Params().Mode(), drawings::dmContourEditor);
    EXPECT_EQ(generator.Mode(), ::dmContourEditor);
    // The flag is the active set's: the contour editor's set here.
    generator.SetButtsShowNumber(true);
    EXPECT_TRUE(Params().ContourEditorSet().Drawing->AdvParams->ButtsShowNumber);
    generator.SetMode(::dmDefault);
    EXPECT_EQ(Params().Mode(), drawings::dmDefault);
    EXPECT_FALSE(generator.ButtsShowNumber());
    Params().ActiveSet()->Drawing->AdvParams->ButtsShowNumber = true;
    EXPECT_TRUE(generator.ButtsShowNumber());
    EXPECT_DOUBLE_EQ(generator.CalcMstbDrawing(600, 300), 0.5);
    EXPECT_EQ(generator.CalcMstbDrawing(0, 300), 1);
}
