// The settings' window helpers that need widgets: a window's placement and a
// grid's column widths kept under "FormData" of the settings (core/VorParams.h).
#pragma once

#include <QString>

class QRect;
class QTableView;
class QWidget;
class TVtParams;

// The placement of Form in the child of "FormData" named after its class.
void LoadWindowSize(TVtParams &Params, QWidget *Form);
void SaveWindowSize(TVtParams &Params, QWidget *Form);

// Keeps Window whole on its screen: its outer frame, title bar and borders
// included, is moved into the screen's work area, and shrunk (not below the
// window's minimum size) when it is larger. A window manager tells the frame
// only after the window is shown, and may place or decorate it late; so the
// window is fitted each time it is shown, and again on every move or resize
// that follows, until the user first presses a key or a button in it (from
// then on where it stands is the user's choice). A maximised, minimised or
// full-screen window is left to the window manager. Calling it again does
// nothing more.
void KeepWindowOnScreen(QWidget *Window);
// Fits Window's outer frame into its screen's work area once, as above.
void FitWindowOnScreen(QWidget *Window);
// Gives Window the outer frame Outer, title bar and borders included. The
// window manager may tell the frame's size only once the window is shown:
// until then the frame counts as nothing, and the window is placed again as
// soon as its frame is known (by the same events), so that its outer edges
// end on Outer. A window the user moves afterwards is left where it is.
void SetFrameGeometry(QWidget *Window, const QRect &Outer);
// Puts the top left corner of Window's outer frame on At, again once the
// frame is known (a window not yet shown is placed by its inside, so that it
// would open lower by its title bar, and stored back higher each time).
void SetFramePosition(QWidget *Window, const QPoint &At);

// Column widths of Grid under "FormData"/AName/"ColWidths" as "Col<i>" for the
// columns from FixedCols on (columns before it are the grid's fixed ones, which
// keep their width). Loading leaves columns without an element as they are.
void LoadGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols = 0);
void SaveGridColumns(TVtParams &Params, QTableView *Grid, const QString &AName, int FixedCols = 0);
