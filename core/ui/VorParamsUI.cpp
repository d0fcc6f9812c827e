#include "core/ui/VorParamsUI.h"

#include "core/VorParams.h"
#include "core/ui/MessageDialogs.h"
#include "platform/NativeXml.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <vector>

void LoadWindowSize(TVtParams &Params, QWidget *Form)
{
    if (Form)
        LoadFormPlacement(Form, Params.GetFormParams(Form));
}

void SaveWindowSize(TVtParams &Params, QWidget *Form)
{
    if (Form)
        SaveFormPlacement(Form, Params.GetFormParams(Form));
}

namespace {

std::vector<int> ColumnWidths(QTableView *Grid)
{
    const int n = Grid->model() ? Grid->model()->columnCount() : 0;
    std::vector<int> widths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = Grid->columnWidth(i);
    return widths;
}

} // namespace

void LoadGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols)
{
    if (!Grid)
        return;
    std::vector<int> widths = ColumnWidths(Grid);
    const std::vector<int> before = widths;
    Params.LoadGridColumns(AName, FixedCols, widths);
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i] != before[i])
            Grid->setColumnWidth(int(i), widths[i]);
}

void SaveGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols)
{
    if (Grid)
        Params.SaveGridColumns(AName, FixedCols, ColumnWidths(Grid));
}
