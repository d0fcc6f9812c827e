// How a host (the fittings database window, the fitting preview) talks to the
// editor frame of a fitting kind, without knowing the frame's class.
#pragma once

class TParamFurnCustom;

class IFrameFurn
{
public:
    // Binds the frame to a fitting (not owned: the host keeps it alive while
    // bound) and shows it. A fitting of another kind raises EInvalidCast.
    virtual void LoadParams(TParamFurnCustom *Params) = 0;
    // Writes the controls back into the bound fitting; false, with the
    // offending field focused and named to the user, when a value is
    // unreadable (what was already written stays in the host's working copy).
    virtual bool SaveParams() = 0;
    // Re-applies the frame's own enabling rules after the host enabled or
    // disabled all its controls.
    virtual void EnableControls(bool Enable) = 0;
    // Refreshes the drawing(s) and what depends on the current choices.
    virtual void UpdateImage() = 0;

protected:
    // Frames are owned by their host widget, never through this interface.
    ~IFrameFurn() = default;
};
