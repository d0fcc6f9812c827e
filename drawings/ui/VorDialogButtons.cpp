/*
 * Builds the OK and Cancel row shared by the dialogs and draws the check marks for their grid
 * cells.
 */
#include "drawings/ui/VorDialogButtons.h"

#include "core/Localization.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

QHBoxLayout *MakeOkCancelRow(QDialog *Dialog, QPushButton *&ButtonOK, QPushButton *&ButtonCancel)
{
    ButtonOK = new QPushButton(TranslateText("ОК"), Dialog);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), Dialog);
    // Auto-default is on for push buttons inside a dialog and would move the Enter key to
    // whichever one has the focus.
    ButtonOK->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    ButtonOK->setDefault(true);
    QObject::connect(ButtonOK, &QPushButton::clicked, Dialog, &QDialog::accept);
    QObject::connect(ButtonCancel, &QPushButton::clicked, Dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ButtonOK);
    row->addWidget(ButtonCancel);
    return row;
}

QPixmap MakeCheckPicture(bool Checked)
{
    QPixmap pix(13, 13);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.fillRect(QRect(1, 1, 11, 11), Qt::white);
    p.setPen(QColor(128, 128, 128));
    // A one-pixel pen draws a 12 by 12 rectangle over pixels 0 to 12, which fills the 13-pixel
    // picture exactly.
    p.drawRect(QRect(0, 0, 12, 12));
    if (Checked) {
        p.setPen(QPen(Qt::black, 2));
        p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 9), QPoint(10, 3)}));
    }
    return pix;
}
