// The tools the contour editor's commands start. A tool that is not built
// has no entry, and its command is absent.
#include "editing/ContourAuxTools.h"
#include "editing/ContourChamferTool.h"
#include "editing/ContourClipboardTools.h"
#include "editing/ContourCopyTools.h"
#include "editing/ContourDivideTools.h"
#include "editing/ContourDrawTools.h"
#include "editing/ContourEditTools.h"
#include "editing/ContourElasticTools.h"
#include "editing/ContourEllipseTool.h"
#include "editing/ContourEquidistantTool.h"
#include "editing/ContourRectTool.h"
#include "editing/ContourSequenceTools.h"
#include "editing/ContourSmallTools.h"
#include "editing/ContourTangentArcTool.h"
#include "editing/ContourTangentTools.h"
#include "editing/ContourTransformTools.h"
#include "editing/ContourTrimTools.h"

// Fills Commands with one entry per tool: a command name and the class that serves it. The class
// is handed over as a template argument, so no tool object appears here. The name identifies the
// command and need not match the class name, as CutElemAuto with TCutElemSubAction shows; renaming
// a class leaves the commands as they are, while editing a string changes the command.
void RegisterContourEditorTools(TContourCommands &Commands)
{
    Commands.Register(QStringLiteral("AddLine"), TActionClass::Of<TAddLineSubAction>());
    Commands.Register(QStringLiteral("AddCircle"), TActionClass::Of<TAddCircleSubAction>());
    Commands.Register(QStringLiteral("AddArc"), TActionClass::Of<TAddArcSubAction>());
    Commands.Register(QStringLiteral("AddAux"), TActionClass::Of<TAuxiliarySubAction>());
    Commands.Register(QStringLiteral("AddRect"), TActionClass::Of<TAddRectSubAction>());
    Commands.Register(QStringLiteral("MoveSelection"), TActionClass::Of<TMoveSubAction>());
    Commands.Register(QStringLiteral("RotateSelection"), TActionClass::Of<TRotateSubAction>());
    Commands.Register(QStringLiteral("SymmetrySelection"), TActionClass::Of<TSymmetrySubAction>());
    // These four Copy names are apart from CopyToClipboard further down: they start TCopyAlongLine
    // and its neighbours, whereas the clipboard command starts TCopySubAction.
    Commands.Register(QStringLiteral("CopyLine"), TActionClass::Of<TCopyAlongLine>());
    Commands.Register(QStringLiteral("CopyPoint"), TActionClass::Of<TCopyByPoints>());
    Commands.Register(QStringLiteral("CopyCircle"), TActionClass::Of<TCopyAlongCircle>());
    Commands.Register(QStringLiteral("CopyGrid"), TActionClass::Of<TCopyAlongGrid>());
    Commands.Register(QStringLiteral("AddFlatFace"), TActionClass::Of<TFlatFaceSubAction>());
    // The Cut names differ by a letter or two, as CutElemByElem and CutElemsByElem do, and each
    // has its own class, so compare name and class as a pair when an entry is added or moved.
    Commands.Register(QStringLiteral("CutElemByElem"), TActionClass::Of<TCutElemByElemSubAction>());
    Commands.Register(QStringLiteral("CutElemsByElem"), TActionClass::Of<TCutElemsByElemSubAction>());
    Commands.Register(QStringLiteral("CutElem2Points"), TActionClass::Of<TCutElem2Points>());
    Commands.Register(QStringLiteral("CutElemNParts"), TActionClass::Of<TCutElemNPartsSubAction>());
    Commands.Register(QStringLiteral("AddRoundingPoint"), TActionClass::Of<TRoundingPointVorSubAction>());
    Commands.Register(QStringLiteral("AddSequence"), TActionClass::Of<TAddSequenceSubAction>());
    Commands.Register(QStringLiteral("AddPolygon"), TActionClass::Of<TAddPolygonSubAction>());
    Commands.Register(QStringLiteral("AddPerpendicular"), TActionClass::Of<TAddPerpendicularSubAction>());
    Commands.Register(QStringLiteral("AddTangent1Circle"), TActionClass::Of<TAddTangent1CircleSubAction>());
    Commands.Register(QStringLiteral("AddTangentTwoCircle"), TActionClass::Of<TAddTangentTwoCircleSubAction>());
    Commands.Register(QStringLiteral("AddRounding"), TActionClass::Of<TRoundingSubAction>());
    Commands.Register(QStringLiteral("DeleteAuxiliary"), TActionClass::Of<TDeleteAuxiliarySubAction>());
    Commands.Register(QStringLiteral("Measure2DRadius"), TActionClass::Of<TMeasure2DRadiusSubAction>());
    Commands.Register(QStringLiteral("SetupLCS"), TActionClass::Of<TSetupLCSAction2D>());
    // The three elastic tools form one chain of derived classes: TAngleElasticThreadSubAction
    // extends TElasticThreadSubAction, which extends TElasticMoveSubAction. A change to the click
    // sequence in the base therefore reaches all three commands.
    Commands.Register(QStringLiteral("ElasticMove"), TActionClass::Of<TElasticMoveSubAction>());
    Commands.Register(QStringLiteral("ElasticThread"), TActionClass::Of<TElasticThreadSubAction>());
    Commands.Register(QStringLiteral("AngleElasticThread"), TActionClass::Of<TAngleElasticThreadSubAction>());
    // One command covers four ways of building an ellipse; buttons inside the tool choose between
    // them, so they have no entries of their own here.
    Commands.Register(QStringLiteral("AddEllipse"), TActionClass::Of<TAddEllipseArcsSubAction>());
    Commands.Register(QStringLiteral("Equidistant"), TActionClass::Of<TEquidistantSubAction>());
    Commands.Register(QStringLiteral("CutElemAuto"), TActionClass::Of<TCutElemSubAction>());
    Commands.Register(QStringLiteral("CopyToClipboard"), TActionClass::Of<TCopySubAction>());
    Commands.Register(QStringLiteral("PasteFromClipboard"), TActionClass::Of<TPasteSubAction>());
    // The last two names come from constants. QStringLiteral works on a literal only, so they are
    // converted at run time, and an edit of either constant changes the name registered here.
    Commands.Register(QString::fromLatin1(CmdEditPoint), TActionClass::Of<TPointEditSubAction>());
    Commands.Register(QString::fromLatin1(CmdEditElem), TActionClass::Of<TElemEditorSubAction>());
}
