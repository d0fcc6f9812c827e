#include "app/RegistredFurnFrames.h"

#include "app/FrameFurnInterface.h"
#include "core/ui/Forms.h"

TFrame *CreateFurnFrame(int FurnType, QWidget *AOwner)
{
    (void)FurnType;
    (void)AOwner;
    return nullptr;
}

IFrameFurn *FurnFrameInterface(TFrame *Frame)
{
    return dynamic_cast<IFrameFurn *>(Frame);
}
