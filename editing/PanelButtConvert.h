// Edge-band materials turned into a panel's band records, and the sections of
// the grooves that edge treatments cut along a band. Sections are drawn with x
// out of the panel edge and y across the panel's thickness; the panel editor's
// band tool and the door pages' band chooser both go through ConvertButt.
// Main thread (fragments are read through the thread's drafting state, the
// groove document is the program settings' one).
#pragma once

#include "core/CutParameters.h"
#include "geometry/Geometry2D.h"

class IButtMaterial;
class T2DElemList;
class TCutEdgeDocument;
class TFurnButt;
class TFurnPanel;

// Rewrites AButt from the material Src:
//   - name, thickness, sign, width, overhang, allowance; clipped unless the
//     material is marked not to clip (bcmNotClip); its profile and groove
//     dropped; Tag 999999 (after every band already ordered) and Checked;
//   - the edging's fragment, when the material names one and it reads with
//     at least one element, as the band's profile;
//   - tape or sheet;
//   - the groove of the material's cut, when the groove document (reloaded
//     first) has a kind of that name: its name, sign and section;
//   - with a panel, both sections placed at the banded face: a front-face
//     band's groove mirrored across x and both moved up to HighZ; otherwise
//     the profile mirrored and both moved to LowZ.
// Panel may be null: the sections then stay at y = 0, and a cut whose
// section needs the panel's thickness keeps its name and sign with no section.
// CutDoc: the groove document; null takes the program settings' one (none
// without settings: no groove).
void ConvertButt(TFurnButt &AButt, const IButtMaterial &Src, TFurnPanel *Panel, TCutEdgeDocument *CutDoc = nullptr);

// Appends the section of the cut kind Params to Profile; true when Profile
// then holds elements. Offset widens the section beyond the panel's faces
// and edge. Panel may be null: the kinds that need the panel's thickness
// (ctFlatFaceA, ctRounding) add nothing then.
bool MakeCutProfile(const TCutParams &Params, const TFurnPanel *Panel, double Offset, T2DElemList &Profile);

// The closed section of a chamfer of run L2 along x and rise L1 along y,
// widened by Offset.
void MakeFlatFaceProfile(T2DElemList &Profile, double L2, double L1, double Offset);

// The closed section of a rounding of Radius on a panel of Thickness, widened
// by Offset.
void MakeRoundingProfile(T2DElemList &Profile, double Radius, double Offset, double Thickness);

// Rounds the corner at Pos of the first two lines of Contour that end there
// with an arc of Rad appended to Contour, trimming both lines to it. False,
// with Contour as it was, when there are no two such lines, they are
// parallel, or the arc does not touch both within their lengths; false also
// when a trimmed line is left shorter than GeomAccuracy (the arc and the
// trimmed lines then stay).
bool MakeRoundingContour(T2DElemList &Contour, const T2DPoint &Pos, double Rad);
