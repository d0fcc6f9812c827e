/*
 * Turns characters of a Qt font into OpenGL display lists and draws strings by calling those lists
 * in turn. CreateRC must bind the manager first; Glyph then builds a list through BuildGlyph when
 * a code is first asked for and keeps it in FGlyphs until DeleteRC. TextOut and TextSize both go
 * through Glyph, so measuring a string can also build lists. Each list ends by moving the matrix
 * on, which is what sets the next character beside the last.
 */
#include "render/GLTextManager.h"

#include "kernel3d/GLUTriangulator.h"
#include "render/GLApi.h"

#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>

#include <GL/glu.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

// The height the glyph outlines are taken at; they are then scaled to the
// em square, so this only sets how finely curves are flattened.
constexpr int kOutlinePixelSize = 28;
// Largest deviation of a flattened curve from the outline, in em units.
constexpr double kOutlineDeviation = 0.003;

// Collects the triangles GLU makes of one glyph face.
class TFaceSink : public IGLUTessSink
{
public:
    std::vector<TVector3d> Triangles;
    std::deque<TVector3d> Combined;   // addresses stay valid while the deque grows at its end

    void TessVertex(const TVector3d *Point) override { Triangles.push_back(*Point); }
    void TessEdgeFlag(bool) override {}
    const TVector3d *TessCombine(const double Coords[3]) override
    {
        Combined.emplace_back(Coords[0], Coords[1], Coords[2]);
        return &Combined.back();
    }
};

// Shoelace formula: positive for a counter-clockwise contour with y up, negative for a clockwise
// one, 0 for an empty one. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
double SignedArea(const std::vector<TVector3d> &C)
{
    double a = 0;
    for (size_t i = 0, n = C.size(); i < n; ++i) {
        const TVector3d &p = C[i], &q = C[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

} // namespace

TGLTextManager::TGLTextManager() = default;

TGLTextManager::~TGLTextManager()
{
    DeleteRC();
}

void TGLTextManager::SetFontName(const QString &Value)
{
    FFontName = Value;
    if (FGL)
        CreateRC(FGL);
}

QString TGLTextManager::ActualFamily() const
{
    return FFont ? QFontInfo(*FFont).family() : QString();
}

void TGLTextManager::CreateRC(TGLApi *GL)
{
    // DeleteRC clears FGL, yet SetFontName can pass FGL itself, as GL is a copy of the pointer.
    // The old lists are deleted through the old binding before the new one is set.
    DeleteRC();
    if (FFontName.size() > MaxFaceNameLength)
        throw EText3DError(Format("Font name \"%s\" is longer than %d characters", FFontName, MaxFaceNameLength));
    // A missing face falls back on an installed one through the platform's font matching.
    FFont = std::make_unique<QFont>(FFontName);
    FFont->setPixelSize(kOutlinePixelSize);
    FFont->setWeight(QFont::Normal);
    FFont->setStyleStrategy(QFont::PreferOutline);
    FGL = GL;
}

void TGLTextManager::DeleteRC()
{
    if (FGL)
        for (TGlyph &g : FGlyphs) {
            if (g.List)
                FGL->DeleteLists(g.List, 1);
            g = TGlyph{};
        }
    FGL = nullptr;
    FFont.reset();
}

const TGLTextManager::TGlyph &TGLTextManager::Glyph(int C)
{
    if (!FGL)
        throw EText3DError(QStringLiteral("Rendering context not available"));
    if (C < 0 || C > 255)
        throw EText3DError(QStringLiteral("Char index out of bounds"));
    TGlyph &g = FGlyphs[size_t(C)];
    // A list of 0 means not built. A failed build leaves it 0, so the next request tries again.
    if (!g.List)
        BuildGlyph(C, g);
    return g;
}

void TGLTextManager::BuildGlyph(int C, TGlyph &G)
{
    const QString ch = AnsiToUnicode(QByteArray(1, char(C)));
    const QRawFont raw = QRawFont::fromFont(*FFont);
    const QList<quint32> idx = raw.isValid() ? raw.glyphIndexesForString(ch) : QList<quint32>();
    if (idx.size() != 1)
        throw EText3DError(QStringLiteral("Can not create font polygons"));
    const double em = 1.0 / kOutlinePixelSize;
    // y up, em units.
    QTransform toEm(em, 0, 0, -em, 0, 0);
    // One em is 28 pixels and Qt's y points down, so the pixel position (14, -21) becomes (0.5,
    // 0.75).
    const QPainterPath path = toEm.map(raw.pathForGlyph(idx[0]));
    const QList<QPointF> adv = raw.advancesForGlyphIndexes(idx);
    const QRectF box = path.boundingRect();

    std::vector<std::vector<TVector3d>> contours;
    double total = 0;
    for (const QPolygonF &poly : path.toSubpathPolygons()) {
        std::vector<TVector3d> c;
        // Points within 0.00075 em of the last one kept (|dx| + |dy|) are dropped, because a side
        // of no length has no direction for its normal.
        for (const QPointF &p : poly)
            if (c.empty() || std::abs(c.back().x - p.x()) + std::abs(c.back().y - p.y()) > kOutlineDeviation / 4)
                c.emplace_back(p.x(), p.y(), 0);
        // The contour is closed by wrapping round, so a last point that repeats the first would
        // make such a side too.
        while (c.size() > 1 && std::abs(c.back().x - c.front().x) + std::abs(c.back().y - c.front().y) <= kOutlineDeviation / 4)
            c.pop_back();
        if (c.size() >= 3) {
            // Holes wind against the outer outlines and enclose less, so the sign of the sum tells
            // the winding of the outer ones.
            total += SignedArea(c);
            contours.push_back(std::move(c));
        }
    }

    TFaceSink sink;
    // A blank such as the space has no contours; its list then holds no faces or sides, only the
    // advance.
    if (!contours.empty()) {
        GLUtesselator *tess = NewDesignerTesselator();
        if (!tess)
            throw EText3DError(QStringLiteral("Can not create font polygons"));
        // Glyph outlines are filled by the non-zero rule.
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
        gluTessNormal(tess, 0, 0, 1);
        gluTessBeginPolygon(tess, static_cast<IGLUTessSink *>(&sink));
        for (auto &c : contours) {
            gluTessBeginContour(tess);
            // GLU keeps the address of each point until gluTessEndPolygon, so the contours must
            // not grow or move from here on.
            for (TVector3d &p : c)
                gluTessVertex(tess, p.V, &p);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        FreeDesignerTesselator(tess);
    }

    TGLApi &gl = *FGL;
    const GLuint list = gl.GenLists(1);
    if (!list)
        throw EText3DError(QStringLiteral("Can not create font polygons"));
    gl.NewList(list, GL_COMPILE);
    gl.Begin(GL_TRIANGLES);
    // The face towards +z, wound as GLU made it; the back one unit behind, reversed.
    gl.Normal3d(0, 0, 1);
    for (size_t i = 0; i + 2 < sink.Triangles.size(); i += 3) {
        // GLU keeps the winding of the normal given: counter-clockwise seen from +z.
        for (int k = 0; k < 3; ++k)
            gl.Vertex3d(sink.Triangles[i + k].x, sink.Triangles[i + k].y, 0);
    }
    gl.Normal3d(0, 0, -1);
    for (size_t i = 0; i + 2 < sink.Triangles.size(); i += 3)
        for (int k = 2; k >= 0; --k)
            gl.Vertex3d(sink.Triangles[i + k].x, sink.Triangles[i + k].y, -1);
    gl.End();
    // The sides, facing away from the filled side of each outline.
    const double turn = total >= 0 ? 1 : -1;
    gl.Begin(GL_QUADS);
    for (const auto &c : contours)
        for (size_t i = 0, n = c.size(); i < n; ++i) {
            const TVector3d &p = c[i], &q = c[(i + 1) % n];
            // On a counter-clockwise outline the side from (0,0) to (1,0) gets (0,-1), away from
            // the fill; turn flips this when the outer outlines run clockwise. Holes run the other
            // way, so their normals point into the hole.
            const TVector3d nrm = TVector3d((q.y - p.y) * turn, (p.x - q.x) * turn, 0).NormalizeVec();
            gl.Normal3d(nrm.x, nrm.y, 0);
            gl.Vertex3d(p.x, p.y, 0);
            gl.Vertex3d(p.x, p.y, -1);
            gl.Vertex3d(q.x, q.y, -1);
            gl.Vertex3d(q.x, q.y, 0);
        }
    gl.End();
    const double incX = adv.isEmpty() ? 0 : adv[0].x() * em;
    gl.Translated(incX, 0, 0);
    gl.EndList();

    G.List = list;
    G.BlackBoxX = float(box.width());
    G.BlackBoxY = float(box.height());
    G.OriginX = float(box.left());
    // QRectF::bottom is the larger y, which with y up is the upper edge of the box.
    G.OriginY = float(box.bottom());
    G.IncX = float(incX);
    G.IncY = 0;
}

void TGLTextManager::TextOut(const QString &Text)
{
    if (Text.isEmpty())
        return;
    if (!FGL)
        throw EText3DError(QStringLiteral("Rendering context not available"));
    TGLApi &gl = *FGL;
    gl.PushAttrib(GL_ALL_ATTRIB_BITS);
    gl.PushMatrix();
    try {
        // Glyphs are one unit deep, so FFontExtrusion is the depth itself: 0.1 gives z from 0 to
        // -0.1.
        gl.Scaled(FFontSize, FFontSize, FFontExtrusion);
        // char may be signed; the cast turns byte 0xE9 into 233 and not -23, which Glyph would
        // refuse.
        for (const char b : UnicodeToAnsi(Text))
            gl.CallList(Glyph(uint8_t(b)).List);
    } catch (...) {
        gl.PopMatrix();
        gl.PopAttrib();
        throw;
    }
    gl.PopMatrix();
    gl.PopAttrib();
}

void TGLTextManager::TextOut(const QString &Text, double X, double Y, double Size, double Angle)
{
    if (!FGL)
        throw EText3DError(QStringLiteral("Rendering context not available"));
    TGLApi &gl = *FGL;
    gl.PushMatrix();
    try {
        gl.Translated(X, Y - Size, 0);
        gl.Scaled(Size, -Size, 1);
        // Vertices meet these steps in reverse: turned first, then scaled, then moved. The inner
        // TextOut multiplies FFontSize in as well.
        gl.Rotated(Angle, 0, 0, 1);
        TextOut(Text);
    } catch (...) {
        gl.PopMatrix();
        throw;
    }
    gl.PopMatrix();
}

TVector2f TGLTextManager::TextSize(const QString &Text)
{
    TVector2f r{0, 0};
    for (const char b : UnicodeToAnsi(Text)) {
        const TGlyph &g = Glyph(uint8_t(b));
        r.x += g.IncX;
        r.y = std::max(r.y, g.IncY);
    }
    return r;
}
