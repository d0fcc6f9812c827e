// Closed contours on a drafting sheet: the boundary traced around a point
// inside it, and pieces picked one by one, each cut down to the stretch of
// its line, circle or arc between the nearest crossings with the other
// outline elements. The result is a contour buffer of lines, circles, arcs
// (and texts) that the hatch, the contour length and the drawing generator
// read. Model-like: no editor state; the caller hands in the view whose
// work layers take part and the buffer that receives the pieces.
//
// Which elements take part: lines, circles and arcs of the work layers
// (1 and up) whose layer is accessible, that are not temporarily hidden and
// whose line type (below 128) is in the contour line-type set of the
// drafting state (HatchLinePattern); splines, kind-16 containers and blocks
// are entered, the sheet frame "$$$Ramka" is not.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>
#include <vector>

class TElement;
class TOblBufer;
class TOblWid;

// One candidate piece of the trace and its turn angle at the node.
class TPrim
{
public:
    Primitiv P;
    double s = 0;
};

// The candidates leaving one node.
class TMprim
{
public:
    void AddN(const Primitiv &P)
    {
        TPrim t;
        t.P = P;
        Items.push_back(t);
    }
    void AllClear() { Items.clear(); }
    int Count() const { return int(Items.size()); }

    std::vector<TPrim> Items;
};

// The line type takes part in contours: below 128 and in the drafting
// state's contour line-type set.
bool KonturLineTypeEligible(uint16_t LineType);

// The outline elements of a view, flattened once; every search of a trace
// walks this list (boxes first), never the layers.
class TKonturScene
{
public:
    struct TItem
    {
        uint8_t npr = 0;   // 1 line, 2 circle, 3 arc
        LIN L;
        OKR O;
        DUGA D;
        Pnt BoxMin, BoxMax;
        const TElement *Elem = nullptr;   // the source element, not owned
    };
    // A crossing of a piece with an item.
    struct THit
    {
        Pnt X;
        int Item = -1;
    };

    TKonturScene() = default;
    // The eligible elements of the work layers of View.
    explicit TKonturScene(const TOblWid &View);
    // The eligible elements of one buffer (entered composites included).
    void AddBufer(const TOblBufer &Buffer);
    void AddElem(const TElement &E);

    int Count() const { return int(FItems.size()); }
    const TItem &Items(int i) const { return FItems[size_t(i)]; }
    // Crossings of a line, circle or arc piece with every item (segment
    // mode), coincident pieces left out. Only items whose box meets the
    // piece's box grown by Margin are asked.
    void Crossings(const Primitiv &Piece, std::vector<THit> &Hits, double Margin = 0.01) const;
    // The items whose box comes within Margin of P.
    void ItemsNear(const Pnt &P, double Margin, std::vector<int> &Out) const;
    // The item nearest to P and its nearest point; -1 when there is none.
    int Nearest(const Pnt &P, Pnt &Foot, double &Dist) const;

private:
    std::vector<TItem> FItems;
    // A uniform grid over the items' boxes (built on first search).
    mutable bool FIndexed = false;
    mutable Pnt FGridMin;
    mutable double FCell = 1;
    mutable int FNx = 0, FNy = 0;
    mutable std::vector<int> FCellStart, FCellItems;
    mutable std::vector<uint32_t> FMark;
    mutable uint32_t FStamp = 0;
    void BuildIndex() const;
    template <class F>
    void VisitBox(const Pnt &Min, const Pnt &Max, F &&Visit) const;
};

// What one trace or pick did.
struct TKonturResult
{
    bool Found = false;    // the point lies in an area (an element was near, not under it)
    bool Zamknut = false;  // the traced contour is closed
    Pnt OpenEnd;           // where an open trace ended (for the cross mark)
    int Steps = 0;         // nodes walked
};

// The picked-element record of a line, circle or arc item (kind, geometry,
// colour, types and width of the source element).
Primitiv KonturItemRecord(const TKonturScene &Scene, int Item);

// Cuts the line, circle or arc P down to the stretch around its point pl
// between the nearest crossings with the scene's elements. A circle with
// fewer than two crossings stays a circle.
void TrimAtNearestCrossings(const TKonturScene &Scene, Primitiv &P);

// Sets pl to the middle of the piece (a circle's topmost point), trims it
// and adds it to Contour, or takes the highlight off the same piece when
// Contour holds it already (AddContourPieceRaw without the trim).
void AddContourPiece(const TKonturScene &Scene, Primitiv P, TOblBufer &Contour);
void AddContourPieceRaw(const Primitiv &P, TOblBufer &Contour);

// The closed boundary around the inner point P, its pieces added to
// Contour (highlighted). Found false when no element is near P or P lies on
// one (nothing is added). The walk stops after MaxSteps nodes.
TKonturResult TraceContourAroundPoint(const TKonturScene &Scene, const Pnt &P, TOblBufer &Contour,
                                      int MaxSteps = 100001);
