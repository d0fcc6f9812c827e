// The question a starting host asks about the copies of sheets a host left
// behind when it ended without closing: each copy listed with its sheet's
// name and the time it was written, ticked; "Да" opens the ticked ones and
// lets the others go, "Нет" lets them all go, a box closed without an
// answer keeps them all for the next start.
#pragma once

#include <QStringList>

#include <vector>

struct TRecoveryAnswer
{
    // mrYes, mrNo, or mrCancel for a box closed without an answer.
    int Result = 0;
    // For each copy offered, in order: ticked to be opened.
    std::vector<bool> Chosen;
};

// Files: the copies, oldest first; Captions: the sheet each was written for.
TRecoveryAnswer AskRecovery(const QStringList &Files, const QStringList &Captions);
