/*
 * Shared behaviour of the contour editor's tools: hovering, snapping, adding and deleting
 * elements, editing through working copies, and wrappers for panel controls that tolerate null.
 * Searches go to the editor that GetEditor returns, so overriding that one method redirects them.
 * An editing tool collects its elements with AddEditedObject, changes the copies with
 * TransformAll, shows them from AfterDrawModel and writes them out with ApplyEdits.
 */
#include "editing/ContourSubAction.h"

#include "core/FieldBounds.h"
#include "core/MessageDialogs.h"
#include "editing/ActionView.h"
#include "editing/DynParameters.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Object3D.h"

TContourSubAction::~TContourSubAction()
{
    // Goes through Control() and not through the virtual GetEditor, whose overrides no longer
    // apply while the base destructor runs.
    RepaintView();
}

TContourEditorAction *TContourSubAction::GetEditor() const
{
    return static_cast<TContourEditorAction *>(OwnerAction());
}

void TContourSubAction::RepaintView() const
{
    Control()->DS()->Repaint();
}

void TContourSubAction::Created()
{
    TBaseAction::Created();
    SetShowPoints(true);
    SetCursor(acPointer);
    Ortho2DActive = true;
}

void TContourSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    // A pressed button means a drag, so the temporary ortho point is left alone then. Pos3 is a
    // model position and must be brought into the sketch plane first.
    if (!IsMouseBtnDown() && PointAvailable() && Ortho2DActive)
        Editor()->ActivateTempOrthoPoint(Editor()->GlobalToContour(Pos3()));
    if (Editor()->TempOrthoPointActive())
        RepaintView();
    TBaseAction::MouseMove(Shift, X, Y);
}

bool TContourSubAction::FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                                         TParamAnchor *Anchor)
{
    return Editor()->FindBindingPoint(Cur, Distance, Pos, PointType, Anchor);
}

bool TContourSubAction::FindPointOnEdge(const TVector3d &Src, TVector3d &Pos)
{
    return Editor()->FindPointOnEdge(Src, Pos);
}

bool TContourSubAction::FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor)
{
    return Editor()->FindEdgeMiddle(Cur, Pos, Anchor);
}

T3DEdge *TContourSubAction::FindEdge(TPoint CursorPos)
{
    return Editor()->FindEdge(CursorPos);
}

void TContourSubAction::AddElem(T2DElement *Elem, bool NotifyChange, bool UseActiveColor)
{
    TContourEditorAction *ed = Editor();
    const uint32_t active = Options()->ActiveColor;
    // Recolouring needs a real active colour that differs from the edited object's own; otherwise
    // the elements keep the colour they came with.
    const bool recolor = UseActiveColor && ed->EditObject() && active != clNoColor3D &&
                         active != ed->EditObject()->Color();
    if (Elem->IsList()) {
        for (const T2DElement *e : Elem->AsList()) {
            if (!e)
                continue;
            // The copy is recoloured, not the source, because the caller still owns the list.
            std::unique_ptr<T2DElement> c = e->MakeCopy();
            if (recolor)
                c->SetColor(active);
            EditContour()->Add(std::move(c));
        }
    } else {
        // Here the element itself is recoloured, as it passes to the contour and the caller must
        // not free it.
        if (recolor)
            Elem->SetColor(active);
        EditContour()->Add(Elem);
    }
    if (NotifyChange)
        ContourChanged();
}

std::unique_ptr<T2DLine> TContourSubAction::GetLineUnderCursor()
{
    TContourEditorAction *ed = Editor();
    const T2DPoint p = ed->GetCurPoint2D();
    std::unique_ptr<T2DLine> r;
    double px = EdgeSearchDistance();
    if (T2DElement *e = ed->ElemUnderCursor(); e && e->IsLine()) {
        r.reset(static_cast<T2DLine *>(e->MakeCopy().release()));
        px = (e->DistanceToPoint(p) - 0.001) / DS()->MillimetersInPixel();
    }
    // The cursor is practically on the contour line, so no model edge can be nearer.
    if (px <= 0)
        return r;
    const T3DEdgeFilter none;
    const TVector3d g = ed->ContourToGlobal(p);
    const TPoint w = DS()->ModelCoordToScreen(g);
    // An edge with more than two vertices is not a single straight segment and leaves r as it was.
    if (T3DEdge *edge = DS()->FindEdge(w, px, none, true); edge && edge->Count() == 2) {
        const T2DPoint a = ed->GlobalToContour(edge->GVertices(0)), b = ed->GlobalToContour(edge->GVertices(1));
        r = std::make_unique<T2DLine>(a, b);
    }
    return r;
}

void TContourSubAction::DeleteElem(T2DElement *Elem)
{
    // Deselected first, while Elem still exists. Both contours are then asked, so the caller need
    // not know which one holds it.
    Editor()->SetElemSelected(Elem, false);
    Editor()->AuxContour()->Delete(Elem);
    EditContour()->Delete(Elem);
}

void TAddSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
}

// --- TObjListEditSubAction ---------------------------------------------------------------------

void TObjListEditSubAction::Created()
{
    TContourSubAction::Created();
    DrawNewElemsFlag = true;
    FEditList.clear();
}

void TObjListEditSubAction::DoneAction()
{
    FEditList.clear();
    TContourSubAction::DoneAction();
}

void TObjListEditSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    for (const auto &o : FEditList)
        DrawSelectedElem(o->OrigObj);
    if (DrawNewElemsFlag)
        DrawNewElems();
}

TEditedObject *TObjListEditSubAction::AddEditedObject(T2DElement *Elem)
{
    // The list holds pointers, so the returned address stays valid while more objects are added,
    // until the list is cleared.
    FEditList.push_back(std::make_unique<TEditedObject>(Elem));
    return FEditList.back().get();
}

void TObjListEditSubAction::DrawNewElems()
{
    for (const auto &o : FEditList)
        DrawDynamicElem(o->NewObj);
}

void TObjListEditSubAction::RevertAll()
{
    for (const auto &o : FEditList)
        o->Revert();
    RepaintView();
}

void TObjListEditSubAction::TransformAll(const T2DMatrix &M)
{
    // Works on the copies as they stand, so successive calls accumulate: two moves by 10 shift
    // them by 20.
    for (const auto &o : FEditList)
        o->NewObj->Transform(M);
    RepaintView();
}

void TObjListEditSubAction::ApplyEdits(bool AsCopies, bool NotifyChange)
{
    TContourEditorAction *ed = Editor();
    ed->ClearCurElem();
    for (const auto &o : FEditList) {
        // Written as a negated comparison so that a length that is not a number is skipped too,
        // along with collapsed copies.
        if (!(o->NewObj->ObjLength() > 0.001))
            continue;
        if (AsCopies)
            EditContour()->AddCopy(*o->NewObj);
        else {
            // The source is overwritten in place, so pointers to it held elsewhere stay valid;
            // OnElemChanged then reports it element by element.
            o->OrigObj->Assign(*o->NewObj);
            if (ed->OnElemChanged)
                ed->OnElemChanged(o->OrigObj);
        }
    }
    // Called once after the loop, so editing many elements gives a single change.
    if (NotifyChange)
        ContourChanged();
}

// --- panel helpers -----------------------------------------------------------------------------

IDynFloat *TToolPanel::Float(TBaseAction *A, const QString &Caption, TDynChangeEvent OnChange, int Tag)
{
    if (!A->Params())
        return nullptr;
    IDynFloat *f = A->Params()->AddFloat(Caption, 0);
    f->SetOnChange(OnChange);
    f->SetAutoFocus(true);
    f->SetTag(Tag);
    return f;
}

IDynButton *TToolPanel::Button(TBaseAction *A, const QString &Caption, int Tag, int Image, TDynChangeEvent OnChange,
                               bool AutoCheck)
{
    if (!A->Params())
        return nullptr;
    IDynButton *b = A->Params()->AddButton(Caption);
    b->SetTag(Tag);
    b->SetImageIndex(Image);
    b->SetAutoCheck(AutoCheck);
    b->SetOnChange(OnChange);
    return b;
}

void TToolPanel::CheckOnly(const std::vector<IDynButton *> &Group, IDynButton *Btn)
{
    // Missing buttons are skipped. A null Btn unchecks the whole group.
    for (IDynButton *b : Group)
        if (b)
            b->SetChecked(b == Btn);
}

void TToolPanel::Show(IDynControl *C, bool Visible)
{
    if (C)
        C->SetVisible(Visible);
}

void TToolPanel::Unfix(IDynFloat *F)
{
    if (F)
        F->SetFixed(false);
}

bool TToolPanel::Fixed(const IDynFloat *F)
{
    return F && F->Fixed();
}

double TToolPanel::Value(const IDynFloat *F, double Default)
{
    return F ? F->Value() : Default;
}

void TToolPanel::SetValue(IDynFloat *F, double V)
{
    if (F)
        F->SetValue(V);
}

bool TToolPanel::Checked(const IDynButton *B)
{
    return B && B->Checked();
}

void TToolPanel::SetChecked(IDynButton *B, bool V)
{
    if (B)
        B->SetChecked(V);
}

bool TToolPanel::TakeCount(IDynInteger *F, int Least, int Max, int &Last)
{
    if (!F)
        return false;
    // With Max 100 and Last 5, typing 150 shows the message and puts 5 back. A value below Least
    // passes this test.
    if (!F->Whole() || F->Value() > Max) {
        TDialogs::ErrBox(FieldIntervalError(F->Caption(), Least, Max));
        F->SetValue(Last);
        return false;
    }
    Last = F->Value();
    return true;
}
