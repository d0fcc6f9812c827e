// Rubber-thread stretches of a window's contents, spline points dragged with
// a rubber curve, and the selection turned about an axis in the sheet.
#include "draft2d/commands/ui/EditSteps.h"

#include "draft2d/commands/splwinDat.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeSplain.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/DynParameters.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// Null without a current sheet; callers test for that before they use the layer.
TOblBufer *SelCurrentLayer()
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    return sheet ? sheet->TekBufer() : nullptr;
}

TOblWid *SelCurrentView()
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    return sheet ? sheet->TekView() : nullptr;
}

// Ortho gives way to automatic binding: with Ortho on, the answer still turns False when the
// drawing's AutoBindingEnabled is set. If a link of the parameter chain is null, binding counts as
// off and Ortho alone decides.
bool SelOrthoWanted()
{
    if (!DraftModuleState().Ortho)
        return false;
    return !(VtParams && VtParams->Drawing() && VtParams->Drawing()->AutoBinding() &&
             VtParams->Drawing()->AutoBinding()->AutoBindingEnabled);
}

// The selected originals deleted from every work layer they are on (the
// open undo step records them). KeepBlocks: a block emptied by it stays, for
// the stretched parts of its elements go back into it.
void SelDeleteSelectedOriginals(bool KeepBlocks)
{
    if (TOblWid *v = SelCurrentView()) {
        if (KeepBlocks)
            DeleteMarkedOnlyInLayers(*v);
        else
            DeleteMarkedInLayers(*v);
    }
}

// --- The shared state of the two stretches -------------------------------

struct TSelStretchRun
{
    bool Shown = false;   // a picture is up (or was, before a repaint)
    Pnt B, C;             // base point's start and end
    // Offset the picture was last drawn with. A picture is taken off by drawing it again, and that
    // needs the same B, C, Dx and Dy.
    double Dx = 0, Dy = 0;
};

// The run has to outlive a single step call, hence the static; step 1 resets it. The stretch by
// point keeps a separate one.
TSelStretchRun &SelStretchRunByLine()
{
    static TSelStretchRun r;
    return r;
}

TSelStretchRun &SelStretchRunByPoint()
{
    static TSelStretchRun r;
    return r;
}

// Works from R alone, and a second call with R unchanged takes the picture off again. While Shown
// is true, toggle the old picture off before changing R, or its remains stay on the screen.
void SelStretchPicture(const TSelStretchRun &R, bool ByLine, bool Arrow)
{
    if (ByLine)
        DrawCrossMark(R.B);
    if (Arrow)
        DrawRubberArrow(R.B, R.C);
    if (ByLine)
        StretchSelectionByLine(0, R.Dx, R.Dy);
    else
        StretchSelectionByPoint(0, R.Dx, R.Dy);
}

// Turns the cursor into an offset from B. A fixed field overrides the cursor on its axis, a free
// one is filled with the cursor's offset. With B (10, 20), cursor (35, 26), no ortho and Dx fixed
// at 30, the offset is (30, 6). MoveC then puts the arrow's end at (40, 26), the true end of the
// move; without MoveC it stays at the cursor, (35, 26).
template <class Cmd>
void SelStretchTrack(TSelStretchRun &R, Cmd &C, bool MoveC)
{
    TEditorState &st = EditorState();
    Pnt c = st.CursorPoint;
    // Snapping comes before the offsets are taken, so the free fields show the snapped values.
    if (SelOrthoWanted())
        OrthoSnap(R.B, c);
    if (C.Dx && C.Dx->Fixed())
        C.FDx = C.Dx->Value();
    else {
        C.FDx = c.xp - R.B.xp;
        if (C.Dx)
            C.Dx->SetValue(C.FDx);
    }
    if (C.Dy && C.Dy->Fixed())
        C.FDy = C.Dy->Value();
    else {
        C.FDy = c.yp - R.B.yp;
        if (C.Dy)
            C.Dy->SetValue(C.FDy);
    }
    R.C = MoveC ? Pnt{R.B.xp + C.FDx, R.B.yp + C.FDy} : c;
    R.Dx = C.FDx;
    R.Dy = C.FDy;
}

// On switches input, not visibility: the fields are shown in both cases but accept values once the
// base point is known. Either field may be null.
template <class Cmd>
void SelStretchFields(Cmd &C, bool On)
{
    for (IDynFloat *f : {C.Dx, C.Dy})
        if (f) {
            f->SetVisible(true);
            f->SetEnabled(On);
        }
}

void SelStretchEnd()
{
    UnhighlightView();
    ClearSelBufer();
    RepaintChild2D();
}

} // namespace

// Mode 0 draws the stretched contents for the rubber picture and leaves layers and undo alone. Any
// other mode writes the results into the layers and records them, so the caller must have opened
// the undo group first.
void StretchSelectionByLine(int Mode, double Dx, double Dy)
{
    TOblBufer &sel = TempBufer();
    if (Mode == 0) {
        for (int i = 0; i < sel.Count(); ++i)
            sel.Items(i)->LinRN(false, Dx, Dy);
        return;
    }
    // Each element's stretch goes back to its own layer; a run of elements
    // of one layer is one undo step of the current group.
    TOtkat *undo = CurrentUndoList();
    TOblBufer *runLayer = nullptr;
    int runStart = 0;
    auto closeRun = [&] {
        // Results are taken to be appended, so a run is the index range from the old count to the
        // new one. A layer that grew from 12 to 15 elements is recorded as 12 to 14; a run that
        // added nothing is not recorded.
        if (runLayer && undo && runLayer->Count() > runStart) {
            undo->Add(runStart, runLayer->Count() - 1, runLayer);
            undo->AddCount();
        }
    };
    for (int i = 0; i < sel.Count(); ++i) {
        TElement *e = sel.Items(i);
        // An element without a layer of its own falls back to the current layer, and is skipped if
        // there is none either.
        TOblBufer *layer = e->AdresObl ? e->AdresObl : SelCurrentLayer();
        if (!layer)
            continue;
        // A return to an earlier layer starts a new run: elements of layers A, A, B, A make three.
        // runStart must be read before LinRN adds the first result.
        if (layer != runLayer) {
            closeRun();
            runLayer = layer;
            runStart = layer->Count();
        }
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, layer);
        e->LinRN(true, Dx, Dy);
    }
    // The last run has no following layer change to close it.
    closeRun();
}

// Unlike the stretch by line, the results all go to the current layer. RezNitPointStep relies on
// this when it records them as one index range, and the undo entry is left to it.
void StretchSelectionByPoint(int Mode, double Dx, double Dy)
{
    TOblBufer &sel = TempBufer();
    if (Mode == 0) {
        for (int i = 0; i < sel.Count(); ++i)
            sel.Items(i)->PntRN(false, Dx, Dy);
        return;
    }
    TOblBufer *layer = SelCurrentLayer();
    if (!layer)
        return;
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, layer);
    for (int i = 0; i < sel.Count(); ++i)
        sel.Items(i)->PntRN(true, Dx, Dy);
}

// Step 1 selects by window, step 2 takes the base point, step 3 tracks the end point until it is
// given and then commits. Calls with log False change no element: they toggle the picture around a
// repaint and clean up after a finished command.
void RezNitLinStep(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditRezNitLin *>(st.Current.get());
    if (!cmd)
        return;
    TSelStretchRun &r = SelStretchRunByLine();
    TSelect &sel = Selection();
    const int step = st.CommandStepNo;
    if (step <= 1) {
        if (!log)
            return;
        r = TSelStretchRun{};
        SelStretchFields(*cmd, false);
        SelectInWindow(sel.p1r, sel.p2r, swFrame, true);
        CollectSelection();
        // An empty window ends the command at once, since there would be nothing to stretch.
        if (TempBufer().Count() == 0) {
            sel.SbrosOkn();
            cmd->SetCmdFinish(true);
            return;
        }
        st.PointGiven = true;
        return;
    }
    if (!log) {
        sel.SbrosOkn();
        // Shown is left as it is, so a second such call brings the picture back.
        if (step == 3 && r.Shown)
            SelStretchPicture(r, true, true);
        if (cmd->CmdFinish()) {
            r.Shown = false;
            SelStretchEnd();
            sel.Close();
        }
        return;
    }
    if (step == 2) {
        if (!st.PointGiven)
            return;
        // The zero-offset picture drawn here gives step 3 something to toggle off on its first
        // call.
        r.B = r.C = st.CursorPoint;
        r.Dx = r.Dy = 0;
        cmd->FDx = cmd->FDy = 0;
        SelStretchPicture(r, true, true);
        SelStretchFields(*cmd, true);
        r.Shown = true;
        return;
    }
    // The old picture must go before SelStretchTrack overwrites the offsets it was drawn with.
    if (r.Shown)
        SelStretchPicture(r, true, true);
    r.Shown = false;
    SelStretchTrack(r, *cmd, false);
    if (!st.PointGiven) {
        SelStretchPicture(r, true, true);
        r.Shown = true;
        return;
    }
    // Commit: one undo group.
    sel.SbrosOkn();
    TOtkat *undo = CurrentUndoList();
    if (undo) {
        ++undo->CountOtkat;
        undo->Open();
    }
    // Collected before the deletion, because the marks are read from the layers and the marked
    // originals are about to leave them.
    CollectSelection();
    SelDeleteSelectedOriginals(true);
    if (undo) {
        undo->es = false;
        undo->AddCount();
    }
    StretchSelectionByLine(1, cmd->FDx, cmd->FDy);
    if (undo)
        undo->es = false;
    ClearSelBufer();
    sel.Close();
    cmd->SetCmdFinish(true);
    RepaintChild2D();
}

// Same three steps as RezNitLinStep, but the contents are collected once, in step 1, and the
// commit works from that same TempBufer. It must therefore stay untouched until ClearSelBufer.
void RezNitPointStep(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditRezNitPoint *>(st.Current.get());
    if (!cmd)
        return;
    TSelStretchRun &r = SelStretchRunByPoint();
    auto &k = DraftState().KomPoints;
    const int step = st.CommandStepNo;
    if (step <= 1) {
        if (!log)
            return;
        r = TSelStretchRun{};
        SelStretchFields(*cmd, false);
        DrawRubberWindow(k[1], k[2]);
        SelectInWindow(k[1], k[2], swCrossing, true);
        CollectSelection();
        if (TempBufer().Count() == 0)
            cmd->SetCmdFinish(true);
        st.PointGiven = true;
        return;
    }
    if (!log) {
        if (step == 3 && r.Shown)
            SelStretchPicture(r, false, true);
        if (cmd->CmdFinish()) {
            r.Shown = false;
            SelStretchEnd();
        }
        return;
    }
    if (step == 2) {
        if (!st.PointGiven)
            return;
        r.B = r.C = st.CursorPoint;
        r.Dx = r.Dy = 0;
        cmd->FDx = cmd->FDy = 0;
        SelStretchPicture(r, false, true);
        SelStretchFields(*cmd, true);
        r.Shown = true;
        return;
    }
    if (r.Shown)
        SelStretchPicture(r, false, true);
    r.Shown = false;
    SelStretchTrack(r, *cmd, true);
    if (!st.PointGiven) {
        SelStretchPicture(r, false, true);
        r.Shown = true;
        return;
    }
    TOblBufer *layer = SelCurrentLayer();
    TOtkat *undo = CurrentUndoList();
    if (undo) {
        ++undo->CountOtkat;
        undo->Open();
    }
    SelDeleteSelectedOriginals(false);
    // Taken after the deletion, which shortens the layer. With 20 elements, 3 deleted and 3
    // results added, first is 17 and the undo range is 17 to 19.
    const int first = layer ? layer->Count() : 0;
    StretchSelectionByPoint(1, cmd->FDx, cmd->FDy);
    if (undo) {
        if (layer && layer->Count() > first)
            undo->SetAdres(first, layer->Count() - 1, layer);
        undo->es = false;
        undo->AddCount();
    }
    ClearSelBufer();
    cmd->SetCmdFinish(true);
    RepaintChild2D();
}

// --- Spline points --------------------------------------------------------------

namespace {

// Working copy of the spline's points. Dragging changes this copy; the element stays as it was
// until the commit replaces it. Count must not exceed the 50 places of X and Y.
struct TSelSplineRun
{
    std::array<double, 50> X{}, Y{};
    int Count = 0;
    uint16_t Type = 1;
};

TSelSplineRun &SelSplineRun()
{
    static TSelSplineRun r;
    return r;
}

void SelSplineRubber(TSelSplineRun &R)
{
    const TPColor rubber{RubberColor(), false};
    // Count goes in through a local copy, so the run's own count stays put whatever the call does
    // with it.
    int n = R.Count;
    DrawSpline(1, rubber, 1, 0, R.X, R.Y, n, R.Type, false, false);
}

// The last rubber curve taken off the screen.
void SelSplineRubberOff()
{
    // In NotXor mode a second drawing restores the pixels, so the list has to be drawn before it
    // is cleared.
    SetPen(RubberColor(), pmNotXor, 1);
    DrawSampleList();
    ClearSampleList();
}

// The picked address is checked again on each call, since an index can go stale between steps.
// Null means the address is out of range or the element there is no spline.
TSplain *SelSplineElement()
{
    const Primitiv &r = ShapeList().lod;
    if (!r.OblAdres || r.adres < 0 || r.adres >= r.OblAdres->Count())
        return nullptr;
    TElement *e = r.OblAdres->Items(r.adres);
    return e && e->nom == ekSplain ? static_cast<TSplain *>(e) : nullptr;
}

} // namespace

void EditSplinePoint(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditSpline *>(st.Current.get());
    if (!cmd)
        return;
    TSelSplineRun &r = SelSplineRun();
    TSplain *spline = SelSplineElement();
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        if (!spline) {
            cmd->SetCmdFinish(true);
            return;
        }
        r = TSelSplineRun{};
        // The clamp keeps later indexing inside the 50 places; points beyond the fiftieth are not
        // taken over.
        r.Count = std::clamp(spline->countspl, 0, 50);
        for (int i = 0; i < r.Count; ++i) {
            r.X[size_t(i)] = spline->masx[size_t(i)];
            r.Y[size_t(i)] = spline->masy[size_t(i)];
        }
        r.Type = spline->tipspl;
        TcmCommand::SetCountSpl(r.Count);
        cmd->SetSubCommand(uint8_t(r.Type));
        // Old samples are dropped first, so that SelSplineRubberOff will not redraw a curve that
        // is not on the screen.
        ClearSampleList();
        SelSplineRubber(r);
        if (!log)
            return;
    }
    if (!log) {
        if (cmd->CmdFinish()) {
            SelSplineRubberOff();
            ShapeList().Cleer();
        }
        return;
    }
    const int nom = ShapeList().nom;
    // nom counts from 1: nom 3 moves X[2] and Y[2]. A number outside 1 to Count moves nothing.
    if (nom >= 1 && nom <= r.Count) {
        r.X[size_t(nom - 1)] = st.CursorPoint.xp;
        r.Y[size_t(nom - 1)] = st.CursorPoint.yp;
    }
    if (!st.PointGiven) {
        SelSplineRubber(r);
        return;
    }
    SelSplineRubberOff();
    if (!spline) {
        cmd->SetCmdFinish(true);
        return;
    }
    // Layer, index, colour and line type are copied out before Cleer and Delete; after those two
    // calls neither the pick nor the spline pointer may be used.
    TOblBufer &layer = *ShapeList().lod.OblAdres;
    const int index = ShapeList().lod.adres;
    const TPColor colour = spline->ColorEl;
    const uint16_t tl = spline->tipl;
    ShapeList().Cleer();
    TOtkat *undo = CurrentUndoList();
    if (undo) {
        ++undo->CountOtkat;
        undo->Open();
    }
    layer.Delete(index);
    {
        // The scope starts with the value already there: its use is to put OutBufer back at the
        // closing brace, should the insertion change it.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        // Inserted at the old index, so the spline keeps its place in the layer's order and the
        // undo range is that single index.
        if (TSplain *made = InsertSplain(&layer, index, colour, tl, r.Type, r.Count,
                                         std::span<const double>(r.X.data(), size_t(r.Count)),
                                         std::span<const double>(r.Y.data(), size_t(r.Count))))
            made->Regenerate();
    }
    if (undo) {
        undo->SetAdres(index, index, &layer);
        undo->AddCount();
    }
    cmd->SetCmdFinish(true);
    RepaintChild2D();
}

// --- Turning about an axis -----------------------------------------------------

void UnselectUnturnable(TOblBufer &Layer)
{
    for (int i = 0; i < Layer.Count(); ++i) {
        TElement *e = Layer.Items(i);
        if (e->nom == ekBlock) {
            if (TOblBufer *n = e->NestedBufer())
                UnselectUnturnable(*n);
            if (!e->jrk)
                continue;
        }
        if (!e->jrk)
            continue;
        if (e->nom == ekLin || e->nom == ekOkr || e->nom == ekDug || e->nom == ekStrih)
            continue;
        Layer.Zaswet(i, false);
    }
}

// The first call prunes and collects the selection; later calls wait for a point on a line, which
// becomes the axis. Nothing in the drawing changes before that line is found.
void RotateAboutAxisStep(bool)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditPovorotOs *>(st.Current.get());
    if (!cmd)
        return;
    TOblBufer *layer = SelCurrentLayer();
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        if (layer)
            UnselectUnturnable(*layer);
        CollectSelection();
    }
    if (!st.PointGiven || !layer)
        return;
    Primitiv rec;
    static const TElemKinds lines = MakeElemKinds({ekLin});
    FindElemUnderCursor(lines, st.CursorPoint, true, rec);
    // A point beside every line is no axis: the command waits for one.
    if (rec.npr != ekLin || rec.MIN > PixelsToSheet(20) || rec.L.pl1.Equals(rec.L.pl2)) {
        st.PointGiven = false;
        return;
    }
    // Without an angle field the turn is 45 degrees.
    const double angle = cmd->Angle ? cmd->Angle->Value() : 45.0;
    TOtkat *undo = CurrentUndoList();
    if (undo) {
        ++undo->CountOtkat;
        undo->Open();
    }
    CollectSelection();
    DeleteMarkedElems(*layer);
    // Counted after the deletion and before the projection, so that first to Count() - 1 covers
    // just the new elements.
    const int first = layer->Count();
    {
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, layer);
        ProjectRotatedAboutAxis(TempBufer(), *layer, rec.L, angle);
    }
    ClearSelBufer();
    if (undo) {
        if (layer->Count() > first)
            undo->SetAdres(first, layer->Count() - 1, layer);
        undo->es = false;
        undo->AddCount();
    }
    cmd->SetCmdFinish(true);
    RepaintChild2D();
}
