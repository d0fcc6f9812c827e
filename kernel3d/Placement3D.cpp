// Placement of objects relative to their owners and conversions between
// object, owner and world coordinates.
#include "kernel3d/ObjectList3D.h"

#include <cmath>

// The local matrix and its inverse are computed together on first use and kept while o3fMatrix is
// set. The setters here write FPosition or FRotation and then call TransformationChanged, and new
// code that touches those fields must do the same.
void TObject3D::UpdateMatrices() const noexcept
{
    if (FObjFlags & o3fMatrix)
        return;
    if (FDefaultTransform) {
        FLocalMatrix = IdentityMatrix;
        FInvLocalMatrix = IdentityMatrix;
    } else {
        FLocalMatrix = MakeTransformMatrix(FPosition, FRotation);
        FInvLocalMatrix = MakeInverseTransformMatrix(FPosition, FRotation);
    }
    FObjFlags |= o3fMatrix;
}

const TMatrix4 &TObject3D::LocalMatrix() const noexcept
{
    UpdateMatrices();
    return FLocalMatrix;
}

const TMatrix4 &TObject3D::InvLocalMatrix() const noexcept
{
    UpdateMatrices();
    return FInvLocalMatrix;
}

// Only a translation and a rotation are kept, because the object stores no scale: row 3 gives the
// position and the rest is reduced to a quaternion.
void TObject3D::SetLocalMatrix(const TMatrix4 &Value)
{
    FPosition = TVector3d(Value.M[3][0], Value.M[3][1], Value.M[3][2]);
    FRotation = QuaternionFromMatrix(Value);
    TransformationChanged();
}

TMatrix4 TObject3D::RotMatrix() const noexcept
{
    // A copy is taken so that clearing the translation row leaves the cached matrix intact.
    TMatrix4 m = LocalMatrix();
    m.M[3][0] = m.M[3][1] = m.M[3][2] = 0;
    return m;
}

void TObject3D::SetRotMatrix(const TMatrix4 &Value)
{
    SetRotation(QuaternionFromMatrix(Value));
}

void TObject3D::SetPosition(const TVector3d &Value)
{
    FPosition = Value;
    TransformationChanged();
}

void TObject3D::SetPositionX(double Value)
{
    FPosition.x = Value;
    TransformationChanged();
}

void TObject3D::SetPositionY(double Value)
{
    FPosition.y = Value;
    TransformationChanged();
}

void TObject3D::SetPositionZ(double Value)
{
    FPosition.z = Value;
    TransformationChanged();
}

void TObject3D::SetRotation(const TQuaternion &Value)
{
    // Normalising keeps repeated small turns from drifting away from a pure rotation.
    TQuaternion q = Value;
    NormalizeQuaternion(q);
    FRotation = q;
    TransformationChanged();
}

// The rotation is stored as given, so Value.Rotation must already be a unit quaternion.
void TObject3D::SetTransformation(const TTransformation &Value)
{
    FPosition = Value.Position;
    FRotation = Value.Rotation;
    TransformationChanged();
}

// True only when the object and its whole owner chain are unplaced, which means object coordinates
// equal world coordinates.
bool TObject3D::IsDefaultTransform() const noexcept
{
    for (const TObject3D *o = this; o; o = o->FOwner)
        if (!o->FDefaultTransform)
            return false;
    return true;
}

void TObject3D::SetDefaultTransform()
{
    if (FDefaultTransform)
        return;
    FPosition = TVector3d(0, 0, 0);
    FRotation = IdentityQuaternion;
    TransformationChanged();
    // Set after TransformationChanged so that this value stands. Clearing o3fMatrix then makes the
    // next read take the identity branch of UpdateMatrices.
    FDefaultTransform = true;
    FObjFlags &= ~o3fMatrix;
}

// Copies the placement relative to the owner. Objects under different owners therefore need not
// coincide in the world afterwards.
void TObject3D::AssignTransform(const TObject3D *Src)
{
    SetPosition(Src->FPosition);
    SetRotation(Src->FRotation);
}

TMatrix4 TObject3D::GlobalMatrix() const noexcept
{
    if (!FOwner)
        return LocalMatrix();
    if (FDefaultTransform)
        return FOwner->GlobalMatrix();
    // The right-hand matrix acts first: object to owner, then owner to world. The product is
    // recomputed at each call, so a moved owner needs no notification here.
    return MatrixMultiplyAffine(FOwner->GlobalMatrix(), LocalMatrix());
}

TMatrix4 TObject3D::RelativeMatrix(const TObject3D *Obj) const noexcept
{
    // Inside Obj the chain is multiplied only up to Obj, whose own matrix is left out: offsets
    // (10, 0, 0) and (0, 5, 0) give (10, 5, 0). Otherwise the path goes through world coordinates,
    // and a null Obj yields the global matrix.
    if (Obj && Obj->List() && IsOwner(Obj)) {
        TMatrix4 r = IdentityMatrix;
        for (const TObject3D *o = this; o != Obj; o = o->FOwner)
            r = MatrixMultiply(o->LocalMatrix(), r);
        return r;
    }
    const TMatrix4 inv = Obj ? MatrixInvertAffine(Obj->GlobalMatrix()) : IdentityMatrix;
    return MatrixMultiply(inv, GlobalMatrix());
}

TVector3d TObject3D::ObjectToLocal(const TVector3d &V) const noexcept
{
    return FDefaultTransform ? V : VectorTransform(V, LocalMatrix());
}

TVector3d TObject3D::ObjectToGlobal(const TVector3d &V) const noexcept
{
    TVector3d v = V;
    for (const TObject3D *o = this; o; o = o->FOwner)
        v = o->ObjectToLocal(v);
    return v;
}

TVector3d TObject3D::GlobalToObject(const TVector3d &V) const noexcept
{
    // The outermost owner is undone first, the reverse of the order in ObjectToGlobal.
    const TVector3d v = FOwner ? FOwner->GlobalToObject(V) : V;
    return FDefaultTransform ? v : VectorTransform(v, InvLocalMatrix());
}

TVector3d TObject3D::ObjectToObject(const TObject3D *SrcObj, const TVector3d &V) const noexcept
{
    return GlobalToObject(SrcObj->ObjectToGlobal(V));
}

// The N variants convert directions: they turn the vector and ignore translation.
TVector3d TObject3D::NObjectToLocal(const TVector3d &N) const noexcept
{
    return FDefaultTransform ? N : VectorRotate(N, LocalMatrix());
}

TVector3d TObject3D::NObjectToGlobal(const TVector3d &N) const noexcept
{
    TVector3d v = N;
    for (const TObject3D *o = this; o; o = o->FOwner)
        v = o->NObjectToLocal(v);
    return v;
}

TVector3d TObject3D::NGlobalToObject(const TVector3d &N) const noexcept
{
    const TVector3d v = FOwner ? FOwner->NGlobalToObject(N) : N;
    return FDefaultTransform ? v : VectorRotate(v, InvLocalMatrix());
}

// Stops at the owner's axes, the system in which FPosition and the axis given to Rotate are
// expressed.
TVector3d TObject3D::NGlobalToLocal(const TVector3d &N) const noexcept
{
    return FOwner ? FOwner->NGlobalToObject(N) : N;
}

TVector3d TObject3D::NObjectToObject(const TObject3D *SrcObj, const TVector3d &N) const noexcept
{
    return NGlobalToObject(SrcObj->NObjectToGlobal(N));
}

void TObject3D::Translate(const TVector3d &V)
{
    SetPosition(FPosition + V);
}

// V is measured along the object's own axes. If its X points along the owner's Y, (1, 0, 0) moves
// it by (0, 1, 0).
void TObject3D::TranslateLCS(const TVector3d &V)
{
    Translate(NObjectToLocal(V));
}

// Without an owner the world axes are the owner's axes.
void TObject3D::TranslateGCS(const TVector3d &V)
{
    Translate(NGlobalToLocal(V));
}

void TObject3D::Rotate(const TVector3d &Axis, double Angle)
{
    // The new turn is multiplied on the left, so it follows the existing rotation and its axis is
    // read in owner coordinates. FPosition is unchanged.
    SetRotation(QuaternionMultiply(QuaternionFromAxisAngle(Axis, Angle), FRotation));
}

void TObject3D::Rotate(const TQuaternion &Q)
{
    SetRotation(QuaternionMultiply(Q, FRotation));
}

void TObject3D::RotateInCurSys(const TVector3d &Axis, double Angle)
{
    Rotate(NObjectToLocal(Axis), Angle);
}

void TObject3D::RotateGCS(const TVector3d &Axis, double Angle)
{
    Rotate(NGlobalToLocal(Axis), Angle);
}

void TObject3D::RotateGCS(const TQuaternion &Q)
{
    TVector3d axis(0, 1, 0);
    double angle = 0;
    // A quaternion with almost no imaginary part has no usable axis, so a zero turn about Y stands
    // in for it.
    if (Q.ImagPart.Length() >= 1e-10)
        QuaternionToAxisAngle(Q, axis, angle);
    RotateGCS(axis, angle);
}

void TObject3D::Rotate(const TVector3d &Center, const TVector3d &Axis, double Angle)
{
    // Center is in world coordinates but Axis is in the owner's. The centre is fixed in object
    // coordinates, and the shift a - b undoes its movement: for an object at the origin, centre
    // (10, 0, 0) and a half turn about Z give b = (-10, 0, 0) and a shift of (20, 0, 0).
    const TVector3d c = GlobalToObject(Center);
    const TVector3d a = ObjectToLocal(c);
    Rotate(Axis, Angle);
    const TVector3d b = ObjectToLocal(c);
    Translate(a - b);
}

void TObject3D::RotateAroundCenter(const TVector3d &Axis, double Angle)
{
    // Must be read before the turn; afterwards the old place of the centre is lost.
    const TVector3d a = ObjectToLocal(FGCenter);
    Rotate(Axis, Angle);
    const TVector3d b = ObjectToLocal(FGCenter);
    SetPosition(FPosition + (a - b));
}

void TObject3D::RotateInCurSysAroundCenter(const TVector3d &Axis, double Angle)
{
    RotateAroundCenter(NObjectToLocal(Axis), Angle);
}

void TObject3D::Orient(const TVector3d &ZDir, const TVector3d &YDir)
{
    // The slash is the cross product. The results fill the matrix rows as the object's axes and
    // are not normalised, so ZDir and YDir should be perpendicular unit vectors.
    const TVector3d x = YDir / ZDir;
    const TVector3d y = ZDir / x;
    TMatrix4 m = IdentityMatrix;
    for (int c = 0; c < 3; ++c) {
        m.M[0][c] = x[c];
        m.M[1][c] = y[c];
        m.M[2][c] = ZDir[c];
    }
    SetRotMatrix(m);
}

void TObject3D::OrientGCS(const TVector3d &ZDir, const TVector3d &YDir)
{
    Orient(NGlobalToLocal(ZDir), NGlobalToLocal(YDir));
}

// Position and rotation change independently: an object at (10, 0, 0) given a half turn about Z
// stays there. TransformGCS would carry an ownerless one to (-10, 0, 0).
void TObject3D::Transform(const TTransformation &Trans)
{
    Translate(Trans.Position);
    Rotate(Trans.Rotation);
}

void TObject3D::TransformGCS(const TTransformation &Trans)
{
    const TMatrix4 world = MatrixMultiplyAffine(Trans.Matrix(), GlobalMatrix());
    const TMatrix4 ownerInv = FOwner ? MatrixInvertAffine(FOwner->GlobalMatrix()) : IdentityMatrix;
    SetLocalMatrix(MatrixMultiplyAffine(ownerInv, world));
}

// Keeps the object's place in the world when its owner changes. With owners at x = 100 and x = 30
// and no rotation, local x = 5 becomes 75.
void TObject3D::ReTransform(const T3DObjectList *OldOwner, const T3DObjectList *NewOwner)
{
    if (OldOwner == NewOwner)
        return;
    const TMatrix4 o = OldOwner ? OldOwner->GlobalMatrix() : IdentityMatrix;
    const TMatrix4 n = NewOwner ? NewOwner->GlobalMatrix() : IdentityMatrix;
    bool same = true;
    for (int i = 0; i < 4 && same; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(o.M[i][j] - n.M[i][j]) >= 1e-10) {
                same = false;
                break;
            }
    // Owners that coincide leave the stored placement exact, without rounding from an inversion.
    if (same)
        return;
    SetLocalMatrix(MatrixMultiplyAffine(MatrixInvertAffine(n), MatrixMultiplyAffine(o, LocalMatrix())));
}
