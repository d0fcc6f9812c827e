/*
 * Builds the offset of a contour and drives the tool that places it. The tool has two phases told
 * apart by FSrcSelected: while it is false, clicks go to the inherited picking and gather FSrc;
 * Confirm sets it, and from then on each mouse move rebuilds the preview FDest from FSrc. A later
 * click adds FDest to the edited contour and returns to picking. Click adds whatever FDest holds,
 * so the preview has to be up to date before a click is issued.
 */
#include "editing/ContourEquidistantTool.h"

#include "core/Localization.h"
#include "geometry/ContourCompare2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomConsts.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
// How far left of an element the side probe starts: far enough to leave the
// element itself, near enough to stay on its side.
constexpr double ProbeOffset = 10 * GeomAccuracy;

// Whether the cursor lies on the right of an open chain.
bool CursorRightOfChain(const T2DElemList &Chain, const T2DPoint &P)
{
    T2DElement *nearest = nullptr;
    double d = GeomInfinity;
    if (!Chain.FindNearestObject(P, d, nearest) || !nearest)
        return false;
    T2DPoint q;
    if (nearest->IsCircle()) {
        const T2DCircle &c = nearest->AsCircle();
        q = PolarPoint2D(c.Center, c.CirRadius + ProbeOffset, 0);
    } else
        OffsetMidPoint(*nearest, q, ProbeOffset);
    const T2DLine probe(q, P);
    // The parity decides: one crossing means the cursor is on the other side from the probe's
    // start, two mean it came back to the same side. Results that are not positive add nothing.
    int crossings = 0;
    for (const T2DElement *e : Chain) {
        T2DPoint p1, p2;
        const int n = probe.Intersect(*e, p1, p2);
        crossings += n > 0 ? n : 0;
    }
    return crossings % 2 == 1;
}
} // namespace

void BuildEquidistant(const T2DElemList &Source, const T2DPoint &RefPoint, double Distance, TEquidistantCorner Corner,
                      T2DElemList &Dest)
{
    // Dest is emptied before Source is read, so the two must not be the same list.
    Dest.Clear();
    T2DElemList src;
    src.AddList(Source, true);
    if (src.Count() == 0)
        return;
    src.OrderContours(false);
    const bool single = src.Count() == 1 && src.Objects(0)->IsCircle();
    if (!single) {
        const bool reverse = src.IsClosedContour() ? src.IsPointInside(RefPoint) == src.IsClockOtherWise()
                                                   : CursorRightOfChain(src, RefPoint);
        if (reverse)
            src.InvertDirection();
    }
    // The sign of Distance is dropped, because the side follows from RefPoint: -5 and 5 give the
    // same offset.
    EquidistantContour(src, Dest, RefPoint, std::abs(Distance), uint8_t(Corner), 0);
}

// --- the tool --------------------------------------------------------------------------------

void TEquidistantSubAction::Created()
{
    TSelectContourSubAction::Created();
    Editor()->ClearSelection();
    FDest.Clear();
    FSelectOneContour = true;
    const TContourEditorImages &img = *Editor()->BtnImages();
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, img.Ok,
                                TDynChangeEvent(this, &TEquidistantSubAction::Confirm));
    TToolPanel::Show(FApply, false);
    FOffset = TToolPanel::Float(this, QStringLiteral("D"), TDynChangeEvent(this, &TEquidistantSubAction::OffsetChanged));
    const TDynChangeEvent mode(this, &TEquidistantSubAction::ModeChanged);
    FModeCorner = TToolPanel::Button(this, TranslateText("Угловая"), int(TEquidistantCorner::Sharp),
                                     img.EquidistantCorner, mode);
    FModeRounding = TToolPanel::Button(this, TranslateText("Сглаженная"), int(TEquidistantCorner::Rounded),
                                       img.EquidistantRounding, mode);
    // Needs both mode buttons to exist already, since SetMode passes them to CheckOnly.
    SetMode(int(TEquidistantCorner::Rounded));
    FRemoveSrc = TToolPanel::Button(this, TranslateText("Удалить исходный"), 0, -1, TDynChangeEvent(), true);
    UpdateHint();
}

void TEquidistantSubAction::DoneAction()
{
    FDest.Clear();
    TSelectContourSubAction::DoneAction();
}

void TEquidistantSubAction::SaveData(TXmlNode *Node)
{
    TSelectContourSubAction::SaveData(Node);
    Node->WriteInteger("Mode", FMode);
    Node->WriteFloat("Offset", TToolPanel::Value(FOffset));
    Node->WriteBool("Remove", TToolPanel::Checked(FRemoveSrc));
}

void TEquidistantSubAction::LoadData(TXmlNode *Node)
{
    TSelectContourSubAction::LoadData(Node);
    // Any stored value other than 0 loads as Sharp; a missing one reads as 0 and gives Rounded.
    SetMode(Node->ReadInteger("Mode", 0) != 0 ? int(TEquidistantCorner::Sharp) : int(TEquidistantCorner::Rounded));
    TToolPanel::SetValue(FOffset, Node->ReadFloat("Offset", 0));
    TToolPanel::SetChecked(FRemoveSrc, Node->ReadBool("Remove", false));
}

void TEquidistantSubAction::SetMode(int Mode)
{
    FMode = Mode;
    TToolPanel::CheckOnly({FModeCorner, FModeRounding}, Mode != 0 ? FModeCorner : FModeRounding);
}

void TEquidistantSubAction::ModeChanged(IDynControl *Sender)
{
    // The button's tag carries the corner value given to it in Created; without a sender the mode
    // falls back to 0, Rounded.
    SetMode(Sender ? Sender->Tag() : 0);
    DoMove();
}

void TEquidistantSubAction::OffsetChanged(IDynControl *)
{
    DoMove();
    // Before the contour is confirmed a click would toggle the contour under
    // the cursor: the typed distance waits for the confirmation.
    if (FSrcSelected)
        DoClick();
}

void TEquidistantSubAction::SelectModeChanged(IDynControl *Sender)
{
    FDest.Clear();
    TSelectContourSubAction::SelectModeChanged(Sender);
    TToolPanel::Show(FApply, false);
}

void TEquidistantSubAction::Confirm(IDynControl *)
{
    // Does nothing when already confirmed or when no contour has been picked.
    if (FSrcSelected || FSrc.Count() == 0)
        return;
    FFocusedContour.Clear();
    // Must be set before UpdateHint and DoMove: the prompt depends on it, and MouseMove builds no
    // preview while it is false.
    FSrcSelected = true;
    TToolPanel::Show(FApply, false);
    SetCursor(acPointer);
    UpdateHint();
    DoMove();
}

void TEquidistantSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TSelectContourSubAction::MouseMove(Shift, X, Y);
    if (!FSrcSelected)
        return;
    // Cleared up front so that a distance below GeomAccuracy leaves no stale preview; Click then
    // finds FDest empty and adds nothing.
    FDest.Clear();
    const T2DPoint p = CurPoint2D();
    double d = TToolPanel::Value(FOffset);
    // A typed distance stays, and the cursor only chooses the side. Otherwise the distance follows
    // the cursor: 12 units from the source gives an offset of 12, shown in the field too.
    if (!TToolPanel::Fixed(FOffset)) {
        d = FSrc.DistanceToPoint(p);
        TToolPanel::SetValue(FOffset, d);
    }
    // A zero offset would only lay a copy over the source.
    if (std::abs(d) >= GeomAccuracy)
        BuildEquidistant(FSrc, p, d, TEquidistantCorner(FMode), FDest);
    RepaintView();
}

void TEquidistantSubAction::Click()
{
    // Taken before the inherited handler runs, so the branch below depends on the phase in which
    // the click arrived.
    const bool confirmed = FSrcSelected;
    TSelectContourSubAction::Click();
    if (!confirmed) {
        TToolPanel::Show(FApply, FSrc.Count() > 0);
        return;
    }
    if (FDest.Count() == 0)
        return;
    if (TToolPanel::Checked(FRemoveSrc)) {
        TEditedContour &c = *EditContour();
        // Runs from the end so that a deletion does not shift elements still to be visited:
        // removing index 3 of 5 moves index 4 down, which was already checked. It also comes
        // before AddElem, so the new offset is not compared with the source.
        for (int i = c.Count() - 1; i >= 0; --i)
            if (T2DElement *e = c.Objects(i); e && TContourComparator::IndexOfElem(*e, FSrc) >= 0)
                DeleteElem(e);
    }
    AddElem(&FDest, true, true);
    FSrc.Clear();
    FDest.Clear();
    // Back to picking for the next contour; the corner mode, the distance field and the removal
    // option are not reset here.
    FSrcSelected = false;
    PrepareCropContour(!ElemMode());
    SetPickCursor();
    UpdateHint();
    RepaintView();
}

void TEquidistantSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TSelectContourSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(&FDest);
}

void TEquidistantSubAction::UpdateHint()
{
    if (FSrcSelected)
        SetHint(TranslateText("Укажите положение эквидистанты"));
    else
        TSelectContourSubAction::UpdateHint();
}
