// The texture cache, its textures and video textures against the call
// recorder; videos come from a fake source with a clock of the test's own.
#include "render/GLApi.h"
#include "render/GLContext.h"
#include "render/GLTextures.h"
#include "render/VideoSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixture joins a texture cache to a recording GL object, a tick count the tests set by hand and
// a factory for fake videos. Most tests save small pictures to a temporary folder, load them
// through the cache, and then check the recorded calls, the last uploaded pixels or the live GL
// names. The adapters returned by a load keep the textures in use, so the scope of a test's local
// variables decides when a texture is freed. Settings that shape a load, such as sampling or a
// failing video, have to be made before it.
const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), White = qRgb(255, 255, 255);

// A picture of four plain quarters: red, green over blue, white.
QImage Quarters(int W, int H)
{
    // The new image's memory is not initialised, which is fine only because the loops below set
    // each pixel.
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            img.setPixel(x, y, y < H / 2 ? (x < W / 2 ? Red : Green) : (x < W / 2 ? Blue : White));
    return img;
}

QRgb PixelOf(const QByteArray &Rgb, int Width, int X, int Y)
{
    // Rows are packed without padding at three bytes a pixel: with Width 256, pixel (5, 60) starts
    // at byte (60 * 256 + 5) * 3 = 46095. Nothing is checked here, so the caller must keep X and Y
    // inside the picture.
    const auto *p = reinterpret_cast<const uint8_t *>(Rgb.constData()) + (Y * Width + X) * 3;
    return qRgb(p[0], p[1], p[2]);
}

// Stands in for a decoder: a test sets the public fields to choose what the source answers, and
// reads them back to see what the texture asked of it.
class TFakeVideo : public IVideoSource
{
public:
    // FailOpen makes Open throw, while FailLater lets it succeed and shows up only when Failed is
    // asked.
    bool FailOpen = false, FailLater = false, Audio = true;
    QString Opened;
    bool Closed = false;
    int Rewinds = 0;
    QImage Frame;
    double Vol = 0, Bal = 0;

    void Open(const QString &FileName) override
    {
        // Throwing before the name is stored leaves Opened empty after a failed open.
        if (FailOpen)
            throw EDirectShowError(EDirectShowError::VFW_E_INVALIDMEDIATYPE);
        Opened = FileName;
    }
    void Close() override { Closed = true; }
    bool Failed() const override { return FailLater; }
    // A null Frame, the initial state, means nothing is decoded yet; FrameSize is then 0 by 0.
    QImage CurrentFrame() override { return Frame; }
    QSize FrameSize() const override { return Frame.size(); }
    void Rewind() override { ++Rewinds; }
    bool HasAudio() const override { return Audio; }
    double Volume() const override { return Vol; }
    void SetVolume(double V) override { Vol = V; }
    double Balance() const override { return Bal; }
    void SetBalance(double V) override { Bal = V; }
    // Lets a test announce the end of the video, since no playback runs that could reach it.
    void End() { NotifyEnd(); }
};

struct Textures : ::testing::Test
{
    QTemporaryDir Dir;
    TGLRecorder GL;
    // Declared after GL, so it is destroyed first and the recorder it points to is still there
    // while it cleans up.
    TGLTextureCache Cache{&GL};
    // The cache reads this through the tick source on each call, so adding to it moves time on
    // without waiting.
    uint32_t Now = 1000;
    TFakeVideo *Video = nullptr;   // the newest fake source
    int SourcesMade = 0;
    // What the next fake source is told before the texture opens it.
    bool NextFailsToOpen = false;

    // Both hooks are installed before a test body runs, so loads through Cache meet neither the
    // real clock nor a real decoder.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Cache.SetTickSource([this] { return Now; });
        Cache.SetVideoSourceFactory([this] {
            auto v = std::make_unique<TFakeVideo>();
            v->FailOpen = NextFailsToOpen;
            // Ownership leaves with the returned pointer; this plain one stays valid only as long
            // as the texture keeps the source.
            Video = v.get();
            ++SourcesMade;
            return v;
        });
    }
    // Uses EXPECT_TRUE because a fatal assertion cannot stand in a function that returns a value;
    // a failed save is reported and the test goes on. PNG is lossless, so the exact colours can be
    // compared after loading.
    QString Save(const QImage &Img, const QString &Name)
    {
        const QString path = Dir.filePath(Name);
        EXPECT_TRUE(Img.save(path, "PNG"));
        return path;
    }
    // The cast is unchecked: A must hold an adapter that came from a texture cache.
    static TGLTexture *Tex(const std::unique_ptr<TCustomTexture> &A)
    {
        return static_cast<TGLTextureAdapter *>(A.get())->Texture();
    }
};

} // namespace

// Sides are rounded down to a power of two, so 1023 gives 512 and 65 gives 64. The limit caps the
// result, as 3000 gives 1024, and sizes below 4, zero and negative ones included, give 4.
TEST(TextureSide, PowerOfTwoBetweenFourAndTheLimit)
{
    const struct
    {
        int Size, Limit, Side;
    } cases[] = {{100, 1024, 64}, {3, 1024, 4}, {3000, 1024, 1024}, {64, 1024, 64},   {65, 1024, 64},
                 {1023, 1024, 512}, {0, 1024, 4}, {-5, 1024, 4},   {640, 512, 512}, {480, 512, 256}};
    for (const auto &c : cases)
        EXPECT_EQ(TGLTexture::TextureSide(c.Size, c.Limit), c.Side) << c.Size << " " << c.Limit;
}

TEST_F(Textures, PicturesAreFittedToPowerOfTwoSidesAndTiledAsFourMirroredCopies)
{
    const QString file = Save(Quarters(300, 100), QStringLiteral("q.png"));
    // Bilinear sampling uploads with TexImage2D, the call searched for below; trilinear would go
    // through Build2DMipmaps.
    Cache.SetSampling(tsBilinear);

    auto plain = Cache.Load(file, false);
    EXPECT_EQ(GL.Calls.filter("TexImage2D").last(), "TexImage2D(GL_TEXTURE_2D,0,GL_RGB,256,64,0,GL_RGB,GL_UNSIGNED_BYTE)");
    // Copied now, because the tiled load below replaces the recorder's last pixels.
    const QByteArray p = GL.LastTexPixels;
    ASSERT_EQ(p.size(), 256 * 64 * 3);
    // Rows from the top, R G B.
    EXPECT_EQ(PixelOf(p, 256, 5, 5), Red);
    // The samples lie well away from the borders between the quarters, at column 128 and row 32,
    // where scaling could blend two colours.
    EXPECT_EQ(PixelOf(p, 256, 250, 5), Green);
    EXPECT_EQ(PixelOf(p, 256, 5, 60), Blue);
    EXPECT_EQ(PixelOf(p, 256, 250, 60), White);

    // Tiling doubles each fitted side: 300 by 100 is fitted to 256 by 64, and four copies make 512
    // by 128.
    auto tiled = Cache.Load(file, true);
    EXPECT_EQ(GL.Calls.filter("TexImage2D").last(), "TexImage2D(GL_TEXTURE_2D,0,GL_RGB,512,128,0,GL_RGB,GL_UNSIGNED_BYTE)");
    EXPECT_EQ(Tex(tiled)->ImageWidth(), 512);
    EXPECT_EQ(Tex(tiled)->ImageHeight(), 128);
    const QByteArray t = GL.LastTexPixels;
    ASSERT_EQ(t.size(), 512 * 128 * 3);
    // The picture in the top left quarter, its mirrors in the others: the
    // picture's right side meets its mirror at the middle.
    EXPECT_EQ(PixelOf(t, 512, 3, 3), Red);
    EXPECT_EQ(PixelOf(t, 512, 250, 3), Green);
    // Column 261 mirrors column 511 - 261 = 250, so it is green too.
    EXPECT_EQ(PixelOf(t, 512, 261, 3), Green);
    EXPECT_EQ(PixelOf(t, 512, 508, 3), Red);
    EXPECT_EQ(PixelOf(t, 512, 3, 60), Blue);
    // Row 67 mirrors row 127 - 67 = 60, so it stays blue across the middle.
    EXPECT_EQ(PixelOf(t, 512, 3, 67), Blue);
    EXPECT_EQ(PixelOf(t, 512, 3, 124), Red);
    EXPECT_EQ(PixelOf(t, 512, 508, 124), Red);
    // Counted and checked once, so that a broken mirror gives one failure and not up to 65536.
    int asymmetric = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 512; ++x) {
            const QRgb c = PixelOf(t, 512, x, y);
            asymmetric += c != PixelOf(t, 512, 511 - x, y) || c != PixelOf(t, 512, x, 127 - y);
        }
    EXPECT_EQ(asymmetric, 0);
}

TEST_F(Textures, OneTexturePerFileAndTilingWithExactNames)
{
    const QString file = Save(Quarters(8, 8), QStringLiteral("wood.png"));
    auto a = Cache.Load(file, false);
    auto b = Cache.Load(file, false);
    EXPECT_EQ(Tex(a), Tex(b));
    EXPECT_EQ(Tex(a)->UsageCount(), 2);
    // The second load made no GL name; it only raised the usage count.
    EXPECT_EQ(GL.Count("GenTextures"), 1);

    auto tiled = Cache.Load(file, true);
    // Names are compared with their case. Even where the file system opens the same file for both
    // spellings, this load gets its own texture.
    auto upper = Cache.Load(Dir.filePath(QStringLiteral("WOOD.png")), false);
    EXPECT_NE(Tex(tiled), Tex(a));
    EXPECT_NE(Tex(upper), Tex(a));

    // Bitmaps are never shared, not even with a file texture of no name.
    auto bmp1 = Cache.Load(Quarters(8, 8), false);
    auto bmp2 = Cache.Load(Quarters(8, 8), false);
    auto noName = Cache.Load(QString(), false);
    EXPECT_NE(Tex(bmp1), Tex(bmp2));
    EXPECT_NE(Tex(noName), Tex(bmp1));
    // Seven adapters but six textures, since a and b share one.
    EXPECT_EQ(Cache.Textures().size(), 6u);
}

TEST_F(Textures, FiltersFollowTheSampling)
{
    const QString file = Save(Quarters(16, 16), QStringLiteral("s.png"));
    const struct
    {
        TGLTextureSampling Sampling;
        const char *Min, *Mag, *Upload;
    } cases[] = {
        {tsNone, "GL_NEAREST", "GL_NEAREST", "TexImage2D(GL_TEXTURE_2D,0,GL_RGB,16,16,0,GL_RGB,GL_UNSIGNED_BYTE)"},
        {tsBilinear, "GL_LINEAR", "GL_LINEAR", "TexImage2D(GL_TEXTURE_2D,0,GL_RGB,16,16,0,GL_RGB,GL_UNSIGNED_BYTE)"},
        {tsTrilinear, "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR", "Build2DMipmaps(GL_TEXTURE_2D,3,16,16,GL_RGB,GL_UNSIGNED_BYTE)"},
    };
    // The adapter dies at the end of each pass and frees its texture. Were it kept, the next load
    // of the same file could share that texture and record no upload.
    for (const auto &c : cases) {
        Cache.SetSampling(c.Sampling);
        GL.ClearCalls();
        auto a = Cache.Load(file, false);
        // The whole list is compared, so the order counts too: the parameters and the upload act
        // on the bound texture and must follow the bind.
        EXPECT_EQ(GL.Calls, QStringList({"GenTextures(1)",
                                         QStringLiteral("BindTexture(GL_TEXTURE_2D,%1)").arg(Tex(a)->GLID()),
                                         QStringLiteral("TexParameter(GL_TEXTURE_2D,GL_TEXTURE_MIN_FILTER,%1)").arg(c.Min),
                                         QStringLiteral("TexParameter(GL_TEXTURE_2D,GL_TEXTURE_MAG_FILTER,%1)").arg(c.Mag),
                                         "TexParameter(GL_TEXTURE_2D,GL_TEXTURE_WRAP_S,GL_REPEAT)",
                                         "TexParameter(GL_TEXTURE_2D,GL_TEXTURE_WRAP_T,GL_REPEAT)", c.Upload}));
    }
}

TEST_F(Textures, ADifferentDefaultTextureUnloadsAllAndIsUsedOnReload)
{
    const QString def = Save(Quarters(40, 20), QStringLiteral("def.png"));
    auto missing = Cache.Load(Dir.filePath(QStringLiteral("gone.png")), false);
    EXPECT_EQ(Tex(missing)->ImageWidth(), 64);   // the program's default picture

    // Naming no default here leaves the loaded texture alone, in contrast to the change to def
    // below.
    Cache.SetDefaultTexture(QString());
    EXPECT_TRUE(Tex(missing)->IsLoaded());
    EXPECT_EQ(GL.Count("DeleteTextures"), 0);

    Cache.SetDefaultTexture(def);
    EXPECT_FALSE(Tex(missing)->IsLoaded());
    EXPECT_TRUE(GL.LiveTextures.empty());
    Cache.SetDefaultTexture(def);
    // Changing the default only unloads; the new picture appears once the texture is loaded again.
    static_cast<TGLTextureAdapter *>(missing.get())->Reload();
    // The 40 by 20 default is fitted to 32 by 16, which tells it from the 64 by 64 built-in one.
    EXPECT_EQ(Tex(missing)->ImageWidth(), 32);
    EXPECT_EQ(Tex(missing)->ImageHeight(), 16);
}

TEST_F(Textures, TheLastAdapterFreesTheTextureAndTakesItOutOfTheCache)
{
    const QString file = Save(Quarters(8, 8), QStringLiteral("a.png"));
    auto a = Cache.Load(file, false);
    auto b = Cache.Load(file, false);
    // Each adapter counts as one use. The texture must survive this reset because b still holds
    // it.
    a.reset();
    ASSERT_EQ(Cache.Textures().size(), 1u);
    EXPECT_EQ(Cache.Textures()[0]->UsageCount(), 1);
    EXPECT_FALSE(GL.LiveTextures.empty());
    b.reset();
    EXPECT_TRUE(Cache.Textures().empty());
    EXPECT_TRUE(GL.LiveTextures.empty());
}

TEST_F(Textures, UseMarksKeepTexturesOfTheLastViewInVideoMemory)
{
    auto a = Cache.Load(Save(Quarters(8, 8), QStringLiteral("a.png")), false);
    auto b = Cache.Load(Save(Quarters(8, 8), QStringLiteral("b.png")), false);
    // Cleared first, so that the mark set on a is the only one UnloadUnused finds.
    Cache.ClearUseMarks();
    static_cast<TGLTextureRef *>(a.get())->MarkUsed();
    Cache.UnloadUnused();
    EXPECT_TRUE(Tex(a)->IsLoaded());
    EXPECT_FALSE(Tex(b)->IsLoaded());
    // Takes a out of video memory as well, although it is marked and its adapter is still held.
    Cache.UnloadAll();
    EXPECT_TRUE(GL.LiveTextures.empty());
}

TEST_F(Textures, UnreadablePicturesFallBackInOrder)
{
    const QString def = Save(Quarters(40, 20), QStringLiteral("def.png"));
    const QString own = Save(Quarters(10, 30), QStringLiteral("own.png"));
    const QString gone = Dir.filePath(QStringLiteral("gone.png"));
    const QString broken = Dir.filePath(QStringLiteral("broken.png"));
    {
        // The inner block closes the file, so its text is written out before the picture loader
        // reads it. Unlike gone.png, this file exists but cannot be decoded.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // The sizes tell which picture was chosen, as LoadPicture returns it unscaled. An unknown
    // resource gives the 200 by 50 notice even when a default is named, while a missing or broken
    // file gives the default.
    const struct
    {
        QString File, Default;
        QSize Size;
    } cases[] = {
        {own, def, {10, 30}},
        {gone, def, {40, 20}},
        {broken, def, {40, 20}},
        {QString(), def, {40, 20}},
        {gone, QString(), {64, 64}},       // the resource "DEFTEXTURE"
        {gone, gone, {64, 64}},
        {QStringLiteral("res:DEFTEXTURE"), QString(), {64, 64}},
        {QStringLiteral("res:DEFres:TEXTURE"), QString(), {64, 64}},
        {QStringLiteral("res:NOSUCH"), def, {200, 50}},   // "Texture not found"
        {QStringLiteral("RES:DEFTEXTURE"), def, {40, 20}},   // a file name
    };
    for (const auto &c : cases)
        EXPECT_EQ(TGLTexture::LoadPicture(c.File, c.Default).size(), c.Size) << c.File.toStdString();

    int w = 0, h = 0;
    std::vector<uint8_t> data;
    Cache.SetDefaultTexture(def);
    // The missing file falls back to def, 40 by 20, which is fitted to 32 by 16 and doubled by
    // tiling to 64 by 32.
    EXPECT_TRUE(Cache.GetTextureData(gone, true, w, h, data));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(data.size(), 64u * 32 * 3);
}

TEST_F(Textures, VideosAreKnownByTheirExactExtension)
{
    // Case is ignored, but the whole text after the last dot must match. A dot in a folder name
    // does no harm, and a name without a dot is no video.
    const struct
    {
        const char *Name;
        bool Video;
    } cases[] = {{"a.avi", true},  {"b.WMV", true},       {"c.Mpg", true},  {"/x/y.z/d.mpg", true},
                 {"a.mp", false},  {"a.av", false},       {"a.avi.png", false}, {"noext", false},
                 {"a.", false},    {"a.mpeg", false},     {"avi", false}};
    for (const auto &c : cases)
        EXPECT_EQ(TGLTextureCache::IsVideoFile(QString::fromLatin1(c.Name)), c.Video) << c.Name;

    // Neither clip exists on disk: the kind of texture is chosen from the name alone.
    auto v = Cache.Load(Dir.filePath(QStringLiteral("clip.MPG")), false);
    EXPECT_NE(dynamic_cast<TGLAviTexture *>(Tex(v)), nullptr);
    auto s = Cache.Load(Dir.filePath(QStringLiteral("clip.mp")), false);
    EXPECT_EQ(dynamic_cast<TGLAviTexture *>(Tex(s)), nullptr);
}

TEST_F(Textures, AVideoUploadsAFullFrameFirstThenSubImagesEvery50ms)
{
    // Far above the frame's size, so the 512 by 256 upload comes from rounding 640 and 480 down
    // and not from this limit.
    GL.MaxTextureSize = 4096;
    auto a = Cache.Load(Dir.filePath(QStringLiteral("clip.avi")), true);
    auto *avi = dynamic_cast<TGLAviTexture *>(Tex(a));
    ASSERT_NE(avi, nullptr);
    ASSERT_TRUE(avi->IsAviOpen());
    // Tiling was asked for, but a video texture does not take it on.
    EXPECT_FALSE(avi->Tile());
    EXPECT_TRUE(Cache.HasAnimatedTextures());
    // A name without picture until the first frame.
    EXPECT_EQ(GL.Calls, QStringList({"GenTextures(1)", "BindTexture(GL_TEXTURE_2D,1)",
                                     "TexParameter(GL_TEXTURE_2D,GL_TEXTURE_MIN_FILTER,GL_LINEAR)",
                                     "TexParameter(GL_TEXTURE_2D,GL_TEXTURE_MAG_FILTER,GL_LINEAR)",
                                     "TexParameter(GL_TEXTURE_2D,GL_TEXTURE_WRAP_S,GL_REPEAT)",
                                     "TexParameter(GL_TEXTURE_2D,GL_TEXTURE_WRAP_T,GL_REPEAT)"}));
    auto *ref = static_cast<TGLTextureRef *>(a.get());
    GL.ClearCalls();
    ref->NextFrame();   // nothing decoded yet
    EXPECT_TRUE(GL.Calls.isEmpty());

    Video->Frame = Quarters(640, 480);
    ref->NextFrame();
    EXPECT_EQ(GL.Calls, QStringList({"TexImage2D(GL_TEXTURE_2D,0,GL_RGB,512,256,0,GL_RGB,GL_UNSIGNED_BYTE)"}));
    EXPECT_EQ(PixelOf(GL.LastTexPixels, 512, 2, 2), Red);
    EXPECT_EQ(PixelOf(GL.LastTexPixels, 512, 509, 253), White);
    EXPECT_EQ(avi->ImageWidth(), 512);

    // The first frame went up at tick 1000. At 1049 nothing is uploaded and the call count stays
    // at 1; one tick later the 50 ms are over.
    Now += 49;
    ref->NextFrame();
    EXPECT_EQ(GL.Calls.size(), 1);
    Now += 1;
    // Turning the frame both ways brings white to the top left, so the pixel check proves that the
    // new frame was sent.
    Video->Frame = Quarters(640, 480).mirrored(true, true);
    ref->NextFrame();
    EXPECT_EQ(GL.Calls.last(), "TexSubImage2D(GL_TEXTURE_2D,0,0,0,512,256,GL_RGB,GL_UNSIGNED_BYTE)");
    EXPECT_EQ(PixelOf(GL.LastTexPixels, 512, 2, 2), White);

    // At its end the video starts again.
    Video->End();
    EXPECT_EQ(Video->Rewinds, 1);

    // Unloading stops it; the next use opens it again from the start, with a
    // full first frame.
    ASSERT_EQ(SourcesMade, 1);
    ref->Reload();
    EXPECT_EQ(SourcesMade, 2);
    EXPECT_EQ(Video->Opened, Dir.filePath(QStringLiteral("clip.avi")));
    Cache.UnloadTextures();
    EXPECT_FALSE(avi->IsAviOpen());
    EXPECT_FALSE(Cache.HasAnimatedTextures());
    // Reload comes before Frame is set, because a newly made source starts with an empty frame and
    // Video must already point to it.
    ref->Reload();
    Video->Frame = Quarters(64, 32);
    GL.ClearCalls();
    ref->NextFrame();
    // The tick count has not moved since the last upload, so the first frame after a reload does
    // not wait for the 50 ms.
    EXPECT_EQ(GL.Calls, QStringList({"TexImage2D(GL_TEXTURE_2D,0,GL_RGB,64,32,0,GL_RGB,GL_UNSIGNED_BYTE)"}));
}

TEST_F(Textures, AVideoThatCannotPlayBecomesAStillPicture)
{
    // Makes the still picture go up through TexImage2D, which is counted further down.
    Cache.SetSampling(tsBilinear);
    const QString clip = Dir.filePath(QStringLiteral("clip.avi"));
    NextFailsToOpen = true;
    auto a = Cache.Load(clip, false);
    auto *avi = dynamic_cast<TGLAviTexture *>(Tex(a));
    ASSERT_NE(avi, nullptr);
    EXPECT_FALSE(avi->IsAviOpen());
    EXPECT_TRUE(avi->IsLoaded());
    EXPECT_EQ(avi->ImageWidth(), 64);   // the default picture
    EXPECT_FALSE(Cache.HasAnimatedTextures());

    // Found to be undecodable once it plays: the next frame turns it still.
    NextFailsToOpen = false;
    auto b = Cache.Load(Dir.filePath(QStringLiteral("other.wmv")), false);
    ASSERT_TRUE(dynamic_cast<TGLAviTexture *>(Tex(b))->IsAviOpen());
    // Set only after a successful open, so the texture still counts as animated until NextFrame
    // asks the source.
    Video->FailLater = true;
    EXPECT_TRUE(Cache.HasAnimatedTextures());
    GL.ClearCalls();
    static_cast<TGLTextureRef *>(b.get())->NextFrame();
    EXPECT_FALSE(dynamic_cast<TGLAviTexture *>(Tex(b))->IsAviOpen());
    // The one upload is the default picture that takes the video's place.
    EXPECT_EQ(GL.Calls.filter("TexImage2D").size(), 1);
    EXPECT_EQ(Tex(b)->ImageWidth(), 64);
    EXPECT_FALSE(Cache.HasAnimatedTextures());
}

// Two tiled loads of one clip get separate textures, while two plain loads share one. Whether a
// plain load may share with a tiled one is not checked.
TEST_F(Textures, VideoTexturesAreNotSharedWhenTiled)
{
    const QString clip = Dir.filePath(QStringLiteral("clip.avi"));
    auto a = Cache.Load(clip, true);
    auto b = Cache.Load(clip, true);
    auto c = Cache.Load(clip, false);
    auto d = Cache.Load(clip, false);
    EXPECT_NE(Tex(a), Tex(b));
    EXPECT_EQ(Tex(c), Tex(d));
}

TEST_F(Textures, VolumeAndBalancePassToTheVideosSound)
{
    auto v = Cache.Load(Dir.filePath(QStringLiteral("clip.avi")), false);
    // Volume runs from 0 to 100 here but ends at 0 in the source, so 100 is taken off on the way
    // in (75 gives -25) and added on the way out (-40 gives 60).
    v->SetVolume(75);
    EXPECT_DOUBLE_EQ(Video->Vol, -25);
    v->SetBalance(-30);
    EXPECT_DOUBLE_EQ(Video->Bal, -30);
    Video->Vol = -40;
    Video->Bal = 12.5;
    EXPECT_EQ(v->Volume(), 60);
    // Balance passes through unshifted, but is read back as a whole number, so 12.5 gives 12.
    EXPECT_EQ(v->Balance(), 12);
    Video->Vol = 0;
    EXPECT_EQ(v->Volume(), 100);
    Video->Audio = false;
    // Without sound the volume reads as -1 and the balance as the largest int, values outside the
    // normal range. A still picture answers the same, and setting its volume has no effect.
    EXPECT_EQ(v->Volume(), -1);
    EXPECT_EQ(v->Balance(), 2147483647);

    auto still = Cache.Load(Save(Quarters(8, 8), QStringLiteral("s.png")), false);
    still->SetVolume(10);
    EXPECT_EQ(still->Volume(), -1);
    EXPECT_EQ(still->Balance(), 2147483647);
}

TEST_F(Textures, AGLErrorBeforeAVideoLoadsIsReportedAndLeavesNothingBehind)
{
    // The error is already waiting when the load begins, as if an earlier GL call had caused it.
    GL.PendingErrors = {GL_INVALID_ENUM};
    try {
        Cache.Load(Dir.filePath(QStringLiteral("clip.avi")), false);
        FAIL() << "no error";
    } catch (const EOpenGLError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("invalid enumerant"));
    }
    // The texture must not stay registered when its load throws, as no adapter was handed out that
    // could free it.
    EXPECT_TRUE(Cache.Textures().empty());
}

TEST_F(Textures, TexturesOutlivingTheirCacheAreLeftWithoutIt)
{
    // A cache of the test's own, because the fixture's would outlive the adapter.
    auto cache = std::make_unique<TGLTextureCache>(&GL);
    auto a = cache->Load(Save(Quarters(8, 8), QStringLiteral("a.png")), false);
    cache.reset();
    EXPECT_EQ(Tex(a)->Owner(), nullptr);
    // Taken after the cache is gone, so its own clean-up is not counted. From here neither the
    // reload nor the adapter's end may reach GL.
    const int calls = GL.Calls.size();
    static_cast<TGLTextureRef *>(a.get())->Reload();
    a.reset();
    EXPECT_EQ(GL.Calls.size(), calls);
}

TEST(TextureCache, OneSharedCachePerContextGroup)
{
    TGLContextGroup g1, g2;
    TGLTextureCache &a = TGLTextureCache::Shared(g1);
    EXPECT_EQ(&TGLTextureCache::Shared(g1), &a);
    EXPECT_NE(&TGLTextureCache::Shared(g2), &a);
    EXPECT_EQ(a.GL(), &g1.System().GL());
    // Both caches are freed while their context groups still exist.
    TGLTextureCache::FreeShared(g1);
    TGLTextureCache::FreeShared(g2);
}

TEST(DirectShowError, MessagesByCode)
{
    // The hexadecimal codes do not fit a signed int, hence the casts. Codes without a text of
    // their own get the general message with eight upper-case hex digits, so -1 shows as FFFFFFFF.
    const struct
    {
        int Code;
        const char *Message;
    } cases[] = {{int(0x80040200), "Ivalid media type"},
                 {int(0x80040201), "Invalid sub type"},
                 {int(0x80040202), "Need owner"},
                 {int(0x80040216), "File not found"},
                 {int(0x80004005), "DirectShow function failed. Error code 80004005"},
                 {-1, "DirectShow function failed. Error code FFFFFFFF"}};
    for (const auto &c : cases)
        EXPECT_EQ(EDirectShowError(c.Code).Message(), QString::fromLatin1(c.Message));
}

