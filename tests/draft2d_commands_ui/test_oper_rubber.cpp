// The rubber image of a moved, turned or scaled fragment is the copy that
// placing it makes: the texts of the image are the placed texts (the same
// letters at the same place, slope and size), a dimension's text included,
// which placing sets anew to stay readable rather than turning it with the
// lines. Drawn a second time the image is gone.
#include "RazmEditFixture.h"

#include "draft2d/editor/Select.h"
#include "draft2d/model/FontRenderer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <tuple>

namespace {

using TRun = std::tuple<QString, long, long, long, long, long, long, long>;

long RubberRound(double V)
{
    return std::lround(V * 100);
}

// The text runs drawn by Figure, sorted: text, map and height.
std::vector<TRun> RubberRuns(const std::function<void()> &Figure)
{
    std::vector<TRun> runs;
    TextRunHook() = [&](const T2DMatrix &M, const QString &Text, double Height) {
        runs.emplace_back(Text, RubberRound(M.m11), RubberRound(M.m21), RubberRound(M.m12), RubberRound(M.m22),
                          RubberRound(M.m31), RubberRound(M.m32), RubberRound(Height));
    };
    Figure();
    TextRunHook() = nullptr;
    std::sort(runs.begin(), runs.end());
    return runs;
}

using OperRubberTest = RazmEditTest;

TEST_F(OperRubberTest, PreviewTextsAreThePlacedTexts)
{
    TDraftState &s = DraftState();
    // One pixel a millimetre, the sheet from (-400, -400) to (400, 400).
    TDraftValueScope<double> mstb(s.mstb, 1), kf(s.KFokno, 1), px(s.PixPerMmX, 1), py(s.PixPerMmY, 1),
        x0(s.Xokno, -400), y0(s.Yokno, -400);
    TDraftValueScope<int32_t> height(s.PaintHeight, 800);
    TDraftValueScope<Pnt> lo(s.OknoMin, Pnt{-400, -400}), hi(s.OknoMax, Pnt{400, 400});
    QImage img(800, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QImage blank = img;
    QPainter painter(&img);
    TDraftValueScope<QPainter *> target(s.TekCanvas, &painter);
    TDraftValueScope<bool> on(s.DrawOff, false);

    TPColor black;
    SetPColor(0, true, black);
    {
        TDraftValueScope<bool> off(s.DrawOff, true);
        TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
        Linear({0, 0}, {120, 0}, {120, 25});
        ASSERT_TRUE(AddText(Layer(), black, QString(), true, 0, 5, 1, 0, 0, Pnt{10, 40}, QStringLiteral("Полка 2")));
    }
    const int sources = Layer().Count();
    ASSERT_EQ(sources, 2);

    struct Case
    {
        const char *Name;
        double Fi, Ms;
    };
    const Case cases[] = {{"moved", 0, 1},
                          {"turned a quarter", std::numbers::pi / 2, 1},
                          {"turned over", std::numbers::pi, 1},
                          {"turned 30 degrees", std::numbers::pi / 6, 1},
                          {"scaled", 0, 0.5}};
    const Pnt from{0, 0}, to{-150, 100};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto preview = [&] {
            for (int i = 0; i < sources; ++i)
                Layer().Items(i)->Affin(true, c.Fi, to.xp, to.yp, c.Ms, from, false);
        };
        const std::vector<TRun> shown = RubberRuns(preview);
        // The same call takes the image off again.
        preview();
        EXPECT_TRUE(img == blank);

        {
            TDraftValueScope<bool> off(s.DrawOff, true);
            for (int i = 0; i < sources; ++i)
                Layer().Items(i)->Affin(true, c.Fi, to.xp, to.yp, c.Ms, from, true);
        }
        ASSERT_EQ(Layer().Count(), 2 * sources);
        const std::vector<TRun> placed = RubberRuns([&] {
            for (int i = sources; i < Layer().Count(); ++i)
                Layer().Items(i)->Draw();
        });
        while (Layer().Count() > sources)
            Layer().Delete(Layer().Count() - 1);
        painter.fillRect(img.rect(), Qt::white);

        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(shown, placed);
    }
}

} // namespace

namespace {

void OperStep(const Pnt &P, bool Click)
{
    EditorState().CursorPoint = P;
    EditorState().PointGiven = Click;
    CommandStep(true);
    EditorState().PointGiven = false;
}

} // namespace

// "Сдвиг и поворот" keeps the copies placing makes of the dimensions for the
// place the image shows. The cursor coming to a place again, whether it
// stayed there or went away and back, shows there the picture it showed the
// first time (the pixels it changes on the sheet), and a fresh command shows
// the same there; every move takes off the texts of the last place and
// draws those of the new one as the preview without kept copies draws them;
// Esc leaves the sheet as a fresh drawing shows it.
TEST_F(OperRubberTest, ImageAtAPlaceIsAlikeHoweverTheCursorCame)
{
    TPColor black;
    SetPColor(0, true, black);
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        Linear({0, 0}, {120, 0}, {120, 25});
        Linear({0, 0}, {0, 60}, {-20, 60});
        ASSERT_TRUE(AddText(Layer(), black, QString(), true, 0, 5, 1, 0, 0, Pnt{10, 40}, QStringLiteral("Полка 2")));
    }
    W->RepaintAll();
    const auto clean = [&] {
        const QImage left = W->PaintBox()->Image().copy();
        W->RepaintAll();
        return left == W->PaintBox()->Image();
    };
    const Pnt base{0, 0}, a{30, 20}, b{-40, 35};
    // The text runs of the preview at P made without kept copies, drawn
    // aside.
    const auto runsAt = [&](const Pnt &P) {
        QImage aside(W->PaintBox()->Image().size(), QImage::Format_RGB32);
        QPainter painter(&aside);
        TDraftValueScope<QPainter *> target(DraftState().TekCanvas, &painter);
        TDraftValueScope<bool> on(DraftState().DrawOff, false);
        return RubberRuns([&] {
            for (int i = 0; i < TempBufer().Count(); ++i)
                TempBufer().Items(i)->Affin(true, 0, P.xp, P.yp, 1, base, false);
        });
    };
    QImage before;
    Pnt last;
    const auto start = [&] {
        for (int i = 0; i < Layer().Count(); ++i)
            Layer().Items(i)->Zaswet(true);
        CollectSelection();
        ASSERT_EQ(TempBufer().Count(), 3);
        SetCommand(FindCommandClass(QStringLiteral("TcmOperPovorotSdvig")));
        OperStep(base, true);
        before = W->PaintBox()->Image().copy();
        last = base;
    };
    // The pixels the image at P changes; the texts of the move checked.
    const auto shown = [&](const Pnt &P) {
        std::vector<TRun> expected = runsAt(last), atP = runsAt(P);
        expected.insert(expected.end(), atP.begin(), atP.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(RubberRuns([&] { OperStep(P, false); }), expected) << P.xp << " " << P.yp;
        last = P;
        const QImage &img = W->PaintBox()->Image();
        std::vector<bool> changed;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                changed.push_back(img.pixel(x, y) != before.pixel(x, y));
        return changed;
    };

    start();
    EXPECT_EQ(runsAt(a).size(), 3u);
    const std::vector<bool> atA = shown(a);
    EXPECT_GT(std::count(atA.begin(), atA.end(), true), 500);
    EXPECT_TRUE(shown(a) == atA);
    const std::vector<bool> atB = shown(b);
    EXPECT_FALSE(atB == atA);
    EXPECT_TRUE(shown(a) == atA);
    EXPECT_TRUE(shown(b) == atB);
    Esc();
    EXPECT_TRUE(clean());

    start();
    EXPECT_TRUE(shown(b) == atB);
    EXPECT_TRUE(shown(a) == atA);
    Esc();
    EXPECT_TRUE(clean());
}
