/*
 * Implements the annotation commands as thin shells over step functions and dialogs. In the text
 * edit and table commands the drawing hook runs the base hook first, then hands the same log flag
 * to EditTextStep or PlaceTableStep. The table and technical requirements commands open their
 * windows in AfterCreate, before a point is asked for, and end themselves through FCmdFinish.
 */
#include "draft2d/annotation/ui/KomAnnotCommands.h"

#include "draft2d/annotation/ui/FormTT.h"
#include "draft2d/annotation/ui/FormTablica.h"
#include "draft2d/annotation/ui/TextEdit.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "core/Localization.h"
#include "platform/NativeXml.h"

#include <utility>

namespace {

} // namespace

void TcmOformTextCustom::SaveToRoot(TXmlNode &Root)
{
    TXmlNode sizes = Root.NodeFindOrCreate("FormSizes");
    // The defaults 270 and 700 stand again in LoadFromRoot; change both places together, so that a
    // missing value and a saved one mean the same size.
    sizes.WriteInteger("FormTextHeight", FormHeight, 270);
    sizes.WriteInteger("FormTextWidth", FormWidth, 700);
}

void TcmOformTextCustom::LoadFromRoot(TXmlNode &Root)
{
    TXmlNode sizes = Root.NodeFindOrCreate("FormSizes");
    FormHeight = sizes.ReadInteger("FormTextHeight", 270);
    FormWidth = sizes.ReadInteger("FormTextWidth", 700);
}

TcmOformTextEdit::TcmOformTextEdit(IDynParameters *Params) : TcmOformTextCustom(Params)
{
    PickedList().AllClear();
}

void TcmOformTextEdit::GetPrompt(QString &Text)
{
    TcmOformTextCustom::GetPrompt(Text);
    Text = TranslateText("Укажите текст для редактирования");
    SetCurN(1);
}

void TcmOformTextEdit::ComDrawProc(bool log)
{
    TcmOformTextCustom::ComDrawProc(log);
    EditTextStep(log);
}

void TcmOformTextEdit::DoMouseDown()
{
    TcmOformTextCustom::DoMouseDown();
    ShowFinishButton(CountSpl() > 0);
}

void TcmOformTable::AfterCreate()
{
    TcmCommand::AfterCreate();
    bool ok = false;
    {
        // The inner block ends the modal state as soon as the dialog returns, before the result is
        // acted on.
        TModalDialogScope modal;
        ok = EditTableDialog();
    }
    if (!ok)
        FCmdFinish = true;
}

void TcmOformTable::GetPrompt(QString &Text)
{
    TcmCommand::GetPrompt(Text);
    Text = TranslateText("Укажите точку привязки таблицы");
}

void TcmOformTable::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    PlaceTableStep(log);
}

void TcmOformTT::AfterCreate()
{
    // Set before the window opens, so the command counts as finished whatever happens in it.
    FCmdFinish = true;
    TModalDialogScope modal;
    ShowTechRequirements();
}

void RegisterAnnotCommandClasses()
{
    RegisterCommandClass<TcmOformTextEdit>(QStringLiteral("TcmOformTextEdit"));
    RegisterCommandClass<TcmOformTable>(QStringLiteral("TcmOformTable"));
    RegisterCommandClass<TcmOformTT>(QStringLiteral("TcmOformTT"));
}
