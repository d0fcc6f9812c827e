// The spline element: a smooth curve through up to 50 defining points. The
// points are its data; its nested buffer holds the segments the geometry
// commands' spline routine makes of them, regenerated on every change of the
// points, the line type or the colour. Drawing, hits, window tests and boxes
// work on the segments.
#pragma once

#include "draft2d/model/typeStruct.h"

#include <span>

inline constexpr int MaxSplainPoints = 50;

class TSplain : public TStructurs
{
public:
    TSplain(const TPColor &cl, uint16_t tl, uint16_t tip, std::span<const double> X, std::span<const double> Y);

    // Replaces the segments by those the spline routine makes of the points;
    // False (the segments kept) when no routine can make them.
    bool Regenerate();
    // The points as spans of countspl values.
    std::span<const double> Xs() const { return {masx.data(), size_t(countspl)}; }
    std::span<const double> Ys() const { return {masy.data(), size_t(countspl)}; }

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void Draw() override;
    void DaiPnt(double m) override;
    void Sdwig(double dx, double dy) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void RadRN(const Pnt &pc, double dr) override;

    uint16_t tipspl = 0;
    int countspl = 0;
    Mas_PointSplain masx{};
    Mas_PointSplain masy{};

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;

private:
    // Each point of the spline through P.
    template <class F>
    void ForPoints(F &&Apply);
    // A copy of the spline with its points changed by Move (those in the edit
    // window only) into the result buffer, its segments made anew.
    template <class F>
    void CopyWithMovedPoints(F &&Move);
};

// A spline of at most 50 of the given points (fewer when X or Y is shorter)
// appended to (inserted into) Buf; null (and the result buffer untouched)
// when there is no buffer. Its nested buffer becomes the result buffer, so
// that the caller's following Add calls make its segments; or the caller
// runs Regenerate.
TSplain *AddSplain(TOblBufer *Buf, const TPColor &Cl, uint16_t tl, uint16_t tip, int Count, std::span<const double> X,
                   std::span<const double> Y);
TSplain *InsertSplain(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tip, int Count,
                      std::span<const double> X, std::span<const double> Y);
