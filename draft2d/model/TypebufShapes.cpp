// Grips of the element under edit.
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/DraftScreen.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/geom.h"

#include "platform/SysUtils.h"

#include <cmath>

namespace {

// n screen pixels in model units of the current view.
double Aperture(double Pixels)
{
    // The result shrinks as the view is enlarged, so a grip is caught at the same distance on
    // screen at every zoom: 4 pixels at KFokno 1, PixPerMmX 4 and mstb 0.5 give 4 / 2 = 2 units.
    const TDraftState &s = DraftState();
    return Pixels / (s.KFokno * s.PixPerMmX * s.mstb);
}

constexpr double FindPixels = 4;
constexpr double MovePixels = 5;

} // namespace

void TShapePnt::Draw()
{
    if (!DraftState().DrawOff)
        DrawPointMark(Tp);
    ris = true;
}

// Takes the mark off with the same DrawPointMark call that put it there, so Tp must still be the
// point where it was drawn. ris prevents the call for a mark that is not shown.
void TShapePnt::Delete()
{
    if (!ris)
        return;
    if (!DraftState().DrawOff)
        DrawPointMark(Tp);
    ris = false;
}

TShapeList::TShapeList() = default;

// Only the grips go: the layer of the element under edit may be gone.
TShapeList::~TShapeList() = default;

void TShapeList::Init()
{
    // Cleer needs the old lod to switch its highlight off, so it runs before the new element is
    // stored.
    Cleer();
    Primitiv rec = DraftState().TekPrimitivy[0];
    if (rec.ins != 0)
        rec.npr = rec.ins;
    lod = rec;
}

void TShapeList::InitMas(int k)
{
    if (k > 10)
        RaiseRangeError();
    Init();
    const auto &points = DraftState().KomPoints;
    for (int i = 1; i <= k; ++i)
        Add(points[size_t(i)]);
}

// Without an element (npr 0) the grip is kept but not drawn. The first grip also highlights the
// element.
void TShapeList::Add(const Pnt &P)
{
    auto g = std::make_unique<TShapePnt>();
    g->Tp = P;
    TShapePnt &grip = *g;
    FItems.push_back(std::move(g));
    if (lod.npr == 0)
        return;
    grip.Draw();
    if (FItems.size() == 1 && lod.OblAdres)
        lod.OblAdres->Zaswet(lod.adres, true);
}

void TShapeList::AddNew(const Pnt &P)
{
    if (!Find(P))
        Add(P);
}

// Marks the grip as shown without drawing it, so a later Delete does call DrawPointMark for it.
void TShapeList::Copy(const Pnt &P)
{
    auto g = std::make_unique<TShapePnt>();
    g->Tp = P;
    g->ris = true;
    FItems.push_back(std::move(g));
}

TShapePnt &TShapeList::Shapes(int i) const
{
    if (i < 1 || i > Count())
        RaiseListIndexError(i);
    return *FItems[size_t(i - 1)];
}

Pnt TShapeList::Point(int i) const
{
    return Shapes(i).Tp;
}

void TShapeList::UpdatePnt(int i, const Pnt &p)
{
    Shapes(i).Tp = p;
}

void TShapeList::Draw(int nom_)
{
    TShapePnt &g = Shapes(nom_);
    if (lod.npr != 0)
        g.Draw();
}

void TShapeList::DrawAll()
{
    for (auto &g : FItems)
        g->Draw();
}

void TShapeList::DrawAllNew(bool kak)
{
    for (auto &g : FItems) {
        if (kak)
            g->Draw();
        else
            g->Delete();
    }
}

void TShapeList::Delete(int nom_)
{
    Shapes(nom_).Delete();
}

void TShapeList::DeletePnt(int nom_)
{
    // Called for its range check only. The mark on screen is left as it is, and later grips move
    // down one number.
    Shapes(nom_);
    FItems.erase(FItems.begin() + (nom_ - 1));
}

void TShapeList::Clear(bool RemoveMarks, bool Unhighlight)
{
    if (RemoveMarks)
        for (auto &g : FItems)
            g->Delete();
    FItems.clear();
    nom = 0;
    if (Unhighlight && lod.npr != 0 && lod.OblAdres)
        lod.OblAdres->Zaswet(lod.adres, false);
    // The element is forgotten with its grips: whatever later stands at its
    // layer and index keeps its highlight (a selection made meanwhile).
    lod = Primitiv{};
}

void TShapeList::Cleer()
{
    Clear(true, true);
}

void TShapeList::Clr()
{
    Clear(false, true);
}

void TShapeList::ClrForProp()
{
    Clear(true, false);
}

// A grip counts when both offsets are under A, and it replaces an earlier one only if it is nearer
// on both axes. With A = 5, a grip at offsets 3 and 3 keeps its place against a later one at 1 and
// 4. Captured gets the last grip with es set, however far it is from P.
int TShapeList::Nearest(const Pnt &P, double A, int *Captured) const
{
    int found = 0;
    double bx = A, by = A;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TShapePnt &g = *FItems[i];
        if (Captured && g.es)
            *Captured = int(i) + 1;
        const double dx = std::fabs(g.Tp.xp - P.xp);
        const double dy = std::fabs(g.Tp.yp - P.yp);
        if (dx > A && dy > A)
            continue;
        if (dx < bx && dy < by) {
            found = int(i) + 1;
            bx = dx;
            by = dy;
        }
    }
    return found;
}

bool TShapeList::Find(const Pnt &P)
{
    nom = Nearest(P, Aperture(FindPixels), nullptr);
    return nom != 0;
}

// An empty list also gives 1, a number that Shapes refuses, so callers need a grip in the list
// first.
int TShapeList::FindAny(const Pnt &P) const
{
    int best = 1;
    double bestDist = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const double d = PntDistance(FItems[i]->Tp, P);
        if (i == 0 || d < bestDist) {
            best = int(i) + 1;
            bestDist = d;
        }
    }
    return best;
}

void TShapeList::FindMove(Pnt &P)
{
    int captured = 0;
    const int found = Nearest(P, Aperture(MovePixels), &captured);
    if (found == 0) {
        if (captured)
            FItems[size_t(captured - 1)]->es = false;
        return;
    }
    // P jumps to the grip once, on entry. While es is set P is left alone, so the point can move
    // on within the aperture; leaving it clears es for the next catch.
    TShapePnt &g = *FItems[size_t(found - 1)];
    if (!g.es)
        P = g.Tp;
    g.es = true;
}

bool TShapeList::FindSowpali(const Pnt &P) const
{
    for (const auto &g : FItems)
        if (PntEqual(g->Tp, P))
            return true;
    return false;
}
