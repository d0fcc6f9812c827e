// The bottom layer of the drafting model: the value records every drafting
// element, command and file record is made of, their forms in the legacy
// binary streams, the small classes of the editor (current hatch, saved view
// state of a window, find-and-replace request), the drafting message boxes,
// the shared drafting state and the number, text and path helpers.
//
// Records are plain values; coordinates are model units of the element's
// view, angles radians, text heights sheet millimetres. Files never hold a
// record image: each stream form writes field by field, little-endian.
#pragma once

#include "core/DraftModule.h"
#include "core/MessageDialogs.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class IDraftHooks;
class ILegacyHooks;
class QPainter;

class TVtStreamWrapper;
class TOblBufer;
class TOblOkn;
class TOblPrimitiv;
class TOblWid;
class TOtkat;
class TShapeList;
class TXmlNode;

// The version of the sheet format from which texts are UTF-8 with their
// font and italic flag; older texts are 8-bit in the old text form.
inline constexpr int DraftUtf8TextVersion = 100;

// ---------------------------------------------------------------------------
// Records

struct Pnt
{
    double xp = 0;
    double yp = 0;

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;
    // Both coordinates closer than the drafting tolerance.
    bool Equals(const Pnt &P) const;

    friend Pnt operator+(const Pnt &a, const Pnt &b) { return {a.xp + b.xp, a.yp + b.yp}; }
    friend Pnt operator-(const Pnt &a, const Pnt &b) { return {a.xp - b.xp, a.yp - b.yp}; }
    friend Pnt operator*(const Pnt &a, double k) { return {a.xp * k, a.yp * k}; }
    friend Pnt operator/(const Pnt &a, double k) { return {a.xp / k, a.yp / k}; }
    // Exact; drafting code compares with Equals.
    friend bool operator==(const Pnt &, const Pnt &) = default;
};

struct Pnt3
{
    double xp = 0;
    double yp = 0;
    double zp = 0;

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const Pnt3 &, const Pnt3 &) = default;
};

// The coordinate records keep their points; the single coordinates are
// reached by the accessors named after them (L.xl1() is L.pl1.xp).

// A segment from pl1 to pl2.
struct LIN
{
    Pnt pl1;
    Pnt pl2;

    double &xl1() { return pl1.xp; }
    double &yl1() { return pl1.yp; }
    double &xl2() { return pl2.xp; }
    double &yl2() { return pl2.yp; }
    double xl1() const { return pl1.xp; }
    double yl1() const { return pl1.yp; }
    double xl2() const { return pl2.xp; }
    double yl2() const { return pl2.yp; }

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const LIN &, const LIN &) = default;
};

// A circle: centre pl1 (XOC, YOC) and radius RO.
struct OKR
{
    Pnt pl1;
    double RO = 0;

    double &XOC() { return pl1.xp; }
    double &YOC() { return pl1.yp; }
    double XOC() const { return pl1.xp; }
    double YOC() const { return pl1.yp; }

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const OKR &, const OKR &) = default;
};

// An arc from pl1 (XD1, YD1) to pl2 (XD2, YD2) about pl3 (XDC, YDC),
// counterclockwise when ORN.
struct DUGA
{
    bool ORN = false;
    Pnt pl1;
    Pnt pl2;
    Pnt pl3;

    double &XD1() { return pl1.xp; }
    double &YD1() { return pl1.yp; }
    double &XD2() { return pl2.xp; }
    double &YD2() { return pl2.yp; }
    double &XDC() { return pl3.xp; }
    double &YDC() { return pl3.yp; }
    double XD1() const { return pl1.xp; }
    double YD1() const { return pl1.yp; }
    double XD2() const { return pl2.xp; }
    double YD2() const { return pl2.yp; }
    double XDC() const { return pl3.xp; }
    double YDC() const { return pl3.yp; }

    // The six coordinates; the direction is not part of this form.
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const DUGA &, const DUGA &) = default;
};

// One line of drafting text.
struct StrTxtNew
{
    uint16_t kolsim = 0;   // number of characters
    int16_t zerk = 0;      // mirror mode
    uint8_t gde_tp = 0;    // which point of the text box tp is
    double nakstr = 0;     // slope of the line
    double hsim = 0;       // character height
    double sug = 0;        // width factor
    Pnt tp;                // anchor
    Pnt tk;                // end
    double dlina = 0;      // length
    QString txt;
    QString FontName;      // empty: the drafting font
    bool Italic = false;

    // Old: the text is an 80-character fixed string (the oldest records).
    // Below version 100 the text is 8-bit in the old text form with a
    // character slope for the italic flag and no font; from 100 it is UTF-8
    // followed by the italic flag and the font name.
    void LoadFrom(TVtStreamWrapper &Stream, bool Old, int AVersion);
    void SaveTo(TVtStreamWrapper &Stream, int AVersion) const;

    friend bool operator==(const StrTxtNew &, const StrTxtNew &) = default;
};

// The older text line: a character slope in degrees, no font, no italic flag.
struct StrTxtOld
{
    uint16_t kolsim = 0;
    int16_t zerk = 0;
    uint8_t gde_tp = 0;
    int16_t naksim = 0;
    double nakstr = 0;
    double hsim = 0;
    double sug = 0;
    Pnt tp;
    Pnt tk;
    double dlina = 0;
    QString txt;   // 80 characters on disk

    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const StrTxtOld &, const StrTxtOld &) = default;
};

// One picked element as the layers, the grips and the commands hand it on.
struct Primitiv
{
    uint8_t npr = 0;                 // element kind, 0: nothing
    TPColor ColorPr;
    uint8_t ins = 0;                 // kind of the composite that holds it, 0: free
    uint16_t nomsl = 0;              // layer number
    int32_t nomerwid = 0;            // view number
    double mstbw = 0;                // scale of that view
    int32_t adrsloy = 0;
    TOblBufer *OblAdres = nullptr;   // the layer that holds it, not owned
    int32_t adres = 0;               // index in that layer
    int32_t adres_ins = 0;           // index inside the composite
    bool jrk_swet = false;           // highlighted
    uint16_t tl = 0;                 // line type
    uint16_t tns = 0;                // start type
    uint16_t tks = 0;                // end type
    double Width = 0;
    Pnt pl;                          // picked point
    double MIN = 0;                  // distance found
    int32_t MINRastr = 0;
    double max = 0;
    bool Paz = false;                // groove line
    int32_t inkont = 0;
    LIN L;
    OKR O;
    DUGA D;
    StrTxtNew tt;
};

// Element counts by kind code 1..40 (code k at index k - 1).
using TCountElems = std::array<int32_t, 40>;

// One zoom window.
struct tip_okno
{
    double kf_okn = 0;   // zoom factor
    double x_okn = 0;    // window origin
    double y_okn = 0;

    friend bool operator==(const tip_okno &, const tip_okno &) = default;
};
// The zoom history of a window: entry n (1-based, as nom_okno counts) at n - 1.
using Mtip_okn = std::array<tip_okno, 10>;
// A history with entry 1 = zoom 1 at the origin.
Mtip_okn NewZoomHistory();

// Hole pattern.
struct TParamOtw
{
    int32_t kak = 0;   // kind
    int32_t kol = 0;   // count
    int32_t kolx = 0;
    int32_t koly = 0;
    double dx = 0;
    double dx1 = 0;
    double dx2 = 0;
    double fi = 0;   // angle
    double tl = 0;   // thickness
};

// One coordinate of the spline points.
using Mas_PointSplain = std::array<double, 50>;

// What a find-and-replace touches: texts, special signs, title blocks.
enum TReplacedObject : uint8_t { roText, roSpecznak, roShtamp };

// A set of TReplacedObject, one bit each (its stored form is this byte).
class TReplacedObjects
{
public:
    constexpr TReplacedObjects() noexcept = default;
    constexpr TReplacedObjects(std::initializer_list<TReplacedObject> Items) noexcept
    {
        for (TReplacedObject o : Items)
            FBits = uint8_t(FBits | (1u << o));
    }
    static constexpr TReplacedObjects All() noexcept { return {roText, roSpecznak, roShtamp}; }
    // Bits of members that do not exist are dropped.
    static constexpr TReplacedObjects FromByte(uint8_t Bits) noexcept
    {
        TReplacedObjects r;
        r.FBits = uint8_t(Bits & 0x07);
        return r;
    }
    constexpr bool Contains(TReplacedObject O) const noexcept { return (FBits >> O) & 1u; }
    constexpr uint8_t Bits() const noexcept { return FBits; }
    friend constexpr bool operator==(TReplacedObjects, TReplacedObjects) noexcept = default;

private:
    uint8_t FBits = 0;
};

// Where a replacement looks: the current sheet, the open sheets, a folder, a library.
enum TReplacedType : uint8_t { rtCurrent, rtOpened, rtDirectory, rtLibrary };

// Groove settings of a legacy panel.
struct TParamPaz
{
    QString imj;              // name
    QString Obozn;            // designation
    int32_t TipPaz = 1;       // groove type
    bool DrawFrgPaz = false;  // drawn from a fragment
    QString ImjFrg;           // that fragment's file
    double WidthPaz = 0;
    double GlubinaPaz = 0;    // depth
    double OtstupPaz = 0;     // offset
    double UgolPaz = 0;       // angle
    QString ImjO;
    bool AllEl = false;
    bool MultiEl = false;
    bool Filenka = false;

    friend bool operator==(const TParamPaz &, const TParamPaz &) = default;
};

// ---------------------------------------------------------------------------
// Classes

// What the drafting output of a window goes to; the editor's window supplies
// it, the model only needs its size in pixels and its painter.
class IDraftPaintBox
{
public:
    virtual ~IDraftPaintBox();
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual QPainter *Canvas() = 0;
    // A paint-box pixel in screen coordinates (a box that is no window: the
    // pixel itself).
    virtual QPoint MapToGlobal(const QPoint &P) const { return P; }
};

// The saved view state of one drafting window: the window swaps it into the
// shared drafting state when it becomes current and back before another
// window takes over.
class TParCanvas
{
public:
    TParCanvas();

    // Everything but the paint box.
    void Assign(const TParCanvas &Source);
    // Keeps the paint box and makes it the drafting target.
    void NewPaint(IDraftPaintBox *APaintBox);
    // Makes the paint box the drafting target of the calling thread's state:
    // its painter (brush cleared) and its size in millimetres.
    static void SetPaint(IDraftPaintBox *APaintBox);
    // This window's view into the shared state (and its paint box as target).
    void LoadParamCanvas() const;
    // The shared state's view into this window's.
    void SaveParamCanvas();

    IDraftPaintBox *PaintBox = nullptr;   // not owned
    double XoknoF = 0;
    double YoknoF = 0;
    double KFoknoF = 1;
    double mstbF = 1;
    Mtip_okn mas_oknoF = NewZoomHistory();
    int32_t nom_oknoF = 1;
};

// One replacement: the text before and after.
struct TReplaceTextItem
{
    QString Old;
    QString New;
};

// A find-and-replace request and what it found.
class TReplaceTextData
{
public:
    TReplaceTextData();
    ~TReplaceTextData();

    void AddResult(const QString &Old, const QString &New);
    // Clears the texts and the results.
    void NewFind();
    int ReplaceCount() const { return int(FResults.size()); }
    const TReplaceTextItem &Results(int Index) const { return *FResults.at(size_t(Index)); }
    // One line per result: "1:   old -> new".
    void ReslutsToList(QStringList &Items) const;

    // "ReplaceType" (integer, default 0) and "ReplacedObjects" (the set's
    // byte as a binary value). A missing "ReplacedObjects" reads as all
    // three groups; a stored kind outside the enumeration as rtCurrent.
    void SaveTo(TXmlNode &Node) const;
    void LoadFrom(const TXmlNode &Node);

    QString FindText;
    QString ReplaceText;
    TReplacedObjects ReplacedObjects;
    TReplacedType ReplaceType = rtCurrent;
    TOtkat *Undo = nullptr;                       // the caller's undo list, not owned
    QStringList *FFindHistory = nullptr;          // the dialog's, not owned
    QStringList *FReplaceHistory = nullptr;       // the dialog's, not owned
    bool Replace = false;

private:
    std::vector<std::unique_ptr<TReplaceTextItem>> FResults;
};

// The drafting editor's message boxes. Each shows nothing in quiet mode (the
// window replays a command's step while it repaints).
class TDialogs2D : public TDialogs
{
public:
    // Error box, then the pending error text is cleared.
    static void ErrDlg(const QString &Value);
    // Box with the error icon and OK, then the pending error text is cleared.
    static void MsgDlg(const QString &Value);
    // Yes/No confirmation: True for Yes; False in quiet mode.
    static bool MsgDlgQuest(const QString &Value);
    // The same, with the remembered answer of a question the user chose not
    // to be asked again.
    static bool MsgDlgQuestCheck(const QString &Value);
};

// ---------------------------------------------------------------------------
// The shared drafting state

// All drafting windows share one view transform, one set of current
// settings and one pending error; a window swaps its view in and out with
// its TParCanvas. The settings-held part is the base.
// The geometry commands' per-thread scratch (draft2d/commands).
struct TDraftCommandState;

struct TDraftState : TDraftModuleState
{
    TDraftState();
    ~TDraftState();
    TDraftState(const TDraftState &) = delete;
    TDraftState &operator=(const TDraftState &) = delete;

    // Equality tolerance of drafting geometry; commands may change it for
    // their duration.
    double DraftTolerance = 0.001;
    // Lower left corner of the visible window, in model units of the current view.
    double Xokno = 0;
    double Yokno = 0;
    double KFokno = 1;   // zoom
    Mtip_okn mas_okno = NewZoomHistory();
    int32_t nom_okno = 1;
    // Size of the paint box in screen millimetres.
    double OknoMmX = 0;
    double OknoMmY = 0;
    // Visible window corners in drawing coordinates.
    Pnt OknoMin;
    Pnt OknoMax;
    int32_t PaintHeight = 0;   // paint-box height in pixels minus 1
    QPainter *TekCanvas = nullptr;
    IDraftPaintBox *TekPaintBox = nullptr;
    // Screen pixels per millimetre (a 96 dpi screen until InitScreenMetrics).
    double PixPerMmX = 96 / 25.4;
    double PixPerMmY = 96 / 25.4;
    double OutDivisor = 1;   // divides the paint-box size in millimetres
    // Origin of the local coordinate system.
    double Xlsk = 0;
    double Ylsk = 0;
    // Points picked by the current command; entry 3 is the fragment base point.
    std::array<Pnt, 11> KomPoints{};
    bool QuietMode = false;    // the drafting message boxes show nothing
    QString PendingError;      // last error text of a file read or a command
    bool DrawOff = false;      // adding elements does not draw them (file reads)
    std::array<Primitiv, 7> TekPrimitivy{};
    uint16_t TekNomSl = 0;     // current layer of the current view
    int32_t TekNomPa = 0;      // current pack number
    double OffsetConst = 2.0;  // 2 / mstb after every rescale
    bool SearchActive = false;
    bool KeepDeleted = false;  // an element deleted from a temporary layer is kept
    bool PlacingFragment = false;
    bool PlacingFragmentEnd = false;
    int32_t StampOrientation = 0;   // 0 landscape, 1 portrait

    // --- The documents of this thread (Typebuf, TypebufOkn) ---
    // The current document and its current view; not owned.
    TOblOkn *CurrentOblOkn = nullptr;
    TOblWid *CurrentLayers = nullptr;
    // The current view's layers by index; not owned.
    std::array<TOblBufer *, 256> LayerTable{};
    // Where transform results go; not owned.
    TOblBufer *OutBufer = nullptr;
    // The upper layers' hooks registered for this thread (null: stand-ins).
    IDraftHooks *Hooks = nullptr;
    // Made on first use (TempBufer(), PickedList(), ShapeList()).
    std::unique_ptr<TOblBufer> OwnTempBufer;
    std::unique_ptr<TOblPrimitiv> OwnPickedList;
    std::unique_ptr<TShapeList> OwnShapeList;
    // --- end of the documents' block ---

    // --- Primitives, sheet materials and parts lists ------------------------
    // The last ortho snap: the segment from the base point to the snapped
    // point, and whether it is still to be drawn (the element searches clear it).
    LIN OrthoSnapLin;
    bool OrthoSnapped = false;
    // Thickness of the material the sheet material table last handed out.
    double TekTlM = 0;
    // Editing of legacy panels: while set, deleting a panel leaves its
    // fasteners (SkipFastenerDelete) or also takes them out of the panels
    // that share them (DeletePanelFasteners); PanelRebuilding is set while a
    // panel is rebuilt or an undo step recorded, so that readers skip their
    // own step counting.
    bool SkipFastenerDelete = false;
    bool DeletePanelFasteners = false;
    // Deleting a fastener from a panel's list only unlinks it: its owner is
    // elsewhere (the caller takes it).
    bool NoFreeOnDelete = false;
    // A transformed panel keeps its number instead of taking the next one
    // of PanelNumberCounter.
    bool NoRenumberPanel = false;
    int32_t PanelNumberCounter = 0;
    // The legacy panel model's hooks registered for this thread (null: stand-ins).
    ILegacyHooks *LegacyHooks = nullptr;
    bool PanelRebuilding = false;
    bool DrawAllPanels = true;    // panels are redrawn even when hidden
    uint8_t PanelDrawMode = 0;    // handed to the panel structure drawing
    TParamPaz TekParamPaz;        // default groove settings

    // --- Composites: what the editor's commands set for their searches ---
    // Find of a composite also asks nested composites of kinds not asked for.
    bool SearchIntoComposites = false;
    // The window test of a composite needs every nested element caught.
    bool SelectWhole = false;
    // --- end of the composites' block ---

    // --- The dimension working state of the geometry commands -------------
    // The points of the dimension in hand are KomPoints (1, 2 the origins, 3
    // the dimension line's point, 4 an auxiliary crossing, 5 the shelf start,
    // 6 the shelf direction); its seven picked-element records are
    // TekPrimitivy (entry 0 is the editor's picking record, see TRazmRecord
    // of the geometry commands); its text gap is OffsetConst.
    uint8_t RazmKind = 0;        // 1 linear, 2 angular, 3 radius, 4 radius with break, 5 diameter
    uint8_t RazmSubKind = 0;     // linear: 0 plain, 1 one arrow, 2 chain, 3 common line, 4 common base
    bool RazmFramed = false;     // positional tolerance: the text in a frame
    bool RazmAligned = false;    // a linear dimension along its measured segment
    bool RazmOnShelf = false;    // the text stands on a shelf
    bool RazmTextAside = false;  // the text moved along the line beyond the arrows
    bool RazmOrtho = false;      // a moved dimension-line point snaps to the axes
    bool RazmToCentre = false;   // a radius dimension carries its radius line
    bool RazmChanged = false;    // a builder has rebuilt the dimension
    double RazmTextAngle = 0;    // radians
    double RazmTextLen = 0;      // the longer text's width (+4 paper mm when framed)
    QString RazmErrorText;       // a tolerance lookup's pending message
    // The geometry commands' scratch of this thread (spline samples, the
    // hatch's working copy and crossings), made by them on first use.
    std::unique_ptr<TDraftCommandState, void (*)(TDraftCommandState *)> CommandState{nullptr, nullptr};
    // --- end of the dimension block ---

    // --- The sheet screen layer (DraftScreen) ---
    // The plotter's last point: in drawing units for plotting into a buffer,
    // in pixels for the canvas.
    Pnt PlotLast;
    int32_t PlotLastX = 0;
    int32_t PlotLastY = 0;
    // --- end of the screen layer's block ---
};

// The calling thread's drafting state. The main thread's is the program's
// (its settings-held part is what the settings fill); any other thread gets
// one of its own with the start-up values, so that a read on a worker thread
// never shares the program's.
TDraftState &DraftState();

// ---------------------------------------------------------------------------
// Number and text helpers

// |B - A| below the drafting tolerance.
bool SameReal(double A, double B);
// 0 when X is 0 within the tolerance, else X to N decimals (to a multiple
// of 10^-N for negative N), halves up; a value within a few units of its
// last place below a half counts as the half. ERangeError for N outside
// -20..20.
double RoundToDigits(int N, double X);
// Display text of a real: 0 within the tolerance is "0"; below 1 up to two
// significant decimals after the leading zeros (cut, not rounded) or three
// decimals; from 1 on three decimals; no trailing zeros.
QString FloatToStrTrim(double X);
// RoundToDigits(N, X) with N decimals, trailing zeros dropped.
QString FloatToStrDigits(int N, double X);
// FloatToStrDigits with the decimals of dimension texts.
QString FloatToStrRazmer(double X);
// "1.23450000000000E+0002".
QString FloatToStrExp(double X);
// Reads a number typed by the user (the first "," taken for a point) and
// checks it against the range; reports bad or out-of-range input in a box.
// Field: the caption of the box the text came from, named in the message of
// a text that is no number.
bool CheckNumberInput(const QString &Text, double &Value, double MinValue, double MaxValue,
                      const QString &Field = QString());
// Key filter of number boxes: the key, a decimal point turned into the
// decimal separator, or 0 when the key is refused. With AllowDecimal an
// exponent letter passes, and a sign typed right after it; At is where the
// key goes in Text (-1: at its end).
QChar FilterNumberKeyEx(QChar Key, bool AllowMinus, const QString &Text, bool AllowDecimal, bool AllowOperators,
                        qsizetype At = -1);
QChar FilterNumberKey(QChar Key, bool AllowMinus, bool AllowDecimal);
void SetPColor(uint32_t Color, bool PoSloy, TPColor &C);

// Texts of sheets below version 100: "@" switches a symbol mode in which
// digits are Roman numerals and Latin letters Greek ones, and "\NN" stands
// for a drafting symbol.
QString OldTextToUnicode(const QString &S);
QString UnicodeToOldText(const QString &S);
// The character of drafting symbol "\NN" of the old text form, 0 for none.
char16_t DraftSymbolChar(int Number);

// ---------------------------------------------------------------------------
// Paths

// FileName shortened, folder by folder and then the drive, with "..." in
// place of what was dropped, until TextWidth of it is at most MaxWidth or
// only the name is left.
QString ShortenPathToWidth(const QString &FileName, const std::function<double(const QString &)> &TextWidth,
                           double MaxWidth);

// ---------------------------------------------------------------------------
// View

// OknoMin and OknoMax from the window origin, the zoom, the scale and the
// paint box's size.
void UpdateWindowBounds();
// Pixels per millimetre of the primary screen, when there is one.
void InitScreenMetrics();
