#include "editing/PanelButtConvert.h"

#include "core/MaterialDB.h"
#include "core/VorParams.h"
#include "draft2d/model/ElemListConv.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <numbers>

namespace {

// Bands converted here are ordered after every band the user has numbered.
constexpr int NewButtTag = 999999;

constexpr T2DMatrix MirrorX = Make2DScale(1, -1);

// A fragment read into a list of its own; null when it does not read or is
// empty, so that a broken file never leaves a half profile behind.
std::unique_ptr<T2DElemList> ReadFragment(const QString &FileName)
{
    auto list = std::make_unique<T2DElemList>();
    if (!FragmentToElemList(FileName, *list, false) || list->Count() == 0)
        return nullptr;
    return list;
}

TCutEdgeDocument *ProgramCutDocument()
{
    if (!VtParams)
        return nullptr;
    TCutEdgeDocument *doc = VtParams->CutEdgeDoc();
    // The user may have edited the kinds since they were read.
    if (!doc->FileName().isEmpty()) {
        try {
            doc->ReOpen();
        } catch (const Exception &) {
            // A file that does not read keeps the kinds read before.
        }
    }
    return doc;
}

} // namespace

void ConvertButt(TFurnButt &AButt, const IButtMaterial &Src, TFurnPanel *Panel, TCutEdgeDocument *CutDoc)
{
    AButt.SetMaterial(Src.Name());
    AButt.SetThickness(Src.Thickness());
    AButt.SetSign(Src.Sign());
    AButt.SetWidth(Src.Width());
    AButt.SetOverhung(Src.Overhung());
    AButt.SetAllowance(Src.Allowance());
    // Only a material marked so is laid on without cutting the panel back:
    // the pages warn of that mode alone, and a band of no stated mode must
    // keep the door's gaps.
    AButt.SetClipPanel(Src.ClipPanel() != bcmNotClip);
    AButt.SetProfile(nullptr);
    AButt.SetCut(nullptr);
    AButt.SetTag(NewButtTag);
    AButt.SetChecked(true);

    if (!Src.Edging().isEmpty())
        AButt.SetProfile(ReadFragment(Src.Edging()));
    AButt.SetButtType(Src.IsTape() ? fbtTape : fbtSheet);

    bool hasCut = false;
    if (!Src.CutName().isEmpty()) {
        TCutEdgeDocument *doc = CutDoc ? CutDoc : ProgramCutDocument();
        const TCutParams *kind = doc ? doc->Cuts()->Find(Src.CutName()) : nullptr;
        if (kind) {
            TFurnCut *cut = AButt.Cut();
            cut->SetName(kind->FName);
            cut->SetSign(kind->FSign);
            MakeCutProfile(*kind, Panel, 0, cut->Contour());
            hasCut = true;
        }
    }

    if (!Panel)
        return;
    T2DElemList *profile = AButt.Profile();
    T2DElemList *groove = hasCut ? &AButt.Cut()->Contour() : nullptr;
    double face = Panel->LowZ();
    if (AButt.FrontFace()) {
        if (groove)
            groove->Transform(MirrorX);
        face = Panel->HighZ();
    } else if (profile) {
        profile->Transform(MirrorX);
    }
    for (T2DElemList *section : {profile, groove})
        if (section)
            section->Move(T2DPoint{0, face});
}

bool MakeCutProfile(const TCutParams &Params, const TFurnPanel *Panel, double Offset, T2DElemList &Profile)
{
    const double tanAngle = std::tan(Params.FAngle * std::numbers::pi / 180);
    switch (Params.FCutType) {
    case ctQuarter:
        Profile.AddRectangle(-Offset, 0, Params.FWidth, Params.FDepth);
        break;
    case ctRectangle:
        Profile.AddRectangle(Params.FOffset, Params.FDepth, Params.FOffset + Params.FWidth, 0);
        break;
    case ctButtEnd:
        Profile.AddRectangle(Params.FDepth, Params.FOffset + Params.FWidth, -Offset, Params.FOffset);
        break;
    case ctFlatFaceA:
        // Chamfers the whole thickness: without a panel there is none to take.
        if (Panel) {
            const double l1 = Panel->HighZ() - Panel->LowZ();
            MakeFlatFaceProfile(Profile, tanAngle * l1, l1, Offset);
        }
        break;
    case ctFlatFaceLA:
        MakeFlatFaceProfile(Profile, tanAngle * Params.FOffset, Params.FOffset, Offset);
        break;
    case ctFlatFaceLL:
        MakeFlatFaceProfile(Profile, Params.FOffset2, Params.FOffset, Offset);
        break;
    case ctRounding:
        if (Panel)
            MakeRoundingProfile(Profile, Params.FRadius, Offset, Panel->Thickness());
        break;
    case ctFreeForm:
        if (!Params.FFragment.isEmpty()) {
            if (std::unique_ptr<T2DElemList> drawn = ReadFragment(Params.FFragment)) {
                drawn->Transform(MirrorX);
                Profile.AddList(*drawn, true);
            }
        }
        break;
    case ctNone:
    case ctPocket:
    case ctFreeFormDepth:
        break;
    }
    return Profile.Count() > 0;
}

void MakeFlatFaceProfile(T2DElemList &Profile, double L2, double L1, double Offset)
{
    const bool widened = Offset > GeomAccuracy;
    Profile.AddLine(-Offset, -Offset, -Offset, L1);
    if (widened)
        Profile.AddLine(-Offset, L1, 0, L1);
    Profile.AddLine(0, L1, L2, 0);
    if (widened)
        Profile.AddLine(L2, 0, L2, -Offset);
    Profile.AddLine(L2, widened ? -Offset : 0, -Offset, -Offset);
}

void MakeRoundingProfile(T2DElemList &Profile, double Radius, double Offset, double Thickness)
{
    const double r = Radius, o = Offset, t = Thickness;
    // A radius larger than the thickness rounds only part of the quarter.
    const double c = t + GeomAccuracy >= r ? r : std::sqrt(2 * r * t - t * t);
    const double h = t <= r ? t : r;
    const bool widened = o > GeomAccuracy;
    Profile.AddLine(-o, -o, c, -o);
    if (widened)
        Profile.AddLine(c, -o, c, 0);
    Profile.AddArc(T2DPoint{c, 0}, T2DPoint{0, h}, T2DPoint{c, r}, false);
    if (widened)
        Profile.AddLine(0, h, -o, h);
    Profile.AddLine(-o, h, -o, -o);
}

bool MakeRoundingContour(T2DElemList &Contour, const T2DPoint &Pos, double Rad)
{
    T2DLine *lines[2] = {nullptr, nullptr};
    int found = 0;
    for (T2DElement *e : Contour) {
        if (!e->IsLine())
            continue;
        T2DLine &l = e->AsLine();
        if (Distance2D(l.Pos1, Pos) <= GeomAccuracy || Distance2D(l.Pos2, Pos) <= GeomAccuracy) {
            lines[found++] = &l;
            if (found == 2)
                break;
        }
    }
    if (found < 2)
        return false;

    // Each line's unit normal towards the other line, taken from the other
    // line's end that lies off this one.
    T2DPoint normals[2];
    for (int i = 0; i < 2; ++i) {
        const T2DLine &self = *lines[i];
        const T2DLine &other = *lines[1 - i];
        const T2DPoint dir = self.LineDir();
        bool have = false;
        for (const T2DPoint &p : {other.Pos2, other.Pos1}) {
            const T2DPoint foot = ProjectPointOnLine2D(p, self.Pos1, dir);
            if (Distance2D(foot, p) > GeomAccuracy) {
                normals[i] = Sub2D(p, foot);
                normals[i].Normalize();
                have = true;
                break;
            }
        }
        if (!have)
            return false;
    }

    const T2DPoint a1 = AddScaled2D(lines[0]->Pos1, normals[0], Rad);
    const T2DPoint b1 = AddScaled2D(lines[1]->Pos1, normals[1], Rad);
    T2DPoint centre;
    if (!IntersectLines2D(a1, AddScaled2D(a1, lines[0]->LineDir(), 1), b1, AddScaled2D(b1, lines[1]->LineDir(), 1),
                          centre))
        return false;

    T2DPoint touch[2];
    for (int i = 0; i < 2; ++i)
        touch[i] = ProjectPointOnLine2D(centre, lines[i]->Pos1, lines[i]->LineDir());
    // A radius too large for the lines rounds nothing: no stray arc is left.
    for (int i = 0; i < 2; ++i)
        if (lines[i]->DistanceToPoint(touch[i]) > GeomAccuracy)
            return false;
    T2DArc *arc = Contour.AddArc(touch[0], touch[1], centre, true);
    if (arc->ArcAngle() > std::numbers::pi)
        arc->InvertDir();

    for (int i = 0; i < 2; ++i) {
        T2DLine &l = *lines[i];
        // The arc's tangent at the touching point, in the direction the arc
        // runs on towards the other line: the corner lies that way.
        T2DPoint toCorner = Sub2D(touch[i], centre).PerpCCW();
        if (Dot2D(toCorner, Sub2D(touch[1 - i], touch[i])) < 0)
            toCorner.Invert();
        if (Dot2D(Sub2D(l.Pos1, touch[i]), toCorner) > Dot2D(Sub2D(l.Pos2, touch[i]), toCorner))
            l.Pos1 = touch[i];
        else
            l.Pos2 = touch[i];
    }
    return lines[0]->ObjLength() > GeomAccuracy && lines[1]->ObjLength() > GeomAccuracy;
}
