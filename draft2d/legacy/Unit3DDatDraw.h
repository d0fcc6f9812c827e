// The 3D drawing primitives of a legacy panel's rotated pictures: its
// contour extruded through its thickness into 3D lines, cylinders and
// cylinder arcs, placed by the panel's own rotation, turned by the view
// angles and projected onto the sheet (sheet x is a point's z, sheet y its
// y), every edge becoming a drafting line of the target buffer.
//
// The placement centre and angles and the target buffer belong to the
// calling thread; DrawBlockMPrizma sets them.
#pragma once

#include "draft2d/model/gprdat.h"

#include <memory>
#include <vector>

class TBlockM;
class TOblBufer;

namespace legacy::unit3d {

class TElement3D
{
public:
    explicit TElement3D(int Tip, const TPColor &Cl = {}) : tip(Tip), cl(Cl) {}
    virtual ~TElement3D() = default;
    TElement3D(const TElement3D &) = delete;
    TElement3D &operator=(const TElement3D &) = delete;

    // The view rotation (dx, dy, dz are not used).
    virtual void Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz);
    virtual void Draw(int TekTl);

    int32_t tip = 0;
    TPColor cl;
    int32_t inkont = 0;
    double DlosiBlock = 0;
};

class TPoint3D : public TElement3D
{
public:
    // (x, -y, z), turned by the thread's placement when it has angles.
    TPoint3D(double x, double y, double z);
    void Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz) override;
    Pnt Sheet() const { return {tp.zp, tp.yp}; }

    Pnt3 tp;
};

class TLine3DD : public TElement3D
{
public:
    TLine3DD(const TPColor &col, const Pnt3 &p1, const Pnt3 &p2);
    void Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz) override;
    void Draw(int TekTl) override;
    double GetDlina() const;

    TPoint3D BegL;
    TPoint3D EndL;
};

class TDuga3D : public TElement3D
{
public:
    // Axis codes os: 1 or 9 x, 2 or 8 y, 3 or 7 z; another code makes no
    // segments.
    TDuga3D(const TPColor &col, const Pnt3 &pc, double R, double Fi1, double Fi2, int os, int Pov);
    void Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz) override;
    void Draw(int TekTl) override;

    std::vector<std::unique_ptr<TLine3DD>> ml;
};

class TCilindr : public TElement3D
{
public:
    TCilindr(const TPColor &col, const Pnt3 &pc, double R, double Dl, int os);
    void Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz) override;
    void Draw(int TekTl) override;

    std::unique_ptr<TDuga3D> Duga3DN, Duga3DK;
    std::unique_ptr<TPoint3D> PcN, PcK;
    double Rc = 0;

protected:
    TCilindr(int Tip, const TPColor &col, const Pnt3 &pc, double R, double Fi1, double Fi2, double Dl, int os);
};

class TDugaCilindra : public TCilindr
{
public:
    TDugaCilindra(const TPColor &col, const Pnt3 &pc, double R, double Fi1, double Fi2, double Dl, int os);
    void Draw(int TekTl) override;
};

class TPrizma : public TElement3D
{
public:
    // The contour buffer RObl of a panel of type Tip extruded from depth Z
    // through S.
    TPrizma(const TPColor &col, const TOblBufer &RObl, int Tip, double Z, double S);
    void Affin3D(double dx, double dy, double dz, double fix, double fiy, double fiz) override;
    void Draw(int TekTl) override;

    double Ffix = 0, Ffiy = 0, Ffiz = 0;
    std::vector<std::unique_ptr<TElement3D>> ml;

private:
    void AddObl(const TOblBufer &Obl, int Tip, double Z, double S);
};

// The thread's placement (centre and angles) and target buffer.
struct TPlacement3D
{
    Pnt3 Centre;
    double a1 = 0, a2 = 0, a3 = 0;
    TOblBufer *Target = nullptr;   // not owned
};
TPlacement3D &Placement3D();

// Empties Buffer and draws the panel and each of its facings into it,
// turned by the view angles.
void DrawBlockMPrizma(TOblBufer &Buffer, TBlockM &Panel, int TekTl, double fix, double fiy, double fiz);

} // namespace legacy::unit3d
