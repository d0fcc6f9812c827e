// The drafting editor's commands around annotation work: editing texts and
// text blocks in the text dialog, placing a drawing table and opening the
// technical requirements. They register by name with the editor's command
// registry (RegisterAnnotationCommands); the default command starts the text
// edit from a grip of a text or text block.
#pragma once

#include "draft2d/editor/KomText.h"
#include "draft2d/editor/VorCommands.h"

// The base of the text commands: the text dialog's size, shared by all of
// them in the settings' root ("FormSizes": "FormTextWidth", "FormTextHeight").
class TcmOformTextCustom : public TcmCommand, public TTextFormSizeHolder
{
public:
    using TcmCommand::TcmCommand;
    void SaveToRoot(TXmlNode &Root) override;
    void LoadFromRoot(TXmlNode &Root) override;
};

// Edits the picked texts together, or one text block, in the text dialog; a
// text's grips move or stretch it.
class TcmOformTextEdit : public TcmOformTextCustom
{
public:
    // The picked-elements list starts empty.
    explicit TcmOformTextEdit(IDynParameters *Params);
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
    // "Закончить" once a text is picked.
    void DoMouseDown() override;
};

// Places a drawing table: the table editor first (the command ends when it
// is not confirmed), then the table follows the cursor to its anchor point.
class TcmOformTable : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void AfterCreate() override;
    void GetPrompt(QString &Text) override;
    void ComDrawProc(bool log) override;
};

// Opens the technical requirements of the current sheet; the default command
// follows when the editor returns.
class TcmOformTT : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    void AfterCreate() override;
};

// Registers the classes above by their stored names.
void RegisterAnnotCommandClasses();
