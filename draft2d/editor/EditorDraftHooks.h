// The drafting model's questions that the editor answers: the current
// window's snap raster, its content refresh and whether the construction-line
// command runs. They join the hooks of whatever draws line types, splines,
// hatches and signs (the geometry commands, above the editor): those
// register TEditorDraftHooks<their hooks> at start-up, so the editor needs
// nothing of them. Alone, the editor registers them over the model's
// stand-ins (RegisterDraftEditor).
#pragma once

#include "draft2d/model/DraftHooks.h"

bool EditorBeginSnapRaster();
void EditorAddSnapPoint(int Kind, const Pnt &P);
void EditorUpdateContent();
bool EditorConstructionCommandActive();

// Marks registered hooks that carry the editor's answers.
class IEditorDraftHooks
{
public:
    virtual ~IEditorDraftHooks() = default;
};

template <class TBase>
class TEditorDraftHooks : public TBase, public IEditorDraftHooks
{
public:
    bool BeginSnapRaster() override { return EditorBeginSnapRaster(); }
    void AddSnapPoint(int Kind, const Pnt &P) override { EditorAddSnapPoint(Kind, P); }
    void UpdateContent() override { EditorUpdateContent(); }
    bool ConstructionCommandActive() override { return EditorConstructionCommandActive(); }
};
