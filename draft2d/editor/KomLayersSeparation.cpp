/*
 * Lets the user pick a target layer for the selected elements and runs the command that moves them
 * there. The command's AfterCreate calls AskTargetLayer, which shows the dialog and turns the list
 * position into a layer number for MoveSelectionToLayer. The list comes from the shared layer
 * table and is rebuilt after the layers dialog has been confirmed from here, since numbers and
 * names may have changed.
 */
#include "draft2d/editor/KomLayersSeparation.h"

#include "draft2d/editor/KomLayers2D.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "core/ui/MessageDialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QIcon LayersSeparationIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // Each sheet is drawn 3 pixels above the one before and partly covers it, so the blue sheet,
    // drawn first, lies at the bottom.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? QColor(0x20, 0x60, 0xD0) : QColor(0xE0, 0xE0, 0xE0));
        const QPointF sheet[] = {{2.0, 9.0 - 3 * i}, {9.0, 6.0 - 3 * i}, {14.0, 9.0 - 3 * i}, {7.0, 12.0 - 3 * i}};
        p.drawPolygon(sheet, 4);
    }
    return QIcon(pm);
}

} // namespace

TFormRassloenie::TFormRassloenie(QWidget *Parent) : TForm(Parent)
{
    setWindowTitle(QStringLiteral("Расслоение изображения"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ComboBoxLayers = new QComboBox(this);
    ComboBoxLayers->setObjectName(QStringLiteral("ComboBoxLayers"));
    ComboBoxLayers->setMinimumWidth(300);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setIcon(LayersSeparationIcon());
    SpeedButton1->setToolTip(QStringLiteral("Параметры слоев"));
    Button1 = new QPushButton(QStringLiteral("ОК"), this);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1->setDefault(true);
    Button2->setAutoDefault(false);
    auto *label = new QLabel(QStringLiteral("Перенести выделенное в слой:"), this);
    label->setBuddy(ComboBoxLayers);
    auto *row = new QHBoxLayout;
    row->addWidget(ComboBoxLayers, 1);
    row->addWidget(SpeedButton1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *root = new QVBoxLayout(this);
    root->addWidget(label);
    root->addLayout(row);
    root->addLayout(buttons);
    root->setSizeConstraint(QLayout::SetFixedSize);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormRassloenie::SpeedButtonClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(ComboBoxLayers, SpeedButton1);
    setTabOrder(SpeedButton1, Button1);
    setTabOrder(Button1, Button2);
    // Needs the combo box made above; the layout's fixed size keeps the dialog fitted to its
    // contents.
    FillLayers();
    ComboBoxLayers->setFocus();
}

void TFormRassloenie::FillLayers()
{
    ComboBoxLayers->clear();
    const TDraftState &s = DraftState();
    // Starts at 1 to leave out the base layer and stops at the first empty slot, so entry i - 1
    // stands for layer i. A gap in the table would hide the layers behind it.
    for (size_t i = 1; i < s.LayerTable.size() && s.LayerTable[i]; ++i)
        ComboBoxLayers->addItem(s.LayerTable[i]->ImjS);
    // Refilling goes back to the first layer; an empty list has no choice, which AskTargetLayer
    // treats like a cancel.
    ComboBoxLayers->setCurrentIndex(ComboBoxLayers->count() > 0 ? 0 : -1);
}

void TFormRassloenie::SpeedButtonClick()
{
    // The returned number is not needed, because ShowLayersDialog sets the current layer itself.
    // Its changes stay even if this dialog is then cancelled.
    int tek = 0;
    if (ShowLayersDialog(tek))
        FillLayers();
}

bool AskTargetLayer(int &LayerNo)
{
    TFormRassloenie f(ActiveDialogParent());
    if (f.exec() != QDialog::Accepted || f.ComboBoxLayers->currentIndex() < 0)
        return false;
    // The third entry has index 2 and means layer 3. LayerNo is left unchanged when the function
    // returns false.
    LayerNo = f.ComboBoxLayers->currentIndex() + 1;
    return true;
}

void TcmOperSloyRassloenie::AfterCreate()
{
    FCmdFinish = true;
    int layer = 0;
    bool ok = false;
    {
        // The scope covers the dialog alone and ends before the selection is moved.
        TModalDialogScope modal;
        ok = AskTargetLayer(layer);
    }
    if (ok)
        MoveSelectionToLayer(layer);
    // Runs after a cancel as well as after a move.
    RefreshHost();
}

void RegisterLayerCommands()
{
    // The string is the key the command is stored under, so it has to stay the same even if the
    // class is renamed.
    RegisterCommandClass<TcmOperSloyRassloenie>(QStringLiteral("TcmOperSloyRassloenie"));
}
