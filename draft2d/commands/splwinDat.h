// Spline curves of the drafting sheet: a piecewise cubic for x and one for y
// over a common parameter, of five kinds, sampled at a fixed arc-length step
// into a polyline that is drawn on the sheet canvas and, when asked, added
// to the add target (OutBufer) as line elements.
//
// The sampled polyline of the last call stays in the calling thread's
// scratch between rubber calls: drawn again with the not-xor pen it erases
// the previous rubber curve.
#pragma once

#include "draft2d/model/gprdat.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// Spline kinds.
enum TSplineKind : uint16_t {
    skNatural = 1,     // through every point, zero end curvature
    skSmoothing = 2,   // near the points, within about 0.75 paper mm
    skTaut = 3,        // through every point, no extraneous inflections
    skBSpline = 4,     // uniform cubic B-spline
    skBetaSpline = 5,  // uniform cubic Beta-spline, bias 1, tension 10
};

// Arc-length step of the sampling in drawing units; a longer curve than
// SampleLengthLimit is sampled at its length / MaxSplineSamples.
inline constexpr double SplineSampleStep = 5.0;
inline constexpr double SampleLengthLimit = 5e6;
inline constexpr double MaxSplineSamples = 1e6;

// A piecewise cubic of one coordinate: breakpoints Breaks[0..L] and per
// piece the value and the first three derivatives at its breakpoint.
struct TPiecewise
{
    std::vector<double> Breaks;
    std::vector<std::array<double, 4>> Coefs;
    int L = 0;
};

// The smoothing search of the last SmoothingSpline call (for reports).
struct TSmoothingInfo
{
    double P = 0;          // the chosen weight: 0 least-squares line, 1 interpolation
    int Iterations = 0;    // systems solved after the first
};

// Builders for one coordinate: values Y over the parameters T (both of the
// same size n >= 3; 4 for the taut spline) into Out.
void NaturalSplineCoefs(std::span<const double> T, std::span<const double> Y, TPiecewise &Out);
// Weights Dy per point, bound S.
TSmoothingInfo SmoothingSpline(std::span<const double> T, std::span<const double> Y, std::span<const double> Dy,
                               double S, TPiecewise &Out);
// Up to 2(n - 1) pieces: a breakpoint inserted where the data bend unevenly.
void TautSpline(std::span<const double> T, std::span<const double> Y, double Gamma, TPiecewise &Out);
void BSplinePieces(std::span<const double> T, std::span<const double> Y, TPiecewise &Out);
void BetaSplinePieces(std::span<const double> T, std::span<const double> Y, TPiecewise &Out);

// The piece of T: the largest j < L with Breaks[j] <= T, 0 below the first
// breakpoint. Hint is the last piece found, the first guess; it is updated.
int FindPieceInterval(const TPiecewise &F, double T, int &Hint);
// The value (Derivative 0) or the first derivative (1) at T.
double EvalPiecewise(const TPiecewise &F, int Derivative, double T, int &Hint);

// The parameters of the points of a kind: chord lengths (at least 0.3 apart)
// for kinds 1-3, 0, 1, 2 ... for 4 and 5.
std::vector<double> SplineParameters(uint16_t Kind, std::span<const double> X, std::span<const double> Y);

// Builds both coordinates of the spline and samples it into Samples (the
// previous content dropped). False, with Samples empty, for too few points
// (three; four for the taut spline), a kind outside 1..5 or a point that is
// not a finite number. Smoothing reports the smoothing search of x and y.
bool SampleSplinePoints(uint16_t Kind, std::span<const double> X, std::span<const double> Y,
                        std::vector<Pnt> &Samples, std::array<TSmoothingInfo, 2> *Smoothing = nullptr);

// The thread's sampled polyline: drawn in the current pen, emptied.
void DrawSampleList();
void ClearSampleList();
const std::vector<Pnt> &SplineSamples();

// Draws the spline of the first Count points of X, Y of SplineType.
// ElementPen: the element's pen of LineType and Color (Mode 3 highlighted),
// the previous samples dropped undrawn; else the rubber pen (not-xor) of the
// settings, the previous samples drawn off first. AddSegments: one line
// element per sampled segment into the add target (the first from point 1,
// the last to point Count; none of 0.01 or shorter). The samples are kept
// only for a rubber call that adds nothing.
void DrawSpline(uint16_t LineType, const TPColor &Color, uint8_t Mode, double Width, std::span<const double> X,
                std::span<const double> Y, int &Count, uint16_t SplineType, bool ElementPen, bool AddSegments);
