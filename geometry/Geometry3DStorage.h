// Stored forms of vectors, planes, quaternions and matrices: in XML element
// nodes, in structured binary document nodes and in plain byte streams. The
// keys and byte layouts are those of the files, so they never change.
#pragma once

#include "geometry/Geometry3D.h"

#include <cstdint>

class QByteArrayView;
class QString;
class TStream;
class TXBSNode;
class TXmlNode;
struct TPlane;

// --- XML nodes: named float values, default 0 ---------------------------------

// The values "x", "y", "z" of Node.
void LoadVectorFromXml(TXmlNode Node, TVector3d &V);
// The child element Name read as above; ZeroVector when there is none.
void ReadVectorXml(TXmlNode Node, QByteArrayView Name, TVector3d &V);
// Appends a child element Name holding "x", "y", "z".
void WriteVectorXml(TXmlNode Node, QByteArrayView Name, const TVector3d &V);
// "x", "y", "z" (the normal) and "d"; no node gives the plane z = 0.
void LoadPlaneFromXml(TXmlNode Node, TPlane &Plane);
void SavePlaneToXml(TXmlNode Node, const TPlane &Plane);

// --- structured binary document nodes ------------------------------------------

// The Doubles "x", "y", "z" of Node (ZeroVector for no node).
void LoadVectorFromXBS(const TXBSNode *Node, TVector3d &V);
void SaveVectorToXBS(TXBSNode *Node, const TVector3d &V);
// The child Name read as above; ZeroVector (or Default) when it is missing.
void ReadVectorXBS(const TXBSNode *Node, QByteArrayView Name, TVector3d &V);
void ReadVectorXBSDef(const TXBSNode *Node, QByteArrayView Name, const TVector3d &Default, TVector3d &V);
// Appends a child Name holding "x", "y", "z"; the Def form writes nothing when
// V equals Default within GeomAccuracy.
void WriteVectorXBS(TXBSNode *Node, QByteArrayView Name, const TVector3d &V);
void WriteVectorXBSDef(TXBSNode *Node, QByteArrayView Name, const TVector3d &V, const TVector3d &Default);
// The Doubles "x", "y", "z", "d" of Node.
void LoadPlaneFromXBS(const TXBSNode *Node, TPlane &Plane);
// Appends a child Name (unnamed when Name is empty) holding "x", "y", "z", "d".
void WritePlaneXBS(TXBSNode *Node, QByteArrayView Name, const TPlane &Plane);
// The child Name with "x", "y", "z" (imaginary part) and "q" (real part);
// IdentityQuaternion when it is missing.
void ReadQuaternionXBS(const TXBSNode *Node, QByteArrayView Name, TQuaternion &Q);
void WriteQuaternionXBS(TXBSNode *Node, QByteArrayView Name, const TQuaternion &Q);
// The child Name's raw data: the 16 Doubles, row after row, little-endian.
// IdentityMatrix when the child is missing; data of another size than 128
// bytes raises EReadError "Invalid data size" and leaves M unchanged.
void ReadMatrixXBS(const TXBSNode *Node, QByteArrayView Name, TMatrix4 &M);
void WriteMatrixXBS(TXBSNode *Node, QByteArrayView Name, const TMatrix4 &M);

// --- values read from damaged or hostile files ------------------------------------

// A stored value that is no finite number reads as Default: one NaN would
// void every box, picture and build it reaches.
double StoredFinite(double Value, double Default) noexcept;
TVector3d StoredFinite(const TVector3d &Value, const TVector3d &Default) noexcept;
// A stored value out of Min..Max is clamped into it; one that is no finite
// number reads as Min.
double StoredInRange(double Value, double Min, double Max) noexcept;
// A stored rotation normalised; a zero or non-finite one is no rotation. One
// within 1e-9 of unit length is kept bit for bit, so that reading and writing
// again gives the bytes read.
TQuaternion StoredRotation(const TQuaternion &Q) noexcept;

// --- byte streams (little-endian); short input raises EReadError -------------------

uint8_t ReadStreamByte(TStream &Stream);
void WriteStreamByte(TStream &Stream, uint8_t Value);
int32_t ReadStreamInt(TStream &Stream);
void WriteStreamInt(TStream &Stream, int32_t Value);
// The 24 bytes of x, y, z.
TVector3d ReadStreamVector(TStream &Stream);
void WriteStreamVector(TStream &Stream, const TVector3d &V);
// A 32-bit count n, then n UTF-16LE code units; a count of 0 or less is the
// empty text.
QString ReadStreamString(TStream &Stream);
void WriteStreamString(TStream &Stream, const QString &S);
