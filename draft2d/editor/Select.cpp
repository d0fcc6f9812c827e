#include "draft2d/editor/Select.h"

#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"

#include "core/Localization.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

TOblBufer *CurrentLayer()
{
    TDraftState &s = DraftState();
    TOblBufer *b = s.TekNomSl < s.LayerTable.size() ? s.LayerTable[s.TekNomSl] : nullptr;
    if (!b && s.CurrentOblOkn)
        b = s.CurrentOblOkn->TekBufer();
    return b;
}

TOblWid *CurrentView()
{
    TDraftState &s = DraftState();
    if (s.CurrentLayers)
        return s.CurrentLayers;
    return s.CurrentOblOkn ? s.CurrentOblOkn->TekView() : nullptr;
}

// Never selected: temporarily hidden elements, the sheet frame, title blocks
// and groove lines.
bool NeverSelected(const TElement &E)
{
    return E.TmpNotWidim || IsRamka(&E) || E.nom == ekStamp || (E.nom == ekLin && E.Paz);
}

bool IsBlockLike(const TElement &E)
{
    return E.nom == ekBlock || IsSborkaAsBlock(&E);
}

// The picked-element record follows the last element touched in the default
// command, its highlight flag inverted.
void FollowTouched(TOblBufer &B, int Index)
{
    const TEditorState &st = EditorState();
    if (!st.Current || !st.Current->IsDefault())
        return;
    Primitiv &rec = DraftState().TekPrimitivy[0];
    B.dai_lod(Index, rec);
    rec.jrk_swet = !rec.jrk_swet;
}

// The box of a text, its four corners turned with it, touches the window:
// an edge of the box crosses it, or the window lies inside the box.
bool TextTouchesWindow(const TText &T, const Pnt &P1, const Pnt &P2)
{
    const StrTxtNew &t = T.Tte;
    if (InBox(t.tp, P1, P2))
        return true;
    const TTextCorners c = TextExtent(t.FontName, t.Italic, t.txt, t.nakstr, t.hsim, t.sug, t.tp.xp, t.tp.yp, 0);
    const Pnt quad[4] = {c.LL, c.LR, c.UR, c.UL};
    for (int i = 0; i < 4; ++i) {
        Pnt a = quad[i], b = quad[(i + 1) % 4];
        if (ClipToWindow(P1, P2, a, b))
            return true;
    }
    // Inside a convex outline the point is on one side of every edge.
    const Pnt m{(P1.xp + P2.xp) / 2, (P1.yp + P2.yp) / 2};
    int sides = 0;
    for (int i = 0; i < 4; ++i) {
        const Pnt &a = quad[i];
        const Pnt &b = quad[(i + 1) % 4];
        const double cross = (b.xp - a.xp) * (m.yp - a.yp) - (b.yp - a.yp) * (m.xp - a.xp);
        sides += cross > 0 ? 1 : cross < 0 ? -1 : 0;
    }
    return std::abs(sides) == 4;
}

// Whether any part of E lies inside the window or crosses its edge. Lines,
// circles, arcs and hatches (by their boundary) answer with their own
// crossing test; composites by their parts, since a dimension's own crossing
// test looks only at the points the stretch commands move (its origins, a
// diameter's ends), and the text composites, signs, splines and blocks have
// none of their own; texts by their box; any other kind (pictures, panels,
// furniture) by its defining points, as the stretch by a point does.
bool TouchesWindow(TElement &E, const Pnt &P1, const Pnt &P2)
{
    if (E.tipl == ltConstruction)
        return false;
    bool us = false;
    switch (E.nom) {
    case ekLin:
    case ekOkr:
    case ekDug:
    case ekStrih:
        E.Inokno(P1, P2, swFrame, us);
        return us;
    case ekText: return TextTouchesWindow(static_cast<const TText &>(E), P1, P2);
    case ekBlock:
        if (static_cast<const TBlock &>(E).IsService())
            return false;
        [[fallthrough]];
    case ekSpecznak:
    case ekRazmer:
    case ekTextrb:
    case ekSplain:
    case ekBlokTxt:
        if (TOblBufer *nested = E.NestedBufer()) {
            for (int i = 0; i < nested->Count(); ++i)
                if (TouchesWindow(*nested->Items(i), P1, P2))
                    return true;
            return false;
        }
        break;
    default: break;
    }
    E.Inokno(P1, P2, swCrossing, us);
    return us;
}

void SelectIn(TOblBufer &B, const Pnt &P1, const Pnt &P2, uint8_t Mode, bool Select)
{
    TDraftState &s = DraftState();
    for (int i = 0; i < B.Count(); ++i) {
        TElement &e = *B.Items(i);
        if (NeverSelected(e))
            continue;
        if (IsBlockLike(e) && !s.SelectWhole) {
            // A window dragged right to left takes a block whole only when
            // all of it lies inside; otherwise it enters the block and takes
            // what it crosses there, so that a caption or table crossed does
            // not bring along the contour or arrows drawn in the same block.
            bool pass = Mode == swCrossing || (Mode == swTouching && !e.NestedBufer());
            if (!pass) {
                TDraftValueScope<bool> whole(s.SelectWhole, true);
                e.Inokno(P1, P2, swInside, pass);
            }
            if (!pass) {
                if (TOblBufer *nested = e.NestedBufer())
                    SelectIn(*nested, P1, P2, Mode, Select);
                continue;
            }
        }
        bool us = false;
        if (Mode == swTouching)
            us = TouchesWindow(e, P1, P2);
        else
            e.Inokno(P1, P2, Mode, us);
        if (!us)
            continue;
        B.Zaswet(i, Select);
        FollowTouched(B, i);
    }
}

// Workable: not switched off.
bool Selectable(const TOblBufer &L)
{
    return L.SostS != 3 && L.ActivSl && L.WidimSl;
}

void CollectFrom(TOblBufer &B, bool Editable, TOblBufer &Target)
{
    for (int i = 0; i < B.Count(); ++i) {
        TElement &e = *B.Items(i);
        if (e.TmpNotWidim)
            continue;
        if (e.jrk) {
            if (Editable)
                Target.Wrobl(e);
            else
                B.Zaswet(i, false);
        } else if (e.nom == ekBlock) {
            if (TOblBufer *nested = e.NestedBufer())
                CollectFrom(*nested, Editable, Target);
        }
    }
}

void TextsIn(TOblBufer &B, bool Select, bool InBlock, bool Hatches)
{
    for (int i = 0; i < B.Count(); ++i) {
        TElement &e = *B.Items(i);
        if (NeverSelected(e))
            continue;
        if (e.nom == ekBlock) {
            if (TOblBufer *nested = e.NestedBufer())
                TextsIn(*nested, Select, true, Hatches);
            continue;
        }
        if (Hatches) {
            if (e.nom == ekStrih)
                B.Zaswet(i, true);
            else if (InBlock && (e.nom == ekText || e.nom == ekBlokTxt))
                B.Zaswet(i, false);
        } else if (e.nom == ekText || e.nom == ekBlokTxt) {
            B.Zaswet(i, Select);
            FollowTouched(B, i);
        }
    }
}

} // namespace

void SelectInWindow(const Pnt &P1, const Pnt &P2, uint8_t Mode, bool Select)
{
    TOblBufer *b = CurrentLayer();
    if (!b)
        return;
    TDraftValueScope<bool> whole(DraftState().SelectWhole, Mode == swInside);
    SelectIn(*b, P1, P2, Mode, Select);
}

void SelectAllInLayers()
{
    TDraftState &s = DraftState();
    TOblWid *v = CurrentView();
    if (!v)
        return;
    s.KomPoints[1] = Pnt{-1e11, -1e11};
    s.KomPoints[2] = Pnt{1e11, 1e11};
    TDraftValueScope<uint16_t> layer(s.TekNomSl, s.TekNomSl);
    TDraftValueScope<bool> whole(s.SelectWhole, s.SelectWhole);
    for (int i = 1; i < v->Count(); ++i) {
        TOblBufer *l = v->Items(i);
        if (!l->Dostup || !Selectable(*l) || size_t(i) >= s.LayerTable.size() || s.LayerTable[size_t(i)] != l)
            continue;
        s.TekNomSl = uint16_t(i);
        SelectInWindow(s.KomPoints[1], s.KomPoints[2], swInside, true);
    }
}

void SelectTexts(TOblBufer &Buffer, bool Select)
{
    TextsIn(Buffer, Select, false, false);
}

void SelectHatches(TOblBufer &Buffer)
{
    TextsIn(Buffer, true, false, true);
}

void ClearSelBufer()
{
    TempBufer().AllClear();
}

void CollectSelection()
{
    ClearSelBufer();
    TOblWid *v = CurrentView();
    if (!v)
        return;
    TOblBufer &sel = TempBufer();
    for (int i = 1; i < v->Count(); ++i) {
        TOblBufer *l = v->Items(i);
        if (Selectable(*l))
            CollectFrom(*l, l->Dostup, sel);
    }
    // The panels among the copies keep their fasteners: the tidying of
    // fasteners whose partner stays behind comes with the legacy panels'
    // processing after copying.
}

namespace {

// A block entered by a window keeps the highlight of its parts only.
bool Unhighlight(TOblBufer &Buffer)
{
    bool any = false;
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement &e = *Buffer.Items(i);
        if (e.jrk) {
            Buffer.Zaswet(i, false);
            any = true;
        } else if (TOblBufer *n = e.NestedBufer())
            any = Unhighlight(*n) || any;
    }
    return any;
}

} // namespace

bool UnhighlightBufer(TOblBufer &Buffer)
{
    const bool any = Unhighlight(Buffer);
    // The element touched last is forgotten.
    DraftState().TekPrimitivy[0].npr = 0;
    return any;
}

bool UnhighlightView()
{
    TOblWid *v = CurrentView();
    if (!v)
        return false;
    bool any = false;
    for (int i = 1; i < v->Count(); ++i)
        any = UnhighlightBufer(*v->Items(i)) || any;
    return any;
}

void MoveSelectionToLayer(int LayerNo)
{
    TDraftState &s = DraftState();
    TOblBufer *target = LayerNo >= 0 && LayerNo < int(s.LayerTable.size()) ? s.LayerTable[size_t(LayerNo)] : nullptr;
    TOblWid *v = CurrentView();
    TOtkat *undo = CurrentUndoList();
    TOblBufer &sel = TempBufer();
    if (target && v && undo && sel.Count() > 0) {
        ++undo->CountOtkat;
        undo->Open();
        const int old = target->Count();
        DeleteMarkedInLayers(*v);
        // The copies take the target's colour where they follow their layer.
        TOblBufer moved(TempLayerNumber);
        while (sel.Count() > 0) {
            std::unique_ptr<TElement> e = sel.Extract(0);
            e->Zaswet(false);
            moved.Add(std::move(e));
        }
        moved.New_Color(TPColor{target->Color, true});
        while (moved.Count() > 0) {
            std::unique_ptr<TElement> e = moved.Extract(0);
            TElement *p = e.get();
            target->Add(std::move(e));
            if (!s.DrawOff)
                p->Draw();
        }
        undo->SetAdres(old, target->Count() - 1, target);
        undo->AddCount();
    }
    ClearSelBufer();
    if (EditorState().Current)
        FinishCommand();
}

// ---------------------------------------------------------------------------
// The selection object and the step routines

TSelect &Selection()
{
    static TSelect select;
    return select;
}

void TSelect::Init(bool Frame, TSelectType Type)
{
    TEditorState &st = EditorState();
    OldCount = st.CommandStepNo;
    st.CommandStepNo = 0;
    if (Frame) {
        ramka = true;
        nom = 2;
        SetProcCommand(&OknoStep, 4);
        return;
    }
    ramka = false;
    SetSelectType(Type);
    p1r = Pnt{-1e11, -1e11};
    p2r = Pnt{1e11, 1e11};
    nom = 1;
    SetProcCommand(&SelectStep, 1);
}

void TSelect::SbrosOkn()
{
    DrawRubberWindow(p1r, p2r);
}

void TSelect::Close()
{
    if (EditorState().StepProcMode == 1 || EditorState().StepProcMode == 4)
        ResetProcCommand();
}

void TSelect::SelectWindow(bool Draw)
{
    TEditorState &st = EditorState();
    if (st.CommandStepNo <= 1) {
        if (Draw && st.PointGiven) {
            p1 = st.CursorPoint;
            p2 = p1;
        }
        return;
    }
    DrawRubberWindow(p1, p2);
    if (!Draw)
        return;
    p2 = st.CursorPoint;
    if (!st.PointGiven) {
        DrawRubberWindow(p1, p2);
        return;
    }
    TDraftState &s = DraftState();
    TDraftValueScope<double> tol(s.DraftTolerance, 0.1);
    TDraftValueScope<bool> whole(s.SelectWhole, s.SelectWhole);
    if (!p1.Equals(p2)) {
        const uint8_t mode = p1.xp > p2.xp && !SameReal(p1.yp, p2.yp) ? swTouching : swInside;
        const Pnt lo{std::min(p1.xp, p2.xp), std::min(p1.yp, p2.yp)};
        const Pnt hi{std::max(p1.xp, p2.xp), std::max(p1.yp, p2.yp)};
        SelectInWindow(lo, hi, mode, SelectType() == stSelectRect);
    }
    SetCommandStep(0);
}

bool TSelect::SelectElement()
{
    TEditorState &st = EditorState();
    p1 = st.CursorPoint;
    const bool any = st.Current && st.Current->SubCommand() == 3;
    static const TElemKinds anyKind = MakeElemKinds({0});
    static const TElemKinds hatches = MakeElemKinds({6});
    Primitiv rec;
    FindElemUnderCursor(any ? anyKind : hatches, p1, false, rec);
    if (rec.npr == 0 || rec.MIN > PixelsToSheet(20) || !rec.OblAdres || rec.adres < 0 ||
        rec.adres >= rec.OblAdres->Count())
        return false;
    TElement &e = *rec.OblAdres->Items(rec.adres);
    bool us = false;
    e.Inokno(p1r, p2r, nom, us);
    if (us) {
        rec.OblAdres->Zaswet(rec.adres, !e.jrk);
        FollowTouched(*rec.OblAdres, rec.adres);
    }
    return true;
}

void TSelect::Select(bool Draw)
{
    TEditorState &st = EditorState();
    switch (SelectType()) {
    case stSelectRect:
    case stUnSelectRect: SelectWindow(Draw); break;
    case stElement:
    case stShtrih:
        // A pick beyond the aperture changes nothing, the finishing neither.
        if (Draw && st.PointGiven && !SelectElement())
            return;
        break;
    case stSelectText:
    case stUnSelectText:
        if (TOblBufer *b = CurrentLayer())
            SelectTexts(*b, SelectType() == stSelectText);
        SetSelectType(stElement);
        break;
    case stAll:
        if (TOblBufer *b = CurrentLayer())
            SelectHatches(*b);
        SetSelectType(stElement);
        break;
    case stNil:
    case stStruct: break;
    }
    if (st.Current && st.Current->CmdFinish())
        Finish();
}

void TSelect::Finish()
{
    TEditorState &st = EditorState();
    const bool cancelled = st.Current && st.Current->CmdCancel();
    ResetProcCommand();
    if ((cancelled || nom == 2) && SelectType() != stShtrih) {
        if (TOblBufer *b = CurrentLayer())
            UnhighlightBufer(*b);
        ClearSelBufer();
        SetCommandStep(OldCount);
        return;
    }
    CollectSelection();
    SetCommandStep(OldCount);
    if (nom == 2 && TempBufer().Count() > 0 && st.Current)
        st.Current->SetCmdFinish(false);
}

namespace {

// The frame window of modes 4: step 1 takes the first corner, step 2 the
// second one; a window narrower or lower than 0.01 is refused.
bool PickWindow(bool Draw, Pnt &A, Pnt &B)
{
    TEditorState &st = EditorState();
    if (st.CommandStepNo <= 1) {
        if (Draw && st.PointGiven)
            A = B = st.CursorPoint;
        return false;
    }
    DrawRubberWindow(A, B);
    if (!Draw)
        return false;
    B = st.CursorPoint;
    if (!st.PointGiven) {
        DrawRubberWindow(A, B);
        return false;
    }
    if (std::abs(A.xp - B.xp) < 0.01 || std::abs(A.yp - B.yp) < 0.01) {
        DrawRubberWindow(A, B);
        TcmCommand::Error(TranslateText("Слишком маленькое окно."));
        return false;
    }
    const Pnt lo{std::min(A.xp, B.xp), std::min(A.yp, B.yp)};
    const Pnt hi{std::max(A.xp, B.xp), std::max(A.yp, B.yp)};
    A = lo;
    B = hi;
    ResetProcCommand();
    return true;
}

} // namespace

void TSelect::Okno(bool Draw)
{
    if (PickWindow(Draw, p1r, p2r)) {
        DraftState().KomPoints[1] = p1r;
        DraftState().KomPoints[2] = p2r;
    }
}

void SelectStep(bool Draw)
{
    Selection().Select(Draw);
}

void OknoStep(bool Draw)
{
    Selection().Okno(Draw);
}

void PickWindowCorners(bool Draw)
{
    auto &k = DraftState().KomPoints;
    PickWindow(Draw, k[1], k[2]);
}

void PickFragmentBasePoint(bool Draw)
{
    TEditorState &st = EditorState();
    if (Draw && st.PointGiven) {
        DraftState().KomPoints[3] = st.CursorPoint;
        ResetProcCommand();
    }
}

void PickElementForEdit(bool Draw)
{
    TEditorState &st = EditorState();
    if (!Draw || !st.PointGiven)
        return;
    TDraftState &s = DraftState();
    TOblWid *view = CurrentView();
    Primitiv &rec = s.TekPrimitivy[0];
    rec = Primitiv{};
    static const TElemKinds kinds = MakeElemKinds({1, 2, 3, 13});
    if (view)
        view->FindPrm(kinds, st.CursorPoint, rec, false);
    bool picked = rec.npr != 0 && rec.MIN <= PixelsToSheet(20);
    if (picked && rec.Paz)
        return;
    TElement *e = picked && rec.OblAdres && rec.adres >= 0 && rec.adres < rec.OblAdres->Count()
                      ? rec.OblAdres->Items(rec.adres)
                      : nullptr;
    if (e) {
        TShapeList &grips = ShapeList();
        grips.Cleer();
        ClearSelBufer();
        ZaswetPrimitiv(rec, true, true);
        std::vector<Pnt> pts;
        if (rec.ins == ekSplain && e->nom == ekSplain) {
            const auto &sp = static_cast<const TSplain &>(*e);
            for (int i = 0; i < sp.countspl && i < int(sp.masx.size()); ++i)
                pts.push_back(Pnt{sp.masx[size_t(i)], sp.masy[size_t(i)]});
        } else if (rec.npr == ekLin)
            pts = {rec.L.pl1, rec.L.pl2};
        else if (rec.npr == ekOkr) {
            const Pnt c = rec.O.pl1;
            const double r = rec.O.RO;
            pts = {c, Pnt{c.xp + r, c.yp}, Pnt{c.xp, c.yp + r}, Pnt{c.xp - r, c.yp}, Pnt{c.xp, c.yp - r}};
        } else if (rec.npr == ekDug)
            pts = {rec.D.pl3, rec.D.pl1, rec.D.pl2, DugaMiddle(rec.D)};
        if (pts.size() <= 10) {
            for (size_t i = 0; i < pts.size(); ++i)
                s.KomPoints[i + 1] = pts[i];
            grips.InitMas(int(pts.size()));
        } else {
            grips.Init();
            for (const Pnt &p : pts)
                grips.Add(p);
        }
        // The command takes the steps again, with the grips shown.
        st.StepProcMode = 0;
    }
    rec.npr = 0;
    SetCommandStep(1);
    st.PointGiven = false;
}

void EditElemDrawStep(bool Draw)
{
    TEditorState &st = EditorState();
    TcmCommand *c = st.Current.get();
    if (!c)
        return;
    if (c->CmdFirstRun())
        c->SetCmdFirstRun(false);
    if (Draw && st.PointGiven && ShapeList().Count() > 0 && ShapeList().Find(st.CursorPoint))
        EditElementUnderCursor();
}

// ---------------------------------------------------------------------------
// The window's selection drag

void TChild2D::SelectDrag(bool First, TSelectType Type)
{
    TSelect &s = Selection();
    TEditorState &st = EditorState();
    s.SetSelectType(Type);
    s.SelectObj = true;
    if (First) {
        // The press became a window: what the press picked and what the
        // cursor lit on its way to it are no part of what the window takes.
        // Without a selection made before, every highlight is theirs; with
        // one, only the element the press toggled goes back.
        bool redraw = false;
        if (!FPressHadSelection) {
            redraw = UnhighlightView();
            ClearSelBufer();
        } else if (FPressToggledIn && FPressToggledAt >= 0 && FPressToggledAt < FPressToggledIn->Count()) {
            FPressToggledIn->Zaswet(FPressToggledAt, !FPressToggledIn->Items(FPressToggledAt)->jrk);
            redraw = true;
        }
        FPressToggledIn = nullptr;
        FPressToggledAt = -1;
        if (redraw)
            RepaintAll();
        // The window starts where the button went down.
        s.p1 = s.p2 = FMouseDownCoordMM;
        DrawRubberWindow(s.p1, s.p2);
    }
    st.CommandStepNo = 2;
    st.PointGiven = false;
    s.SelectWindow(true);
}

void TChild2D::SelectDragEnd(TSelectType Type)
{
    TSelect &s = Selection();
    TEditorState &st = EditorState();
    s.SetSelectType(Type);
    s.SelectObj = true;
    st.CommandStepNo = 2;
    st.PointGiven = true;
    s.SelectWindow(true);
    s.SelectObj = false;
}
