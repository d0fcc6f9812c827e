// The table dialog "Формирование таблицы", its separator dialog
// "Разделители для таблицы", and the placing step of the table command.
#pragma once

#include <QChar>

#include <functional>

class QWidget;

// Shows the table dialog; on "ОК" the table is built into the temporary
// buffer and true returned. Tests may put another dialog in (null: the real
// one again).
bool EditTableDialog();
using TEditTableDialogHook = std::function<bool()>;
void SetEditTableDialog(TEditTableDialogHook Hook);

// Shows the separator dialog with Current chosen; the chosen separator, or
// 0 when it was cancelled.
QChar ChooseTableSeparator(QWidget *Parent, QChar Current);

// The table command's step: the built table follows the cursor and a given
// point places it into the current layer as one undo step; the command then
// finishes.
void PlaceTableStep(bool log);
