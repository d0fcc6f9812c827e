// The step routines of the transform, copy and paste commands: the selection
// moved with a turn, turned about a point (moved or copied), mirrored,
// copied along a line, on a grid and on a circle or an arc, and placed on
// points turned and scaled. Every routine keeps the not-xor protocol of the
// framework: a call first draws the last picture again (which removes it),
// and a call with the draw flag then draws the new one.
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/OperCopyDialogs.h"
#include "draft2d/commands/ui/OperKontur.h"
#include "draft2d/commands/ui/OperTransform.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeRazmer.h"
#include "editing/DynParameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Radians in one degree: fields and dialogs work in degrees, the transforms in radians.
constexpr double OperDeg = std::numbers::pi / 180;

// The base point F sits in slot 3 of the shared command points. The reference lets a step write
// it, and the value then survives between calls of the step.
Pnt &OperF()
{
    return DraftState().KomPoints[3];
}
Pnt &OperP1()
{
    return DraftState().KomPoints[1];
}
Pnt &OperP2()
{
    return DraftState().KomPoints[2];
}

// Returned by value, so snapping the result to an axis leaves the editor's own cursor point alone.
Pnt OperCursor()
{
    return EditorState().CursorPoint;
}

// The current layers win over the sheet's current view. With neither there the result is null, so
// callers test it before they delete anything.
TOblWid *OperView()
{
    TDraftState &s = DraftState();
    if (s.CurrentLayers)
        return s.CurrentLayers;
    return s.CurrentOblOkn ? s.CurrentOblOkn->TekView() : nullptr;
}

// A missing field counts as not typed into, so the cursor decides that value.
bool OperFixed(const IDynFloat *F)
{
    return F && F->Fixed();
}

// Turns a field given in degrees into radians, for example 90 into about 1.5708. A missing field
// or a value that is not finite gives 0, so no NaN gets into a transform.
double OperFieldRad(const IDynFloat *F)
{
    const double v = F ? F->Value() : 0;
    return std::isfinite(v) ? v * OperDeg : 0;
}

// Shows a value in a field the user has not typed into.
void OperShow(IDynFloat *F, double V)
{
    if (F && !F->Fixed())
        F->SetValue(V);
}

// The legacy panels of the selection buffer.
int OperPanelCount()
{
    static const TElemKinds panels = MakeElemKinds({ekBlockM});
    return SumCountElems(TempBufer().CountElems(), panels);
}

// Highlights the copies the undo steps First..Last added and makes them the
// selection.
void OperSelectAdded(int First, int Last)
{
    // Last below First is how OperCommit reports that nothing was added; the highlight is skipped
    // then, but the selection is still collected.
    if (TOtkat *undo = CurrentUndoList(); undo && Last >= First)
        undo->ZaswetEl(First, Last);
    CollectSelection();
}

void OperRepaint()
{
    RepaintChild2D();
}

} // namespace

// ---------------------------------------------------------------------------
// The shared transform

TOperTransform &OperTransform()
{
    // One transform shared by the shift, the turn about a point and both pastes. Between calls it
    // holds the values of the last picture drawn, which the next call needs to take that picture
    // off.
    static TOperTransform x;
    return x;
}

// Draws the selection under X without adding anything to a layer. Removing the picture takes a
// second call with the same values, so a step may change X only after that call.
void OperPreview(const TOperTransform &X, TRubberCopies *Rubber)
{
    TOblBufer &temp = TempBufer();
    // Lives to the end of the function, so it covers both the rubber copies and the element loop.
    const TRubberPenScope pen;
    if (Rubber) {
        Rubber->Draw(temp, X.A, X.T.xp, X.T.yp, X.M, X.B);
        return;
    }
    for (int i = 0; i < temp.Count(); ++i)
        temp.Items(i)->Affin(true, X.A, X.T.xp, X.T.yp, X.M, X.B, false);
}

// Adds the transformed selection to the layers the elements belong to, and reports the undo steps
// made as First..Last. With 5 steps on the list and two runs added, First is 5 and Last is 6; with
// nothing added Last is 4, an empty range. The caller opens the undo group beforehand, so several
// commits can share one.
void OperCommit(const TOperTransform &X, bool Renumber, int *First, int *Last)
{
    TOblBufer &temp = TempBufer();
    TOtkat *undo = CurrentUndoList();
    if (First)
        *First = undo ? undo->Count() : 0;
    if (Last)
        *Last = (undo ? undo->Count() : 0) - 1;
    // Both outputs already describe an empty range at this point, so an empty selection needs no
    // special care from the caller.
    if (temp.Count() == 0)
        return;
    // Must come before the loop, because the copies are made from these buffer elements.
    if (Renumber)
        DraftHooks().RenumberBufferFasteners(temp);
    // Copies that land one after another in the same layer are one undo
    // step (undone together, as their group is anyway).
    TOblBufer *runLayer = nullptr;
    int runFirst = 0;
    // Closes the current run: if its layer has grown, the indices from runFirst to the last
    // element become one undo step. A run without a layer, or one that added nothing, leaves no
    // step.
    auto flush = [&] {
        if (undo && runLayer && runLayer->Count() > runFirst) {
            undo->Add(runFirst, runLayer->Count() - 1, runLayer);
            undo->AddCount();
        }
        runLayer = nullptr;
    };
    for (int i = 0; i < temp.Count(); ++i) {
        TElement *e = temp.Items(i);
        TOblBufer *layer = e->AdresObl;
        // A change of layer ends the run. Elements in layers A, A, B, A give three runs, since a
        // step can name just one layer and one unbroken index range.
        if (layer != runLayer) {
            flush();
            runLayer = layer;
            // Read before the first element of the run is added, so it is the index that element
            // will get.
            runFirst = layer ? layer->Count() : 0;
        }
        e->Affin(true, X.A, X.T.xp, X.T.yp, X.M, X.B, true);
    }
    // No layer change follows the last run, so it has to be closed here.
    flush();
    if (Last && undo)
        *Last = undo->Count() - 1;
}

// Raises the group count so that the steps added from now on are undone together. Returns null
// when there is no undo list, and the callers carry on without one.
TOtkat *OperNewGroup()
{
    TOtkat *undo = CurrentUndoList();
    if (undo)
        ++undo->CountOtkat;
    return undo;
}

// A missing link anywhere in the parameter chain reads as auto binding being off.
bool OperAutoBinding()
{
    return VtParams && VtParams->Drawing() && VtParams->Drawing()->AutoBinding() &&
           VtParams->Drawing()->AutoBinding()->AutoBindingEnabled;
}

// The cursor, pulled onto an axis through Base when Ortho is on. Auto binding takes precedence:
// while it is enabled the point stays where it is.
Pnt OperOrthoCursor(const Pnt &Base)
{
    Pnt q = OperCursor();
    if (DraftState().Ortho && !OperAutoBinding())
        OrthoSnap(Base, q);
    return q;
}

// ---------------------------------------------------------------------------
// Shift with rotation

void TGeometryStepRoutines::ShiftRotateStep(bool log)
{
    // The first call just draws. Each later call removes the old picture, and with the draw flag
    // set it works out the target from fields and cursor, then either commits or draws again.
    // Under another command, or none, the cast gives null and nothing happens.
    auto *cmd = dynamic_cast<TcmOperPovorotSdvig *>(CurrentCommand());
    if (!cmd)
        return;
    TOperTransform &x = OperTransform();
    const Pnt f = OperF();
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        for (IDynFloat *fl : {cmd->Dx, cmd->Dy, cmd->Angle})
            if (fl)
                fl->SetEnabled(true);
        // The order is angle, scale, target, base. Target and base both start on F, so the first
        // picture is turned by the typed angle but not yet shifted.
        x = TOperTransform{OperFieldRad(cmd->Angle), 1, f, f};
        DrawCrossMark(f);
        DrawRubberArrow(x.B, x.T);
        OperPreview(x, &cmd->Rubber);
        return;
    }
    // Has to run before x.A and x.T change below; with new values it would draw a second picture
    // instead of removing the first.
    DrawRubberArrow(x.B, x.T);
    OperPreview(x, &cmd->Rubber);
    if (!log) {
        // Takes off the cross drawn on the first run.
        DrawCrossMark(f);
        return;
    }
    x.A = OperFieldRad(cmd->Angle);
    x.T = OperCursor();
    // A typed offset replaces the cursor on its own axis only. With F at (10, 20), Dx typed as 5
    // and the cursor at (50, 60), the target is (15, 60).
    const bool dx = OperFixed(cmd->Dx), dy = OperFixed(cmd->Dy);
    if (dx)
        x.T.xp = f.xp + cmd->Dx->Value();
    if (dy)
        x.T.yp = f.yp + cmd->Dy->Value();
    // Snapping is left out once either offset is typed, as it could overwrite that coordinate.
    if (!dx && !dy && DraftState().Ortho && !OperAutoBinding())
        OrthoSnap(x.B, x.T);
    // The offsets follow the cursor in the fields, except where the user has typed a value.
    OperShow(cmd->Dx, x.T.xp - x.B.xp);
    OperShow(cmd->Dy, x.T.yp - x.B.yp);
    if (EditorState().PointGiven) {
        DrawCrossMark(f);
        // The deletion of the originals and the adding of the moved elements go into this one
        // group, so that they are undone together.
        TOtkat *undo = OperNewGroup();
        if (undo) {
            undo->Open();
            if (TOblWid *v = OperView())
                DeleteMarkedInLayers(*v);
            undo->AddCount();
        }
        int first = 0, last = -1;
        // No renumbering here: the elements are moved, not multiplied, so the fasteners keep their
        // numbers.
        OperCommit(x, false, &first, &last);
        OperSelectAdded(first, last);
        cmd->SetCmdFinish(true);
        OperRepaint();
        return;
    }
    DrawRubberArrow(x.B, x.T);
    OperPreview(x, &cmd->Rubber);
}

// ---------------------------------------------------------------------------
// Rotation about a point: O = p1, base point F, current point P = p2

void TGeometryStepRoutines::RotateAboutPointStep(bool log)
{
    // Step 1 takes the centre O, step 2 the base point F, and step 3 turns the selection. A commit
    // sets the step number back, so step 3 comes round again and further turns can follow from the
    // new base point.
    auto *cmd = dynamic_cast<TcmOperPovorotTochka *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    TOperTransform &x = OperTransform();
    // References into the shared command points, so what one step stores here the next step finds.
    Pnt &o = OperP1();
    Pnt &f = OperF();
    Pnt &p = OperP2();
    switch (st.CommandStepNo) {
    case 1:
        if (log && st.PointGiven) {
            o = f = OperCursor();
            DrawRubberLine(o, f);   // what the next step takes off
        }
        return;
    case 2:
        DrawRubberLine(o, f);
        if (!log)
            return;
        // F follows the cursor during this step, so the line has to be removed above with the old
        // F before this assignment.
        f = OperOrthoCursor(o);
        if (st.PointGiven) {
            // With P equal to F, the line drawn below from O to F is the same one that step 3
            // removes as O to P.
            p = f;
            DrawCrossMark(f);
            x = TOperTransform{0, 1, f, f};
            OperPreview(x);
            cmd->Fi = 0;
            if (cmd->Angle)
                cmd->Angle->SetEnabled(true);
        }
        DrawRubberLine(o, f);
        return;
    default: break;
    }
    // Step 3: the angle.
    x.A = cmd->Fi;
    // Fi still holds the angle of the last picture, so this draw takes it off before the cursor
    // gives a new angle.
    OperPreview(x);
    DrawRubberLine(o, p);
    if (!log) {
        DrawCrossMark(f);
        return;
    }
    p = OperOrthoCursor(o);
    const double r = PntDistance(o, f);
    if (!st.PointGiven) {
        // P is brought to the distance of F from O, so the base point travels along a circle round
        // O. With the cursor exactly on O there is no direction to use, and P stays there.
        if (!PntEqual(o, p))
            PntAtDistance(o, p, r);
        x.T = p;
        const double ap = PntAngle(o, p), af = PntAngle(o, f);
        cmd->Fi = ap - af;
        // A negative difference is shown as the matching positive angle. With F at 90 degrees and
        // P at 30, Fi is -60 and the field shows 300; with F at 30 and P at 90 it shows 60.
        OperShow(cmd->Angle, ap < af ? 360 - std::fabs(cmd->Fi) / OperDeg : cmd->Fi / OperDeg);
        // The preview carries F to P while turning by Fi. As both lie equally far from O, that
        // equals a turn about O.
        x.B = f;
        x.A = cmd->Fi;
        OperPreview(x);
        DrawRubberLine(o, p);
        return;
    }
    // Commit: the selection turned about O.
    cmd->Fi = OperFieldRad(cmd->Angle);
    const bool copy = cmd->PovorotCopy && cmd->PovorotCopy->Checked();
    DrawCrossMark(f);
    TOtkat *undo = OperNewGroup();
    // A move deletes the originals in the same undo group as the turned elements. A copy leaves
    // them in place and merely drops their highlight.
    if (!copy) {
        if (undo) {
            undo->Open();
            if (TOblWid *v = OperView())
                DeleteMarkedInLayers(*v);
            undo->AddCount();
        }
    } else
        UnhighlightView();
    // With target and base both on O the transform is a pure turn about the centre.
    x = TOperTransform{cmd->Fi, 1, o, o};
    int first = 0, last = -1;
    OperCommit(x, false, &first, &last);
    OperSelectAdded(first, last);
    // The point the base point went to is the next base point.
    Pnt turned = f;
    TransformPnt(turned, o, cmd->Fi, o.xp, o.yp, 1);
    f = p = turned;
    x = TOperTransform{0, 1, f, f};
    cmd->Fi = 0;
    if (cmd->Angle) {
        // Released before it is reset, so the next turn follows the cursor again instead of the
        // angle typed for this one.
        cmd->Angle->SetFixed(false);
        cmd->Angle->SetValue(0);
    }
    TcmCommand::SetCountSpl(TcmCommand::CountSpl() + 1);
    // On at step 3 from the new base point: the framework counts this point.
    st.CommandStepNo = 2;
    // The repaint comes before the cross, preview and line are drawn: they must be on the screen
    // when the next call draws them again to remove them.
    OperRepaint();
    DrawCrossMark(f);
    OperPreview(x);
    DrawRubberLine(o, p);
}

// ---------------------------------------------------------------------------
// Mirroring

namespace {

// Keeps the user's ortho zone while the mirror command may have its own in force. Zone has a
// meaning only while Saved is true.
struct TOperMirrorState
{
    bool Saved = false;
    double Zone = 0;
};

TOperMirrorState &OperMirror()
{
    static TOperMirrorState m;
    return m;
}

// Does nothing when no zone is saved, so the different ways out of the command can each call it.
void OperMirrorRestore()
{
    TOperMirrorState &m = OperMirror();
    if (m.Saved) {
        DraftState().OrthoZone = m.Zone;
        m.Saved = false;
    }
}

// Adds the mirrored elements to their layers, with one undo step for each element that made its
// layer grow. Unlike OperCommit it does not join neighbours into runs, but the single group still
// undoes the lot together.
void OperMirrorCommit(const LIN &Axis)
{
    TOtkat *undo = OperNewGroup();
    TOblBufer &temp = TempBufer();
    for (int i = 0; i < temp.Count(); ++i) {
        TElement *e = temp.Items(i);
        TOblBufer *layer = e->AdresObl;
        const int before = layer ? layer->Count() : 0;
        e->Summet(true, Axis, true);
        if (undo && layer && layer->Count() > before) {
            undo->Add(before, layer->Count() - 1, layer);
            undo->AddCount();
        }
    }
}

} // namespace

void TGeometryStepRoutines::MirrorStep(bool log)
{
    // Sub-command 1 takes an existing line as the axis; otherwise two points give it. Both ways
    // end in the same commit at the bottom.
    auto *cmd = dynamic_cast<TcmOperSimmetr *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    TDraftState &s = DraftState();
    // Two or more panels restrict the axis: a picked line must be horizontal or vertical, and a
    // two-point axis is passed through OrthoSnap even with Ortho off.
    const int panels = OperPanelCount();
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        TOperMirrorState &m = OperMirror();
        // Saved once only, so that a zone already replaced below cannot be stored as the user's
        // own.
        if (!m.Saved) {
            m.Saved = true;
            m.Zone = s.OrthoZone;
        }
        if (panels > 1)
            s.OrthoZone = 45;
    }
    if (cmd->CmdFinish()) {
        if (cmd->SubCommand() == 2 && st.CommandStepNo == 2) {
            DrawRubberLine(OperP1(), OperP2());
            DrawCrossMark(OperP1());
        }
        OperMirrorRestore();
        return;
    }
    bool haveAxis = false;
    LIN axis;
    if (cmd->SubCommand() == 1) {
        if (!log || !st.PointGiven)
            return;
        Primitiv rec;
        static const TElemKinds lines = MakeElemKinds({0, 1});
        if (s.CurrentOblOkn)
            s.CurrentOblOkn->FindPrm(lines, OperCursor(), rec);
        // Nothing found, or something other than a line: clearing PointGiven means the click does
        // not count as the axis.
        if (rec.npr != ekLin) {
            st.PointGiven = false;
            return;
        }
        ZaswetPrimitiv(rec, false, true);
        // Equal X values or equal Y values: a line from (5, 0) to (5, 80) passes, while one from
        // (0, 0) to (5, 80) is refused for two panels.
        const bool ortho = RealEqual(rec.L.xl1(), rec.L.xl2()) || RealEqual(rec.L.yl1(), rec.L.yl2());
        ZaswetPrimitiv(rec, false, false);
        if (panels >= 2 && !ortho) {
            TcmCommand::Error(TranslateText("Отрезок должен быть ортогональным"));
            st.PointGiven = false;
            return;
        }
        axis = rec.L;
        haveAxis = true;
    } else {
        Pnt &p1 = OperP1();
        Pnt &p2 = OperP2();
        if (st.CommandStepNo <= 1) {
            if (log && st.PointGiven) {
                p1 = p2 = OperCursor();
                DrawCrossMark(p1);
                DrawRubberLine(p1, p2);   // what the next step takes off
            }
            return;
        }
        DrawRubberLine(p1, p2);
        if (!log)
            return;
        p2 = OperCursor();
        if (s.Ortho || panels > 1)
            OrthoSnap(p1, p2);
        if (!st.PointGiven) {
            DrawRubberLine(p1, p2);
            return;
        }
        DrawCrossMark(p1);
        // Two equal points give no direction for an axis. The cross just removed is drawn again
        // together with the line, so the screen is as the next call of this step expects it.
        if (PntEqual(p1, p2)) {
            st.PointGiven = false;
            DrawCrossMark(p1);
            DrawRubberLine(p1, p2);
            return;
        }
        axis = LIN{p1, p2};
        haveAxis = true;
    }
    if (!haveAxis)
        return;
    OperMirrorCommit(axis);
    cmd->SetCmdFinish(true);
    OperMirrorRestore();
}

// ---------------------------------------------------------------------------
// Copy on a line

void TGeometryStepRoutines::CopyOnLineStep(bool log)
{
    // Step 1 takes the start point and step 2 the direction. Only the angle of the arrow matters;
    // the spacing comes from the Step field, not from the arrow's length.
    auto *cmd = dynamic_cast<TcmOperCopyOnLine *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    Pnt &p1 = OperP1();
    Pnt &p2 = OperP2();
    if (st.CommandStepNo <= 1) {
        cmd->SetCmdFirstRun(false);
        if (log && st.PointGiven) {
            p1 = p2 = OperCursor();
            DrawCrossMark(p1);
            DrawRubberArrow(p1, p2);   // what the next step takes off
        }
        return;
    }
    DrawRubberArrow(p1, p2);
    if (cmd->CmdFinish()) {
        DrawCrossMark(p1);
        return;
    }
    if (!log)
        return;
    p2 = OperOrthoCursor(p1);
    if (!st.PointGiven) {
        DrawRubberArrow(p1, p2);
        return;
    }
    const double a = PntAngle(p1, p2);
    const double step = cmd->Step ? cmd->Step->Value() : 0;
    // A missing count field means one copy, and the number is held between 1 and OperMaxCopies.
    const int n = std::clamp(cmd->Count ? cmd->Count->Value() : 1, 1, OperMaxCopies);
    // Opened once before the loop, so all the copies are undone together.
    OperNewGroup();
    TOperTransform x{0, 1, p1, OperF()};
    for (int k = 1; k <= n; ++k) {
        OperCommit(x, true);
        // Set after the commit, so it is the target of the next copy and the first one lands on P1
        // itself. With P1 at (0, 0), angle 0, step 100 and three copies, the X values are 0, 100
        // and 200.
        x.T = Pnt{p1.xp + k * step * std::cos(a), p1.yp + k * step * std::sin(a)};
    }
    DrawCrossMark(p1);
    cmd->SetCmdFinish(true);
}

// ---------------------------------------------------------------------------
// Copy on a grid

namespace {

// Runs through koly rows of kolx copies starting at P1. With 3 by 2 copies, spacings 50 and 40 and
// P1 at (0, 0), the rows are X 0, 50, 100 at Y 0 and again at Y 40. The angle turns each fragment,
// not the grid. Preview and removal share this loop, so P1 and Par must not change between the
// two.
void OperPlaceGrid(const TParamOtw &Par, bool Commit)
{
    TOperTransform x{Par.fi * OperDeg, 1, OperP1(), OperF()};
    // A copy, so stepping from row to row leaves the shared P1 where it was.
    Pnt o = OperP1();
    for (int i = 1; i <= Par.koly; ++i) {
        for (int j = 0; j < Par.kolx; ++j) {
            x.T = Pnt{o.xp + j * Par.dx1, o.yp};
            if (Commit)
                OperCommit(x, true);
            else
                OperPreview(x);
        }
        o.yp += Par.dx2;
    }
}

} // namespace

// Mode 1 commits and other values preview. No undo group is opened here, so a caller that commits
// has to open one first if the grid is to be undone by itself.
void PlaceGrid(int Mode)
{
    if (auto *cmd = dynamic_cast<TcmOperCopyOnGrid *>(CurrentCommand()))
        OperPlaceGrid(cmd->ParOtw, Mode == 1);
}

void TGeometryStepRoutines::CopyOnGridStep(bool log)
{
    auto *cmd = dynamic_cast<TcmOperCopyOnGrid *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    if (cmd->CmdFirstRun()) {
        if (!cmd->FormShow) {
            // Set before the dialog runs, so a step called while it is open does not open a second
            // one.
            cmd->FormShow = true;
            if (!ShowCopyOnGridDialog(*cmd)) {
                cmd->SetCmdFinish(true);
                cmd->SetCmdCancel(true);
                return;
            }
        }
        cmd->SetCmdFirstRun(false);
        // P1 starts on F, so the first copy of the first picture lies at the place of the
        // original.
        OperP1() = OperP2() = OperF();
        OperPlaceGrid(cmd->ParOtw, false);
        return;
    }
    // Removes the grid drawn at the old P1, so it must precede the assignment below. When the
    // command is being left, this is all there is to do.
    OperPlaceGrid(cmd->ParOtw, false);
    if (!log || cmd->CmdFinish())
        return;
    OperP1() = OperOrthoCursor(OperF());
    OperP2() = OperP1();
    if (st.PointGiven) {
        // One group per click: each placed grid is undone as a whole.
        OperNewGroup();
        OperPlaceGrid(cmd->ParOtw, true);
    }
    // The preview follows at once, also after a commit, so that the next call
    // removes a picture that is there.
    OperPlaceGrid(cmd->ParOtw, false);
}

// ---------------------------------------------------------------------------
// Placing on a point and the fragment paste

void TGeometryStepRoutines::PasteOnPointStep(bool log)
{
    auto *cmd = dynamic_cast<TcmOperPasteOnPoint *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    TOperTransform &x = OperTransform();
    const Pnt f = OperF();
    // A paste ends with its one copy down, no image of another over it: the
    // image drawn on the placed copy took its lines off, and a second click
    // stacked an unseen duplicate. Copies on points go on placing.
    const bool once = !dynamic_cast<TcmOperCopyOnPoint *>(cmd);
    // After a single paste no picture is left on the screen, so drawing here would add one instead
    // of removing it.
    if (cmd->Placed)
        return;
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        if (cmd->Angle)
            cmd->Angle->SetEnabled(true);
        if (cmd->Koef)
            cmd->Koef->SetEnabled(true);
        x = TOperTransform{OperFieldRad(cmd->Angle), 1, OperCursor(), f};
        DrawCrossMark(f);
        OperPreview(x, &cmd->Rubber);
        return;
    }
    // Takes the last picture off with the old x; angle, scale and target are changed only after
    // this.
    OperPreview(x, &cmd->Rubber);
    if (!log) {
        DrawCrossMark(f);
        return;
    }
    x.A = OperFieldRad(cmd->Angle);
    const double m = cmd->Koef ? cmd->Koef->Value() : 1;
    // A scale that is not finite or lies below 0.001 falls back to 1: 0 gives 1, while 0.5 stays
    // 0.5. This keeps a copy from collapsing into a point or being turned over.
    x.M = std::isfinite(m) && m >= 0.001 ? m : 1;
    x.B = f;
    x.T = OperOrthoCursor(x.B);
    if (st.PointGiven) {
        OperNewGroup();
        // Renumbers, since these copies are added beside what is already there.
        OperCommit(x, true);
        if (once) {
            // The clipboard's elements in the buffer are none of the sheet's:
            // no selection is left behind. Leaving the command draws the
            // sheet anew, the copy whole.
            cmd->Placed = true;
            if (dynamic_cast<TscmClipboardPaste *>(cmd))
                ClearSelBufer();
            cmd->SetCmdFinish(true);
            return;
        }
    }
    OperPreview(x, &cmd->Rubber);
}

void TGeometryStepRoutines::FragmentPasteStep(bool log)
{
    // Accepts any current command. Just TcmOperPasteOnPoint and what derives from it supply an
    // angle, a scale and rubber copies; for others the values are 0 and 1 and the elements are
    // drawn directly.
    TcmCommand *cmd = CurrentCommand();
    if (!cmd)
        return;
    auto *paste = dynamic_cast<TcmOperPasteOnPoint *>(cmd);
    TEditorState &st = EditorState();
    TOperTransform &x = OperTransform();
    x.A = paste ? OperFieldRad(paste->Angle) : 0;
    const double m = paste && paste->Koef ? paste->Koef->Value() : 1;
    x.M = std::isfinite(m) && m >= 0.001 ? m : 1;
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        x.T = OperCursor();
        x.B = OperF();
        OperPreview(x, paste ? &paste->Rubber : nullptr);
        return;
    }
    OperPreview(x, paste ? &paste->Rubber : nullptr);
    if (!log)
        return;
    // The base is kept from the first run; only the target follows the cursor.
    x.T = OperOrthoCursor(x.B);
    if (st.PointGiven) {
        OperRepaint();
        OperNewGroup();
        OperCommit(x, true);
    }
    OperPreview(x, paste ? &paste->Rubber : nullptr);
}

// ---------------------------------------------------------------------------
// Copy on a circle or an arc

namespace {

// What the circle copy remembers between calls. It is reset at each pick, so nothing from an
// earlier run reaches the next one.
struct TOperCircleState
{
    Primitiv Picked;     // the search record (an arc turned into its circle)
    bool IsArc = false;
    double ArcStart = 0, ArcEnd = 0;   // radians, counter-clockwise from start to end
    Pnt C;
    double R = 0;
    double A0 = 0;       // fragment rotation, radians
    double S = 0;        // start angle of copying, radians
    bool Placed = false; // the manual run has placed a copy
    // True while the picture described by Last is on the screen. The two are set together.
    bool Previewing = false;
    TOperTransform Last;
};

TOperCircleState &OperCircle()
{
    static TOperCircleState c;
    return c;
}

// The counter-clockwise way from one angle to the other, from 0 up to but not including a full
// turn. From 350 to 10 degrees fmod leaves -340, since it keeps the sign, and adding 360 gives 20.
double OperCcw(double From, double To)
{
    double d = std::fmod(To - From, 2 * std::numbers::pi);
    if (d < 0)
        d += 2 * std::numbers::pi;
    return d;
}

// T is the angle on the circle, Rotation the turn of the fragment itself. With the centre at (100,
// 100), radius 50 and T at 90 degrees, the base point lands on (100, 150).
TOperTransform OperCircleAt(const TcmOperCopyOnCircle &Cmd, double T, double Rotation)
{
    const TOperCircleState &c = OperCircle();
    (void)Cmd;
    return TOperTransform{Rotation, 1, Pnt{c.C.xp + c.R * std::cos(T), c.C.yp + c.R * std::sin(T)}, OperF()};
}

} // namespace

// Mode 1 commits one copy, other values preview it. The place comes from the direction of the
// cursor seen from the centre, so the cursor need not be on the circle.
void PlaceOnCircle(int Mode)
{
    auto *cmd = dynamic_cast<TcmOperCopyOnCircle *>(CurrentCommand());
    if (!cmd)
        return;
    TOperCircleState &c = OperCircle();
    double t = PntAngle(c.C, OperCursor());
    // A typed angle counts only for the commit; the preview keeps following the cursor.
    if (Mode == 1 && cmd->Angle && cmd->Angle->Fixed())
        t = OperFieldRad(cmd->Angle);
    // With Povorot set the fragment turns along with its place on the circle, on top of its own
    // start angle A0.
    const double rot = c.A0 + (cmd->Povorot ? t : 0);
    const TOperTransform x = OperCircleAt(*cmd, t, rot);
    if (Mode == 1)
        OperCommit(x, true);
    else {
        OperPreview(x);
        // Stored because the cursor will have moved by the next call, and the removal needs the
        // transform that was really drawn.
        c.Last = x;
        c.Previewing = true;
    }
}

namespace {

// Draws the last picture once more to remove it. The flag makes a second call harmless, which
// would otherwise bring the picture back.
void OperCircleUnpreview()
{
    TOperCircleState &c = OperCircle();
    if (c.Previewing) {
        OperPreview(c.Last);
        c.Previewing = false;
    }
}

} // namespace

void TGeometryStepRoutines::CopyOnCircleStep(bool log)
{
    // Step 1 picks the circle or arc and shows the dialog. For even placing it adds all the copies
    // at once and finishes; otherwise it shows a preview, and the later steps place one copy per
    // click.
    auto *cmd = dynamic_cast<TcmOperCopyOnCircle *>(CurrentCommand());
    if (!cmd)
        return;
    TEditorState &st = EditorState();
    TOperCircleState &c = OperCircle();
    if (st.CommandStepNo <= 1) {
        if (cmd->CmdFinish()) {
            ZaswetPrimitiv(c.Picked, false, false);
            return;
        }
        if (!log || !st.PointGiven)
            return;
        c = TOperCircleState{};
        Primitiv rec;
        static const TElemKinds kinds = MakeElemKinds({0, 2, 3});
        if (TOblOkn *sheet = DraftState().CurrentOblOkn)
            sheet->FindPrm(kinds, OperCursor(), rec);
        if (rec.npr != ekOkr && rec.npr != ekDug) {
            // Neither a circle nor an arc: the pick is asked again.
            st.PointGiven = false;
            return;
        }
        c.Picked = rec;
        ZaswetPrimitiv(rec, false, true);
        if (rec.npr == ekDug) {
            c.IsArc = true;
            c.C = rec.D.pl3;
            c.R = PntDistance(rec.D.pl3, rec.D.pl1);
            c.ArcStart = PntAngle(rec.D.pl3, rec.D.pl1);
            c.ArcEnd = PntAngle(rec.D.pl3, rec.D.pl2);
            // An arc with ORN false has its ends swapped, so that the way from ArcStart to ArcEnd
            // runs counter-clockwise as the sums below assume.
            if (!rec.D.ORN)
                std::swap(c.ArcStart, c.ArcEnd);
        } else {
            c.C = rec.O.pl1;
            c.R = rec.O.RO;
        }
        TOperCircleDialogData d;
        d.IsArc = c.IsArc;
        d.ArcStartDeg = c.ArcStart / OperDeg;
        d.ArcEndDeg = c.ArcEnd / OperDeg;
        // Rebuilt from the ordered angles rather than taken from the record, so its ends agree
        // with the two angles given to the dialog.
        d.Arc = DUGA{true, Pnt{c.C.xp + c.R * std::cos(c.ArcStart), c.C.yp + c.R * std::sin(c.ArcStart)},
                     Pnt{c.C.xp + c.R * std::cos(c.ArcEnd), c.C.yp + c.R * std::sin(c.ArcEnd)}, c.C};
        if (!ShowCopyOnCircleDialog(*cmd, d)) {
            ZaswetPrimitiv(c.Picked, false, false);
            cmd->SetCmdFinish(true);
            cmd->SetCmdCancel(true);
            st.PointGiven = false;
            return;
        }
        // The dialog leaves degrees in the command; the state holds radians.
        c.A0 = cmd->AngleFragm * OperDeg;
        c.S = cmd->Fi * OperDeg;
        if (!cmd->Ravn) {
            PlaceOnCircle(0);
            return;
        }
        // Clamped here as well, since a dialog set through SetCopyOnCircleDialog need not apply
        // the range check of the built-in one.
        const int k = std::clamp(cmd->KsKopiFr, 1, OperMaxCopies);
        // On a full circle the step is the turn divided by the count, so the last copy does not
        // fall on the first: 8 copies stand 45 degrees apart.
        double d2 = 2 * std::numbers::pi / k;
        if (cmd->RavnDug) {
            const double sweep = OperCcw(c.ArcStart, c.ArcEnd);
            // Equal angles are tested first, because a start lying a rounding error before the
            // arc's start would otherwise come out as nearly a full turn.
            const double from = SameReal(c.S, c.ArcStart) ? 0 : OperCcw(c.ArcStart, c.S);
            // The last copy lands on the arc's end, so k copies leave k - 1 gaps. On an arc from 0
            // to 90 with 4 copies, a start at 0 gives steps of 30 and a start at 30 gives steps of
            // 20. A single copy has no gap, hence the guard against dividing by zero.
            d2 = k > 1 ? (sweep - from) / (k - 1) : 0;
        }
        OperNewGroup();
        double t = c.S;
        for (int i = 1; i <= k; ++i) {
            // The first copy keeps A0, and later ones add the angle travelled since the start.
            // Manual placing differs: there the whole angle on the circle is added.
            const double rot = cmd->Povorot && i > 1 ? c.A0 + (t - c.S) : c.A0;
            OperCommit(OperCircleAt(*cmd, t, rot), true);
            t += d2;
        }
        ZaswetPrimitiv(c.Picked, false, false);
        cmd->SetCmdFinish(true);
        st.PointGiven = false;
        return;
    }
    // Manual placing.
    OperCircleUnpreview();
    // The preview is already off at this point, so leaving needs just the highlight removed and,
    // on cancel, the placed copies taken back.
    if (!log || cmd->CmdFinish()) {
        if (cmd->CmdFinish()) {
            ZaswetPrimitiv(c.Picked, false, false);
            if (cmd->CmdCancel() && c.Placed) {
                // The manual copies share the group opened with the first one, so a single call
                // covers them all.
                if (TOtkat *undo = CurrentUndoList())
                    undo->GetOO();
                c.Placed = false;
                OperRepaint();
            }
        }
        return;
    }
    if (st.PointGiven) {
        // Opened for the first copy only; the copies that follow join the same group.
        if (!c.Placed)
            OperNewGroup();
        c.Placed = true;
        PlaceOnCircle(1);
        TcmCommand::SetCountSpl(TcmCommand::CountSpl() + 1);
    }
    if (cmd->Angle) {
        cmd->Angle->SetEnabled(true);
        // Shows the cursor's angle as long as the user has not typed one.
        OperShow(cmd->Angle, PntAngle(c.C, OperCursor()) / OperDeg);
    }
    PlaceOnCircle(0);
}

// ---------------------------------------------------------------------------
// Contours

void TGeometryStepRoutines::SelectKonturStep(bool log)
{
    KonturStep(log);
}
