// The bases of the contour editor's tools. A tool is a child action of the
// editor: it snaps in the sketch plane through the editor's searches, draws
// its previews through the editor, and records one step of the editor's
// history per completed change.
#pragma once

#include "editing/ContourEditor.h"
#include "editing/DynParameters.h"

#include <memory>
#include <vector>

class TContourSubAction : public TBaseAction
{
public:
    static constexpr uint32_t ClassFlags = ContourToolClass;

    explicit TContourSubAction(TBaseAction *AOwner) : TBaseAction(AOwner) {}
    ~TContourSubAction() override;

    // The editor the tool works for; construction steps run by a tool
    // override it to reach the tool's own editor.
    virtual TContourEditorAction *GetEditor() const;
    TContourEditorAction *Editor() const { return GetEditor(); }
    TEditedContour *EditContour() const { return Editor()->EditContour(); }
    T2DPoint CurPoint2D() const { return Editor()->GetCurPoint2D(); }
    // The tool edits the selection (the editor then counts it as selected
    // even with nothing picked).
    virtual bool EditsSelection() const { return false; }

    void Created() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    bool FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                          TParamAnchor *Anchor) override;
    bool FindPointOnEdge(const TVector3d &Src, TVector3d &Pos) override;
    bool FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor) override;
    T3DEdge *FindEdge(TPoint CursorPos) override;

    T2DElement *GetElemUnderCursor() const { return Editor()->ElemUnderCursor(); }
    // Appends Elem to the edited contour; a list is appended as copies of
    // its elements (the caller keeps it), any other element is taken over.
    void AddElem(T2DElement *Elem, bool NotifyChange, bool UseActiveColor);
    void ContourChanged() { Editor()->ContourChanged(); }
    void AddOrthoPoint(const T2DPoint &P) { Editor()->AddOrthoPoint(P); }
    void BeginOrtho(const T2DPoint &P) { Editor()->BeginOrtho(P); }
    void EndOrtho() { Editor()->EndOrtho(); }
    // A copy of the straight line under the cursor (a contour line, or a
    // straight model edge that is nearer), nil when none.
    std::unique_ptr<T2DLine> GetLineUnderCursor();
    TVector3d ContourToGlobal(const T2DPoint &P) const { return Editor()->ContourToGlobal(P); }
    void DeleteElem(T2DElement *Elem);
    void RepaintView() const;

    void DrawArrow(const T2DPoint &Tail, const T2DPoint &Head) { Editor()->DrawArrow(Tail, Head); }
    void DrawCrossMark(const T2DPoint &P) { Editor()->DrawCrossMark(P, 1); }
    void DrawAuxElem(const T2DElement *E) { Editor()->DrawAuxElem(E); }
    void DrawDynamicElem(const T2DElement *E) { Editor()->DrawDynamicElem(E); }
    void DrawCaptureElem(const T2DElement *E) { Editor()->DrawCaptureElem(E); }
    void DrawHighlightedElem(const T2DElement *E) { Editor()->DrawHighlightedElem(E); }
    void DrawSelectedElem(const T2DElement *E) { Editor()->DrawSelectedElem(E); }
    void DrawSelectorElem(const T2DElement *E, bool Thin) { Editor()->DrawSelectorElem(E, Thin); }

    // Hovering over a captured point makes it the editor's temporary ortho point.
    bool Ortho2DActive = true;
};

// A tool that adds elements: it starts with an empty selection.
class TAddSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    void Created() override;
};

// A tool that changes existing elements through working copies.
class TObjListEditSubAction : public TContourSubAction
{
public:
    using TContourSubAction::TContourSubAction;
    void Created() override;
    void DoneAction() override;
    void AfterDrawModel(TRenderer *Renderer) override;

    TEditedObject *AddEditedObject(T2DElement *Elem);
    void ClearEditList() { FEditList.clear(); }
    int GetEditCount() const { return int(FEditList.size()); }
    TEditedObject *GetEditedObject(int Index) const { return FEditList.at(size_t(Index)).get(); }
    void DrawNewElems();
    void RevertAll();
    void TransformAll(const T2DMatrix &M);
    // Writes the working copies longer than the tolerance: as new elements
    // (AsCopies) or into their sources; one history step with NotifyChange.
    void ApplyEdits(bool AsCopies, bool NotifyChange);

    bool DrawNewElemsFlag = true;

protected:
    std::vector<std::unique_ptr<TEditedObject>> FEditList;
};

// Value fields and buttons of a tool's panel; all calls do nothing without
// a panel, so tools run without one.
struct TToolPanel
{
    static IDynFloat *Float(TBaseAction *A, const QString &Caption, TDynChangeEvent OnChange, int Tag = 0);
    static IDynButton *Button(TBaseAction *A, const QString &Caption, int Tag, int Image, TDynChangeEvent OnChange,
                              bool AutoCheck = false);
    // Checks Btn alone among Group.
    static void CheckOnly(const std::vector<IDynButton *> &Group, IDynButton *Btn);
    static void Show(IDynControl *C, bool Visible);
    static void Unfix(IDynFloat *F);
    static bool Fixed(const IDynFloat *F);
    static double Value(const IDynFloat *F, double Default = 0);
    static void SetValue(IDynFloat *F, double V);
    static bool Checked(const IDynButton *B);
    static void SetChecked(IDynButton *B, bool V);
    // A count typed into F above Max, or no whole number in a field of whole
    // numbers only, is refused with the field's message (its bounds Least to
    // Max) and F shows Last again; a count taken becomes Last.
    // Counts below Least are the tool's to raise or use. True when taken.
    static bool TakeCount(IDynInteger *F, int Least, int Max, int &Last);
};
