// The dimension edit command driven as the drafting window drives it: a
// window with dimensions built by the dimension builders in its current
// layer, the real command framework and undo list, a step driver (cursor
// points, clicks, Esc) and a fixed text measure (0.6 of the height per
// character: 3 drawing units at height 5).
#pragma once

#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmEdit.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/commands/RazmInput.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/RazmEditSteps.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"

#include "RazmBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

// Ignores the first two arguments and divides by the scale. "120" at height 5 is 9 units wide at
// scale 1 and 4.5 at scale 2, so expected positions can be worked out by hand.
inline double RazmEditFakeMeasure(const QString &, bool, const QString &Text, double Height)
{
    return Text.size() * Height * 0.6 / DraftState().mstb;
}

// SetUp installs a fixed text measure, default dimension options and a dialog that answers by
// itself. The builders below then add a dimension to the layer in the order the real commands
// would, through the shared records, and the step driver runs the edit command on it.
struct RazmEditTest : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TRazmTextMeasure OldMeasure = nullptr;
    Tparraz OldOptions;
    Tparraz80 OldStyle;
    // The dialog's answer: edits the dimension's fields as the user would.
    std::function<void(TRazmInputPresenter &)> Answer;
    // False plays a cancelled dialog. Dialogs counts the cancelled ones too.
    bool Confirm = true;
    int Dialogs = 0;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        RegisterGeometryCommands();
        OldMeasure = SetRazmTextMeasure(RazmEditFakeMeasure);
        TDraftState &s = DraftState();
        // The options are global, so they are saved before the defaults replace them, and TearDown
        // puts them back.
        OldOptions = s.ParRazmer;
        OldStyle = s.ParRazmer80;
        s.ParRazmer = Tparraz{};
        s.ParRazmer80 = Tparraz80{};
        SetRazmEditDialog([this](TRazmer &E) {
            ++Dialogs;
            // Returns before a presenter is made, so the dimension is left as it was.
            if (!Confirm)
                return false;
            TRazmInputPresenter p(true);
            // Answer edits the fields between Open and Close; the dimension itself is written only
            // by ApplyRazmInput, after the presenter has closed.
            p.Open();
            if (Answer)
                Answer(p);
            p.Close();
            ApplyRazmInput(p, E);
            return true;
        });
    }
    void TearDown() override
    {
        // The command ends first, while its dialog and step routines are still installed. The
        // dialog has to be removed because its lambda holds a pointer to this fixture.
        SetCommand(DefaultCommandClass());
        ShapeList().Cleer();
        SetRazmEditDialog(nullptr);
        SetDraftStepRoutines(nullptr);
        SetRazmTextMeasure(OldMeasure);
        DraftState().ParRazmer = OldOptions;
        DraftState().ParRazmer80 = OldStyle;
    }

    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    TRazmer &Dim(int I) { return static_cast<TRazmer &>(*Layer().Items(I)); }

    // --- dimensions as the builders make them --------------------------------
    TRazmer &Begin(int Kind, int Sub, double Value) { return RazmBegin(Layer(), Kind, Sub, Value); }
    TRazmer &Linear(const Pnt &P1, const Pnt &P2, const Pnt &P3, int Sub = 0)
    {
        return RazmLinear(Layer(), P1, P2, P3, Sub);
    }
    TRazmer &Diameter(const Pnt &C, double R, const Pnt &Towards)
    {
        TDraftState &s = DraftState();
        TRazmer &r = Begin(5, 0, 2 * R);
        // A reference into the shared records: the centre and circle set here, with the point in
        // KomPoints[0], are what BuildRadiusRazmLine works from, so they must be in place before
        // the call. The value shown is the diameter, 20 for R = 10.
        Primitiv &line = RazmRecord(rrLine);
        line.pl = C;
        line.O = OKR{C, R};
        s.KomPoints[0] = Towards;
        BuildRadiusRazmLine(true);
        // A copy: turning it for the text leaves the direction of the recorded line alone.
        LIN l = line.L;
        OrientRazmLine(l);
        PlaceRazmText(l);
        return r;
    }
    // A radius dimension of an arc (or circle when Arc's ends meet).
    TRazmer &RadiusOnArc(const DUGA &Arc, double Deg)
    {
        TDraftState &s = DraftState();
        const Pnt C = Arc.pl3;
        // The radius is measured from the arc's first end to its centre pl3, so it need not be
        // passed in.
        const double R = std::hypot(Arc.pl1.xp - C.xp, Arc.pl1.yp - C.yp);
        TRazmer &r = Begin(3, 0, R);
        const double a = Deg * std::numbers::pi / 180;
        // The point on the arc at Deg: with the centre at (0, 0), R = 10 and Deg = 90 it is (0,
        // 10), and the dimension line runs from there to the centre.
        const Pnt on{C.xp + R * std::cos(a), C.yp + R * std::sin(a)};
        AddDug(s.OutBufer, s.CurrentColor, 10, 0, 0, -1, Arc);
        AddLin(s.OutBufer, s.CurrentColor, 2, s.ParRazmer80.strraz, 0, -1, LIN{on, C});
        LIN l{on, C};
        OrientRazmLine(l);
        PlaceRazmText(l);
        return r;
    }
    // Two extension lines from their starts towards V, the arc through C.
    TRazmer &Angular(const LIN &E1, const LIN &E2, const Pnt &V, const Pnt &C, int Sub = 0)
    {
        TDraftState &s = DraftState();
        // Begun with the value 0, because the angle is known only after BuildAngleRazmArc has left
        // it in the line record, from where it is taken below.
        TRazmer &r = Begin(2, Sub, 0);
        Primitiv &x1 = RazmRecord(rrExt1), &x2 = RazmRecord(rrExt2);
        x1.L = E1;
        x1.tl = 2;
        x2.L = E2;
        x2.tl = 2;
        // The arc point and the vertex have to be set before the arc is built, as
        // BuildAngleRazmArc gets no points as arguments.
        s.KomPoints[3] = C;
        s.KomPoints[4] = V;
        BuildAngleRazmArc(true, true);
        r.Zna = RazmRecord(rrLine).max;
        RazmRecord(rrText1).tt.txt = FormatRazmText(2, {}, 0, r.Zna, 0, 0, -1, false, {}, {}, {});
        // Text first, then its width, then the gap: each step uses the result of the one before.
        RazmRecord(rrText1).tt.dlina = MeasureRazmText(RazmRecord(rrText1).tt.txt);
        AdjustRazmTextGap();
        LIN l = RazmRecord(rrLine).L;
        OrientRazmLine(l);
        // Written back, unlike in Diameter, so that the recorded line carries the turned direction
        // before the text is placed and added.
        RazmRecord(rrLine).L = l;
        PlaceArcRazmText(RazmRecord(rrLine).D);
        AddRazmText(s.RazmTextAngle);
        return r;
    }

    // --- the step driver --------------------------------------------------
    void Start() { SetCommand(FindCommandClass(QStringLiteral("TcmRazmEdit"))); }
    // Two steps at the same point, first with false and then with true. PointGiven is left as it
    // stands.
    static void Move(const Pnt &P)
    {
        EditorState().CursorPoint = P;
        CommandStep(false);
        CommandStep(true);
    }
    static void Click(const Pnt &P)
    {
        Move(P);
        EditorState().PointGiven = true;
        CommandStep(true);
    }
    // The confirmed point after a few cursor points on the way.
    static void Drag(const Pnt &From, const Pnt &To)
    {
        // Stops at a quarter, half and three quarters of the way: from (0, 0) to (40, 0) the moves
        // go to 10, 20 and 30, and the click lands on 40.
        for (int i = 1; i <= 3; ++i)
            Move(From + (To - From) * (i / 4.0));
        Click(To);
    }
    static void Esc() { CancelCommand(); }
    // Stands in for the button: sets the step number to 7 and runs one step as if a point had been
    // given. The flag is cleared afterwards so that the next Move is not taken for a click.
    static void TextButton()
    {
        auto *c = dynamic_cast<TcmRazmEdit *>(CurrentCommand());
        ASSERT_NE(c, nullptr);
        TEditorState &st = EditorState();
        st.PointGiven = true;
        TcmCommand::SetTekCount(7);
        CommandStep(true);
        st.PointGiven = false;
    }
    static bool Editing()
    {
        return dynamic_cast<TcmRazmEdit *>(CurrentCommand()) != nullptr && EditorState().StepProcMode == 11;
    }
    static QString Prompt()
    {
        TInfoMessageKind k;
        QString t;
        ProcCommandPrompt(k, t);
        return t;
    }
    static std::vector<LIN> Lines(const TRazmer &R)
    {
        std::vector<LIN> v;
        for (int i = 0; i < R.Structur.Count(); ++i)
            if (R.Structur.Items(i)->nom == ekLin) {
                Primitiv p;
                R.Structur.Items(i)->DaiGeom(p);
                v.push_back(p.L);
            }
        return v;
    }
    static LIN LineAt(const TRazmer &R, int I)
    {
        Primitiv p;
        R.Structur.Items(I)->DaiGeom(p);
        return p.L;
    }
    // Pointers to the dimension's own parts, to be fetched anew after an edit that rebuilds it.
    static std::vector<const TText *> Texts(const TRazmer &R)
    {
        std::vector<const TText *> v;
        for (int i = 0; i < R.Structur.Count(); ++i)
            if (R.Structur.Items(i)->nom == ekText)
                v.push_back(static_cast<const TText *>(R.Structur.Items(i)));
        return v;
    }
    // Direction from pl1 to pl2 in the range 0 to 360: a line straight down gives -90, returned as
    // 270. The reversed line differs by 180.
    static double Deg(const LIN &L)
    {
        double a = std::atan2(L.pl2.yp - L.pl1.yp, L.pl2.xp - L.pl1.xp) * 180 / std::numbers::pi;
        return a < 0 ? a + 360 : a;
    }
};

inline bool RazmNear(const Pnt &A, const Pnt &B, double Eps = 1e-6)
{
    return std::fabs(A.xp - B.xp) <= Eps && std::fabs(A.yp - B.yp) <= Eps;
}
