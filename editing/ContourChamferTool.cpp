/*
 * Cuts a corner between two straight segments with a chamfer line. Two clicks choose the segments,
 * and the click positions tell which side of their crossing the chamfer lies on. The geometry
 * routine works from the picks and panel values, and either just builds the face or also trims the
 * segments to it. The click handler runs it first as a test and then for real, removes segments
 * that were used up and hands the face to the contour. The segment pointers refer to the contour's
 * own elements, so they are cleared once the work is done.
 */
#include "editing/ContourChamferTool.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "geometry/GeomConsts.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
// A tolerance on the position along a segment, counted as a fraction of its length, so that
// rounding does not reject a chamfer ending exactly at the segment's end.
constexpr double ParamEps = 1e-10;

// The unit direction of D pointing from X towards the pick.
T2DPoint TowardsPick(const T2DPoint &D, const T2DPoint &X, const T2DPoint &Pick)
{
    // Divides by the length of D, so the caller must reject segments of near-zero length first.
    const T2DPoint u = D * (1 / D.Length());
    return Dot2D(Pick - X, D) > 0 ? u : u * -1;
}
} // namespace

void TFlatFaceSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TFlatFaceSubAction::ModeChanged);
    const TDynChangeEvent value(this, &TFlatFaceSubAction::ValueChanged);
    F2Length = TToolPanel::Button(this, TranslateText("Фаска по двум длинам"), 0, img.FlatFace2Length, mode);
    FLengthAngle = TToolPanel::Button(this, TranslateText("Фаска по длине и углу"), 1, img.FlatFaceLengthAngle, mode);
    FLength1 = TToolPanel::Float(this, TranslateText("Длина 1"), value);
    FLength2 = TToolPanel::Float(this, TranslateText("Длина 2"), value);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), value);
    FCutEnds = TToolPanel::Button(this, TranslateText("Удалять отрезки"), 0, -1,
                                  TDynChangeEvent(this, &TFlatFaceSubAction::CutEndsChanged), true);
    TToolPanel::SetValue(FLength1, FL1);
    TToolPanel::SetValue(FLength2, FL2);
    TToolPanel::SetValue(FAngle, FAngleValue);
    TToolPanel::SetChecked(FCutEnds, FCutEndsValue);
    // Needs the buttons and fields created above, as it checks and shows them.
    SetMode(true);
    SetCursor(acPicker);
    UpdateHint();
}

void TFlatFaceSubAction::DoneAction()
{
    FFlatFace.reset();
    // These pointers are not owned, so they are only cleared, while FFlatFace is released.
    FElem1 = FElem2 = FCurElem = nullptr;
    TContourSubAction::DoneAction();
}

// The first length stays visible in both modes, but in length-and-angle mode it is measured along
// the second picked segment.
void TFlatFaceSubAction::SetMode(bool TwoLength)
{
    FTwoLength = TwoLength;
    TToolPanel::SetChecked(F2Length, TwoLength);
    TToolPanel::SetChecked(FLengthAngle, !TwoLength);
    TToolPanel::Show(FLength2, TwoLength);
    TToolPanel::Show(FAngle, !TwoLength);
}

void TFlatFaceSubAction::ModeChanged(IDynControl *Sender)
{
    SetMode(Sender == F2Length);
    // Has no effect until both segments are picked.
    UpdateFlatFace(false);
    DoMove();
    RepaintView();
}

void TFlatFaceSubAction::ValueChanged(IDynControl *)
{
    FL1 = TToolPanel::Value(FLength1, FL1);
    FL2 = TToolPanel::Value(FLength2, FL2);
    FAngleValue = TToolPanel::Value(FAngle, FAngleValue);
    UpdateFlatFace(false);
    DoMove();
    RepaintView();
}

void TFlatFaceSubAction::CutEndsChanged(IDynControl *)
{
    FCutEndsValue = FCutEnds->Checked();
}

void TFlatFaceSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteBool("Mode", FTwoLength);
    Node->WriteFloat("L1", FL1);
    Node->WriteFloat("L2", FL2);
    Node->WriteFloat("Angle", FAngleValue);
    Node->WriteBool("CutEnds", FCutEndsValue);
}

void TFlatFaceSubAction::LoadData(TXmlNode *Node)
{
    FL1 = Node->ReadFloat("L1", 0);
    FL2 = Node->ReadFloat("L2", 0);
    FAngleValue = Node->ReadFloat("Angle", 0);
    FCutEndsValue = Node->ReadBool("CutEnds", false);
    TToolPanel::SetValue(FLength1, FL1);
    TToolPanel::SetValue(FLength2, FL2);
    TToolPanel::SetValue(FAngle, FAngleValue);
    TToolPanel::SetChecked(FCutEnds, FCutEndsValue);
    // Comes after the values, and sets which fields are shown to suit the loaded mode.
    SetMode(Node->ReadBool("Mode", false));
}

void TFlatFaceSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    if (!FElem2) {
        T2DElement *e = GetElemUnderCursor();
        // The first segment is refused as the second pick, because a chamfer needs two different
        // lines.
        if (e && e->IsLine() && e != FElem1 && e != FCurElem) {
            FCurElem = e;
            RepaintView();
        }
        return;
    }
    RepaintView();
}

void TFlatFaceSubAction::Click()
{
    if (FCurElem) {
        if (!FElem1) {
            FElem1 = FCurElem;
            // The click position is kept with the segment because it later decides which side of
            // the crossing the face goes to.
            FElemP1 = CurPoint2D();
        } else if (!FElem2) {
            FElem2 = FCurElem;
            FElemP2 = CurPoint2D();
            // A trial run that leaves the segments untouched; only when the face can be built does
            // the next call trim them, if cutting is switched on.
            if (UpdateFlatFace(false)) {
                UpdateFlatFace(FCutEndsValue);
                for (T2DElement *e : {FElem1, FElem2})
                    if (e->ObjLength() < GeomAccuracy)
                        DeleteElem(e);
                AddElem(FFlatFace.release(), true, true);
                // Either pointer may now refer to a deleted segment, so both are dropped before
                // the repaint below.
                FElem1 = FElem2 = nullptr;
            }
        }
    }
    // A pick is used up by its click, so the next one needs the cursor to move over a suitable
    // line again.
    FCurElem = nullptr;
    RepaintView();
    UpdateHint();
}

// Builds the face from the two picks and, with Apply, moves the segment ends onto it. It returns
// false for missing picks, very short or parallel segments, and faces that do not fit. On false
// neither FFlatFace nor the segments have changed, as all checks come before the first write.
bool TFlatFaceSubAction::UpdateFlatFace(bool Apply)
{
    if (!FElem1 || !FElem2)
        return false;
    T2DLine &s1 = FElem1->AsLine();
    T2DLine &s2 = FElem2->AsLine();
    const T2DPoint d1 = s1.LineDir(), d2 = s2.LineDir();
    const double len1 = d1.Length(), len2 = d2.Length();
    double t1 = 0, t2 = 0;
    if (len1 < GeomAccuracy || len2 < GeomAccuracy || !IntersectLinesParams2D(s1.Pos1, d1, s2.Pos1, d2, t1, t2))
        return false;
    const T2DPoint x = s1.Pos1 + d1 * t1;
    const T2DPoint u1 = TowardsPick(d1, x, FElemP1), u2 = TowardsPick(d2, x, FElemP2);
    double l1 = 0, l2 = 0;
    if (FTwoLength) {
        l1 = FL1;
        l2 = FL2;
    } else {
        // The face leaves the second segment at the given angle, turning
        // towards the first one, so a mirrored corner gets the mirrored face.
        const T2DPoint p = x + u2 * FL1;
        const T2DPoint back = u2 * -1;
        const double side = Cross2D(back, u1) >= 0 ? 1 : -1;
        const T2DPoint dir = Rotate2D(back, side * FAngleValue * DegToRad);
        double tq = 0, tf = 0;
        if (!std::isfinite(FAngleValue) || !IntersectLinesParams2D(x, u1, p, dir, tq, tf))
            return false;
        l1 = std::abs(tq);
        l2 = FL1;
    }
    if (!std::isfinite(l1) || !std::isfinite(l2))
        return false;
    const T2DPoint c1 = x + u1 * l1, c2 = x + u2 * l2;
    // Position of the chamfer end as a fraction of the segment, 0 at Pos1 and 1 at Pos2. On a
    // segment of length 10 with the crossing at Pos1, a length of 2 gives 0.2, while 12 gives 1.2
    // and is refused below.
    const double p1 = t1 + (Dot2D(u1, d1) > 0 ? 1 : -1) * l1 / len1;
    const double p2 = t2 + (Dot2D(u2, d2) > 0 ? 1 : -1) * l2 / len2;
    if (!(p1 > -ParamEps && p1 < 1 + ParamEps && p2 > -ParamEps && p2 < 1 + ParamEps))
        return false;
    // A face of no length would add a point-sized element.
    if (Distance2D(c1, c2) < GeomAccuracy)
        return false;
    FFlatFace = std::make_unique<T2DLine>(c1, c2);
    // The end on the far side of the crossing from the pick is moved, so the picked part survives.
    // For a segment from (0, 0) to (10, 0) crossing at its start, a pick at (4, 0) and length 2
    // move Pos1 to (2, 0).
    if (Apply) {
        (Dot2D(FElemP1 - x, d1) > 0 ? s1.Pos1 : s1.Pos2) = c1;
        (Dot2D(FElemP2 - x, d2) > 0 ? s2.Pos1 : s2.Pos2) = c2;
    }
    return true;
}

void TFlatFaceSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FCurElem);
    DrawSelectedElem(FFlatFace.get());
    DrawSelectedElem(FElem1);
    DrawSelectedElem(FElem2);
}

void TFlatFaceSubAction::UpdateHint()
{
    if (FElem2)
        SetHint(TranslateText("Укажите требуемую фаску"));
    else if (FElem1)
        SetHint(TranslateText("Укажите второй отрезок"));
    else
        SetHint(TranslateText("Укажите первый отрезок"));
}
