#include "doors/DoorsFurnRailOpen.h"

#include "core/Localization.h"
#include "doors/DoorsClasses.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsRailOpen.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/ObjectList3D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The depth of a door whose design gives none.
constexpr double DefaultDoorDepth = 16;
// The shortest side a hinged door is built with.
constexpr double MinDoorSide = 1;

// Values within the geometric tolerance count as zero, so a rounding remainder in an angle or a
// step does not switch on a special case.
bool NonZero(double V) noexcept
{
    return std::fabs(V) >= GeomAccuracy;
}

// A side is covered by the door unless it reaches in front of the door's rear.
bool ReachesInFront(const TFurnDrNicheSide &Side, double DoorRear)
{
    // The tolerance lets a side that ends flush with the door's rear plane still count as covered.
    return TFurnDrNiche::ObjGabs(Side).Max.z > DoorRear + GeomAccuracy;
}

// One edge of a door box for a lock: a segment and the outward direction of
// the edge (right 0, top π/2, left π, bottom 3π/2).
struct TLockLine
{
    // The order of the two points matters: offsets along the edge are measured from Start towards
    // End.
    TVector3d Start, End;
    // In radians. MakeCastles compares it with multiples of π/2 to find the niche side beyond the
    // edge, so other values would match no side.
    double Angle = 0;

    TVector3d Dir() const { return (End - Start).NormalizeVec(); }
};

// F tells that the door is hung on its left or top side, so that its free edge is the right or
// bottom one. The default case gives this free edge. The two other cases give an edge running from
// the free edge to the hinge side, so an offset from Start is a distance from the free edge. The
// segments lie in the rear plane of the box.
TLockLine LockLine(const TRange3d &G, bool Horizontal, bool F, TRailParamsOpen::TRailParamsOpenCastleSetupType S)
{
    const double x0 = G.Min.x, x1 = G.Max.x, y0 = G.Min.y, y1 = G.Max.y, z = G.Min.z;
    auto line = [z](double ax, double ay, double bx, double by, double angle) {
        return TLockLine{{ax, ay, z}, {bx, by, z}, angle};
    };
    // Hinge axis upright. With F set and a box from (0, 0) to (500, 2000), the default case is the
    // right edge from (500, 2000) down to (500, 0), and cstLeftTop is the top edge from (500,
    // 2000) to (0, 2000).
    if (!Horizontal) {
        switch (S) {
        case TRailParamsOpen::cstLeftTop: return F ? line(x1, y1, x0, y1, HalfPi) : line(x0, y1, x1, y1, HalfPi);
        case TRailParamsOpen::cstRightBottom:
            return F ? line(x1, y0, x0, y0, 3 * HalfPi) : line(x0, y0, x1, y0, 3 * HalfPi);
        default: return F ? line(x1, y1, x1, y0, 0) : line(x0, y1, x0, y0, Pi);
        }
    }
    // Hinge axis level. With F set the door hangs at the top, so the left and right edges start at
    // the bottom, where the door opens.
    switch (S) {
    case TRailParamsOpen::cstLeftTop: return F ? line(x0, y0, x0, y1, Pi) : line(x0, y1, x0, y0, Pi);
    case TRailParamsOpen::cstRightBottom: return F ? line(x1, y0, x1, y1, 0) : line(x1, y1, x1, y0, 0);
    default: return F ? line(x0, y0, x1, y0, 3 * HalfPi) : line(x0, y1, x1, y1, HalfPi);
    }
}

} // namespace

std::unique_ptr<TFurnDrCustom> TFurnRailOpen::Create()
{
    return std::make_unique<TFurnRailOpen>();
}

TFurnRailOpen::TFurnRailOpen() = default;

TFurnRailOpen::~TFurnRailOpen() = default;

TRailParamsOpen *TFurnRailOpen::Params() const noexcept
{
    return qobject_cast<TRailParamsOpen *>(ParamsBase);
}

TRailParamsOpenSetupType TFurnRailOpen::SideSetupType(const TFurnDrCabinetSideData &AData) const
{
    // The extra angle is tested first because it overrides both the side's own choice and the
    // design's.
    if (NonZero(AData.RailsHingeAddAngle))
        return stAddSide;
    if (AData.OpenSetupType != stFromParams)
        return AData.OpenSetupType;
    const TRailParamsOpen *p = Params();
    // stFromParams hands the choice to the design; without a design the door is taken to lie on
    // the side.
    return p ? p->SetupType : stAddSide;
}

// Reads all four niche sides, so Niche must be set; Make checks this before calling. The result is
// returned and also kept in Gabarits, where MakeDoorBoxes picks it up.
TRange3d TFurnRailOpen::CalcGabarits()
{
    const TRailParamsOpen *p = Params();
    const TRange3d l = TFurnDrNiche::ObjGabs(Niche->Left), r = TFurnDrNiche::ObjGabs(Niche->Right);
    const TRange3d t = TFurnDrNiche::ObjGabs(Niche->Top), b = TFurnDrNiche::ObjGabs(Niche->Bottom);
    TRange3d g{};
    g.Min.x = l.Max.x;
    g.Max.x = r.Min.x;
    g.Min.y = b.Max.y;
    g.Max.y = t.Min.y;
    const bool horizontal = p && p->SetupHorizontal;
    // The box has no depth yet, just the plane at the front of the hinge sides. Of two unequal
    // sides the one further back decides: fronts at 560 and 550 give 550. MakeDoorBoxes adds the
    // depth.
    g.Min.z = g.Max.z = horizontal ? std::min(t.Max.z, b.Max.z) : std::min(l.Max.z, r.Max.z);
    Gabarits = g;
    return g;
}

bool TFurnRailOpen::Make()
{
    const TRailParamsOpen *p = Params();
    if (!p || !Niche)
        throw Exception(QStringLiteral("The hinged door builder has no hinged door design or niche"));
    bool cancel = false;
    // Reports progress and tells whether to go on. Without a progress handler cancel stays false
    // and the build runs through.
    auto step = [&](const char *Text, double Percent) {
        if (OnProgress)
            DoProgress(cancel, TranslateText(Text), Percent);
        return !cancel;
    };
    CalcGabarits();
    if (!step("Создание дверей", 0))
        return false;
    // A refused layout ends the build here, because the following steps index the boxes without
    // checking that there are any.
    if (!MakeDoorBoxes())
        return false;
    if (!step("Создание петель", 25))
        return false;
    MakeHinges();
    if (!step("Создание замков", 50))
        return false;
    MakeCastles();
    if (!step("Создание лифтов", 75))
        return false;
    MakeLifts();
    if (!step("Создание составных частей", 90))
        return false;
    MakeDoorParts();
    if (!step("Дверь создана", 100))
        return false;
    // A preview shows the system with its doors: the stand-in panels stay
    // in the model, named after the design, as the sliding system's do.
    if (ForPreview) {
        // The pointers are kept after a preview, so SetupHandles can still find the first panel
        // through FFirstInModel.
        for (TFurnPanel *panel : {FFirstInModel, FSecondInModel})
            if (panel)
                panel->SetName(ParamsBase->Name());
        return true;
    }
    // The stand-in panels leave the model; the handles still need their size.
    if (FFirstInModel)
        FFirstPanel.reset(static_cast<TFurnPanel *>(FFirstInModel->Detach().release()));
    // Detach hands over ownership, which the T3DPtr member then holds; the cast relies on the
    // object being the panel that MakeDoorBoxes made.
    if (FSecondInModel)
        FSecondPanel.reset(static_cast<TFurnPanel *>(FSecondInModel->Detach().release()));
    // From here the panels are reached through the owning members, so the model pointers are
    // cleared.
    FFirstInModel = FSecondInModel = nullptr;
    return true;
}

// Works in one box w: first its depth range, then its four edges, then the split into two for a
// pair. The boxes are tested for size before panels are created, so a refusal leaves no panel
// behind.
bool TFurnRailOpen::MakeDoorBoxes()
{
    const TRailParamsOpen &p = *Params();
    TFurnDrCabinetData &cab = Niche->CabinetData();
    TRange3d w = Gabarits;

    double d = DefaultDoorDepth;
    // Only panel and combined door designs supply a depth; other designs, or none, keep the
    // default of 16.
    if (ParamsDoor && (ParamsDoor->TypeParams() == TDrParamsCustom::dptDoorPanels ||
                       ParamsDoor->TypeParams() == TDrParamsCustom::dptDoorCombo))
        d = ParamsDoor->GetPreviewDepth();

    const bool inside = SideSetupType(cab.LeftTop) == stInside;
    // An inset door has its front set back from the front of the sides, while an overlaid one
    // starts there. With that front at 560, a depth of 16 and SetupParamY 2, the inset door spans
    // 542 to 558 and the overlaid one 560 to 576.
    if (inside) {
        w.Max.z -= p.SetupParamY;
        w.Min.z = w.Max.z - d;
    } else {
        w.Min.z = w.Max.z;
        w.Max.z += d;
    }

    // How far a free edge may spread over a side: its whole thickness when covered, nothing when
    // the door is inset or the side stands in front of the door's rear.
    auto thick = [&](const TFurnDrNicheSide &S) {
        if (inside || ReachesInFront(S, w.Min.z))
            return 0.0;
        return TFurnDrNiche::SidesThickness(S);
    };
    const double tTop = thick(Niche->Top), tBottom = thick(Niche->Bottom);
    const double tLeft = thick(Niche->Left), tRight = thick(Niche->Right);
    // The edge on a hinge side.
    auto o = [&](const TFurnDrNicheSide &S, const TFurnDrCabinetSideData &D) {
        // The lambda returns how far the edge moves inwards from the side's inner face; a negative
        // result moves it outwards, over the side.
        const double r = NonZero(D.RailsHingeAddAngle) ? 0.0 : p.SetupParamX;
        if (!S.Panel() || ReachesInFront(S, w.Min.z))
            return r;
        const double t = TFurnDrNiche::SidesThickness(S);
        // With SetupParamX 2 and a side 16 thick, stAddSide gives -14, so the door covers 14 of
        // the side, and stAddCenter gives -6, which leaves room for a neighbouring door on the
        // same side.
        switch (SideSetupType(D)) {
        case stAddSide: return r - t;
        case stAddCenter: return r - t / 2;
        default: return r;
        }
    };

    const bool horizontal = p.SetupHorizontal;
    // The offsets each side takes, by the caption of their field.
    struct TUsedOffset
    {
        const char *Caption;
        double Value;
    };
    // These lists serve only the refusal message. Hinge edges are missing from them because
    // SetupParamX places those, not one of the offsets.
    std::vector<TUsedOffset> acrossX, acrossY;
    const TUsedOffset left{"Отступ слева", p.OffsLeft}, right{"Отступ справа", p.OffsRight},
        top{"Отступ сверху", p.OffsTop}, bottom{"Отступ снизу", p.OffsBottom},
        gap{"Зазор между дверями", p.OffsDoors};
    if (p.DoubleDoors && horizontal) {
        acrossX = {left, right};
        acrossY = {gap};
    } else if (p.DoubleDoors) {
        acrossX = {gap};
        acrossY = {top, bottom};
    } else if (horizontal) {
        acrossX = {left, right};
        acrossY = {p.LeftTopAxis ? bottom : top};
    } else {
        acrossY = {top, bottom};
        acrossX = {p.LeftTopAxis ? right : left};
    }
    // Hinge edges move by o(). Free edges first move out over the side's thickness and then back
    // by their offset: an inner face at x = 16 with thickness 16 and offset 2 puts the left edge
    // at 2.
    if (p.DoubleDoors && horizontal) {
        w.Max.y -= o(Niche->Top, cab.LeftTop);
        w.Min.y += o(Niche->Bottom, cab.RightBottom);
        w.Min.x = w.Min.x - tLeft + p.OffsLeft;
        w.Max.x = w.Max.x + tRight - p.OffsRight;
    } else if (p.DoubleDoors) {
        w.Min.x += o(Niche->Left, cab.LeftTop);
        w.Max.x -= o(Niche->Right, cab.RightBottom);
        w.Max.y = w.Max.y + tTop - p.OffsTop;
        w.Min.y = w.Min.y - tBottom + p.OffsBottom;
    } else if (horizontal) {
        w.Min.x = w.Min.x - tLeft + p.OffsLeft;
        w.Max.x = w.Max.x + tRight - p.OffsRight;
        // A single door has one hinge edge: the top one when LeftTopAxis is set, else the bottom
        // one. The opposite edge is free and takes its offset.
        if (p.LeftTopAxis) {
            w.Max.y -= o(Niche->Top, cab.LeftTop);
            w.Min.y = w.Min.y - tBottom + p.OffsBottom;
        } else {
            w.Min.y += o(Niche->Bottom, cab.RightBottom);
            w.Max.y = w.Max.y + tTop - p.OffsTop;
        }
    } else {
        w.Max.y = w.Max.y + tTop - p.OffsTop;
        w.Min.y = w.Min.y - tBottom + p.OffsBottom;
        if (p.LeftTopAxis) {
            w.Min.x += o(Niche->Left, cab.LeftTop);
            w.Max.x = w.Max.x + tRight - p.OffsRight;
        } else {
            w.Max.x -= o(Niche->Right, cab.RightBottom);
            w.Min.x = w.Min.x - tLeft + p.OffsLeft;
        }
    }

    TGabaritsDoors &boxes = GabaritsDoors();
    // Boxes of an earlier run are dropped, so that the indexes 0 and 1 belong to this layout.
    boxes.Clear();
    if (p.DoubleDoors && !horizontal) {
        // Both doors get equal widths with the gap between them: a width of 1000 and OffsDoors 4
        // give 498 each, at 0 to 498 and 502 to 1000.
        const double half = (w.Width() - p.OffsDoors) / 2;
        TRange3d a = w, b = w;
        a.Max.x = w.Min.x + half;
        b.Min.x = w.Max.x - half;
        boxes.AddNew(a, false, latDoorLeft);
        boxes.AddNew(b, false, latDoorRight);
    } else if (p.DoubleDoors) {
        // The lower door hangs on the bottom side and opens down, the upper
        // one on the top side and opens up.
        const double half = (w.Height() - p.OffsDoors) / 2;
        TRange3d a = w, b = w;
        a.Max.y = w.Min.y + half;
        b.Min.y = w.Max.y - half;
        boxes.AddNew(a, false, latDoorFlap);
        boxes.AddNew(b, false, latDoorLift);
    } else {
        const TLumetAnimType type = horizontal ? (p.LeftTopAxis ? latDoorLift : latDoorFlap)
                                               : (p.LeftTopAxis ? latDoorLeft : latDoorRight);
        boxes.AddNew(w, false, type);
    }

    // Offsets that leave no room for a door are refused, naming the largest
    // offset across the side too short: a door turned inside out would stand
    // outside the niche.
    bool narrow = w.Max.x - w.Min.x < MinDoorSide, low = w.Max.y - w.Min.y < MinDoorSide;
    // The halves need their own test, as the gap may use up a width that is enough as a whole: 3
    // wide with a gap of 2 leaves 0.5 per door.
    for (int i = 0; i < boxes.Count(); ++i) {
        // Signed: a box turned inside out has a negative side.
        const TRange3d &g = boxes[i]->Gabs;
        narrow = narrow || g.Max.x - g.Min.x < MinDoorSide;
        low = low || g.Max.y - g.Min.y < MinDoorSide;
    }
    if (narrow || low) {
        // When both directions are too short, the width is reported. Equal offsets name the one
        // listed first.
        const std::vector<TUsedOffset> &used = narrow ? acrossX : acrossY;
        const auto largest = std::max_element(used.begin(), used.end(), [](const TUsedOffset &a, const TUsedOffset &b) {
            return a.Value < b.Value;
        });
        // The refusal is recorded only when a list is present; without one the caller learns of it
        // just from the false result.
        if (SetupErrorList && largest != used.end())
            SetupErrorList
                ->AddNew(TranslateFormat("Отступы от габаритов не оставляют места для дверей в нише %s × %s мм: "
                                         "проверьте \"%s\".",
                                         QString::number(Gabarits.Width()), QString::number(Gabarits.Height()),
                                         TranslateText(largest->Caption)),
                         nullptr, nullptr, true)
                ->Refused = true;
        // Cleared so that no later reader takes the rejected boxes for doors.
        boxes.Clear();
        return false;
    }

    // These panels supply the position and thickness the hinge step works from.
    FFirstInModel = CreatePanelFromBox(boxes[0]->Gabs);
    FFirstInModel->Build();
    if (boxes.Count() > 1) {
        FSecondInModel = CreatePanelFromBox(boxes[1]->Gabs);
        FSecondInModel->Build();
    }
    return true;
}

// Picks a count from the door's length, limits it to what fits, then spreads the hinges between
// the margins. With length 2000, margins of 100, step 32 and count 4, the even spacing of 600
// becomes 576 (18 steps), and the spare 72 is shared between the ends: 136, 712, 1288, 1864.
std::vector<double> TFurnRailOpen::HingePlaces(double ADoorLength, const TFurnDrCabinetSideData &AData) const
{
    const TRailParamsOpen &p = *Params();
    std::vector<double> places;
    // The step is a divisor below, so a zero step ends here with no hinges, even when the margins
    // are fixed.
    if (!NonZero(p.HingeStep))
        return places;
    const double start = p.HingeOffsEnd + AData.HingeOffsetEnd;
    const double end = ADoorLength - (p.HingeOffsEnd + AData.HingeOffsetStart);
    const double mid = (start + end) / 2;
    const double l = end - start;
    // The size limits are inclusive: a door exactly DoorHeightSize1 long still takes the first
    // count. MaxHingesPerDoor caps whichever count is chosen.
    int n = std::min(ADoorLength <= p.DoorHeightSize1   ? p.DoorHeightHingeCount1
                     : ADoorLength <= p.DoorHeightSize2 ? p.DoorHeightHingeCount2
                                                        : p.DoorHeightHingeCount3,
                     MaxHingesPerDoor);
    // As many as the step allows; compared as a number, as a step far below
    // a millimetre allows more than an integer holds.
    if (const double fit = std::trunc(l / p.HingeStep) + 1; !p.HingeOffsFixed && l >= 0 && fit < n)
        n = fit < 1 ? 0 : int(fit);
    // A door too short for its margins, or a count of none, gets no hinges.
    if (n < 1 || l < 0)
        return places;
    // A single hinge goes to the middle; this case also keeps n - 1 from being zero in the
    // division below.
    if (n == 1) {
        places.push_back(mid);
    } else {
        double s = l / (n - 1);
        double first = start;
        // With HingeOffsFixed the outer hinges stay exactly on the margins and the spacing need
        // not be a multiple of the step. Otherwise it is rounded down to whole steps; the limit on
        // n above ensures at least one step remains.
        if (!p.HingeOffsFixed) {
            s = std::trunc(s / p.HingeStep) * p.HingeStep;
            first = start + (l - (n - 1) * s) / 2;
        }
        for (int i = 0; i < n; ++i)
            places.push_back(first + i * s);
    }
    // Each hinge shifts by HingeOffs to whichever side ends nearer the middle. With the middle at
    // 1000 and HingeOffs 10, 136 becomes 146 and 1864 becomes 1854; a hinge at 1000 is a tie,
    // which the tolerance settles as 1010.
    if (AData.OffsetHinges)
        for (double &v : places)
            v = std::fabs(v + p.HingeOffs - mid) < std::fabs(v - p.HingeOffs - mid) + GeomAccuracy ? v + p.HingeOffs
                                                                                                  : v - p.HingeOffs;
    return places;
}

TFurnPanel *TFurnRailOpen::AngledSide(TFurnPanel *ASide, const TFurnDrCabinetSideData &AData, TNicheEdge AEdge,
                                      std::vector<TFurnPanel *> &AMade) const
{
    if (!ASide || !NonZero(AData.RailsHingeAddAngle) || !ASide->Owner())
        return ASide;
    // The real side stands at the extra angle beside the niche's side: a
    // copy moved out by its thickness and turned about its edge at the front.
    auto *side = static_cast<TFurnPanel *>(ASide->Owner()->Add(ASide->Clone()));
    // Listed so that MakeHinges can free the copy; the niche's own side is not put in this list.
    AMade.push_back(side);
    side->Build();
    const double t = ASide->Thickness();
    // The design holds the angle in degrees, the rotation takes radians.
    const double a = AData.RailsHingeAddAngle * Pi / 180;
    const double off = AData.HingeAddOffset;
    TVector3d pos = side->Position();
    switch (AEdge) {
    case neLeft: pos.x -= t; break;
    case neRight: pos.x += t; break;
    case neTop: pos.y += t; break;
    case neBottom: pos.y -= t; break;
    }
    side->SetPosition(pos);
    // Measured after the move, because the pivots below are points in world coordinates on the
    // copy's new place.
    const TRange3d b = WorldBoxOf(side);
    // The pivot is the front edge of the face towards the opening. Opposite sides turn with
    // opposite signs, so equal angles give mirrored positions.
    switch (AEdge) {
    case neLeft: side->Rotate(b.Max, TVector3d(0, 1, 0), a); break;
    case neRight: side->Rotate(TVector3d(b.Min.x, b.Max.y, b.Max.z), TVector3d(0, 1, 0), -a); break;
    case neTop: side->Rotate(TVector3d(b.Max.x, b.Min.y, b.Max.z), TVector3d(1, 0, 0), a); break;
    case neBottom: side->Rotate(b.Max, TVector3d(1, 0, 0), -a); break;
    }
    // Turning about a point on the edge can shift the panel's position, so it is read again before
    // the extra offset moves the side further out.
    pos = side->Position();
    switch (AEdge) {
    case neLeft: pos.x -= off; break;
    case neRight: pos.x += off; break;
    case neTop: pos.y += off; break;
    case neBottom: pos.y -= off; break;
    }
    side->SetPosition(pos);
    side->Build();
    return side;
}

// Pairs each door with the side it hangs on. cab.LeftTop and cab.RightBottom stand for left and
// right or for top and bottom, depending on SetupHorizontal.
void TFurnRailOpen::MakeHinges()
{
    const TRailParamsOpen &p = *Params();
    const TFurnDrCabinetData &cab = Niche->CabinetData();
    const TGabaritsDoors &boxes = GabaritsDoors();
    std::vector<TFurnPanel *> made;
    const bool horizontal = p.SetupHorizontal;
    TFurnPanel *leftTop = AngledSide(horizontal ? Niche->Top.Panel() : Niche->Left.Panel(), cab.LeftTop,
                                     horizontal ? neTop : neLeft, made);
    TFurnPanel *rightBottom = AngledSide(horizontal ? Niche->Bottom.Panel() : Niche->Right.Panel(), cab.RightBottom,
                                         horizontal ? neBottom : neRight, made);
    // Here the order is crossed: box 0 is the lower door, which hangs on the bottom side, the
    // second of the two sides.
    if (p.DoubleDoors && horizontal) {
        // The lower door on the bottom side, the upper on the top side.
        MakeDoorHinges(FFirstInModel, rightBottom, cab.RightBottom, *boxes[0]);
        MakeDoorHinges(FSecondInModel, leftTop, cab.LeftTop, *boxes[1]);
    } else if (p.DoubleDoors) {
        MakeDoorHinges(FFirstInModel, leftTop, cab.LeftTop, *boxes[0]);
        MakeDoorHinges(FSecondInModel, rightBottom, cab.RightBottom, *boxes[1]);
    } else if (p.LeftTopAxis) {
        MakeDoorHinges(FFirstInModel, leftTop, cab.LeftTop, *boxes[0]);
    } else {
        MakeDoorHinges(FFirstInModel, rightBottom, cab.RightBottom, *boxes[0]);
    }
    // The turned copies only help to place the hinges and must not remain in the model.
    for (TFurnPanel *side : made)
        side->Free();
}

// Builds one hinge, places it on the line where door and side meet, then puts a clone at each
// distance from HingePlaces. A missing panel, side or hinge design simply means no hinges for that
// door.
void TFurnRailOpen::MakeDoorHinges(TFurnPanel *APanel, TFurnPanel *ASide, const TFurnDrCabinetSideData &AData,
                                   const TGabaritsDoor &ABox)
{
    const TRailParamsOpen &p = *Params();
    if (!APanel || !ASide)
        return;
    THingeFastener *desc = AData.SetupSecondHinge ? p.HingeSecond() : p.Hinge();
    if (!desc)
        return;
    const bool horizontal = p.SetupHorizontal;
    // Hinges run along the hinge axis: the width for doors hung at the top or bottom, the height
    // for the others.
    const std::vector<double> places =
        HingePlaces(horizontal ? ABox.Gabs.Width() : ABox.Gabs.Height(), AData);
    if (places.empty())
        return;

    // The description is set up on a copy: the design stays as it was.
    std::unique_ptr<THingeFastener> hinge = OwnedAs<THingeFastener>(desc->MakeCopy());
    const double sideThickness = ASide->Thickness();
    hinge->SetThickness1(sideThickness);
    hinge->SetThickness2(APanel->Thickness());
    const TRange3d pb = WorldBoxOf(APanel), sb = WorldBoxOf(ASide);
    double offset = p.SetupParamX;
    // True when the door lies in front of the side rather than beside it. The part of the side it
    // covers is then taken off, as in the layout of the boxes: SetupParamX 2 on a side 16 thick
    // gives -14 for stAddSide.
    if (!(pb.Min.z + GeomAccuracy < sb.Max.z) && !NonZero(AData.RailsHingeAddAngle)) {
        switch (SideSetupType(AData)) {
        case stAddSide: offset = p.SetupParamX - sideThickness; break;
        case stAddCenter: offset = p.SetupParamX - sideThickness / 2; break;
        default: break;
        }
    }
    hinge->SetHingeOffset(-offset - AData.HingeAddOffset);
    // A plain side meets the door at a right angle; an extra angle of 30 degrees makes it 120.
    hinge->SetInterfacialAngle(AData.RailsHingeAddAngle * Pi / 180 + HalfPi);

    T3DPtr<TFastener> made = hinge->MakeFastener(Designer());
    if (!made)
        return;
    // The hinge stands where the door's back face meets the side's face
    // towards the door.
    const TPlane a = MakePlane(APanel->NObjectToGlobal({0, 0, -1}), APanel->ObjectToGlobal({0, 0, 0}));
    // The door's centre in the side's own coordinates. The sign of its z tells which of the side's
    // two faces looks towards the door, whichever way the side panel is turned.
    const TVector3d c = ASide->GlobalToObject(APanel->ObjectToGlobal(
        {(pb.Max.x - pb.Min.x) / 2, (pb.Max.y - pb.Min.y) / 2, APanel->Thickness() / 2}));
    const TPlane b = c.z < 0 ? MakePlane(ASide->NObjectToGlobal({0, 0, -1}), ASide->ObjectToGlobal({0, 0, 0}))
                             : MakePlane(ASide->NObjectToGlobal({0, 0, 1}),
                                         ASide->ObjectToGlobal({0, 0, sideThickness}));
    TVector3d dir, point;
    // Parallel planes have no common line to put a hinge on, so none are placed.
    if (!PlanesIntersection(a, b, dir, point))
        return;
    // The hinge is turned to follow the line where the planes meet and the side's face normal, so
    // it also fits a side at an extra angle.
    made->SetRotMatrix(MakeBasisMatrix(VectorCross(a.N, b.N).NormalizeVec(), b.N));
    made->SetPosition(point);
    made->Build();

    const TRange3d &g = ABox.Gabs;
    // Only clones enter the model. Each keeps the common point in two coordinates and replaces the
    // one along the edge, counted from the lower end of the box.
    for (double v : places) {
        auto *h = static_cast<TFastener *>(FOwner->Add(made->Clone()));
        if (horizontal)
            h->SetPositionX(g.Min.x + v);
        else
            h->SetPositionY(g.Min.y + v);
    }
}

// Places the key lock on one door and, for a pair, latches on the other. Each spot starts as an
// edge segment from LockLine, is moved to the niche side when there is one, and then gets a plate
// and a lock.
void TFurnRailOpen::MakeCastles()
{
    const TRailParamsOpen &p = *Params();
    const TGabaritsDoors &boxes = GabaritsDoors();
    const bool pair = p.DoubleDoors && boxes.Count() > 1;
    const bool horizontal = p.SetupHorizontal;
    // Both doors of a pair share the same depth, so the rear plane of the first box serves all
    // locks and plates.
    const double z = boxes[0]->Gabs.Min.z;

    // The segment moved onto the face of the niche side beyond its edge.
    auto onSide = [&](TLockLine &L) {
        // Only the coordinate across the edge changes, so distances along the edge stay as they
        // were. If the niche side is not assigned, the segment stays on the door's own edge.
        const double eps = GeomAccuracy;
        if (std::fabs(L.Angle - HalfPi) < eps && Niche->Top.Assigned())
            L.Start.y = L.End.y = TFurnDrNiche::ObjGabs(Niche->Top).Min.y;
        else if (std::fabs(L.Angle - 3 * HalfPi) < eps && Niche->Bottom.Assigned())
            L.Start.y = L.End.y = TFurnDrNiche::ObjGabs(Niche->Bottom).Max.y;
        else if (std::fabs(L.Angle - Pi) < eps && Niche->Left.Assigned())
            L.Start.x = L.End.x = TFurnDrNiche::ObjGabs(Niche->Left).Max.x;
        else if (std::fabs(L.Angle) < eps && Niche->Right.Assigned())
            L.Start.x = L.End.x = TFurnDrNiche::ObjGabs(Niche->Right).Min.x;
    };
    auto place = [&](TParamFurnCustom *Desc, const TVector3d &At, double Angle) -> TFurnBlock * {
        T3DPtr<TFurnBlock> made = Desc->MakeFurn(Designer());
        if (!made)
            return nullptr;
        TFurnBlock *b = FOwner->Add(std::move(made));
        b->SetPosition({At.x, At.y, z});
        b->RotateZ(Angle);
        return b;
    };
    // The plate at Q, then the lock set back from it by the larger of the
    // set-back and what the lock's depth asks.
    auto lockWithPlate = [&](TParamFurnCustomCastle *Lock, TParamFurnPlank *Plate, const TLockLine &L, TVector3d Q) {
        if (Plate) {
            place(Plate, Q, L.Angle);
            const double back = std::max(p.CastleZ + Plate->L, Lock->Z2 - Lock->Z1 + Plate->S2);
            // Adding π reverses the outward direction, so the lock moves into the door: for the
            // right edge, angle 0, its x gets smaller.
            Q = Q + TVector3d(std::cos(L.Angle + Pi), std::sin(L.Angle + Pi), 0) * back;
        }
        place(Lock, Q, L.Angle);
    };

    if (p.CastleSetup && p.Castle()) {
        // The left door is box 0 but the top door is box 1, so the same setting picks opposite
        // indexes for the two directions. A single door is box 0.
        const int door = !pair ? 0 : horizontal ? (p.CastleSetupOnLeftTopDoor ? 1 : 0)
                                                : (p.CastleSetupOnLeftTopDoor ? 0 : 1);
        const bool f = pair ? p.CastleSetupOnLeftTopDoor : p.LeftTopAxis;
        // On the edge between two doors there is no niche side to move to, so the lock stays on
        // the door's edge and gets no plate.
        const bool meeting = pair && p.CastleSetupType == TRailParamsOpen::cstSide;
        TLockLine line = LockLine(boxes[door]->Gabs, horizontal, f, p.CastleSetupType);
        if (!meeting)
            onSide(line);
        // Either the middle of the edge or CastleOffset from its start; on an edge between hinge
        // side and free edge that start is at the free edge.
        const TVector3d q = p.CastlePositionCenter ? (line.Start + line.End) * 0.5
                                                   : line.Start + line.Dir() * p.CastleOffset;
        lockWithPlate(p.Castle(), meeting ? nullptr : p.CastlePlank(), line, q);
    }

    if (pair && p.CastleLockSetup && p.CastleLock() && p.CastleLockPlank()) {
        // The latches go on the door without the key lock, so both the index and the edge flag are
        // the reverse of those above.
        const int door = horizontal ? (p.CastleSetupOnLeftTopDoor ? 0 : 1) : (p.CastleSetupOnLeftTopDoor ? 1 : 0);
        const bool f = !p.CastleSetupOnLeftTopDoor;
        for (const auto s : {TRailParamsOpen::cstLeftTop, TRailParamsOpen::cstRightBottom}) {
            if (s == TRailParamsOpen::cstLeftTop ? !p.CastleLockSetupLeftTop : !p.CastleLockSetupRightBottom)
                continue;
            TLockLine line = LockLine(boxes[door]->Gabs, horizontal, f, s);
            onSide(line);
            lockWithPlate(p.CastleLock(), p.CastleLockPlank(), line, line.Start + line.Dir() * p.CastleLockOffset);
        }
    }
}

// Lifts belong to doors hung at the top or bottom only. They stand in the corners of the opening,
// just behind the doors.
void TFurnRailOpen::MakeLifts()
{
    const TRailParamsOpen &p = *Params();
    if (!p.SetupHorizontal)
        return;
    const TGabaritsDoors &boxes = GabaritsDoors();
    const bool pair = p.DoubleDoors && boxes.Count() > 1;
    TRange3d r = Niche->GabsInside();
    // The front of the space ends at the door's rear plane, which is where the lifts are put.
    r.Max.z = boxes[0]->Gabs.Min.z;
    // How far the door reaches past the opening, positive when it covers the side: an opening up
    // to 784 and a door up to 798 give 14. The upper door of a pair is box 1.
    const double topAdd = boxes[pair ? 1 : 0]->Gabs.Max.y - r.Max.y;
    const double bottomAdd = r.Min.y - boxes[0]->Gabs.Min.y;
    auto lift = [&](TParamFurnLiftCustom *Desc, bool Top, bool Left) {
        if (!Desc)
            return;
        // A copy takes the placement, so that the design is only read.
        std::unique_ptr<TParamFurnLiftCustom> d = OwnedAs<TParamFurnLiftCustom>(Desc->MakeCopy());
        d->Prepare(Top ? topAdd : bottomAdd, !Left, !Top);
        T3DPtr<TFurnBlock> made = d->MakeFurn(Designer());
        if (!made)
            return;
        TFurnBlock *b = FOwner->Add(std::move(made));
        b->SetPosition({Left ? r.Min.x : r.Max.x, Top ? r.Max.y : r.Min.y, r.Max.z});
    };
    // Each of the two doors needs its own lift on a side, so one setting places two, at the top
    // and at the bottom.
    if (pair) {
        if (p.LiftLeftSetup) {
            lift(p.LiftLeft(), true, true);
            lift(p.LiftLeft(), false, true);
        }
        if (p.LiftRightSetup) {
            lift(p.LiftRight(), true, false);
            lift(p.LiftRight(), false, false);
        }
        return;
    }
    // A single door takes its lifts at the side it hangs on: at the top with LeftTopAxis, else at
    // the bottom.
    if (p.LiftLeftSetup)
        lift(p.LiftLeft(), p.LeftTopAxis, true);
    if (p.LiftRightSetup)
        lift(p.LiftRight(), p.LeftTopAxis, false);
}

void TFurnRailOpen::MakeDoorParts()
{
    const TRailParamsOpen &p = *Params();
    const TGabaritsDoors &boxes = GabaritsDoors();
    // The extra parts are placed from the centre of each door's box; Parts2 is used only when
    // there is a second door.
    MakeParts(FOwner, p.Parts1, boxes[0]->Gabs.Center());
    if (boxes.Count() > 1)
        MakeParts(FOwner, p.Parts2, boxes[1]->Gabs.Center());
}

// Uses two sets of boxes: the new ones give the size and place of the built doors, while the
// handles are recorded in MoveObjects of the builder's own boxes. Without a design, a handle, an
// owner or built doors nothing is done.
void TFurnRailOpen::SetupHandles(TGabaritsDoors &AGabaritsDoorsNew)
{
    const TRailParamsOpen *p = Params();
    const TDrParamsHandleSetupParams *hs = SetupParams ? SetupParams->Handles() : nullptr;
    if (!p || !hs || !hs->Setup() || !hs->Handle() || !FOwner || AGabaritsDoorsNew.Count() == 0)
        return;
    TGabaritsDoors &boxes = GabaritsDoors();
    const bool horizontal = p->SetupHorizontal;
    const bool pair = p->DoubleDoors && boxes.Count() > 1 && AGabaritsDoorsNew.Count() > 1;

    std::unique_ptr<TFurnitureHandle> desc = OwnedAs<TFurnitureHandle>(hs->Handle()->MakeCopy());
    // After a full build the panel is held by FFirstPanel; after a preview it is still in the
    // model.
    const TFurnPanel *first = FFirstPanel ? FFirstPanel.get() : FFirstInModel;
    if (first)
        desc->SetThickness1(first->Thickness());
    T3DPtr<TFastener> made = desc->MakeFastener(Designer());
    if (!made)
        return;
    auto *handle = static_cast<TFastener *>(FOwner->Add(std::move(made)));
    boxes[0]->MoveObjects().Add(handle);
    // The handle stands on the front of the first built door; the second handle of a pair gets
    // this depth through the clone.
    handle->SetPositionZ(AGabaritsDoorsNew[0]->Gabs.Max.z);
    handle->RotateZ(hs->Angle() * Pi / 180);

    // Side 1 is the left (lower) edge, side 0 the right (upper) one.
    auto align = [&](TFastener *H, const TRange3d &G, bool Side) { AlignHandle(H, G, Side, horizontal, *hs); };

    // Both handles go to the edges where the doors meet: the right or upper edge of the first door
    // and the left or lower edge of the second.
    if (pair) {
        if (horizontal)
            handle->RotateZ(HalfPi);
        align(handle, AGabaritsDoorsNew[0]->Gabs, false);
        auto *second = static_cast<TFastener *>(FOwner->Add(handle->Clone()));
        // The opposite angle mirrors the second handle: 90 degrees on the first door becomes -90
        // on the second.
        second->SetRotationAngle(-second->RotationAngle());
        align(second, AGabaritsDoorsNew[1]->Gabs, true);
        boxes[1]->MoveObjects().Add(second);
        second->RemoveOptionalHoles();
    } else if (horizontal) {
        handle->RotateZ(HalfPi);
        // The handle goes opposite the hinges: a door hung at the top has it at the lower edge.
        align(handle, AGabaritsDoorsNew[0]->Gabs, p->LeftTopAxis);
    } else {
        // A door hung on the left passes false, which puts the handle at its right edge.
        align(handle, AGabaritsDoorsNew[0]->Gabs, !p->LeftTopAxis);
    }
    handle->RemoveOptionalHoles();
}
