// The default command: it runs whenever no other command does. While the
// cursor moves, the element nearest to it (within 20 pixels) is highlighted
// and its grips shown; a click or Enter on a grip starts the edit command
// that fits the element; a dimension of the current layer under the cursor
// switches straight to dimension editing; Esc clears grips, highlight and
// selection.
#pragma once

#include "draft2d/editor/VorCommands.h"

#include <QStringList>

class TcmDefault : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    // Cursor 1 (picking); "Укажите точку элемента для редактирования" while
    // grips are shown, else no text.
    void GetPrompt(QString &Text) override;
    // "Отмена" is shown exactly while grips are.
    void UpdateCtrls() override;
};

// The sign editor's texts, filled by the default command from the sign under
// the cursor: the current text record and the further text buffers.
struct TSignEditTexts
{
    StrTxtNew CurrentText;
    QStringList Texts;
};
TSignEditTexts &SignEditTexts();

// The grips of the element under the cursor (the drafting window calls it
// on every mouse move while the default command runs).
void ShowElementGrips();
// The edit command of the element whose grip was clicked; the default
// command stays for elements no edit command takes.
void EditElementUnderCursor();
// The stored class name of the edit command for a picked element (empty:
// none): free lines, circles, arcs, texts and pictures; parts of signs,
// splines and text blocks.
QString EditCommandName(const Primitiv &Rec);
