// Editing a special sign through its grips: the step the sign edit command
// runs, dispatched by the sign number to the step procedure of its family.
// Each procedure reads the sign back on its first run, follows the moved grip
// with a rubber preview, opens the sign's dialog from its text grip and, once
// the step is confirmed, rebuilds the sign into a copy that takes the old
// sign's place in one undo step.
#pragma once

#include "core/DraftModule.h"

// The sign edit command's step with its draw flag: true on every mouse move,
// click or confirmation, false when the preview is only to be taken off.
// The current text style, width factor and colour of line type 2 are put
// back after the step, also when it raises.
void SpecznakStep(bool log);

// What a sign step changes of the drawing style: the current text style
// (height, font, italic flag), the width factor of the text settings and the
// colour of line type 2, put back when the scope ends, also by an exception.
class TSignStyleScope
{
public:
    TSignStyleScope();
    ~TSignStyleScope();
    TSignStyleScope(const TSignStyleScope &) = delete;
    TSignStyleScope &operator=(const TSignStyleScope &) = delete;

private:
    Tparraz80 FStyle;
    TPColor FColor;
    double FSuzhenie;
};
