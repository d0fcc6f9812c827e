// The column dialog "Настройка колонок таблицы": which columns of an output
// table are shown, in which order, under which caption, how wide, and whether
// an empty column is hidden.
#pragma once

class QWidget;

namespace drawings {
class TOutInfoFormat;
}

// Opens the dialog modally on the column set; true on OK. The set is changed
// only on OK (its reset to defaults is immediate).
bool ShowColumnsOrder(drawings::TOutInfoFormat *OutInfoFormat, QWidget *Parent = nullptr);
