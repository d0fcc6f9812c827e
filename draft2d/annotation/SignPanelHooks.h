// The sign builders as the legacy panel model asks for them: the note frame
// of a fastener symbol (sign 25). Registered for a thread with the geometry
// commands' hooks (RegisterDraftCommands) or the drafting editor's.
#pragma once

#include "draft2d/legacy/Karkas3D.h"

class TSignPanelHooks : public ILegacyPanelHooks
{
public:
    void BuildNoteSign(int Number, const Pnt &At, const Pnt &Dir, double Height, const QString &Marker,
                       const QString &Count, const QString &Text, const QString &Third) override;
};

// The shared object (it keeps no state) registered as the calling thread's
// panel routines, unless the thread has its own.
void RegisterSignPanelHooks() noexcept;
TSignPanelHooks &SignPanelHooks() noexcept;
