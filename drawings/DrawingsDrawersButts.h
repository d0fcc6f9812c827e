// Edge-band signs of a panel view and the table of the bands used. Each band
// is shown by a sign on a leader from the contour element it covers: the
// signs of one element are spread along it and pushed outside the view's
// dimension rows. Short signs carry a number that the table explains.
#pragma once

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsDrawers.h"

#include <memory>

class TFurnButt;
class TFurnButtList;
class TFurnPanel;
class TOblBufer;

namespace drawings {

class TDrButtList;

// What the band signs of all elements of one view share.
class TButtHelperData
{
public:
    TButtHelperData();
    ~TButtHelperData();
    TButtHelperData(const TButtHelperData &) = delete;
    TButtHelperData &operator=(const TButtHelperData &) = delete;

    // The extreme points of the contour with its bands.
    TBoundRect4P Bounds;
    // The whole view: contour, dimension rows and the like.
    TBoundRect2P BoundsAll;
    // Where the signs go; not owned.
    TOblBufer *AOblBufer = nullptr;
    // Spacing of a drawing sheet: an odd number of bands on an element is
    // spread as if there were one more.
    bool ForDrawing = false;
    // The distinct bands numbered so far by short signs.
    std::unique_ptr<TFurnButtList> ButtList;

    // The rectangles of AOblBufer's elements, measured once and kept up to
    // date as the signs are added (a view holds thousands of elements).
    struct TFixedRects;
    std::unique_ptr<TFixedRects> FixedRects;
};

class TButtHelper
{
public:
    // The signs of the bands of one contour element (all on the element of
    // the first entry), in the kind the active set asks for.
    static void Draw(TButtHelperData &Data, const TDrButtList &Butts);
    // The room a short band sign takes beside its edge, drawing units: the
    // dimension rows of a side with such signs stand that much further out,
    // so the signs find their place between the contour and the rows.
    static double ShortSignRoom();
    // The side of Bounds a contour element lies on (sNil when on none).
    static TSizedGroup ElementSide(const T2DElement &E, const TBoundRect4P &Bounds);
};

// "Таблица используемых кромок": one row per distinct band of a panel.
class TTableButtsListDrawer : public TSpecificTable
{
public:
    // No rows and columns; the columns of the active set's band table.
    TTableButtsListDrawer();
    // The bands of Panel (numbered and sorted on the panel) in a block
    // "Таблица используемых кромок"; the number column is shown for the
    // time of the drawing.
    void Draw(TFurnPanel &Panel);

private:
    using TSpecificTable::Draw;
};

} // namespace drawings
