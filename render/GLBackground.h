// The background of a 3D view: a plain colour, a vertical two-colour gradient
// or a picture, painted first in every viewport.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class TGLApi;
class TMaterial;
class TRenderer;
class TViewport3D;

enum TGLBackgroundMode : uint8_t { bmFillColor, bmInterpolateColor, bmPicture };

// The size of the picture a texture object holds, for a background that
// repeats a picture at its own size.
class IGLTextureImage
{
public:
    virtual ~IGLTextureImage() = default;
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
};

class TGLBackground
{
public:
    // The renderer, when there is one, repaints on a change of mode and
    // loads the picture.
    explicit TGLBackground(TRenderer *ARender);
    ~TGLBackground();
    TGLBackground(const TGLBackground &) = delete;
    TGLBackground &operator=(const TGLBackground &) = delete;

    // The internal material whose path is the picture while the mode is bmPicture.
    TMaterial *Mt() const noexcept { return FMt.get(); }
    TGLBackgroundMode Mode() const noexcept { return FMode; }
    void SetMode(TGLBackgroundMode Value);
    // Fill colour, and bottom colour of the gradient (0x00BBGGRR).
    uint32_t Color() const noexcept { return FColor; }
    void SetColor(uint32_t Value) noexcept { FColor = Value; }
    uint32_t TopColor() const noexcept { return FTopColor; }
    void SetTopColor(uint32_t Value) noexcept { FTopColor = Value; }
    const QString &Image() const noexcept { return FImage; }
    void SetImage(const QString &Value);
    // Pixels at which the picture repeats: -1 stretches it once over the
    // window, 0 takes the texture's own size.
    int ImageWidth() const noexcept { return FImageWidth; }
    void SetImageWidth(int Value) noexcept { FImageWidth = Value; }
    int ImageHeight() const noexcept { return FImageHeight; }
    void SetImageHeight(int Value) noexcept { FImageHeight = Value; }

    // Mode, colours and picture through Dest's setters; sizes copied.
    void AssignTo(TGLBackground &Dest) const;

    // Paints the viewport's background; the window's GL viewport is the whole
    // window, the viewport's own rectangle is in its fractions.
    void Paint(TGLApi &GL, const TViewport3D &Viewport) const;

private:
    TRenderer *FRender;
    TGLBackgroundMode FMode = bmInterpolateColor;
    uint32_t FColor = 0x00FFFFFF;
    uint32_t FTopColor = 0x00FF0000;
    QString FImage;
    int FImageWidth = -1, FImageHeight = -1;
    std::unique_ptr<TMaterial> FMt;
};
