// The text parameters dialog "Параметры текста" of tables.
#pragma once

class QWidget;

// Shows the dialog over the settings' "Text" section; true on "ОК".
bool EditTextParamsDialog(QWidget *Parent = nullptr);
