/*
 * Decides whether a number box refuses a typed character, by running the shared number filter on
 * the text that would remain around it.
 */
#include "draft2d/annotation/ui/NumberKeys.h"

#include "draft2d/model/gprdat.h"

#include <QKeyEvent>
#include <QLineEdit>

bool NumberKeyRefused(const QLineEdit &Edit, const QKeyEvent &Key)
{
    const QString t = Key.text();
    // Arrows, Backspace and Ctrl or Alt shortcuts must pass, or the box could not be edited.
    if (t.size() != 1 || !t[0].isPrint() || (Key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The selection is replaced by the key: the filter sees what stays.
    QString rest = Edit.text();
    qsizetype at = Edit.cursorPosition();
    if (Edit.hasSelectedText()) {
        at = Edit.selectionStart();
        rest.remove(at, Edit.selectedText().size());
    }
    return FilterNumberKeyEx(t[0], true, rest, true, false, at).isNull();
}
