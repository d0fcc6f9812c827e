// Annotations kept at their paper size when the sheet scale changes, or when
// elements made at another scale arrive (a fragment file, a paste): texts,
// text blocks, pictures, the title-block block "mebstamp" and, inside other
// blocks, everything again. Old scale x: the scale the elements were made
// at; the new scale is the thread's sheet scale (DraftState().mstb).
// Model-like: runs on any thread with its own drafting state.
#pragma once

class TOblBufer;
class TOblOkn;
class TSpecznak;

// Rebuilds a special sign for the current scale from OldScale. The sign
// builders are not here yet: False, the sign keeps its drawing.
bool RegenerateSign(TSpecznak &Sign, double OldScale);

// Rescales the elements of Buffer from OldScale to the current scale: text
// heights follow when ScaleTexts (the user's answer to "Масштабировать
// высоту текста?"), text lengths are measured again, text blocks' line steps
// and pictures' scale factors follow; with TextsOnly only texts, blocks,
// pictures and text blocks are visited. An old or current scale that is not
// a positive finite number changes nothing.
void RescaleAnnotations(TOblBufer &Buffer, bool TextsOnly, double OldScale, bool ScaleTexts);

// RescaleAnnotations over every layer of the sheet's current view, with
// drawing suppressed meanwhile.
void RescaleSheetAnnotations(TOblOkn &Sheet, double OldScale, bool ScaleTexts);
