// The geometry of edited dimensions that does not depend on the editor: the
// 15-degree snap of a dragged dimension-line point, the rebuild of a
// dimension from a common base, the dimensions sharing one dimension line,
// and the arc of an angular dimension between two lines. They work on the
// dimension working state (KomPoints, RazmRecord, the Razm* flags) as the
// builders of RazmPlace do: final mode adds to OutBufer, preview mode draws
// rubber and adds nothing. The sheet dimension drawer uses them too.
#pragma once

#include "draft2d/model/gprdat.h"

// With a the direction P->Q in whole degrees: within 15 degrees of the
// vertical Q takes P's x, within 15 degrees of the horizontal P's y.
void RazmOrthoSnap(const Pnt &P, Pnt &Q);

// The three lines of a dimension from a common base (sub-type 4) from P1,
// P2, P3 and, for an existing dimension (rrLine's npr not 0), its current
// lines rrExt1, rrExt2 and rrLine.
void MoveLinearRazmLine(bool Final);

// One dimension of a chain sharing a dimension line (the common line in
// rrText3's segment, the run direction as signs in rrExt1's point, the last
// extension line in rrExt2) from P1, P2 and P3. False when nothing was
// built: P1 on the line P2P3, or the new end against the run direction.
bool BuildFastRazmLines(bool Final, int Type1, int Type2);

// The crossing of the lines through A and B; false for parallel lines.
bool RazmLinesCrossing(const LIN &A, const LIN &B, Pnt &V);

// The arc of a two-line angular dimension about the crossing V (KomPoints 4)
// of the extension lines rrExt1 and rrExt2 (their line types in tl) through
// the cursor C (KomPoints 3): the sector holding C (SmallArc) or the rest of
// the circle. Preview draws rubber; final adds both extension lines and the
// arc (its index in rrLine.adres) and computes the angle. The arc is left in
// rrLine.D, the extension lines as built in rrExt1.L and rrExt2.L.
void BuildAngleRazmArc(bool Final, bool SmallArc);

// The arc about the centre rrLine.O of an angular dimension of sub-type 1
// from the cursor (KomPoints 3) to the nearer crossing of its circle with
// the extension line rrExt1 (none when rrExt1's npr is 0).
void BuildArcRazmLines(bool Final);

// A rubber arc as short chords.
void DrawRubberDuga(const DUGA &D);

// Step 3 of placing a radius dimension, which the radius edit uses to put
// its leader and text again: the leader from the circle point rrLine.pl to
// the far end of rrLine's segment, with a break for kind 4 when it is long
// enough (a third of it plus the text length within it), the radius line
// element rrLine.adres becoming its first piece, a line towards the centre
// when RazmToCentre asks for one, and the texts.
void PlaceRadiusRazmStep(int Step);

// The text of an angular dimension along its arc (rrLine.D, its element
// rrLine.adres) towards the text point KomPoints 5: its direction made to
// read from left to right or from bottom to top; a direction in the
// forbidden zone (90..120 or 270..300 degrees, ends excluded) refused with
// RazmOnShelf set and false returned. Final: the arc replaced (lengthened
// to reach a text beyond its ends) and the texts added, or, on a shelf, the
// shelf start put at the arc's middle. Preview: rubber frames and arc.
bool PlaceAngleRazmText(bool Final);
// The text direction in whole degrees of a text at the angle A (radians)
// about the arc's centre, and whether it lies in the forbidden zone.
int AngleRazmTextDirection(double A, bool &Forbidden);
