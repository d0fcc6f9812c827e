// The tools the contour editor's commands start. A tool that is not built
// has no entry, and its command is absent.
#include "editing/ContourDrawTools.h"
#include "editing/ContourEditTools.h"

void RegisterContourEditorTools(TContourCommands &Commands)
{
    Commands.Register(QStringLiteral("AddLine"), TActionClass::Of<TAddLineSubAction>());
    Commands.Register(QStringLiteral("AddCircle"), TActionClass::Of<TAddCircleSubAction>());
    Commands.Register(QStringLiteral("AddArc"), TActionClass::Of<TAddArcSubAction>());
    Commands.Register(QString::fromLatin1(CmdEditPoint), TActionClass::Of<TPointEditSubAction>());
    Commands.Register(QString::fromLatin1(CmdEditElem), TActionClass::Of<TElemEditorSubAction>());
}
