// The tool bars of the annotation editors sit in dialog layouts, where a bar
// cannot grow to show what did not fit: its "»" button opens a menu of those
// actions instead, and the dialog opens wide enough for the whole bar where
// the screen allows.
#pragma once

class QToolBar;
class QWidget;

// "»" of Bar lists the actions the bar has no room for (a tool button's own
// action or menu for a button put on the bar).
void MakeToolBarOverflowMenu(QToolBar *Bar);
// Dialog at least as wide as Bar needs for all its actions, within the
// screen's free width.
void WidenForToolBar(QWidget *Dialog, QToolBar *Bar);
