/*
 * Turns a fitting's type code into the frame that edits it. A switch picks a maker function for
 * the code, and the public entry point calls that maker with the owner, so nothing is built for a
 * code that has no maker. A separate function gets the editing interface out of a finished frame
 * by a run-time cast.
 */
#include "app/RegistredFurnFrames.h"

#include "app/FrameFurnCastle.h"
#include "app/FrameFurnInterface.h"
#include "app/FrameFurnKinds.h"
#include "app/FrameFurnLift.h"
#include "app/FrameFurnRails.h"
#include "app/FrameFurnSupport.h"

namespace {
// Every instance has the same signature whatever T is, so its address fits TFrameMaker. The return
// converts T to its base, so T must derive from TFrame and take the owner as its constructor
// argument.
template <class T>
TFrame *Make(QWidget *Owner)
{
    return new T(Owner);
}

using TFrameMaker = TFrame *(*)(QWidget *);
using F = TParamFurnCustom;

// Related codes share a frame class: the three rail codes all give TFrmFurnRails. The maker gets
// only the owner, so the new frame is not told here which of the codes it was made for. A code
// without a case falls to the default, and CreateFurnFrame then returns null.
TFrameMaker FrameMaker(int FurnType)
{
    switch (FurnType) {
    case F::pftRailUnivers: case F::pftRailTop: case F::pftRailBottom: return Make<TFrmFurnRails>; case F::pftProfileEnd: return Make<TFrmFurnProfileEnd>;
    case F::pftRollerBlockUnivers:
    case F::pftRollerBlockTop:
    case F::pftRollerBlockBottom: return Make<TFrmFurnRollerBlock>;
    case F::pftPozitioner: return Make<TFrmFurnPozitioner>;
    case F::pftStop: return Make<TFrmFurnStop>;
    case F::pftHandleBracket: return Make<TFrmFurnHandleBracket>;
    case F::pftHandleButton: return Make<TFrmFurnHandleButton>;
    case F::pftHandleSinkRound: return Make<TFrmFurnHandleSinkRound>;
    case F::pftHandleSinkRectangular: return Make<TFrmFurnHandleSinkRectangular>;
    case F::pftSupportCylindrical:
    case F::pftSupportKitchen:
    case F::pftSupportWheel: return Make<TFrmFurnSupport>;
    case F::pftSuspensionFrontWall: return Make<TFrmFurnSuspensionFrontWall>;
    case F::pftSuspensionRearWall: return Make<TFrmFurnSuspensionRearWall>;
    case F::pftSuspensionCutOnRear: return Make<TFrmFurnSuspensionCutOnRear>;
    case F::pftSuspensionPlankOnSide: return Make<TFrmFurnSuspensionPlankOnSide>;
    case F::pftSuspensionCornetOnCover: return Make<TFrmFurnSuspensionCornetOnCover>;
    case F::pftSuspensionHingeOnSide: return Make<TFrmFurnSuspensionHingeOnSide>;
    case F::pftSaddle: return Make<TFrmFurnSaddle>;
    case F::pftRodTubeCircle: return Make<TFrmFurnRodTubeCircle>;
    case F::pftRodTubeEllipseSide: return Make<TFrmFurnRodTubeEllipseSide>;
    case F::pftRodTubeEllipseTop: return Make<TFrmFurnRodTubeEllipseTop>;
    case F::pftRodTelescopic: return Make<TFrmFurnRodTelescopic>;
    case F::pftLight: return Make<TFrmFurnLight>;
    case F::pftCastleCustom:
    case F::pftCastleKey:
    case F::pftCastleLock: return Make<TFrmFurnCastle>;
    case F::pftPlank: return Make<TFrmFurnPlank>;
    case F::pftProfileSeparator: return Make<TFrmFurnProfileSeparator>;
    case F::pftProfileConnector: return Make<TFrmFurnProfileConnector>;
    case F::pftProfileAmortized: return Make<TFrmFurnProfileAmortized>;
    case F::pftProfileDust: return Make<TFrmFurnProfileDust>;
    case F::pftLiftTelescopic:
    case F::pftLiftHinge: return Make<TFrmFurnLift>;
    case F::pftClip: return Make<TFrmFurnClip>;
    case F::pftRodHolder: return Make<TFrmFurnRodHolder>;
    case F::pftProfileMask: return Make<TFrmFurnProfileMask>;
    default: return nullptr;
    }
}
} // namespace

TFrame *CreateFurnFrame(int FurnType, QWidget *AOwner)
{
    const TFrameMaker make = FrameMaker(FurnType);
    return make ? make(AOwner) : nullptr;
}

// The result points into the same object as Frame, so it is valid only while the frame lives and
// must not be deleted on its own.
IFrameFurn *FurnFrameInterface(TFrame *Frame)
{
    return dynamic_cast<IFrameFurn *>(Frame);
}
