// The outline text manager against a recording GL: what one glyph's list
// holds, how text is drawn and measured, and what unbinding leaves behind.
#include "render/GLApi.h"
#include "render/GLTextManager.h"

#include <gtest/gtest.h>

namespace {

int CountCalls(const QStringList &Calls, const QString &Prefix)
{
    int n = 0;
    for (const QString &c : Calls)
        n += c.startsWith(Prefix);
    return n;
}

} // namespace

TEST(GLTextManager, GlyphListsAreExtrudedOutlinesBuiltOnce)
{
    TGLRecorder gl;
    TGLTextManager m;
    m.CreateRC(&gl);
    const TGLTextManager::TGlyph &g = m.Glyph('O');
    ASSERT_NE(g.List, 0u);
    EXPECT_GT(g.IncX, 0.3f);
    EXPECT_GT(g.BlackBoxX, 0.3f);
    EXPECT_EQ(g.IncY, 0.f);
    // Two faces of triangles and the side quads of both outlines of "O".
    const int vertices = CountCalls(gl.Calls, QStringLiteral("Vertex("));
    EXPECT_GT(vertices, 100);
    EXPECT_EQ(CountCalls(gl.Calls, QStringLiteral("NewList")), 1);
    EXPECT_EQ(gl.BeginDepth, 0);

    gl.Calls.clear();
    m.TextOut(QStringLiteral("OO"));
    EXPECT_EQ(CountCalls(gl.Calls, QStringLiteral("NewList")), 0);
    EXPECT_EQ(CountCalls(gl.Calls, QStringLiteral("CallList")), 2);
    EXPECT_EQ(gl.MatrixDepth, 0);
    EXPECT_EQ(gl.AttribDepth, 0);

    // A face name change drops every list; unbinding leaves none.
    m.SetFontName(QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(gl.LiveLists.empty());
    m.Glyph('O');
    EXPECT_EQ(gl.LiveLists.size(), 1u);
    m.DeleteRC();
    EXPECT_TRUE(gl.LiveLists.empty());
    EXPECT_FALSE(m.Bound());
}

TEST(GLTextManager, CyrillicTextMeasuresTheGlyphsItDraws)
{
    TGLRecorder gl;
    TGLTextManager m;
    m.CreateRC(&gl);
    const QString text = QStringLiteral("Дверь");
    // Every letter has faces of its own.
    for (char b : UnicodeToAnsi(text)) {
        gl.Calls.clear();
        m.Glyph(uint8_t(b));
        EXPECT_GT(CountCalls(gl.Calls, QStringLiteral("Vertex(")), 30) << int(uint8_t(b));
    }
    const TVector2f s = m.TextSize(text);
    gl.Calls.clear();
    m.TextOut(text, 10, 20, 5, 30);
    // The same five single-byte glyphs, already built by the measurement.
    EXPECT_EQ(CountCalls(gl.Calls, QStringLiteral("CallList")), 5);
    EXPECT_EQ(CountCalls(gl.Calls, QStringLiteral("NewList")), 0);
    float sum = 0;
    for (char b : UnicodeToAnsi(text))
        sum += m.Glyph(uint8_t(b)).IncX;
    EXPECT_FLOAT_EQ(s.x, sum);
    EXPECT_EQ(m.TextSize(QString()).x, 0.f);
}
