#include "editing/ContourTrimTools.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/GeomConsts.h"
#include "platform/NativeXml.h"

namespace {
bool Cuttable(const T2DElement *E)
{
    return E && (E->IsLine() || E->IsArc() || E->IsCircle());
}

bool InAux(TContourEditorAction *Ed, const T2DElement *E)
{
    return Ed->AuxContour()->IndexOf(E) >= 0;
}

// A list that refers to elements owned elsewhere.
struct TRefList : T2DElemList
{
    explicit TRefList(const T2DElement *E = nullptr)
    {
        SetOwnsObjects(false);
        if (E)
            Add(const_cast<T2DElement *>(E));
    }
    ~TRefList() override { Clear(); }
};

// Where E meets B: their crossings, and the ends of either lying on the other.
void ContactPoints(const T2DElement &B, const T2DElement &E, T2DPointList &Pts)
{
    CollectSplitPoints(B, TRefList(&E), Pts);
    auto addEnd = [&Pts](const T2DElement &Owner, const T2DElement &On) {
        if (Owner.IsCircle())
            return;
        for (bool first : {true, false}) {
            T2DPoint p, q;
            GetElemEndPoint(Owner, first, p);
            if (On.DistanceToPoint(p) < GeomAccuracy && !Pts.FindClosestPoint(p, GeomAccuracy, q))
                Pts.Add(p);
        }
    };
    addEnd(E, B);
    addEnd(B, E);
}

T2DPoint &NearerEnd(T2DPoint &A, T2DPoint &B, const T2DPoint &To)
{
    return Distance2D(To, B) <= Distance2D(To, A) ? B : A;
}

const T2DPoint &Nearer(const T2DPoint &A, const T2DPoint &B, const T2DPoint &To)
{
    return Distance2D(To, B) < Distance2D(To, A) ? B : A;
}

std::unique_ptr<T2DElement> Extend(const T2DElement &B, const T2DElement &E, const T2DPoint &P)
{
    std::unique_ptr<T2DElement> r = E.MakeCopy();
    if (B.IsLine() && E.IsLine()) {
        const T2DLine &b = B.AsLine();
        T2DLine &e = r->AsLine();
        double tb = 0, te = 0;
        if (IntersectLinesParams2D(b.Pos1, b.NormDir(), e.Pos1, e.NormDir(), tb, te)) {
            const T2DPoint x = e.Pos1 + e.NormDir() * te;
            NearerEnd(e.Pos1, e.Pos2, x) = x;
        }
        return r;
    }
    if (B.IsLine() && E.IsArc()) {
        const T2DLine &b = B.AsLine();
        T2DArc &e = r->AsArc();
        const double rad = e.ArcRadius();
        double t1 = 0, t2 = 0;
        if (IntersectLineCircleParams2D(b.Pos1, b.LineDir(), e.Center, rad, t1, t2) != 2 ||
            b.DistanceToPoint(e.Center) > rad)
            return nullptr;
        const T2DPoint v1 = b.Pos1 + b.LineDir() * t1, v2 = b.Pos1 + b.LineDir() * t2;
        T2DPoint &end = Distance2D(P, e.Pos1) < Distance2D(P, e.Pos2) ? e.Pos1 : e.Pos2;
        end = Nearer(v1, v2, end);
        return r;
    }
    if (!B.IsArc() && !B.IsCircle())
        return nullptr;
    const T2DPoint m = B.IsArc() ? B.AsArc().Center : B.AsCircle().Center;
    const double rb = B.IsArc() ? B.AsArc().ArcRadius() : B.AsCircle().CirRadius;
    if (E.IsLine()) {
        T2DLine &e = r->AsLine();
        double t1 = 0, t2 = 0;
        if (IntersectLineCircleParams2D(e.Pos1, e.LineDir(), m, rb, t1, t2) != 2)
            return nullptr;
        const T2DPoint q1 = e.Pos1 + e.LineDir() * t1, q2 = e.Pos1 + e.LineDir() * t2;
        if (Distance2D(e.Pos1, m) < rb && Distance2D(e.Pos2, m) < rb) {
            e.Pos1 = q1;
            e.Pos2 = q2;
        } else {
            const T2DPoint q = E.DistanceToPoint(q1) > E.DistanceToPoint(q2) ? q2 : q1;
            (Distance2D(e.Pos1, q) < Distance2D(e.Pos2, q) ? e.Pos1 : e.Pos2) = q;
        }
        return r;
    }
    if (E.IsArc()) {
        T2DArc &e = r->AsArc();
        T2DPoint i1, i2;
        if (IntersectCircles2D(e.Center, m, e.ArcRadius(), rb, i1, i2) != 2)
            return nullptr;
        T2DPoint &end = Distance2D(P, e.Pos1) < Distance2D(P, e.Pos2) ? e.Pos1 : e.Pos2;
        end = Nearer(i1, i2, end);
        return r;
    }
    return nullptr;
}
} // namespace

// --- splitting by a secant -------------------------------------------------------------------

void TCutElemsByElemSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    SetHint(TranslateText("Укажите элемент, которым рассечь"));
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, Editor()->BtnImages()->Ok,
                                TDynChangeEvent(this, &TCutElemsByElemSubAction::SplitBySecant));
    ResetSecant();
}

void TCutElemsByElemSubAction::ResetSecant()
{
    FFocusedElem = FSelectedElem = nullptr;
    SetCursor(acPicker);
    TToolPanel::Show(FApply, false);
    RepaintView();
}

void TCutElemsByElemSubAction::UpdatePreview()
{
    T2DElement *e = GetElemUnderCursor();
    FFocusedElem = Cuttable(e) && !InAux(Editor(), e) ? e : nullptr;
    RepaintView();
}

void TCutElemsByElemSubAction::Click()
{
    FSelectedElem = FFocusedElem;
    TToolPanel::Show(FApply, FSelectedElem != nullptr);
    RepaintView();
}

void TCutElemsByElemSubAction::SplitBySecant(IDynControl *)
{
    if (!FSelectedElem)
        return;
    const T2DElement &s = *FSelectedElem;
    const int need = s.IsCircle() ? 2 : 1;
    TRefList taken;
    TEditedContour &c = *EditContour();
    std::vector<bool> cut(size_t(c.Count()), false);
    for (int i = 0; i < c.Count(); ++i) {
        T2DElement *e = c.Objects(i);
        if (e == &s || !Cuttable(e))
            continue;
        T2DPointList pts;
        CollectSplitPoints(s, TRefList(e), pts);
        if (pts.Count() >= need) {
            taken.Add(e);
            cut[size_t(i)] = true;
        }
    }
    if (taken.Count() > 0) {
        T2DElemList pieces;
        SplitElementsAtIntersections(taken, TRefList(&s), pieces);
        Editor()->ClearSelection();
        {
            // One pass over the contour: removing the cut elements one by one
            // would search and shift the list once per element. They are
            // freed here, before the history step copies the new pieces.
            std::vector<std::unique_ptr<T2DElement>> all(size_t(c.Count()));
            for (int i = c.Count() - 1; i >= 0; --i)
                all[size_t(i)].reset(c.Extract(i));
            for (size_t i = 0; i < all.size(); ++i)
                if (!cut[i])
                    c.Add(std::move(all[i]));
        }
        // The pieces themselves go into the contour, keeping their colours
        // (copying them in would double the step's allocations), then one
        // history step.
        std::vector<std::unique_ptr<T2DElement>> moved(size_t(pieces.Count()));
        for (int i = pieces.Count() - 1; i >= 0; --i)
            moved[size_t(i)].reset(pieces.Extract(i));
        c.Reserve(c.Count() + int(moved.size()));
        for (auto &p : moved)
            c.Add(std::move(p));
        ContourChanged();
    }
    ResetSecant();
}

void TCutElemsByElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FFocusedElem);
    DrawSelectedElem(FSelectedElem);
}

// --- trimming and extending to a boundary ----------------------------------------------------

void TCutElemByElemSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, Editor()->BtnImages()->Ok,
                                TDynChangeEvent(this, &TCutElemByElemSubAction::ResetTrim));
    FDynamic = TToolPanel::Button(this, TranslateText("Динамически"), 0, -1,
                                  TDynChangeEvent(this, &TCutElemByElemSubAction::DynamicClick), true);
    TToolPanel::SetChecked(FDynamic, FDynamicValue);
    ResetTrim();
}

void TCutElemByElemSubAction::DoneAction()
{
    FCropElem.reset();
    TContourSubAction::DoneAction();
}

void TCutElemByElemSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteBool("Dynamic", FDynamicValue, false);
}

void TCutElemByElemSubAction::LoadData(TXmlNode *Node)
{
    FDynamicValue = Node->ReadBool("Dynamic", true);
    TToolPanel::SetChecked(FDynamic, FDynamicValue);
}

void TCutElemByElemSubAction::ResetTrim(IDynControl *)
{
    FFocusedElem = FSeparateElem = nullptr;
    FCropElem.reset();
    SetCursor(acPicker);
    TToolPanel::Show(FApply, false);
    UpdateHint();
    RepaintView();
}

void TCutElemByElemSubAction::DynamicClick(IDynControl *)
{
    FDynamicValue = FDynamic->Checked();
    DoMove();
    RepaintView();
}

void TCutElemByElemSubAction::UpdateHint()
{
    SetHint(FSeparateElem ? TranslateText("Укажите редактируемый элемент. Останется указанная часть")
                          : TranslateText("Укажите элемент - границу"));
}

void TCutElemByElemSubAction::UpdatePreview()
{
    FCropElem.reset();
    T2DElement *e = GetElemUnderCursor();
    if (!Cuttable(e) || e == FSeparateElem || (FSeparateElem && InAux(Editor(), e)))
        e = nullptr;
    FFocusedElem = e;
    if (FSeparateElem && FFocusedElem)
        FCropElem = ComputeCrop(*FSeparateElem, *FFocusedElem, CurPoint2D());
    RepaintView();
}

void TCutElemByElemSubAction::Click()
{
    if (FFocusedElem && !FSeparateElem) {
        FSeparateElem = FFocusedElem;
        FFocusedElem = nullptr;
        TToolPanel::Show(FApply, true);
    } else if (FCropElem) {
        DeleteElem(FFocusedElem);
        AddElem(FCropElem.release(), true, false);
        FFocusedElem = nullptr;
    }
    UpdateHint();
    RepaintView();
}

std::unique_ptr<T2DElement> TCutElemByElemSubAction::ComputeCrop(const T2DElement &B, const T2DElement &E,
                                                                 const T2DPoint &P)
{
    if (!Cuttable(&B) || !Cuttable(&E))
        return nullptr;
    T2DPointList pts;
    ContactPoints(B, E, pts);
    // An arc that meets the boundary once is cut there like a line: moving
    // its end round its circle would not reach the boundary.
    if (pts.Count() >= (E.IsCircle() ? 2 : 1)) {
        T2DElemList pieces;
        SplitElementsAtIntersections(TRefList(&E), TRefList(&B), pieces);
        const T2DElement *best = nullptr;
        double d = 1e21;
        for (const T2DElement *p : pieces)
            if (const double pd = p->DistanceToPoint(P); pd < d) {
                d = pd;
                best = p;
            }
        return best ? best->MakeCopy() : nullptr;
    }
    return Extend(B, E, P);
}

void TCutElemByElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FFocusedElem);
    if (FDynamicValue)
        DrawSelectorElem(FCropElem.get(), false);
    DrawSelectedElem(FSeparateElem);
}
