// Construction lines: endless lines on the base layer at an angle, at an
// angle to a segment, normal to an element, bisecting two lines and parallel
// to a line; sub-command 6 changes the line type of picked elements.
#include "draft2d/commands/ui/EditSteps.h"

#include "draft2d/commands/EditGeom.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "core/Localization.h"
#include "editing/DynParameters.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

constexpr double VspomPi = std::numbers::pi;

// State carried between the step calls of one construction. Assigning a fresh TVspomRun resets it,
// but a highlighted First must be unhighlighted beforehand, since the reset forgets which element
// it was.
struct TVspomRun
{
    bool Shown = false;
    LIN Preview;          // the rubber line up
    Pnt P;                // base point
    double B = 0;         // base angle (radians)
    Primitiv First;       // picked element
    Primitiv Second;
    // True while First holds a highlighted element; cleanup depends on it.
    bool HaveFirst = false;
};

TVspomRun &VspomRun()
{
    static TVspomRun r;
    return r;
}

TcmStrVspomPostr *VspomCmd()
{
    return dynamic_cast<TcmStrVspomPostr *>(EditorState().Current.get());
}

// Construction lines go to the first layer of the current view, whichever layer is being worked
// on. Null if there is no sheet, no view or no layer.
TOblBufer *VspomBaseLayer()
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    TOblWid *view = sheet ? sheet->TekView() : nullptr;
    return view && view->Count() > 0 ? view->Items(0) : nullptr;
}

// Unit vector at A radians, so P + VspomDir(A) is a second point one unit from P. A of pi / 2
// gives (0, 1).
Pnt VspomDir(double A)
{
    return Pnt{std::cos(A), std::sin(A)};
}

// The previous rubber line off (or back after a repaint).
void VspomToggle(TVspomRun &R)
{
    if (R.Shown)
        DrawRubberLine(R.Preview.pl1, R.Preview.pl2);
}

// Remembers the line as drawn, because VspomToggle has to repeat exactly that line to take it off.
// If no endless line can be made, Shown turns False and there is nothing to toggle.
void VspomShow(TVspomRun &R, const Pnt &P, const Pnt &Q)
{
    LIN l;
    if (MakeEndlessLine(P, Q, l)) {
        R.Preview = l;
        DrawRubberLine(l.pl1, l.pl2);
        R.Shown = true;
    } else
        R.Shown = false;
}

// A line, circle or arc (Kinds) under the cursor on the current or the base
// layer, its geometry read from the element; False when none is near.
bool VspomPick(std::initializer_list<int> Kinds, Primitiv &Rec)
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    TOblWid *view = sheet ? sheet->TekView() : nullptr;
    if (!view)
        return false;
    // Cleared first so that npr 0 afterwards means nothing was found. Rec is overwritten even when
    // the answer is False.
    Rec = Primitiv{};
    view->FindPrmAllW(MakeElemKinds(Kinds), EditorState().CursorPoint, Rec, true, true);
    if (Rec.npr == 0 || !Rec.OblAdres || Rec.adres < 0 || Rec.adres >= Rec.OblAdres->Count())
        return false;
    if (Rec.ins == 0)
        Rec.OblAdres->Items(Rec.adres)->DaiGeom(Rec);
    bool ok = false;
    for (int k : Kinds)
        ok = ok || Rec.npr == k;
    // A line with coinciding ends has no direction, and VspomSide would divide by its zero length.
    if (Rec.npr == ekLin && Rec.L.pl1.Equals(Rec.L.pl2))
        return false;
    return ok;
}

void VspomHighlight(const Primitiv &Rec, bool On)
{
    if (Rec.npr != 0)
        ZaswetPrimitiv(Rec, true, On);
}

// Common end of a construction. The highlight goes before the reset, which would lose First.
void VspomFinish(TcmStrVspomPostr &Cmd)
{
    TVspomRun &r = VspomRun();
    if (r.HaveFirst)
        VspomHighlight(r.First, false);
    r = TVspomRun{};
    if (Cmd.Angle)
        Cmd.Angle->SetVisible(false);
    if (Cmd.Length)
        Cmd.Length->SetVisible(false);
    Cmd.SetCmdFinish(true);
    RepaintChild2D();
}

// True for a value the user has fixed; such a value beats the cursor and is not overwritten while
// tracking.
bool VspomEntered(const IDynFloat *F)
{
    return F && F->Fixed();
}

double VspomDeg(double R)
{
    return R * 180.0 / VspomPi;
}

double VspomRad(double D)
{
    return D * VspomPi / 180.0;
}

// Distance of P from the endless line of L, signed by the side.
double VspomSide(const LIN &L, const Pnt &P)
{
    const double len = PntDistance(L.pl1, L.pl2);
    // Cross product over length, positive to the left of pl1 to pl2. For a line from (0, 0) to
    // (10, 0), the point (3, 4) gives 40 / 10 = 4 and (3, -4) gives -4. The length must not be
    // zero.
    return ((L.pl2.xp - L.pl1.xp) * (P.yp - L.pl1.yp) - (L.pl2.yp - L.pl1.yp) * (P.xp - L.pl1.xp)) / len;
}

// Start of every step: a finishing call takes the picture off.
bool VspomEnter(TcmStrVspomPostr *&Cmd, bool log)
{
    Cmd = VspomCmd();
    if (!Cmd)
        return false;
    TVspomRun &r = VspomRun();
    // Clears what an abandoned construction may have left behind, before the first point is taken.
    if (Cmd->CmdFirstRun() && EditorState().CommandStepNo <= 1 && !EditorState().PointGiven) {
        Cmd->SetCmdFirstRun(false);
        if (r.HaveFirst)
            VspomHighlight(r.First, false);
        r = TVspomRun{};
    }
    // Toggled before the log test. With log False, Shown is kept, so the next such call puts the
    // line back; with log True the line is now off and Shown is cleared to match.
    VspomToggle(r);
    if (!log) {
        if (Cmd->CmdFinish()) {
            if (r.HaveFirst)
                VspomHighlight(r.First, false);
            r = TVspomRun{};
        }
        return false;
    }
    r.Shown = false;
    return true;
}

} // namespace

// P and Q give just the direction and position; they must differ. False means nothing was added.
// Each line gets its own undo group, so a step that adds two lines makes two groups.
bool AddConstructionLine(const Pnt &P, const Pnt &Q)
{
    TOblBufer *base = VspomBaseLayer();
    LIN l;
    if (!base || !MakeEndlessLine(P, Q, l))
        return false;
    const TPColor colour = DraftModuleState().LineTypeColors[0];
    if (!AddLin(base, colour, 0, 0, 0, -1, l))
        return false;
    if (TOtkat *undo = CurrentUndoList()) {
        ++undo->CountOtkat;
        // The new line is taken to be the last element of the base layer.
        undo->Add(base->Count() - 1, base->Count() - 1, base);
        undo->AddCount();
    }
    return true;
}

// Step 1 takes the base point, later calls track the direction from it until a second point is
// given.
void AngleLineStep(bool log)
{
    TcmStrVspomPostr *cmd = nullptr;
    if (!VspomEnter(cmd, log))
        return;
    TEditorState &st = EditorState();
    TVspomRun &r = VspomRun();
    const Pnt c = st.CursorPoint;
    if (st.CommandStepNo <= 1) {
        if (!st.PointGiven)
            return;
        r.P = c;
        DrawCrossMark(r.P);
        if (cmd->Angle)
            cmd->Angle->SetVisible(true);
        return;
    }
    // With the cursor on the base point there is no direction, so angle 0 is used.
    const double dir = c.Equals(r.P) ? 0 : PntAngle(r.P, c);
    if (!st.PointGiven) {
        if (cmd->Angle && !VspomEntered(cmd->Angle))
            cmd->Angle->SetValue(VspomDeg(dir));
        VspomShow(r, r.P, r.P + VspomDir(dir));
        return;
    }
    // A typed angle wins over the cursor's direction.
    const double a = VspomEntered(cmd->Angle) ? VspomRad(cmd->Angle->Value()) : dir;
    AddConstructionLine(r.P, r.P + VspomDir(a));
    VspomFinish(*cmd);
}

// Step 1 picks the segment, step 2 the base point, and from step 3 on the angle is measured from
// the segment's direction.
void AngleToSegmentStep(bool log)
{
    TcmStrVspomPostr *cmd = nullptr;
    if (!VspomEnter(cmd, log))
        return;
    TEditorState &st = EditorState();
    TVspomRun &r = VspomRun();
    const Pnt c = st.CursorPoint;
    const int step = st.CommandStepNo;
    if (step <= 1) {
        if (!st.PointGiven)
            return;
        if (!VspomPick({ekLin}, r.First)) {
            st.PointGiven = false;
            return;
        }
        r.HaveFirst = true;
        double b = PntAngle(r.First.L.pl1, r.First.L.pl2);
        // A line runs both ways, so a direction of 225 degrees is taken as 45.
        if (b > VspomPi)
            b -= VspomPi;
        r.B = b;
        VspomHighlight(r.First, true);
        return;
    }
    if (step == 2) {
        if (!st.PointGiven)
            return;
        r.P = c;
        DrawCrossMark(r.P);
        if (cmd->Angle)
            cmd->Angle->SetVisible(true);
        return;
    }
    const double dir = c.Equals(r.P) ? r.B : PntAngle(r.P, c);
    // The relative angle is folded into 0 to 180 for the same reason. With the segment at 45
    // degrees, a cursor direction of 30 gives -15 and then 165; a direction of 300 gives 255 and
    // then 75.
    double rel = VspomDeg(dir - r.B);
    if (rel < 0)
        rel += 180;
    if (rel > 180)
        rel -= 180;
    if (!st.PointGiven) {
        if (cmd->Angle && !VspomEntered(cmd->Angle))
            cmd->Angle->SetValue(rel);
        VspomShow(r, r.P, r.P + VspomDir(dir));
        return;
    }
    const bool entered = VspomEntered(cmd->Angle);
    const double a = entered ? cmd->Angle->Value() : rel;
    AddConstructionLine(r.P, r.P + VspomDir(r.B + VspomRad(a)));
    // A typed slanting angle is drawn to both sides of the segment: 30 against a segment at 45
    // gives lines at 75 and 15. At multiples of 90 degrees both would be the same line, so the
    // second is left out.
    const double m = std::fabs(std::fmod(a, 360.0));
    const bool square = m < 1e-9 || std::fabs(m - 90) < 1e-9 || std::fabs(m - 180) < 1e-9 || std::fabs(m - 270) < 1e-9;
    if (entered && !square)
        AddConstructionLine(r.P, r.P + VspomDir(r.B - VspomRad(a)));
    VspomFinish(*cmd);
}

void NormalLineStep(bool log)
{
    TcmStrVspomPostr *cmd = nullptr;
    if (!VspomEnter(cmd, log))
        return;
    TEditorState &st = EditorState();
    TVspomRun &r = VspomRun();
    const Pnt c = st.CursorPoint;
    if (st.CommandStepNo <= 1) {
        if (!st.PointGiven)
            return;
        if (!VspomPick({ekLin, ekOkr, ekDug}, r.First)) {
            st.PointGiven = false;
            return;
        }
        r.HaveFirst = true;
        VspomHighlight(r.First, true);
        return;
    }
    // a and b become two distinct points of the normal, one of them normally the cursor.
    Pnt a = c, b = c;
    if (r.First.npr == ekLin) {
        const LIN &l = r.First.L;
        Pnt f;
        LinFoot(l, c, f);
        // With the cursor on the line the foot coincides with it and gives no direction, so the
        // normal is set by turning the line's angle by 90 degrees.
        if (f.Equals(c))
            b = c + VspomDir(PntAngle(l.pl1, l.pl2) + VspomPi / 2);
        else
            a = f;
    } else {
        // For an arc, pl3 serves as centre and the radius is measured from it to pl1.
        const Pnt o = r.First.npr == ekOkr ? r.First.O.pl1 : r.First.D.pl3;
        const double rad = r.First.npr == ekOkr ? r.First.O.RO : PntDistance(r.First.D.pl3, r.First.D.pl1);
        const double dir = c.Equals(o) ? 0 : PntAngle(o, c);
        const Pnt on = o + VspomDir(dir) * rad;
        // A cursor on the circle would make both points equal, so a is moved 10 units along the
        // radius: for radius 50 it lies 40 from the centre. A radius below 10 carries it past the
        // centre, still on the same normal.
        a = on.Equals(c) ? o + VspomDir(dir) * (rad - 10) : on;
        if (a.Equals(c))
            a = o;
    }
    if (!st.PointGiven) {
        VspomShow(r, a, b);
        return;
    }
    AddConstructionLine(a, b);
    VspomFinish(*cmd);
}

// Has no rubber line; calls without a given point do nothing. Crossing lines get both bisectors,
// parallel ones their middle line.
void BisectorStep(bool log)
{
    TcmStrVspomPostr *cmd = nullptr;
    if (!VspomEnter(cmd, log))
        return;
    TEditorState &st = EditorState();
    TVspomRun &r = VspomRun();
    if (!st.PointGiven)
        return;
    if (st.CommandStepNo <= 1) {
        if (!VspomPick({ekLin}, r.First)) {
            st.PointGiven = false;
            return;
        }
        r.HaveFirst = true;
        VspomHighlight(r.First, true);
        return;
    }
    if (!VspomPick({ekLin}, r.Second)) {
        st.PointGiven = false;
        return;
    }
    const LIN &l1 = r.First.L, &l2 = r.Second.L;
    const Pnt u1 = VspomDir(PntAngle(l1.pl1, l1.pl2)), u2 = VspomDir(PntAngle(l2.pl1, l2.pl2));
    // For unit vectors this is the sine of the angle between the lines; near zero they are
    // parallel and have no crossing point.
    const double cross = u1.xp * u2.yp - u1.yp * u2.xp;
    if (std::fabs(cross) > 1e-9) {
        // X = l1.pl1 + t u1 on the second line.
        const Pnt d = l2.pl1 - l1.pl1;
        // With l1 along the x axis from (0, 0) and l2 vertical through (4, -3), cross is 1 and t
        // is 4, so the lines meet at (4, 0).
        const double t = (d.xp * u2.yp - d.yp * u2.xp) / cross;
        const Pnt x = l1.pl1 + u1 * t;
        // Equal steps along both directions span a rhombus whose diagonal halves the angle. In the
        // same example (14, 0) and (4, 10) give m (9, 5), a line at 45 degrees; the second
        // bisector is square to it.
        const Pnt m = MidPnt(x + u1 * 10, x + u2 * 10);
        AddConstructionLine(x, m);
        const double a = PntAngle(x, m) + VspomPi / 2;
        AddConstructionLine(x, x + VspomDir(a));
        VspomFinish(*cmd);
        return;
    }
    // Midpoints lie on their own lines, so the point between them is halfway across: lines at y 0
    // and y 6 give y 3. If the lines coincide, as when one is picked twice, the step reports it
    // and waits for another second line.
    if (std::fabs(VspomSide(l1, l2.pl1)) > DraftState().DraftTolerance) {
        const Pnt m = MidPnt(MidPnt(l1.pl1, l1.pl2), MidPnt(l2.pl1, l2.pl2));
        AddConstructionLine(m, m + u1);
        VspomFinish(*cmd);
        return;
    }
    st.PointGiven = false;
    TcmCommand::Error(TranslateText("Tребуемое построение выполнить невозможно."));
}

// After the line is picked, the parallel goes through the cursor, or lies at a typed distance on
// the cursor's side.
void ParallelLineStep(bool log)
{
    TcmStrVspomPostr *cmd = nullptr;
    if (!VspomEnter(cmd, log))
        return;
    TEditorState &st = EditorState();
    TVspomRun &r = VspomRun();
    const Pnt c = st.CursorPoint;
    if (st.CommandStepNo <= 1) {
        if (!st.PointGiven)
            return;
        if (!VspomPick({ekLin}, r.First)) {
            st.PointGiven = false;
            return;
        }
        r.HaveFirst = true;
        r.B = PntAngle(r.First.L.pl1, r.First.L.pl2);
        VspomHighlight(r.First, true);
        if (cmd->Length)
            cmd->Length->SetVisible(true);
        return;
    }
    const LIN &l = r.First.L;
    const double side = VspomSide(l, c);
    if (!st.PointGiven) {
        if (cmd->Length && !VspomEntered(cmd->Length))
            cmd->Length->SetValue(std::fabs(side));
        VspomShow(r, c, c + VspomDir(r.B));
        return;
    }
    const Pnt u = VspomDir(r.B);
    // The left-hand normal, matching the positive sign of VspomSide.
    const Pnt n{-u.yp, u.xp};
    if (VspomEntered(cmd->Length)) {
        const double d = cmd->Length->Value();
        Pnt f;
        LinFoot(l, c, f);
        // On the line itself the cursor names no side, so a parallel is added on both.
        if (std::fabs(side) <= DraftState().DraftTolerance) {
            AddConstructionLine(f - n * d, f - n * d + u);
            AddConstructionLine(f + n * d, f + n * d + u);
        } else {
            // Measured from the foot, not from the cursor: for a line along the x axis, cursor (3,
            // 4) and distance 10 give q (3, 10).
            const Pnt q = f + n * (side > 0 ? d : -d);
            AddConstructionLine(q, q + u);
        }
    } else
        AddConstructionLine(c, c + u);
    VspomFinish(*cmd);
}

void ConstructionLineStep(bool log)
{
    TcmCommand *c = EditorState().Current.get();
    const int sub = c ? c->SubCommand() : 0;
    // Sub-command 6 keeps a run of its own, which has to be closed when another construction takes
    // over. Without a current command sub is 0 and no step is called.
    if (sub != 6)
        EndPickedLineTypeRun();
    switch (sub) {
    case 1: AngleLineStep(log); break;
    case 2: AngleToSegmentStep(log); break;
    case 3: NormalLineStep(log); break;
    case 4: BisectorStep(log); break;
    case 5: ParallelLineStep(log); break;
    case 6: ChangePickedLineTypeStep(log); break;
    default: break;
    }
}
