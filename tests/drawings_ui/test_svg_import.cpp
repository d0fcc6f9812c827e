// SVG files into drafting layers: millimetres with y up, one block per
// container, transforms, degenerate items and failed imports.
#include "drawings/ui/SVGImportExport2D.h"

#include "TestFiles.h"

#include "drawings/ui/DrawingsModules.h"

#include "draft2d/editor/DraftPasteServices.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeStruct.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SVGImport : public ::testing::Test
{
protected:
    // Imports Text into Layer; the result of LoadFromFile.
    bool Import(const QByteArray &Text, double Quality = 50)
    {
        const QString name = FDir.filePath(QStringLiteral("t.svg"));
        PutFile(name, Text);
        TSVGImporter2D imp(&Layer);
        imp.SetQuality(Quality);
        return imp.LoadFromFile(name);
    }
    // The layer's (or a block's) lines, circles and arcs, blocks entered.
    static std::unique_ptr<T2DElemList> Elements(const TOblBufer &Buf)
    {
        auto l = std::make_unique<T2DElemList>();
        OblToElemList(Buf, *l, false, false);
        return l;
    }
    static TBlock *Block(const TOblBufer &Buf, int Index) { return dynamic_cast<TBlock *>(Buf.Items(Index)); }

    QTemporaryDir FDir;
    TOblBufer Layer{1};
};

void SvgImpExpectLine(const T2DElement *E, double X1, double Y1, double X2, double Y2)
{
    ASSERT_TRUE(E && E->IsLine());
    const T2DLine &l = E->AsLine();
    EXPECT_NEAR(l.Pos1.x, X1, 1e-9);
    EXPECT_NEAR(l.Pos1.y, Y1, 1e-9);
    EXPECT_NEAR(l.Pos2.x, X2, 1e-9);
    EXPECT_NEAR(l.Pos2.y, Y2, 1e-9);
}

} // namespace

TEST_F(SVGImport, WithoutSizeOneUnitIsAMillimetreYUp)
{
    ASSERT_TRUE(Import(R"(<svg><line x1="10" y1="20" x2="30" y2="20" stroke="red"/></svg>)"));
    ASSERT_EQ(Layer.Count(), 1);
    const auto l = Elements(Layer);
    SvgImpExpectLine(l->Objects(0), 10, -20, 30, -20);
    // The element's own colour, line type 1.
    EXPECT_EQ(Layer.Items(0)->ColorEl.Color, 255u);
    EXPECT_FALSE(Layer.Items(0)->ColorEl.PoSloy);
    EXPECT_EQ(Layer.Items(0)->tipl, 1);
}

TEST_F(SVGImport, ScaleOfTheRoot)
{
    ASSERT_TRUE(Import(R"(<svg width="100mm" height="50mm" viewBox="0 0 200 100">
        <line x1="0" y1="100" x2="200" y2="100"/></svg>)"));
    SvgImpExpectLine(Elements(Layer)->Objects(0), 0, -50, 100, -50);
}

TEST_F(SVGImport, TransformsFromInnermostOutward)
{
    ASSERT_TRUE(Import(R"x(<svg><g transform="matrix(1 0 0 1 100 0)"><line x2="10"/></g>
        <g transform="matrix(2 0 0 2 0 0)"><g transform="matrix(1 0 0 1 5 0)"><line x2="1"/></g></g>
        <g transform="matrix(1 0 0.5 1 0 0)"><line x1="0" y1="10" x2="10" y2="10"/></g></svg>)x"));
    ASSERT_EQ(Layer.Count(), 3);
    TBlock *b = Block(Layer, 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->zagolowok, QStringLiteral("Группа"));
    SvgImpExpectLine(Elements(b->Structur)->Objects(0), 100, 0, 110, 0);
    // (0, 0)-(1, 0) moved by 5, then doubled.
    SvgImpExpectLine(Elements(Layer)->Objects(1), 10, 0, 12, 0);
    // The skew moves y = 10 by 5 along x.
    SvgImpExpectLine(Elements(Layer)->Objects(2), 5, -10, 15, -10);
}

TEST_F(SVGImport, DegenerateItemsAndEmptyContainers)
{
    ASSERT_TRUE(Import(R"(<svg>
        <rect x="5" y="0" width="0" height="10"/>
        <circle cx="1" cy="1"/>
        <g></g>
        <g><circle cx="5" cy="5" r="0"/><line x1="3" y1="3" x2="3" y2="3"/></g>
        <g><g><circle cx="5" cy="5"/></g></g>
    </svg>)"));
    // Only the two long sides of the flat rectangle are left.
    const auto l = Elements(Layer);
    ASSERT_EQ(Layer.Count(), 2);
    ASSERT_EQ(l->Count(), 2);
    SvgImpExpectLine(l->Objects(0), 5, 0, 5, -10);
    SvgImpExpectLine(l->Objects(1), 5, -10, 5, 0);
}

TEST_F(SVGImport, BlocksNamedAfterTheirContainers)
{
    ASSERT_TRUE(Import(R"(<svg>
        <path id="контур" d="M 0 0 L 10 0 L 10 10 z"/>
        <path d="M 0 0 L 5 5"/>
        <g><circle cx="0" cy="0" r="5"/><circle cx="20" cy="0" r="5"/></g>
        <polyline points="0 0 1 1"/>
        <polygon points="0 0 1 1 2 0"/>
        <line x2="1"/>
        <circle r="2"/>
        <rect width="1" height="1"/>
    </svg>)"));
    const struct {
        const char *Name;
        int Count;
    } blocks[] = {{"контур", 3}, {"Путь", 1}, {"Группа", 2}, {"Полилиния", 1}, {"Полигон", 3}};
    ASSERT_EQ(Layer.Count(), 5 + 1 + 1 + 4);
    for (int i = 0; i < 5; ++i) {
        TBlock *b = Block(Layer, i);
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(b->zagolowok, QString::fromUtf8(blocks[i].Name));
        EXPECT_EQ(b->Structur.Count(), blocks[i].Count) << blocks[i].Name;
    }
    for (int i = 5; i < Layer.Count(); ++i)
        EXPECT_FALSE(Block(Layer, i)) << i;
}

// Arcs as SVG draws them: the flags choose among the four arcs through both
// ends; radii too small give the half circle over the chord; a radius of 0
// the chord itself.
TEST_F(SVGImport, Arcs)
{
    const double h = std::sqrt(15.0 * 15 - 10 * 10);
    const struct {
        const char *Flags;
        double MidY;   // the arc's middle, y up
    } cases[] = {{"15 15 0 0 1", 15 - h}, {"15 15 0 0 0", h - 15}, {"15 15 0 1 1", 15 + h},
                 {"15 15 0 1 0", -15 - h}, {"5 5 0 0 1", 10},    {"5 5 0 1 0", -10}};
    for (const auto &k : cases) {
        Layer.AllClear();
        const QByteArray text = QByteArray("<svg><path d=\"M 0 0 A ") + k.Flags + " 20 0\"/></svg>";
        ASSERT_TRUE(Import(text)) << k.Flags;
        const auto l = Elements(Layer);
        ASSERT_EQ(l->Count(), 1) << k.Flags;
        ASSERT_TRUE(l->Objects(0)->IsArc()) << k.Flags;
        const T2DArc &a = l->Objects(0)->AsArc();
        const T2DPoint mid = a.ArcCenter();
        EXPECT_NEAR(mid.x, 10, 1e-6) << k.Flags;
        EXPECT_NEAR(mid.y, k.MidY, 1e-6) << k.Flags;
        // The arc runs from the path's start to its end.
        const T2DPoint s = std::abs(a.Pos1.x) < 1e-9 ? a.Pos1 : a.Pos2;
        EXPECT_NEAR(s.y, 0, 1e-9);
    }
    Layer.AllClear();
    ASSERT_TRUE(Import(R"(<svg><path d="M 0 0 A 0 5 0 0 1 20 0"/></svg>)"));
    SvgImpExpectLine(Elements(Layer)->Objects(0), 0, 0, 20, 0);
}

TEST_F(SVGImport, FailedImportLeavesTheLayerEmpty)
{
    for (const char *t : {R"(<svg><line x2="10"/><g><line x2="5"/></g><line stroke="#GG0000" x2="1"/></svg>)",
                          R"(<svg><line x2="10"/><path d="M 0 0 L 10-5"/></svg>)", "<svg><line x2=\"1\"/>",
                          R"(<svg><line x2="10"/><path d="M 0 0 C 0 0 1e308 1e308 -1e308 -1e308 1e308 0"/></svg>)",
                          "not xml at all"}) {
        Layer.AllClear();
        EXPECT_FALSE(Import(t)) << t;
        EXPECT_EQ(Layer.Count(), 0) << t;
    }
    TSVGImporter2D imp(&Layer);
    EXPECT_FALSE(imp.LoadFromFile(FDir.filePath(QStringLiteral("missing.svg"))));
}

// Entities of a document type are never expanded: a file that defines
// nested ones reads as written, in bounded memory.
TEST_F(SVGImport, EntitiesAreNotExpanded)
{
    QByteArray t = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    for (int i = 1; i < 12; ++i)
        t += "<!ENTITY a" + QByteArray::number(i) + " \"" + QByteArray("&a;").repeated(10) + "\">\n";
    t += "]>\n<svg><line id=\"&a11;\" x2=\"1\"/><g id=\"&a11;\"><line x2=\"2\"/></g></svg>";
    ASSERT_TRUE(Import(t));
    ASSERT_EQ(Layer.Count(), 2);
    TBlock *b = Block(Layer, 1);
    ASSERT_TRUE(b);
    EXPECT_LT(b->zagolowok.size(), 100);
}

// The drawing of drafting elements is off while the import step runs and
// comes back as it was, also after a failure.
TEST_F(SVGImport, DrawingOffDuringTheImport)
{
    class TSvgImpWatch : public TSVGImporter2D
    {
    public:
        using TSVGImporter2D::TSVGImporter2D;
        bool Seen = false;
        bool Fail = false;

    protected:
        void Import() override
        {
            Seen = DraftState().DrawOff;
            TSVGImporter2D::Import();
            if (Fail)
                throw EConvertError(QStringLiteral("x"));
        }
    };
    const QString name = FDir.filePath(QStringLiteral("w.svg"));
    PutFile(name, R"(<svg><line x2="1"/></svg>)");
    for (bool was : {false, true})
        for (bool fail : {false, true}) {
            Layer.AllClear();
            DraftState().DrawOff = was;
            TSvgImpWatch imp(&Layer);
            imp.Fail = fail;
            EXPECT_EQ(imp.LoadFromFile(name), !fail);
            EXPECT_TRUE(imp.Seen);
            EXPECT_EQ(DraftState().DrawOff, was);
            EXPECT_EQ(Layer.Count(), fail ? 0 : 1);
        }
    DraftState().DrawOff = false;
}

// The quality chosen for the import reaches the cubics.
TEST_F(SVGImport, QualityReachesTheCubics)
{
    const QByteArray t = R"(<svg><path d="M 0 0 C 0 5000 5000 5000 5000 0"/></svg>)";
    ASSERT_TRUE(Import(t, 0));
    const int coarse = Block(Layer, 0)->Structur.Count();
    Layer.AllClear();
    ASSERT_TRUE(Import(t, 100));
    EXPECT_GT(Block(Layer, 0)->Structur.Count(), coarse);
}

// The editor's SVG import reaches this importer once the drawing modules are
// registered at start-up.
TEST_F(SVGImport, RegisteredBehindTheEditorsImport)
{
    RegisterDrawingModules();
    const QString name = FDir.filePath(QStringLiteral("r.svg"));
    PutFile(name, R"(<svg><path d="M 0 0 C 0 5000 5000 5000 5000 0"/></svg>)");
    auto imp = TDraftPasteServices::SVG().CreateSVGImporter(Layer);
    ASSERT_TRUE(imp);
    imp->SetAccuracy(0);
    ASSERT_TRUE(imp->LoadFromFile(name));
    ASSERT_EQ(Layer.Count(), 1);
    const int coarse = Block(Layer, 0)->Structur.Count();
    Layer.AllClear();
    imp->SetAccuracy(100);
    ASSERT_TRUE(imp->LoadFromFile(name));
    EXPECT_GT(Block(Layer, 0)->Structur.Count(), coarse);
    EXPECT_FALSE(imp->LoadFromFile(FDir.filePath(QStringLiteral("none.svg"))));
}
