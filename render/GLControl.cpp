/*
 * Shows the designer's viewports in a native OpenGL window placed inside a widget. Paint makes the
 * context when one is wanted, and RenderFrame then draws the viewports or shows a stored pixel
 * copy. Pictures and previews use the same frame path to fill that copy, changing view settings
 * for a while and restoring them through local guard objects. A ray-cast scene's workers may write
 * into the copy, so they are stopped before its bytes are freed. The window sends its input back
 * to the widget, and losing its surface releases the context.
 */
#include "render/GLControl.h"

#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLTextManager.h"
#include "render/GLTextures.h"
#include "render/PictureFile.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ThreadTimer.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "geometry/GLDraw.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/GLUtils.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/Viewport3D.h"
#include "platform/Classes.h"
#include "platform/Threads.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QUrl>
#include <QWindow>

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// The pixel copy

TGLPixelCopy::~TGLPixelCopy() { FreeScene(); }

// Makes an all-black copy of three bytes per pixel with no padding between rows, so 4 by 2 pixels
// take 24 bytes. A zero or negative side gives an empty copy and keeps the size product from going
// wrong.
void TGLPixelCopy::Allocate(int AWidth, int AHeight)
{
    if (AWidth <= 0 || AHeight <= 0) {
        AWidth = 0;
        AHeight = 0;
    }
    FBytes.assign(size_t(AWidth) * size_t(AHeight) * 3, 0);
    FWidth = AWidth;
    FHeight = AHeight;
}

void TGLPixelCopy::Release()
{
    // The workers write into the bytes until they have stopped.
    FreeScene();
    // Swapping with an empty vector gives the memory back; clear() would keep it reserved.
    std::vector<uint8_t>().swap(FBytes);
    FWidth = 0;
    FHeight = 0;
}

void TGLPixelCopy::SetScene(std::unique_ptr<IRayCastScene> Scene)
{
    // The old scene is stopped and destroyed before the new one takes its place, so two scenes do
    // not write into the bytes together.
    FreeScene();
    FScene = std::move(Scene);
}

void TGLPixelCopy::FreeScene()
{
    if (!FScene)
        return;
    // Blocks until the workers have ended, because they still use the scene that the next line
    // destroys.
    FScene->StopAndWait();
    FScene.reset();
}

uint32_t TGLPixelCopy::GetPixel(int x, int y) const noexcept
{
    // A point outside the copy reads as pure red, since red is the low byte.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0x0000FF;
    // Rows follow each other from row 0: with a width of 10, pixel (3, 2) starts at byte (2 * 10 +
    // 3) * 3 = 69.
    const uint8_t *p = FBytes.data() + (size_t(y) * size_t(FWidth) + size_t(x)) * 3;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void TGLPixelCopy::SetPixel(int x, int y, uint32_t Color) noexcept
{
    // Points outside are ignored, so callers need not clip. The top byte of Color is dropped.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    uint8_t *p = FBytes.data() + (size_t(y) * size_t(FWidth) + size_t(x)) * 3;
    p[0] = uint8_t(Color);
    p[1] = uint8_t(Color >> 8);
    p[2] = uint8_t(Color >> 16);
}

void TGLPixelCopy::FillLine(int y, uint32_t Color) noexcept
{
    // Only y needs checking, as the loop covers exactly one row; an empty copy has FHeight 0 and
    // returns here.
    if (y < 0 || y >= FHeight)
        return;
    uint8_t *p = FBytes.data() + size_t(y) * size_t(FWidth) * 3;
    for (int x = 0; x < FWidth; ++x, p += 3) {
        p[0] = uint8_t(Color);
        p[1] = uint8_t(Color >> 8);
        p[2] = uint8_t(Color >> 16);
    }
}

// ---------------------------------------------------------------------------
// The native window and the overlay target

namespace {

// The overlay canvas and the 2D elements draw through the view's GL table,
// so that a recorder sees them too.
class TGLApiOverlay : public IGLOverlay
{
public:
    // Keeps only a reference, so the GL table must outlive the overlay.
    explicit TGLApiOverlay(TGLApi &AGL) : FGL(AGL) {}
    // The mode is cast straight through, so the values of TGLBeginMode must equal GL's primitive
    // constants.
    void Begin(TGLBeginMode Mode) override { FGL.Begin(GLenum(Mode)); }
    void End() override { FGL.End(); }
    void Vertex2d(double x, double y) override { FGL.Vertex2d(x, y); }
    void Vertex3d(double x, double y, double z) override { FGL.Vertex3d(x, y, z); }
    void Vertex2f(float x, float y) override { FGL.Vertex2f(x, y); }
    void Color4f(float r, float g, float b, float a) override { FGL.Color4f(r, g, b, a); }
    TGLColor4 CurrentColor() override
    {
        TGLColor4 c{};
        FGL.GetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
    void LineWidth(float Width) override { FGL.LineWidth(Width); }
    float CurrentLineWidth() override
    {
        GLfloat w = 0;
        FGL.GetFloatv(GL_LINE_WIDTH, &w);
        return w;
    }
    void PointSize(float Size) override { FGL.PointSize(Size); }
    // Saves the current colour on GL's attribute stack before changing it, so each call needs a
    // matching PopColor.
    void PushColor(uint32_t Color) override
    {
        FGL.PushAttrib(GL_CURRENT_BIT);
        GLColor4(*this, Color, 1);
    }
    void PopColor() override { FGL.PopAttrib(); }

private:
    TGLApi &FGL;
};

// The extension of a file name with its dot ("" when it has none).
QString FileExt(const QString &FileName)
{
    const int dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while
    // "/a/c.tar.gz" gives ".gz".
    if (dot < 0 || dot < FileName.lastIndexOf(QLatin1Char('/')))
        return QString();
    return FileName.mid(dot);
}

QStringList DroppedFiles(const QMimeData *Data)
{
    QStringList files;
    if (!Data)
        return files;
    // Web links and other URLs that are not local are left out, so the list may be empty even when
    // the data has URLs.
    for (const QUrl &url : Data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// The window of the view: its exposure and update requests paint the view,
// its input events go on as the view's own, and the loss of its surface
// releases the view's context.
class TGLControlWindow : public QWindow
{
public:
    explicit TGLControlWindow(TGLControl *AControl) : Control(AControl) { setSurfaceType(QSurface::OpenGLSurface); }
    // Set to null by the view's destructor; the handlers below test it and then leave events to
    // QWindow.
    TGLControl *Control;
    // The context layer recreates the surface to give it a pixel format.
    bool Reformatting = false;

protected:
    void exposeEvent(QExposeEvent *) override
    {
        // Exposure events also come when the window gets hidden, and then there is nothing to
        // paint.
        if (Control && isExposed())
            Control->Paint();
    }
    bool event(QEvent *E) override
    {
        if (!Control)
            return QWindow::event(E);
        switch (E->type()) {
        // Answers requestUpdate, through which Invalidate asks for a frame; Qt merges repeated
        // requests into one event.
        case QEvent::UpdateRequest:
            Control->Paint();
            return true;
        case QEvent::PlatformSurface:
            // While SetSurfaceFormat rebuilds the window, CreateRC is already at work, so its
            // surface events must not release the context or ask for another. Otherwise the
            // context goes while its surface still exists, and FNeedRC makes the next paint create
            // a new one.
            if (!Reformatting) {
                if (static_cast<QPlatformSurfaceEvent *>(E)->surfaceEventType() ==
                    QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                    Control->DeleteRC();
                Control->FNeedRC = true;
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            // Straight to the view's handler: sent as an event, a drag would
            // go to the application's current drop target, which may be the
            // container that forwards it back here.
            Control->DeliverDrag(E);
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::Enter:
        case QEvent::Leave: {
            // The window lies over the whole view, so its positions are the view's.
            std::unique_ptr<QEvent> copy(E->clone());
            // The view's handlers decide about the copy, and their answer is carried back so that
            // Qt sees it on the original event.
            QCoreApplication::sendEvent(Control, copy.get());
            E->setAccepted(copy->isAccepted());
            return true;
        }
        default:
            break;
        }
        return QWindow::event(E);
    }
};

// ---------------------------------------------------------------------------
// TGLControl

TGLControl::TGLControl(QWidget *Parent, TGLContextGroup *Group) : QWidget(Parent), TGLViewContext(Group)
{
    // The parameter Group hides the method of that name and may be null; the base class has
    // already replaced null with the thread's group.
    TGLContextGroup &group = TGLViewContext::Group();
    FRender = std::make_unique<TGLRenderer>(this, &group.System().GL());
    // Views sharing their thread's context load each texture once for all.
    if (group.UseSharedContext)
        FRender->SetTextures(&TGLTextureCache::Shared(group), false);
    else
        FRender->SetTextures(new TGLTextureCache(FRender->GL()), true);
    FTimer = std::make_unique<TThreadedTimer>();
    // A tick only asks for a repaint. RenderFrame switches the timer on or off at the end of each
    // frame.
    FTimer->SetOnTimer(TNotifyEvent(this, &TGLControl::TimerTick));
    FTimer->SetInterval(41);
    FBackground = std::make_unique<TGLBackground>(FRender.get());
    FDesigner = std::make_unique<TDesigner3D>(FRender.get());
    FModel = FDesigner->Model();
    FOverlay = std::make_unique<TGLApiOverlay>(GL());
    FTextManager = std::make_unique<TGLTextManager>();
    // The designer draws its 2D elements through the overlay, so the overlay is made before this
    // and detached in the destructor.
    FDesigner->SetGLTarget(FOverlay.get());

    FWindow = new TGLControlWindow(this);
    FContainer = QWidget::createWindowContainer(FWindow, this);
    // Drags over the container go to the view itself (the first widget up
    // that takes drops), never through the container into the window.
    FContainer->setAcceptDrops(false);
    FContainer->setFocusPolicy(Qt::StrongFocus);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the view passes to the container, and so to the window, whose key events then
    // come back to the view.
    setFocusProxy(FContainer);
}

TGLControl::~TGLControl()
{
    // Workers stop first, as they write into the pixel copy. The context goes next, while this
    // class is still whole: in the base destructor the call to ContextDeleting would no longer
    // reach this class.
    AbortRendering();
    DeleteRC();
    // The window goes with its container, before the parts it would paint with.
    FWindow->Control = nullptr;
    delete FContainer;
    FContainer = nullptr;
    FWindow = nullptr;
    FDesigner->SetGLTarget(nullptr);
    // The background and the designer were given the renderer's pointer, so both go before it.
    FBackground.reset();
    FDesigner.reset();
    FModel = nullptr;
    FTimer.reset();
    FRender.reset();
}

QWindow *TGLControl::GLWindow() const noexcept { return FWindow; }

TGLApi &TGLControl::GL() const { return TGLViewContext::Group().System().GL(); }

QSurface *TGLControl::Surface()
{
    // Null until the native window exists, which makes Paint put off creating the context.
    return FWindow && FWindow->handle() ? FWindow : nullptr;
}

bool TGLControl::SetSurfaceFormat(const QSurfaceFormat &Format)
{
    // A window takes its pixel format when it is made: the old one goes.
    FWindow->Reformatting = true;
    // Lowers the flag on every way out; left raised, it would hide the loss of the surface from
    // the view.
    struct TDone
    {
        TGLControlWindow *W;
        ~TDone() { W->Reformatting = false; }
    } done{FWindow};
    // Destroying the native window also hides it, so its visibility is noted here and restored
    // after create().
    const bool visible = FWindow->isVisible();
    FWindow->destroy();
    FWindow->setFormat(Format);
    FWindow->create();
    if (visible)
        FWindow->setVisible(true);
    // Without a native window the result is false, and ChooseFormat goes on to its next format.
    return FWindow->handle() != nullptr;
}

void TGLControl::ContextCreated(TGLApi &AGL)
{
    FRender->SetDefaultOptions();
    FRender->RCCreated();
    FTextManager->CreateRC(&AGL);
}

void TGLControl::ContextDeleting()
{
    // Undoes ContextCreated in reverse order. DeleteRC calls it with the context still current,
    // which freeing GL objects requires.
    FTextManager->DeleteRC();
    FRender->RCDeleting();
}

void TGLControl::WriteLog(const QString &Text)
{
    // The designer is missing early in construction and late in destruction; the base log serves
    // then.
    if (FDesigner)
        FDesigner->GLWriteLog(Text);
    else
        TGLViewContext::WriteLog(Text);
}

// --- the renderer's host ---------------------------------------------------------------

void TGLControl::Invalidate()
{
    // Only asks for a frame, which is painted later from the event loop; PaintNow paints at once.
    if (FWindow)
        FWindow->requestUpdate();
}

bool TGLControl::HandleAllocated() const { return FWindow && FWindow->handle(); }

void TGLControl::PaintNow() { Paint(); }

void TGLControl::Paint()
{
    if (!FWindow)
        return;
    // An event handler must not let a failure out into the event loop; a
    // failing frame is logged and the next paint tries again.
    try {
        // The first paint after a surface appears creates the context. FNeedRC is cleared before
        // the attempt, so a failed creation is not repeated at each paint but waits for the next
        // surface event.
        if (!RCAvailable() && FNeedRC && Surface()) {
            FNeedRC = false;
            CreateRC();
        }
        RenderFrame(false);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Paint failed: ") + QString::fromUtf8(e.what()));
    }
}

// --- frames ------------------------------------------------------------------------------

void TGLControl::RenderFrame(bool ReadPixels)
{
    // Draws one frame and, when ReadPixels is set, reads it into FPixMap, which must already have
    // the designer's size.
    if (!RCAvailable())
        return;
    TGLApi &gl = GL();
    struct TFinally
    {
        TGLControl *C;
        ~TFinally()
        {
            // Worked out again after each frame, even a failed one, so the timer runs only while
            // something moves. It stays off while the stored copy is shown, which does not change
            // with the animations.
            C->FTimer->SetEnabled(C->FAnimationEnabled && !C->FDrawFromBitmap && C->IsAnimated());
            C->FRender->SetNeedDraw(false);
        }
    };
    {
        TFinally finally{this};
        ActivateRC();
        TGLDrawScope drawScope(FOverlay.get());
        // The scissor test may still be on from the previous frame and would cut a bitmap or a
        // maximized viewport.
        gl.Disable(GL_SCISSOR_TEST);
        bool multisample = false;
        if (FDrawFromBitmap) {
            DrawPixMap();
        } else {
            if (FSAALevel() != fsaaNone &&
                TGLViewContext::Group().System().HasExtension(GLRC(), "GL_ARB_multisample")) {
                gl.Enable(GL_MULTISAMPLE_ARB);
                multisample = true;
            }
            const int W = FDesigner->Width(), H = FDesigner->Height();
            gl.Viewport(0, 0, W, H);
            TViewport3D *active = FDesigner->ActiveViewport();
            if (active && active->Maximized()) {
                RenderViewport(active, ReadPixels);
            } else {
                // Clearing ignores the GL viewport, which here is the whole window. With several
                // viewports only the scissor box keeps one background from wiping out its
                // neighbours.
                if (FDesigner->ViewportCount() > 1)
                    gl.Enable(GL_SCISSOR_TEST);
                // A viewport growing to fill the view is drawn over the others.
                TViewport3D *maximizing = nullptr;
                for (int i = 0; i < FDesigner->ViewportCount(); ++i) {
                    TViewport3D *v = FDesigner->Viewports(i);
                    if (v->Maximizing() && !maximizing)
                        maximizing = v;
                    else
                        RenderViewport(v, ReadPixels);
                }
                if (maximizing)
                    RenderViewport(maximizing, ReadPixels);
            }
        }
        if (ReadPixels) {
            gl.Disable(GL_SCISSOR_TEST);
            const int W = FDesigner->Width(), H = FDesigner->Height();
            // Read before the swap, because the back buffer's content is undefined after it. The
            // size test keeps GL from writing past the end of the copy.
            if (FPixMap.Width() == W && FPixMap.Height() == H && !FPixMap.Empty())
                gl.ReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, FPixMap.Data());
        }
        // Under a renderer lock the frame stays in the back buffer: it can be read but is not
        // shown. MakePreview draws its changed view this way.
        if (FRender->LockLevel() <= 0)
            SwapBuffers();
        if (multisample)
            gl.Disable(GL_MULTISAMPLE_ARB);
    }
    // A full-quality frame follows a draft one.
    if (FRender->DraftRender()) {
        // Cleared before the new request, so the next frame is a full one and the requests do not
        // go on forever.
        FRender->SetDraftRender(false);
        Invalidate();
    }
}

void TGLControl::RenderViewport(TViewport3D *Viewport, bool ForPicture)
{
    // The same pixels the designer picks the viewport by.
    const TPixelRect pixels = Viewport->PixelRect();
    if (pixels.Width < 2 || pixels.Height < 2)
        return;
    TGLApi &gl = GL();
    TDesigner3D *G = FDesigner.get();
    if (!Viewport->Maximized())
        gl.Scissor(pixels.Left, pixels.Bottom, pixels.Width, pixels.Height);
    // Comes first because it clears the depth buffer and resets the projection and model-view
    // matrices; the camera is loaded further down.
    FBackground->Paint(gl, *Viewport);
    FRender->PrepareView(Viewport);
    FRender->SetNeedDraw(true);

    const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1};
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_DEPTH_TEST);
    if (G->LineSmooth()) {
        gl.Enable(GL_LINE_SMOOTH);
        gl.Hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    } else {
        gl.Disable(GL_LINE_SMOOTH);
    }
    FRender->SetLineWidth(G->LinesWidth());
    // GL transforms a light's position by the model-view matrix in force when it is set, so the
    // camera must be loaded before the lighting.
    ApplyCamera(Viewport);
    FRender->ApplyLighting(G->LightList());
    if (G->BeforeDrawModel)
        G->BeforeDrawModel(FRender.get());
    if (G->BeforeDrawModelForAction)
        G->BeforeDrawModelForAction(FRender.get());
    const bool axes = FDrawHoleAxesMode == dhamAlways ||
                      (FDrawHoleAxesMode == dhamFixedViews && G->Camera()->FixedProjection());
    FRender->DrawScene(FRenderObjectBoundary, axes, FDrawHoleAxesOffset);

    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_DEPTH_TEST);
    FRender->ResetColors();
    {
        // Stays on through the callbacks below; the guard turns it off even if one of them throws.
        FRender->SetRendering(true);
        struct TDone
        {
            TGLRenderer *R;
            ~TDone() { R->SetRendering(false); }
        } done{FRender.get()};
        if (G->AfterDrawModel)
            G->AfterDrawModel(FRender.get());
        // Flashing and the drawing of the current action are working aids, so pictures leave them
        // out. During a flash the two action callbacks are skipped as well.
        if (!ForPicture) {
            if (TObject3D *flash = FRender->FlashBodyObject()) {
                // The strength swings between 0.25 and 0.75, twice while the phase runs from 0 to
                // 1. At phase 0.125 the sine's argument is a quarter turn, which gives the peak of
                // 0.75.
                FRender->DrawHighlighted(flash, clDefaultColor,
                                         0.5 + 0.25 * std::sin(FRender->FlashAnimationPhase() * 2 * 2 * M_PI));
            } else {
                if (G->AfterDrawModelForAction)
                    G->AfterDrawModelForAction(FRender.get());
                if (G->AfterDrawModelForProperties)
                    G->AfterDrawModelForProperties(FRender.get());
            }
        }
    }
    if (!ForPicture && FDrawLights && G->LightList()->EnableLighting())
        DrawLightGlyphs(G->LightList());

    // 2D in window pixels, y downward.
    gl.Enable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // The half-pixel shift puts whole coordinates at pixel centres: with a width of 800 the edges
    // are -0.5 and 799.5, so x = 0 is the middle of the first pixel. Passing the larger y as the
    // bottom turns the axis downward.
    gl.Ortho(-0.5, G->Width() - 0.5, G->Height() - 0.5, -0.5, -1, 1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();

    TGLCanvas *canvas = G->Canvas();
    if (!ForPicture && G->ViewportCount() > 1) {
        const int H = G->Height();
        canvas->Pen()->SetColor(0x808080);
        canvas->Pen()->SetWidth(2);
        // The viewport's y values count up from the bottom and the canvas counts down from the
        // top, so each is subtracted from H: with H = 600, a WBottom of 100 becomes 500.
        canvas->Rect(Viewport->WLeft(), H - Viewport->WBottom(), Viewport->WRight(), H - Viewport->WTop());
        // The active viewport gets a second frame, two pixels inside the first, so both stay
        // visible.
        if (!Viewport->Maximized() && Viewport == G->ActiveViewport()) {
            canvas->Pen()->SetColor(0xD0B0B0);
            canvas->Pen()->SetWidth(2);
            canvas->Rect(Viewport->WLeft() + 2, H - Viewport->WBottom() - 2, Viewport->WRight() - 2,
                         H - Viewport->WTop() + 2);
        }
    }

    canvas->BeginPaint();
    {
        FRender->SetRendering(true);
        // Pairs BeginPaint with EndPaint and lowers the rendering flag even when a callback
        // throws.
        struct TDone
        {
            TGLRenderer *R;
            TGLCanvas *C;
            ~TDone()
            {
                R->SetRendering(false);
                C->EndPaint();
            }
        } done{FRender.get(), canvas};
        // These callbacks run only for the active viewport, while the OnDrawView2D pair after them
        // runs for each viewport drawn.
        if (Viewport == G->ActiveViewport()) {
            if (!ForPicture && G->CoordinateSystemVisible())
                DrawCoordinateSystem();
            if (G->On2DPaint)
                G->On2DPaint(canvas);
            if (!ForPicture && G->On2DPaintForAction)
                G->On2DPaintForAction(canvas);
        }
        if (G->OnDrawView2D)
            G->OnDrawView2D(Viewport);
        if (!ForPicture && G->OnDrawView2DAction)
            G->OnDrawView2DAction(Viewport);
    }
    FRender->ResetModelChanged();
}

void TGLControl::ApplyCamera(TViewport3D *Viewport)
{
    TGLApi &gl = GL();
    TCamera3D *cam = Viewport->Camera();
    gl.MatrixMode(GL_PROJECTION);
    // The sixteen doubles go to GL as they lie in memory, so the camera's matrices must already be
    // in GL's column-by-column order.
    gl.LoadMatrixd(&cam->ProjectionMatrix().M[0][0]);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixd(&cam->ModelViewMatrix().M[0][0]);
}

void TGLControl::DrawCoordinateSystem()
{
    // Axes 25 pixels long in red, green and blue, each with its letter.
    FDesigner->DrawCoordinateSystem(FDesigner->CoordinateSystem(), 25, 1.5);
}

void TGLControl::DrawLightGlyphs(TLightSourceList *Lights)
{
    // The size given to each glyph shrinks as the scale grows, so the cone keeps about the same
    // size on screen. Without perspective it is 0.25 at scale 1 and 0.125 at scale 2; with
    // perspective it is also corrected for the light's position.
    if (!Lights || Lights->Count() == 0)
        return;
    TGLApi &gl = GL();
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_LIGHTING);
    FRender->SetTexturing(false);
    gl.Enable(GL_CULL_FACE);
    const GLfloat yellow[4] = {1, 1, 0, 1};
    gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, yellow);
    gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, yellow);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.Enable(GL_POINT_SMOOTH);
    gl.PointSize(10);
    gl.LineWidth(1);
    for (int i = 0; i < Lights->Count(); ++i) {
        TLightSource *l = Lights->GetLight(i);
        if (!l->Visible())
            continue;
        const double size = FDesigner->Perspective()
                                ? 0.07 * FDesigner->GetPointPerspCorrection(l->GPosition()) / FDesigner->Scale()
                                : 0.25 / FDesigner->Scale();
        DrawLightGlyph(l, size);
    }
}

void TGLControl::DrawLightGlyph(TLightSource *Light, double Size)
{
    TGLApi &gl = GL();
    // A selected light is red, the others are yellow.
    if (Light->Selected())
        gl.Color4f(1, 0, 0, 1);
    else
        gl.Color4f(1, 1, 0, 1);
    const TVector3d pos = Light->GPosition();
    gl.Begin(GL_POINTS);
    gl.Vertex3d(pos.x, pos.y, pos.z);
    gl.End();
    // Other kinds of light are just a point; only a spot gets the direction line and the cone.
    if (Light->LightStyle() != lsSpot)
        return;
    const TVector3d dir = Light->Direction();
    const TVector3d end = pos + dir;
    gl.Begin(GL_LINES);
    gl.Vertex3d(pos.x, pos.y, pos.z);
    gl.Vertex3d(end.x, end.y, end.z);
    gl.End();
    gl.Begin(GL_POINTS);
    gl.Vertex3d(end.x, end.y, end.z);
    gl.End();

    // The cone of the spot: its apex at the light, its axis along the direction.
    gl.PushMatrix();
    gl.Translated(pos.x, pos.y, pos.z);
    const double len = VectorLength(dir);
    // A zero direction would cause a division by zero; the cone then keeps pointing along Z.
    if (len > 0) {
        const TVector3d d = dir * (1 / len);
        // With a unit vector, d.z is the cosine of the angle to the Z axis. Rounding can push it
        // just past 1, where acos gives no number, hence the clamp. For d = (1, 0, 0) the angle is
        // 90 and the axis (0, 1, 0), which turns Z onto X.
        const double angle = std::acos(std::clamp(d.z, -1.0, 1.0)) * 180 / M_PI;
        TVector3d axis(-d.y, d.x, 0);   // Z x d
        // When d lies along Z the cross product vanishes. For d pointing to -Z the angle is 180,
        // and any axis square to Z will do, so X is taken.
        if (VectorLength(axis) < 1e-12)
            axis = TVector3d(1, 0, 0);
        if (angle > 1e-9)
            gl.Rotated(angle, axis.x, axis.y, axis.z);
    }
    const double cutoff = Light->SpotCutOff() * M_PI / 180;
    // Size is the length of the cone's slanted side: a cutoff of 30 degrees and a Size of 2 give a
    // radius of 1 and a height of about 1.73.
    const double r = Size * std::sin(cutoff), h = Size * std::cos(cutoff);
    gl.Begin(GL_LINE_LOOP);
    for (int i = 0; i <= 35; ++i) {
        const double a = i * 2 * M_PI / 35;
        gl.Vertex3d(r * std::cos(a), r * std::sin(a), h);
    }
    gl.End();
    gl.Begin(GL_LINES);
    // Five lines, 70 degrees apart from 0 to 280, run from the apex to the rim.
    for (int deg = 0; deg <= 280; deg += 70) {
        const double a = deg * M_PI / 180;
        gl.Vertex3d(0, 0, 0);
        gl.Vertex3d(r * std::cos(a), r * std::sin(a), h);
    }
    gl.End();
    gl.PopMatrix();
}

void TGLControl::DrawPixMap()
{
    TGLApi &gl = GL();
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_LIGHTING);
    FRender->SetTexturing(false);
    gl.Disable(GL_BLEND);
    // With both matrices at identity this is the lower left corner of the window, where the copy's
    // first row belongs.
    gl.RasterPos2i(-1, -1);
    gl.ColorMask(true, true, true, false);
    if (!FPixMap.Empty())
        gl.DrawPixels(FPixMap.Width(), FPixMap.Height(), GL_RGB, GL_UNSIGNED_BYTE, FPixMap.Data());
}

// --- animation ------------------------------------------------------------------------------

bool TGLControl::IsAnimated()
{
    // All three are asked every frame: each moves its own animation on (a
    // flash must end on time while a video plays).
    const bool video = FRender->Textures() && FRender->Textures()->HasAnimatedTextures();
    const bool model = FModel->AnimatedModel();
    const bool flash = FRender->FlashAnimation();
    return video || model || flash;
}

void TGLControl::TimerTick(TObject *)
{
    // A tick can still arrive while the application is closing; it must not start another frame.
    if (!ApplicationTerminated())
        FRender->Repaint();
}

// --- settings -------------------------------------------------------------------------------

void TGLControl::SetRenderObjectBoundary(bool Value)
{
    if (Value == FRenderObjectBoundary)
        return;
    FRenderObjectBoundary = Value;
    if (!Value)
        Invalidate();
}

void TGLControl::SetDrawHoleAxesMode(TDrawHoleAxesMode Value)
{
    FDrawHoleAxesMode = Value;
    Invalidate();
}

void TGLControl::SetDrawHoleAxesOffset(double Value)
{
    FDrawHoleAxesOffset = Value;
    Invalidate();
}

void TGLControl::SetAnimationEnabled(bool Value)
{
    FAnimationEnabled = Value;
    Invalidate();
}

void TGLControl::SetOnFilesDrop(const TFilesDropEvent &Value)
{
    FOnFilesDrop = Value;
    // Drops are wanted while either handler is set, so clearing one keeps them on for the other.
    // DeliverDrag tests the same switch.
    setAcceptDrops(FOnFilesDrop || FOnDrag);
}

void TGLControl::SetOnDrag(const TViewDragEvent &Value)
{
    FOnDrag = Value;
    setAcceptDrops(FOnFilesDrop || FOnDrag);
}

void TGLControl::SetDrawFromBitmap(bool Value)
{
    if (Value == FDrawFromBitmap)
        return;
    if (!Value && FPixMap.Scene())
        // Whatever still writes into the copy stops before the copy goes.
        SetRendering(false);
    FDrawFromBitmap = Value;
    // Turning the mode on allocates a black copy in the designer's present size; turning it off
    // frees the bytes.
    if (Value)
        FPixMap.Allocate(FDesigner->Width(), FDesigner->Height());
    else
        FPixMap.Release();
}

void TGLControl::SetRendering(bool Value)
{
    // Turning rendering off waits for the ray-cast workers to stop, so this call can block.
    if (!Value)
        FPixMap.FreeScene();
    FRendering = Value;
}

void TGLControl::SetRayCastScene(std::unique_ptr<IRayCastScene> Scene)
{
    // Ends the earlier scene and also drops the pixel copy, so bitmap drawing has to be turned on
    // again before the new scene's result can be shown. A null Scene just aborts.
    AbortRendering();
    FPixMap.SetScene(std::move(Scene));
    FRendering = FPixMap.Scene() != nullptr;
}

void TGLControl::AbortRendering()
{
    // The workers stop before the copy is released by the next line. With nothing running and no
    // copy shown, these steps change nothing.
    FPixMap.FreeScene();
    SetDrawFromBitmap(false);
    SetRendering(false);
}

// --- size --------------------------------------------------------------------------------------

int TGLControl::PixelWidth() const { return qRound(width() * devicePixelRatioF()); }

// Qt sizes are logical, the designer's are device pixels: a height of 400 at a ratio of 1.5 gives
// 600.
int TGLControl::PixelHeight() const { return qRound(height() * devicePixelRatioF()); }

void TGLControl::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    SizeChanged();
}

void TGLControl::SizeChanged()
{
    FContainer->setGeometry(rect());
    // The copy and the scene were made for the old size, so a ray cast under way is given up.
    AbortRendering();
    SetViewport(PixelWidth(), PixelHeight());
}

void TGLControl::SetPixelSize(int Width, int Height)
{
    // Rounding to logical units can miss the request: at a ratio of 2, a width of 101 becomes 51
    // logical units and so 102 pixels.
    const qreal ratio = devicePixelRatioF();
    resize(qRound(Width / ratio), qRound(Height / ratio));
    // A hidden widget learns of its size only when shown; the view needs it now.
    if (FDesigner->Width() != PixelWidth() || FDesigner->Height() != PixelHeight())
        SizeChanged();
}

void TGLControl::SetViewport(int Width, int Height)
{
    // Returns to live drawing first, since a stored picture would not fit the new size.
    SetDrawFromBitmap(false);
    FDesigner->SetWindowSize(Width, Height);
    FDesigner->Repaint();
}

// --- dropped files ---------------------------------------------------------------------------

void TGLControl::dragEnterEvent(QDragEnterEvent *Event) { HandleDrag(Event); }

void TGLControl::dragMoveEvent(QDragMoveEvent *Event) { HandleDrag(Event); }

void TGLControl::dropEvent(QDropEvent *Event) { HandleDrag(Event); }

void TGLControl::dragLeaveEvent(QDragLeaveEvent *Event) { HandleDrag(Event); }

void TGLControl::DeliverDrag(QEvent *Event)
{
    // A refusal is the default. This call bypasses Qt's own dispatch, so the enabled and
    // accept-drops tests that follow take its place.
    Event->ignore();
    if (!isEnabled() || !acceptDrops())
        return;
    // Goes through the virtual handlers instead of straight to HandleDrag, so that a derived
    // view's overrides still run.
    switch (Event->type()) {
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent *>(Event));
        break;
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent *>(Event));
        break;
    case QEvent::DragLeave:
        dragLeaveEvent(static_cast<QDragLeaveEvent *>(Event));
        break;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent *>(Event));
        break;
    default:
        break;
    }
}

void TGLControl::HandleDrag(QEvent *Event)
{
    Event->ignore();
    if (!isEnabled())
        return;
    // The general handler has the first say. Only a drag it does not accept goes on to the
    // handling of files.
    if (FOnDrag) {
        FOnDrag(Event);
        if (Event->isAccepted() || Event->type() == QEvent::DragLeave)
            return;
    }
    // A leave event carries no data and is not a QDropEvent, so it must not reach the cast below;
    // enter, move and drop events are.
    if (!FOnFilesDrop || Event->type() == QEvent::DragLeave)
        return;
    auto *drop = static_cast<QDropEvent *>(Event);
    const QStringList files = DroppedFiles(drop->mimeData());
    if (files.isEmpty())
        return;
    // Files are handed over only at the drop. Entering and moving just accept, so that the cursor
    // shows the drop is possible.
    if (Event->type() == QEvent::Drop)
        FOnFilesDrop(files);
    drop->acceptProposedAction();
}

// --- pictures --------------------------------------------------------------------------------

void TGLControl::PrepareImage()
{
    // The copy already holds the picture (a ray-cast result, for one).
    if (FDrawFromBitmap)
        return;
    // Selection marks must not appear in the picture. The selection is not restored here;
    // MakePreview saves and restores it itself.
    FModel->UnSelectAll();
    Invalidate();
    const bool lights = FDrawLights, axes = FDesigner->CoordinateSystemVisible();
    FDrawLights = false;
    FDesigner->SetCoordinateSystemVisible(false);
    struct TRestore
    {
        TGLControl *C;
        bool Lights, Axes;
        ~TRestore()
        {
            C->FDrawLights = Lights;
            C->FDesigner->SetCoordinateSystemVisible(Axes);
        }
    } restore{this, lights, axes};
    // Called for its allocation of the copy. The flag is lowered right after, or RenderFrame would
    // show the empty copy instead of drawing the viewports into it.
    SetDrawFromBitmap(true);
    FDrawFromBitmap = false;
    try {
        RenderFrame(true);
    } catch (...) {
        // The flag is already down, so freeing the copy is enough to go back to live drawing.
        FPixMap.Release();
        throw;
    }
    // From here frames show the stored picture until SetDrawFromBitmap(false) or a change of size.
    FDrawFromBitmap = true;
}

void TGLControl::DrawPictureToBitmap(QImage &Bitmap)
{
    PrepareImage();
    // An empty bitmap takes the view's size. A given one keeps its own size and is converted,
    // because the copy below moves three bytes per pixel.
    if (Bitmap.width() <= 0 || Bitmap.height() <= 0)
        Bitmap = QImage(FDesigner->Width(), FDesigner->Height(), QImage::Format_RGB888);
    else if (Bitmap.format() != QImage::Format_RGB888)
        Bitmap = Bitmap.convertToFormat(QImage::Format_RGB888);
    const int W = Bitmap.width(), H = Bitmap.height();
    // On a different size the bitmap is left as it is. Rows are copied one at a time because
    // QImage pads its lines to four bytes, which the pixel copy does not.
    if (FPixMap.Size() != W * H * 3 || FPixMap.Width() != W)
        return;
    // The copy's rows run from the bottom up, the picture's from the top down.
    for (int i = 0; i < H; ++i)
        std::memcpy(Bitmap.scanLine(H - 1 - i), FPixMap.Data() + size_t(i) * W * 3, size_t(W) * 3);
}

void TGLControl::MakePreview(QImage &Bitmap, bool DefaultSettings, bool SelectionOnly)
{
    TDesigner3D *G = FDesigner.get();
    const TGLBackgroundMode bgMode = FBackground->Mode();
    const uint32_t bgColor = FBackground->Color();
    const TModelDrawMode drawMode = G->DrawMode();
    const bool limits = G->DrawLimits();
    G->SetDrawLimits(false);
    TList3D hidden;
    // Saved before the lines and limits below are hidden, so that the restore shows them again.
    G->SaveVisibility(&hidden);
    // Construction lines are working aids, not part of the pictured model.
    for (TObject3D *o : FModel->Enumerate(TAuxLine3D::StaticClass()))
        o->SetVisible(false);
    TUIDList selection(FModel);
    FModel->SaveSelection(&selection);
    TCamera3D camera(G);
    camera.Assign(G->Camera());
    const int w = PixelWidth(), h = PixelHeight();
    // From here until the guard's UnLockUpdate, frames are drawn without being shown, so the user
    // does not see the temporary camera, size and colours.
    FRender->LockUpdate();
    struct TRestore
    {
        TGLControl *C;
        TGLBackgroundMode BgMode;
        uint32_t BgColor;
        TModelDrawMode DrawMode;
        bool Limits;
        TList3D *Hidden;
        TUIDList *Selection;
        TCamera3D *Camera;
        int W, H;
        ~TRestore()
        {
            TDesigner3D *G = C->FDesigner.get();
            C->FRender->UnLockUpdate();
            G->Camera()->Assign(Camera);
            G->SetDrawMode(DrawMode);
            G->SetDrawLimits(Limits);
            G->RestoreVisibility(Hidden);
            C->FModel->RestoreSelection(Selection);
            C->FBackground->SetMode(BgMode);
            C->FBackground->SetColor(BgColor);
            // PrepareImage left the view showing the stored picture; this brings back live
            // drawing.
            C->SetDrawFromBitmap(false);
            if (C->PixelWidth() != W || C->PixelHeight() != H) {
                C->SetPixelSize(W, H);
                // A new window size scales the pans: the view is put back as it was.
                G->Camera()->Assign(Camera);
            }
        }
    } restore{this, bgMode, bgColor, drawMode, limits, &hidden, &selection, &camera, w, h};

    if (DefaultSettings) {
        for (TObject3D *o : FModel->Enumerate(TModelLimits::StaticClass()))
            o->SetVisible(false);
        // The angles are set before the ViewAll below, which fits the model as seen from them, and
        // so is the size, because the fit depends on it.
        G->SetAngleX(20);
        G->SetAngleY(-20);
        FBackground->SetMode(bmFillColor);
        FBackground->SetColor(0xFFFFFF);
        // A bitmap without a size takes the view's.
        if (Bitmap.width() > 0 && Bitmap.height() > 0)
            SetPixelSize(Bitmap.width(), Bitmap.height());
        G->SetDrawMode(dmShadeAndLines);
        G->ViewAll(-1, false);
    } else {
        // Without default settings the view is pictured as it stands, and a bitmap passed in is
        // replaced by one of the view's size.
        Bitmap = QImage(G->Width(), G->Height(), QImage::Format_RGB888);
    }
    // Must run before UnSelectAll, since it hides the objects that are not selected.
    if (SelectionOnly)
        for (int i = 0; i < FModel->Count(); ++i) {
            TObject3D *o = FModel->GetObjectByIndex(i);
            if (o->Visible() && !o->Selected())
                o->SetVisible(false);
        }
    FModel->UnSelectAll();
    // DrawPictureToBitmap calls this again, but that call returns at once because the copy is
    // already filled.
    PrepareImage();
    DrawPictureToBitmap(Bitmap);
}

void TGLControl::WritePreview(TXBSNode *Node, bool SelectionOnly, int Width, int Height)
{
    // ViewAll below moves the camera before MakePreview saves it, so the camera is kept here as
    // well.
    TCamera3D camera(FDesigner.get());
    camera.Assign(FDesigner->Camera());
    struct TRestore
    {
        TDesigner3D *G;
        TCamera3D *Camera;
        ~TRestore() { G->Camera()->Assign(Camera); }
    } restore{FDesigner.get(), &camera};

    QImage bitmap;
    if (Width <= 0 || Height <= 0) {
        // Fittings and furniture get the smaller thumbnail.
        bool small = false;
        // One such article is enough to choose 128 pixels instead of 256.
        for (TObject3D *o : FModel->Enumerate(TFurnArticle::StaticClass())) {
            const auto *a = static_cast<const TFurnArticle *>(o);
            small = small || a->Furniture() || a->DatumMode() != fdmNone;
        }
        const int n = small ? 128 : 256;
        bitmap = QImage(n, n, QImage::Format_RGB888);
        FDesigner->ViewAll(-1, false);
    } else {
        bitmap = QImage(Width, Height, QImage::Format_RGB888);
    }
    MakePreview(bitmap, true, SelectionOnly);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG"))
        throw EWriteError(TranslateText("Не удалось сохранить эскиз модели"));
    bitmap = QImage();
    Node->SetData(png.constData(), int(png.size()));
}

void TGLControl::PictureRect(bool Truncat, int &Left, int &Top, int &Right, int &Bottom) const
{
    const int W = FDesigner->Width(), H = FDesigner->Height();
    Left = 0;
    Top = 0;
    // The right and bottom edges are the last pixels inside: a view 800 wide ends at 799.
    Right = W - 1;
    Bottom = H - 1;
    if (!Truncat)
        return;
    TPoint mn, mx;
    FDesigner->CalculateGabaritsInPixels(mn, mx);
    const TRect &offset = FDesigner->ActiveViewport()->ViewOffset();
    Left = mn.X - offset.Left;
    Top = mn.Y - offset.Bottom;
    Right = mx.X + offset.Right;
    Bottom = mx.Y + offset.Top;
    // An edge that falls outside the view goes back to the view's own edge: with W = 800, a Right
    // of 850 becomes 799 and a Left of -10 becomes 0.
    if (Top < 0 || Top >= H)
        Top = 0;
    if (Left < 0 || Left >= W)
        Left = 0;
    if (Bottom < 0 || Bottom >= H)
        Bottom = H - 1;
    if (Right < 0 || Right >= W)
        Right = W - 1;
}

void TGLControl::SavePicture(const QString &FileName, bool Truncat)
{
    // While a ray cast runs its picture is unfinished, so nothing is saved.
    if (FRendering)
        return;
    // The name is checked first: a refused one leaves the view and its
    // selection as they were.
    QString name = FileName;
    QString ext = FileExt(name).toLower();
    // A name without an extension is saved as JPEG: "model" becomes "model.jpg".
    if (ext.isEmpty()) {
        ext = QStringLiteral(".jpg");
        name += ext;
    }
    const char *format = PictureFileFormat(name);
    if (!format) {
        TDialogs::MsgBox(TranslateText("Неподдерживаемое расширение"));
        return;
    }
    int left, top, right, bottom;
    // Taken before the picture is made, while the model's extents still match the view on screen.
    PictureRect(Truncat, left, top, right, bottom);
    QImage bitmap;
    DrawPictureToBitmap(bitmap);
    if (Truncat)
        bitmap = bitmap.copy(left, top, right - left, bottom - top);
    SavePictureFile(bitmap, name, format);
}
