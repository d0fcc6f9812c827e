/*
 * Filters typed characters of a line edit through FilterNumberKeyEx: a key is let through,
 * swallowed, or replaced by another character.
 */
#include "drawings/ui/VorDecimalKeys.h"

#include "draft2d/model/gprdat.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

namespace {

class TDecimalKeyFilter final : public QObject
{
public:
    // The edit is the parent, so the filter is destroyed with it.
    TDecimalKeyFilter(QLineEdit *AEdit, bool AAllowDecimal) : QObject(AEdit), FAllowDecimal(AAllowDecimal) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(Watched);
        auto *k = static_cast<QKeyEvent *>(Event);
        const QString text = k->text();
        if (!edit || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || text.size() != 1 ||
            !text[0].isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // The selection is replaced by the key: the filter sees what stays.
        QString rest = edit->text();
        if (edit->hasSelectedText())
            rest.remove(edit->selectionStart(), edit->selectedText().size());
        // Position where the key will land once the selection is gone: with "," selected in
        // "12,5", rest is "125" and at is 2.
        const qsizetype at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const QChar c = FilterNumberKeyEx(text[0], false, rest, FAllowDecimal, false, at);
        if (c.isNull())
            return true;
        // The event still carries the old character, so the replacement is inserted here and the
        // event is stopped.
        if (c != text[0]) {
            edit->insert(QString(c));
            return true;
        }
        return false;
    }

private:
    bool FAllowDecimal;
};

} // namespace

void InstallDecimalKeyFilter(QLineEdit *Edit, bool AllowDecimal)
{
    if (Edit)
        Edit->installEventFilter(new TDecimalKeyFilter(Edit, AllowDecimal));
}
