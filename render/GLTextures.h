// Textures of the OpenGL views: a cache that shares one GL texture among all
// materials naming the same picture file with the same tiling, fits pictures
// to power-of-two sides, builds mipmaps, falls back to a default picture, and
// plays ".avi", ".wmv" and ".mpg" files as textures that show the video's
// current frame. A material keeps a TGLTextureAdapter, which holds a counted
// reference to the cached texture.
#pragma once

#include "render/GLBackground.h"
#include "render/GLRenderer.h"
#include "render/VideoSource.h"

#include <GL/gl.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TGLApi;
class TGLContextGroup;
class TGLTextureCache;

enum TGLTextureSampling : uint8_t { tsNone, tsBilinear, tsTrilinear };

// Side limits of still pictures and of video frames.
inline constexpr int MaxTextureSize = 1024;
inline constexpr int MaxVideoTextureSize = 512;
// A video texture takes a new frame at most this often (ms).
inline constexpr uint32_t VideoFrameInterval = 50;

// A picture in video memory. It lives as long as adapters refer to it: the
// last reference released frees it (and takes it out of its cache).
class TGLTexture
{
public:
    explicit TGLTexture(TGLTextureCache *AOwner);
    virtual ~TGLTexture();
    TGLTexture(const TGLTexture &) = delete;
    TGLTexture &operator=(const TGLTexture &) = delete;

    // The picture file ("res:NAME" for a program resource; empty: the
    // default picture) or a bitmap (copied, for reloading), fitted and
    // uploaded.
    virtual void Load(const QString &FileName, bool Tile);
    virtual void Load(const QImage &Bitmap, bool Tile);
    // Loads again from what it was loaded from.
    virtual void Reload();
    // Leaves video memory; the next use reloads it.
    virtual void Unload();
    // Called right after the texture is bound for drawing (video frames).
    virtual void NextFrame() {}

    void AddReference() noexcept { ++FUsageCount; }
    void ReleaseReference();

    TGLTextureCache *Owner() const noexcept { return FOwner; }
    bool IsLoaded() const noexcept { return FGLID != 0; }
    int UsageCount() const noexcept { return FUsageCount; }
    GLuint GLID() const noexcept { return FGLID; }
    const QString &ImageFile() const noexcept { return FSrcFile; }
    bool FromBitmap() const noexcept { return FSrcBitmap.has_value(); }
    int ImageWidth() const noexcept { return FImageWidth; }
    int ImageHeight() const noexcept { return FImageHeight; }
    bool Tile() const noexcept { return FTile; }
    // Used while drawing the current viewport.
    bool TempUseFlag() const noexcept { return FTempUseFlag; }
    void SetTempUseFlag(bool Value) noexcept { FTempUseFlag = Value; }

    // The largest power of two not above Size, at least 4, at most Limit.
    static int TextureSide(int Size, int Limit);
    // The picture of FileName; the default picture (DefFileName, else the
    // resource "DEFTEXTURE") when it is empty or unreadable; the "Texture not
    // found" picture when a "res:" resource is missing or nothing else loads.
    static QImage LoadPicture(const QString &FileName, const QString &DefFileName);
    static QImage LoadDefaultPicture(const QString &DefFileName);
    // Source stretched to power-of-two sides (RGB888). Tiled: twice the size,
    // holding the picture, its left-right, top-bottom and double mirror, so
    // that it repeats without seams.
    static QImage FitTextureBitmap(const QImage &Source, bool Tile);
    // Rows from the top down, each pixel R, G, B.
    static std::vector<uint8_t> GetBMPData(const QImage &Bitmap);
    // LoadPicture fitted as a texture is.
    static QImage GetTextureBitmap(const QString &FileName, const QString &DefFileName, bool Tile);

protected:
    TGLApi *GL() const;
    // Drops the old name and uploads W x H RGB bytes into a new one (filters
    // by the cache's sampling); without Data an empty texture.
    void UploadTexture(int Width, int Height, const uint8_t *Data);
    // A new bound name with filters and wrapping, the old one dropped.
    void NewName(bool HasData);
    void SetImageSize(int Width, int Height) noexcept
    {
        FImageWidth = Width;
        FImageHeight = Height;
    }
    void SetSource(const QString &FileName, bool Tile)
    {
        FSrcFile = FileName;
        FTile = Tile;
    }

private:
    friend class TGLTextureCache;
    void LoadFitted(const QImage &Picture, bool Tile);

    TGLTextureCache *FOwner;
    GLuint FGLID = 0;
    QString FSrcFile;
    std::optional<QImage> FSrcBitmap;
    bool FTile = false;
    int FUsageCount = 0;
    int FImageWidth = 0, FImageHeight = 0;
    bool FTempUseFlag = false;
};

// A video played into a texture: a new frame at most every 50 ms, the first
// as a full image, later ones over it; the video loops. A file that cannot be
// played becomes a still texture of the same name (in practice the default
// picture).
class TGLAviTexture : public TGLTexture
{
public:
    explicit TGLAviTexture(TGLTextureCache *AOwner);
    ~TGLAviTexture() override;

    using TGLTexture::Load;
    // Tile is not used: a video texture is never tiled.
    void Load(const QString &FileName, bool Tile) override;
    void Unload() override;
    void NextFrame() override { AVIUpdateFrame(); }

    // False when the video cannot be played (its error is swallowed).
    bool AVIOpen(const QString &Path);
    void AVIClose();
    // Uploads the current frame into the bound texture when 50 ms have
    // passed since the last one.
    void AVIUpdateFrame();

    bool IsAviOpen() const noexcept { return FAviOpen; }
    // 0..100; -1 without sound.
    int Volume() const;
    void SetVolume(int Value);
    // -100..100; 2147483647 without sound.
    int Balance() const;
    void SetBalance(int Value);

private:
    void AVINotify();

    std::unique_ptr<IVideoSource> FSource;
    bool FAviOpen = false;
    bool FFirstFrame = true;
    int FAVIWidth = 0, FAVIHeight = 0;
    int FAVIGLWidth = 0, FAVIGLHeight = 0;
    std::vector<uint8_t> FAVIGLData;
    uint32_t FAviUpdateTime = 0;
};

// The texture object a material keeps: a counted reference to the cached
// texture, through which the renderer binds it and a picture background
// learns its size.
class TGLTextureAdapter : public TGLTextureRef, public IGLTextureImage
{
public:
    explicit TGLTextureAdapter(TGLTexture *Texture);
    ~TGLTextureAdapter() override;
    TGLTextureAdapter(const TGLTextureAdapter &) = delete;
    TGLTextureAdapter &operator=(const TGLTextureAdapter &) = delete;

    TGLTexture *Texture() const noexcept { return FTexture; }

    int Volume() const override;
    void SetVolume(int Value) override;
    int Balance() const override;
    void SetBalance(int Value) override;

    GLuint GLName() const override { return FTexture->GLID(); }
    void MarkUsed() override { FTexture->SetTempUseFlag(true); }
    void Reload() override { FTexture->Reload(); }
    void NextFrame() override { FTexture->NextFrame(); }
    int ImageWidth() const override { return FTexture->ImageWidth(); }
    int ImageHeight() const override { return FTexture->ImageHeight(); }

private:
    TGLTexture *FTexture;
};

using TVideoSourceFactory = std::function<std::unique_ptr<IVideoSource>()>;

// The textures of one GL context. Views sharing their thread's context share
// one cache (Shared); a view with a context of its own gives its renderer a
// cache of its own:
//     Renderer->SetTextures(&TGLTextureCache::Shared(Group), false);
//     Renderer->SetTextures(new TGLTextureCache(Renderer->GL()), true);
// Materials free their textures before the cache goes; a texture that
// outlives it is left without a cache and is never loaded again.
class TGLTextureCache : public IGLTextureCache
{
public:
    // GL: the calls of the context the textures live in (not owned).
    explicit TGLTextureCache(TGLApi *AGL);
    ~TGLTextureCache() override;
    TGLTextureCache(const TGLTextureCache &) = delete;
    TGLTextureCache &operator=(const TGLTextureCache &) = delete;

    // The cache of the views sharing the group's context, made on first use
    // and freed with the thread (GL calls through the group's system).
    static TGLTextureCache &Shared(TGLContextGroup &Group);
    static TGLTextureCache &Shared();
    // Frees the group's cache before the group goes (a group of the thread's
    // own lives as long as the thread).
    static void FreeShared(TGLContextGroup &Group);

    // Whether the file plays as a video: its extension is ".avi", ".wmv" or
    // ".mpg" in any letter case.
    static bool IsVideoFile(const QString &FileName);

    TGLApi *GL() const noexcept { return FGL; }
    TGLTextureSampling Sampling() const noexcept { return FSampling; }
    void SetSampling(TGLTextureSampling Value) noexcept { FSampling = Value; }
    // The cached textures, oldest first.
    const std::vector<TGLTexture *> &Textures() const noexcept { return FList; }
    void UnloadTextures();

    // The clock of the video frames (ms); GetTickCount by default.
    uint32_t Now() const { return FTickSource(); }
    void SetTickSource(std::function<uint32_t()> Source) { FTickSource = std::move(Source); }
    // Makes the players of video textures; Qt Multimedia by default.
    std::unique_ptr<IVideoSource> NewVideoSource() const { return FVideoSources ? FVideoSources() : nullptr; }
    void SetVideoSourceFactory(TVideoSourceFactory Factory) { FVideoSources = std::move(Factory); }

    // IGLTextureCache
    std::unique_ptr<TCustomTexture> Load(const QString &FileName, bool Tile) override;
    std::unique_ptr<TCustomTexture> Load(const QImage &Bitmap, bool Tile) override;
    void ClearUseMarks() override;
    void UnloadUnused() override;
    void UnloadAll() override { UnloadTextures(); }
    QString DefaultTexture() const override { return FDefaultTexture; }
    // A different value unloads every texture: they reload with the new
    // fallback on next use.
    void SetDefaultTexture(const QString &Value) override;
    bool GetTextureData(const QString &Path, bool Tile, int &Width, int &Height,
                        std::vector<uint8_t> &Data) override;
    bool HasAnimatedTextures() const override;

private:
    friend class TGLTexture;
    void Remove(TGLTexture *Texture) noexcept;

    TGLApi *FGL;
    std::vector<TGLTexture *> FList;
    TGLTextureSampling FSampling = tsTrilinear;
    QString FDefaultTexture;
    std::function<uint32_t()> FTickSource;
    TVideoSourceFactory FVideoSources;
};
