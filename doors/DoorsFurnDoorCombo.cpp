/*
 * Builds the frame of each door: profile bodies round the box, their accompanying profiles and the
 * corner fasteners. Make takes the boxes in order. MakeDoor picks the profiles by the filling's
 * thickness, shrinks a working box as members are placed so that later ones fit between earlier
 * ones, and writes the filling's space back into the door's box. The profiles and inserts it
 * records there are read by the cutting door builder. Bodies come from working copies in FWork, so
 * lengths never reach the design. Fasteners are placed from the measured boxes of the finished
 * members.
 */
#include "doors/DoorsFurnDoorCombo.h"

#include "core/Localization.h"
#include "doors/DoorsClasses.h"
#include "doors/DoorsDoorCombo.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using C = TDoorParamsCombo;

// The thickness of the placeholder filling of a preview.
constexpr double PreviewFillingThickness = 8;

// Reversed limits give 0, so a box narrower than its frame yields a profile of no length instead
// of a negative one: Span(40, 760) is 720, Span(40, 30) is 0.
double Span(double AMin, double AMax) noexcept
{
    return std::max(0.0, AMax - AMin);
}

// One corner joint of the frame: the segment the fasteners run along in the
// door plane, which way they turn, and the thicknesses a butt joint joins.
struct TJoint
{
    // A lies on the frame's outer edge, and fastener distances are measured from it towards B.
    T2DPoint A, B;
    bool Flag = false;
    // Used only by the fastener kinds in the default case of MakeFrameFasteners; the pin and cam
    // kinds set their own thicknesses there.
    double Thickness1 = 0, Thickness2 = 0;
    // The vertical and the horizontal profile meeting there.
    TRange3d Vert{}, Horiz{};
};

} // namespace

TFurnDoorCombo::TFurnDoorCombo() = default;

// FWork owns profiles that the header only forward declares, so the destructor must stand where
// their type is complete.
TFurnDoorCombo::~TFurnDoorCombo() = default;

std::unique_ptr<TFurnDrCustom> TFurnDoorCombo::Create()
{
    return std::make_unique<TFurnDoorCombo>();
}

TDoorParamsCombo *TFurnDoorCombo::Params() const noexcept
{
    return qobject_cast<TDoorParamsCombo *>(ParamsBase);
}

bool TFurnDoorCombo::Make()
{
    // Tested before the first report, so a builder without a design throws even when there are no
    // boxes.
    if (!Params())
        throw Exception(QStringLiteral("The frame door builder has no frame door design"));
    bool cancel = false;
    if (OnProgress)
        DoProgress(cancel, TranslateText("Создание боковых панелей"), 0);
    if (cancel)
        return false;
    for (int i = 0; i < GabaritsDoors().Count(); ++i) {
        TGabaritsDoor &box = *GabaritsDoors()[i];
        // MakeDoor narrows box.Gabs to the filling, so the parts must come after it: they go to
        // the centre of the filling, not of the whole door.
        TAnimBlock3D *block = MakeDoor(box, i);
        MakeParts(box.Gabs, block);
    }
    // The doors are complete by the last report: as with the other door
    // leaves, a cancel there changes nothing.
    if (OnProgress)
        DoProgress(cancel, TranslateText("Дверь создана"), 100);
    return true;
}

void TFurnDoorCombo::MakeParts(const TRange3d &ABox, TAnimBlock3D *ABlock) const
{
    // The base method is named in full because the overload declared in this class hides it.
    // Without a design nothing is added.
    if (const TDoorParamsCombo *p = Params())
        TFurnDrCustom::MakeParts(ABlock, p->Parts, ABox.Center());
}

void TFurnDoorCombo::AddMiterPlanes(TExtrusionBody *ABody, TExtrusionBody *ASecond)
{
    // Thickness is the extrusion's length here, so it must be final before the planes are added.
    // They are z = x at the start and z = l - x at the far end: in a body 1000 long they lie at z
    // = 40 and z = 960 where x = 40. The factor k gives the normals unit length.
    const double l = ABody->Thickness();
    const double k = 1 / std::sqrt(2.0);
    const TPlane planes[2] = {MakePlane(TVector3d(-k, 0, k), TVector3d(0, 0, 0)),
                              MakePlane(TVector3d(-k, 0, -k), TVector3d(0, 0, l))};
    // For a second body a point of the plane and its normal go through world coordinates, so both
    // bodies must already stand in their places. N * -d lies on the plane only because N has unit
    // length; for the far plane it is (l/2, 0, l/2).
    for (const TPlane &pl : planes) {
        ABody->ClipPlanes().Add(pl);
        if (!ASecond)
            continue;
        // The same plane, seen from the second body.
        const TVector3d point = ASecond->GlobalToObject(ABody->ObjectToGlobal(pl.N * -pl.d));
        const TVector3d dir = ASecond->NGlobalToObject(ABody->NObjectToGlobal(pl.N));
        ASecond->ClipPlanes().Add(MakePlane(dir, point));
    }
}

TExtrusionBody *TFurnDoorCombo::MakeProfileBody(const TParamFurnProfile *ADesc, double ALength, TAnimBlock3D *ABlock,
                                                const QString &AName)
{
    // Each design profile gets one copy at its first use, reused for later doors. The key is the
    // profile's address and the copy is not refreshed, so the design's profiles must stay
    // unchanged while this builder works. ADesc must not be null; the callers test it.
    std::unique_ptr<TParamFurnProfile> &work = FWork[ADesc];
    if (!work)
        work = OwnedAs<TParamFurnProfile>(TParamFurnCustom::MakeCopy(ADesc));
    // The copy still has the length of its last use, so the new one is set before the body is
    // made.
    work->Prepare(ALength);
    TExtrusionBody *body = ABlock->Add(work->MakeExtrusion(Designer()));
    body->SetName(AName);
    return body;
}

TAnimBlock3D *TFurnDoorCombo::MakeDoor(TGabaritsDoor &AGabaritsDoor, int ADoorIndex)
{
    const TDoorParamsCombo *p = Params();
    if (!p)
        throw Exception(QStringLiteral("The frame door builder has no frame door design"));
    const TAdvCuttingParams &cut = *p->CuttingParams();

    TAnimBlock3D *block = CreateDoorBlock();
    block->SetName(p->Name());
    AGabaritsDoor.DoorBlock = block;

    // A preview takes the larger of two separating values in place of a real filling's thickness.
    // The choice of profiles, the frame's offset and the filling's depth all follow from t.
    const double t = ForPreview ? std::max(p->SeparateValueFrame, cut.SeparateValueHigh) : AGabaritsDoor.CuttingThickness;
    const bool high = p->UseHighProfiles(t);
    TParamFurnProfileEnd *V = p->Profile(high ? C::psHighVert : C::psLowVert);
    TParamFurnProfileEnd *T = p->Profile(high ? C::psHighTop : C::psLowTop);
    TParamFurnProfileEnd *B = p->Profile(high ? C::psHighBottom : C::psLowBottom);
    TParamFurnProfileMask *MV = p->ProfileMask(high ? C::psHighVert : C::psLowVert);
    TParamFurnProfileMask *MT = p->ProfileMask(high ? C::psHighTop : C::psLowTop);
    TParamFurnProfileMask *MB = p->ProfileMask(high ? C::psHighBottom : C::psLowBottom);
    const double ovV = high ? p->Overhung_Mask_High_Vert : p->Overhung_Mask_Low_Vert;
    const double ovT = high ? p->Overhung_Mask_High_Top : p->Overhung_Mask_Low_Top;
    const double ovB = high ? p->Overhung_Mask_High_Bottom : p->Overhung_Mask_Low_Bottom;
    const bool mitred = p->FrameType == C::ftAngle45;
    if (mitred) {
        // One profile runs round all four sides.
        T = B = V;
        MT = MB = MV;
    }

    // For a real door the design decides each side from the row of boxes and the door's index; a
    // preview shows both sides whenever the profile is set up.
    bool amortLeft = false, amortRight = false;
    if (ForPreview)
        amortLeft = amortRight = p->AmortProfileSetup && p->AmortProfile();
    else
        p->GetAmortProfileNeeded(GabaritsDoors(), ADoorIndex, amortLeft, amortRight);

    // D stays the full box, W is the room left for members still to be placed, and F becomes the
    // filling's box. In a door 800 wide with X1 = 40 and X2 = 8, the uprights leave W from 40 to
    // 760 and F from 32 to 768, so the filling reaches 8 past W on each side.
    const TRange3d D = AGabaritsDoor.Gabs;
    TRange3d W = D, F = D;
    // The filling starts z0 above the box's lower z, and the frame members are placed Y2 below
    // that: with z0 = 10 and Y2 = 2.5 they stand at 7.5 and the filling at 10.
    const double z0 = p->GetFrameOffset(t);
    const QString maskName = TranslateText("Маскировочный профиль");
    TExtrusionBody *left = nullptr, *right = nullptr, *top = nullptr, *bottom = nullptr;

    // A mask reaches past its profile by Overhang at both ends: 2000 with an overhang of 5 gives
    // 2010. The callers move its start back by the same 5, which keeps it centred along the
    // profile.
    auto mask = [&](TParamFurnProfileMask *M, double Overhang, TExtrusionBody *Profile) -> TExtrusionBody * {
        if (!M)
            return nullptr;
        return MakeProfileBody(M, 2 * Overhang + Profile->Thickness(), block, maskName);
    };

    auto verticals = [&] {
        if (!V)
            return;
        const double insert = p->ProfileInsertCenterEnabled ? p->ProfileInsertCenter : 0;
        // The cutting builder takes this insert off X2 to get the width of the frame's strips.
        AGabaritsDoor.FrameInsert.Left = AGabaritsDoor.FrameInsert.Right = insert;
        AGabaritsDoor.Profile_Vert = V;
        const double h = Span(W.Min.y, W.Max.y);

        left = MakeProfileBody(V, h, block, p->Name_Profile_Vert);
        left->SetPosition(TVector3d(W.Min.x, W.Min.y, W.Min.z + z0 - V->Y2()));
        left->RotateX(-HalfPi);
        if (mitred)
            AddMiterPlanes(left);
        if (TExtrusionBody *m = mask(MV, ovV, left)) {
            m->RotateX(-HalfPi);
            m->RotateY(-HalfPi);
            const TVector3d at = left->Position();
            m->SetPosition(TVector3d(at.x, at.y - ovV, at.z + V->Y1() / 2));
        }
        W.Min.x += V->X1();
        F.Min.x += V->X1() - V->X2();

        right = MakeProfileBody(V, h, block, p->Name_Profile_Vert);
        // The members run round the door in one sense: left upwards, top to the right, right
        // downwards, bottom to the left. This one therefore starts at W.Max.y and its mask is
        // shifted by +ovV, where the left one uses -ovV.
        right->SetPosition(TVector3d(W.Max.x, W.Max.y, W.Min.z + z0 - V->Y2()));
        right->RotateX(-HalfPi);
        right->RotateZ(Pi);
        if (mitred)
            AddMiterPlanes(right);
        if (TExtrusionBody *m = mask(MV, ovV, right)) {
            m->RotateX(HalfPi);
            m->RotateY(-HalfPi);
            const TVector3d at = right->Position();
            m->SetPosition(TVector3d(at.x, at.y + ovV, at.z + V->Y1() / 2));
        }
        W.Max.x -= V->X1();
        F.Max.x -= V->X1() - V->X2();
    };

    auto topAndBottom = [&] {
        const bool fullVert = p->FrameType == C::ftFullVert;
        if (T) {
            AGabaritsDoor.FrameInsert.Top = 0;
            AGabaritsDoor.Profile_Top = T;
            // Only between full uprights do the horizontal members reach into them, by e at each
            // end. With W from 40 to 760 an insert of 10 gives a length of 740 starting at x = 30.
            const double e = fullVert && p->ProfileInsertTopEnabled ? p->ProfileInsertTop : 0;
            top = MakeProfileBody(T, Span(W.Min.x, W.Max.x) + 2 * e, block, p->Name_Profile_Top);
            top->SetPosition(TVector3d(W.Min.x - e, W.Max.y, W.Min.z + z0 - T->Y2()));
            top->RotateX(-HalfPi);
            top->RotateZ(-HalfPi);
            if (mitred)
                AddMiterPlanes(top);
            if (TExtrusionBody *m = mask(MT, ovT, top)) {
                m->RotateZ(Pi);
                m->RotateY(HalfPi);
                const TVector3d at = top->Position();
                m->SetPosition(TVector3d(at.x - ovT, at.y, at.z + T->Y1() / 2));
            }
            W.Max.y -= T->X1();
            F.Max.y -= T->X1() - T->X2();
        }
        if (B) {
            AGabaritsDoor.Profile_Bottom = B;
            AGabaritsDoor.FrameInsert.Bottom = 0;
            const double e = fullVert && p->ProfileInsertBottomEnabled ? p->ProfileInsertBottom : 0;
            bottom = MakeProfileBody(B, Span(W.Min.x, W.Max.x) + 2 * e, block, p->Name_Profile_Bottom);
            bottom->SetPosition(TVector3d(W.Max.x + e, W.Min.y, W.Min.z + z0 - B->Y2()));
            bottom->RotateX(-HalfPi);
            bottom->RotateZ(HalfPi);
            if (mitred)
                AddMiterPlanes(bottom);
            if (TExtrusionBody *m = mask(MB, ovB, bottom)) {
                m->RotateY(-HalfPi);
                const TVector3d at = bottom->Position();
                m->SetPosition(TVector3d(at.x + ovB, at.y, at.z + B->Y1() / 2));
            }
            W.Min.y += B->X1();
            F.Min.y += B->X1() - B->X2();
        }
    };

    // The order decides which members run the full side, because each step measures W and then
    // shrinks it: uprights first puts the horizontals between them, horizontals first does the
    // reverse.
    switch (p->FrameType) {
    case C::ftFullVert:
        verticals();
        topAndBottom();
        break;
    case C::ftFullHoriz:
        topAndBottom();
        verticals();
        break;
    case C::ftAngle45:
        topAndBottom();
        // Mitred members all run the full side, so the height taken by top and bottom is given
        // back before the uprights are measured. F is not reset and keeps the reductions of all
        // four sides.
        W = D;
        verticals();
        break;
    case C::ftOnlyVert: verticals(); break;
    case C::ftOnlyHoriz: topAndBottom(); break;
    }

    // The filling's depth: its own thickness, or that of the sealing
    // profile that holds it.
    F.Min.z = D.Min.z + z0;
    const TParamFurnProfileEnd *seal = cut.SealingProfile(t);
    F.Max.z = F.Min.z + (seal ? seal->Y1() : t);

    if (TParamFurnProfileAmortized *A = p->AmortProfile()) {
        const double b = A->B();
        for (const bool isLeft : {true, false}) {
            if (!(isLeft ? amortLeft : amortRight))
                continue;
            // Measured from D, not W, so it runs the door's full height even where the uprights
            // are shortened.
            TExtrusionBody *a = MakeProfileBody(A, Span(D.Min.y, D.Max.y), block, p->Name_Profile_Amort);
            a->RotateX(-HalfPi);
            a->RotateY(isLeft ? HalfPi : -HalfPi);
            TVector3d at(isLeft ? D.Min.x : D.Max.x, D.Min.y, D.Min.z + b / 2);
            if (V) {
                at.z += V->Sa();
                at.x += isLeft ? V->Ha() : -V->Ha();
            }
            a->SetPosition(at);
        }
    }

    TParamFurnProfileDust *dust = p->DustProfile();
    if (p->DustProfileSetup && dust && V && p->FrameType != C::ftOnlyHoriz &&
        (ForPreview || AGabaritsDoor.OutsideDoor)) {
        const double bd = dust->B();
        for (const bool isLeft : {true, false}) {
            TExtrusionBody *d = MakeProfileBody(dust, Span(D.Min.y, D.Max.y), block, p->Name_Profile_Dust);
            d->RotateX(-HalfPi);
            // With X1 = 40, bd = 10 and Sp = 2 the left one stands 40 - 5 - 2 = 33 in from the
            // door's edge; the right one mirrors it.
            const double x = isLeft ? D.Min.x + V->X1() - bd / 2 - V->Sp() : D.Max.x - V->X1() + bd / 2 + V->Sp();
            d->SetPosition(TVector3d(x, D.Min.y, D.Min.z + V->Hp()));
        }
    }

    // Mitred bodies cut themselves by their planes when built.
    for (int i = 0; i < block->Count(); ++i)
        if (auto *b = dynamic_cast<TExtrusionBody *>(block->GetObjectByIndex(i)); b && b->ClipPlanes().Count())
            b->Build();

    if (ForPreview) {
        TFurnPanel *panel = CreateFrontPanel(Span(F.Min.x, F.Max.x), Span(F.Min.y, F.Max.y));
        panel->SetPosition(F.Min);
        panel->SetThickness(PreviewFillingThickness);
        panel->SetTextureOrientation(ftoVertical);
        panel->Build();
    }

    // Comes after the mitred bodies are built, since the joints are found from the members' world
    // boxes. A member that was not made is passed as null.
    MakeFrameFasteners(block, left, bottom, top, right);

    // From here on the box means the filling. Another run over the same box would take the frame's
    // width off again, so the boxes must be laid anew first.
    AGabaritsDoor.Gabs = F;
    return block;
}

void TFurnDoorCombo::MakeFrameFasteners(TAnimBlock3D *ABlock, TExtrusionBody *ALeft, TExtrusionBody *ABottom,
                                        TExtrusionBody *ATop, TExtrusionBody *ARight)
{
    const TDoorParamsCombo *p = Params();
    const TParamFastener *fast = p->FrameFast();
    // All four members are needed, so frames with only uprights or only horizontals get no corner
    // fasteners.
    if (!p->FrameFastSetup || !fast || !ALeft || !ABottom || !ATop || !ARight)
        return;
    const TRange3d Lb = WorldBoxOf(ALeft), Rb = WorldBoxOf(ARight), Tb = WorldBoxOf(ATop), Bb = WorldBoxOf(ABottom);
    TRange3d U = Lb;
    for (const TRange3d *r : {&Rb, &Tb, &Bb})
        for (int k = 0; k < 3; ++k) {
            U.Min.V[k] = std::min(U.Min.V[k], r->Min.V[k]);
            U.Max.V[k] = std::max(U.Max.V[k], r->Max.V[k]);
        }
    const TParamFastType k = fast->Type();
    // These two kinds are placed where the profiles meet; the others start from the frame's outer
    // edge, with an offset of 0.
    const bool pinOrCam = k == pftPin || k == pftMiniFix;
    const double wL = Span(Lb.Min.x, Lb.Max.x), wR = Span(Rb.Min.x, Rb.Max.x);
    const double hT = Span(Tb.Min.y, Tb.Max.y), hB = Span(Bb.Min.y, Bb.Max.y);
    const double wU = Span(U.Min.x, U.Max.x), hU = Span(U.Min.y, U.Max.y), dU = Span(U.Min.z, U.Max.z);

    std::vector<TJoint> joints;
    auto add = [&](T2DPoint A, T2DPoint B, bool Flag, double T1, double T2, const TRange3d &Vert,
                   const TRange3d &Horiz) { joints.push_back({A, B, Flag, T1, T2, Vert, Horiz}); };
    switch (p->FrameType) {
    case TDoorParamsCombo::ftFullVert: {
        const double s = pinOrCam ? wL : 0;
        for (const bool isTop : {true, false}) {
            const bool enabled = isTop ? p->ProfileInsertTopEnabled : p->ProfileInsertBottomEnabled;
            const double insert = isTop ? p->ProfileInsertTop : p->ProfileInsertBottom;
            const double pp = k == pftPin || (k == pftMiniFix && enabled) ? s - insert : s;
            const double e = enabled ? insert : 0;
            const double y = isTop ? U.Max.y : U.Min.y;
            const double y2 = isTop ? U.Max.y - hT : U.Min.y + hB;
            const TRange3d &h = isTop ? Tb : Bb;
            // In an outline of 800 by 2000 with wL = 40, hT = 50 and an enabled insert of 10, a
            // pftMiniFix joint runs from (30, 2000) to (30, 1950), at the end of the inserted top
            // profile. Its Thickness1 is 30 and its Thickness2 800. A screw's line lies at x = 0
            // instead.
            add({U.Min.x + pp, y}, {U.Min.x + pp, y2}, !isTop, wL - e, wU, Lb, h);
            add({U.Max.x - pp, y}, {U.Max.x - pp, y2}, isTop, wR - e, wU, Rb, h);
        }
        break;
    }
    case TDoorParamsCombo::ftFullHoriz: {
        const double pt = pinOrCam ? hT : 0, pb = pinOrCam ? hB : 0;
        // The uprights end against the horizontals here, so the line crosses the upright's width:
        // with wL = 40, hT = 50 and a height of 2000, a pin's line runs from (0, 1950) to (40,
        // 1950), a screw's at y = 2000.
        add({U.Min.x, U.Max.y - pt}, {U.Min.x + wL, U.Max.y - pt}, true, hT, hU, Lb, Tb);
        add({U.Max.x, U.Max.y - pt}, {U.Max.x - wR, U.Max.y - pt}, false, hT, hU, Rb, Tb);
        add({U.Min.x, U.Min.y + pb}, {U.Min.x + wL, U.Min.y + pb}, false, hB, hU, Lb, Bb);
        add({U.Max.x, U.Min.y + pb}, {U.Max.x - wR, U.Min.y + pb}, true, hB, hU, Rb, Bb);
        break;
    }
    case TDoorParamsCombo::ftAngle45: {
        if (k == pftScrew)
            break;
        // The smaller width keeps the line at 45 degrees inside both profiles: widths of 40 and 50
        // take it from (0, 2000) to (40, 1960).
        const double ptl = std::min(wL, hT), ptr = std::min(wR, hT);
        const double pbl = std::min(wL, hB), pbr = std::min(wR, hB);
        add({U.Min.x, U.Max.y}, {U.Min.x + ptl, U.Max.y - ptl}, false, dU, dU, Lb, Tb);
        add({U.Max.x, U.Max.y}, {U.Max.x - ptr, U.Max.y - ptr}, true, dU, dU, Rb, Tb);
        add({U.Min.x, U.Min.y}, {U.Min.x + pbl, U.Min.y + pbl}, true, dU, dU, Lb, Bb);
        add({U.Max.x, U.Min.y}, {U.Max.x - pbr, U.Min.y + pbr}, false, dU, dU, Rb, Bb);
        break;
    }
    default: break;
    }

    const bool cam = k == pftMiniFix || k == pftDblMiniFix;
    for (const TJoint &j : joints) {
        const double dx = j.B.x - j.A.x, dy = j.B.y - j.A.y;
        const double h = std::hypot(dx, dy);
        const double a = std::atan2(dy, dx);
        // A symmetrical pair is centred as a whole: h = 50 and FrameFastL = 30 put the fasteners
        // 10 and 40 from A. Otherwise FrameFastX is the distance of the first.
        const double first = p->FrameFastOne ? (p->FrameFastBaseSymmetr ? h / 2 : p->FrameFastX)
                                             : (p->FrameFastBaseSymmetr ? (h - p->FrameFastL) / 2 : p->FrameFastX);
        // Only the depth both profiles share counts: for z from 7 to 25 and from 5 to 23, cams
        // take its lower limit 7 and the others its middle 15.
        const double z = cam ? std::max(j.Vert.Min.z, j.Horiz.Min.z)
                             : (std::max(j.Vert.Min.z, j.Horiz.Min.z) + std::min(j.Vert.Max.z, j.Horiz.Max.z)) / 2;

        // The datum mode and thicknesses are overwritten for the joint, so a copy takes them and
        // the design's fastener stays as it was.
        std::unique_ptr<TParamFastener> desc = fast->MakeCopy();
        switch (k) {
        case pftPin:
            desc->SetDatumMode(fdmFaceEdge);
            desc->SetThickness1(0);
            desc->SetThickness2(0);
            if (auto *pin = qobject_cast<TPinFastener *>(desc.get()))
                pin->y = 0;
            break;
        case pftMiniFix:
            desc->SetDatumMode(fdmFaceFace);
            desc->SetThickness1(dU);
            desc->SetThickness2(dU);
            break;
        case pftDblMiniFix:
            desc->SetDatumMode(fdmFaceEdge);
            desc->SetThickness1(dU);
            desc->SetThickness2(dU);
            break;
        default:
            desc->SetDatumMode(fdmFaceButt);
            desc->SetThickness1(j.Thickness1);
            desc->SetThickness2(j.Thickness2);
            break;
        }
        T3DPtr<TFastener> made = desc->MakeFastener(ABlock->DS());
        if (!made)
            continue;
        TFastener *f = ABlock->Add(std::move(made));
        f->SetPositionZ(z);
        f->RotateX(k == pftDblMiniFix ? Pi : -HalfPi);
        // Flag turns fasteners on opposite sides towards each other. With full uprights the top
        // left line runs down, a = -90 degrees, and gets 0; the top right one has the same a but
        // Flag set, and gets -180.
        f->RotateZ(j.Flag ? a - HalfPi : a + HalfPi);
        const double c = std::cos(a), s = std::sin(a);
        f->SetPositionX(j.A.x + c * first);
        f->SetPositionY(j.A.y + s * first);
        if (!p->FrameFastOne) {
            // Cloned after the turns and the z are set, so only x and y need changing, by
            // FrameFastL further along the joint.
            auto *second = static_cast<TFastener *>(ABlock->Add(f->Clone()));
            second->SetPositionX(j.A.x + c * (first + p->FrameFastL));
            second->SetPositionY(j.A.y + s * (first + p->FrameFastL));
        }
    }
}
