// The drafting windows of the tests draw as the program's do: the geometry
// commands' line types, splines, hatches and signs joined with the editor's
// hooks, and annotations rescaled by the annotation's rescale, as the
// program's start-up registers them, but without the commands' step
// routines (the editor's stand-ins stay).
#pragma once

#include "draft2d/annotation/SignPanelHooks.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/editor/EditorDraftHooks.h"
#include "draft2d/editor/KomOper.h"
#include "draft2d/editor/VorCommands.h"

inline void RegisterDraftEditorDrawing()
{
    static TEditorDraftHooks<TDraftCommandHooks> hooks;
    SetDraftHooks(&hooks);
    RegisterSignPanelHooks();
    RegisterLegacyPositionLeaders();
    SetRescaleBufferProc([](TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts) {
        RescaleDraftAnnotations(Buffer, TextsOnly, OldScale, ScaleTexts);
    });
    RegisterDraftEditor();
}
