// Overlay painting recorded call by call, colour conversions, the renderer
// contract's shared steps and the debug log.
#include "Kernel3DTestUtil.h"

#include "kernel3d/DSLog.h"
#include "kernel3d/Font3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/Renderer3D.h"
#include "geometry/VectorListsLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>


namespace {
// Keeps the GL state a real context would and writes every call as a line.
class TGLRecorder : public IGLOverlay
{
public:
    // Calls holds the exact order as text. Vertices holds the same points as numbers, since the
    // text keeps only six significant digits.
    QStringList Calls;
    TGLColor4 Color{1, 1, 1, 1};
    float Width = 1;
    std::vector<TVector2f> Vertices;

    // The mode is written as its number. The tests below rely on 0 for a single point, 1 for a
    // line and 2 for a circle's outline.
    void Begin(TGLBeginMode Mode) override { Calls << QStringLiteral("begin %1").arg(int(Mode)); }
    void End() override { Calls << QStringLiteral("end"); }
    void Vertex2d(double x, double y) override
    {
        Vertices.push_back({float(x), float(y)});
        Calls << QStringLiteral("v %1 %2").arg(x).arg(y);
    }
    // The other vertex forms go through Vertex2d, so the text and the number list stay in step;
    // the depth is dropped.
    void Vertex3d(double x, double y, double) override { Vertex2d(x, y); }
    void Vertex2f(float x, float y) override { Vertex2d(x, y); }
    void Color4f(float r, float g, float b, float a) override
    {
        Color = {r, g, b, a};
        Calls << QStringLiteral("color %1 %2 %3 %4").arg(r).arg(g).arg(b).arg(a);
    }
    // Colour and width answer with the value last set, starting from opaque white and 1.
    TGLColor4 CurrentColor() override { return Color; }
    void LineWidth(float W) override
    {
        Width = W;
        Calls << QStringLiteral("width %1").arg(W);
    }
    float CurrentLineWidth() override { return Width; }
    void PointSize(float S) override { Calls << QStringLiteral("pointsize %1").arg(S); }
    // Counts by prefix: "begin" matches every mode, "begin 1" just the lines. The blank in "v "
    // keeps other calls that may start with the same letter out of the count.
    int Count(const QString &Prefix) const
    {
        int n = 0;
        for (const QString &c : Calls)
            n += c.startsWith(Prefix);
        return n;
    }
};

struct Overlay : Kernel3DTest
{
    TGLRecorder Rec;
    TGLCanvas *C = nullptr;
    Overlay()
    {
        // The canvas pointer is fetched once and stays in use even after a test withdraws the
        // target.
        DS.SetGLTarget(&Rec);
        C = DS.Canvas();
    }
};
} // namespace

TEST(Colours, Conversions)
{
    // Red sits in the low byte, so 0x0000FF is pure red. In the other direction {0, 0.5, 1} gives
    // blue FF, green 0.5 * 255 = 127.5 rounded up to 80 hex, and red 00.
    ExpectVec(ColorToRGB(0x0000FF), {1, 0, 0});
    EXPECT_EQ(RGBToColor({0, 0.5, 1}), 0xFF8000u);
    // Components outside 0 to 1 raise an error, even slightly outside; they are not clamped.
    EXPECT_THROW(RGBToColor({1.01, 0, 0}), ERangeError);
    EXPECT_THROW(RGBToColor({-0.01, 0, 0}), ERangeError);
    const TGLColor4 c = ColorToRGBA(0x336699, 0.25);
    EXPECT_EQ(RGBAToColor(c), 0x336699u) << "the alpha is ignored";
    EXPECT_FLOAT_EQ(c[3], 0.25f);
}

TEST_F(Overlay, LinesAndRectangles)
{
    C->MoveTo(1.0, 2.0);
    C->LineTo(3.0, 4.0);
    EXPECT_EQ(Rec.Calls, QStringList({"begin 1", "v 1 2", "v 3 4", "end"}));
    Rec.Calls.clear();
    C->Rect(10, 10, 20, 30);
    EXPECT_EQ(Rec.Count("begin 1"), 4) << "four separate lines";
    EXPECT_EQ(Rec.Calls.last(), QStringLiteral("end"));
    // The last vertex before the final end is the starting corner, so the four lines close the
    // rectangle.
    EXPECT_EQ(Rec.Calls[Rec.Calls.size() - 2], QStringLiteral("v 10 10"));

    C->Pen()->SetColor(0x00FF00);
    C->Pen()->SetWidth(2.5);
    EXPECT_EQ(C->Pen()->Color(), 0x00FF00u);
    EXPECT_EQ(C->Pen()->Width(), 2.5);
    EXPECT_FLOAT_EQ(Rec.Color[3], 1.f) << "the pen colour is opaque";
}

TEST_F(Overlay, CircleSegmentsAndTinyRadius)
{
    C->Circle(0, 0, 10);
    EXPECT_EQ(Rec.Calls.first(), QStringLiteral("begin 2"));
    EXPECT_EQ(Rec.Count("v "), 11) << "10 segments, the first vertex repeated";
    // The last vertex lies at angle 0 again, where the outline started.
    EXPECT_NEAR(Rec.Vertices.back().x, 10, 1e-5);
    for (const TVector2f &v : Rec.Vertices)
        EXPECT_NEAR(std::hypot(v.x, v.y), 10, 1e-4);

    Rec.Calls.clear();
    // A segment count that follows the radius would not fit an int here, so it has to be limited
    // before the conversion.
    C->Circle(0, 0, 1e30);
    EXPECT_EQ(Rec.Count("v "), TGLCanvas::MaxCircleSegments + 1) << "a huge radius gets the cap, not an error";

    // Zero, tiny, negative and undefined radii all shrink to one point at the centre. NaN compares
    // false with everything, so a plain "less than" test would not catch it.
    for (double r : {0.0, 0.1, -3.0, std::nan("")}) {
        Rec.Calls.clear();
        C->Circle(5, 6, r);
        EXPECT_EQ(Rec.Calls, QStringList({"begin 0", "v 5 6", "end"})) << r;
    }
}

TEST_F(Overlay, CaptureMarkers)
{
    // Half size 3 and line width 1 put the ends of the sides at 50 - 3 - 0.5 = 46.5 and 53.5, so
    // that the corners are filled. Four begins in total mean that an end marker is the bare
    // square.
    C->DrawCaptureRect(50, 50, 3, 1, bptEnd, 0x0000FF, 1);
    EXPECT_EQ(Rec.Count("begin"), 4);
    float minx = 1e9, maxx = -1e9;
    for (const TVector2f &v : Rec.Vertices) {
        minx = std::min(minx, v.x);
        maxx = std::max(maxx, v.x);
    }
    EXPECT_EQ(minx, 46.5f);
    EXPECT_EQ(maxx, 53.5f) << "a 6-pixel square, sides extended by half the width";

    // The second value is the number of lines drawn inside the square, on top of its four sides.
    const std::pair<TBindPointType, int> signs[] = {{bptMiddle, 2}, {bptIntersection, 2}, {bptGrid, 0}, {bptCorner, 0}};
    for (const auto &[type, extra] : signs) {
        Rec.Calls.clear();
        C->DrawCaptureRect(50, 50, 3, 1, type, 0x0000FF, 1);
        EXPECT_EQ(Rec.Count("begin 1"), 4 + extra) << int(type);
    }
    Rec.Calls.clear();
    C->DrawCaptureRect(50, 50, 3, 1, bptCenter, 0x0000FF, 1);
    EXPECT_EQ(Rec.Count("begin 2"), 1);
    EXPECT_EQ(Rec.Count("pointsize 1.5"), 1);
}

TEST_F(Overlay, CoordinateSystemAxes)
{
    DS.DrawCoordinateSystem(IdentityMatrix, 25, 1.5);
    // One width call serves all the axes, while each axis sets its own opaque colour: red, green
    // and blue.
    EXPECT_EQ(Rec.Count("width 1.5"), 1);
    EXPECT_EQ(Rec.Count("color 1 0 0 1"), 1);
    EXPECT_EQ(Rec.Count("color 0 1 0 1"), 1);
    EXPECT_EQ(Rec.Count("color 0 0 1 1"), 1);
    EXPECT_EQ(Rec.Count("begin 1"), 3 + 2 + 2 + 3);
}

TEST_F(Overlay, WithoutTargetNothingIsDrawn)
{
    // The canvas stays usable without a target: drawing and pen changes pass without effect on the
    // recorder, and the position can still be read.
    DS.SetGLTarget(nullptr);
    C->Rect(0, 0, 5, 5);
    C->Circle(0, 0, 3);
    C->Pen()->SetColor(0xFF);
    EXPECT_TRUE(Rec.Calls.isEmpty());
    EXPECT_EQ(C->CurPos().x, 0.f);
}

// --- renderer contract ------------------------------------------------------------------

namespace {
// Reports that a pass is running, so the shared drawing steps go ahead, and logs the state changes
// they make in order.
class TPassRenderer : public TNullRenderer
{
public:
    int Lines = 0;
    QStringList Log;
    bool Rendering() const noexcept override { return true; }
    // Counts vertices, two for each line.
    void DrawLines(const TVectorList &L) override { Lines += L.Count(); }
    void SetColor(uint32_t Color, double T) override { Log << QStringLiteral("color %1 %2").arg(Color, 0, 16).arg(T); }
    void SetPolygonFill(bool Fill) override { Log << (Fill ? "fill" : "outline"); }
    // Kept as real state and not just logged, so that code which reads the depth test before
    // changing it can put it back.
    bool Depth = true;
    void SetDepthTest(bool On) override
    {
        Depth = On;
        Log << (On ? "depth on" : "depth off");
    }
    bool DepthTest() override { return Depth; }
    void SetLineWidth(double W) override
    {
        // The base class still receives the width; the log line comes on top.
        TNullRenderer::SetLineWidth(W);
        Log << QStringLiteral("width %1").arg(W);
    }
};

// Records where the stroke text goes.
class TTextRenderer : public TNullRenderer
{
public:
    // Switched by the test to compare text drawn outside and inside a pass.
    bool InPass = false;
    std::vector<TMatrix4> Glyphs;
    int Strokes = 0;
    bool Rendering() const noexcept override { return InPass; }
    // Receives one matrix per glyph, which carries its place and scale.
    void BeginObject(const TMatrix4 &M, bool, uint32_t) override { Glyphs.push_back(M); }
    void DrawLines(const TVector2fList &L) override { Strokes += L.Count() / 2; }
};

class TFlashProbe : public TTestBox
{
    TV_3D_CLASS(TFlashProbe)
public:
    // Points to a flag outside the object, since the object is gone by the time the flag is read.
    // It must be set before the probe dies, because the destructor writes through it without a
    // check.
    bool *Freed = nullptr;
    ~TFlashProbe() override { *Freed = true; }
};
TV_3D_CLASS_IMPL(TFlashProbe, TTestBox);
} // namespace

TEST(Renderer, StateStack)
{
    TNullRenderer r;
    // PushState returns the state in force, which is the strongest on the stack and not the one
    // just pushed: highlighted outranks selected, and selected outranks normal. Pushing normal
    // over selected therefore still gives selected.
    EXPECT_EQ(r.PushState(rosSelected), rosSelected);
    EXPECT_EQ(r.PushState(rosNormal), rosSelected);
    EXPECT_EQ(r.PushState(rosHighlighted), rosHighlighted);
    EXPECT_EQ(r.PushState(rosSelected), rosHighlighted);
    EXPECT_EQ(r.PushState(rosNormal), rosHighlighted);
    // Five pushes above the bottom entry are undone by five pops.
    for (int i = 0; i < 5; ++i)
        r.PopState();
    EXPECT_EQ(r.StateDepth(), 1);
    r.PopState();
    EXPECT_EQ(r.StateDepth(), 1) << "the bottom entry stays";
    EXPECT_EQ(r.State(), rosNormal);
}

TEST(Renderer, StrokeText)
{
    TTextRenderer r;
    TFont3DSymbol *a = r.Font()->GetSymbol('A');
    a->SetIncX(0.8);
    a->AddLine(0, 0, 0.4f, 1);
    a->AddLine(0.4f, 1, 0.8f, 0);
    EXPECT_EQ(r.TextLength(QString(), 10, M_PI / 2), 0);
    // The advance of 0.8 times the height 10 gives 8. A slant of 45 degrees adds height / tan(45°)
    // = 10, once for the whole text.
    EXPECT_NEAR(r.TextLength(QStringLiteral("A"), 10, M_PI / 2), 8, 1e-12);
    EXPECT_NEAR(r.TextLength(QStringLiteral("A"), 10, M_PI / 4), 8 + 10, 1e-9) << "the slant's overhang";

    r.DrawText({1, 2, 3}, QStringLiteral("AA"), 10, M_PI / 2);
    EXPECT_EQ(r.Strokes, 0) << "nothing outside a pass";
    r.InPass = true;
    r.DrawText({1, 2, 3}, QStringLiteral("AA"), 10, M_PI / 2);
    // Two glyphs of two strokes each. The second starts one advance further, at x 1 + 8 = 9, and
    // the glyph's unit height is scaled to 10, so its top lies at y 2 + 10 = 12.
    EXPECT_EQ(r.Strokes, 4);
    ASSERT_EQ(r.Glyphs.size(), 2u);
    ExpectVec(VectorTransform(ZeroVector, r.Glyphs[0]), {1, 2, 3});
    ExpectVec(VectorTransform(ZeroVector, r.Glyphs[1]), {9, 2, 3});
    ExpectVec(VectorTransform({0, 1, 0}, r.Glyphs[0]), {1, 12, 3});
}

TEST(Renderer, NullMaterialAndSelectedMaterial)
{
    TNullRenderer r;
    EXPECT_EQ(r.NullMaterial()->MaterialName(), QStringLiteral("~$$$Null$$$"));
    EXPECT_TRUE(r.NullMaterial()->ColorUse());
    // 255 is pure red, as red is the low byte.
    EXPECT_EQ(r.NullMaterial()->DiffuseColor(), 255u);
    EXPECT_TRUE(r.DrawNullMaterialAsDefault());
    TMaterial green(QStringLiteral("green"));
    green.SetDiffuseColor(0x00FF00);
    r.SetNullMaterial(&green);
    EXPECT_EQ(r.NullMaterial()->DiffuseColor(), 0x00FF00u);

    TDesigner3D ds;
    TMaterial *mt = ds.MtList()->AddMaterial(QStringLiteral("oak"));
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(ds.Model());
    mesh->NewTriList(mt)->AddRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, false);
    // All edge flags are cleared first, so any flag found later was set by SetSelectedMaterial.
    for (T3DTriangle &t : *mesh->GetTriList(0))
        t.Edge12 = t.Edge23 = t.Edge31 = false;
    ds.Render()->SetSelectedMaterial(mt);
    int flagged = 0;
    for (const T3DTriangle &t : *mesh->GetTriList(0))
        flagged += t.Edge12 + t.Edge23 + t.Edge31;
    // The rectangle is two triangles with six edges; the shared diagonal must stay unflagged.
    EXPECT_EQ(flagged, 4) << "the outline of the lists of that material flagged again";
}

TEST(Renderer, BaseFlashFreesTheBodyAndMakesPlainTextures)
{
    TDesigner3D ds;
    bool freed = false;
    auto body = TObject3D::Create<TFlashProbe>(&ds);
    body->Freed = &freed;
    // Ownership passes to FlashBody. The base renderer has no use for the body and frees it at
    // once, so it must not be touched afterwards.
    ds.Render()->FlashBody(TObject3DPtr(body.release()), 100);
    EXPECT_TRUE(freed);

    std::unique_ptr<TCustomTexture> tex = ds.Render()->AddTexture(QStringLiteral("oak.jpg"), true);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Volume(), -1);
    EXPECT_EQ(tex->Balance(), 2147483647);
}

TEST(Renderer, SelectionTicksAndHighlightPasses)
{
    // Declared before the designer that draws with it, so that it is destroyed after it.
    TPassRenderer r;
    TDesigner3D ds(&r);
    auto *a = TObject3D::CreateOwned<TTestBox>(ds.Model());
    a->SetSelected(true);
    ds.SetBoundingBoxSelection(true);
    r.DrawSelection();
    // Three ticks at each of 8 corners make 24 lines, or 48 vertices.
    EXPECT_EQ(r.Lines, 48) << "24 ticks on the 8 corners";

    r.DrawHighlighted(a, clDefaultColor, 1);
    // The exact list fixes the order: first the filled pass with its colour, then the outline with
    // its own colour and width, both with the depth test off, and the test switched on again at
    // the end.
    EXPECT_EQ(r.Log, QStringList({"color ff00ff 1", "fill", "depth off", "depth off", "outline", "color 20000000 0.25",
                                  "width 2", "depth on"}));
    EXPECT_EQ(r.State(), rosNormal);
    EXPECT_EQ(r.Mode(), rmFill);
    r.Log.clear();
    r.DrawHighlighted(a, clNoColor3D, 0.5);
    EXPECT_EQ(r.Log[0], QStringLiteral("color ff00ff 0.5")) << "no own colour fills in magenta too";
    // Entry 5 is the outline's colour, here a darker magenta than the fill.
    EXPECT_EQ(r.Log[5], QStringLiteral("color 9f009f 0"));
    // The depth test is left as it was found, on or off.
    for (bool before : {true, false}) {
        // Both starting values are tried, since code that simply switched the test on at the end
        // would pass with true alone.
        r.Depth = before;
        r.DrawHighlighted(a, clDefaultColor, 1);
        EXPECT_EQ(r.Depth, before);
    }
}

// --- debug log --------------------------------------------------------------------------

namespace {
QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    // The marker keeps a missing file apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}
} // namespace

TEST(DSLog, OffWithoutTheFile)
{
    QTemporaryDir dir;
    const QString prog = dir.filePath("Editor.exe");
    // The log's name is the program's path without its extension plus "DS.log". An existing file
    // of that name is what turns logging on, and neither InitDSLog nor WriteDSLog creates it.
    InitDSLog(prog);
    EXPECT_FALSE(DSLogEnabled());
    WriteDSLog(QStringLiteral("x"));
    EXPECT_FALSE(QFile::exists(dir.filePath("EditorDS.log")));
    // The log's state is global, so each test closes it to keep it from reaching the next one.
    CloseDSLog();
}

TEST(DSLog, DeletedFileLosesLinesUntilItReturns)
{
    QTemporaryDir dir;
    const QString prog = dir.filePath("Tool");
    const QString log = dir.filePath("ToolDS.log");
    // The temporary QFile creates an empty log and closes it at the end of the statement, before
    // InitDSLog looks for it.
    QFile(log).open(QIODevice::WriteOnly);
    InitDSLog(prog);
    ASSERT_TRUE(DSLogEnabled());
    QFile::remove(log);
    WriteDSLog(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(log)) << "the log is not made again";
    QFile(log).open(QIODevice::WriteOnly);
    // The line reaches the new file, so the log is found by its path at each write and not through
    // a handle kept open. The earlier line was dropped, not saved up for later.
    WriteDSLog(QStringLiteral("kept"));
    EXPECT_EQ(ReadAll(log), QByteArray("kept\r\n"));
    TDesigner3D ds;
    ds.GLWriteLog(QStringLiteral("gl"));
    // GLWriteLog puts a prefix that ends in a colon before the text; only the end of the line is
    // compared.
    EXPECT_TRUE(ReadAll(log).endsWith(":gl\r\n"));
    CloseDSLog();
}
