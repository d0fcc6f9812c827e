// Mouse clicks on a table widget as the user makes them: on a column's title
// and on a cell.
#pragma once

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

inline void ClickGridTitle(QTableWidget *Grid, int Col)
{
    QHeaderView *h = Grid->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(Col) + h->sectionSize(Col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

inline void ClickGridCell(QTableWidget *Grid, int Row, int Col)
{
    const QRect cell = Grid->visualRect(Grid->model()->index(Row, Col));
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, cell.center());
}
