// The button row and the check pictures of the generator's dialogs.
#pragma once

class QDialog;
class QHBoxLayout;
class QPixmap;
class QPushButton;

// "ОК" and "Отмена" at the right of a row: Enter means OK wherever the focus
// is (neither button becomes the default by taking the focus); OK accepts
// the dialog, "Отмена" rejects it.
QHBoxLayout *MakeOkCancelRow(QDialog *Dialog, QPushButton *&ButtonOK, QPushButton *&ButtonCancel);

// A 13-pixel check box, ticked or empty, on a transparent ground: the marks
// the dialogs draw in their grid cells.
QPixmap MakeCheckPicture(bool Checked);
