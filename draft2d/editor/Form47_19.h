// The position group dialog ("Группа позиций"): the position numbers of a
// leader sign with a list of texts, one per line.
#pragma once

#include "core/ui/Forms.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TForm47_19 : public TForm
{
public:
    explicit TForm47_19(QWidget *Owner = nullptr);

    QPlainTextEdit *Memo = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The lines of the text box (none when it is empty).
    QStringList Lines() const;
};

// Shows List one entry per line. True when confirmed with at least one line:
// List then holds the lines; else List is unchanged (the caller stops).
bool EditPositionGroup(QStringList &List);
