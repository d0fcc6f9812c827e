// The document window of the drafting editor: one sheet in a paint box that
// fills the window. Mouse, wheel and keys become cursor moves, zoom and pan,
// window selection and steps of the one current command; the window keeps
// the sheet's view state, its snap-point raster, its point-input helper and
// a cache of element counts.
//
// Many operations act on the editor's shared drafting state (current sheet,
// view, layers, selection buffer, grips, view values); the window makes its
// own sheet and view current first. CurrentChild2D is set by whoever opens
// or activates a drafting window (the host), never by the window itself.
#pragma once

#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/gprdat.h"
#include "editing/ChildForm.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <memory>

class IDynButton;
class IDynSeparator;
class QMouseEvent;
class QWheelEvent;
class TAutoCommand;
class TChild2D;
class TVtParamsDrawing;
class TMaspntRastr;
class TOblOkn;
class TOblBufer;
class TXBSDoc;
class TXBSNode;
class TOtkat;
class TParCanvas;

// The drawing surface of a drafting window: a widget whose backing image is
// the drafting target. Commands and the screen layer draw into the image;
// painting only copies it to the screen.
class TDraftPaintBox : public QWidget, public IDraftPaintBox
{
public:
    explicit TDraftPaintBox(TChild2D *Owner);
    ~TDraftPaintBox() override;

    // The picture's size: the widget's, also while the picture itself waits
    // for the window's first whole redraw.
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    QPainter *Canvas() override { return &FPainter; }
    QPoint MapToGlobal(const QPoint &P) const override { return mapToGlobal(P); }
    const QImage &Image() const noexcept { return FImage; }
    // The image follows the widget's size (drawn again by the owner). A
    // window whose whole picture is due at its next paint only takes the
    // size: the image is made when it is drawn (EnsureImage).
    void EnsureSize();
    // The image made at the picture's size, before it is drawn whole.
    void EnsureImage();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;

private:
    void NewImage(int W, int H);
    TChild2D *FOwner;
    int FWidth = 1;
    int FHeight = 1;
    QImage FImage;
    QPainter FPainter;
};

// How the window moves the mouse pointer (screen pixel); the default sets
// the system cursor except on the offscreen platform.
using TPointerWarp = std::function<void(const QPoint &Global)>;
void SetPointerWarp(TPointerWarp Warp);
void WarpPointer(const QPoint &Global);

// Pixels per millimetre of the screen the windows use: the primary
// screen's, or fixed ones (tests).
void SetDraftScreenResolution(double PixPerMmX, double PixPerMmY);

// A parameter panel that its host makes only when the window first needs it
// (the window comes to the front, or a command puts an item on it). The
// window's own items wait for it: a drawing run opens dozens of sheets the
// user may never bring up, and a panel with its items cost as much as the
// rest of such a window.
class IDeferredParams
{
public:
    virtual ~IDeferredParams() = default;
    virtual bool Built() const = 0;
    // Work runs once, right after the panel is made (null: none).
    virtual void WhenBuilt(std::function<void()> Work) = 0;
};

class TChild2D : public TCustomChild
{
public:
    // Element counts of the sheet and of the current layer by kind.
    class TDrawingState
    {
    public:
        bool Valid = false;
        TCountElems CountElemsObl{};
        TCountElems CountElemsCurrentBufer{};
        void Update(TOblOkn &Sheet);
    };

    // A window with an empty sheet ("Window2D_<n>", "Чертеж<n>"), activated.
    explicit TChild2D(IMainForm *AForm, QWidget *Parent = nullptr);
    ~TChild2D() override;
    // A window that goes unused (its file could not be read) gives its
    // number back when no window was numbered after it.
    void GiveBackNumber();

    // The host's start: a new window shown (CurrentChild2D) after AfterConstruction.
    TDraftPaintBox *PaintBox() const;
    TParCanvas *ParamCanvas() const noexcept { return FParamCanvas.get(); }
    TOblOkn *OknObl() const noexcept { return FOknObl.get(); }
    // Replaces the sheet (the window owns the new one).
    void SetOknObl(std::unique_ptr<TOblOkn> Sheet);
    TOtkat *Undo() const;
    TOtkat *Redo() const;
    TDrawingState &DrawingState();
    TAutoCommand *Awto();
    bool AwtoActive() const;
    int TekCursor() const noexcept { return FTekCursor; }
    void SetTekCursor(int Value);
    TMaspntRastr *SnapRaster() const noexcept { return FMaspntZaxwat; }
    bool ExistsHiddenObjectsWid() const { return GetHiddenObjects(); }

    // Overrides of the document window.
    void DoActivate() override;
    void DoDeactivate() override;
    void PositionChanged() override;
    void UpdateSettings() override;
    void UpdateHint() override;
    void KeyDown(uint16_t &Key, uint8_t Shift) override;
    void KeyUp(uint16_t &Key, uint8_t Shift) override;

    // The window's files (its files unit).
    // True when closing the window would lose something: the sheet was
    // edited (SheetEdited), or it holds something and has no file of its
    // own (a sheet made by the drawing run or the specification table).
    bool ContentChanged() const override;
    // True when the sheet differs from the state last saved, opened or made:
    // an edit outside the undo steps, or undo steps taken or taken back since
    // then, whatever they left on the sheet (an emptied sheet is edited).
    bool SheetEdited() const;
    // The sheet as it is now is what FileName holds: unchanged, named and
    // titled after it. A fragment file (.frw) is saved back as a fragment.
    void FileOpened(const QString &FileName);
    // Opens a sheet file into the window (errors shown; false on failure).
    bool LoadFromFile(const QString &FileName) override;
    // Reads a sheet file into the window; caption and file name stay and
    // failures propagate.
    bool LoadFrom(const QString &FileName);
    // The window's sheet becomes a copy of Sheet, unchanged.
    bool LoadFromObl(const TOblOkn &Sheet);
    // What the drawing generator keeps with a sheet it made (the model, the
    // object and its state); lives as long as the window, never saved.
    TXBSNode &DrawingInfo();
    // Saves under NewFileName, or the window's own name, or (SaveAs, no name
    // or a library name) a name asked in the save dialog; false when
    // cancelled, declined or the write failed (shown).
    bool SaveToFile(bool SaveAs, const QString &NewFileName) override;
    // Write the sheet in the current format (100) or the previous one (81);
    // write failures propagate.
    void SaveTo(const QString &FileName, bool WithHidden);
    void SaveToV9(const QString &FileName, bool WithHidden);
    // Writes the changed sheet to its autosave file in the host's autosave
    // folder (else the settings' one); a write failure is told in the
    // message line.
    void MakeAutosave() override;
    const QString &AutoSaveFile() const noexcept { return FAutoSaveFile; }
    bool NeedAutoSave() const noexcept { return FNeedAutoSave; }
    // Places a fragment file with the fragment-paste command; false when it
    // can't be read.
    bool InsertFile(const QString &FileName) override;
    // The fragment-paste and sheet-paste commands (they ask for the file).
    void InsertFragment() override;
    void InsertSheet() override;

    // The left click at the cursor point; automatic binding; the default
    // command's grips at the cursor.
    virtual void ClickAtCursor();
    virtual void BindAtCursor();
    virtual void ShowGripsAtCursor();

    void ActivateChild() { DoActivate(); }
    // This window's view loaded and its sheet the current document (not drawn).
    void MakeSheetCurrent();
    bool CanCopyToClipboard() const;
    int OblBufer_Count() const;
    QString GetFragmentExt() const { return QStringLiteral(".frw"); }
    void CommandSelect(TSelectType Type);
    void HideSelection(bool Selected);
    void ShowHidden();
    void SelectLayer(int Index);
    void ChangeView(int Index);
    void MstbChange(double NewScale);
    void Zoom(bool Window);
    // Fits the sheet into the window once the window has its size (queued).
    void ShowAll();
    void ShowAllForce();
    // Fits the view to the sheet at once and draws the sheet when the window
    // is first painted: a window that others cover is not drawn until it is
    // seen (a drawing run opens dozens of sheets on top of each other).
    void ShowAllWhenSeen();
    // Set before the window is first shown: it is drawn when first painted,
    // not at its first size (a window a sheet is put into at once).
    void DrawWhenSeen() { FStale = true; }
    void RepaintAll();
    void ZoomAtCursor(bool In);
    bool SelectElementAtCursor(bool Toggle);
    bool GetHiddenObjects() const;
    bool ExistsHiddenObjects() const;
    bool IsExistsVspomObl(int Layer) const;
    bool ShtampInObl();
    bool NadoFintT() const;

    // Cursor, snap points and binding (the snap raster's unit).
    void ShowGrid(bool Show);
    void AutoBinding(bool On);
    void ChangeLSKPosition();
    void KewDownBind(int Kind);
    void gdwmrk(Pnt P, bool MoveMouse);
    // Scrolls the view by whole cursor steps until P is inside; true when it moved.
    bool KeepVisible(const Pnt &P);
    // Grid snap of a point under cursor kind 3 without a binding.
    Pnt GridSnap(const Pnt &P) const;

    // The paint box's events (only in the current window).
    void PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, const QPoint &Pos);
    void PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods, const QPoint &Pos);
    void PaintBoxMouseUp(Qt::MouseButton Button, const QPoint &Pos);
    void PaintBoxDblClick();
    // The pointer left the surface (after a drag that ended outside too).
    void PaintBoxLeave();
    // Handled: false while panning.
    bool PaintBoxWheel(int Delta, const QPoint &Pos);
    void PaintBoxPaint();
    // The last cursor pixel known, for replaying a mouse move.
    bool HasLastMouse() const noexcept { return FHasLastMouse; }
    QPoint LastMouse() const noexcept { return FLastMouse; }
    void ReplayMouseMove();
    // The window is painting (a command step replayed by the paint).
    bool InPaint() const noexcept { return FInPaint; }

    // Pointer state, readable by tests.
    bool ScreenMove() const noexcept { return FScreenMove; }
    QPoint MouseMoveCoord() const noexcept { return FMouseMoveCoord; }

    bool SelectRect = false;
    bool UnSelectRect = false;
    // Panel separators and buttons of the window (its menu unit).
    IDynSeparator *Sep[10] = {};
    IDynButton *BtnSelectAll = nullptr;
    IDynButton *BtnUnSelectAll = nullptr;
    // The context menu's items (the menu unit, Child2DPopup.h).
    void MakePopupItems() override;
    void UpdatePopupItems() override;
    struct TChild2DPopupItems *PopupItems() const noexcept { return FPopupItems.get(); }

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;

private:
    friend class TDraftPaintBox;
    // This window's view and sheet made current for a scope, the previous
    // ones put back after.
    class TCurrentScope;
    void LoadView() const;
    void SaveView();
    // The running command ended and the view fitted to the sheet, not drawn;
    // false without a sheet.
    bool FitView();
    // The part of the drawing surface not cut off by the widgets it lies in
    // (the document area's edge), in the surface's pixels; the whole surface
    // when none of it is shown.
    QRect SeenPart() const;
    // The sheet made the current document again (its views, layers and scale
    // into the shared state), not drawn.
    void ActivateSheet();
    // The snap raster's part of the window (the raster's unit).
    void CreateSnapRaster();
    void FreeSnapRaster();
    // Emptied, and filled from the sheet when automatic capture is on.
    void RebuildSnapRaster();
    // The capture search at P (may move P onto a snap point).
    void SnapFind(Pnt &P);
public:
    // The capture marks cleared, the points kept (on a command switch).
    void SnapRasterReset();
private:
    // The selection window dragged with the left button (the selection unit).
    void SelectDrag(bool First, TSelectType Type);
    void SelectDragEnd(TSelectType Type);
    // A press beside the grips of a dimension whose edit waits for its grip
    // ends that edit, so that the press acts as the default command's.
    void LeaveDimensionEditOffGrip();

    bool FCreated = false;
    QPoint FMouseDownCoord;
    QPoint FLastMoveCoord;
    Pnt FMouseDownCoordMM;
    // What the last left press found and changed, so that a press that turns
    // into a window drag can take it back: whether a selection was made
    // before it, and the element whose highlight it toggled.
    bool FPressHadSelection = false;
    TOblBufer *FPressToggledIn = nullptr;
    int FPressToggledAt = -1;
    Qt::MouseButtons FMouseDownButtons;
    Qt::KeyboardModifiers FMouseDownMods;
    bool FScreenMove = false;
    QPoint FMouseMoveCoord;
    int FOldCursor = 1;
    std::unique_ptr<TAutoCommand> FAwto;
    mutable bool FNeedAutoSave = false;
    QString FAutoSaveFile;
    // The state last saved: the undo steps then (SheetEdited).
    void MarkSaved();
    // Writes every layer of the sheet's current view as a fragment with the
    // base point it was opened with; write failures propagate.
    void SaveFragmentTo(const QString &FileName);
    int FSavedSteps = 0;
    Pnt FFragmentBase{};
    // The window's file as it was read or last written here (time and
    // size; an empty time: none known), so that a save over a file changed
    // since by someone else asks first.
    struct TFileStamp
    {
        QDateTime Time;
        qint64 Size = -1;
        bool operator==(const TFileStamp &) const = default;
    };
    TFileStamp FFileStamp;
    static TFileStamp StampOf(const QString &FileName);
    void RememberFileStamp();
    // False when FileName is the window's file, changed on disk since, and
    // the user answered not to write over it.
    bool MayWriteOver(const QString &FileName) const;
    int FTekCursor = 1;
    std::unique_ptr<TOblOkn> FOknObl;
    std::unique_ptr<TXBSDoc> FDrawingInfo;
    std::unique_ptr<TParCanvas> FParamCanvas;
    TDraftPaintBox *FPaintBox = nullptr;   // a child widget
    std::unique_ptr<TDrawingState> FDrawingState;
    TMaspntRastr *FMaspntZaxwat = nullptr;   // owned
    bool FHasLastMouse = false;
    QPoint FLastMouse;
    bool FInPaint = false;
    // The image is older than the sheet: drawn at the next paint.
    bool FStale = false;
    // Fitted to the sheet when first drawn (ShowAllWhenSeen).
    bool FFitWhenSeen = false;
    std::unique_ptr<struct TChild2DPopupItems> FPopupItems;
};

// The current drafting window (null: none); set by the host.
TChild2D *CurrentChild2D();
// The drawing settings of the program's settings (null before they are read).
TVtParamsDrawing *DrawingSettings();
void SetCurrentChild2D(TChild2D *Window);
// RepaintAll of the window, or of the current one when null.
void RepaintChild2D(TChild2D *Window = nullptr);
// The snap raster of the current window (null: none).
TMaspntRastr *CurrentSnapRaster();
// The drafting model's collection of snap points into the current window's
// raster: emptied (false: no window or capture off), then point by point.
bool BeginCurrentSnapRaster();
void AddCurrentSnapPoint(int Kind, const Pnt &P);
// The application cursors by kind (1 picking, 3 point input, 5 panning).
Qt::CursorShape DraftCursorShape(int Kind);
// What the sheet windows keep for the next ones (the pictures of windows
// gone, the blocks of their elements, the heap's free pages) given back to
// the system: for the host when its last sheet window has gone.
void ReleaseSheetMemory();
// The bytes of pictures of windows gone kept for the next windows.
size_t KeptSheetPictureBytes();
