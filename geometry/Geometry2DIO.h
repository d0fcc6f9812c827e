// The three stored forms of element lists: child elements of an XML node
// (model XML), typed values of a tagged stream, and the raw data of one node
// of a structured binary document. Bodies, 3D contours, panels, grooves, edge
// cuts and holes keep their outlines in these forms, so every byte and key
// below is a file format.
//
// Kind codes of the two binary forms (one byte): 16 line, 17 circle with Dir
// false, 18 arc, 19 ellipse (Dir not stored), 20 circle with Dir true,
// 32 nested list. Any other code ends the reading of a list.
//
// The readers create the elements and append them to List, which is expected
// to own its elements.
#pragma once

#include "platform/NativeXml.h"

class T2DElemList;
class TExStream;
class TXBSNode;

// Empties List first when Clear; then, with Node present, appends one element
// per child "L" (line), "C" (circle, Dir false) or "A" (arc), in order. Other
// children are passed over; missing values read as 0 (a missing "Dir" as false).
void LoadElemListFromXml(TXmlNode Node, T2DElemList &List, bool Clear);
// Appends to Node one child per line, arc and circle of List, in order.
// Ellipses, nested lists and colours have no XML form.
void SaveElemListToXml(TXmlNode Node, const T2DElemList &List);

// Empties List first when Clear, then reads the stream form and appends the
// elements. Returns 0 when all elements were read, else the number left
// unread from the first code that is no element kind on (the reading stops
// there). Errors of the stream itself (truncated data, a wrong value type)
// pass through as its exceptions; the elements read before stay appended.
int ReadElemListFromStream(TExStream &Stream, T2DElemList &List, bool Clear);
// Colours are not stored in the stream form.
void WriteElemListToStream(TExStream &Stream, const T2DElemList &List);

// Writes the binary form of List as the node's raw data (replacing its value
// and data). Colours are stored for the top-level elements when any element
// at any depth has a colour of its own.
void SaveElemListToXBS(TXBSNode *Node, const T2DElemList &List);
// Empties List first when Clear; then, when Node is present and its data is
// longer than 4 bytes, reads the binary form and appends the elements. A code
// that is no element kind ends the reading of its list; data that ends in the
// middle of an element ends the reading there: the complete elements before
// it stay, a nested list cut inside is dropped whole.
void LoadElemListFromXBS(const TXBSNode *Node, T2DElemList &List, bool Clear);
