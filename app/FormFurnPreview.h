// A read-only look at one fitting's parameters, in the editor frame of its kind.
#pragma once

#include "core/ui/Forms.h"

class IFrameFurn;
class TParamFurnCustom;

class TFrmFurnPreview : public TForm
{
    Q_OBJECT
public:
    explicit TFrmFurnPreview(QWidget *parent = nullptr);

    // Shows AFurn (not owned; it must outlive the dialog) in its kind's frame,
    // every control locked, and names it in the caption. A kind without a
    // frame leaves the dialog empty.
    void LoadFurn(TParamFurnCustom *AFurn);

    TParamFurnCustom *Furn() const noexcept { return FFurn; }
    // The frame shown (owned by the dialog), or null.
    TFrame *CurrentFrame() const noexcept { return FCurrentFrame; }

private:
    TParamFurnCustom *FFurn = nullptr;
    TFrame *FCurrentFrame = nullptr;
    IFrameFurn *FCurrentFrameInt = nullptr;
};
