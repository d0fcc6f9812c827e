// A small element kind of the tests' own (a line segment), recording hooks
// and a paint target on an image, for the layer, document, undo and grip
// tests.
#pragma once

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

// A line that counts how many of its kind are alive.
class TTestLine : public TElement
{
public:
    explicit TTestLine(const LIN &L, uint16_t LineType = 1)
        : TElement(ekLin, TPColor{0x0000FF, false}, LineType, 0, 0, 0.5), Geom(L)
    {
        ++Alive();
    }
    ~TTestLine() override { --Alive(); }
    static int &Alive()
    {
        thread_local int n = 0;
        return n;
    }

    void Copy(std::unique_ptr<TElement> &p1) const override
    {
        p1 = std::make_unique<TTestLine>(Geom, tipl);
        TElement::Copy(p1);
    }
    void Draw() override
    {
        if (QPainter *c = DraftState().TekCanvas) {
            c->setPen(Qt::black);
            c->drawLine(QPointF(Geom.xl1(), Geom.yl1()), QPointF(Geom.xl2(), Geom.yl2()));
        }
    }
    void Sdwig(double dx, double dy) override
    {
        Geom.pl1 = Geom.pl1 + Pnt{dx, dy};
        Geom.pl2 = Geom.pl2 + Pnt{dx, dy};
    }
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override
    {
        if (!ris)
            return;
        auto move = [&](const Pnt &P) {
            const Pnt d = (P - tpov) * ms;
            return Pnt{dx + d.xp * std::cos(fi) - d.yp * std::sin(fi), dy + d.xp * std::sin(fi) + d.yp * std::cos(fi)};
        };
        auto c = std::make_unique<TTestLine>(LIN{move(Geom.pl1), move(Geom.pl2)}, tipl);
        TOblBufer *target = gde ? AdresObl : OutBufer();
        if (target)
            target->Add(std::move(c));
    }
    void Gabarit(Pnt &p1, Pnt &p2) override
    {
        p1 = {std::min(Geom.xl1(), Geom.xl2()), std::min(Geom.yl1(), Geom.yl2())};
        p2 = {std::max(Geom.xl1(), Geom.xl2()), std::max(Geom.yl1(), Geom.yl2())};
    }
    void DaiPnt(double m) override
    {
        DraftHooks().AddSnapPoint(1, Geom.pl1 / m);
        DraftHooks().AddSnapPoint(1, Geom.pl2 / m);
    }
    void DaiGeom(Primitiv &Rec) const override { Rec.L = Geom; }

    LIN Geom;
};

// A block, optionally the sheet frame.
class TTestBlock : public TElement
{
public:
    explicit TTestBlock(const QString &Name) : TElement(ekBlock, {}, 1, 0, 0, 0), FName(Name), FObl(1) {}
    QString BlockName() const override { return FName; }
    TOblBufer *NestedBufer() const override { return const_cast<TOblBufer *>(&FObl); }

private:
    QString FName;
    TOblBufer FObl;
};

inline std::unique_ptr<TTestLine> MakeLine(double x1, double y1, double x2, double y2, uint16_t LineType = 1)
{
    return std::make_unique<TTestLine>(LIN{{x1, y1}, {x2, y2}}, LineType);
}

inline const LIN &LineAt(const TOblBufer &B, int Index)
{
    return static_cast<const TTestLine *>(B.Items(Index))->Geom;
}

// Hooks that record what the model asks and answer from tables.
class TRecordingHooks : public IDraftHooks
{
public:
    bool BeginSnapRaster() override { return SnapOn; }
    void AddSnapPoint(int, const Pnt &P) override { Snaps.push_back(P); }
    void UpdateContent() override { ++Updates; }

    std::vector<Pnt> Snaps;
    bool SnapOn = true;
    int Updates = 0;
};

// A paint target of the thread's drafting state on a white image.
class TImageTarget
{
public:
    TImageTarget(int W, int H) : Image(W, H, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        DraftState().TekCanvas = &Painter;
    }
    ~TImageTarget()
    {
        DraftState().TekCanvas = nullptr;
        Painter.end();
    }
    // Nothing drawn inside R (the whole image when R is empty).
    bool Blank(QRect R = {})
    {
        if (R.isEmpty())
            R = Image.rect();
        Painter.end();
        bool blank = true;
        for (int y = R.top(); y <= R.bottom() && blank; ++y)
            for (int x = R.left(); x <= R.right() && blank; ++x)
                blank = Image.pixel(x, y) == qRgb(255, 255, 255);
        Painter.begin(&Image);
        return blank;
    }

    QImage Image;
    QPainter Painter;
};

// Puts the thread's documents' context back as a fresh thread has it.
class DraftModelTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TDraftState &s = DraftState();
        s.CurrentOblOkn = nullptr;
        s.CurrentLayers = nullptr;
        s.LayerTable.fill(nullptr);
        s.OutBufer = nullptr;
        s.Hooks = nullptr;
        s.DrawOff = false;
        s.KeepDeleted = false;
        s.mstb = 1;
        s.Xokno = s.Yokno = 0;
        s.KFokno = 1;
        s.mas_okno = NewZoomHistory();
        s.nom_okno = 1;
        s.TekNomSl = 0;
        s.OknoMmX = s.OknoMmY = 0;
        s.TekPrimitivy = {};
        TempBufer().AllClear();
        ShapeList().Clr();
        ShapeList().lod = Primitiv();
    }
};
