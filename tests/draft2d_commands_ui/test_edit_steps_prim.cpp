// Lines, circles, arcs and pictures edited by their grips in a drafting
// window: the commands started from a grabbed grip, dragged and typed values,
// the replaced element with its undo, neighbours that follow, and the shapes
// the model would refuse, which leave the element and the undo list alone.
#include "EditStepsHarness.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typeStamp.h"

#include "draft2d/model/RWFiles.h"

#include <QImage>
#include <QTemporaryDir>

#include <numbers>

namespace {

struct EsPrimEdit : EditStepsFixture
{
    TLin &LineAt(int I) { return static_cast<TLin &>(*Layer().Items(I)); }
    void SetLineSub(const char *Caption) { Press(Caption); }
};

} // namespace

TEST_F(EsPrimEdit, LineBySubCommandDragAndTypedValuesThenOneUndo)
{
    struct Case
    {
        const char *Sub;
        Pnt Grip;
        Pnt Cursor;
        // Null in either typed field leaves that value to the cursor; a string overrides what the
        // cursor gives.
        const char *TypedL;
        const char *TypedFi;
        LIN Expected;
    };
    const LIN original{{0, 0}, {10, 0}};
    // Length alone takes the cursor's projection on the line, so (15, 3) gives the end (15, 0).
    // Symmetric to x = 12 adds 2 at both ends, giving -2 to 12; typed 20 puts 10 on each side of x
    // = 5. The slope takes only the direction of (0, 7), so the length 10 ends at (0, 10).
    const Case cases[] = {
        {"Изменение длины", {10, 0}, {15, 3}, nullptr, nullptr, {{0, 0}, {15, 0}}},
        {"Изменение длины", {10, 0}, {15, 3}, "4", nullptr, {{0, 0}, {4, 0}}},
        // Symmetric: the midpoint stays.
        {"Симметричное изменение длины", {10, 0}, {12, 0}, nullptr, nullptr, {{-2, 0}, {12, 0}}},
        {"Симметричное изменение длины", {10, 0}, {12, 0}, "20", nullptr, {{-5, 0}, {15, 0}}},
        // The slope: the length stays.
        {"Изменение угла наклона", {10, 0}, {0, 7}, nullptr, nullptr, {{0, 0}, {0, 10}}},
        {"Изменение угла наклона", {10, 0}, {0, 7}, nullptr, "180", {{0, 0}, {-10, 0}}},
        {"Изменение длины и угла", {10, 0}, {3, 4}, nullptr, nullptr, {{0, 0}, {3, 4}}},
        {"Изменение длины и угла", {10, 0}, {3, 4}, "2", "90", {{0, 0}, {0, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Sub) + (c.TypedL ? " L" : "") + (c.TypedFi ? " Fi" : ""));
        Layer().AllClear();
        ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, original));
        // Counted after the line is laid, so whatever laying it adds to the undo list is not taken
        // for the edit.
        const int steps = Undo().Count();
        Grab(c.Grip);
        ASSERT_EQ(Command(), QStringLiteral("TcmEditLine"));
        SetLineSub(c.Sub);
        // The cursor moves before any value is given, so the rows with typed values also show that
        // these win: with "4" the end is (4, 0) although the cursor stands at (15, 3).
        At(c.Cursor, false);
        // The angle is set and fixed directly instead of through Type, which would confirm at
        // once: in the row with "2" and "90" the edit would end before the length was given.
        if (c.TypedFi) {
            Field("&Fi")->FValue = std::atof(c.TypedFi);
            Field("&Fi")->FFixed = true;
        }
        if (c.TypedL)
            Field("&L")->Type(QString::fromLatin1(c.TypedL));   // a typed value confirms
        else
            At(c.Cursor, true);
        ASSERT_EQ(Layer().Count(), 1);
        EXPECT_TRUE(EsNear(LineAt(0).Tli.pl1, c.Expected.pl1)) << EsStr(LineAt(0).Tli.pl1);
        EXPECT_TRUE(EsNear(LineAt(0).Tli.pl2, c.Expected.pl2)) << EsStr(LineAt(0).Tli.pl2);
        EXPECT_TRUE(CurrentCommand()->IsDefault());
        EXPECT_EQ(Undo().Count(), steps + 1);
        Undo().Get();
        ASSERT_EQ(Layer().Count(), 1);
        // Compared exactly, unlike the results above: undo has to bring back the stored
        // coordinates, not nearly equal ones.
        EXPECT_EQ(LineAt(0).Tli, original);
    }
}

TEST_F(EsPrimEdit, DraggedStartKeepsItsArrowAndColour)
{
    const TPColor red{0x0000FF, false};
    // Colour, line type 2 and the single arrow at the start all differ from the plain lines of the
    // neighbouring tests, so an edit that rebuilt the line without copying them would show.
    ASSERT_TRUE(AddLin(&Layer(), red, 2, 1, 0, -1, LIN{{0, 0}, {10, 0}}));
    Grab(Pnt{0, 0});
    SetLineSub("Изменение длины и угла");
    At(Pnt{-5, 5}, false);
    At(Pnt{-5, 5}, true);
    ASSERT_EQ(Layer().Count(), 1);
    const TLin &l = LineAt(0);
    // The arrow sits where the start was dragged to, at either end of the
    // stored segment.
    const Pnt arrowAt = l.tipns == 1 ? l.Tli.pl1 : l.Tli.pl2;
    EXPECT_TRUE(EsNear(arrowAt, Pnt{-5, 5})) << EsStr(arrowAt);
    // The position check looks at one end only and falls back to pl2 when tipns is not 1. The sum
    // catches an arrow that was lost or doubled.
    EXPECT_EQ(l.tipns + l.tipks, 1);
    EXPECT_EQ(l.ColorEl, red);
    EXPECT_EQ(l.tipl, 2);
}

TEST_F(EsPrimEdit, NeighboursFollowAndOneUndoRestoresThemAll)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{10, 0}, {10, 10}}));
    // The centre is (20, 0) and the radius 10, so the arc starts at (10, 0), the point where both
    // lines meet as well.
    DUGA arc;
    arc.ORN = true;
    arc.pl1 = Pnt{10, 0};
    arc.pl2 = Pnt{20, 10};
    arc.pl3 = Pnt{20, 0};
    ASSERT_TRUE(AddDug(&Layer(), Black, 1, 0, 0, -1, arc));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, -1, LIN{{50, 50}, {60, 50}}));   // far away
    const int steps = Undo().Count();
    Grab(Pnt{10, 0});
    ASSERT_EQ(Command(), QStringLiteral("TcmEditLine"));
    SetLineSub("Изменение длины");
    // The option works together with the length sub-command: that one decides where the end goes,
    // and the neighbours take the result. The cursor at (14, 1) gives (14, 0), and this is the
    // point they must share, not the cursor itself.
    Press("Редактировать смежные элементы");
    At(Pnt{14, 1}, false);
    At(Pnt{14, 1}, true);
    EXPECT_EQ(LineAt(0).Tli, (LIN{{0, 0}, {14, 0}}));
    EXPECT_TRUE(EsNear(LineAt(1).Tli.pl1, Pnt{14, 0}));
    // Only the touching end follows, so the vertical line becomes slanted.
    EXPECT_TRUE(EsNear(LineAt(1).Tli.pl2, Pnt{10, 10}));
    // The centre is not compared because it cannot stay: (20, 0) is 6 away from the new start and
    // 10 away from the kept end.
    const auto &a = static_cast<TDug &>(*Layer().Items(2)).Tdu;
    EXPECT_TRUE(EsNear(a.pl1, Pnt{14, 0})) << EsStr(a.pl1);
    EXPECT_TRUE(EsNear(a.pl2, Pnt{20, 10}));
    EXPECT_EQ(LineAt(3).Tli, (LIN{{50, 50}, {60, 50}}));
    // The edit leaves more than one entry in the list, yet the single Get below must take them
    // back as a group and return the count to its start.
    EXPECT_GT(Undo().Count(), steps + 1);
    Undo().Get();
    EXPECT_EQ(Undo().Count(), steps);
    EXPECT_EQ(LineAt(0).Tli, (LIN{{0, 0}, {10, 0}}));
    EXPECT_EQ(LineAt(1).Tli, (LIN{{10, 0}, {10, 10}}));
    EXPECT_TRUE(EsNear(static_cast<TDug &>(*Layer().Items(2)).Tdu.pl1, Pnt{10, 0}));
}

TEST_F(EsPrimEdit, ShapesTheModelRefusesLeaveTheElementAndKeepTheStep)
{
    struct Case
    {
        const char *Name;
        std::function<void(EsPrimEdit &)> Put;
        Pnt Grip;
        std::function<void(EsPrimEdit &)> Act;
        const char *Command;
    };
    // A quarter circle of radius 10. Its chord is the line x + y = 10, so the point (5, 5) used
    // below lies on it, and no circle passes through the two ends and that point.
    DUGA arc;
    arc.ORN = true;
    arc.pl1 = Pnt{10, 0};
    arc.pl2 = Pnt{0, 10};
    arc.pl3 = Pnt{0, 0};
    const Case cases[] = {
        {"line of no length", [](EsPrimEdit &F) { AddLin(&F.Layer(), F.Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}); },
         Pnt{10, 0},
         [](EsPrimEdit &F) {
             F.SetLineSub("Изменение длины");
             F.Field("&L")->Type(QStringLiteral("0"));
         },
         "TcmEditLine"},
        {"line beyond the model's limits",
         [](EsPrimEdit &F) { AddLin(&F.Layer(), F.Black, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}}); }, Pnt{10, 0},
         [](EsPrimEdit &F) {
             F.SetLineSub("Изменение длины");
             F.Field("&L")->Type(QStringLiteral("1e12"));
         },
         "TcmEditLine"},
        {"circle of no diameter", [](EsPrimEdit &F) { AddOkr(&F.Layer(), F.Black, 1, -1, OKR{{0, 0}, 10}); },
         Pnt{10, 0}, [](EsPrimEdit &F) { F.Field("&D")->Type(QStringLiteral("0")); }, "TcmEditCircle"},
        {"arc through three points on a line",
         [arc](EsPrimEdit &F) { AddDug(&F.Layer(), F.Black, 1, 0, 0, -1, arc); }, DugaMiddle(arc),
         [](EsPrimEdit &F) {
             // The middle dragged onto the chord.
             F.At(Pnt{5, 5}, false);
             F.At(Pnt{5, 5}, true);
         },
         "TcmEditDug"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Layer().AllClear();
        c.Put(*this);
        // Put drops the result of the Add call, so the count is what shows that the element was
        // really laid.
        ASSERT_EQ(Layer().Count(), 1);
        std::unique_ptr<TElement> before;
        // An own copy rather than a pointer to the item, so the comparison still means something
        // if the edit changes or replaces the element.
        Layer().Items(0)->Copy(before);
        const int steps = Undo().Count();
        Grab(c.Grip);
        ASSERT_EQ(Command(), QLatin1String(c.Command));
        c.Act(*this);
        ASSERT_EQ(Layer().Count(), 1);
        EXPECT_EQ(Layer().Items(0)->nom, before->nom);
        // The kind of the copy picks the geometry to compare, and the comparison is exact: a
        // refused shape must not shift the element even slightly.
        if (before->nom == ekLin)
            EXPECT_EQ(LineAt(0).Tli, static_cast<TLin &>(*before).Tli);
        if (before->nom == ekOkr)
            EXPECT_EQ(static_cast<TOkr &>(*Layer().Items(0)).TOk, static_cast<TOkr &>(*before).TOk);
        if (before->nom == ekDug)
            EXPECT_EQ(static_cast<TDug &>(*Layer().Items(0)).Tdu, static_cast<TDug &>(*before).Tdu);
        EXPECT_EQ(Undo().Count(), steps);
        // After a refusal the command stays active, so another value could be given. Esc then ends
        // it, so that the next row's Grab does not start inside this command.
        EXPECT_EQ(Command(), QLatin1String(c.Command));
        Esc();
    }
}

TEST_F(EsPrimEdit, CircleCentreDiameterAxesAndThreads)
{
    const TPColor red{0x0000FF, false};
    // Moving the centre by a typed offset keeps the radius.
    ASSERT_TRUE(AddOkr(&Layer(), red, 1, -1, OKR{{0, 0}, 10}));
    // The centre is not on the drawn circle, so a point of the circle is passed as well. The arc's
    // centre is grabbed in the same way further down.
    Grab(Pnt{0, 0}, Pnt{10, 0});
    ASSERT_EQ(Command(), QStringLiteral("TcmEditCircle"));
    // Set directly for the same reason as the angle in the line test: typing confirms, so only the
    // last field, D&y, goes through Type.
    Field("D&x")->FValue = 5;
    Field("D&x")->FFixed = true;
    Field("D&y")->Type(QStringLiteral("-2"));
    ASSERT_EQ(Layer().Count(), 1);
    EXPECT_EQ(static_cast<TOkr &>(*Layer().Items(0)).TOk, (OKR{{5, -2}, 10}));
    EXPECT_EQ(Layer().Items(0)->ColorEl, red);
    Undo().Get();
    EXPECT_EQ(static_cast<TOkr &>(*Layer().Items(0)).TOk, (OKR{{0, 0}, 10}));

    // Axes reach RazmGap beyond the circle.
    Grab(Pnt{10, 0});
    Press("Построить оси");
    At(Pnt{10, 0}, false);
    At(Pnt{10, 0}, true);
    ASSERT_EQ(Layer().Count(), 3);
    const double gap = DraftState().OffsetConst;
    // The axes come before the circle in the layer, at 0 and 1, with the circle at 2. The checks
    // rely on this order.
    for (int i = 0; i < 2; ++i) {
        const TLin &axis = static_cast<TLin &>(*Layer().Items(i));
        EXPECT_EQ(axis.tipl, 4);
        // The gap is added at both ends of the diameter, and it is read from the current settings,
        // so the test does not depend on their value.
        EXPECT_NEAR(PntDistance(axis.Tli.pl1, axis.Tli.pl2), 2 * (10 + gap), 1e-9);
        EXPECT_TRUE(EsNear(MidPnt(axis.Tli.pl1, axis.Tli.pl2), Pnt{0, 0}));
    }
    EXPECT_EQ(Layer().Items(2)->nom, ekOkr);
    Undo().Get();
    ASSERT_EQ(Layer().Count(), 1);

    // An outer thread on radius 5: circle 4, three-quarter arc 5 from 75 to 345 degrees.
    Layer().AllClear();
    ASSERT_TRUE(AddOkr(&Layer(), red, 1, -1, OKR{{0, 0}, 5}));
    Grab(Pnt{5, 0});
    Press("Построить наружную резьбу");
    // 10 is the diameter the circle already has. The thread arc takes its radius 5, and the circle
    // itself is replaced by one of radius 4.
    Field("&D")->Type(QStringLiteral("10"));
    ASSERT_EQ(Layer().Count(), 2);
    const DUGA &thread = static_cast<TDug &>(*Layer().Items(0)).Tdu;
    EXPECT_EQ(Layer().Items(0)->tipl, 2);
    EXPECT_TRUE(thread.ORN);
    EXPECT_NEAR(PntDistance(thread.pl3, thread.pl1), 5, 1e-9);
    EXPECT_NEAR(PntAngle(thread.pl3, thread.pl1) * 180 / std::numbers::pi, 75, 1e-9);
    // The angle is expected as 345, not -15, so PntAngle must count on past half a turn. From 75
    // to 345 is 270 degrees, the three quarters.
    EXPECT_NEAR(PntAngle(thread.pl3, thread.pl2) * 180 / std::numbers::pi, 345, 1e-9);
    EXPECT_EQ(static_cast<TOkr &>(*Layer().Items(1)).TOk, (OKR{{0, 0}, 4}));

    // An inner thread keeps the circle and puts the arc inside.
    Layer().AllClear();
    ASSERT_TRUE(AddOkr(&Layer(), red, 1, -1, OKR{{0, 0}, 5}));
    Grab(Pnt{5, 0});
    Press("Построить внутреннюю резьбу");
    Field("&D")->Type(QStringLiteral("10"));
    ASSERT_EQ(Layer().Count(), 2);
    // The radii swap compared with the outer thread: here the arc has 4 and the circle stays at 5.
    EXPECT_NEAR(PntDistance(static_cast<TDug &>(*Layer().Items(0)).Tdu.pl3, static_cast<TDug &>(*Layer().Items(0)).Tdu.pl1),
                4, 1e-9);
    EXPECT_EQ(static_cast<TOkr &>(*Layer().Items(1)).TOk, (OKR{{0, 0}, 5}));
}

TEST_F(EsPrimEdit, ArcRadiusAnglesAndClosingIntoACircle)
{
    // Each part starts from a fresh quarter arc, and the returned geometry supplies the grips to
    // grab. EXPECT is used because ASSERT returns without a value and would not compile in a
    // lambda that returns one.
    auto put = [this] {
        Layer().AllClear();
        DUGA a;
        a.ORN = true;
        a.pl1 = Pnt{10, 0};
        a.pl2 = Pnt{0, 10};
        a.pl3 = Pnt{0, 0};
        EXPECT_TRUE(AddDug(&Layer(), Black, 1, 0, 0, -1, a));
        return a;
    };
    // Returns a copy of the geometry as it is at the call, so it must be called again after each
    // edit, and only while item 0 is an arc.
    auto arc = [this] { return static_cast<TDug &>(*Layer().Items(0)).Tdu; };
    auto deg = [](const Pnt &C, const Pnt &P) { return PntAngle(C, P) * 180 / std::numbers::pi; };

    // The radius from 10 to 20 keeps both angles.
    DUGA a = put();
    Grab(DugaMiddle(a));
    ASSERT_EQ(Command(), QStringLiteral("TcmEditDug"));
    Press("Редактирование радиуса");
    Field("&R")->Type(QStringLiteral("20"));
    EXPECT_TRUE(EsNear(arc().pl1, Pnt{20, 0})) << EsStr(arc().pl1);
    EXPECT_TRUE(EsNear(arc().pl2, Pnt{0, 20})) << EsStr(arc().pl2);
    EXPECT_TRUE(EsNear(arc().pl3, Pnt{0, 0}));

    // The swept angle typed with the end grabbed: the start stays.
    a = put();
    Grab(a.pl2);
    Press("Редактирование угла");
    // The start lies at 0 degrees, so a sweep of 180 puts the end at (-10, 0).
    Field("&Fi")->Type(QStringLiteral("180"));
    EXPECT_TRUE(EsNear(arc().pl1, Pnt{10, 0}));
    EXPECT_TRUE(EsNear(arc().pl2, Pnt{-10, 0})) << EsStr(arc().pl2);

    // Symmetric: both ends about the middle's angle.
    a = put();
    Grab(a.pl1);
    Press("Симметричное редактирование угла");
    // The middle of the arc lies at 45 degrees, and half of 30 goes to each side: 45 - 15 = 30 and
    // 45 + 15 = 60.
    Field("&Fi")->Type(QStringLiteral("30"));
    EXPECT_NEAR(deg(arc().pl3, arc().pl1), 30, 1e-9);
    EXPECT_NEAR(deg(arc().pl3, arc().pl2), 60, 1e-9);

    // The end dragged onto the start: a circle.
    a = put();
    Grab(a.pl2);
    Press("Редактирование угла");
    // Only the direction of the cursor matters: (20, 0) is at 0 degrees like the start, though
    // twice as far from the centre. The circle therefore keeps the radius 10.
    At(Pnt{20, 0}, false);
    At(Pnt{20, 0}, true);
    ASSERT_EQ(Layer().Count(), 1);
    // Stops the test on a wrong kind, since the cast below is valid for a circle only.
    ASSERT_EQ(Layer().Items(0)->nom, ekOkr);
    EXPECT_EQ(static_cast<TOkr &>(*Layer().Items(0)).TOk, (OKR{{0, 0}, 10}));
    Undo().Get();
    ASSERT_EQ(Layer().Items(0)->nom, ekDug);

    // Moving the centre grip moves the whole arc.
    a = put();
    Grab(a.pl3, a.pl1);
    At(Pnt{3, 4}, false);
    At(Pnt{3, 4}, true);
    EXPECT_TRUE(EsNear(arc().pl1, Pnt{13, 4}));
    EXPECT_TRUE(EsNear(arc().pl3, Pnt{3, 4}));
}

TEST_F(EsPrimEdit, PictureFillsTheRectangleAndAnEmptyRectangleKeepsItsScales)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    // 40 x 20 pixels at 4 pixels a millimetre: 10 x 5 at scale 1. The
    // picture is the one a sheet file gives back.
    auto pic = std::make_unique<TRastr>(Black, Pnt{0, 0}, img, 1.0, 1.0);
    pic->DeriveCorners();
    Layer().Add(std::move(pic));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.ldw"));
    TRWFiles::WriteOblToFile(*W->OknObl(), file);
    // Emptied before reading, so the picture found afterwards can only come from the file.
    Layer().AllClear();
    ASSERT_TRUE(TRWFiles::ReadLDWFromFile(file, W->OknObl()));
    W->OknObl()->Activate();
    ASSERT_EQ(Layer().Count(), 1);
    ASSERT_EQ(Layer().Items(0)->nom, ekRastr);
    auto &r = static_cast<TRastr &>(*Layer().Items(0));
    ASSERT_EQ(r.Bit.width(), 40);
    ASSERT_TRUE(EsNear(r.tk, Pnt{10, 5})) << EsStr(r.tk);
    Grab(r.tk);
    ASSERT_EQ(Command(), QStringLiteral("TcmEditBitMap"));
    At(Pnt{20, 15}, false);
    At(Pnt{20, 15}, true);
    // Fetched again instead of using r, which may refer to an element the edit has replaced.
    auto &n = static_cast<TRastr &>(*Layer().Items(0));
    // Each direction gets its own scale: 20 / 10 = 2 across and 15 / 5 = 3 up.
    EXPECT_NEAR(n.kx, 2, 1e-9);
    EXPECT_NEAR(n.ky, 3, 1e-9);
    EXPECT_TRUE(EsNear(n.tk, Pnt{20, 15}));
    const int steps = Undo().Count();

    // The corner dropped onto the opposite corner's height: nothing changes.
    Grab(n.tk);
    // The rectangle from (0, 0) to (30, 0) has no height. The whole edit is refused, so kx stays
    // at 2 and is not stretched to the new width.
    At(Pnt{30, 0}, false);
    At(Pnt{30, 0}, true);
    auto &same = static_cast<TRastr &>(*Layer().Items(0));
    EXPECT_NEAR(same.kx, 2, 1e-9);
    EXPECT_NEAR(same.ky, 3, 1e-9);
    EXPECT_EQ(Undo().Count(), steps);
    Esc();

    // A picture without pixels keeps its scales whatever the rectangle.
    Layer().AllClear();
    // A null image has zero width and height, so no size follows from its pixels. The corners are
    // set by hand to give a grip at (10, 5).
    auto empty = std::make_unique<TRastr>(Black, Pnt{0, 0}, QImage(), 1.5, 1.5);
    empty->tk = Pnt{10, 5};
    empty->Tp1 = Pnt{10, 0};
    empty->Tp2 = Pnt{0, 5};
    Layer().Add(std::move(empty));
    Grab(Pnt{10, 5});
    ASSERT_EQ(Command(), QStringLiteral("TcmEditBitMap"));
    At(Pnt{20, 15}, true);
    auto &kept = static_cast<TRastr &>(*Layer().Items(0));
    EXPECT_EQ(kept.kx, 1.5);
    EXPECT_EQ(kept.ky, 1.5);
    // Still the count taken after the first stretch: neither the refused corner nor this picture
    // may add an undo step.
    EXPECT_EQ(Undo().Count(), steps);
    Esc();
}
