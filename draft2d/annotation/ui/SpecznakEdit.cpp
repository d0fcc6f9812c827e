/*
 * Edits a placed special sign by its grips. SpecznakStep runs for a step of the current command:
 * it sets the sign's text style for the duration of the call, finds the sign and passes it to
 * SignFamilyStep. That picks a TSignEditFamily subclass by sign number, loads it once from grips
 * and sign, then moves the grip in hand and toggles a rubber preview. A confirmed step that passes
 * Check goes to ReplaceSign, which builds the sign anew in the old one's place. Between steps the
 * edit lives in one static TSignEditRun.
 */
#include "draft2d/annotation/ui/SpecznakEdit.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/ui/SpecznakDialog.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Form47_19.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double SignEditPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// The family procedures: each keeps the points and texts of the sign under
// edit, moves them by the grip in hand, draws its preview and builds the sign.

class TSignEditFamily
{
public:
    // Families are owned and deleted through a pointer to this base.
    virtual ~TSignEditFamily() = default;

    // The first run: points from the grips, texts from the sign.
    virtual void Load(const TSpecznak &Sign) = 0;
    // The grip that opens the dialog (none: false).
    virtual bool TextGrip(int Nom) const = 0;
    // The dialog of the texts; OK confirms the step.
    virtual bool Dialog() { return EditSpecznakTexts(Zone(), T[0], T[1], T[2], T[3]); }
    // The grip Nom goes to P.
    virtual void Move(int Nom, const Pnt &P) = 0;
    // The preview as rubber lines: drawing it twice takes it off.
    virtual void Preview() = 0;
    // A confirmed step may build (else its message is shown).
    virtual bool Check() { return true; }
    // Builds the sign into the result buffer; the sign's anchor.
    virtual Pnt Build() = 0;

    // Set before Load, so that a family serving several sign numbers can tell them apart from the
    // start.
    int Number = 0;
    const TSpecznak *Old = nullptr;
    // The grips (grip i is G[i - 1]).
    std::vector<Pnt> G;
    // Texts in the order of the dialog's fields, T[0] being the first. Some builders take them the
    // other way round, as T[2], T[1], T[0].
    std::array<QString, 4> T;

protected:
    virtual bool Zone() const { return false; }
    // Grip numbers start at 1. A number outside the list gives a default point, so Load may ask
    // for a grip the sign does not have.
    Pnt Grip(int i) const { return i >= 1 && i <= int(G.size()) ? G[size_t(i - 1)] : Pnt{}; }
    int Count() const { return int(G.size()); }
};

// The step's point: the snapped cursor.
Pnt SignStepPoint()
{
    return EditorState().CursorPoint;
}

// Orthogonal mode of the editor.
bool SignOrtho()
{
    return DraftState().Ortho;
}

bool SignAutoBinding()
{
    // Settings that are absent at any level count as automatic binding switched off.
    return VtParams && VtParams->Drawing() && VtParams->Drawing()->AutoBinding() &&
           VtParams->Drawing()->AutoBinding()->AutoBindingEnabled;
}

// Drops P onto the line through A and B: with A (0, 0), B (10, 0) and P (4, 3) the result is (4,
// 0). When A and B coincide there is no direction, and P comes back as it is.
Pnt SignFoot(const Pnt &A, const Pnt &B, const Pnt &P)
{
    Pnt f = P;
    if (!PntEqual(A, B))
        LinFoot(LIN{A, B}, P, f);
    return f;
}

// The point at distance Dist from P in direction Angle, in radians: from (0, 0) at pi/2 and 15 it
// is (0, 15).
Pnt SignOffset(const Pnt &P, double Angle, double Dist)
{
    return Pnt{P.xp + Dist * std::cos(Angle), P.yp + Dist * std::sin(Angle)};
}

// Takes the first text among the sign's parts. A sign without one leaves Out as it was, which
// keeps a fresh T[0] empty.
const QString &SignFirstText(const TSpecznak &Sign, QString &Out)
{
    for (int i = 0; i < Sign.Structur.Count(); ++i)
        if (const TElement *e = Sign.Structur.Items(i); e->nom == ekText) {
            Out = static_cast<const TText *>(e)->Tte.txt;
            break;
        }
    return Out;
}

// Signs 1..18 (grips: P1, P2, P3, the first text).
class TLeaderShelfEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        ReadBackShelfTexts(Sign, T);
        P1 = Grip(1);
        P2 = Grip(2);
        // A sign with two grips starts with its shelf end on P2, and the alignment below works
        // from there.
        P3 = Count() >= 3 ? Grip(3) : Grip(2);
        AlignShelfEnd(P1, P2, P3, false);
        // The end types of the first part are kept and handed back to the builder, so the rebuilt
        // leader ends as the old one did. A sign without parts uses 1 and 0.
        if (Sign.Structur.Count() > 0) {
            const TElement *e = Sign.Structur.Items(0);
            EndP1 = e->tipns;
            EndP2 = e->tipks;
        }
    }
    bool TextGrip(int Nom) const override { return Nom == 4; }
    void Move(int Nom, const Pnt &P) override
    {
        if (Nom == 1)
            P1 = P;
        else if (Nom == 2) {
            // The shelf end travels with P2, and must be shifted while P2 still holds its old
            // place: moving P2 from (10, 10) to (12, 15) takes P3 from (30, 10) to (32, 15).
            P3 = Pnt{P3.xp + P.xp - P2.xp, P3.yp + P.yp - P2.yp};
            P2 = P;
        } else if (Nom == 3)
            P3 = P;
        AlignShelfEnd(P1, P2, P3, false);
    }
    void Preview() override
    {
        // A copy is passed because AlignShelfEnd can change the point it gets, while drawing and
        // taking off must start from the same P3.
        Pnt p3 = P3;
        AlignShelfEnd(P1, P2, p3, true);
    }
    bool Check() override
    {
        // The shelf runs at angle 0 to the right or pi to the left. A leader leaving P2 at that
        // same angle would lie on the shelf, so the step is refused.
        const double ref = P3.xp >= P2.xp ? 0 : SignEditPi;
        double a = PntAngle(P2, P1);
        // Angles just below a full turn are brought next to 0: 6.2830 becomes about -0.0002 and is
        // then close to a shelf running right.
        if (ref == 0 && a > SignEditPi)
            a -= 2 * SignEditPi;
        if (std::abs(a - ref) < DraftState().DraftTolerance) {
            TcmCommand::Error(TranslateText(SignMsgBadParameter));
            return false;
        }
        return true;
    }
    Pnt Build() override
    {
        BuildLeaderShelfSign(Number, P1, P2, P3, T[0], T[1], T[2], T[3], EndP1, EndP2);
        return P1;
    }

    Pnt P1, P2, P3;
    uint16_t EndP1 = 1, EndP2 = 0;

protected:
    bool Zone() const override { return InForbiddenZone(PntAngle(P2, P1)); }
};

// Sign 19 (grips: P1, P2, the first text).
class TTextListEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        // The texts of this sign are a list of free length, so they live in Lines and the four
        // strings of T stay unused.
        Lines = ReadBackTextList(Sign);
        P1 = Grip(1);
        P2 = Grip(2);
    }
    bool TextGrip(int Nom) const override { return Nom == 3; }
    bool Dialog() override
    {
        // The dialog works on a copy, so a cancelled or emptied list leaves Lines untouched.
        // Returning false makes SignFamilyStep end the command.
        QStringList l = Lines;
        if (!EditPositionGroup(l) || l.isEmpty())
            return false;
        Lines = l;
        return true;
    }
    void Move(int Nom, const Pnt &P) override
    {
        if (Nom == 1)
            P1 = P;
        else if (Nom == 2)
            P2 = P;
    }
    void Preview() override
    {
        // While the first grip is in hand a plain line stands in for the sign; otherwise the
        // leader is previewed together with its texts.
        if (ShapeList().nom == 1)
            DrawRubberLine(P1, P2);
        else
            BuildLeaderTextList(false, P1, P2, Lines);
    }
    Pnt Build() override
    {
        BuildLeaderTextList(true, P1, P2, Lines);
        return P1;
    }

    Pnt P1, P2;
    QStringList Lines;
};

// Signs 20..22 (grips: the leader points, then the text grip when Text 1 is set).
class TFramedTextEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override { SignFirstText(Sign, T[0]); }
    // With a text the last grip belongs to it; without one the last grip is an ordinary leader
    // point.
    bool TextGrip(int Nom) const override { return !T[0].isEmpty() && Nom == Count(); }
    void Move(int Nom, const Pnt &P) override
    {
        // A cursor on the first point is ignored, as the first segment would shrink to nothing. In
        // orthogonal mode the second point slides along the present direction of that segment,
        // which need not be horizontal or vertical.
        if (Nom == 2) {
            if (PntEqual(P, Grip(1)))
                return;
            G[1] = SignOrtho() ? SignFoot(Grip(1), Grip(2), P) : P;
        } else if (Nom >= 1 && Nom <= Count())
            G[size_t(Nom - 1)] = P;
    }
    std::vector<Pnt> Leader() const
    {
        // The text grip travels in G with the others but is no part of the leader, so it is taken
        // off a copy.
        std::vector<Pnt> pts = G;
        if (!T[0].isEmpty() && !pts.empty())
            pts.pop_back();
        return pts;
    }
    void Preview() override { BuildFramedLeader(false, Number, Leader(), T[0]); }
    Pnt Build() override
    {
        BuildFramedLeader(true, Number, Leader(), T[0]);
        return Grip(1);
    }
};

// Signs 23..30 (grips: the leader points, then the text grip and the
// direction grip when the sign has a frame). Whether those two grips are
// there is the sign's, as the grips were given: a sign without texts has its
// leader's end as its last grip, and a Text 1 emptied in the dialog leaves
// the anchor where it was.
class TNoteFrameEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        TSignParts parts;
        ReadBackSign(Sign, parts);
        T = parts.Texts;
        Framed = false;
        // A single text part among the sign's elements is enough to count it as framed.
        for (int i = 0; i < Sign.Structur.Count() && !Framed; ++i)
            Framed = Sign.Structur.Items(i)->nom == ekText;
        // The height must go into both places. SpecznakStep restores the first when it returns and
        // sets it again from hsim on the next step, so the height would otherwise last for this
        // one step.
        if (const double h = NoteSignTextHeight(Sign); h > 0) {
            DraftState().ParRazmer80.htxtrn = h;
            DraftState().TekPrimitivy[0].tt.hsim = h;
        }
    }
    // Three grips are the least a framed sign can have here: one leader point, the text grip and
    // the direction grip.
    bool HasTexts() const { return Framed && Count() >= 3; }
    bool TextGrip(int Nom) const override { return HasTexts() && Nom == Count() - 1; }
    void Move(int Nom, const Pnt &P) override
    {
        if (Nom >= 1 && Nom <= Count())
            G[size_t(Nom - 1)] = P;
    }
    std::vector<Pnt> Leader() const
    {
        std::vector<Pnt> pts = G;
        // With five grips the leader is grips 1 to 3, grip 4 opens the dialog and grip 5 gives the
        // direction.
        if (HasTexts())
            pts.resize(size_t(Count() - 2));
        return pts;
    }
    Pnt Direction() const
    {
        const std::vector<Pnt> l = Leader();
        // Without texts there is no direction grip, and a fixed diagonal is passed instead.
        if (!HasTexts() || l.empty())
            return Pnt{1, 1};
        // The direction is the vector from the leader's end to the last grip: from (10, 10) to
        // (25, 18) it is (15, 8).
        const Pnt &a = l.back(), &d = G.back();
        return Pnt{d.xp - a.xp, d.yp - a.yp};
    }
    void Preview() override
    {
        BuildNoteLeader(false, Number, Leader(), Direction(), T);
        // The line to the direction grip is drawn just while that grip is in hand, to show what is
        // being turned.
        if (HasTexts() && ShapeList().nom == Count())
            DrawRubberLine(Leader().back(), G.back());
    }
    Pnt Build() override
    {
        BuildNoteLeader(true, Number, Leader(), Direction(), T);
        return Grip(1);
    }

private:
    bool Framed = false;
};

// Sign 31 (grips: P1..P4, the text grip).
class TCircleCalloutEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        SignFirstText(Sign, T[0]);
        for (int i = 0; i < 4; ++i)
            P[size_t(i)] = Grip(i + 1);
    }
    bool TextGrip(int Nom) const override { return !T[0].isEmpty() && Nom == 5; }
    void Move(int Nom, const Pnt &Q) override
    {
        const auto shift = [](Pnt &X, double dx, double dy) { X = Pnt{X.xp + dx, X.yp + dy}; };
        // The shift is taken before the switch overwrites the point it is measured from. A grip
        // number outside 1 to 4 falls back to index 0 to stay inside the array, and the switch
        // then moves nothing.
        const double dx = Q.xp - P[size_t(Nom > 0 && Nom <= 4 ? Nom - 1 : 0)].xp;
        const double dy = Q.yp - P[size_t(Nom > 0 && Nom <= 4 ? Nom - 1 : 0)].yp;
        switch (Nom) {
        case 1:
            // The circle callout moves whole; an outline moves its corner.
            if (Number == 31)
                for (Pnt &x : P)
                    shift(x, dx, dy);
            else
                P[0] = Q;
            break;
        case 2: P[1] = Q; break;
        case 3:
            // The fourth point keeps its place relative to the third.
            P[2] = Q;
            shift(P[3], dx, dy);
            break;
        // This point slides sideways only; its height changes when grip 3, or grip 1 of sign 31,
        // carries it along.
        case 4: P[3].xp = Q.xp; break;
        default: break;
        }
    }
    // The builder takes the fourth point before the third, unlike the grip order.
    void Preview() override { BuildCircleCallout(false, P[0], P[1], T[0], P[3], P[2]); }
    Pnt Build() override
    {
        BuildCircleCallout(true, P[0], P[1], T[0], P[3], P[2]);
        return P[0];
    }

    std::array<Pnt, 4> P;
};

// Signs 32 and 33: as 31, the first grip moves only its corner.
class TOutlineCalloutEdit : public TCircleCalloutEdit
{
public:
    void Preview() override
    {
        // During the preview a shape that cannot be built is only reported; Check keeps a
        // confirmed step from reaching Build with it.
        if (!BuildOutlineSign(false, Number, P[0], P[1], T[0], P[3], P[2]))
            TcmCommand::Error(TranslateText(SignMsgImpossible));
    }
    bool Check() override
    {
        // The start point itself is not needed here, only whether one exists for these points.
        Pnt start;
        if (OutlineLeaderStart(Number, P[0], P[1], P[2], start))
            return true;
        TcmCommand::Error(TranslateText(SignMsgImpossible));
        return false;
    }
    Pnt Build() override
    {
        BuildOutlineSign(true, Number, P[0], P[1], T[0], P[3], P[2]);
        return P[0];
    }
};

// Signs 35..38 (grips: P1, P2 the leader's end, the text grip).
class TMarkedLeaderEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        TSignParts parts;
        ReadBackSign(Sign, parts);
        T = parts.Texts;
        P1 = Grip(1);
        P2 = Grip(2);
    }
    bool TextGrip(int Nom) const override { return Nom == 3; }
    void Move(int Nom, const Pnt &P) override
    {
        if (Nom == 1)
            P1 = P;
        else if (Nom == 2)
            P2 = P;
    }
    // Worked out from both grips whenever asked, so it cannot fall behind after a move.
    Pnt Centre() const { return MarkedLeaderCentre(P1, P2); }
    void Preview() override { BuildMarkedLeader(SignCode(Number), false, P1, T[2], T[1], T[0], Centre()); }
    bool Check() override
    {
        // The same zone test that reduces the dialog's fields also bars the sign from being built.
        if (!Zone())
            return true;
        TcmCommand::Error(TranslateText(SignMsgForbiddenZone));
        return false;
    }
    Pnt Build() override
    {
        BuildMarkedLeader(SignCode(Number), true, P1, T[2], T[1], T[0], Centre());
        return P1;
    }

    Pnt P1, P2;

protected:
    bool Zone() const override
    {
        // The angle is rounded to whole degrees, and the remainder folds a full turn back to zero:
        // 359.7 rounds to 360 and is tested as 0.
        return InForbiddenZoneDeg(int(std::lround(PntAngle(P1, P2) * 180 / SignEditPi)) % 360);
    }
};

// Sign 39 (grips: P1, P2 the arrow's end, the letter).
class TViewArrowEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        SignFirstText(Sign, T[0]);
        P1 = Grip(1);
        P2 = Grip(2);
    }
    bool TextGrip(int Nom) const override { return Nom == 3; }
    void Move(int Nom, const Pnt &P) override
    {
        // The first grip swings round P2 at a fixed 15 mm. With P2 at (0, 0), the cursor at (30,
        // 40) and one unit per millimetre, P1 becomes (9, 12). A cursor on P2 gives no direction,
        // so P1 stays there.
        if (Nom == 1) {
            P1 = P;
            if (!PntEqual(P1, P2))
                P1 = SignOffset(P2, PntAngle(P2, P1), SignMm(15));
        } else if (Nom == 2)
            P2 = P;
    }
    // Only the angle towards P2 is passed on, so the second grip turns the arrow and does not set
    // its length.
    void Preview() override { BuildViewArrow(false, P1, T[0], PntAngle(P1, P2)); }
    Pnt Build() override
    {
        BuildViewArrow(true, P1, T[0], PntAngle(P1, P2));
        return P1;
    }

    Pnt P1, P2;
};

// Sign 40 (grips: the path, then the letter's two grips when it is set).
class TSectionLineEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        std::vector<QString> letters;
        for (int i = 0; i < Sign.Structur.Count(); ++i)
            if (const TElement *e = Sign.Structur.Items(i); e->nom == ekText)
                letters.push_back(static_cast<const TText *>(e)->Tte.txt);
        // The last text found is the letter shown in the dialog.
        if (!letters.empty())
            T[0] = letters.back();
        // Four grips are the least for a lettered sign: two path points and the letter's two
        // grips.
        Lettered = !T[0].isEmpty() && Count() >= 4;
        // This point does not come from a grip. It is read once here, and later moves only turn it
        // along with the last segment.
        S = DraftState().KomPoints[3];
    }
    int PathCount() const { return Lettered ? Count() - 2 : Count(); }
    bool TextGrip(int Nom) const override { return Lettered && Nom > PathCount(); }
    bool Dialog() override
    {
        // The texts are copied back even on Cancel, but false ends the whole edit, so they are
        // never built.
        if (!EditSpecznakTexts(false, T[0], T[1], T[2], T[3]))
            return false;
        if (T[0].trimmed().isEmpty()) {
            // No letter: no arrows and no letters.
            T[0].clear();
            // The letter's grips must be cut off while Lettered is still set: five grips then
            // leave a path of three, whereas after the reset PathCount would give all five.
            G.resize(size_t(PathCount()));
            Lettered = false;
        }
        return true;
    }
    void Move(int Nom, const Pnt &P) override
    {
        const int m = PathCount();
        if (Nom < 1 || Nom > m)
            return;
        Pnt q = P;
        // A point is squared to the one before it, which the first point lacks. With automatic
        // binding on, the cursor's point is taken unchanged.
        if (SignOrtho() && !SignAutoBinding() && Nom > 1)
            OrthoSnap(Grip(Nom - 1), q);
        // Only the last two path points change the last segment. S is turned about the end that
        // stays by the change in the segment's angle: from 0 to pi/2 it turns a quarter.
        if (m >= 2 && (Nom == m || Nom == m - 1)) {
            // The arrows keep their side of the last segment.
            const Pnt a = Grip(m - 1), b = Grip(m);
            const double before = PntAngle(a, b);
            const Pnt na = Nom == m - 1 ? q : a, nb = Nom == m ? q : b;
            const double after = PntAngle(na, nb);
            RotateAbout(S, Nom == m ? a : b, after - before);
        }
        G[size_t(Nom - 1)] = q;
    }
    std::vector<Pnt> Path() const { return {G.begin(), G.begin() + PathCount()}; }
    void Preview() override { BuildSectionLine(false, Path(), S, T[0]); }
    Pnt Build() override
    {
        BuildSectionLine(true, Path(), S, T[0]);
        return Grip(1);
    }

    Pnt S;
    bool Lettered = false;
};

// Signs 41..46 (grips: P1 the vertex, P2 the short leg's end, the first text).
class TRoughnessEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        P1 = Grip(1);
        P2 = Grip(2);
        TSignParts parts;
        // When the sign cannot be read back, the surface angle stays 0.
        if (ReadBackSign(Sign, parts))
            Surface = parts.Angle;
        ReadBackRoughnessTexts(Sign, P2, T[0], T[1], T[2]);
        // Comes after P1 is set, because the search measures distances from it.
        Bind(Sign);
    }
    bool TextGrip(int Nom) const override { return Nom == 3; }
    void Move(int Nom, const Pnt &P) override
    {
        // The second grip changes the sign's shape alone; the vertex and the surface angle stay.
        if (Nom == 2) {
            P2 = P;
            return;
        }
        if (Nom != 1)
            return;
        switch (Bound) {
        // On a line the vertex goes to the foot of the cursor on it, and the sign takes the line's
        // direction.
        case ekLin: {
            const Pnt f = SignFoot(Line.pl1, Line.pl2, P);
            P1 = f;
            Surface = PntAngle(Line.pl1, Line.pl2);
            break;
        }
        case ekOkr:
        case ekDug:
            // At the centre the direction is undefined: the vertex stays.
            if (!PntEqual(P, Centre)) {
                // The vertex goes to the point of the circle facing the cursor, and the surface is
                // the tangent there, a quarter turn further. The remainder keeps it below a full
                // turn: 7pi/4 gives 9pi/4, stored as pi/4.
                const double a = PntAngle(Centre, P);
                P1 = SignOffset(Centre, a, Radius);
                Surface = std::fmod(a + SignEditPi / 2, 2 * SignEditPi);
            }
            break;
        default:
            // A free sign moves whole; P2 is shifted first, while P1 still holds the old place.
            P2 = Pnt{P2.xp + P.xp - P1.xp, P2.yp + P.yp - P1.yp};
            P1 = P;
            break;
        }
    }
    void Preview() override { BuildRoughnessSign(SignCode(Number), false, P1, T[2], T[1], T[0], P2, Surface); }
    Pnt Build() override
    {
        BuildRoughnessSign(SignCode(Number), true, P1, T[2], T[1], T[0], P2, Surface);
        return P1;
    }

    Pnt P1, P2;
    double Surface = 0;
    int Bound = 0;   // 0 free, else the kind of the element it stands on
    LIN Line;
    Pnt Centre;
    double Radius = 0;

private:
    // The element of the current layer the vertex stands on.
    void Bind(const TSpecznak &Sign)
    {
        // Without a layer Bound stays 0 and the vertex moves freely.
        TOblBufer *layer = ShapeList().lod.OblAdres;
        if (!layer)
            return;
        // The value is no real distance until found is set, so the first candidate is accepted
        // however far away it lies.
        double best = 0;
        bool found = false;
        for (int i = 0; i < layer->Count(); ++i) {
            const TElement *e = layer->Items(i);
            // The edited sign is itself in the layer and is passed over.
            if (e == &Sign)
                continue;
            double d = 0;
            Pnt f;
            int kind = 0;
            switch (e->nom) {
            case ekLin: {
                const LIN &l = static_cast<const TLin *>(e)->Tli;
                PntLinProjection(1, P1, l, d, f);
                kind = ekLin;
                break;
            }
            case ekOkr: {
                const OKR &o = static_cast<const TOkr *>(e)->TOk;
                PntOkrProjection(P1, o, d, f);
                kind = ekOkr;
                break;
            }
            case ekDug: {
                const DUGA &a = static_cast<const TDug *>(e)->Tdu;
                PntDugaProjection(1, P1, a, d, f);
                kind = ekDug;
                break;
            }
            default: continue;
            }
            // Of two elements at the same distance the earlier one in the layer is kept.
            if (found && d >= best)
                continue;
            found = true;
            best = d;
            // The nearest element binds the vertex only if its projection falls on P1. A nearer
            // candidate also replaces an earlier answer: a circle 3 away leaves 0, and a line
            // through P1 found later sets the line's kind.
            Bound = PntEqual(f, P1) ? kind : 0;
            // The geometry is kept by value, so later moves need no pointer into the layer.
            if (e->nom == ekLin)
                Line = static_cast<const TLin *>(e)->Tli;
            else if (e->nom == ekOkr) {
                const OKR &o = static_cast<const TOkr *>(e)->TOk;
                Centre = o.pl1;
                Radius = o.RO;
            } else if (e->nom == ekDug) {
                const DUGA &a = static_cast<const TDug *>(e)->Tdu;
                Centre = a.pl3;
                // The arc's radius is measured from its centre to one of its points.
                Radius = PntDistance(a.pl3, a.pl1);
            }
        }
    }
};

// Sign 47 (grips: 1 the common point, 2 the shelf's end, 3.. the targets;
// the text grip last when it has texts).
class TMultiLeaderEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        std::array<QString, 4> t;
        ReadBackShelfTexts(Sign, t);
        T = {t[0], t[1], {}, {}};
        Texted = !T[0].isEmpty() || !T[1].isEmpty();
        // One flag for each grip, at the same index as in G. A cleared flag means that leader has
        // merged with another point and is left out.
        On.assign(G.size(), true);
    }
    // This is the number of the last target grip, not how many targets there are: six grips with
    // texts give 5, so the targets are grips 3 to 5.
    int Targets() const { return Texted ? Count() - 1 : Count(); }
    bool TextGrip(int Nom) const override { return Texted && Nom == Count(); }
    void Move(int Nom, const Pnt &P) override
    {
        if (Nom == 1) {
            // The shelf's end goes along with the common point and is shifted before that point
            // changes.
            G[1] = Pnt{G[1].xp + P.xp - G[0].xp, G[1].yp + P.yp - G[0].yp};
            G[0] = P;
        } else if (Nom >= 2 && Nom <= Count())
            G[size_t(Nom - 1)] = P;
        if (Nom == 2)
            Align();
        // Check gets no grip number, so the last one moved is remembered for it.
        Moved = Nom;
    }
    // Makes the shelf horizontal or vertical, whichever is nearer. With the common point at (0,
    // 0), an end at (10, 4) becomes (10, 0), while (5, 5) has equal shifts and becomes (0, 5).
    void Align()
    {
        Pnt &e = G[1];
        const Pnt &s = G[0];
        if (std::abs(e.xp - s.xp) > std::abs(e.yp - s.yp))
            e.yp = s.yp;
        else
            e.xp = s.xp;
    }
    void Preview() override
    {
        // Only the lines that depend on the grip in hand are drawn: for the common point the shelf
        // and the leaders still on, for another grip its own line.
        const int nom = ShapeList().nom;
        if (nom == 1) {
            for (int i = 3; i <= Targets(); ++i)
                if (On[size_t(i - 1)])
                    DrawRubberLine(G[0], G[size_t(i - 1)]);
            DrawRubberLine(G[0], G[1]);
        } else if (nom == 2)
            DrawRubberLine(G[0], G[1]);
        else if (nom >= 3 && nom <= Targets())
            DrawRubberLine(G[size_t(nom - 1)], G[0]);
    }
    bool Check() override
    {
        const QString same = TranslateText(SignMsgSamePoint);
        if (Moved == 2 && PntEqual(G[1], G[0])) {
            TcmCommand::Error(same);
            return false;
        }
        // A target dropped on another live point is dealt with here. For targets after the third
        // its own flag is simply cleared and the sign is built without that leader.
        if (Moved >= 3 && Moved <= Targets()) {
            const Pnt q = G[size_t(Moved - 1)];
            bool onOther = false;
            for (int i = 1; i <= Targets(); ++i)
                if (i != Moved && On[size_t(i - 1)] && PntEqual(G[size_t(i - 1)], q))
                    onOther = true;
            if (!onOther)
                return true;
            if (Moved == 3) {
                // The only target cannot merge with the common point or the shelf's end, as the
                // sign would have no leader left.
                if (Targets() == 3 && (PntEqual(q, G[0]) || PntEqual(q, G[1]))) {
                    TcmCommand::Error(same);
                    return false;
                }
                // Build uses grip 3 as the main leader, so it cannot be switched off. It takes the
                // place of target 4 instead, and target 4 is dropped.
                if (Targets() >= 4) {
                    G[2] = G[3];
                    On[3] = false;
                }
            } else
                On[size_t(Moved - 1)] = false;
        }
        return true;
    }
    Pnt Build() override
    {
        // The shared builder makes the first leader, the shelf and the texts. The other live
        // targets are added below as plain lines to the common point, into the same output buffer.
        BuildLeaderShelfSign(47, Grip(3), Grip(1), Grip(2), T[0], T[1], {}, {}, 1, 0);
        TDraftState &st = DraftState();
        for (int i = 4; i <= Targets(); ++i)
            if (On[size_t(i - 1)] && st.OutBufer)
                AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, 0, LIN{G[size_t(i - 1)], G[0]});
        return Grip(3);
    }

    std::vector<bool> On;
    bool Texted = false;
    int Moved = 0;
};

// Signs 50 and 51 (grips: P1 and the end 24.33 mm away).
class TTriangleLineEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &) override
    {
        P1 = Grip(1);
        P2 = Grip(2);
    }
    bool TextGrip(int) const override { return false; }
    void Move(int Nom, const Pnt &P) override
    {
        // The line keeps its length and turns about the end not in hand. With P1 at (0, 0), the
        // second grip in hand, the cursor at (3, 4) and one unit per millimetre, P2 becomes
        // (14.598, 19.464). A cursor on the fixed end gives no direction and is ignored.
        const double len = SignMm(24.33);
        if (Nom == 1) {
            if (!PntEqual(P, P2))
                P1 = SignOffset(P2, PntAngle(P2, P), len);
        } else if (Nom == 2) {
            if (!PntEqual(P, P1))
                P2 = SignOffset(P1, PntAngle(P1, P), len);
        }
    }
    void Preview() override { BuildTriangleLine(Number, P1, PntAngle(P1, P2), false); }
    Pnt Build() override
    {
        BuildTriangleLine(Number, P1, PntAngle(P1, P2), true);
        return P1;
    }

    Pnt P1, P2;
};

// Sign 52 (grips: the centre, the text; the last grip opens the dialog).
class TCircledTextEdit : public TSignEditFamily
{
public:
    void Load(const TSpecznak &Sign) override
    {
        // The text is looked for as the second part only; a sign built otherwise keeps T[0] empty.
        if (Sign.Structur.Count() > 1)
            if (const TElement *e = Sign.Structur.Items(1); e->nom == ekText)
                T[0] = static_cast<const TText *>(e)->Tte.txt;
    }
    // The first grip is the centre, so a sign with a single grip can be moved but does not open
    // the dialog.
    bool TextGrip(int Nom) const override { return !T[0].isEmpty() && Nom == Count() && Nom > 1; }
    void Move(int Nom, const Pnt &P) override
    {
        // In orthogonal mode the second grip slides along its present direction from the centre.
        if (Nom == 2 && SignOrtho())
            G[1] = SignFoot(Grip(1), Grip(2), P);
        else if (Nom >= 1 && Nom <= Count())
            G[size_t(Nom - 1)] = P;
    }
    void Preview() override { BuildCircledText(false, Grip(1), T[0]); }
    Pnt Build() override
    {
        BuildCircledText(true, Grip(1), T[0]);
        return Grip(1);
    }
};

// A null result makes SignFamilyStep return without touching the sign.
std::unique_ptr<TSignEditFamily> MakeSignEditFamily(int Number)
{
    switch (SignFamily(Number)) {
    case TSignFamily::LeaderShelf: return std::make_unique<TLeaderShelfEdit>();
    case TSignFamily::TextList: return std::make_unique<TTextListEdit>();
    case TSignFamily::FramedText: return std::make_unique<TFramedTextEdit>();
    case TSignFamily::NoteFrame: return std::make_unique<TNoteFrameEdit>();
    case TSignFamily::CircleCallout: return std::make_unique<TCircleCalloutEdit>();
    case TSignFamily::OutlineCallout: return std::make_unique<TOutlineCalloutEdit>();
    case TSignFamily::MarkedLeader: return std::make_unique<TMarkedLeaderEdit>();
    case TSignFamily::ViewArrow: return std::make_unique<TViewArrowEdit>();
    case TSignFamily::SectionLine: return std::make_unique<TSectionLineEdit>();
    case TSignFamily::Roughness: return std::make_unique<TRoughnessEdit>();
    case TSignFamily::MultiLeader: return std::make_unique<TMultiLeaderEdit>();
    case TSignFamily::TriangleLine: return std::make_unique<TTriangleLineEdit>();
    case TSignFamily::CircledText: return std::make_unique<TCircledTextEdit>();
    default: return nullptr;   // 34, 48, 49 and numbers no sign has
    }
}

// ---------------------------------------------------------------------------
// The edit in hand (main thread): its family procedure and whether its
// preview is on the screen.

struct TSignEditRun
{
    std::unique_ptr<TSignEditFamily> Family;
    // Kept in step with the screen by SignPreview, which flips it whenever it draws.
    bool PreviewShown = false;
};

TSignEditRun &SignEditRun()
{
    // There is one run for the whole editor, so only one sign can be under edit at a time.
    static TSignEditRun run;
    return run;
}

void SignPreview(TSignEditRun &Run)
{
    // Taking the preview off works only if the family's points and texts are as they were when it
    // was drawn. It therefore has to be off before Move or Dialog changes them.
    Run.Family->Preview();
    Run.PreviewShown = !Run.PreviewShown;
}

// The sign the grips belong to, with its layer and index.
TSpecznak *EditedSign(TOblBufer *&Layer, int &Index)
{
    const Primitiv &rec = ShapeList().lod;
    // Layer and Index are filled in even when the result is null. The index is checked against the
    // layer's present count before it is used.
    Layer = rec.OblAdres;
    Index = rec.adres;
    if (!Layer || Index < 0 || Index >= Layer->Count())
        return nullptr;
    TElement *e = Layer->Items(Index);
    return e && e->nom == ekSpecznak ? static_cast<TSpecznak *>(e) : nullptr;
}

// The rebuilt copy takes the old sign's place in one undo step.
void ReplaceSign(TSignEditFamily &Family, TSpecznak &Old, TOblBufer &Layer, int Index)
{
    ShapeList().Cleer();
    std::unique_ptr<TElement> p;
    Old.Copy(p);
    if (!p)
        return;
    auto &copy = static_cast<TSpecznak &>(*p);
    TDraftState &st = DraftState();
    // The rebuilt lines take the colour of the old sign's first part. The change is undone by the
    // style scope in SpecznakStep.
    if (Old.Structur.Count() > 0)
        st.LineTypeColors[2] = Old.Structur.Items(0)->ColorEl;
    // The copy keeps the sign's remaining properties; its parts and anchor are made anew.
    copy.Structur.AllClear();
    {
        // For this block the builders write into the copy's parts with DrawOff set. Both settings
        // go back before the layer is changed.
        TDraftValueScope<TOblBufer *> out(st.OutBufer, &copy.Structur);
        TDraftValueScope<bool> off(st.DrawOff, true);
        copy.Tp = Family.Build();
    }
    TOtkat *undo = CurrentUndoList();
    // Without an undo list the sign is still replaced, just not recorded.
    if (undo) {
        ++undo->CountOtkat;
        undo->Open();
    }
    // The old sign stays alive in this pointer until the function returns, so Old must not be used
    // by the caller afterwards. Inserting at the same index keeps the drawing order.
    std::unique_ptr<TElement> gone = Layer.Delete(Index);
    Layer.Insert(Index, std::move(p));
    if (undo) {
        undo->SetAdres(Index, Index, &Layer);
        undo->AddCount();
    }
    if (TcmCommand *c = CurrentCommand())
        c->SetCmdFinish(true);
    RepaintChild2D();
}

// The editing protocol every family follows.
void SignFamilyStep(bool log, TSpecznak &Sign, TOblBufer &Layer, int Index)
{
    TcmCommand *c = CurrentCommand();
    TEditorState &st = EditorState();
    TSignEditRun &run = SignEditRun();
    const int nom = ShapeList().nom;
    bool first = false;
    // A missing family also starts a new run, since a finished edit leaves the run empty.
    if (c->CmdFirstRun() || !run.Family) {
        run = TSignEditRun{};
        run.Family = MakeSignEditFamily(Sign.nomspc);
        if (!run.Family)
            return;
        TSignEditFamily &f = *run.Family;
        f.Number = Sign.nomspc;
        f.Old = &Sign;
        const TShapeList &grips = ShapeList();
        // Grips count from 1 in the shape list and from 0 in G.
        for (int i = 1; i <= grips.Count(); ++i)
            f.G.push_back(grips.Point(i));
        // Load has to come before the first preview, which draws from the points and texts it
        // sets.
        f.Load(Sign);
        SignPreview(run);
        c->SetCmdFirstRun(false);
        first = true;
    }
    TSignEditFamily &f = *run.Family;
    // The old preview is taken off before anything moves. On the first run this removes the one
    // just drawn, so the two toggles cancel out.
    if (run.PreviewShown)
        SignPreview(run);
    // With log false the call only clears the preview; the next call with log true draws it again.
    if (!log)
        return;
    if (f.TextGrip(nom)) {
        // The click that picked the text grip, or a later one, opens the dialog.
        if ((first || st.PointGiven) && !st.ModalDialog) {
            // Cancel drops the run and ends the command, leaving the sign in the layer as it was.
            // ModalDialog, tested above, keeps a step that arrives while a dialog is up from
            // opening a second one.
            if (!f.Dialog()) {
                st.PointGiven = false;
                c->SetCmdFinish(true);
                run = TSignEditRun{};
                return;
            }
            // OK counts as the confirming click, so the step goes straight on to Check and the
            // rebuild.
            st.PointGiven = true;
        } else
            st.PointGiven = false;   // the click was for the dialog
    } else
        f.Move(nom, SignStepPoint());
    // An unconfirmed or refused step draws the preview at the new place and keeps the run for the
    // next one.
    if (!st.PointGiven || !f.Check()) {
        SignPreview(run);
        return;
    }
    // The run is emptied before the sign is replaced, so a step set off by the repaint finds no
    // half-finished edit. The local copy keeps the family alive until the build is done.
    TSignEditRun done = std::move(run);
    run = TSignEditRun{};
    ReplaceSign(*done.Family, Sign, Layer, Index);
}

} // namespace

TSignStyleScope::TSignStyleScope()
    : FStyle(DraftState().ParRazmer80), FColor(DraftState().LineTypeColors[2]),
      FSuzhenie(VtParams ? VtParams->Text()->Suzhenie : 1.0)
{
}

TSignStyleScope::~TSignStyleScope()
{
    TDraftState &st = DraftState();
    // Only the height, font name and italic flag go back; other fields of ParRazmer80 keep what
    // was set meanwhile.
    st.ParRazmer80.htxtrn = FStyle.htxtrn;
    st.ParRazmer80.FontName = FStyle.FontName;
    st.ParRazmer80.Italic = FStyle.Italic;
    st.LineTypeColors[2] = FColor;
    if (VtParams)
        VtParams->Text()->Suzhenie = FSuzhenie;
}

void SpecznakStep(bool log)
{
    TcmCommand *c = CurrentCommand();
    if (!c)
        return;
    if (c->CmdFirstRun())
        ShapeList().DrawAllNew(false);
    // Must stand before the style is changed below; it then restores the editor's settings on
    // every return from here on.
    const TSignStyleScope guard;
    // The sign's own text style, width factor 1.
    TDraftState &st = DraftState();
    const StrTxtNew &style = st.TekPrimitivy[0].tt;
    // A height of zero or less is no usable size, so the editor's current height stays.
    if (style.hsim > 0)
        st.ParRazmer80.htxtrn = style.hsim;
    st.ParRazmer80.FontName = style.FontName;
    st.ParRazmer80.Italic = style.Italic;
    if (VtParams)
        VtParams->Text()->Suzhenie = 1.0;
    TOblBufer *layer = nullptr;
    int index = -1;
    TSpecznak *sign = EditedSign(layer, index);
    if (!sign)
        return;
    // The sub-command is a byte, so the number is clamped first: 300 becomes 255, where a plain
    // cast would give 44. It must be set before the step, because the texts dialog chooses its
    // fields by it.
    c->SetSubCommand(uint8_t(std::clamp(sign->nomspc, 0, 255)));
    // A message left by an earlier step is dropped, so what stands there afterwards belongs to
    // this one.
    st.PendingError.clear();
    if (!SignEditable(sign->nomspc))
        return;
    SignFamilyStep(log, *sign, *layer, index);
}
