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

// Rebuilds a special sign of numbers 1..31, 35..47, 50 or 51, made at
// OldScale, for the current scale: read back from its nested elements (what
// is there of them), its leaders and shelves scaled so that they keep their
// paper length, and built again in its own text style and line colour, the
// text settings' width factor at 1 meanwhile. After a transform OldScale is
// the current scale. False: other numbers, no positive scales, or nothing of
// the family's layout found; the sign keeps its drawing.
bool RegenerateSign(TSpecznak &Sign, double OldScale);

// Rescales the elements of Buffer from OldScale to the current scale: text
// heights follow when ScaleTexts (the user's answer to "Масштабировать
// высоту текста?"), text lengths are measured again, text blocks' line steps
// and pictures' scale factors follow; with TextsOnly only texts, blocks,
// pictures and text blocks are visited. Signs are rebuilt (RegenerateSign,
// numbers 1..31 and 35..47) and the signs of legacy panels' edge bands too,
// the panel's banded edges made again after them. An old or current scale
// that is not a positive finite number changes nothing.
void RescaleAnnotations(TOblBufer &Buffer, bool TextsOnly, double OldScale, bool ScaleTexts);

// RescaleAnnotations over every layer of the sheet's current view, with
// drawing suppressed meanwhile.
void RescaleSheetAnnotations(TOblOkn &Sheet, double OldScale, bool ScaleTexts);
