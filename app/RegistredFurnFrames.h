// The editor frame of each fitting kind.
#pragma once

#include "doors/ParamFurn.h"

class QWidget;
class TFrame;
class IFrameFurn;

// The frame for a type code, owned by AOwner (parented to it); null for codes
// without a frame.
TFrame *CreateFurnFrame(int FurnType, QWidget *AOwner);
// The frame's editing interface; null for null or a frame that is none.
IFrameFurn *FurnFrameInterface(TFrame *Frame);
