// The snap points of a drafting window and the capture search that pulls the
// cursor onto them. The sheet fills the raster (TOblOkn::SoberiPnt: the sheet
// origin, then every element's characteristic points by kind); a mouse move
// asks Find whether a point lies within the capture aperture of 6 pixels.
//
// The points are kept in a flat array in the order the sheet added them; the
// search walks only the points of a bucket grid that lie within four
// apertures of the cursor, in that order, so that it answers exactly as a walk
// over the whole list would.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>
#include <functional>
#include <vector>

// One snap point.
struct TpntRastr
{
    // 1 end point of a line or spline, or the sheet origin; 2 middle of a
    // line; 3 start, end and middle of an arc; 4 centre of an arc; 5 insertion
    // point of a text; 6 centre of a circle; 7 quadrant point of a circle.
    uint8_t tip = 0;
    Pnt p;             // sheet millimetres
    bool es = false;   // the captured or the near point
};

class TMaspntRastr
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    const TpntRastr &Items(int Index) const { return FItems.at(size_t(Index)); }

    // Appends a point of Kind while automatic capture is on.
    void add(int Kind, const Pnt &P);
    // Erases the capture mark, forgets the captured and the near point and
    // empties the list.
    void AllClear();
    // The same, keeping the points.
    void SbrosPoint();
    // The window was painted anew: the capture mark is gone from the screen,
    // so forgetting the captured point must not draw it again.
    void MarksLost() noexcept;
    // The capture search at P (sheet millimetres): a point within the aperture
    // (6 pixels at the current zoom) is captured, P moves onto it and its mark
    // is drawn; otherwise the nearest point within four apertures becomes the
    // near point. A point that coincides with P wins over every other. Nothing
    // while capture is off, the list is empty or the window searches no snap
    // points (SearchEnabled False). True when a point is captured.
    bool Find(Pnt &P);

    // The captured point and the near point (null: none).
    const TpntRastr *esp() const noexcept { return FEsp < 0 ? nullptr : &FItems[size_t(FEsp)]; }
    const TpntRastr *espB() const noexcept { return FEspB < 0 ? nullptr : &FItems[size_t(FEspB)]; }

    // Automatic capture is on; when off the list stays empty.
    bool AwtoZaxwat = false;
    // Whether the owning window searches snap points now (null: it does).
    std::function<bool()> SearchEnabled;

private:
    // The grid over the points, rebuilt on the first search after a change.
    void BuildIndex();
    // Calls Fn(index) for each point whose box cell meets [P - R, P + R], in
    // ascending index order.
    template <class Fn>
    void ForCandidates(const Pnt &P, double R, Fn &&F);
    void EraseCaptureMark();

    std::vector<TpntRastr> FItems;
    int FEsp = -1;
    int FEspB = -1;

    // Bucket grid: cell (i, j) holds FCellItems[FCellStart[c] .. FCellStart[c + 1]).
    bool FIndexValid = false;
    double FMinX = 0, FMinY = 0, FCell = 1;
    int FNx = 0, FNy = 0;
    std::vector<int32_t> FCellStart;
    std::vector<int32_t> FCellItems;
    std::vector<int32_t> FScratch;
};

// The capture aperture in sheet millimetres: Pixels at the current zoom,
// screen resolution and sheet scale.
double PixelsToSheet(double Pixels);
