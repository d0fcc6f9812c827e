/*
 * Turns pictures and video frames into OpenGL textures whose sides TextureSide picks, and shares
 * file textures between their users. TGLTextureCache looks a file up in its list or loads a new
 * texture, and hands out a TGLTextureAdapter that holds one reference; when the last reference
 * goes, the texture deletes itself and leaves the list. Loading runs from LoadPicture through
 * FitTextureBitmap and GetBMPData to UploadTexture. A video starts with an empty texture that
 * AVIUpdateFrame fills. GL calls reach the context through the cache, so a texture whose cache is
 * gone makes none.
 */
#include "render/GLTextures.h"

#include "render/GLApi.h"
#include "render/GLContext.h"

#include "platform/Resources.h"
#include "platform/Threads.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QImage NotFoundPicture()
{
    QImage img(200, 50, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, img.width(), img.height()), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("Texture not found"));
    return img;
}

QImage ReadPicture(const QString &FileName)
{
    QImage img(FileName);
    return img.isNull() || img.width() <= 0 || img.height() <= 0 ? QImage() : img;
}

// 24-bit RGB; a transparent picture is laid over white.
QImage ToRGB(const QImage &Src)
{
    if (Src.format() == QImage::Format_RGB888)
        return Src;
    if (!Src.hasAlphaChannel())
        return Src.convertToFormat(QImage::Format_RGB888);
    QImage out(Src.size(), QImage::Format_RGB888);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, Src);
    p.end();
    return out;
}

// The renderer needs rows of R, G, B bytes from the top down, without the
// picture's row padding.
void CopyRows(const QImage &Rgb, uint8_t *Dest)
{
    // QImage pads its rows to a multiple of 4 bytes: at width 5 a row holds 15 bytes but takes 16.
    // Copying row by row leaves the padding out.
    const std::size_t row = std::size_t(Rgb.width()) * 3;
    for (int y = 0; y < Rgb.height(); ++y)
        std::memcpy(Dest + row * std::size_t(y), Rgb.constScanLine(y), row);
}

} // namespace

// ---------------------------------------------------------------------------
// TGLTexture

TGLTexture::TGLTexture(TGLTextureCache *AOwner) : FOwner(AOwner) {}

TGLTexture::~TGLTexture()
{
    // The name goes while FOwner is still set, since GL() finds the functions through it. A
    // texture that has outlived its cache has name 0 and no owner, and skips both steps.
    TGLTexture::Unload();
    if (FOwner)
        FOwner->Remove(this);
}

TGLApi *TGLTexture::GL() const { return FOwner ? FOwner->GL() : nullptr; }

void TGLTexture::ReleaseReference()
{
    if (--FUsageCount <= 0)
        delete this;
}

// Gives the largest power of two not above Size, raised to 4 if smaller and then cut to Limit: 200
// gives 128, 256 stays 256, 3 and 0 give 4. Comparing with Size / 2 keeps side from overflowing.
int TGLTexture::TextureSide(int Size, int Limit)
{
    int side = 1;
    while (side <= Size / 2)
        side *= 2;
    // A width that is a power of two from 4 up makes RGB rows a multiple of 4 bytes (4 * 3 = 12),
    // which suits OpenGL's default row alignment for uploads.
    return std::min(std::max(side, 4), Limit);
}

QImage TGLTexture::LoadDefaultPicture(const QString &DefFileName)
{
    if (!DefFileName.isEmpty())
        if (QImage img = ReadPicture(DefFileName); !img.isNull())
            return img;
    try {
        QImage img;
        if (img.loadFromData(LoadResourceData(QStringLiteral("DEFTEXTURE"))) && !img.isNull())
            return img;
    } catch (const EResNotFound &) {
    }
    return NotFoundPicture();
}

QImage TGLTexture::LoadPicture(const QString &FileName, const QString &DefFileName)
{
    if (FileName.isEmpty())
        return LoadDefaultPicture(DefFileName);
    if (FileName.startsWith(QLatin1String("res:"))) {
        QString name = FileName;
        name.remove(QStringLiteral("res:"));
        try {
            QImage img;
            if (img.loadFromData(LoadResourceData(name)) && !img.isNull())
                return img;
        } catch (const EResNotFound &) {
        }
        // A resource that is missing or unreadable gives the "Texture not found" picture at once;
        // only an empty name or a failing file leads to the default picture.
        return NotFoundPicture();
    }
    if (QImage img = ReadPicture(FileName); !img.isNull())
        return img;
    return LoadDefaultPicture(DefFileName);
}

QImage TGLTexture::FitTextureBitmap(const QImage &Source, bool Tile)
{
    const QImage src = ToRGB(Source.isNull() ? NotFoundPicture() : Source);
    if (!Tile)
        return src.scaled(TextureSide(src.width(), MaxTextureSize), TextureSide(src.height(), MaxTextureSize),
                          Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The picture in the top left quarter, mirrored into the other three, so
    // that edges that meet when the texture repeats hold the same pixels.
    const int W = TextureSide(2 * src.width(), MaxTextureSize), H = TextureSide(2 * src.height(), MaxTextureSize);
    // For a picture 100 wide, W is TextureSide(200) = 128 and hw is 64, the same width the picture
    // would get without tiling.
    const int hw = W / 2, hh = H / 2;
    const QImage q = src.scaled(hw, hh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(W, H, QImage::Format_RGB888);
    for (int y = 0; y < hh; ++y) {
        const uint8_t *s = q.constScanLine(y);
        uint8_t *top = out.scanLine(y), *bottom = out.scanLine(H - 1 - y);
        for (int x = 0; x < hw; ++x) {
            const uint8_t *p = s + 3 * x;
            // With W = 128, column 0 lands in columns 0 and 127, and column 63 in 63 and 64, so
            // both the middle seam and the outer edges match.
            for (uint8_t *d : {top + 3 * x, top + 3 * (W - 1 - x), bottom + 3 * x, bottom + 3 * (W - 1 - x)})
                std::memcpy(d, p, 3);
        }
    }
    return out;
}

std::vector<uint8_t> TGLTexture::GetBMPData(const QImage &Bitmap)
{
    const QImage rgb = ToRGB(Bitmap);
    std::vector<uint8_t> data(std::size_t(rgb.width()) * std::size_t(rgb.height()) * 3);
    CopyRows(rgb, data.data());
    return data;
}

QImage TGLTexture::GetTextureBitmap(const QString &FileName, const QString &DefFileName, bool Tile)
{
    return FitTextureBitmap(LoadPicture(FileName, DefFileName), Tile);
}

void TGLTexture::NewName(bool HasData)
{
    // The base version is named so that TGLAviTexture::Unload, which would close the video its
    // Load has just opened, is not run.
    TGLTexture::Unload();
    TGLApi *gl = GL();
    if (!gl)
        return;
    gl->GenTextures(1, &FGLID);
    // The name stays bound on return: the parameters below and the upload in UploadTexture act on
    // whichever texture is bound.
    gl->BindTexture(GL_TEXTURE_2D, FGLID);
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    // A mipmap filter on a texture without mipmaps makes it incomplete, so a texture made without
    // data, as for video, stays with plain linear filtering.
    if (HasData)
        switch (FOwner->Sampling()) {
        case tsNone:
            minFilter = magFilter = GL_NEAREST;
            break;
        case tsBilinear:
            break;
        case tsTrilinear:
            minFilter = GL_LINEAR_MIPMAP_LINEAR;
            break;
        }
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void TGLTexture::UploadTexture(int Width, int Height, const uint8_t *Data)
{
    Unload();
    SetImageSize(Width, Height);
    NewName(Data != nullptr);
    TGLApi *gl = GL();
    if (!gl || !Data || !FGLID)
        return;
    // Must follow the same choice as NewName: the trilinear filter needs the full set of mipmap
    // levels.
    if (FOwner->Sampling() == tsTrilinear)
        gl->Build2DMipmaps(GL_TEXTURE_2D, 3, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Data);
    else
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, Width, Height, 0, GL_RGB, GL_UNSIGNED_BYTE, Data);
}

void TGLTexture::LoadFitted(const QImage &Picture, bool Tile)
{
    const QImage bmp = FitTextureBitmap(Picture, Tile);
    const std::vector<uint8_t> data = GetBMPData(bmp);
    UploadTexture(bmp.width(), bmp.height(), data.data());
}

void TGLTexture::Load(const QString &FileName, bool Tile)
{
    LoadFitted(LoadPicture(FileName, FOwner ? FOwner->DefaultTexture() : QString()), Tile);
    SetSource(FileName, Tile);
}

void TGLTexture::Load(const QImage &Bitmap, bool Tile)
{
    // Kept for reloading (shared until the caller changes its picture).
    if (!FSrcBitmap || &*FSrcBitmap != &Bitmap)
        FSrcBitmap = Bitmap;
    LoadFitted(*FSrcBitmap, Tile);
    FTile = Tile;
}

void TGLTexture::Reload()
{
    if (!FOwner)
        return;
    // A texture made from a bitmap has its picture kept in memory; others are read from their file
    // again, so a changed file shows its new content.
    if (FSrcBitmap)
        Load(*FSrcBitmap, FTile);
    else
        Load(FSrcFile, FTile);
}

void TGLTexture::Unload()
{
    // The source is left alone, so Reload can make the texture again. Without GL functions the
    // name is only forgotten.
    if (FGLID == 0)
        return;
    if (TGLApi *gl = GL())
        gl->DeleteTextures(1, &FGLID);
    FGLID = 0;
}

// ---------------------------------------------------------------------------
// TGLAviTexture

TGLAviTexture::TGLAviTexture(TGLTextureCache *AOwner) : TGLTexture(AOwner) {}

// The end callback of the source holds this object, so it is cut off before the object goes.
TGLAviTexture::~TGLAviTexture() { AVIClose(); }

void TGLAviTexture::Load(const QString &FileName, bool Tile)
{
    SetSource(FileName, false);
    if (!AVIOpen(FileName)) {
        TGLTexture::Load(FileName, Tile);
        return;
    }
    TGLApi *gl = GL();
    if (!gl)
        return;
    CheckOpenGLError(*gl);
    // The texture now has a name but no image; its size stays 0 by 0 until AVIUpdateFrame uploads
    // the first frame.
    NewName(false);
    SetImageSize(0, 0);
    CheckOpenGLError(*gl);
}

void TGLAviTexture::Unload()
{
    AVIClose();
    TGLTexture::Unload();
}

bool TGLAviTexture::AVIOpen(const QString &Path)
{
    if (TGLApi *gl = GL())
        CheckOpenGLError(*gl);
    AVIClose();
    if (!Owner())
        return false;
    try {
        FSource = Owner()->NewVideoSource();
        if (!FSource)
            return false;
        FSource->SetOnEnd([this] { AVINotify(); });
        FSource->Open(Path);
    } catch (const EDirectShowError &) {
        AVIClose();
        return false;
    }
    FAviOpen = true;
    FFirstFrame = true;
    FAviUpdateTime = 0;
    return true;
}

void TGLAviTexture::AVIClose()
{
    if (FSource) {
        // The callback is removed first, so that closing the source cannot call back into this
        // object.
        FSource->SetOnEnd(nullptr);
        FSource->Close();
        FSource.reset();
    }
    FAVIGLData.clear();
    FAVIWidth = FAVIHeight = FAVIGLWidth = FAVIGLHeight = 0;
    FFirstFrame = true;
    FAviOpen = false;
}

void TGLAviTexture::AVINotify()
{
    if (FSource)
        FSource->Rewind();
}

void TGLAviTexture::AVIUpdateFrame()
{
    if (!FAviOpen || !FSource)
        return;
    if (FSource->Failed()) {
        // Known only once it plays: the file becomes a still picture.
        const QString file = ImageFile();
        AVIClose();
        // The base Load is called by name, so the file is not opened as a video again. AVIClose
        // has cleared the source, so later calls return at the top.
        TGLTexture::Load(file, false);
        return;
    }
    const uint32_t now = Owner()->Now();
    // The first frame is taken at once, later ones no sooner than VideoFrameInterval after the
    // last upload. A frame that is not ready leaves FAviUpdateTime as it was, so the next call
    // tries again.
    if (!FFirstFrame && now - FAviUpdateTime < VideoFrameInterval)
        return;
    const QImage frame = FSource->CurrentFrame();
    if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0)
        return;
    if (FFirstFrame) {
        // The sizes are settled by the first frame and stay until AVIClose: 640 by 480 becomes 512
        // by 256, the limit permitting. Later frames are scaled to them, so they fit the buffer
        // and the texture.
        const QSize size = FSource->FrameSize().isEmpty() ? frame.size() : FSource->FrameSize();
        FAVIWidth = size.width();
        FAVIHeight = size.height();
        FAVIGLWidth = TextureSide(FAVIWidth, MaxVideoTextureSize);
        FAVIGLHeight = TextureSide(FAVIHeight, MaxVideoTextureSize);
        FAVIGLData.resize(std::size_t(FAVIGLWidth) * std::size_t(FAVIGLHeight) * 3);
    }
    const QImage scaled =
        ToRGB(frame.scaled(FAVIGLWidth, FAVIGLHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    CopyRows(scaled, FAVIGLData.data());
    TGLApi *gl = GL();
    if (!gl)
        return;
    // TexImage2D makes the storage; later frames only replace its pixels. Nothing is bound here,
    // so this texture must already be the bound one.
    if (FFirstFrame)
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, FAVIGLWidth, FAVIGLHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                       FAVIGLData.data());
    else
        gl->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FAVIGLWidth, FAVIGLHeight, GL_RGB, GL_UNSIGNED_BYTE,
                          FAVIGLData.data());
    SetImageSize(FAVIGLWidth, FAVIGLHeight);
    FFirstFrame = false;
    FAviUpdateTime = now;
}

// The sound's attenuation in hundredths of a decibel, as the volume and
// balance of a material have always been scaled: volume 0..100 is -100..0 dB,
// balance -100..100 is -100..100 dB on one channel.
int TGLAviTexture::Volume() const
{
    if (!FAviOpen || !FSource || !FSource->HasAudio())
        return -1;
    // An attenuation of -30 dB gives (-3000 + 10000) / 100 = 70, and SetVolume(70) turns that back
    // into -30 dB.
    return int((std::lround(FSource->Volume() * 100) + 10000) / 100);
}

void TGLAviTexture::SetVolume(int Value)
{
    if (FAviOpen && FSource)
        FSource->SetVolume((Value * 100 - 10000) / 100.0);
}

int TGLAviTexture::Balance() const
{
    // Balances lie in -100..100, so the largest int can mark a texture without sound.
    if (!FAviOpen || !FSource || !FSource->HasAudio())
        return 2147483647;
    return int(std::lround(FSource->Balance() * 100) / 100);
}

void TGLAviTexture::SetBalance(int Value)
{
    if (FAviOpen && FSource)
        FSource->SetBalance(Value * 100 / 100.0);
}

// ---------------------------------------------------------------------------
// TGLTextureAdapter

TGLTextureAdapter::TGLTextureAdapter(TGLTexture *Texture) : FTexture(Texture) { FTexture->AddReference(); }

TGLTextureAdapter::~TGLTextureAdapter() { FTexture->ReleaseReference(); }

int TGLTextureAdapter::Volume() const
{
    const auto *avi = dynamic_cast<const TGLAviTexture *>(FTexture);
    return avi ? avi->Volume() : -1;
}

void TGLTextureAdapter::SetVolume(int Value)
{
    if (auto *avi = dynamic_cast<TGLAviTexture *>(FTexture))
        avi->SetVolume(Value);
}

int TGLTextureAdapter::Balance() const
{
    const auto *avi = dynamic_cast<const TGLAviTexture *>(FTexture);
    return avi ? avi->Balance() : 2147483647;
}

void TGLTextureAdapter::SetBalance(int Value)
{
    if (auto *avi = dynamic_cast<TGLAviTexture *>(FTexture))
        avi->SetBalance(Value);
}

// ---------------------------------------------------------------------------
// TGLTextureCache

namespace {
// The shared caches of this thread's context groups; made after the thread's
// own group, so freed before it.
std::vector<std::pair<const TGLContextGroup *, std::unique_ptr<TGLTextureCache>>> &SharedCaches()
{
    thread_local std::vector<std::pair<const TGLContextGroup *, std::unique_ptr<TGLTextureCache>>> caches;
    return caches;
}
} // namespace

TGLTextureCache::TGLTextureCache(TGLApi *AGL)
    : FGL(AGL), FTickSource([] { return GetTickCount(); }), FVideoSources([] { return NewQtVideoSource(); })
{
}

// Textures still referred to are left without a cache. Their names are not
// deleted here: the context is gone or going (the renderer unloads every
// texture before its context is released), and another may be current.
TGLTextureCache::~TGLTextureCache()
{
    for (TGLTexture *t : FList) {
        if (auto *avi = dynamic_cast<TGLAviTexture *>(t))
            avi->AVIClose();
        // Without an owner the texture's destructor does not call Remove on a cache that is gone,
        // and with name 0 it deletes nothing in GL.
        t->FOwner = nullptr;
        t->FGLID = 0;
    }
}

TGLTextureCache &TGLTextureCache::Shared(TGLContextGroup &Group)
{
    auto &caches = SharedCaches();
    for (auto &c : caches)
        if (c.first == &Group)
            return *c.second;
    // The vector may move its entries as it grows, but the caches live behind pointers, so
    // references handed out earlier stay valid until FreeShared or the end of the thread.
    caches.emplace_back(&Group, std::make_unique<TGLTextureCache>(&Group.System().GL()));
    return *caches.back().second;
}

TGLTextureCache &TGLTextureCache::Shared() { return Shared(TGLContextGroup::ThisThread()); }

void TGLTextureCache::FreeShared(TGLContextGroup &Group)
{
    auto &caches = SharedCaches();
    caches.erase(std::remove_if(caches.begin(), caches.end(), [&](const auto &c) { return c.first == &Group; }),
                 caches.end());
}

bool TGLTextureCache::IsVideoFile(const QString &FileName)
{
    // Goes by the extension alone, in either case: clip.AVI counts, clip.mpeg does not. Whether it
    // really opens as a video shows only in AVIOpen.
    const QString ext = QFileInfo(FileName).suffix().toLower();
    return ext == QLatin1String("avi") || ext == QLatin1String("wmv") || ext == QLatin1String("mpg");
}

void TGLTextureCache::Remove(TGLTexture *Texture) noexcept
{
    FList.erase(std::remove(FList.begin(), FList.end(), Texture), FList.end());
}

std::unique_ptr<TCustomTexture> TGLTextureCache::Load(const QString &FileName, bool Tile)
{
    // Bitmap textures are never shared, not even with a file texture of no
    // name (the default picture).
    for (TGLTexture *t : FList)
        if (!t->FromBitmap() && t->ImageFile() == FileName && t->Tile() == Tile)
            return std::make_unique<TGLTextureAdapter>(t);
    // Until an adapter holds it, a texture that fails to load is freed here
    // (and leaves the list).
    std::unique_ptr<TGLTexture> t = IsVideoFile(FileName) ? std::make_unique<TGLAviTexture>(this)
                                                          : std::make_unique<TGLTexture>(this);
    FList.push_back(t.get());
    t->Load(FileName, Tile);
    return std::make_unique<TGLTextureAdapter>(t.release());
}

std::unique_ptr<TCustomTexture> TGLTextureCache::Load(const QImage &Bitmap, bool Tile)
{
    auto t = std::make_unique<TGLTexture>(this);
    t->Load(Bitmap, Tile);
    FList.push_back(t.get());
    return std::make_unique<TGLTextureAdapter>(t.release());
}

void TGLTextureCache::UnloadTextures()
{
    // The textures stay listed and their adapters stay valid; only the GL names go, so the context
    // must be current.
    for (TGLTexture *t : FList)
        t->Unload();
}

void TGLTextureCache::ClearUseMarks()
{
    // Starts a round: marks set after this call tell UnloadUnused which textures to keep.
    for (TGLTexture *t : FList)
        t->SetTempUseFlag(false);
}

void TGLTextureCache::UnloadUnused()
{
    for (TGLTexture *t : FList)
        if (!t->TempUseFlag())
            t->Unload();
}

void TGLTextureCache::SetDefaultTexture(const QString &Value)
{
    if (Value == FDefaultTexture)
        return;
    FDefaultTexture = Value;
    // Any loaded texture may be showing the old default picture in place of its own, so all of
    // them are unloaded.
    UnloadTextures();
}

bool TGLTextureCache::GetTextureData(const QString &Path, bool Tile, int &Width, int &Height,
                                     std::vector<uint8_t> &Data)
{
    // Takes the same steps as loading a texture but makes no GL call, so it needs no context. The
    // result is always true, because LoadPicture ends in a drawn picture when all else fails.
    const QImage bmp = TGLTexture::GetTextureBitmap(Path, FDefaultTexture, Tile);
    Width = bmp.width();
    Height = bmp.height();
    Data = TGLTexture::GetBMPData(bmp);
    return true;
}

bool TGLTextureCache::HasAnimatedTextures() const
{
    return std::any_of(FList.begin(), FList.end(), [](const TGLTexture *t) {
        // A video that turned out to be a still picture has been closed by AVIUpdateFrame and no
        // longer counts.
        const auto *avi = dynamic_cast<const TGLAviTexture *>(t);
        return avi && avi->IsAviOpen();
    });
}
