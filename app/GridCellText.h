// The text of a grid cell, empty where the cell holds no item.
#pragma once

#include <QString>
#include <QTableWidget>

inline QString CellText(const QTableWidget *Grid, int Row, int Column)
{
    const QTableWidgetItem *item = Grid->item(Row, Column);
    return item ? item->text() : QString();
}
