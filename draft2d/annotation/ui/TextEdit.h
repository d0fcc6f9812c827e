// The working procedure of the text edit command: single texts picked and
// edited together in the text dialog keeping their anchors, a text moved or
// stretched by its grips, and a text block edited and laid out again in its
// frame. Main thread; the command's step calls EditTextStep with its draw
// flag.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

#include <functional>

// The step procedure of the text edit command.
void EditTextStep(bool log);
// Edits the text block of the picked element (the first picked item).
void EditTextBlock();
// Draws (or, drawn again, erases) the rubber image of the text under edit
// while its grip Grip (1 start, 2 end) is dragged to Cursor.
void DrawTextGripRubber(int Grip, const Pnt &Cursor, bool WithElement);

// The text dialog over the picked-elements list (TFormText::Edit unless a
// test puts another in); true when confirmed.
using TTextEditDialog = std::function<bool(const QString &Caption)>;
void SetTextEditDialog(TTextEditDialog Dialog);
