#include "editing/ContourTransformTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
} // namespace

// --- the selection taken over ------------------------------------------------------------------

void TSelectionEditSubAction::Created()
{
    TObjListEditSubAction::Created();
    TContourEditorAction *ed = Editor();
    TEditedContour *c = EditContour();
    for (int i = 0; i < c->Count(); ++i)
        if (ed->GetElemSelected(c->Objects(i)))
            AddEditedObject(c->Objects(i));
    ed->ClearSelection();
}

void TSelectionEditSubAction::DoneAction()
{
    // The same elements stay selected for the next command.
    for (const auto &o : FEditList)
        Editor()->AddToSelection(o->OrigObj, false);
    TObjListEditSubAction::DoneAction();
}

void TTransformSubAction::Created()
{
    TSelectionEditSubAction::Created();
    FCopy = TToolPanel::Button(this, TranslateText("Копировать"), 0, -1, TDynChangeEvent(), true);
    DrawNewElemsFlag = false;
}

void TTransformSubAction::SaveData(TXmlNode *Node)
{
    TSelectionEditSubAction::SaveData(Node);
    Node->WriteBool("Copy", Copying(), false);
}

void TTransformSubAction::LoadData(TXmlNode *Node)
{
    TSelectionEditSubAction::LoadData(Node);
    TToolPanel::SetChecked(FCopy, Node->ReadBool("Copy", false));
}

void TTransformSubAction::TransformCopies(const T2DMatrix &M)
{
    RevertAll();
    TransformAll(M);
}

// --- move ----------------------------------------------------------------------------------------

void TMoveSubAction::Created()
{
    TTransformSubAction::Created();
    const TDynChangeEvent changed(this, &TMoveSubAction::ValueChanged);
    FDx = TToolPanel::Float(this, QStringLiteral("Dx"), changed);
    FDy = TToolPanel::Float(this, QStringLiteral("Dy"), changed);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    if (FAngle)
        FAngle->SetAutoFocus(false);
    UpdateHint();
}

void TMoveSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TTransformSubAction::MouseMove(Shift, X, Y);
    if (!FMoveStarted)
        return;
    T2DPoint d = CurPoint2D() - FSrcPoint;
    for (auto [f, v] : {std::pair{FDx, &d.x}, std::pair{FDy, &d.y}}) {
        if (TToolPanel::Fixed(f))
            *v = TToolPanel::Value(f);
        else
            TToolPanel::SetValue(f, *v);
    }
    T2DTransform t;
    t.Translate(d);
    t.Rotate(FSrcPoint, TToolPanel::Value(FAngle) * DegToRad);
    TransformCopies(t.Matrix());
}

void TMoveSubAction::Click()
{
    TTransformSubAction::Click();
    if (!FMoveStarted) {
        FSrcPoint = CurPoint2D();
        FMoveStarted = true;
        BeginOrtho(FSrcPoint);
        DrawNewElemsFlag = true;
    } else {
        Apply();
        FMoveStarted = Copying();
        EndOrtho();
        for (IDynFloat *f : {FDx, FDy}) {
            TToolPanel::SetValue(f, 0);
            TToolPanel::Unfix(f);
        }
        TToolPanel::SetValue(FAngle, 0);
        DrawNewElemsFlag = FMoveStarted;
    }
    UpdateHint();
    RepaintView();
}

void TMoveSubAction::ValueChanged(IDynControl *)
{
    DoMove();
    if (TToolPanel::Fixed(FDx) && TToolPanel::Fixed(FDy))
        DoClick();
}

void TMoveSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TTransformSubAction::AfterDrawModel(Renderer);
    const T2DPoint c = CurPoint2D();
    if (FMoveStarted && !IsEqualPoints2D(c, FSrcPoint)) {
        DrawCrossMark(FSrcPoint);
        DrawArrow(FSrcPoint, c);
    }
}

void TMoveSubAction::UpdateHint()
{
    SetHint(FMoveStarted ? TranslateText("Укажите конечную точку") : TranslateText("Укажите исходную точку"));
}

// --- rotate --------------------------------------------------------------------------------------

void TRotateSubAction::Created()
{
    TTransformSubAction::Created();
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), TDynChangeEvent(this, &TRotateSubAction::AngleChanged));
    UpdateHint();
}

void TRotateSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TTransformSubAction::MouseMove(Shift, X, Y);
    if (FRotStarted) {
        const double a = Angle2D(FRotCenter, CurPoint2D()) - Angle2D(FRotCenter, FSrcPoint);
        TToolPanel::SetValue(FAngle, a / DegToRad);
        T2DTransform t;
        t.Rotate(FRotCenter, a);
        TransformCopies(t.Matrix());
    }
    RepaintView();
}

void TRotateSubAction::AngleChanged(IDynControl *)
{
    T2DTransform t;
    t.Rotate(FRotCenter, TToolPanel::Value(FAngle) * DegToRad);
    TransformCopies(t.Matrix());
    FRotStarted = true;
    // Applied at once: no mouse move may turn the copies back first.
    Apply();
    AfterApply();
}

void TRotateSubAction::AfterApply()
{
    if (!Copying()) {
        FRotStarted = FCenterSelected = false;
        EndOrtho();
    }
    TToolPanel::Unfix(FAngle);
    DrawNewElemsFlag = FRotStarted;
    UpdateHint();
    RepaintView();
}

void TRotateSubAction::Click()
{
    TTransformSubAction::Click();
    if (FRotStarted) {
        Apply();
        AfterApply();
        return;
    }
    if (!FCenterSelected) {
        FRotCenter = CurPoint2D();
        FCenterSelected = true;
        BeginOrtho(FRotCenter);
    } else {
        FSrcPoint = CurPoint2D();
        FRotStarted = true;
        DrawNewElemsFlag = true;
    }
    UpdateHint();
}

void TRotateSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TTransformSubAction::AfterDrawModel(Renderer);
    if (FCenterSelected) {
        DrawCrossMark(FRotCenter);
        DrawArrow(FRotCenter, CurPoint2D());
    }
}

void TRotateSubAction::UpdateHint()
{
    if (!FCenterSelected)
        SetHint(TranslateText("Укажите центр поворота"));
    else if (FRotStarted)
        SetHint(TranslateText("Задайте угол поворота"));
    else
        SetHint(TranslateText("Укажите исходную точку или введите угол поворота"));
}

// --- mirror --------------------------------------------------------------------------------------

void TSymmetrySubAction::Created()
{
    TTransformSubAction::Created();
    TToolPanel::SetChecked(FCopy, true);
    ResetAxis();
}

void TSymmetrySubAction::DoneAction()
{
    FSymmetryElem.reset();
    TTransformSubAction::DoneAction();
}

void TSymmetrySubAction::ResetAxis()
{
    FSymmetryElem.reset();
    FPos1Assigned = false;
    SetHint(TranslateText("Укажите первую точку или выберите ось симметрии"));
}

void TSymmetrySubAction::Mirror(const T2DPoint &P1, const T2DPoint &P2)
{
    const double a = Angle2D(P1, P2);
    T2DTransform t;
    t.Translate(P1);
    t.Rotate(a);
    t.Scale(1, -1);
    t.Rotate(-a);
    t.Translate(T2DPoint{0, 0} - P1);
    TransformCopies(t.Matrix());
    DrawNewElemsFlag = true;
}

void TSymmetrySubAction::MirrorToCursor()
{
    FLinePos2 = CurPoint2D();
    if (IsEqualPoints2D(FLinePos2, FLinePos1))
        FLinePos2 = FLinePos1 + T2DPoint{0, 1};
    Mirror(FLinePos1, FLinePos2);
}

void TSymmetrySubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TTransformSubAction::MouseMove(Shift, X, Y);
    if (FPos1Assigned) {
        MirrorToCursor();
        return;
    }
    RevertAll();
    DrawNewElemsFlag = false;
    if (PointAvailable())
        return;
    FSymmetryElem = GetLineUnderCursor();
    if (FSymmetryElem) {
        SetCursor(acPicker);
        Mirror(FSymmetryElem->Pos1, FSymmetryElem->Pos2);
    } else
        SetCursor(acPointer);
}

void TSymmetrySubAction::Click()
{
    TTransformSubAction::Click();
    if (FSymmetryElem || FPos1Assigned) {
        // The axis is taken at the click: a second click with no move since
        // the first (both at one point) has had none yet.
        if (FPos1Assigned)
            MirrorToCursor();
        Apply();
        EndOrtho();
        ResetAxis();
        DrawNewElemsFlag = false;
    } else {
        FLinePos1 = FLinePos2 = CurPoint2D();
        FPos1Assigned = true;
        BeginOrtho(FLinePos1);
        SetHint(TranslateText("Укажите вторую точку оси симметрии"));
    }
    RepaintView();
}

void TSymmetrySubAction::AfterDrawModel(TRenderer *Renderer)
{
    TTransformSubAction::AfterDrawModel(Renderer);
    if (FPos1Assigned) {
        DrawCrossMark(FLinePos1);
        const T2DLine axis(FLinePos1, FLinePos2);
        DrawDynamicElem(&axis);
    } else
        DrawHighlightedElem(FSymmetryElem.get());
}
