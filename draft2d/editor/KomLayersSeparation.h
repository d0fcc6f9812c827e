// The layer separation dialog, "Расслоение изображения": which layer of the
// current view the selected elements are to move into. Its button opens the
// layers dialog, after which the list is filled again.
#pragma once

#include "core/ui/Forms.h"
#include "draft2d/editor/VorCommands.h"

class QComboBox;
class QPushButton;
class QToolButton;

class TFormRassloenie : public TForm
{
public:
    explicit TFormRassloenie(QWidget *Parent = nullptr);

    // The names of layers 1 to the last of the layer table, the first chosen.
    void FillLayers();
    // The layers dialog; the list refilled when it was confirmed.
    void SpeedButtonClick();

    QComboBox *ComboBoxLayers = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};

// Runs the dialog; true for OK with the chosen layer's number (its place in
// the list plus 1).
bool AskTargetLayer(int &LayerNo);

// Moves the selection to a layer chosen in the separation dialog, as one undo
// step, and gives way to the default command. The selection stays while it
// starts.
class TcmOperSloyRassloenie : public TcmCommandRunOnce
{
public:
    using TcmCommandRunOnce::TcmCommandRunOnce;
    void AfterCreate() override;
};

// Registers the layer commands by their stored names.
void RegisterLayerCommands();
