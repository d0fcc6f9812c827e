// Editing a special sign through its grips: the step the sign edit command
// runs, dispatched by the sign number to the step procedure of its family.
// Each procedure reads the sign back on its first run, follows the moved grip
// with a rubber preview, opens the sign's dialog from its text grip and, once
// the step is confirmed, rebuilds the sign into a copy that takes the old
// sign's place in one undo step.
#pragma once

// The sign edit command's step with its draw flag: true on every mouse move,
// click or confirmation, false when the preview is only to be taken off.
// The current text style, width factor and colour of line type 2 are put
// back after the step, also when it raises.
void SpecznakStep(bool log);
