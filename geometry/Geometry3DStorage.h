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
