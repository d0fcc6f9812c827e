// The button row of the generator's dialogs.
#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// "ОК" and "Отмена" at the right of a row: Enter means OK wherever the focus
// is (neither button becomes the default by taking the focus); OK accepts
// the dialog, "Отмена" rejects it.
QHBoxLayout *MakeOkCancelRow(QDialog *Dialog, QPushButton *&ButtonOK, QPushButton *&ButtonCancel);
