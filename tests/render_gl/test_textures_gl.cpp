// Textures in a real context (Mesa under Xvfb): a lit quad whose material
// names a picture file, drawn by the renderer through the texture cache (with
// GLU's mipmaps), compared with the golden picture beside this file. And a
// video played by Qt Multimedia into a texture; it runs here rather than with
// the recorded tests because the framework's decoders keep allocations to the
// end of the program, which the leak checker of that suite would report.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLRenderer.h"
#include "render/GLTextures.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>

#include "GLTestContext.h"
#include "GoldenPicture.h"

#include <memory>

namespace {

constexpr int W = 64, H = 48;

struct TQuadHost : IGLRenderHost
{
    void Invalidate() override {}
    bool HandleAllocated() const override { return false; }
    void PaintNow() override {}
    const TGLBackground *Background() const override { return nullptr; }
};

struct GLTextured : ::testing::Test
{
    std::unique_ptr<QOpenGLFramebufferObject> Fbo;
    TGLContextApi GL;
    TQuadHost Host;
    TGLRenderer R{&Host, &GL};
    TGLTextureCache *Cache = new TGLTextureCache(&GL);
    TDesigner3D DS{&R};
    QTemporaryDir Dir;

    static void SetUpTestSuite() { TGLTestContext::Create(); }
    static void TearDownTestSuite() { TGLTestContext::Release(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(TGLTestContext::MakeCurrent());
        Fbo = std::make_unique<QOpenGLFramebufferObject>(W, H, QOpenGLFramebufferObject::Depth);
        ASSERT_TRUE(Fbo->bind());
        R.SetTextures(Cache, true);
        DS.SetWindowSize(W, H);
        R.SetDefaultOptions();
    }
    void TearDown() override
    {
        DS.Model()->Clear();
        DS.MtList()->Clear();
        R.RCDeleting();
        Fbo.reset();
        TGLTestContext::Context->doneCurrent();
    }
};

// Red, green over blue, white.
QImage Quarters(int Side)
{
    QImage img(Side, Side, QImage::Format_RGB32);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            img.setPixel(x, y, y < Side / 2 ? (x < Side / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                            : (x < Side / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    return img;
}

} // namespace

TEST_F(GLTextured, ALitQuadShowsItsMaterialsPictureTopUp)
{
    const QString file = Dir.filePath(QStringLiteral("quarters.png"));
    ASSERT_TRUE(Quarters(64).save(file));
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("picture"));
    mt->SetPath(file);

    // A square in the XY plane facing the viewer; the picture's top at the top.
    auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    TTriangleList *l = m->NewTriList(mt);
    l->AddRect({0, 0, 0}, {100, 0, 0}, {0, 100, 0}, false, false);
    for (T3DTriangle &t : *l) {
        const auto uv = [](const TVector3d &P) { return TVector2f{float(P.x / 100), float(1 - P.y / 100)}; };
        t.TexCoord1 = uv(t.Vertex1);
        t.TexCoord2 = uv(t.Vertex2);
        t.TexCoord3 = uv(t.Vertex3);
    }
    m->SizeChanged();
    DS.ViewAll(-1, false);
    DS.SetDrawMode(dmShade);

    TViewport3D *vp = DS.ActiveViewport();
    GL.Viewport(0, 0, W, H);
    GL.ClearColor(0, 0, 0, 1);
    GL.DepthMask(true);
    GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    R.PrepareView(vp);
    GL.MatrixMode(GL_PROJECTION);
    GL.LoadMatrixd(&vp->Camera()->ProjectionMatrix().M[0][0]);
    GL.MatrixMode(GL_MODELVIEW);
    GL.LoadMatrixd(&vp->Camera()->ModelViewMatrix().M[0][0]);
    R.ApplyLighting(DS.LightList());
    R.DrawScene(false, false, 0);
    R.ResetModelChanged();
    EXPECT_EQ(GL.GetError(), GLenum(GL_NO_ERROR));
    GL.Finish();
    const QImage img = Fbo->toImage().convertToFormat(QImage::Format_RGB32);

    ASSERT_EQ(Cache->Textures().size(), 1u);
    EXPECT_TRUE(Cache->Textures()[0]->IsLoaded());   // used by the view, so kept
    // The quad fills the middle of the view: find its box.
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_LT(x0 + 8, x1);
    ASSERT_LT(y0 + 8, y1);
    const auto at = [&](double fx, double fy) {
        return img.pixel(x0 + int(fx * (x1 - x0)), y0 + int(fy * (y1 - y0)));
    };
    const auto dominant = [](QRgb c) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        if (r > 2 * g && r > 2 * b)
            return 'r';
        if (g > 2 * r && g > 2 * b)
            return 'g';
        if (b > 2 * r && b > 2 * g)
            return 'b';
        return std::min({r, g, b}) > 100 ? 'w' : '?';
    };
    EXPECT_EQ(dominant(at(0.2, 0.2)), 'r');
    EXPECT_EQ(dominant(at(0.8, 0.2)), 'g');
    EXPECT_EQ(dominant(at(0.2, 0.8)), 'b');
    EXPECT_EQ(dominant(at(0.8, 0.8)), 'w');
    ExpectGolden(img, QStringLiteral("textured_quad.png"));
}

namespace {

// An uncompressed AVI of Frames 32-bit frames of Side x Side pixels at 20
// frames a second: the first half red, the second half blue.
bool WriteRawAvi(const QString &FileName, int Side, int Frames)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    const auto tag = [&](const char *T) { s.writeRawData(T, 4); };
    const quint32 frameSize = quint32(Side * Side * 4);
    // Sizes of the lists are patched in once known.
    const auto begin = [&](const char *T, const char *Kind) {
        tag(T);
        const qint64 at = out.size();
        s << quint32(0);
        tag(Kind);
        return at;
    };
    const auto end = [&](qint64 At) {
        const quint32 n = quint32(out.size() - At - 4);
        for (int i = 0; i < 4; ++i)
            out[At + i] = char((n >> (8 * i)) & 0xFF);
    };
    const qint64 riff = begin("RIFF", "AVI ");
    const qint64 hdrl = begin("LIST", "hdrl");
    tag("avih");
    s << quint32(56) << quint32(50000) << frameSize * 20 << quint32(0) << quint32(0x10) << quint32(Frames)
      << quint32(0) << quint32(1) << frameSize << quint32(Side) << quint32(Side) << quint32(0) << quint32(0)
      << quint32(0) << quint32(0);
    const qint64 strl = begin("LIST", "strl");
    tag("strh");
    s << quint32(56);
    tag("vids");
    tag("DIB ");
    s << quint32(0) << quint16(0) << quint16(0) << quint32(0) << quint32(1) << quint32(20) << quint32(0)
      << quint32(Frames) << frameSize << quint32(0xFFFFFFFF) << quint32(0) << quint16(0) << quint16(0)
      << quint16(Side) << quint16(Side);
    tag("strf");
    s << quint32(40) << quint32(40) << qint32(Side) << qint32(Side) << quint16(1) << quint16(32) << quint32(0) << frameSize
      << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    end(strl);
    end(hdrl);
    const qint64 movi = begin("LIST", "movi");
    for (int f = 0; f < Frames; ++f) {
        tag("00db");
        s << frameSize;
        const char bgra[4] = {char(f < Frames / 2 ? 0 : 255), 0, char(f < Frames / 2 ? 255 : 0), char(255)};
        for (int i = 0; i < Side * Side; ++i)
            s.writeRawData(bgra, 4);
    }
    end(movi);
    end(riff);
    QFile file(FileName);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

} // namespace

TEST(GLVideoTexture, QtMultimediaPlaysAVideoIntoATextureInALoop)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(WriteRawAvi(clip, 32, 6));
    TGLRecorder gl;
    TGLTextureCache cache(&gl);
    // A file that is no video becomes a still picture at once.
    const QString junk = dir.filePath(QStringLiteral("junk.avi"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, 'x'));
    }
    auto still = cache.Load(junk, false);
    EXPECT_FALSE(dynamic_cast<TGLAviTexture &>(*static_cast<TGLTextureAdapter &>(*still).Texture()).IsAviOpen());

    // Frames may be converted with a GL context of Qt's own; a view's context
    // current on this thread stays current.
    TGLTestContext::Create();
    ASSERT_TRUE(TGLTestContext::MakeCurrent());
    auto video = cache.Load(clip, false);
    auto &ref = static_cast<TGLTextureAdapter &>(*video);
    ASSERT_TRUE(dynamic_cast<TGLAviTexture &>(*ref.Texture()).IsAviOpen());
    // Red, then blue, then red again as the video starts over. The decoder
    // runs at the clip's own pace on a thread of its own, which a loaded
    // machine may starve for seconds: the wait ends on the third colour, and
    // its limit only stops a player that never loops.
    QString seen;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 40000 && !seen.endsWith(QLatin1String("rbr"))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        gl.LastTexPixels.clear();
        ref.NextFrame();
        if (gl.LastTexPixels.size() < 3)
            continue;
        const auto *p = reinterpret_cast<const uint8_t *>(gl.LastTexPixels.constData());
        const QChar c = p[0] > 200 && p[2] < 50   ? QLatin1Char('r')
                        : p[2] > 200 && p[0] < 50 ? QLatin1Char('b')
                                                  : QLatin1Char('?');
        if (!seen.endsWith(c))
            seen += c;
    }
    EXPECT_TRUE(seen.endsWith(QLatin1String("rbr"))) << seen.toStdString();
    EXPECT_EQ(gl.Count("TexImage2D(GL_TEXTURE_2D,0,GL_RGB,32,32"), 1);
    EXPECT_GT(gl.Count("TexSubImage2D(GL_TEXTURE_2D,0,0,0,32,32"), 0);
    EXPECT_TRUE(cache.HasAnimatedTextures());
    EXPECT_EQ(QOpenGLContext::currentContext(), TGLTestContext::Context.get());
    video.reset();
    TGLTestContext::Context->doneCurrent();
    TGLTestContext::Release();
}
