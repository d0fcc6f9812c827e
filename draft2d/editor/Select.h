// Selection in the drafting editor: the highlight flag of elements and the
// selection buffer (the thread's temporary buffer), which holds copies of the
// highlighted elements for the commands that work on a selection.
//
// TSelect runs window and single-element selection as the registered step
// routines of the command framework (mode 1 SelectStep, mode 4 OknoStep); the
// other step routines pick window corners, a fragment's base point and an
// element to edit. The rest works on the current sheet alone: window tests on
// the current layer, select all, texts and hatches, rebuilding the buffer from
// the highlights, removing highlights, moving the selection to a layer.
#pragma once

#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/gprdat.h"

#include <cstdint>

class TOblBufer;

// Window-test modes of SelectInWindow.
enum : uint8_t {
    swInside = 1,     // wholly inside; composites as a whole
    swFrame = 2,      // rubber-thread commands: blocks inside whole, others entered
    swCrossing = 3,   // a defining point (an end, a centre) inside: the stretch by a point
    swTouching = 6,   // the window dragged right to left: any part inside or crossing an edge
};

class TSelect
{
public:
    // Step 0. With Frame: frame mode (nom 2), OknoStep registered as mode 4;
    // otherwise the type is set, the frame window reset to the whole plane,
    // nom 1, SelectStep registered as mode 1. OldCount := the current step.
    void Init(bool Frame, TSelectType Type);
    // Mode 1: window or element selection (by the type), then the finishing.
    void Select(bool Draw);
    // Mode 4: the frame window into p1r/p2r and command points 1 and 2.
    void Okno(bool Draw);
    // Erases the rubber frame p1r-p2r.
    void SbrosOkn();
    void Close();
    // The type lives in the editor's state, which the framework resets.
    void SetSelectType(TSelectType Type) noexcept { EditorState().SelectType = Type; }
    TSelectType SelectType() const noexcept { return EditorState().SelectType; }

    bool ramka = false;
    uint8_t nom = 1;   // 1 window mode, 2 frame mode, 3 crossing
    Pnt p1, p2;        // the rubber window
    Pnt p1r{-1e11, -1e11};
    Pnt p2r{1e11, 1e11};
    int32_t OldCount = 0;
    bool SelectObj = false;

    // Window selection's steps (1 first corner, 2 the rubber and the end).
    void SelectWindow(bool Draw);

private:
    // False when nothing lies within the aperture.
    bool SelectElement();
    void Finish();
};

// The editor's one selection object (main thread).
TSelect &Selection();

// Step routines registered with the command framework.
void SelectStep(bool Draw);
void OknoStep(bool Draw);
// Mode 4 of the rubber-thread commands: corners into command points 1 and 2.
void PickWindowCorners(bool Draw);
// Mode 2: a confirmed point becomes command point 3.
void PickFragmentBasePoint(bool Draw);
// Mode 5 of TcmEditElem: the line, circle, arc or spline to edit and its grips.
void PickElementForEdit(bool Draw);
// The draw step of TcmEditElem.
void EditElemDrawStep(bool Draw);

// Highlights (Select) or unhighlights the elements of the current layer that
// the window P1-P2 catches in Mode.
void SelectInWindow(const Pnt &P1, const Pnt &P2, uint8_t Mode, bool Select);
// Everything of the editable, workable, active and visible work layers.
void SelectAllInLayers();
// Texts and text blocks of Buffer, inside blocks too.
void SelectTexts(TOblBufer &Buffer, bool Select);
// Every hatch of Buffer highlighted; texts and text blocks inside blocks
// unhighlighted.
void SelectHatches(TOblBufer &Buffer);
// The selection buffer rebuilt from the highlights of the current view; a
// highlight on a layer that is not editable is removed instead.
void CollectSelection();
// The highlights of a layer (of the current view's layers 1 and up) taken
// off, each element drawn again in its own colour; true when there was one.
// Drawn over, smoothed letters keep a rim of the highlight's colour: a caller
// that leaves the window as it is after a true draws the sheet anew.
bool UnhighlightBufer(TOblBufer &Buffer);
bool UnhighlightView();
// The selection moved into layer LayerNo as one undo step; copies coloured
// by layer take its colour. Finishes the current command.
void MoveSelectionToLayer(int LayerNo);
// Empties the selection buffer.
void ClearSelBufer();
