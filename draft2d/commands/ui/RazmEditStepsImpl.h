// What the dimension edit procedures share: the edit's session (the saved
// styles, the undo step of the last reading, the rubber image on screen and
// what the next points do), kept by the command for as long as it runs.
// Private to the RazmEdit* units.
#pragma once

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/model/gprdat.h"

#include <array>
#include <functional>
#include <optional>

class TRazmer;
class TOblBufer;

enum TRazmEditFamily : int { rfLinear = 0, rfRadial = 1, rfAngular = 2 };

struct TRazmStyleCopy
{
    Tparraz Options;
    Tparraz80 Style;
};

// What the points of steps 2 to 4 do.
enum TRazmEditAction : int {
    raNone = 0,
    raOrigin1,      // the first origin moves
    raOrigin2,      // the second origin moves
    raLine,         // the dimension line moves through the cursor
    raLineStart,    // the start of a one-arrow dimension line
    raFastOrigin,   // the origin of a dimension on a common line
    raShelf,        // the two shelf clicks
    raMoveText,     // the text moved along the line
    raRotate,       // the whole dimension turned about the centre
    raRotateLine,   // the diameter line alone turned
    raRadiusPoint,  // the point on the circle of a radius dimension
    raExtLine,      // an extension line's start slides along its line
    raArc,          // the arc through the cursor
    raArcText,      // the text along the arc
};

struct TRazmEditSession
{
    // One copy of the style per family, taken at its first step and put back
    // when the command goes.
    std::array<std::optional<TRazmStyleCopy>, 3> RazmSavedStyle;
    bool Read = false;        // the dimension read, its grips shown
    bool StepOpen = false;    // an undo step holding the dimension is open
    bool Dirty = false;       // the dimension changed since that step opened
    int UndoIndex = -1;       // that step's index in the undo list
    bool Drawn = false;       // rubber on screen, drawn at DrawnAt
    Pnt DrawnAt;
    int Action = raNone;
    bool ShelfFirst = true;   // the shelf start is still to be given
    bool ShelfZone = false;   // the dimension line lies where texts go on shelves
    bool ValueFromLength = false;
    int Grip = 0;
    Pnt GripPoint;            // the chosen grip's point
    Pnt LastValid;            // a radius point's last place on its arc
    double Fi = 0;            // the turn of the rubber copy

    ~TRazmEditSession();
};

// The session of the running dimension edit command, made on first use;
// null when the current command is not the dimension edit.
TRazmEditSession *RazmEditSession();
// The dimension of the picked record rrPrev.
TRazmer *RazmEditElement();
// The command is going (Esc, "Закончить"): the step is called to take its
// rubber off and the session closes.
bool RazmEditFinishing();
// The start of a reading: the family's style kept, the dimension found, its
// nested buffer made the target and a copy of it recorded in an undo step
// (unless the step of the last reading is still unchanged). Null when the
// picked record holds no dimension.
TRazmer *RazmEditOpen(TRazmEditSession &S, TRazmEditFamily Family);
// The command goes: an undo step still without a change is taken back, the
// grips are cleared.
void RazmEditClose(TRazmEditSession &S);
// The dimension is about to change: taken off the screen, its undo step
// marked as holding a change.
void RazmEditTouch(TRazmEditSession &S, TRazmer &E);
// One edit is done: Changed keeps its undo step; the step number becomes 0
// (the framework goes on at step 1) and the dimension is read again by the
// next call.
void RazmEditDone(TRazmEditSession &S, bool Changed);
// A click that does nothing: the step stays.
void RazmEditIgnoreClick();
// The text dialog for E.
bool RazmEditDialog(TRazmer &E);
// The rubber protocol: the image at DrawnAt taken off; on a new cursor
// point without a click, Draw at it.
void RazmEditErase(TRazmEditSession &S, const std::function<void(const Pnt &)> &Draw);
void RazmEditShow(TRazmEditSession &S, const Pnt &At, const std::function<void(const Pnt &)> &Draw);
// Runs F with the working state (points and records) put back afterwards:
// previews leave no trace in it.
void RazmEditKeepState(const std::function<void()> &F);
// Rubber lines and arcs of the elements of B mapped by Map.
void RazmEditRubberBuffer(const TOblBufer &B, const std::function<Pnt(const Pnt &)> &Map);
// Paper millimetres in drawing units.
double RazmEditMm(double Mm);
// Elements from index First on taken out of B.
void RazmEditCut(TOblBufer &B, int First);
// The main text formatted again from E's data, measured.
void RazmEditFormat(const TRazmer &E);
// The dimension's before, after and under texts, value and per-dimension
// fields into the working state and the style, for the text dialog.
void RazmEditLoadDialogFields(const TRazmer &E);
// Runs a step procedure's body; an exception out of it ends the command
// and puts the saved style back before it goes on up.
void RazmEditGuarded(const std::function<void()> &Body);
// Grips shown for the points.
void RazmEditShowGrips(std::initializer_list<Pnt> Points);

// --- What the procedures of the three families do alike

// The steps of one family, run by RazmEditStep.
struct TRazmEditProcs
{
    // The dimension read, its grips shown; false when there is none.
    bool (*Read)(TRazmEditSession &S);
    // The rubber image of the action in hand at the cursor point.
    void (*Draw)(TRazmEditSession &S, const Pnt &P);
    // The text button: the dialog and the placing of the text.
    void (*EditText)(TRazmEditSession &S);
    // A confirmed point while no grip is chosen.
    void (*ChooseGrip)(TRazmEditSession &S, const Pnt &P);
    // A confirmed point of the action in hand.
    void (*Confirm)(TRazmEditSession &S, const Pnt &P);
    // A cursor point without a click, before its image is drawn; may be null.
    void (*Moving)(TRazmEditSession &S, const Pnt &P) = nullptr;
};
// One call of a family's step procedure (guarded): the end of the command,
// the reading, the text button, the choice of a grip, the rubber image and
// the confirmed points.
void RazmEditStep(bool log, const TRazmEditProcs &Procs);
// Type, sub-type, text place and framing of E into the working state.
void RazmEditReadFlags(const TRazmer &E);
// Grip G becomes the one in work; the cursor is set onto it.
void RazmEditTakeGrip(TRazmEditSession &S, int G);
// The text grip: the shelf clicks when the text is on a shelf, else Action;
// the text's place is asked for at once.
void RazmEditTextGrip(TRazmEditSession &S, int Action);
// The shelf's rubber image at P (leader mode Mode).
void RazmEditShelfPreview(const TRazmEditSession &S, const Pnt &P, int Mode);
// A shelf click: the first gives the shelf start, the second (not on the
// start) its direction; then the texts from FirstText on make way for the
// shelf, built in leader mode Mode after BeforeBuild.
void RazmEditShelfClick(TRazmEditSession &S, const Pnt &P, int FirstText, int Mode,
                        const std::function<void()> &BeforeBuild = {});
// The text moved to P beside the line: the texts from FirstText on placed
// anew, then After.
void RazmEditMoveTextClick(TRazmEditSession &S, const Pnt &P, int FirstText, const std::function<void()> &After = {});
// The text dialog for the dimension in hand, BeforeDialog run after its
// fields are loaded. "Отмена": the edit ends unchanged, null. "ОК": the
// dimension is taken off the screen for its change, the framing, the text
// point (the cursor) and the text gap taken; the dimension returned.
TRazmer *RazmEditAskText(TRazmEditSession &S, const std::function<void()> &BeforeDialog = {});
// The texts from FirstText on placed anew on the line L; the edit is done.
void RazmEditTextOnLine(TRazmEditSession &S, TRazmer &E, const LIN &L, int FirstText);
// After the dialog, the text's place is asked for: the shelf clicks or the
// text moved beside the line, E drawn meanwhile.
void RazmEditAskTextPlace(TRazmEditSession &S, TRazmer &E);
