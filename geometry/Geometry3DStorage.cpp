/*
 * Converts vectors, planes, quaternions, matrices and simple values between memory and their
 * stored forms. The XML and XBS functions work on a node, with defaults for a missing child; the
 * stream functions copy raw bytes in sequence, so reads must follow the order of the writes. The
 * loaders hand numbers over as stored: the Stored functions at the end are a separate step, for
 * callers that must replace, clamp or normalise bad values. No state is kept between calls.
 */
#include "geometry/Geometry3DStorage.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry3DQueries.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

// The stored forms are little-endian; the raw copies below rely on it.
static_assert(std::endian::native == std::endian::little);

// ---------------------------------------------------------------------------
// XML

void LoadVectorFromXml(TXmlNode Node, TVector3d &V)
{
    V = TVector3d(Node.ReadFloat("x"), Node.ReadFloat("y"), Node.ReadFloat("z"));
}

void ReadVectorXml(TXmlNode Node, QByteArrayView Name, TVector3d &V)
{
    const TXmlNode child = Node.FindNode(Name);
    if (child)
        LoadVectorFromXml(child, V);
    else
        V = ZeroVector;
}

void WriteVectorXml(TXmlNode Node, QByteArrayView Name, const TVector3d &V)
{
    TXmlNode child = Node.NodeNew(Name);
    child.WriteFloat("x", V.x);
    child.WriteFloat("y", V.y);
    child.WriteFloat("z", V.z);
}

void LoadPlaneFromXml(TXmlNode Node, TPlane &Plane)
{
    if (!Node) {
        Plane.N = ZAxis;
        Plane.d = 0;
        return;
    }
    Plane.N = TVector3d(Node.ReadFloat("x"), Node.ReadFloat("y"), Node.ReadFloat("z"));
    Plane.d = Node.ReadFloat("d");
}

// Writes into Node itself rather than a new child, so the caller creates the element and later
// passes that same element to LoadPlaneFromXml.
void SavePlaneToXml(TXmlNode Node, const TPlane &Plane)
{
    Node.WriteFloat("x", Plane.N.x);
    Node.WriteFloat("y", Plane.N.y);
    Node.WriteFloat("z", Plane.N.z);
    Node.WriteFloat("d", Plane.d);
}

// ---------------------------------------------------------------------------
// Structured binary documents

void LoadVectorFromXBS(const TXBSNode *Node, TVector3d &V)
{
    if (!Node) {
        V = ZeroVector;
        return;
    }
    V = TVector3d(Node->ReadFloat("x"), Node->ReadFloat("y"), Node->ReadFloat("z"));
}

void SaveVectorToXBS(TXBSNode *Node, const TVector3d &V)
{
    Node->WriteFloat("x", V.x);
    Node->WriteFloat("y", V.y);
    Node->WriteFloat("z", V.z);
}

void ReadVectorXBS(const TXBSNode *Node, QByteArrayView Name, TVector3d &V)
{
    ReadVectorXBSDef(Node, Name, ZeroVector, V);
}

void ReadVectorXBSDef(const TXBSNode *Node, QByteArrayView Name, const TVector3d &Default, TVector3d &V)
{
    // A null parent counts as a missing child, so the result of an unsuccessful FindNode can be
    // passed on unchecked. The write functions have no such test and need a real Node.
    const TXBSNode *child = Node ? Node->FindNode(Name) : nullptr;
    if (child)
        LoadVectorFromXBS(child, V);
    else
        V = Default;
}

void WriteVectorXBS(TXBSNode *Node, QByteArrayView Name, const TVector3d &V)
{
    SaveVectorToXBS(Node->NodeNew(Name), V);
}

// Must be paired with ReadVectorXBSDef using the same Default, since an omitted child reads back
// as whatever the reader passes. A V that differs from Default by less than the tolerance comes
// back as Default exactly.
void WriteVectorXBSDef(TXBSNode *Node, QByteArrayView Name, const TVector3d &V, const TVector3d &Default)
{
    if (!IsEqualVectors(V, Default))
        WriteVectorXBS(Node, Name, V);
}

void LoadPlaneFromXBS(const TXBSNode *Node, TPlane &Plane)
{
    LoadVectorFromXBS(Node, Plane.N);
    Plane.d = Node ? Node->ReadFloat("d") : 0;
}

// The four values go into a child, while LoadPlaneFromXBS reads the node it is given: a reader has
// to find the child Name first.
void WritePlaneXBS(TXBSNode *Node, QByteArrayView Name, const TPlane &Plane)
{
    TXBSNode *child = Node->NodeNew(Name);
    SaveVectorToXBS(child, Plane.N);
    child->WriteFloat("d", Plane.d);
}

void ReadQuaternionXBS(const TXBSNode *Node, QByteArrayView Name, TQuaternion &Q)
{
    const TXBSNode *child = Node ? Node->FindNode(Name) : nullptr;
    if (!child) {
        Q = IdentityQuaternion;
        return;
    }
    LoadVectorFromXBS(child, Q.ImagPart);
    Q.RealPart = child->ReadFloat("q");
}

void WriteQuaternionXBS(TXBSNode *Node, QByteArrayView Name, const TQuaternion &Q)
{
    TXBSNode *child = Node->NodeNew(Name);
    SaveVectorToXBS(child, Q.ImagPart);
    child->WriteFloat("q", Q.RealPart);
}

void ReadMatrixXBS(const TXBSNode *Node, QByteArrayView Name, TMatrix4 &M)
{
    const TXBSNode *child = Node ? Node->FindNode(Name) : nullptr;
    if (!child) {
        M = IdentityMatrix;
        return;
    }
    // Read into a local first, so that an exception from GetData leaves the caller's matrix
    // untouched.
    TMatrix4 r;
    child->GetData(&r, sizeof(TMatrix4));
    M = r;
}

void WriteMatrixXBS(TXBSNode *Node, QByteArrayView Name, const TMatrix4 &M)
{
    // The memory image of TMatrix4 is the stored form; changing its element type or order would
    // change the format.
    Node->NodeNew(Name)->SetData(&M, sizeof(TMatrix4));
}

// ---------------------------------------------------------------------------
// Streams

uint8_t ReadStreamByte(TStream &Stream)
{
    uint8_t v = 0;
    Stream.ReadBuffer(&v, 1);
    return v;
}

void WriteStreamByte(TStream &Stream, uint8_t Value) { Stream.WriteBuffer(&Value, 1); }

int32_t ReadStreamInt(TStream &Stream)
{
    int32_t v = 0;
    Stream.ReadBuffer(&v, sizeof(v));
    return v;
}

void WriteStreamInt(TStream &Stream, int32_t Value) { Stream.WriteBuffer(&Value, sizeof(Value)); }

TVector3d ReadStreamVector(TStream &Stream)
{
    TVector3d v;
    Stream.ReadBuffer(&v, sizeof(v));
    return v;
}

void WriteStreamVector(TStream &Stream, const TVector3d &V) { Stream.WriteBuffer(&V, sizeof(V)); }

QString ReadStreamString(TStream &Stream)
{
    const int32_t count = ReadStreamInt(Stream);
    if (count <= 0)
        return QString();
    // The count comes from the file: read in bounded pieces so that a damaged
    // count fails at the end of the data instead of reserving gigabytes first.
    constexpr int32_t Chunk = 64 * 1024;
    QString s;
    int32_t done = 0;
    while (done < count) {
        // A count of 100000 is read as 65536 units, then 34464. Comparing count - done, not done +
        // Chunk, keeps the sum from overflowing near the largest int32_t.
        const int32_t n = count - done < Chunk ? count - done : Chunk;
        s.resize(done + n);
        // data() is fetched anew in each round because resize may move the buffer; a code unit
        // takes 2 bytes.
        Stream.ReadBuffer(s.data() + done, int64_t(n) * 2);
        done += n;
    }
    return s;
}

void WriteStreamString(TStream &Stream, const QString &S)
{
    const int32_t count = static_cast<int32_t>(S.size());
    WriteStreamInt(Stream, count);
    if (count > 0)
        Stream.WriteBuffer(S.constData(), int64_t(count) * 2);
}

// ---------------------------------------------------------------------------

double StoredFinite(double Value, double Default) noexcept
{
    return std::isfinite(Value) ? Value : Default;
}

TVector3d StoredFinite(const TVector3d &Value, const TVector3d &Default) noexcept
{
    // One bad component replaces the whole vector, so stored and default coordinates are never
    // mixed.
    return std::isfinite(Value.x) && std::isfinite(Value.y) && std::isfinite(Value.z) ? Value : Default;
}

double StoredInRange(double Value, double Min, double Max) noexcept
{
    // Needs Min <= Max, as std::clamp does. With 0..10, a stored 12 gives 10, but positive
    // infinity gives 0.
    return std::isfinite(Value) ? std::clamp(Value, Min, Max) : Min;
}

TQuaternion StoredRotation(const TQuaternion &Q) noexcept
{
    constexpr double UnitTolerance = 1e-9;
    if (!std::isfinite(Q.RealPart) || !std::isfinite(Q.ImagPart.x) || !std::isfinite(Q.ImagPart.y) ||
        !std::isfinite(Q.ImagPart.z))
        return IdentityQuaternion;
    const double m = QuaternionMagnitude(Q);
    // Finite parts can still have a magnitude that overflows to infinity or underflows to 0, and
    // neither can be scaled to unit length.
    if (!std::isfinite(m) || m == 0)
        return IdentityQuaternion;
    if (std::fabs(m - 1) <= UnitTolerance)
        return Q;
    TQuaternion n = Q;
    NormalizeQuaternion(n);
    return n;
}
