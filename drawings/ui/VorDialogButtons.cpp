#include "drawings/ui/VorDialogButtons.h"

#include "core/Localization.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout *MakeOkCancelRow(QDialog *Dialog, QPushButton *&ButtonOK, QPushButton *&ButtonCancel)
{
    ButtonOK = new QPushButton(TranslateText("ОК"), Dialog);
    ButtonCancel = new QPushButton(TranslateText("Отмена"), Dialog);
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
