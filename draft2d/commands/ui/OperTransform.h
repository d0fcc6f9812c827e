// The transform of the selection buffer that the move, turn, mirror, copy
// and paste steps share: a preview drawn with the not-xor pen (drawing it
// twice removes it) and a commit that adds the transformed copies to each
// element's own layer, one undo step each, stamped with the current group.
#pragma once

#include "draft2d/model/gprdat.h"

class TOtkat;
class TRubberCopies;

// The transform in hand: turned by A about B, scaled by M, B moved to T.
struct TOperTransform
{
    double A = 0;
    double M = 1;
    Pnt T;
    Pnt B;
};

// The main thread's transform of the running step routine.
TOperTransform &OperTransform();

// Mode 0: the preview of the selection buffer (nothing when it is empty),
// through the command's rubber image when it keeps one.
void OperPreview(const TOperTransform &X, TRubberCopies *Rubber = nullptr);
// Mode 1: the copies added, each recorded as one undo step of the current
// group. Renumber: the fasteners of legacy panels in the buffer take new
// numbers first (copies; a move keeps them). First and Last: the undo steps
// it recorded (Last < First when none).
void OperCommit(const TOperTransform &X, bool Renumber, int *First = nullptr, int *Last = nullptr);
// A new undo group of the current sheet; null when there is no sheet.
TOtkat *OperNewGroup();
// The cursor snapped orthogonally to Base when the ortho mode is on and the
// automatic binding is off.
Pnt OperOrthoCursor(const Pnt &Base);
bool OperAutoBinding();
