// The settings' window helpers that need widgets: a window's placement and a
// grid's column widths kept under "FormData" of the settings (core/VorParams.h).
#pragma once

#include <QString>

class QTableView;
class QWidget;
class TVtParams;

// The placement of Form in the child of "FormData" named after its class.
void LoadWindowSize(TVtParams &Params, QWidget *Form);
void SaveWindowSize(TVtParams &Params, QWidget *Form);

// Column widths of Grid under "FormData"/AName/"ColWidths" as "Col<i>" for the
// columns from FixedCols on (columns before it are the grid's fixed ones, which
// keep their width). Loading leaves columns without an element as they are.
void LoadGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols = 0);
void SaveGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols = 0);
