// The dimension edit command's steps: the pick of the dimension (mode 10),
// the choice of its edit procedure by type and sub-type, and the mode-11
// procedures of linear, radius, diameter and angular dimensions, which drag
// the dimension's grips and rewrite its text.
#pragma once

#include <functional>

class TRazmer;

// Mode 10: the dimension under the confirmed point (or the one already
// chosen by a double click) is taken; a click on empty space ends the
// command.
void PickRazmForEditStep(bool log);
// Shows the command's buttons that suit the picked dimension and registers
// its mode-11 procedure; a dimension no procedure can edit ends the command.
void StartRazmEditStep();

// The mode-11 procedures.
void EditLinearRazmStep(bool log);
void EditOneArrowRazmStep(bool log);
void EditCommonLineRazmStep(bool log);
void EditBaseRazmStep(bool log);
void EditDiamRazmStep(bool log);
void EditRadiusRazmStep(bool log);
void AngleRazmEditStep(bool log);
void ArcRazmEditStep(bool log);

// The dialog "Формирование размерной надписи" as the text edit opens it for
// the dimension in hand; true on "ОК". Tests put their own answer in; null:
// the dialog itself.
using TRazmEditDialog = std::function<bool(TRazmer &)>;
void SetRazmEditDialog(TRazmEditDialog Dialog);
