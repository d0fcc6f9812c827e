/*
 * Keeps a door layout's cut list and the lines drawn for it in step. Plane points pass through
 * ToLayout into layout millimetres before they are stored in a cut, and ContMatrix takes them
 * back. Tools change the list through AddCut, RemoveCut and DeleteElem, then report it once;
 * ReplaceContour later receives the redrawn lines. Since that replaces the contour's elements, a
 * line is recognised across a rebuild by its cut, not by its own address.
 */
#include "app/CuttingContourEditor.h"

#include "app/CuttingContourConsts.h"
#include "app/CuttingContourEditorTools.h"
#include "doors/DoorsDoorCutting.h"
#include "editing/ContourEditTools.h"
#include "editing/ContourSequenceTools.h"
#include "editing/ActionView.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/UIDGenerator.h"

#include <algorithm>
#include <cmath>

namespace {
// A layout of no row is drawn on the reference door, as it builds.
constexpr double ReferenceWidth = 500;
constexpr double ReferenceHeight = 1000;
} // namespace

TCuttingContourEditorAction *CuttingEditorOf(const TContourEditorAction *Editor)
{
    // The const_cast lets tools that hold a const editor pointer change the cuts. The dynamic_cast
    // gives null for any other kind of editor.
    return dynamic_cast<TCuttingContourEditorAction *>(const_cast<TContourEditorAction *>(Editor));
}

T2DPoint SnapToDoorEdges(T2DPoint P, double Width, double Height, double DoorWidth, double Snap)
{
    P.x = std::clamp(P.x, 0.0, std::max(Width, 0.0));
    P.y = std::clamp(P.y, 0.0, std::max(Height, 0.0));
    if (DoorWidth > 0) {
        // The nearest door edge is found by rounding to a multiple of DoorWidth. With doors 500
        // wide, a row of 1500 and Snap 10, x = 1006 rounds to edge 2, at 1000, and moves there; x
        // = 1020 stays. The minimum keeps the edge inside the row.
        const double edge = std::min(std::round(P.x / DoorWidth) * DoorWidth, std::max(Width, 0.0));
        if (std::abs(P.x - edge) <= Snap)
            P.x = edge;
    }
    // The bottom is tested first, so it wins when the height is so small that both edges lie
    // within Snap.
    if (P.y <= Snap)
        P.y = 0;
    else if (Height - P.y <= Snap)
        P.y = Height;
    return P;
}

TCuttingContourEditorAction::~TCuttingContourEditorAction() = default;

void TCuttingContourEditorAction::Created()
{
    TContourEditorAction::Created();
    OnElemChanged = [this](T2DElement *E) { ElemChanged(E); };
}

// --- the layout ------------------------------------------------------------------------------

double TCuttingContourEditorAction::RowSpan() const
{
    // A row without doors is drawn one door wide, as the layout builds it.
    return FDoor && FDoor->IsShared() ? std::max(FDoor->Owner()->Size(), 1) : 1;
}

double TCuttingContourEditorAction::LayoutWidth() const
{
    // The owner's width is that of one door: three doors of 500 sharing a layout give 1500, while
    // a layout of a single door gives 500.
    const double w = FDoor && FDoor->Owner() ? FDoor->Owner()->Width() : ReferenceWidth;
    return w * RowSpan();
}

double TCuttingContourEditorAction::LayoutHeight() const
{
    return FDoor && FDoor->Owner() ? FDoor->Owner()->Height() : ReferenceHeight;
}

T2DPoint TCuttingContourEditorAction::ToLayout(const T2DPoint &P) const
{
    return P * Invert2DMatrix(ContMatrix());
}

TDoorParamsCuttingDoorCut *TCuttingContourEditorAction::AddCut(const T2DPoint &A, const T2DPoint &B)
{
    if (!FDoor || Distance2D(A, B) < SamePointTolerance)
        return nullptr;
    FDoor->AddCutLine(ToLayout(A), ToLayout(B));
    // Relies on AddCutLine appending to the list. The layout owns the cut, so the returned pointer
    // is good only until that cut is removed.
    return FDoor->Cuts().back().get();
}

bool TCuttingContourEditorAction::RemoveCut(const TDoorParamsCuttingDoorCut *Cut)
{
    if (!FDoor || !Cut)
        return false;
    auto &cuts = FDoor->Cuts();
    // Cut is only compared by address, not dereferenced, so a pointer to a cut already removed
    // does no harm here.
    const auto it = std::find_if(cuts.begin(), cuts.end(), [Cut](const auto &c) { return c.get() == Cut; });
    if (it == cuts.end())
        return false;
    cuts.erase(it);
    return true;
}

T2DElement *TCuttingContourEditorAction::FindCutLine(const TDoorParamsCuttingDoorCut *Cut) const
{
    if (!Cut || !EditContour())
        return nullptr;
    for (T2DElement *e : *EditContour())
        if (e && e->IsLine() && GetElemDoorCut(e) == Cut)
            return e;
    return nullptr;
}

bool TCuttingContourEditorAction::IsCuttable(const T2DElement *E) const
{
    // Auxiliary lines are refused even when they carry a cut. The const_cast is there only to
    // reach AuxContour from a const method.
    return E && E->IsLine() && GetElemDoorCut(E) && EditContour() && EditContour()->IndexOf(E) >= 0 &&
           const_cast<TCuttingContourEditorAction *>(this)->AuxContour()->IndexOf(E) < 0;
}

// --- the tools -------------------------------------------------------------------------------

TBaseAction *TCuttingContourEditorAction::RunLineSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingAddLineSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunNormalSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingAddPerpendicularSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunPolylineSubAction()
{
    return RunSubAction(TActionClass::Of<TAddSequenceSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunAuxSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingAuxiliarySubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunRectSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingAddRectSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunCutElemAutoSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingCutElemSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunCutElemByElemSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingElemByElemSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunCutElemsByElemSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingElemsByElemSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunRazbitSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingCutElemNPartsSubAction>());
}

TBaseAction *TCuttingContourEditorAction::RunCutElem2PointsSubAction()
{
    return RunSubAction(TActionClass::Of<TCuttingElem2Points>());
}

// --- changes of the cuts ---------------------------------------------------------------------

namespace {
TDoorParamsCuttingDoorCutOrient Flipped(TDoorParamsCuttingDoorCutOrient O)
{
    return O == coStart ? coEnd : coStart;
}
} // namespace

void TCuttingContourEditorAction::SymmetrHoriz()
{
    if (!FDoor)
        return;
    // Only the reference edges change, so no size is needed: in a layout 1000 wide, a stored 0.2
    // from the start (200) becomes 0.2 from the end (800). Mirroring twice restores the cuts. The
    // change is reported once, after the loop.
    for (const auto &c : FDoor->Cuts()) {
        c->X1_Orient = Flipped(c->X1_Orient);
        c->X2_Orient = Flipped(c->X2_Orient);
    }
    ContourChangedEx();
}

void TCuttingContourEditorAction::SymmetrVert()
{
    if (!FDoor)
        return;
    for (const auto &c : FDoor->Cuts()) {
        c->Y1_Orient = Flipped(c->Y1_Orient);
        c->Y2_Orient = Flipped(c->Y2_Orient);
    }
    ContourChangedEx();
}

void TCuttingContourEditorAction::ElemChanged(T2DElement *Element)
{
    TDoorParamsCuttingDoorCut *c = GetElemDoorCut(Element);
    if (!c || !Element->IsLine())
        return;
    const double w = LayoutWidth(), h = LayoutHeight();
    // Mirrored first, then scaled: the layout's build scales first.
    const auto stored = [](double v, bool inMM, TDoorParamsCuttingDoorCutOrient orient, double size) {
        // For a width of 1000 and an end at 800 measured from the far edge, 1000 - 800 gives 200,
        // stored as 200 in millimetres or as 0.2 as a fraction. Dividing before mirroring would
        // mix a fraction with millimetres.
        if (orient == coEnd)
            v = size - v;
        return inMM ? v : v / size;
    };
    const T2DPoint p1 = ToLayout(Element->AsLine().Pos1), p2 = ToLayout(Element->AsLine().Pos2);
    c->X1 = stored(p1.x, c->X1_InMM, c->X1_Orient, w);
    c->Y1 = stored(p1.y, c->Y1_InMM, c->Y1_Orient, h);
    c->X2 = stored(p2.x, c->X2_InMM, c->X2_Orient, w);
    c->Y2 = stored(p2.y, c->Y2_InMM, c->Y2_Orient, h);
}

void TCuttingContourEditorAction::DeleteElem(T2DElement *Elem)
{
    // The cut is found through the element, so it has to go before the base class deletes the
    // line.
    RemoveCut(GetElemDoorCut(Elem));
    TContourEditorAction::DeleteElem(Elem);
}

void TCuttingContourEditorAction::ReplaceContour(const T2DElemList &AContour)
{
    TEditedContour *cont = EditContour();
    if (!cont)
        return;
    // The page rebuilds on every reported change; the rebuild itself is none.
    const TNotifyEvent notify = OnContentChanged;
    OnContentChanged = nullptr;
    // The element editors hold a contour element: they end, and the editor of
    // a single selected line starts again on its new line.
    const TDoorParamsCuttingDoorCut *edited = nullptr;
    if (auto *ed = dynamic_cast<TElemEditorSubAction *>(ChildAction())) {
        // The cut is read before FinishChild, because the line is known only through the running
        // element editor.
        edited = GetElemDoorCut(ed->OrigElem());
        FinishChild();
    } else if (dynamic_cast<TPointEditSubAction *>(ChildAction()))
        FinishChild();
    // The selection is remembered as cuts, because Assign replaces the very lines it refers to.
    std::vector<const TDoorParamsCuttingDoorCut *> selected;
    for (const T2DElement *e : Selection())
        if (const TDoorParamsCuttingDoorCut *c = GetElemDoorCut(e))
            selected.push_back(c);
    // Selection and current element are emptied before Assign, so that neither still points at a
    // replaced line.
    ClearSelection();
    ClearCurElem();
    cont->Assign(AContour);
    cont->SetOwnsObjects(true);
    // The lines arrive in layout millimetres; this takes them into the editor's plane. The lookups
    // by cut below need the new lines in place.
    cont->Transform(ContMatrix());
    for (const TDoorParamsCuttingDoorCut *c : selected)
        if (T2DElement *e = FindCutLine(c))
            AddToSelection(e, false);
    if (T2DElement *e = FindCutLine(edited))
        SetCurElem(e);
    // The tool is told last, when FindCutLine already finds the new lines.
    if (auto *tool = dynamic_cast<ICuttingTool *>(ChildAction()))
        tool->ContourRebuilt();
    // The handler comes back only after the selection and the tool are settled, so nothing done
    // above starts another rebuild. Any early return added in between must restore it too.
    OnContentChanged = notify;
    Control()->DS()->Repaint();
}

T2DPoint TCuttingContourEditorAction::ConstrainPoint2D(const T2DPoint &P)
{
    if (!FDoor)
        return P;
    const double w = LayoutWidth();
    // Snapping works in layout millimetres, where door edges are multiples of one door's width;
    // the result is then taken back to the plane. The capture distance is given in pixels, so its
    // reach in millimetres follows the zoom.
    const T2DPoint q = SnapToDoorEdges(ToLayout(P), w, LayoutHeight(), w / RowSpan(),
                                       PixelsToModel(Options()->CaptureDistance()));
    return q * ContMatrix();
}

// --- mouse and keys --------------------------------------------------------------------------

void TCuttingContourEditorAction::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!FEnabledForEdit)
        TContourEditorAction::MouseDown(Button, Shift, X, Y);
}

void TCuttingContourEditorAction::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!FEnabledForEdit)
        TContourEditorAction::MouseMove(Shift, X, Y);
}

void TCuttingContourEditorAction::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (!FEnabledForEdit)
        TContourEditorAction::MouseUp(Button, Shift, X, Y);
}

void TCuttingContourEditorAction::DblClick(TMouseButton Button, int X, int Y)
{
    if (!FEnabledForEdit)
        TContourEditorAction::DblClick(Button, X, Y);
}

void TCuttingContourEditorAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Esc with nothing to unselect (construction lines included) would
    // cancel the editor, and with it the page's editing; a running tool
    // still takes Esc for itself.
    if (Key == VK_ESCAPE && !ChildAction() && Selection().Count() == 0) {
        // Key is passed by reference, so zeroing it tells the caller that the key is used up.
        Key = 0;
        return;
    }
    TContourEditorAction::KeyDown(Key, Shift);
}
