/*
 * Runs the window in which a drawing sheet is shown and edited, together with its paint surface
 * and the memory pool behind the pictures. Input events arrive at the surface or the window,
 * become virtual keys or sheet points, and are handed on to the running command. Origin, zoom,
 * paint target and current sheet live in one shared drafting state, so a window loads its own view
 * before it draws or converts points, and saves the view after changing it. The sheet is drawn
 * into an off-screen image, from which paint events copy. A window marked stale puts off both
 * image and drawing until it is first painted.
 */
#include "draft2d/editor/Child2DForm.h"

#include "core/XBSFormat.h"

#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/Child2DPopup.h"
#include "draft2d/editor/KomBlocks.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/ElemStore.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <mutex>
#include <type_traits>

#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The pictures of sheet windows: each in memory mapped on its own, aligned
// to and asking for the system's large pages, and the mappings of pictures
// gone kept for the next ones. A drawing run's first paint of a dozen new
// sheets spent most of its time filling fresh memory page by page (about
// 10 ms a picture on a virtual machine); a kept mapping is filled in a
// fraction of one, a fresh one in large pages in a few. Where large pages
// are off the mapping behaves as plain memory; where it fails, a plain
// picture is made.
class TPicturePool
{
public:
    // Two megabytes, 2,097,152 bytes. It must stay a power of two, because Take aligns addresses
    // with the mask ~(Large - 1).
    static constexpr size_t Large = size_t(2) << 20;

    // Length: a multiple of Large. Null when no memory could be mapped.
    uchar *Take(size_t Length)
    {
        {
            // The lock covers the search of the list but not the mapping below, so a slow system
            // call holds up no other thread.
            std::lock_guard<std::mutex> lock(FLock);
            for (int i = 0; i < FCount; ++i)
                if (FKept[i].Length == Length) {
                    uchar *p = FKept[i].Start;
                    // The last entry fills the hole, which keeps the used entries packed in 0 to
                    // FCount - 1. Their order carries no meaning, so nothing needs shifting.
                    FKept[i] = FKept[--FCount];
                    FBytes -= Length;
                    return p;
                }
        }
        // One Large more than asked for: mmap aligns to an ordinary page, and a range this long
        // contains an aligned run of Length bytes wherever it starts.
        void *raw = mmap(nullptr, Length + Large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        // The aligned part kept, the rest of the mapping given back.
        auto *start = static_cast<uchar *>(raw);
        // Rounds the address up to the next multiple of Large. A start 3 MB past such a multiple's
        // base moves to 4 MB: 1 MB in front is unmapped, and the other 1 MB of the surplus is the
        // tail below.
        auto *aligned = reinterpret_cast<uchar *>((reinterpret_cast<uintptr_t>(start) + Large - 1) & ~(Large - 1));
        if (aligned > start)
            munmap(start, size_t(aligned - start));
        // Head and tail together make up exactly one Large. A start that was aligned already has
        // no head and a tail of the full 2 MB.
        if (const size_t tail = size_t(start + Length + Large - (aligned + Length)); tail > 0)
            munmap(aligned + Length, tail);
        // The result is ignored because this is only advice: the mapping can be used whether or
        // not the system follows it.
        madvise(aligned, Length, MADV_HUGEPAGE);
        return aligned;
    }
    // Kept while the pool holds less than a run's worth of pictures; the
    // picture's last copy may go on any thread.
    void Give(uchar *Start, size_t Length)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            // Both limits must hold. A 1920 x 1080 picture takes 8,294,400 bytes, rounded up to 8
            // MB, so eight of them reach the 64 MB limit well before the 24 entries are used up.
            if (FCount < MaxKept && FBytes + Length <= MaxBytes) {
                FKept[FCount++] = {Start, Length};
                FBytes += Length;
                return;
            }
        }
        // Reached when the pool is full. The lock is released by then, so unmapping does not block
        // Take on another thread.
        munmap(Start, Length);
    }
    // Every kept mapping given back to the system.
    void Release() noexcept
    {
        // The list holds idle mappings alone, as Take removes what it hands out, so pictures still
        // in use keep their memory.
        std::lock_guard<std::mutex> lock(FLock);
        for (int i = 0; i < FCount; ++i)
            munmap(FKept[i].Start, FKept[i].Length);
        FCount = 0;
        FBytes = 0;
    }
    size_t Bytes()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FBytes;
    }

private:
    static constexpr int MaxKept = 24;
    static constexpr size_t MaxBytes = size_t(64) << 20;
    struct TMapping
    {
        uchar *Start;
        size_t Length;
    };
    // Plain members only: the pool is never destroyed before a picture
    // that gives its memory back at exit.
    std::mutex FLock;
    // Entries from FCount on are leftovers and must not be read.
    TMapping FKept[MaxKept] = {};
    int FCount = 0;
    // Sum of the lengths in the first FCount entries. Take, Give and Release change it under the
    // same lock as the list.
    size_t FBytes = 0;
};
// Adding a member with a destructor of its own, such as a std::vector, stops the build here.
static_assert(std::is_trivially_destructible_v<TPicturePool>);

// Built on the first call; the language makes that first construction thread-safe, and nothing is
// torn down at exit.
TPicturePool &PicturePool()
{
    static TPicturePool pool;
    return pool;
}

// Pictures under a megabyte are plain ones.
QImage NewSheetPicture(int W, int H)
{
    constexpr size_t large = TPicturePool::Large;
    // Four bytes a pixel, as Format_RGB32 has. Each factor is widened first so that the product is
    // not worked out in int.
    const size_t bytes = size_t(W) * size_t(H) * 4;
    if (bytes < large / 2)
        return QImage(W, H, QImage::Format_RGB32);
    // Rounds up to whole large pages: 5 MB becomes 6 MB. Besides alignment this lets windows of
    // slightly different sizes share a length, which Take needs as it reuses a mapping only on an
    // exact match.
    const size_t length = (bytes + large - 1) / large * large;
    uchar *data = PicturePool().Take(length);
    if (!data)
        return QImage(W, H, QImage::Format_RGB32);
    struct TMemory
    {
        uchar *Start;
        size_t Length;
    };
    // The clean-up function receives a single pointer, so start and length travel in a heap record
    // that lives until the last copy of the picture is gone.
    auto *memory = new TMemory{data, length};
    // QImage works on the mapped bytes without copying them and calls the function when the last
    // image sharing them is destroyed. That gives the mapping back to the pool and deletes the
    // record.
    QImage r(
        data, W, H, qsizetype(W) * 4, QImage::Format_RGB32,
        [](void *Info) {
            auto *m = static_cast<TMemory *>(Info);
            PicturePool().Give(m->Start, m->Length);
            delete m;
        },
        memory);
    if (r.isNull()) {
        // A size the picture refuses calls no clean-up.
        PicturePool().Give(data, length);
        delete memory;
        return QImage(W, H, QImage::Format_RGB32);
    }
    return r;
}

// Main thread only, as the windows.
TChild2D *TheCurrentChild2D = nullptr;
// Number given to the latest window. The constructor raises it and GiveBackNumber may lower it.
int Window2DCounter = 0;
TPointerWarp &PointerWarp()
{
    static TPointerWarp w;
    return w;
}
// Set by SetDraftScreenResolution. From then on new windows take the two values below instead of
// calling InitScreenMetrics.
bool FixedResolution = false;
// Pixels per millimetre at 96 dots per inch: 96 / 25.4 is about 3.78.
double FixedPixX = 96 / 25.4;
double FixedPixY = 96 / 25.4;

// False also when no command is running, so a caller cannot take false to mean that some other
// command is active.
bool IsDefaultCommand()
{
    TcmCommand *c = CurrentCommand();
    return c && c->IsDefault();
}

// Reads as off while there are no drawing settings; SetBindingEnabled then does nothing.
bool BindingEnabled()
{
    TVtParamsDrawing *d = DrawingSettings();
    return d && d->AutoBinding()->AutoBindingEnabled;
}

void SetBindingEnabled(bool On)
{
    if (TVtParamsDrawing *d = DrawingSettings())
        d->AutoBinding()->AutoBindingEnabled = On;
}

// Returns 0 for a key without a code here; keyPressEvent and keyReleaseEvent pass such keys on to
// Qt. Asterisk and plus count only on the keypad, while minus has a code for either place.
uint16_t VirtualKeyOf(const QKeyEvent *E)
{
    const int k = E->key();
    const bool keypad = E->modifiers() & Qt::KeypadModifier;
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    default: break;
    }
    // Both sets of codes run without gaps, so the distance from F1 carries over: F5 is VK_F1 + 4.
    // Digits and letters below work the same way, with 7 on the keypad giving VK_NUMPAD0 + 7 and
    // on the main row VK_0 + 7.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return uint16_t(VK_F1 + (k - Qt::Key_F1));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return uint16_t(keypad ? VK_NUMPAD0 + (k - Qt::Key_0) : VK_0 + (k - Qt::Key_0));
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return uint16_t(VK_A + (k - Qt::Key_A));
    return 0;
}

// Keeps Shift, Alt and Ctrl and drops other modifiers, among them the keypad flag, which
// VirtualKeyOf has already used.
TShiftState ShiftOf(Qt::KeyboardModifiers M)
{
    TShiftState s = 0;
    if (M & Qt::ShiftModifier)
        s |= ssShift;
    if (M & Qt::AltModifier)
        s |= ssAlt;
    if (M & Qt::ControlModifier)
        s |= ssCtrl;
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

TVtParamsDrawing *DrawingSettings()
{
    // Null while the settings do not exist, so callers have to test the result.
    return VtParams ? VtParams->Drawing() : nullptr;
}

TChild2D *CurrentChild2D()
{
    return TheCurrentChild2D;
}

void SetCurrentChild2D(TChild2D *Window)
{
    TheCurrentChild2D = Window;
}

// Null stands for the current window; with no current window either, nothing happens.
void RepaintChild2D(TChild2D *Window)
{
    if (!Window)
        Window = CurrentChild2D();
    if (Window)
        Window->RepaintAll();
}

void SetPointerWarp(TPointerWarp Warp)
{
    PointerWarp() = std::move(Warp);
}

// A function set through SetPointerWarp takes over completely. Without one the system pointer is
// moved, except on Qt's offscreen platform, where the call does nothing.
void WarpPointer(const QPoint &Global)
{
    if (PointerWarp()) {
        PointerWarp()(Global);
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QCursor::setPos(Global);
}

void SetDraftScreenResolution(double PixPerMmX, double PixPerMmY)
{
    // The values go both into the shared state, for what is open now, and into the fixed pair,
    // from which the constructor sets the state again for each later window.
    FixedResolution = true;
    FixedPixX = PixPerMmX;
    FixedPixY = PixPerMmY;
    DraftState().PixPerMmX = PixPerMmX;
    DraftState().PixPerMmY = PixPerMmY;
}

// The numbers are those kept in FTekCursor: 1 is set by the constructor, 5 while panning, and 3 is
// the one PaintBoxMouseMove requires for moving along the grid. Numbers not listed give the arrow.
Qt::CursorShape DraftCursorShape(int Kind)
{
    switch (Kind) {
    case 1: return Qt::PointingHandCursor;
    case 3: return Qt::CrossCursor;
    case 5: return Qt::ClosedHandCursor;
    default: return Qt::ArrowCursor;
    }
}

void ReleaseSheetMemory()
{
    // Pictures still shown are not touched. The heap is trimmed last, so that it can also return
    // what the calls before it have freed.
    PicturePool().Release();
    ElemStore::ReleaseKept();
#ifdef __GLIBC__
    // The heap keeps the pages of what the windows freed in its arenas.
    malloc_trim(0);
#endif
}

size_t KeptSheetPictureBytes()
{
    return PicturePool().Bytes();
}

// ---------------------------------------------------------------------------
// Paint box

TDraftPaintBox::TDraftPaintBox(TChild2D *Owner) : QWidget(Owner), FOwner(Owner)
{
    // Tells Qt not to erase the area before a paint event, as paintEvent covers it with the image;
    // erasing would cost time and could flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking Qt reports moves only while a button is held, but grips, snap points and
    // the cursor point have to follow a free pointer too.
    setMouseTracking(true);
    // Keyboard focus stays with the window, whose keyPressEvent and keyReleaseEvent pass keys to
    // the commands.
    setFocusPolicy(Qt::NoFocus);
    NewImage(std::max(width(), 1), std::max(height(), 1));
}

TDraftPaintBox::~TDraftPaintBox()
{
    // The shared state keeps a plain pointer to its paint target, which would dangle once the box
    // is gone.
    if (DraftState().TekPaintBox == this)
        TParCanvas::SetPaint(nullptr);
    if (FPainter.isActive())
        FPainter.end();
}

void TDraftPaintBox::NewImage(int W, int H)
{
    // The painter object stays the same: the drafting state keeps its address.
    if (FPainter.isActive())
        FPainter.end();
    // A hidden or collapsed widget may have no width or height. At least one pixel is kept because
    // an image of size zero is null and cannot be painted on.
    FWidth = std::max(W, 1);
    FHeight = std::max(H, 1);
    FImage = NewSheetPicture(FWidth, FHeight);
    const uint32_t bg = SheetBackgroundColor();
    // The colour holds red in its lowest byte, then green, then blue: 0x0000FF is pure red.
    FImage.fill(QColor(int(bg & 0xFF), int((bg >> 8) & 0xFF), int((bg >> 16) & 0xFF)));
    FPainter.begin(&FImage);
}

// Brings the noted size in line with the widget. A stale window only records the new size, any
// other gets a blank image at once, whose content the caller has to draw again.
void TDraftPaintBox::EnsureSize()
{
    // A hidden widget gets its resize event only when shown.
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    if (w == FWidth && h == FHeight)
        return;
    // A drawing run opens dozens of windows, each over the one before: the
    // picture of one not yet drawn is made when it is first painted, so the
    // covered ones take no image and no time. What is drawn meanwhile goes
    // to the old image and is drawn again whole then.
    if (FOwner->FStale) {
        // Now FWidth and FHeight differ from the size of FImage. EnsureImage recognises a
        // postponed picture by just that difference.
        FWidth = w;
        FHeight = h;
    } else
        NewImage(w, h);
    if (DraftState().TekPaintBox == this)
        TParCanvas::SetPaint(this);
}

// Makes the picture that EnsureSize put off. It must run before anything is drawn that is meant to
// last.
void TDraftPaintBox::EnsureImage()
{
    EnsureSize();
    if (FImage.width() == FWidth && FImage.height() == FHeight)
        return;
    NewImage(FWidth, FHeight);
    if (DraftState().TekPaintBox == this)
        TParCanvas::SetPaint(this);
}

void TDraftPaintBox::paintEvent(QPaintEvent *Event)
{
    // The first paint draws the sheet. PaintBoxPaint reaches RepaintAll, which clears FStale, so
    // the paint event asked for by its update() merely copies the image. The FInPaint test stops a
    // paint event that arrives during the drawing from starting it again.
    if (FOwner->FStale && !FOwner->FInPaint)
        FOwner->PaintBoxPaint();
    // A window without a sheet (or painted inside its own redraw) shows the
    // background at least.
    EnsureImage();
    QPainter p(this);
    // Image and widget share the same coordinates, so the exposed rectangle serves as both source
    // and target.
    p.drawImage(Event->rect().topLeft(), FImage, Event->rect());
}

void TDraftPaintBox::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // EnsureSize may have taken this size before the event came, since LoadView calls it too.
    if (std::max(width(), 1) == FWidth && std::max(height(), 1) == FHeight)
        return;
    EnsureSize();
    // A stale window waits for its paint event, which does the drawing. Otherwise the image has
    // just been replaced by a blank one and is redrawn at once.
    if (FOwner->FStale)
        update();
    else
        FOwner->PaintBoxPaint();
}

// Every click, move, key and wheel turn goes to the running command
// through RunCommandGuarded: a failure inside it ends that command only.
void TDraftPaintBox::mousePressEvent(QMouseEvent *Event)
{
    RunCommandGuarded(
        [&] { FOwner->PaintBoxMouseDown(Event->button(), Event->modifiers(), Event->position().toPoint()); });
}

// A move passes the set of buttons held down, a press or release the single button that changed.
void TDraftPaintBox::mouseMoveEvent(QMouseEvent *Event)
{
    RunCommandGuarded(
        [&] { FOwner->PaintBoxMouseMove(Event->buttons(), Event->modifiers(), Event->position().toPoint()); });
}

void TDraftPaintBox::mouseReleaseEvent(QMouseEvent *Event)
{
    RunCommandGuarded([&] { FOwner->PaintBoxMouseUp(Event->button(), Event->position().toPoint()); });
}

// Qt sends this in place of the second press, so a pair brings one PaintBoxMouseDown but two
// PaintBoxMouseUp.
void TDraftPaintBox::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // The first press of the pair came as a press already; the second one
    // counts as the double click.
    if (Event->button() == Qt::LeftButton)
        RunCommandGuarded([this] { FOwner->PaintBoxDblClick(); });
}

void TDraftPaintBox::leaveEvent(QEvent *Event)
{
    RunCommandGuarded([this] { FOwner->PaintBoxLeave(); });
    QWidget::leaveEvent(Event);
}

void TDraftPaintBox::wheelEvent(QWheelEvent *Event)
{
    const int delta = Event->angleDelta().y();
    // Stays false when the turn was purely horizontal, when the window refuses it while panning,
    // or when the command fails. The event is then ignored, and Qt offers it to the parent widget.
    bool used = false;
    if (delta != 0)
        RunCommandGuarded([&] { used = FOwner->PaintBoxWheel(delta, Event->position().toPoint()); });
    if (!used)
        Event->ignore();
    else
        Event->accept();
}

// ---------------------------------------------------------------------------
// Drawing state

void TChild2D::TDrawingState::Update(TOblOkn &Sheet)
{
    // Cleared first, so that without a current layer the second array reads as all zeros and not
    // as the counts of an earlier layer.
    CountElemsObl.fill(0);
    CountElemsCurrentBufer.fill(0);
    Sheet.GetCountElems(CountElemsObl);
    if (TOblBufer *b = Sheet.TekBufer())
        b->GetCountElems(CountElemsCurrentBufer);
    Valid = true;
}

// ---------------------------------------------------------------------------
// The window

void TChild2D::GiveBackNumber()
{
    // Only the holder of the latest number returns it: with the counter at 3, Window2D_3 lowers it
    // to 2 and the next window is 3 again, while Window2D_1 changes nothing. This relies on the
    // object name given in the constructor.
    if (objectName() == QStringLiteral("Window2D_%1").arg(Window2DCounter))
        --Window2DCounter;
}

TChild2D::TChild2D(IMainForm *AForm, QWidget *Parent) : TCustomChild(AForm, Parent)
{
    // Until this turns true DoActivate returns at once, so an activation during construction
    // cannot reach a sheet or canvas that does not exist yet.
    FCreated = false;
    const int n = ++Window2DCounter;
    setObjectName(QStringLiteral("Window2D_%1").arg(n));
    setWindowTitle(TranslateText("Чертеж") + QString::number(n));
    setFocusPolicy(Qt::StrongFocus);
    FDrawingState = std::make_unique<TDrawingState>();
    CreateSnapRaster();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPaintBox = new TDraftPaintBox(this);
    layout->addWidget(FPaintBox);
    if (FixedResolution) {
        DraftState().PixPerMmX = FixedPixX;
        DraftState().PixPerMmY = FixedPixY;
    } else
        InitScreenMetrics();
    // Holds this window's own view. LoadView copies it into the shared state and SaveView copies
    // the state back.
    FParamCanvas = std::make_unique<TParCanvas>();
    FParamCanvas->PaintBox = FPaintBox;
    FOknObl = std::make_unique<TOblOkn>(QString(), 1.0);
    FOknObl->ParentForm = this;
    FOknObl->AdrParamCanvas = FParamCanvas.get();
    FOknObl->SaveNameIzdelie = objectName();
    QPalette pal = palette();
    const uint32_t bg = SheetBackgroundColor();
    pal.setColor(QPalette::Window, QColor(int(bg & 0xFF), int((bg >> 8) & 0xFF), int((bg >> 16) & 0xFF)));
    setPalette(pal);
    SelectRect = false;
    UnSelectRect = false;
    SetTekCursor(1);
    // The sheet, canvas and paint box are in place now, which DoActivate relies on without testing
    // them.
    FCreated = true;
    DoActivate();
    FDrawingState->Valid = false;
}

TChild2D::~TChild2D()
{
    BeforeDestruction();
    // An autosave file that is also the window's own document is kept, whatever the setting says.
    if (VtParams && VtParams->Main()->DeleteAutoSaveFiles && !FAutoSaveFile.isEmpty() && FAutoSaveFile != FileName())
        QFile::remove(FAutoSaveFile);
    FreeBlocksWindow();
    TDraftState &s = DraftState();
    // With no current window at all, the running command is taken to be this window's too.
    const bool current = CurrentChild2D() == this || !CurrentChild2D();
    if (current) {
        // The current command belongs to the window that goes.
        TEditorState &st = EditorState();
        std::unique_ptr<TcmCommand> cmd = std::move(st.Current);
        st.StepProcMode = 0;
        // While Depth is above zero a command call may still be on the stack. The object is then
        // handed to Retired instead of being deleted under its own running code.
        if (cmd && st.Depth > 0)
            st.Retired.push_back(std::move(cmd));
        cmd.reset();
    }
    // The shared state holds plain pointers into the sheet, so they are cleared before the sheet
    // is deleted.
    if (s.CurrentOblOkn == FOknObl.get()) {
        s.CurrentOblOkn = nullptr;
        s.CurrentLayers = nullptr;
        s.LayerTable.fill(nullptr);
    }
    // The sheet goes before the canvas, because it keeps a plain pointer to the canvas in
    // AdrParamCanvas.
    FOknObl.reset();
    if (s.TekPaintBox == FPaintBox)
        TParCanvas::SetPaint(nullptr);
    FParamCanvas.reset();
    FAwto.reset();
    FreeSnapRaster();
    FDrawingState.reset();
    if (CurrentChild2D() == this)
        SetCurrentChild2D(nullptr);
}

TXBSNode &TChild2D::DrawingInfo()
{
    // Made on first use; the window owns it, and the reference ends with the window.
    if (!FDrawingInfo)
        FDrawingInfo = std::make_unique<TXBSDoc>();
    return *FDrawingInfo;
}

// Throws instead of returning null, so callers may use the result untested.
TDraftPaintBox *TChild2D::PaintBox() const
{
    if (!FPaintBox)
        throw Exception(QStringLiteral("PaintBox = nil"));
    return FPaintBox;
}

void TChild2D::SetOknObl(std::unique_ptr<TOblOkn> Sheet)
{
    TDraftState &s = DraftState();
    // Remembered before the swap: if the old sheet was current, the new one becomes current in its
    // place.
    const bool wasCurrent = s.CurrentOblOkn == FOknObl.get();
    if (wasCurrent) {
        s.CurrentOblOkn = nullptr;
        s.CurrentLayers = nullptr;
        s.LayerTable.fill(nullptr);
    }
    // Deletes the old sheet, which is why the shared pointers had to be cleared above. A null
    // Sheet is allowed and leaves the window without one.
    FOknObl = std::move(Sheet);
    if (FOknObl) {
        // The sheet is tied to this window and its canvas before MakeSheetCurrent activates it.
        FOknObl->ParentForm = this;
        FOknObl->AdrParamCanvas = FParamCanvas.get();
        if (wasCurrent)
            MakeSheetCurrent();
    }
    // The new sheet's own steps are where it starts.
    MarkSaved();
    FDrawingState->Valid = false;
}

TOtkat *TChild2D::Undo() const
{
    return FOknObl ? FOknObl->OblOtkat.get() : nullptr;
}

TOtkat *TChild2D::Redo() const
{
    return FOknObl ? FOknObl->OblVozwrat.get() : nullptr;
}

// Counts again only after some method has set Valid to false, so a change that alters the number
// of elements must do that. Without a sheet the previous counts are returned.
TChild2D::TDrawingState &TChild2D::DrawingState()
{
    if (!FDrawingState->Valid && FOknObl)
        FDrawingState->Update(*FOknObl);
    return *FDrawingState;
}

// Creates the object on first use, whereas AwtoActive just looks and never creates one.
TAutoCommand *TChild2D::Awto()
{
    if (!FAwto)
        FAwto = std::make_unique<TAutoCommand>();
    return FAwto.get();
}

bool TChild2D::AwtoActive() const
{
    return FAwto && FAwto->Active();
}

void TChild2D::SetTekCursor(int Value)
{
    // The number is kept as well as shown: PaintBoxMouseMove and NadoFintT decide by it.
    FTekCursor = Value;
    if (FPaintBox)
        FPaintBox->setCursor(DraftCursorShape(Value));
}

void TChild2D::LoadView() const
{
    // The size is settled first so that the view is loaded for the surface as it is now; the
    // bounds follow from the loaded values and come last.
    if (FPaintBox)
        FPaintBox->EnsureSize();
    FParamCanvas->LoadParamCanvas();
    UpdateWindowBounds();
}

void TChild2D::SaveView()
{
    // Copies whatever the shared state holds. Called while another window's view is loaded, it
    // would overwrite this window's view with that one.
    UpdateWindowBounds();
    FParamCanvas->SaveParamCanvas();
}

void TChild2D::MakeSheetCurrent()
{
    if (!FOknObl)
        return;
    LoadView();
    // The sheet is current and has an active layer, so loading the view was enough and activation
    // is skipped.
    if (DraftState().CurrentOblOkn == FOknObl.get() && FOknObl->TekBufer())
        return;
    // Activation must not paint here. The scope puts the earlier value back when the method ends.
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    FOknObl->Activate();
}

void TChild2D::DoActivate()
{
    if (!FCreated)
        return;
    LoadView();
    {
        // The sheet is drawn by the repaint below, into this window's image.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        FOknObl->Activate();
    }
    // Grips, highlighting and selection are shared between windows, so what the previous one left
    // is cleared before the default command is asked for.
    ShapeList().Cleer();
    UnhighlightView();
    ClearSelBufer();
    FScreenMove = false;
    RequestCommand(DefaultCommandClass());
    TCustomChild::DoActivate();
}

void TChild2D::DoDeactivate()
{
    TCustomChild::DoDeactivate();
    FreeBlocksWindow();
    // Drops a command asked for but not yet started, which would otherwise begin after the window
    // had lost its place.
    EditorState().RequestedCommandClass = nullptr;
    if (CurrentChild2D() == this) {
        TCommandCallGuard guard;
        if (TcmCommand *c = CurrentCommand()) {
            c->SetCmdFinish(true);
            CancelCommand();
        }
    }
    TDraftState &s = DraftState();
    // With the pointer cleared, the next press in this window finds that its sheet is not current
    // and PaintBoxMouseDown calls DoActivate.
    if (s.CurrentOblOkn == FOknObl.get()) {
        s.CurrentOblOkn = nullptr;
        s.CurrentLayers = nullptr;
    }
}

void TChild2D::UpdateHint()
{
    if (FAwto)
        SetCommandStep(EditorState().CommandStepNo);
}

void TChild2D::UpdateSettings()
{
    TCustomChild::UpdateSettings();
    if (VtParams)
        AutoBinding(VtParams->GLPar()->CapturePoints);
    const uint32_t bg = SheetBackgroundColor();
    // Layers in the background's own colour would vanish. On white, layers coloured 0xFFFFFF turn
    // to 0, and on black the reverse; other backgrounds leave the layers as they are.
    if (FOknObl && (bg == 0 || bg == 0xFFFFFF)) {
        const uint32_t other = bg == 0 ? 0xFFFFFFu : 0u;
        for (int v = 0; v < FOknObl->Count(); ++v) {
            TOblWid *view = FOknObl->Items(v);
            for (int l = 0; l < view->Count(); ++l) {
                TOblBufer *layer = view->Items(l);
                if ((layer->Color & 0xFFFFFF) == bg) {
                    layer->Color = other;
                    TPColor c;
                    SetPColor(other, true, c);
                    // Recolouring draws nothing by itself; the single RepaintAll below shows the
                    // result for the whole sheet.
                    TDraftValueScope<bool> off(DraftState().DrawOff, true);
                    layer->New_Color(c);
                }
            }
        }
    }
    RepaintAll();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(int(bg & 0xFF), int((bg >> 8) & 0xFF), int((bg >> 16) & 0xFF)));
    setPalette(pal);
    if (FParams && VtParams)
        FParams->SetDecimalsCount(VtParams->Main()->DigitsCount);
}

// ---------------------------------------------------------------------------
// Painting

void TChild2D::PaintBoxPaint()
{
    // FInPaint stops a second entry, for instance from a paint event handled while the drawing is
    // still going on.
    if (!FOknObl || FInPaint)
        return;
    TChild2D *cur = CurrentChild2D();
    TDraftState &s = DraftState();
    // Only a live state that is this window's own is its view; a paint that
    // comes while a save, a preview or a progress report holds the state
    // must not take that state for any window's view.
    const bool live = s.CurrentOblOkn == FOknObl.get() && s.TekPaintBox == FPaintBox;
    // The shared state is newer than the stored view in this case, and LoadView below would
    // overwrite it with the older one.
    if (live)
        SaveView();
    // A window fitted before it was first seen is fitted to the size it is
    // seen at; the live view, when it is this window's, takes the fit too.
    const bool fit = FFitWhenSeen && FStale;
    // The order around the keeper matters. A live view is fitted before the keeper records the
    // state, so the fit survives; a view that is not live is fitted after it, so the state's
    // holder gets back its own.
    if (fit && live)
        FitView();
    FInPaint = true;
    // Whoever holds the shared state gets it back whole.
    TDraftViewKeeper keep;
    struct TRestore
    {
        TChild2D *Self;
        // Runs on an exception as well; otherwise the window would refuse to paint from then on.
        ~TRestore() { Self->FInPaint = false; }
    } restore{this};
    LoadView();
    s.CurrentOblOkn = FOknObl.get();
    if (fit && !live)
        FitView();
    RepaintAll();
    // The redraw wiped what the running command had on screen, so its step is run again, with
    // false and then true.
    if (cur == this && !IsDefaultCommand()) {
        CommandStep(false);
        CommandStep(true);
    }
    FPaintBox->update();
}

void TChild2D::RepaintAll()
{
    if (!FOknObl || !FPaintBox)
        return;
    TDraftState &s = DraftState();
    // Another window's view, target and sheet come back afterwards.
    TParCanvas saved;
    saved.SaveParamCanvas();
    struct TRestore
    {
        TParCanvas &Saved;
        IDraftPaintBox *Box;
        TOblOkn *Sheet;
        ~TRestore()
        {
            Saved.LoadParamCanvas();
            TParCanvas::SetPaint(Box);
            UpdateWindowBounds();
            DraftState().CurrentOblOkn = Sheet;
        }
    } restore{saved, s.TekPaintBox, s.CurrentOblOkn};
    // The postponed picture has to exist before the sheet is drawn, or the drawing would land in
    // an image of the old size.
    FPaintBox->EnsureImage();
    LoadView();
    s.CurrentOblOkn = FOknObl.get();
    // From here on a new size makes a new image at once, and a paint event no longer triggers a
    // full drawing.
    FStale = false;
    FFitWhenSeen = false;
    {
        // Drawing is switched on even if a caller has it off; the caller's value returns at the
        // end of the block.
        TDraftValueScope<bool> on(s.DrawOff, false);
        FOknObl->DrawAll(true);
        ShapeList().DrawAll();
    }
    // Done while this window's view is still loaded, before the guard above brings back the other
    // one.
    RebuildSnapRaster();
    FPaintBox->update();
}

// ---------------------------------------------------------------------------
// Zoom and view

void TChild2D::ZoomAtCursor(bool In)
{
    LoadView();
    TDraftState &s = DraftState();
    // Zooming out divides by the factor that zooming in multiplies by, so one of each returns to
    // the same scale.
    const double c = In ? s.ZoomFactor : 1 / s.ZoomFactor;
    const double kf = s.KFokno * c;
    const double z = kf / s.mstb;
    // Written as a negation so that a NaN, which fails both comparisons, is refused along with
    // scales out of range. Nothing has been changed at this point.
    if (!(z >= 0.001 && z <= 90000))
        return;
    const Pnt P = EditorState().CursorPoint;
    // Keeps the cursor point at the same place on screen. With the origin at 100, the cursor at
    // 140 and c = 2, the origin becomes 140 - 40 / 2 = 120: the distance halves while the scale
    // doubles.
    s.Xokno = P.xp - (P.xp - s.Xokno) / c;
    s.Yokno = P.yp - (P.yp - s.Yokno) / c;
    s.KFokno = kf;
    UpdateWindowBounds();
    SetZoomWindow(11);
    // RepaintAll loads the view from the canvas again, so a zoom not saved first would be lost.
    SaveView();
    RepaintAll();
    CommandStep(false);
    CommandStep(true);
}

bool TChild2D::PaintBoxWheel(int Delta, const QPoint &)
{
    // Zooming is refused while the sheet is being dragged. The pointer position is not used: the
    // zoom centres on the stored cursor point.
    if (FScreenMove)
        return false;
    // Turned towards the user (negative): in.
    ZoomAtCursor(Delta < 0);
    // The redraw has erased the selection rectangle, so it is drawn again from the press point to
    // the cursor.
    if (SelectRect && !UnSelectRect) {
        LoadView();
        DrawRubberWindow(FMouseDownCoordMM, EditorState().CursorPoint);
        FPaintBox->update();
    }
    return true;
}

void TChild2D::ShowAll()
{
    // Runs on the next turn of the event loop, after pending layout work. The timer is tied to
    // this window, so it does not fire once the window is gone.
    QTimer::singleShot(0, this, [this] { ShowAllForce(); });
}

// Works out and saves a view that shows the whole sheet but draws nothing; the callers decide when
// to draw. False means there is no sheet.
bool TChild2D::FitView()
{
    if (!FOknObl)
        return false;
    if (AwtoActive()) {
        if (TcmCommand *c = CurrentCommand())
            c->SetCmdFinish(true);
        CommandStep(false);
    }
    FParamCanvas->PaintBox = FPaintBox;
    LoadView();
    TDraftState &s = DraftState();
    const QRect whole(0, 0, FPaintBox->Width(), FPaintBox->Height());
    QRect seen = SeenPart();
    // A strip too narrow for the fit's margins: the whole surface.
    constexpr double leastMm = 16;
    // Pixels are turned into millimetres here. At 96 dots per inch and an OutDivisor of 1 the
    // limit of 16 mm is about 60 pixels, so a strip 50 pixels wide (13.2 mm) is given up.
    if (seen.width() / s.PixPerMmX / s.OutDivisor < leastMm ||
        (seen.height() - 1) / s.PixPerMmY / s.OutDivisor < leastMm)
        seen = whole;
    {
        TDraftValueScope<TOblOkn *> sheet(s.CurrentOblOkn, FOknObl.get());
        // The sheet goes into the part of the surface the area shows: a
        // window reaching past the area's edge (the area shrank under it
        // when a bar came up) kept part of the sheet out of sight however
        // often it was fitted.
        TDraftValueScope<double> roomX(s.OknoMmX, seen.width() / s.PixPerMmX / s.OutDivisor);
        TDraftValueScope<double> roomY(s.OknoMmY, (seen.height() - 1) / s.PixPerMmY / s.OutDivisor);
        FOknObl->FitWindow();
    }
    if (seen != whole) {
        // The fit above was reckoned from the lower left corner of the whole surface, so the
        // origin is moved to where the seen part begins. With 4 pixels to a unit and 100 hidden on
        // the left, Xokno drops by 25 and the sheet appears 100 pixels further right. Vertically
        // the gap below the seen part counts, since sheet y runs upwards.
        const double k = s.KFokno * s.mstb;
        s.Xokno -= seen.left() / (k * s.PixPerMmX);
        s.Yokno -= (FPaintBox->Height() - 1 - seen.bottom()) / (k * s.PixPerMmY);
        SetZoomWindow(0);
    }
    SaveView();
    return true;
}

QRect TChild2D::SeenPart() const
{
    const QRect whole(0, 0, FPaintBox->Width(), FPaintBox->Height());
    // Clipping says nothing useful about a surface that is not on screen yet.
    if (!FPaintBox->isVisible())
        return whole;
    // The surface clipped by every widget it lies in, up to its window.
    QRect r = FPaintBox->rect();
    QPoint origin;
    for (const QWidget *w = FPaintBox; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        // origin is the box's position within the parent under test, so shifting the parent's
        // rectangle by -origin puts it in the box's coordinates. A window lying at x = -100 in an
        // area 600 wide leaves the box columns 100 to 699.
        origin += w->pos();
        r &= w->parentWidget()->rect().translated(-origin);
    }
    r &= whole;
    // Nothing of it shown (scrolled away): the whole surface.
    return r.width() > 1 && r.height() > 1 ? r : whole;
}

void TChild2D::ShowAllForce()
{
    if (!FitView())
        return;
    RepaintAll();
    CommandStep(false);
    CommandStep(true);
}

void TChild2D::ShowAllWhenSeen()
{
    if (!FitView())
        return;
    // The fitted view is saved but nothing is drawn; paintEvent sees the mark and does the drawing
    // when the window is really shown.
    FStale = true;
    // Fitted again when first drawn: the window may have been resized by
    // then (shown maximized, the area shrunk under it).
    FFitWhenSeen = true;
    FPaintBox->update();
}

void TChild2D::Zoom(bool Window)
{
    TCommandCallGuard guard;
    if (AwtoActive()) {
        FAwto->SetActive(false);
        CommandStep(false);
    }
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFinish(true);
    if (Window) {
        // For a window zoom the finish mark set above is taken back, so the running command stays
        // unfinished while the auto command collects its points.
        if (TcmCommand *c = CurrentCommand())
            c->SetCmdFinish(false);
        Awto()->RunCommand(5);
        SetCommandStep(1);
        return;
    }
    LoadView();
    SetZoomWindow(-1);
    SaveView();
    if (FAwto)
        FAwto->SetActive(false);
    RepaintAll();
    CommandStep(false);
}

void TChild2D::ChangeView(int Index)
{
    if (!FOknObl || Index == FOknObl->Vtekwid)
        return;
    TCommandCallGuard guard;
    // The step, the highlighting and the selection belong to the old view, so they are ended
    // before the view index changes.
    CommandStep(false);
    UnhighlightView();
    ClearSelBufer();
    MakeSheetCurrent();
    FOknObl->SetTekwid(Index);
    SetCommand(DefaultCommandClass());
    FDrawingState->Valid = false;
}

void TChild2D::MstbChange(double NewScale)
{
    // The regeneration divides by the scale: only a positive finite one is taken.
    if (!std::isfinite(NewScale) || NewScale <= 0) {
        TcmCommand::Hint(TranslateText("Масштаб должен быть положительным числом"), imkError);
        return;
    }
    if (!FOknObl)
        return;
    TDraftState &s = DraftState();
    // A change below the drafting tolerance is treated as none; the counts alone are marked for
    // renewal.
    if (std::fabs(NewScale - FOknObl->TekView()->MstbW) < s.DraftTolerance) {
        FDrawingState->Valid = false;
        return;
    }
    TCommandCallGuard guard;
    // Sets the value to itself: the purpose is to restore it at the end, as MakeSheetCurrent
    // changes it.
    TDraftValueScope<TOblOkn *> sheet(s.CurrentOblOkn, s.CurrentOblOkn);
    MakeSheetCurrent();
    const TCountElems counts = FOknObl->CountElems();
    bool scaleTexts = false;
    // The question comes up only if the sheet has elements of kind 5, 12 or 19. The array starts
    // at zero, hence the kind less one.
    if (counts[5 - 1] + counts[12 - 1] + counts[19 - 1] > 0)
        scaleTexts = TDialogs2D::MsgDlgQuest(TranslateText("Масштабировать высоту текста?"));
    ShapeList().Cleer();
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFinish(true);
    CommandStep(false);
    UnhighlightView();
    ClearSelBufer();
    // Read before SetNewMstb replaces it, because RescaleSheetBuffers needs the old scale.
    const double old = FOknObl->TekView()->MstbW;
    FOknObl->SetNewMstb(NewScale);
    RescaleSheetBuffers(*FOknObl, old, scaleTexts);
    ShowAllForce();
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFinish(false);
    FOknObl->SetEditOkn(true);
    FDrawingState->Valid = false;
}

void TChild2D::CommandSelect(TSelectType Type)
{
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    FinishCommand();
    RefreshHost();
    if (Type == stAll) {
        SetCommand(DefaultCommandClass());
        if (TOblWid *v = FOknObl ? FOknObl->TekView() : nullptr)
            for (int l = 1; l < v->Count(); ++l) {
                TOblBufer *b = v->Items(l);
                // Layers that are inactive, closed to editing, in state 3 or invisible are passed
                // over, as is layer 0 by the loop's start. Elements already lit are left alone.
                if (!b->ActivSl || !b->Dostup || b->SostS == 3 || !b->WidimSl)
                    continue;
                for (int i = 0; i < b->Count(); ++i)
                    if (!b->Items(i)->jrk)
                        b->Zaswet(i, true);
            }
        CollectSelection();
        FinishCommand();
        RefreshHost();
        return;
    }
    st.SelectType = Type;
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFinish(false);
    if (Type == stStruct) {
        RefreshHost();
        return;
    }
    TcmCommand *c = CurrentCommand();
    // A different kind of selection restarts the command at step 1; the same kind leaves it where
    // it is.
    if (c && Type != c->SubCommand()) {
        CommandStep(false);
        c->SetSubCommand(uint8_t(Type));
        // Set once more so that the requested type holds whatever the calls just before did to it.
        st.SelectType = Type;
        SetCommandStep(1);
        CommandStep(true);
        CollectSelection();
    }
    RefreshHost();
}

void TChild2D::HideSelection(bool Selected)
{
    if (!FOknObl)
        return;
    if (TOblWid *v = FOknObl->TekView())
        for (int l = 1; l < v->Count(); ++l) {
            TOblBufer *b = v->Items(l);
            for (int i = 0; i < b->Count(); ++i) {
                TElement *e = b->Items(i);
                // With Selected true the highlighted elements are hidden, with false the rest. The
                // test reads the highlight flag, so the marking has to be finished before
                // UnhighlightView. Elements stay in the sheet, and ShowHidden brings them back.
                if (e->jrk == Selected)
                    e->TmpNotWidim = true;
            }
        }
    UnhighlightView();
    ClearSelBufer();
    RepaintAll();
    SetCommand(DefaultCommandClass());
    FDrawingState->Valid = false;
}

void TChild2D::ShowHidden()
{
    if (!FOknObl)
        return;
    if (TOblWid *v = FOknObl->TekView())
        for (int l = 1; l < v->Count(); ++l) {
            TOblBufer *b = v->Items(l);
            for (int i = 0; i < b->Count(); ++i)
                b->Items(i)->TmpNotWidim = false;
        }
    RepaintAll();
    SetCommand(DefaultCommandClass());
    FDrawingState->Valid = false;
}

void TChild2D::SelectLayer(int Index)
{
    if (!FOknObl)
        return;
    TDraftState &s = DraftState();
    // Assigns the present value, so the scope serves to restore it on every way out.
    TDraftValueScope<bool> quiet(s.QuietMode, s.QuietMode);
    SetCommand(DefaultCommandClass());
    UnhighlightView();
    ClearSelBufer();
    MakeSheetCurrent();
    TOblWid *v = FOknObl->TekView();
    // A bad index leaves the layer unchanged, though the default command has been set and the
    // selection cleared by now.
    if (!v || Index < 0 || Index >= v->Count())
        return;
    if (TOblBufer *old = FOknObl->TekBufer(); old && old != v->Items(Index)) {
        // State 1 marks the current layer, so the old one steps down to 2. Where LayerAvailable is
        // off it is made inactive as well.
        if (old->SostS == 1)
            old->SostS = 2;
        if (!s.LayerAvailable)
            old->ActivSl = false;
    }
    TOblBufer *layer = v->Items(Index);
    s.TekNomSl = uint16_t(Index);
    if (s.CurrentColor.PoSloy)
        s.CurrentColor.Color = layer->Color;
    // Read before the state is overwritten: a layer in state 3 was not on screen and has to be
    // drawn now.
    const bool wasOff = layer->SostS == 3;
    layer->SostS = 1;
    layer->ActivSl = true;
    if (wasOff)
        layer->Draw();
    TempBufer().Color = layer->Color;
    RefreshHost();
    FDrawingState->Valid = false;
}

bool TChild2D::NadoFintT() const
{
    TEditorState &st = EditorState();
    const QString name = st.Current ? st.Current->ClassName() : QString();
    if (name == QLatin1String("TcmOformShtrih") || name == QLatin1String("TcmEditElem"))
        return false;
    TChild2D *w = CurrentChild2D();
    if (!w)
        return true;
    return !(w->TekCursor() == 1 && !w->AwtoActive());
}

// Removes elements from the selection buffer itself, not from a copy. True means nothing is left
// to work on and the user has been told.
bool TChild2D::ShtampInObl()
{
    TOblBufer &buf = TempBufer();
    // Title blocks and text composites are no input of the selection commands.
    std::function<void(TOblBufer &)> strip = [&](TOblBufer &B) {
        // Goes backwards so that a deletion does not shift the elements still to be visited.
        for (int i = B.Count() - 1; i >= 0; --i) {
            TElement *e = B.Items(i);
            if (e->nom == 8 || e->nom == 12) {
                B.Delete(i);
                continue;
            }
            if (e->nom == 15)
                if (TOblBufer *inner = e->NestedBufer()) {
                    strip(*inner);
                    // A composite left with nothing inside is removed too, so an empty shell does
                    // not count as input.
                    if (inner->Count() == 0)
                        B.Delete(i);
                }
        }
    };
    strip(buf);
    if (buf.Count() == 0) {
        TcmCommand::Hint(TranslateText("Нет информации для работы команды"), imkWarning);
        return true;
    }
    return false;
}

bool TChild2D::CanCopyToClipboard() const
{
    return TempBufer().Count() > 0;
}

int TChild2D::OblBufer_Count() const
{
    return TempBufer().Count();
}

// Looks at the current view alone, while ExistsHiddenObjects asks the whole sheet.
bool TChild2D::GetHiddenObjects() const
{
    return FOknObl && FOknObl->TekView() && FOknObl->TekView()->EsNotWidim();
}

bool TChild2D::ExistsHiddenObjects() const
{
    return FOknObl && FOknObl->EsNotWidim();
}

bool TChild2D::IsExistsVspomObl(int Layer) const
{
    if (!FOknObl || Layer < 0 || Layer > 65535)
        return false;
    TOblWid *v = FOknObl->TekView();
    return v && Layer < v->Count() && v->Items(Layer)->Count() > 0;
}

// True when an element other than a frame lies near enough to the cursor point. Toggle also flips
// its highlighting; it does not affect the result.
bool TChild2D::SelectElementAtCursor(bool Toggle)
{
    if (!FOknObl)
        return false;
    MakeSheetCurrent();
    TDraftState &s = DraftState();
    Primitiv rec;
    const Pnt P = EditorState().CursorPoint;
    FOknObl->TekView()->FindPrm(MakeElemKinds({pkAnyKind, 1, 2, 3, 4, 5, 6}), P, rec, false);
    if (rec.npr == 0 || !rec.OblAdres)
        return false;
    // Twenty pixels in sheet units: at 4 pixels to a unit the element may be up to 5 units away.
    const double aperture = 20 / (s.KFokno * s.PixPerMmX * s.mstb);
    if (rec.MIN > aperture)
        return false;
    s.TekPrimitivy[0] = rec;
    TElement *e = rec.OblAdres->Items(rec.adres);
    // The blocks window shows the node of the element picked.
    if (TFormBlock *blocks = BlocksWindow(); blocks && blocks->isVisible())
        blocks->FindEl(e);
    if (IsRamka(e))
        return false;
    if (Toggle) {
        // Records which element this press switched. PaintBoxMouseDown resets both fields before
        // each left press, so they cannot refer to an earlier one.
        FPressToggledIn = rec.OblAdres;
        FPressToggledAt = rec.adres;
        rec.OblAdres->Zaswet(rec.adres, !e->jrk);
        FPaintBox->update();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Keys

void TChild2D::keyPressEvent(QKeyEvent *Event)
{
    uint16_t key = VirtualKeyOf(Event);
    if (!key) {
        QWidget::keyPressEvent(Event);
        return;
    }
    // A key set to 0 means it has been used, and the event is accepted. A failing command counts
    // the same way, so the key does not act elsewhere as well.
    if (!RunCommandGuarded([&] { KeyDown(key, ShiftOf(Event->modifiers())); }))
        key = 0;
    if (key == 0)
        Event->accept();
    else
        QWidget::keyPressEvent(Event);
}

void TChild2D::keyReleaseEvent(QKeyEvent *Event)
{
    uint16_t key = VirtualKeyOf(Event);
    if (!key) {
        QWidget::keyReleaseEvent(Event);
        return;
    }
    RunCommandGuarded([&] { KeyUp(key, ShiftOf(Event->modifiers())); });
}

void TChild2D::KeyDown(uint16_t &Key, uint8_t Shift)
{
    // Alt combinations are left with the key unchanged, so keyPressEvent passes them on to Qt.
    if ((Shift & ssAlt) && Key != VK_MENU)
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    // The command sees the key first and can set it to 0, which skips the window's own handling
    // below.
    if (TcmCommand *c = CurrentCommand())
        c->KeyDown(Key, Shift);
    if (Key != 0 && !(Shift & (ssShift | ssCtrl | ssAlt))) {
        switch (Key) {
        case VK_RETURN: {
            Key = 0;
            st.PointGiven = true;
            // Enter stands for a click at the cursor point; on a grip with the default command it
            // opens that element's edit instead.
            if (IsDefaultCommand() && !AwtoActive() && ShapeList().Count() > 0 && ShapeList().Find(st.CursorPoint)) {
                EditElementUnderCursor();
                return;
            }
            CommandStep(true);
            if (TcmCommand *c = CurrentCommand())
                c->DoMouseDown();
            break;
        }
        case VK_SPACE:
            Key = 0;
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            // An arrow moves the cursor by the step from the settings: from (10, 5) with a step of
            // 2.5, Right gives (12.5, 5). Without settings the step is 0 and the point stays.
            const double step = DrawingSettings() ? DrawingSettings()->CurrentStep : 0;
            Pnt P = st.CursorPoint;
            if (Key == VK_LEFT)
                P.xp -= step;
            else if (Key == VK_RIGHT)
                P.xp += step;
            else if (Key == VK_UP)
                P.yp += step;
            else
                P.yp -= step;
            Key = 0;
            LoadView();
            KeepVisible(P);
            // A binding would hold the cursor at its point, so it is released before the move.
            SetBindingEnabled(false);
            gdwmrk(P, true);
            CommandStep(true);
            break;
        }
        case VK_MULTIPLY:
            Key = 0;
            LoadView();
            SetZoomWindow(-11);
            SaveView();
            RepaintAll();
            CommandStep(false);
            CommandStep(true);
            break;
        case VK_ADD:
            Key = 0;
            ZoomAtCursor(true);
            break;
        case VK_SUBTRACT:
            Key = 0;
            ZoomAtCursor(false);
            break;
        default:
            break;
        }
    }
    TCustomChild::KeyDown(Key, Shift);
}

void TChild2D::KeyUp(uint16_t &Key, uint8_t Shift)
{
    TCustomChild::KeyUp(Key, Shift);
    if (TcmCommand *c = CurrentCommand())
        c->KeyUp(Key, Shift);
}

// ---------------------------------------------------------------------------
// Mouse

void TChild2D::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, const QPoint &Pos)
{
    if (CurrentChild2D() != this)
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    // The window can be current while its sheet is not, for example after DoDeactivate has let go
    // of it.
    if (DraftState().CurrentOblOkn != FOknObl.get())
        DoActivate();
    // No grab of our own: the toolkit's implicit one follows a drag out of
    // the window, and unlike an explicit grab it lets go when a press opens a
    // modal dialog (an explicit one sent the dialog's clicks, and after it the
    // menu bar's, to this blocked window until the next press here).
    FMouseDownCoord = Pos;
    FMouseDownButtons = Button;
    FMouseDownMods = Mods;
    FMouseDownCoordMM = st.CursorPoint;
    if (Button == Qt::LeftButton) {
        st.PointGiven = true;
        // Comes before the selection is looked at, since leaving the edit clears the selection.
        LeaveDimensionEditOffGrip();
        FPressHadSelection = TempBufer().Count() > 0;
        FPressToggledIn = nullptr;
        FPressToggledAt = -1;
        ClickAtCursor();
        // Fetched again after the click, which may have ended or replaced the command.
        if (TcmCommand *c = CurrentCommand())
            c->DoMouseDown();
    } else if (Button == Qt::RightButton) {
        // Kept for PaintBoxMouseUp, which puts the cursor back after the menu or after panning.
        FOldCursor = FTekCursor;
        CommandStep(false);
    } else if (Button == Qt::MiddleButton) {
        if (TcmCommand *c = CurrentCommand())
            c->MouseMiddleButtonDown();
        BindAtCursor();
    }
    FDrawingState->Valid = false;
    RefreshHost();
}

void TChild2D::ClickAtCursor()
{
    TEditorState &st = EditorState();
    if (IsDefaultCommand() && !AwtoActive()) {
        // With something selected, or with no grips showing, the click switches the element under
        // the cursor. Grips showing and nothing selected leave the click to the grip test below.
        if ((TempBufer().Count() > 0 || ShapeList().Count() == 0) && st.SelectType != stShtrih)
            SelectElementAtCursor(true);
        if (TempBufer().Count() == 0 && ShapeList().Count() > 0 && ShapeList().Find(st.CursorPoint)) {
            EditElementUnderCursor();
            RefreshHost();
            return;
        }
    }
    CommandStep(true);
    if (IsDefaultCommand() && ShapeList().Count() == 0)
        CollectSelection();
}

void TChild2D::LeaveDimensionEditOffGrip()
{
    TEditorState &st = EditorState();
    // The edit shows the dimension's grips and waits for one (step 1 of its
    // grip routines); only a press on a grip goes on with it.
    if (!dynamic_cast<TcmRazmEdit *>(CurrentCommand()) || AwtoActive() || st.StepProcMode != 11 ||
        st.CommandStepNo > 1 || ShapeList().Count() == 0 || ShapeList().Find(st.CursorPoint))
        return;
    CancelCommand();
    ShapeList().Cleer();
    // What the cursor lit on the way is no selection.
    if (UnhighlightView())
        RepaintAll();
    ClearSelBufer();
    // Given again after the cancel, so that the press still counts as a point for the command that
    // follows.
    st.PointGiven = true;
}

void TChild2D::ShowGripsAtCursor()
{
    ShowElementGrips();
}

void TChild2D::PaintBoxDblClick()
{
    // The double click stands for the pair's second press: the next press is
    // the user's own and goes to the command.
    if (DraftState().CurrentOblOkn && IsDefaultCommand())
        ShowGripsAtCursor();
}

void TChild2D::PaintBoxLeave()
{
    // The grips the pointer brought up go with it, as when it moves off the
    // element; a drag ending outside the window left them up until the
    // pointer came back.
    if (CurrentChild2D() != this || !IsDefaultCommand() || AwtoActive() ||
        QGuiApplication::mouseButtons() != Qt::NoButton || ShapeList().Count() == 0)
        return;
    TCommandCallGuard guard;
    ShapeList().Cleer();
    SetCommandStep(0);
    FDrawingState->Valid = false;
    RefreshHost();
}

void TChild2D::PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, const QPoint &Pos)
{
    if (CurrentChild2D() != this)
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    FHasLastMouse = true;
    FLastMouse = Pos;
    // ScreenToWorld and WorldToScreen work from the shared state, so this window's view has to be
    // loaded first.
    LoadView();
    // 1. A binding holds the cursor until the mouse moves 10 pixels.
    if (BindingEnabled()) {
        // Both distances must stay below 10: from (200, 200) a move to (209, 205) is ignored,
        // while (210, 200) ends the binding.
        if (std::abs(Pos.x() - FMouseMoveCoord.x()) < 10 && std::abs(Pos.y() - FMouseMoveCoord.y()) < 10)
            return;
        SetBindingEnabled(false);
    }
    // 2. The grid cursor.
    TVtParamsDrawing *d = DrawingSettings();
    if (d && d->ShowGrig() && FTekCursor == 3) {
        if (Pos == FMouseMoveCoord)
            return;
        Pnt P;
        ScreenToWorld(Pos.x(), Pos.y(), P.xp, P.yp);
        const Pnt G = GridSnap(P);
        if (!(G == st.CursorPoint))
            gdwmrk(G, true);
    }
    // 3. The sheet point; the grip under it marked.
    Pnt P;
    ScreenToWorld(Pos.x(), Pos.y(), P.xp, P.yp);
    const bool def = IsDefaultCommand();
    if (def && ShapeList().Count() > 0)
        ShapeList().FindMove(P);
    // 4. Snap points.
    if (!def || (AwtoActive() && (FAwto->AwtonomIndex() == 1 || FAwto->AwtonomIndex() == 2 ||
                                  FAwto->AwtonomIndex() == 6)))
        SnapFind(P);
    // 5. The cursor follows.
    if (Pos != WorldToScreen(st.CursorPoint))
        gdwmrk(P, false);
    // 6. Panning with the right button.
    const bool rightOnly = Buttons == Qt::RightButton && FMouseDownButtons == Qt::RightButton;
    if (rightOnly) {
        // Up to 15 pixels still count as a plain right click, so an unsteady hand gets the menu.
        // Panning then starts from the press point, and the first step makes up the whole
        // distance.
        if (!FScreenMove && (std::abs(Pos.x() - FMouseDownCoord.x()) > 15 || std::abs(Pos.y() - FMouseDownCoord.y()) > 15)) {
            FScreenMove = true;
            FLastMoveCoord = FMouseDownCoord;
            SetTekCursor(5);
        }
        if (FScreenMove) {
            TDraftState &s = DraftState();
            const int dx = Pos.x() - FLastMoveCoord.x();
            const int dy = FLastMoveCoord.y() - Pos.y();   // upwards
            // The origin moves against the pointer so that the sheet goes with it: 40 pixels to
            // the right at 4 pixels a unit lowers Xokno by 10.
            s.Xokno -= dx / (s.KFokno * s.mstb * s.PixPerMmX);
            s.Yokno -= dy / (s.KFokno * s.mstb * s.PixPerMmY);
            UpdateWindowBounds();
            SetZoomWindow(11);
            SaveView();
            CommandStep(false);
            PaintBoxPaint();
            FLastMoveCoord = Pos;
        }
    }
    // 7. Window selection with the left button.
    if ((Buttons & Qt::LeftButton) && def && !AwtoActive() && Pos.x() != FMouseDownCoord.x() &&
        Pos.y() != FMouseDownCoord.y() && st.SelectType != stShtrih) {
        // Shift has to be the same at the press and now: held both times it unselects, free both
        // times it selects. A change in between adds nothing to the drag.
        const bool unselect = (Mods & Qt::ShiftModifier) && (FMouseDownMods & Qt::ShiftModifier);
        const bool select = !(Mods & Qt::ShiftModifier) && !(FMouseDownMods & Qt::ShiftModifier);
        if (select || unselect) {
            // A reference to one of the two flags, so that first is true just for the move that
            // begins the drag and the flag then stays set until release.
            bool &flag = unselect ? UnSelectRect : SelectRect;
            const bool first = !flag;
            flag = true;
            SelectDrag(first, unselect ? stUnSelectRect : stSelectRect);
        }
    }
    // 8. Leaving the press point shows the step's prompt again.
    if (Pos != FMouseDownCoord && st.CommandErrorState)
        if (TcmCommand *c = CurrentCommand())
            c->UpdateHint();
    // 9. The command's step.
    if (def && st.StepProcMode == 0 && !AwtoActive()) {
        // A drag that starts with elements selected does not run the default command's step. Grips
        // appear only with no button held.
        if (Buttons & Qt::LeftButton) {
            if (TempBufer().Count() > 0 && FTekCursor != 5)
                return;
        } else if (!FScreenMove && Buttons == Qt::NoButton)
            ShowGripsAtCursor();
    }
    if (!FScreenMove)
        CommandStep(true);
    FPaintBox->update();
}

void TChild2D::PaintBoxMouseUp(Qt::MouseButton Button, const QPoint &Pos)
{
    if (CurrentChild2D() != this)
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    FMouseDownButtons = Qt::NoButton;
    FMouseDownMods = Qt::NoModifier;
    if (Button == Qt::LeftButton) {
        if (SelectRect || UnSelectRect) {
            st.PointGiven = true;
            SelectDragEnd(UnSelectRect ? stUnSelectRect : stSelectRect);
            CollectSelection();
            UpdatePopupItems();
        }
    } else if (Button == Qt::RightButton) {
        // The menu belongs to a right click without panning; the release that ends a pan restores
        // the cursor and clears the mode.
        if (!FScreenMove) {
            CommandStep(false);
            UpdatePopupItems();
            const QPoint g = FPaintBox->mapToGlobal(Pos);
            if (FParams)
                FParams->PopupMenu(g.x(), g.y());
            SetTekCursor(FOldCursor);
        } else {
            SetTekCursor(FOldCursor);
            FScreenMove = false;
        }
    } else if (Button == Qt::MiddleButton) {
        if (TcmCommand *c = CurrentCommand())
            c->MouseMiddleButtonUp();
    }
    // Cleared whichever button was released, so no drag flag outlasts this event.
    SelectRect = false;
    UnSelectRect = false;
    RefreshHost();
    FPaintBox->update();
}

void TChild2D::ReplayMouseMove()
{
    if (!FHasLastMouse)
        return;
    // Copied first because the move handler overwrites FLastMouse. The pointer goes one pixel up
    // and back, since a move to an unchanged position can be dropped by the handler.
    const QPoint p = FLastMouse;
    PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, QPoint(p.x(), p.y() - 1));
    PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, p);
}
