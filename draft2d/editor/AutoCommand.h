// The point-input helper of a drafting window: a short interaction that runs
// inside any command without replacing it (zoom to a window, moving the local
// coordinate system, measuring). While active it takes every step; when it
// ends the outer command goes on at the step where it was interrupted.
#pragma once

#include "core/MessageList.h"
#include "draft2d/model/gprdat.h"

#include <QString>

#include <cstdint>

class TAutoCommand
{
public:
    TAutoCommand() = default;

    bool Active() const noexcept { return FActive; }
    void SetActive(bool V) noexcept { FActive = V; }
    uint8_t AwtonomIndex() const noexcept { return FAwtonomIndex; }
    uint8_t CountPoint() const noexcept { return FCountPoint; }

    // Starts interaction IndexCommand; the caller then sets step 1.
    void RunCommand(int IndexCommand);
    // One step; restores the outer step when the interaction ended.
    void ComDrawProc(bool log);
    // The prompt of the current step, and the cursor kind it wants (0: keep).
    void GetPrompt(QString &Text, TInfoMessageKind &Kind, int &Cursor) const;

    void dai_lxy(bool ris);
    void dai_Fi(bool log);
    void dai_FiLin(bool log);
    void ris_centr(bool log);
    void dai_lsk(bool ris);
    void Inokno(bool ris);

    Pnt p1;
    Pnt p2;
    Primitiv Element;
    Primitiv Element1;

private:
    bool FActive = false;
    uint8_t FAwtonomIndex = 0;
    uint8_t FCountPoint = 0;
    bool FWasHighlighted = false;
    bool FWasHighlighted1 = false;
};
