// The shared vocabulary of the wireframe engine of legacy panels: its
// enumerations, the 3D point, segment and matrix records, the 4x4 matrix with
// its push/pop stack and the small routines of 3D geometry.
//
// Conventions: a point is the row vector (x, y, z, 1) multiplied on the left
// of a matrix (a translation stands in row 4, no division by the fourth
// component); every operation that adds a transformation replaces the
// current matrix M by E times M, so the one added last is applied to points
// first. Angles are radians; planes are A*x + B*y + C*z = D with (A, B, C) a
// unit normal. Nothing here keeps state.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>
#include <vector>

namespace legacy {

enum TGdePoint : uint8_t { gpVnutri, gpSnarugi, gpNaGranice };
enum TMetodDraw : uint8_t { mdKarkasLine, mdShtrihLine, mdHideLine, mdVseStrih };
enum TElKont : uint8_t { ekOtr, ekOkr, ekDuga };
enum TGranDug : uint8_t { gdBegin, gdEnd, gdNaDuge };
enum TTipPoverhn : uint8_t { tpVerh, tpNiz, tpBok };
enum TNaprVzgl : uint8_t { nvSperedi, nvSzadi, nvSleva, nvSverhu, nvSprava, nvSnizu };
enum TKudaDraw : uint8_t { kdPanelObl, kdUserObl };

struct ZPoint3D
{
    double x = 0;
    double y = 0;
    double z = 0;

    friend bool operator==(const ZPoint3D &, const ZPoint3D &) = default;
};

// A 3D segment with its drawing tag: line type 1 visible, 2 hidden, 10 a
// seam never drawn (0 marks a line about to be removed).
struct ZLine3D
{
    int32_t TipL = 0;
    TTipPoverhn Poverhn = tpVerh;
    ZPoint3D p1;
    ZPoint3D p2;

    friend bool operator==(const ZLine3D &, const ZLine3D &) = default;
};

// Rows and columns 1..4 are M[0..3][0..3].
struct ZMatrix44
{
    double M[4][4] = {};

    double &operator()(int Row, int Col) { return M[Row - 1][Col - 1]; }
    double operator()(int Row, int Col) const { return M[Row - 1][Col - 1]; }
    friend bool operator==(const ZMatrix44 &, const ZMatrix44 &) = default;
};

ZMatrix44 IdentityMatrix44();

struct TMatrix44
{
    ZMatrix44 M44;
};

// The current matrix and the stack of pushed ones.
class TSumMatrix
{
public:
    TSumMatrix();

    void LoadOneMatrix();
    void Sdvig(double Dx, double Dy, double Dz);
    // Nothing when all three angles are 0 within the drafting tolerance.
    void Rotate(double Fx, double Fy, double Fz);
    // A turn by Fi about the line through L3D's ends, right-handed about
    // p1 -> p2; a segment whose ends coincide adds nothing.
    void RotateOtnLine3D(const ZLine3D &L3D, double Fi);
    void Mstb(double Mx, double My, double Mz);
    void PushMatrix();
    // Nothing on an empty stack.
    void PopMatrix();
    ZPoint3D GetKoord(const ZPoint3D &Point3D) const;
    // Nothing when the absolute determinant is below 1e-20.
    void InvertMatrix();
    void AdjointMatrix();
    double MatrixDeterminant() const;
    void ScaleMatrix(double Factor);

    int Depth() const noexcept { return int(FStack.size()); }

    ZMatrix44 M44;

private:
    std::vector<TMatrix44> FStack;
};

// Pushes the stack and pops it on every way out.
class TMatrixScope
{
public:
    explicit TMatrixScope(TSumMatrix &M) : FM(M) { FM.PushMatrix(); }
    ~TMatrixScope() { FM.PopMatrix(); }
    TMatrixScope(const TMatrixScope &) = delete;
    TMatrixScope &operator=(const TMatrixScope &) = delete;

private:
    TSumMatrix &FM;
};

void SwapReal(double &A, double &B);
LIN Line3DToLin(const ZLine3D &L);
// Each coordinate closer than 0.005.
bool Point3DEqual(const ZPoint3D &P1, const ZPoint3D &P2);
bool MatrixEqual(const ZMatrix44 &A, const ZMatrix44 &B);
ZPoint3D Line3DVector(const ZLine3D &L);
// The caller guarantees a non-zero length.
ZPoint3D NormVector3D(const ZPoint3D &V);
double Distance3D(const ZPoint3D &P1, const ZPoint3D &P2);
double Det3x3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
              double a33);
ZMatrix44 MatMul44(const ZMatrix44 &A, const ZMatrix44 &B);
void VecMulMat44(const double V[4], const ZMatrix44 &M, double Res[4]);
ZMatrix44 MakeRotMatrix(double Fx, double Fy, double Fz);
ZMatrix44 MakeShiftMatrix(double Dx, double Dy, double Dz);
ZMatrix44 MakeScaleMatrix(double Mx, double My, double Mz);
// A turn by Fi about the unit direction U.
ZMatrix44 MakeAxisRotMatrix(const ZPoint3D &U, double Fi);
// False with A = B = C = D = 0 for collinear points.
bool PlaneBy3Points(const ZPoint3D &P1, const ZPoint3D &P2, const ZPoint3D &P3, double &A, double &B, double &C,
                    double &D);
// False with zero point and direction for parallel planes (same or opposite
// normals).
bool PlanesIntersection(double A1, double B1, double C1, double D1, double A2, double B2, double C2, double D2,
                        ZPoint3D &Point, ZPoint3D &Dir);
// False with P zero for a line parallel to the plane; t is not limited to
// the segment.
bool LinePlaneIntersection(const ZLine3D &L3D, ZPoint3D &P, double A, double B, double C, double D);
ZPoint3D TransformPoint3D(const ZMatrix44 &M, const ZPoint3D &P);
// The z of the segment's line above P.
double ZOnLine3D(const ZLine3D &L3D, const Pnt &P);
double SnapReal(double Value, double Target, double Eps);
// The angles whose rotation followed by (Dx, Dy, Dz) reproduce M; left as
// they were when none does.
void MatrixToAngles(const ZMatrix44 &M, double Dx, double Dy, double Dz, double &Fx, double &Fy, double &Fz);
// Turns the placement (position and angles) by Fi about the segment's line.
void RotatePlacementAboutLine(ZPoint3D &Pos, double &Fx, double &Fy, double &Fz, const ZLine3D &L3D, double Fi);

} // namespace legacy
