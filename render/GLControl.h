// The OpenGL view control: a widget that shows a model of the 3D kernel. It
// owns the model's designer, the GL renderer, the view background and the
// animation timer, paints every viewport of the designer in a fixed order,
// turns the view into pictures (images, JPEG and BMP files, PNG thumbnails in
// a document node) and shows, pixel by pixel, the picture that a ray-cast
// rendering writes into its pixel copy.
//
// The widget hosts a native window of its own for OpenGL: the view's context
// (its own or the one its thread's views share) is made for that window by
// the context layer, which also chooses the window's pixel format.
#pragma once

#include "render/GLContext.h"
#include "render/GLRenderer.h"
#include "platform/Events.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class IGLOverlay;
class QImage;
class QWindow;
class TDesigner3D;
class TGLBackground;
class TGLControlWindow;
class TGLTextManager;
class TLightSource;
class TLightSourceList;
class TModel3D;
class TThreadedTimer;
class TViewport3D;
class TXBSNode;

enum TDrawHoleAxesMode : uint8_t { dhamNone, dhamFixedViews, dhamAlways };

// Files dropped on the view, full names.
using TFilesDropEvent = TMethod<const QStringList &>;
// A drag over the view: its enter, move, leave or drop event, in the view's
// coordinates. The handler accepts the event to take the drag (enter), to
// allow a drop at that point (move) or to take the drop.
using TViewDragEvent = TMethod<QEvent *>;
// Progress of a still rendering in percent; 101 once it has ended.
using T3DProgressEvent = TMethod<int>;

// A still rendering that writes into a view's pixel copy from worker threads.
// Its workers write only once the view shows its picture (DrawFromBitmap on,
// which sizes the copy), and never after StopAndWait has returned.
class IRayCastScene
{
public:
    virtual ~IRayCastScene() = default;
    // Asks the workers to stop and returns once none of them runs any more.
    virtual void StopAndWait() = 0;
};

// The picture a view shows instead of rendering: Width x Height pixels, rows
// from the bottom up, each pixel R, G, B. While a scene runs, its workers write
// into it from their own threads, each its own pixels; the copy keeps its size
// until the scene has stopped.
class TGLPixelCopy
{
public:
    TGLPixelCopy() = default;
    ~TGLPixelCopy();
    TGLPixelCopy(const TGLPixelCopy &) = delete;
    TGLPixelCopy &operator=(const TGLPixelCopy &) = delete;

    bool Empty() const noexcept { return FBytes.empty(); }
    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    int Size() const noexcept { return int(FBytes.size()); }
    uint8_t *Data() noexcept { return FBytes.data(); }
    const uint8_t *Data() const noexcept { return FBytes.data(); }

    // Width x Height black pixels (none for an empty size).
    void Allocate(int AWidth, int AHeight);
    // Stops and frees the scene that writes into the copy, then frees the copy.
    void Release();

    IRayCastScene *Scene() const noexcept { return FScene.get(); }
    // Takes the scene; one still running before is stopped and freed first.
    void SetScene(std::unique_ptr<IRayCastScene> Scene);
    // Stops the scene's workers and frees it.
    void FreeScene();

    // A colour 0x00BBGGRR; pure red without a copy or outside it.
    uint32_t GetPixel(int x, int y) const noexcept;
    // Nothing without a copy or outside it.
    void SetPixel(int x, int y, uint32_t Color) noexcept;
    void FillLine(int y, uint32_t Color) noexcept;

private:
    std::vector<uint8_t> FBytes;
    int FWidth = 0, FHeight = 0;
    std::unique_ptr<IRayCastScene> FScene;
};

class TGLControl : public QWidget, public TGLViewContext, public IGLRenderHost
{
public:
    // Group: the context state of the thread's views (the thread's own by default).
    explicit TGLControl(QWidget *Parent = nullptr, TGLContextGroup *Group = nullptr);
    ~TGLControl() override;

    TDesigner3D *DS() const noexcept { return FDesigner.get(); }
    TModel3D *Model() const noexcept { return FModel; }
    TGLRenderer *Render() const noexcept { return FRender.get(); }
    TGLBackground *Background() const override { return FBackground.get(); }
    // Extruded outline text in this view; bound while the view has its context.
    TGLTextManager *TextManager() const noexcept { return FTextManager.get(); }
    TThreadedTimer *Timer() const noexcept { return FTimer.get(); }
    // The native window the view draws in.
    QWindow *GLWindow() const noexcept;
    const TGLPixelCopy &PixMap() const noexcept { return FPixMap; }

    // --- settings ------------------------------------------------------------------
    bool RenderObjectBoundary() const noexcept { return FRenderObjectBoundary; }
    // Repaints only when switched off.
    void SetRenderObjectBoundary(bool Value);
    bool DrawFromBitmap() const noexcept { return FDrawFromBitmap; }
    // On: a pixel copy of the designer's size; off: whatever still writes into
    // the copy is stopped first, then the copy is freed.
    void SetDrawFromBitmap(bool Value);
    bool DrawLights() const noexcept { return FDrawLights; }
    void SetDrawLights(bool Value) noexcept { FDrawLights = Value; }
    TDrawHoleAxesMode DrawHoleAxesMode() const noexcept { return FDrawHoleAxesMode; }
    void SetDrawHoleAxesMode(TDrawHoleAxesMode Value);
    double DrawHoleAxesOffset() const noexcept { return FDrawHoleAxesOffset; }
    void SetDrawHoleAxesOffset(double Value);
    bool AnimationEnabled() const noexcept { return FAnimationEnabled; }
    void SetAnimationEnabled(bool Value);
    const TFilesDropEvent &OnFilesDrop() const noexcept { return FOnFilesDrop; }
    // The view takes dropped files exactly while an event is assigned.
    void SetOnFilesDrop(const TFilesDropEvent &Value);
    // Drags of anything else: while assigned, every drag over the view goes
    // to it first, and files go on to OnFilesDrop when it leaves them.
    const TViewDragEvent &OnDrag() const noexcept { return FOnDrag; }
    void SetOnDrag(const TViewDragEvent &Value);

    // --- state ---------------------------------------------------------------------------
    // A video texture plays, the model animates or a body flashes.
    bool IsAnimated();
    // A ray-cast rendering runs; switching it off frees its scene.
    bool Rendering() const noexcept { return FRendering; }
    void SetRendering(bool Value);
    IRayCastScene *RayCastScene() const noexcept { return FPixMap.Scene(); }
    // Keeps the scene of a started ray-cast rendering (one running before is
    // aborted) and marks the view as rendering.
    void SetRayCastScene(std::unique_ptr<IRayCastScene> Scene);
    // Stops and frees the ray-cast scene, then leaves the pixel copy.
    void AbortRendering();
    // Starts a still rendering of the view by ray casting; a size of 0 takes
    // the view's. Nothing while a rendering runs.
    void RayCast(bool AA, bool Shadows, bool MultiThread, const T3DProgressEvent &OnProgress,
                 const TNotifyEvent &OnFinish, int Width, int Height);

    // --- pictures ------------------------------------------------------------------------
    // Renders the view without lights, axes and overlays into the pixel copy,
    // which the view then shows until DrawFromBitmap goes off.
    void PrepareImage();
    // The prepared picture into Bitmap (an empty one gets the view's size),
    // 24 bits; nothing is copied into a bitmap of another size.
    void DrawPictureToBitmap(QImage &Bitmap);
    // The view as a thumbnail; DefaultSettings: the whole model from the upper
    // front on white at the bitmap's size; SelectionOnly: the selection alone.
    void MakePreview(QImage &Bitmap, bool DefaultSettings, bool SelectionOnly);
    // A PNG thumbnail into the node's data; a size <= 0 gives 128 x 128 for a
    // fitting or furniture model, else 256 x 256.
    void WritePreview(TXBSNode *Node, bool SelectionOnly, int Width, int Height);
    // The view into a ".jpg"/".jpeg" or ".bmp" file (no extension: ".jpg"
    // appended); Truncat cuts it to the model's extent and margins.
    void SavePicture(const QString &FileName, bool Truncat);

    // The designer's window size; leaves the pixel copy.
    void SetViewport(int Width, int Height);

    // --- for the ray-cast workers (any thread) -----------------------------------------------
    uint32_t GetPixel(int x, int y) const noexcept { return FPixMap.GetPixel(x, y); }
    void SetPixel(int x, int y, uint32_t Value) noexcept { FPixMap.SetPixel(x, y, Value); }
    // Fills pixel row y (from the bottom).
    void FillLine(int y, uint32_t Color) noexcept { FPixMap.FillLine(y, Color); }

    // --- what the renderer asks of its view ---------------------------------------------------
    // Coalesced: one paint follows however many requests came before it.
    void Invalidate() override;
    bool HandleAllocated() const override;
    void PaintNow() override;

protected:
    // One frame of every viewport, or the pixel copy; ReadPixels reads the
    // frame back into the copy.
    void RenderFrame(bool ReadPixels);
    void RenderViewport(TViewport3D *Viewport, bool ForPicture);
    void ApplyCamera(TViewport3D *Viewport);
    void DrawPixMap();
    void DrawCoordinateSystem();
    void DrawLightGlyphs(TLightSourceList *Lights);
    void DrawLightGlyph(TLightSource *Light, double Size);
    void TimerTick(TObject *Sender);
    TGLApi &GL() const;

    QSurface *Surface() override;
    bool SetSurfaceFormat(const QSurfaceFormat &Format) override;
    void ContextCreated(TGLApi &GL) override;
    void ContextDeleting() override;
    void WriteLog(const QString &Text) override;

    void resizeEvent(QResizeEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;

private:
    // A drag event of the GL window: given to the view's own handlers
    // directly, once, and never passed on. Sent as an event, a drag goes to
    // the application's current drop target, which may be the container
    // that forwards it back to the window.
    void DeliverDrag(QEvent *Event);
    // The view's drag handling: OnDrag first, then dropped files.
    void HandleDrag(QEvent *Event);
    friend class TGLControlWindow;
    // Painting of the window: makes the context on the first paint of a new
    // window surface, then a frame; failures go to the log.
    void Paint();
    // The window's new size in pixels: the steps of a resize.
    void SizeChanged();
    // Resizes the view to Width x Height pixels now, shown or not.
    void SetPixelSize(int Width, int Height);
    int PixelWidth() const;
    int PixelHeight() const;
    // The picture rectangle of SavePicture: the whole view, or with Truncat
    // the model's extent widened by the active viewport's view offsets.
    void PictureRect(bool Truncat, int &Left, int &Top, int &Right, int &Bottom) const;

    // In the order of creation; freed in the order the destructor states.
    std::unique_ptr<TGLRenderer> FRender;
    std::unique_ptr<TThreadedTimer> FTimer;
    std::unique_ptr<TGLBackground> FBackground;
    std::unique_ptr<TDesigner3D> FDesigner;
    TModel3D *FModel = nullptr;
    std::unique_ptr<IGLOverlay> FOverlay;
    std::unique_ptr<TGLTextManager> FTextManager;
    TGLControlWindow *FWindow = nullptr;   // owned by its container
    QWidget *FContainer = nullptr;         // a child widget
    bool FNeedRC = true;

    bool FAnimationEnabled = true;
    bool FDrawLights = true;
    bool FDrawFromBitmap = false;
    bool FRendering = false;
    bool FRenderObjectBoundary = false;
    TDrawHoleAxesMode FDrawHoleAxesMode = dhamNone;
    double FDrawHoleAxesOffset = 0;
    TFilesDropEvent FOnFilesDrop;
    TViewDragEvent FOnDrag;
    TGLPixelCopy FPixMap;
};
