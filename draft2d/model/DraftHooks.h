// What the drafting model asks of the layers above it: the editor's snap
// raster and commands, and the legacy panel model's fasteners and panels.
// (The screen layer, picking and the curve line types are the model's own:
// DraftScreen, DraftPick, DraftCurves.) The upper layers register their implementation for the threads
// that run them; until then every call finds and draws nothing, so the model
// works alone (file reads, builds on worker threads, tests).
//
// The registration belongs to the calling thread's drafting state: a worker
// thread never sees the hooks of the main thread.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QPointF>

#include <array>
#include <functional>
#include <span>

class TElement;
class TKrepeg;
class TOblBufer;
class TOblOkn;

class IDraftHooks
{
public:
    virtual ~IDraftHooks();

    // Editor: empties the current window's snap raster; False when there is
    // no window or automatic capture is off (nothing is to be collected).
    virtual bool BeginSnapRaster();
    // Editor: one snap point of a kind.
    virtual void AddSnapPoint(int Kind, const Pnt &P);
    // Editor: the current window's content changed (views, layers).
    virtual void UpdateContent();
    // Editor: the current command is the construction-line command, which
    // searches non-editable layers too.
    virtual bool ConstructionCommandActive();
    // Legacy panels: consecutive numbers for the fasteners of Buffer (passed
    // on to the legacy hooks, as the two after-read calls below are).
    virtual void RenumberBufferFasteners(TOblBufer &Buffer);

    // Legacy panels: a copy of a fastener (null: none is made) and its release.
    // These four pass on to the thread's legacy hooks (LegacyHooks below).
    virtual TKrepeg *CopyKrepeg(const TKrepeg &K);
    virtual void FreeKrepeg(TKrepeg *K) noexcept;
    // Legacy panels: rebuilds a panel's drawing before it is shown.
    virtual void RebuildPanelDrawing(TElement &Panel);
    // Legacy panels: an assembly that is drawn as a block.
    virtual bool IsSborkaAsBlock(const TElement &E);

    // --- Drawing of lines, points, splines ----------------------------------
    // The geometry commands draw these (draft2d/commands, registered for the
    // threads that show sheets); the stand-ins draw nothing.
    // One segment in its line type with the end marks EndStart and EndEnd:
    // Mode 1 draws, 2 erases (background), 3 highlights; strokes go to the
    // thread's drafting target, end marks into Target when one is given.
    // Width is the element's own width of line type 8 (-1: the settings').
    virtual void DrawSpecialLine(int Mode, uint32_t Color, int LineType, int EndStart, int EndEnd, const LIN &L,
                                 TOblBufer *Target, double Width);
    // The mark of a point element (erased with the background colour).
    virtual void DrawPointElem(int Mode, uint32_t Color, const Pnt &P);
    // Geometry commands: the segments of a spline through the points X, Y of
    // spline type Tip, in its line type, colour and width, into the result
    // buffer. False when no spline routine is registered: the caller keeps
    // the segments it has (the stand-in makes none).
    virtual bool DrawSpline(int LineType, const TPColor &Color, uint16_t Tip, std::span<const double> X,
                            std::span<const double> Y, double Width);
    // --- end of the drawing block ---

    // --- Composites: hatch, sign and dimension builders, picture frames ---
    // Until the geometry, annotation and dimension commands register theirs,
    // nothing is generated: hatches draw no lines, and signs and dimensions
    // keep the drawing they hold, transformed as a whole.
    // The hatch lines of Type at Slope degrees, Step sheet millimetres apart,
    // inside the closed Boundary; Mode 1 normal, 2 erase, 3 highlighted.
    virtual void DrawHatch(uint16_t Type, int16_t Slope, TOblBufer &Boundary, int Mode, const TPColor &Color,
                           double Step);
    // Rebuilds the nested drawing of a special sign at the sheet scale;
    // False when it cannot (the sign keeps its drawing).
    virtual bool RegenerateSpecznak(TElement &Sign, double Scale);
    // The sign builders below are there (a mirrored sign is rebuilt).
    virtual bool SpecznakBuildersAvailable();
    // The up to four texts of a sign numbered 1..18 or 47; False: none.
    virtual bool ReadSpecznakTexts(const TElement &Sign, std::array<QString, 4> &Texts);
    // The lines and texts of sign Number into the result buffer at Anchor
    // along Leader; BasePoint receives the sign's base point.
    virtual void BuildSpecznak(int Number, const Pnt &Anchor, const LIN &Leader, const std::array<QString, 4> &Texts,
                               uint16_t EndStart, uint16_t EndEnd, Pnt &BasePoint);
    // A sign's text (numbers 20..22) into the result buffer at the base
    // point with the offsets.
    virtual void PlaceSpecznakText(const Pnt &BasePoint, const StrTxtNew &Text, double DX, double DY);
    // The dimension commands are there (dimensions are rebuilt, not only
    // transformed).
    virtual bool RazmerBuildersAvailable();
    // Places the texts of the dimension Source again into the result buffer
    // (the nested buffer of its rebuilt copy, whose lines are in place), their
    // anchors taken through Map (mirrored: the pair of each line swapped).
    virtual void ReplaceRazmTexts(const TElement &Source, TElement &Copy, const std::function<Pnt(const Pnt &)> &Map,
                                  bool Mirror);
    // Rebuilds a stretched dimension into the result buffer from its moved
    // defining lines (the two extension lines and the dimension line).
    virtual void RebuildRazmer(const TElement &Source, const std::array<LIN, 3> &Lines);
    // --- end of the composites' block ---

    // --- After a sheet or fragment read ---
    // Panel numbers made unique and fasteners numbered from Counter on, over
    // the document's layers (Document) or the buffer; Counter returns the
    // next free number.
    virtual void PostProcessSheet(TOblOkn *Document, TOblBufer *Buffer, int32_t &Counter, int Version);
    // Equal hole records of the panels' fasteners share one list (Older: the
    // file is older than version 70).
    virtual void MergePanelHoles(bool Older, TOblOkn *Document, TOblBufer *Buffer, int Version);
    // The annotations of Buffer rescaled from OldScale to the current scale.
    virtual void RescaleAnnotations(TOblBufer &Buffer, double OldScale);
    // --- end of the reading block ---
};

// Reads Count element records of a sheet or fragment stream into Target:
// the sheet reader's own record loop, handed to the legacy record readers for
// the records nested in theirs.
using TElemRecordReader = std::function<void(TVtStreamWrapper &Stream, TOblBufer &Target, int32_t Count)>;

// What the drafting model asks of the legacy panel model (draft2d/legacy),
// which sits above it: fastener copies and releases, panel rebuilds and the
// readers of the legacy furniture records (tags 20, 22, 30). The legacy model
// registers them for a thread (its RegisterLegacyPanelModel); until then no
// fastener exists, nothing is rebuilt and no legacy record is read.
class ILegacyHooks
{
public:
    virtual ~ILegacyHooks();

    virtual TKrepeg *CopyKrepeg(const TKrepeg &K);
    virtual void FreeKrepeg(TKrepeg *K) noexcept;
    virtual void RebuildPanelDrawing(TElement &Panel);
    virtual bool IsSborkaAsBlock(const TElement &E);
    // Every visible panel of the document's drawing views rebuilds its drawing.
    virtual void RebuildPanelDrawings(TOblOkn &Document);
    // After a read and before copies are placed: IDraftHooks' calls of the
    // same names.
    virtual void PostProcessSheet(TOblOkn *Document, TOblBufer *Buffer, int32_t &Counter, int Version);
    virtual void MergePanelHoles(bool Older, TOblOkn *Document, TOblBufer *Buffer, int Version);
    virtual void RenumberBufferFasteners(TOblBufer &Buffer);

    // A panel record (tag 20), in the old header layout when OldLayout, with
    // its nested records read through Nested; the panel appended to Target,
    // or null when the record makes none (its bytes are consumed all the
    // same). EReadError for a stream that ends inside the record; a damaged
    // count leaves PendingError set.
    virtual TElement *ReadPanelRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, bool OldLayout,
                                      const TElemRecordReader &Nested);
    // A furniture item record (tag 22) appended to Target.
    virtual TElement *ReadFurnitureRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version);
    // An assembly record (tag 30) of Count nested records appended to Target.
    virtual TElement *ReadSborkaRecord(TVtStreamWrapper &Stream, TOblBufer &Target, int Version, int32_t Count,
                                       const TElemRecordReader &Nested);
};

// The calling thread's legacy hooks: the registered ones, else the stand-ins.
ILegacyHooks &LegacyHooks();
// Registers Hooks for the calling thread (null: the stand-ins); the caller
// keeps ownership. Returns the ones registered before.
ILegacyHooks *SetLegacyHooks(ILegacyHooks *Hooks) noexcept;

// A point of the current view in pixels of the drafting target.
QPointF DraftToScreen(const Pnt &P);

// The calling thread's hooks: the registered ones, else the stand-ins.
IDraftHooks &DraftHooks();
// Registers Hooks for the calling thread (null: the stand-ins again); the
// caller keeps ownership and unregisters before freeing them.
void SetDraftHooks(IDraftHooks *Hooks) noexcept;

// Registers hooks for the calling thread while it lives, then puts back the
// ones that were registered before.
class TDraftHooksScope
{
public:
    explicit TDraftHooksScope(IDraftHooks *Hooks) noexcept;
    ~TDraftHooksScope();
    TDraftHooksScope(const TDraftHooksScope &) = delete;
    TDraftHooksScope &operator=(const TDraftHooksScope &) = delete;

private:
    IDraftHooks *FOld;
};

// Sets a value of the drafting state for the duration of a scope and puts
// the old value back when it ends, by return or by exception (DrawOff, the
// result buffer, the current document, the scale).
template <class T>
class TDraftValueScope
{
public:
    TDraftValueScope(T &Ref, T Value) : FRef(Ref), FOld(Ref) { FRef = std::move(Value); }
    ~TDraftValueScope() { FRef = std::move(FOld); }
    TDraftValueScope(const TDraftValueScope &) = delete;
    TDraftValueScope &operator=(const TDraftValueScope &) = delete;

private:
    T &FRef;
    T FOld;
};
