// The part of the renderer contract that the object tree talks to: the
// model-changed flag, the selection-state stack and the hooks around drawing
// one object. The OpenGL and ray-cast renderers derive from it; the null
// renderer draws nothing and only keeps the flags.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/Geometry3D.h"

#include <vector>

class TVectorList;
class TTriMesh;

// What the current pass outputs.
enum TRendererMode : uint8_t { rmLines, rmFill, rmLinesFill };

enum TRenderObjectState : uint8_t { rosNormal, rosSelected, rosHighlighted };

class TRenderer : public TObject
{
public:
    TRenderer() { FSelState.reserve(32); FSelState.push_back(rosNormal); }

    TDesigner3D *Designer() const noexcept { return FDesigner; }
    void SetDesigner(TDesigner3D *AValue) noexcept { FDesigner = AValue; }

    bool ModelChanged() const noexcept { return FModelChanged; }
    void SetModelChanged() noexcept { FModelChanged = true; }
    void ResetModelChanged() noexcept { FModelChanged = false; }
    bool ForceGreyLinesColor() const noexcept { return FForceGreyLinesColor; }
    void SetForceGreyLinesColor(bool AValue) noexcept { FForceGreyLinesColor = AValue; }
    // True while a pass draws through OpenGL (the object then pushes its
    // matrix and colour through the hooks below).
    virtual bool Rendering() const noexcept { return false; }

    TRenderObjectState State() const noexcept { return FSelState.back(); }
    void PushState(TRenderObjectState S) { FSelState.push_back(S); }
    void PopState() noexcept
    {
        if (FSelState.size() > 1)
            FSelState.pop_back();
    }

    // Draws one object (the lists call it for each child).
    virtual void DrawObject(TObject3D *Obj);
    // Around one object's Draw while Rendering: its world matrix and, when
    // HasColor, its own colour (0x00BBGGRR) as the current colour.
    virtual void BeginObject(const TMatrix4 &, bool /*HasColor*/, uint32_t /*Color*/) {}
    virtual void EndObject(bool /*HasColor*/) {}
    // Lines between the points 0-1, 2-3 … of Points (object coordinates).
    virtual void DrawLines(const TVectorList & /*Points*/) {}
    // All triangle lists of a mesh.
    virtual void DrawMesh(TTriMesh * /*Mesh*/) {}
    TRendererMode Mode() const noexcept { return FMode; }
    void SetMode(TRendererMode AValue) noexcept { FMode = AValue; }

private:
    TDesigner3D *FDesigner = nullptr;
    std::vector<TRenderObjectState> FSelState;
    bool FModelChanged = false;
    bool FForceGreyLinesColor = false;
    TRendererMode FMode = rmFill;
};

// The renderer of a designer without a view.
class TNullRenderer : public TRenderer
{
};
